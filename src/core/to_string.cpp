/*
 * Turns single values into text and writes nested trees and vars as indented lines. The
 * conversions for trees and vars start the two dump functions with an empty string and no indent.
 * dump_value_tree writes each property's name, leaves the value to dump_var and then recurses into
 * the children; dump_var recurses into array elements. A unit test at the end registers itself and
 * checks number, string and joined conversions.
 */
#include "core/to_string.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <iomanip>
#include <locale>
#include <sstream>

namespace vlmk {

namespace {

const char* const line_end = "\r\n";

} // namespace

juce::String to_string (bool value) { return value ? "true" : "false"; }

juce::String to_string (int value) { return juce::String (value); }

juce::String to_string (float value)
{
    std::ostringstream out;
    // A new stream starts with the global locale, which other code in the process may have
    // changed; the classic one keeps the decimal point a dot. The default format has six
    // significant digits, so 1.1f, about 1.10000002 as a double, prints as "1.1".
    out.imbue (std::locale::classic());
    out << static_cast<double> (value);
    return juce::String (out.str());
}

juce::String to_string (double value)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    // The number of decimals is fixed whatever the magnitude, so 1e-11 prints as "0.0000000000".
    out << std::fixed << std::setprecision (10) << value;
    return juce::String (out.str());
}

// String's own const char* constructor is meant for plain ASCII, so the bytes are decoded as UTF-8
// explicitly.
juce::String to_string (const char* text) { return juce::String::fromUTF8 (text); }

juce::String to_string (const juce::String& text) { return text; }

juce::String to_string (juce::String&& text) { return std::move (text); }

juce::String to_string (juce::StringArray values) { return values.joinIntoString (", "); }

juce::String to_string (const juce::Rectangle<int>& r)
{
    return "Rect( " + juce::String (r.getX()) + ", " + juce::String (r.getY()) + ", "
         + juce::String (r.getWidth()) + ", " + juce::String (r.getHeight()) + " )";
}

juce::String to_string (const juce::var& value)
{
    juce::String result;
    dump_var (value, result, {});
    return result;
}

juce::String to_string (const juce::ValueTree& tree)
{
    juce::String result;
    dump_value_tree (tree, result, {});
    return result;
}

juce::String concat_with_number (const juce::String& a, const juce::String& b, int number)
{
    return concat (a, b, number);
}

juce::String zero_padded (int value, int width)
{
    const juce::String digits (value);
    // For 7 at width 3 two characters are missing, giving "007"; 1234 at width 3 is returned
    // whole, never cut.
    const int missing = width - digits.length();
    if (missing <= 0)
        return digits;
    return juce::String::repeatedString ("0", missing) + digits;
}

void dump_value_tree (const juce::ValueTree& tree, juce::String& result, juce::String indent)
{
    if (! tree.isValid())
    {
        result << indent << "<Invalid Child>" << line_end;
        return;
    }

    result << indent << tree.getType().toString() << ":" << line_end;
    // indent is this call's own copy, so the added level holds for the properties and children
    // here and ends with the call.
    indent << "  ";

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        result << indent << name.toString() << " = ";
        dump_var (tree.getProperty (name), result, indent);
    }

    for (const auto& child : tree)
    {
        juce::String child_text;
        dump_value_tree (child, child_text, indent);
        result << child_text;
    }
}

void dump_var (const juce::var& value, juce::String& result, juce::String indent)
{
    if (const auto* array = value.getArray())
    {
        const int size = array->size();

        // An array whose first element reads "AGGREGATE" holds alternating names and values after
        // it, so { "AGGREGATE", "x", 1 } gives the line "x = 1". The size test comes first because
        // an empty array has no element 0.
        if (size > 0 && array->getReference (0).toString() == "AGGREGATE")
        {
            result << "Aggregate:" << line_end;
            indent << "  ";
            for (int i = 1; i < size; i += 2)
            {
                result << indent << array->getReference (i).toString() << " = ";
                // A last name without a value is still listed, with an empty text after the equals
                // sign.
                dump_var (i + 1 < size ? array->getReference (i + 1) : juce::var(), result, indent + "  ");
            }
            return;
        }

        result << "Array" << line_end;
        for (int i = 0; i < juce::jmin (size, 5); ++i)
        {
            result << indent << "[ " << i << " ]:" << indent << "  ";
            dump_var (array->getReference (i), result, indent + "  ");
        }
        if (size > 5)
            result << " ... (in total " << size << " elements.";
        return;
    }

    // Tested before the plain conversion below, so a block appears as its size and its contents
    // stay out of the log.
    if (const auto* block = value.getBinaryData())
    {
        result << "Binary Data: " << juce::String (static_cast<juce::int64> (block->getSize())) << " bytes" << line_end;
        return;
    }

    result << value.toString() << line_end;
}

//==============================================================================
namespace {

struct ToStringProbe
{
};

// Within this unnamed namespace this overload hides the vlmk set from unqualified calls, which is
// why the other tests write vlmk::to_string.
juce::String to_string (const ToStringProbe&) { return "works"; }

class ToStringTest : public juce::UnitTest
{
public:
    ToStringTest() : juce::UnitTest ("to_string_Test", "vlmk") {}

    void runTest() override
    {
        beginTest ("to_string for numbers");
        expectEquals (vlmk::to_string (0.1f), juce::String ("0.1"));
        expectEquals (vlmk::to_string (1111), juce::String ("1111"));

        beginTest ("to_string for strings");
        expectEquals (vlmk::to_string (juce::String ("a string")), juce::String ("a string"));

        beginTest ("to_string for structs");
        expectEquals (to_string (ToStringProbe {}), juce::String ("works"));

        beginTest ("more than one value");
        expectEquals (vlmk::to_string (1.1f, 2, 3.14), juce::String ("1.1 2 3.1400000000"));

        beginTest ("SHOW macro");
        const float pi = 3.14f;
        expectEquals (SHOW (pi), juce::String ("pi=3.14"));
    }
};

// Constructing a juce::UnitTest adds it to the global list of tests, so this static object is all
// the registration needed.
ToStringTest to_string_test;

} // namespace

} // namespace vlmk
