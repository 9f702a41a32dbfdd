// The built-in tag categories, word for word.
#include <gtest/gtest.h>

#include "presets/tag_groups.h"

using namespace vlmk;

// Fills a TagGroups with add_builtin_categories and compares it with a literal table of names and
// words. Categories are matched by position, so moving one fails the test just as renaming it
// does, and a deliberate change to the built-in words has to be made in this table too.
TEST (TagGroups, BuiltinCategoriesAreTheSevenTables)
{
    struct Case { const char* name; juce::StringArray words; };
    const Case expected[] {
        { "TYPE", { "ATMO", "BASS", "BRASS", "DRONE", "DRUM", "FX", "KEYS", "LEAD", "MALLETS", "PAD", "SEQUENCE",
                    "STRING", "SYNTH", "TEXTURE" } },
        { "CHARACTER", { "EPIC", "CINEMATIC", "ENIGMATIC", "SYNTHETIC", "MYSTICAL", "FUTURISTIC", "VINTAGE", "MODERN",
                         "DRAMATIC", "AMBIENT", "URBAN", "WTF", "CHORD" } },
        { "TIMBRE", { "METALLIC", "GLASSY", "NOISY", "DULL", "RESONANT", "HARMONIUS", "INHARMONIC", "DISSONANT",
                      "RASPY", "GRAINY", "MELLOW", "DEEP LOW" } },
        { "TONE", { "BRIGHT", "DARK", "CLEAN", "DIRTY", "THIN", "PHAT", "WARM", "COLD", "SOFT", "HARD", "HEAVY",
                    "LIGHT", "AIRY" } },
        { "MOOD", { "JOYFUL", "LIVELY", "MYSTERIOUS", "EERIE", "SCARY", "TRANQUIL", "TENDER", "RELAXING", "NEUTRAL",
                    "NERVOUS" } },
        { "MOTION", { "STATIC", "ORGANIC", "SIMPLE", "COMPLEX", "PULSING", "EVOLVING", "HYPNOTIC", "STUTTER",
                      "GLITCHY", "ECHOING", "CHAOTIC", "SLOW MOTION", "FAST MOTION" } },
        { "SHAPE", { "PERCUSSIVE", "SLOW ATTACK", "FAST ATTACK", "PLUCKED", "SUSTAINED", "SHORT", "LONG TAIL", "LEGATO",
                     "SLURRED", "STACCATO", "ARPEGGIATED", "RHYTHMIC" } },
    };
    TagGroups tags;
    tags.add_builtin_categories();
    // An assert is needed here because the loop uses the same index for both lists; with more
    // categories than table rows it would read past the end of expected.
    ASSERT_EQ (tags.categories.size(), (int) std::size (expected));
    for (int i = 0; i < tags.categories.size(); ++i)
    {
        EXPECT_EQ (tags.categories[i].name, expected[i].name);
        // juce::StringArray equality depends on order and case, so reordering words within a
        // category also fails.
        EXPECT_EQ (tags.categories[i].words, expected[i].words) << expected[i].name;
    }
}
