/*
 * Converts lists to juce::var values and back, and turns numbers of uncertain origin into checked
 * ones. Number reading runs through one chain: checked_number sorts the value by kind and drops
 * what is not finite, and the checked_int overloads truncate that double, then refuse or clamp it
 * before the cast to int. FloatBuffer settles who frees its samples with a flag. The unit tests at
 * the end cover the list conversions.
 */
#include "core/converters.h"

#include <juce_data_structures/juce_data_structures.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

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
    // Anything but an array leaves the list empty. Items that are not strings come back as their
    // text, so the number 3 returns as "3".
    if (auto* items = value.getArray())
        for (auto& item : *items)
            texts.add (item.toString());
    return texts;
}

juce::String string_array_to_text (const juce::StringArray& texts)
{
    return "{ " + texts.joinIntoString (", ") + " }";
}

namespace {

// Locale-independent and without overflow on any length of digits or exponent.
std::optional<double> number_in_text (const juce::String& text)
{
    const auto trimmed = text.trim();
    const char* first = trimmed.toRawUTF8();
    const char* const last = first + std::strlen (first);
    // from_chars accepts no leading plus, so one is skipped here. A lone "+" and "+-5" keep theirs
    // and are refused below.
    if (last - first > 1 && *first == '+' && first[1] != '-')
        ++first;

    double number = 0.0;
    const auto [end, error] = std::from_chars (first, last, number);
    // end != last refuses trailing text, as in "12 Hz". from_chars also reads "inf" and "nan",
    // which only the isfinite test stops; "1e999" already comes back as an error.
    if (error != std::errc() || end != last || first == last || ! std::isfinite (number))
        return {};
    return number;
}

} // namespace

std::optional<double> checked_number (const juce::var& value)
{
    if (value.isBool())
        return static_cast<bool> (value) ? 1.0 : 0.0;
    if (value.isInt() || value.isInt64() || value.isDouble())
    {
        const auto number = static_cast<double> (value);
        if (std::isfinite (number))
            return number;
        return {};
    }
    if (value.isString())
        return number_in_text (value.toString());
    return {};
}

std::optional<int> checked_int (const juce::var& value)
{
    const auto number = checked_number (value);
    if (! number)
        return {};
    // Truncating before the range test lets 2147483647.9 through as 2147483647, while 2147483648
    // is refused. Both int limits are exact as doubles, so the comparison does not round.
    const auto whole = std::trunc (*number);
    if (whole < static_cast<double> (std::numeric_limits<int>::min())
        || whole > static_cast<double> (std::numeric_limits<int>::max()))
        return {};
    return static_cast<int> (whole);
}

int checked_int (const juce::var& value, int fallback, int low, int high)
{
    const auto number = checked_number (value);
    // *number is a double, so this picks the overload below and does not call itself again.
    return number ? checked_int (*number, fallback, low, high) : fallback;
}

int checked_int (double number, int fallback, int low, int high) noexcept
{
    jassert (low <= high);
    // The fallback is returned as given, even when it lies outside low..high.
    if (! std::isfinite (number))
        return fallback;
    // The clamp happens on the double because casting an out-of-range double to int is undefined.
    // With 0..99, 1e300 gives 99 and -3.7 becomes -3, then 0.
    return static_cast<int> (juce::jlimit (static_cast<double> (low), static_cast<double> (high), std::trunc (number)));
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
        // The array gets its size first so that memcpy has storage to write to: 12 bytes make 3
        // floats.
        values.resize (count);
        if (count > 0)
            std::memcpy (values.getRawDataPointer(), block->getData(), block->getSize());
    }
    return values;
}

// The trailing () zero-fills the samples. A negative count gives an array of length 0, which is
// still owned and freed.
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
    // The moved-from buffer keeps its pointers and becomes a borrowed view, so the storage is
    // freed once; that view is valid only as long as the new owner lives.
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

// Constructing a juce::UnitTest adds it to the framework's list of tests, so these objects must
// exist for a runner to find them.
VarConverterTest var_converter_test;
ArrayHelperTest array_helper_test;

} // namespace

} // namespace vlmk
