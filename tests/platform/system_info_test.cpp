/*
 * Checks that path comparison is exact and symmetric, and that the facts about the machine are
 * plausible without fixing values that differ between machines.
 */
#include "platform/system_info.h"

#include <gtest/gtest.h>

namespace vlmk {

TEST (SamePath, ComparesExactlyOnThisPlatform)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        { "/home/u/Presets/Bass.tolvar", "/home/u/Presets/Bass.tolvar", true },
        { "/home/u/Presets/Bass.tolvar", "/home/u/presets/bass.tolvar", false },   // case counts here
        { "/home/u/Presets", "/home/u/Presets/", false },
        { "", "", true },
        { "/home/u/Ünïcode", "/home/u/Ünïcode", true },
        { "/home/u/Ünïcode", "/home/u/ünïcode", false },
    };
    for (const auto& c : cases)
    {
        // The explicit UTF-8 pointers matter for the accented paths: a juce::String made from a
        // plain char pointer expects ASCII. Swapping the arguments must not change the answer.
        EXPECT_EQ (same_path (juce::CharPointer_UTF8 (c.a), juce::CharPointer_UTF8 (c.b)), c.same) << c.a << " | " << c.b;
        EXPECT_EQ (same_path (juce::CharPointer_UTF8 (c.b), juce::CharPointer_UTF8 (c.a)), c.same) << c.b << " | " << c.a;
    }
}

TEST (SystemInfo, FactsForTheLogHeader)
{
    EXPECT_EQ (SystemInfo::os_kind(), "Linux (Desktop)");
    EXPECT_EQ (SystemInfo::os_name(), juce::SystemStats::getOperatingSystemName());
    EXPECT_GE (SystemInfo::logical_cpus(), 1);
    EXPECT_GT (SystemInfo::memory_megabytes(), 0);
    // Equal to its own trimmed form means no white space at either end; an empty model name passes
    // too.
    EXPECT_EQ (SystemInfo::cpu_model(), SystemInfo::cpu_model().trim());
    EXPECT_FALSE (user_name().isEmpty());
}

} // namespace vlmk
