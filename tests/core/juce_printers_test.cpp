/*
 * Checks that gtest prints JUCE strings, string arrays and files as readable text in failure
 * messages.
 */
#include "juce_printers.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

TEST (JucePrinters, StringArraysAndFilesPrintAsText)
{
    struct Case
    {
        std::string printed, expected;
    };
    // Strings are quoted inside the list too, which keeps blanks and empty entries visible; an
    // empty list has no inner blanks.
    const Case cases[] = {
        { testing::PrintToString (juce::StringArray { "USER", "FACTORY" }), "{ \"USER\", \"FACTORY\" }" },
        { testing::PrintToString (juce::StringArray {}), "{}" },
        { testing::PrintToString (juce::String ("Lead #1")), "\"Lead #1\"" },
        { testing::PrintToString (juce::File ("/tmp/a b.tolvar")), "File (\"/tmp/a b.tolvar\")" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.printed, c.expected);
}

} // namespace
} // namespace vlmk
