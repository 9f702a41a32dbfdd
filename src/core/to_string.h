#pragma once
// Turns values into log text.
//
// `to_string` is one overload set for every value the program logs or shows;
// with several arguments it joins their texts with single blanks. `concat`
// joins texts with nothing between them, and `SHOW (expr)` gives "expr=value".
// `dump_value_tree` and `dump_var` write a tree or a var as indented lines
// (CR LF line ends, two blanks per level). Program types join the set by
// declaring their own `to_string` overload in namespace vlmk.
//
// Every file that logs includes this header, so it needs only the core
// module: the tree and rectangle conversions name their framework types by
// declaration here and are defined with those modules in to_string.cpp. They
// stay in this one overload set because the joins below look a value's
// conversion up where they are defined (and, for a type of namespace vlmk,
// by argument lookup), not where they are used.

#include <juce_core/juce_core.h>

#include <concepts>
#include <type_traits>

namespace juce {
template <typename ValueType> class Rectangle;
class ValueTree;
} // namespace juce

namespace vlmk {

juce::String to_string (bool value);
juce::String to_string (int value);
juce::String to_string (float value);    // like a default-formatted stream: "0.1", "3.14"
juce::String to_string (double value);   // fixed, 10 decimals: "3.1400000000"
juce::String to_string (const char* text);
juce::String to_string (const juce::String& text);
juce::String to_string (juce::String&& text);
juce::String to_string (juce::StringArray values);   // joined with ", "
juce::String to_string (const juce::Rectangle<int>& r);   // "Rect( x, y, w, h )"
juce::String to_string (const juce::var& value);
juce::String to_string (const juce::ValueTree& tree);

// Other integer types (sizes, 64-bit counts) print their decimal digits.
template <std::integral T>
    requires (! std::same_as<T, bool> && ! std::same_as<T, int> && ! std::same_as<T, char>)
juce::String to_string (T value)
{
    if constexpr (std::is_signed_v<T>)
        return juce::String (static_cast<juce::int64> (value));
    else
        return juce::String (static_cast<juce::uint64> (value));
}

inline juce::String to_string() { return {}; }

// The texts of all values joined by single blanks.
template <typename First, typename Second, typename... Rest>
juce::String to_string (const First& first, const Second& second, const Rest&... rest)
{
    juce::String result = to_string (first);
    result << ' ' << to_string (second);
    ((result << ' ' << to_string (rest)), ...);
    return result;
}

// The texts of all values with nothing between them.
template <typename... Values>
juce::String concat (const Values&... values)
{
    juce::String result;
    ((result << to_string (values)), ...);
    return result;
}

juce::String concat_with_number (const juce::String& a, const juce::String& b, int number);

// The decimal text of value, with "0" put in front up to width characters
// (a minus sign counts as a character).
juce::String zero_padded (int value, int width);

// Append the structure of a tree or a var to result.
void dump_value_tree (const juce::ValueTree& tree, juce::String& result, juce::String indent);
void dump_var (const juce::var& value, juce::String& result, juce::String indent);

} // namespace vlmk

#define SHOW(expression) ::vlmk::concat (#expression, "=", (expression))
