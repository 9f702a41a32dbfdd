/*
 * Checks the order of patch names that end in numbers, first through compare_patch_names() on
 * pairs, then through sort_patch_names() on files and strings. The sort must also cope with names
 * for which the comparison is not consistent.
 */
#include <gtest/gtest.h>

#include "core/patch_name_order.h"

#include <algorithm>
#include <random>

using vlmk::compare_patch_names;
using vlmk::sort_patch_names;

TEST (PatchNameOrder, EquivalentNamesAndIrreflexive)
{
    const char* const names[] = { "", "Syn", "Syn 1", "Syn(2)", "PAD 100", "a1b2", "  x  " };
    for (auto* n : names)
        EXPECT_FALSE (compare_patch_names (n, n)) << n;

    struct Case { const char* a; const char* b; };
    // Letter case, outer blanks and enclosing brackets do not count. Names are equivalent when
    // neither comes before the other, hence the check in both directions.
    const Case same[] = { { "syn 2", "SYN 2" }, { "  Syn 2 ", "Syn 2" }, { "(Syn 2)", "Syn 2" }, { "Syn 02", "Syn 02" } };
    for (auto& c : same)
    {
        EXPECT_FALSE (compare_patch_names (c.a, c.b)) << c.a << " / " << c.b;
        EXPECT_FALSE (compare_patch_names (c.b, c.a)) << c.a << " / " << c.b;
    }
}

TEST (PatchNameOrder, PrefixBeforeLastDigitDecidesFirst)
{
    struct Case { const char* a; const char* b; bool a_first; };
    // This is not a pure order by value: 9 comes before 10, yet 100 comes before 20. The pairs
    // listed in both directions check that swapping the names also swaps the answer.
    const Case cases[] = {
        { "SYN 9", "SYN 10", true },
        { "SYN 19", "SYN 20", true },
        { "PAD 100", "PAD 20", true },   // "PAD 1" before "PAD 2"
        { "PAD 20", "PAD 100", false },
        { "Syn 2", "Syn String 1", true },
        { "Syn 1", "Syn(2)", true },
        { "Take 007", "Take 7", true },  // same value: plain text order decides
        { "Take 7", "Take 007", false },
        // numbers longer than any machine integer still compare by value
        { "SYN 99999999999999999998", "SYN 99999999999999999999", true },
        { "SYN 99999999999999999999", "SYN 99999999999999999998", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (compare_patch_names (c.a, c.b), c.a_first) << c.a << " / " << c.b;
}

TEST (PatchNameOrder, SortsFilesByNameWithoutExtension)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // The files need not exist, as just their names are used. Plain text order would put "X 10"
    // before "X 9".
    juce::Array<juce::File> files { folder.getChildFile ("X 10.tolvar"), folder.getChildFile ("X 9.tolvar"),
                                    folder.getChildFile ("X 1.tolvar") };
    sort_patch_names (files);
    ASSERT_EQ (files.size(), 3);
    EXPECT_EQ (files[0].getFileName(), "X 1.tolvar");
    EXPECT_EQ (files[1].getFileName(), "X 9.tolvar");
    EXPECT_EQ (files[2].getFileName(), "X 10.tolvar");
}

TEST (PatchNameOrder, OneAndTwoDigitNumbersSortByValueAndEqualNamesKeepOrder)
{
    juce::StringArray names;
    for (int i = 0; i < 100; ++i)
        names.add ("Lead " + juce::String (i));
    // The fixed seed repeats the same shuffle on every run, so a failure can be reproduced.
    std::mt19937 rng (7);
    std::shuffle (names.begin(), names.end(), rng);
    names.add ("lead 5");  // equivalent to "Lead 5", comes after it in the input

    sort_patch_names (names);
    ASSERT_EQ (names.size(), 101);
    juce::StringArray expected;
    for (int i = 0; i < 100; ++i)
    {
        expected.add ("Lead " + juce::String (i));
        if (i == 5)
            expected.add ("lead 5");
    }
    EXPECT_EQ (names, expected);
}

// A standard sort has undefined behaviour when its comparison is not transitive. The test
// therefore asks for no particular order, just that no name is lost or doubled.
TEST (PatchNameOrder, NonTransitiveNamesStillSortToAPermutation)
{
    juce::StringArray names { "A2", "A10", "A1B2", "A2", "A1B2", "A10", "B", "A1B2" };
    auto sorted = names;
    sort_patch_names (sorted);
    // Sorting copies of both lists by plain text makes them comparable as sets that still count
    // duplicates.
    auto a = names, b = sorted;
    a.sort (false);
    b.sort (false);
    EXPECT_EQ (a, b);
}
