#include "core/converters.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

namespace vlmk {

juce::var string_array_to_var (const juce::StringArray& texts)
{
    juce::Array<juce::var> items;
    items.ensureStorageAllocated (texts.size());
    for (auto& t : texts)
        items.add (t);
    return juce::var (std::move (items));
}

juce::StringArray var_to_string_array (const juce::var& value)
{
    juce::StringArray texts;
    if (auto* items = value.getArray())
        for (auto& item : *items)
            texts.add (item.toString());
    return texts;
}

juce::String string_array_to_text (const juce::StringArray& texts)
{
    return "{ " + texts.joinIntoString (", ") + " }";
}

juce::var float_array_to_var (const juce::Array<float>& values)
{
    juce::MemoryBlock block (values.getRawDataPointer(),
                             sizeof (float) * static_cast<size_t> (values.size()));
    return juce::var (std::move (block));
}

juce::Array<float> float_array_from_var (const juce::var& value)
{
    juce::Array<float> values;
    if (auto* block = value.getBinaryData())
    {
        if (block->getSize() % sizeof (float) != 0)
            return values;
        const auto count = static_cast<int> (block->getSize() / sizeof (float));
        values.resize (count);
        if (count > 0)
            std::memcpy (values.getRawDataPointer(), block->getData(), block->getSize());
    }
    return values;
}

FloatBuffer::FloatBuffer (int count)
    : data (new float[static_cast<size_t> (juce::jmax (0, count))]()),
      size (juce::jmax (0, count)),
      read_ptr (data),
      owns (true)
{
}

FloatBuffer::FloatBuffer (float* borrowed_samples, int count) noexcept
    : data (borrowed_samples), size (juce::jmax (0, count)), read_ptr (borrowed_samples), owns (false)
{
}

FloatBuffer::FloatBuffer (FloatBuffer&& other) noexcept
    : data (other.data), size (other.size), read_ptr (other.read_ptr), owns (other.owns)
{
    other.owns = false;
}

FloatBuffer::~FloatBuffer()
{
    if (owns)
        delete[] data;
}

namespace {

class VarConverterTest : public juce::UnitTest
{
public:
    VarConverterTest() : juce::UnitTest ("VarConverterTest", "vlmk") {}

    void runTest() override
    {
        beginTest ("StringArray back and forth");
        const juce::StringArray names { "Anna", "Bert", "Cleo", "Dan" };
        const auto back = var_to_string_array (string_array_to_var (names));
        expect (back == names);
        expectEquals (string_array_to_text (names), juce::String ("{ Anna, Bert, Cleo, Dan }"));
    }
};

class ArrayHelperTest : public juce::UnitTest
{
public:
    ArrayHelperTest() : juce::UnitTest ("ArrayHelperTest", "vlmk") {}

    void runTest() override
    {
        beginTest ("Convert Array to var and back");
        juce::Array<float> values { 3.0f, 4.0f, 5.0f };
        {
            const auto back = float_array_from_var (float_array_to_var (values));
            expectEquals (back.size(), 3);
            expect (back == values);
        }

        beginTest ("Store var as property in ValueTree and converts to XML");
        while (values.size() < 10000)
            values.add (0.0f);
        juce::ValueTree tree ("test");
        tree.setProperty ("array", float_array_to_var (values), nullptr);
        const auto text = tree.toXmlString();
        expect (text.contains ("base64:array"));

        const auto parsed = juce::parseXML (text);
        expect (parsed != nullptr);
        if (parsed == nullptr)
            return;
        expect (parsed->hasAttribute ("base64:array"));

        // The tree read back holds the same floats under "array".
        const auto restored = juce::ValueTree::fromXml (*parsed);
        expect (restored.hasType ("test"));
        expect (float_array_from_var (restored.getProperty ("array")) == values);
    }
};

VarConverterTest var_converter_test;
ArrayHelperTest array_helper_test;

} // namespace

} // namespace vlmk
