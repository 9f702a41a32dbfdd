/*
 * Checks how control characters are removed, kept or escaped in text from outside, and how the
 * result is capped. The first test runs every text through the three modes of
 * filter_control_chars(); the second covers make_loggable(), which escapes and marks a cut.
 */
#include <gtest/gtest.h>

#include "core/printable_text.h"

namespace {

using namespace vlmk;

// A juce::String made directly from a char pointer expects ASCII, so texts with bytes above 127
// have to go through the UTF-8 pointer type.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

TEST (PrintableText, ControlCharactersAreDroppedKeptOrEscaped)
{
    const auto del = juce::String::charToString (0x7f);
    const auto c1 = juce::String::charToString (0x85);   // next line
    const auto nbsp = juce::String::charToString (0xa0);   // first character after C1

    struct Case { juce::String text; int max_length; const char* drop; const char* keep_line_breaks; const char* escape; };
    // Some literals are split because a hex escape takes in every hex digit that follows:
    // "\x01abcdef" would be read as one character. With a cap of 3, "a\nbcd" gives "abc" when
    // dropping, but "a\x0ab" when escaping, which is six characters long.
    const Case cases[] = {
        { "plain id", 200, "plain id", "plain id", "plain id" },
        { "a\nb\tc\rd", 200, "abcd", "a\nb\tc\rd", "a\\x0ab\\x09c\\x0dd" },
        { "x" + del + "y" + c1 + "z", 200, "xyz", "xyz", "x\\x7fy\\x85z" },
        { juce::String::charToString (1) + "\x1f", 200, "", "", "\\x01\\x1f" },
        { "a" + nbsp + "b", 200, "a\xc2\xa0" "b", "a\xc2\xa0" "b", "a\xc2\xa0" "b" },
        { utf8 ("\xc3\xa4\xc3\xb6\xe2\x82\xac"), 200, "\xc3\xa4\xc3\xb6\xe2\x82\xac", "\xc3\xa4\xc3\xb6\xe2\x82\xac",
          "\xc3\xa4\xc3\xb6\xe2\x82\xac" },
        // The cap counts the characters kept; an escape counts as one.
        { "\x01" "abcdef", 3, "abc", "abc", "\\x01ab" },
        { "a\nbcd", 3, "abc", "a\nb", "a\\x0ab" },
        { "abc", 0, "", "", "" },
        { "", 5, "", "", "" },
    };
    for (const auto& c : cases)
    {
        // The failure message uses the escaped form, since raw control characters would be
        // unreadable there.
        const auto shown = make_loggable (c.text, 500);
        EXPECT_EQ (filter_control_chars (c.text, ControlChars::drop, c.max_length), utf8 (c.drop)) << shown;
        EXPECT_EQ (filter_control_chars (c.text, ControlChars::keep_line_breaks, c.max_length), utf8 (c.keep_line_breaks))
            << shown;
        EXPECT_EQ (filter_control_chars (c.text, ControlChars::escape, c.max_length), utf8 (c.escape)) << shown;
    }
}

TEST (PrintableText, LoggedTextIsEscapedAndCapped)
{
    struct Case
    {
        juce::String text;
        int max_length;
        juce::String expected;
    };
    // The dots appear just when something was cut and are not part of the cap: with 3, "abc" stays
    // as it is and "abcdef" becomes "abc...".
    const Case cases[] = { { "plain id", 200, "plain id" },
                           { "a\nb\tc", 200, "a\\x0ab\\x09c" },
                           { juce::String::charToString (0x7f), 200, "\\x7f" },
                           { juce::String::charToString (0x9f), 200, "\\x9f" },
                           { "abcdef", 3, "abc..." },
                           { "a\nbcdef", 3, "a\\x0ab..." },
                           { "abc", 3, "abc" },
                           { juce::String::repeatedString ("x", 300), 200, juce::String::repeatedString ("x", 200) + "..." },
                           { utf8 ("\xc3\xa4\xc3\xb6"), 200, utf8 ("\xc3\xa4\xc3\xb6") } };
    for (const auto& c : cases)
        EXPECT_EQ (make_loggable (c.text, c.max_length), c.expected) << c.text;
    // Without an argument the cap is 200 characters.
    EXPECT_EQ (make_loggable (juce::String::repeatedString ("y", 201)), juce::String::repeatedString ("y", 200) + "...");
}

} // namespace
