// The preset-name suggester: preparation, training, walks and cuts, on the
// built-in title list and on small lists, with a seeded random source.
#include "ui/panels/name_suggester.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

TEST (NameSuggester, PreparationKeepsLettersDigitsAndBlanks)
{
    struct Case
    {
        const char* title;
        const char* prepared;
    };
    for (const auto& c : { Case { "Slow-Burn", "SLOWBURN#" }, Case { "  Night's Edge ", "NIGHTS EDGE#" },
                           Case { "Salt & Iron", "SALT  IRON#" }, Case { "No. 9", "NO 9#" }, Case { "...!", "#" },
                           Case { "", "#" } })
        EXPECT_EQ (prepare_training_title (c.title), c.prepared) << c.title;
    EXPECT_EQ (prepare_training_titles ({ "Ab", "?!", "x" }), juce::StringArray ({ "AB#", "X#" }));
}

TEST (NameSuggester, CutsAtWordBoundaries)
{
    const juce::String forty_with_blanks = "AAAA BBBB CCCC DDDD EEEE FFFF GGGG HHHHH";
    const juce::String forty_in_one (juce::String::repeatedString ("A", 40));
    EXPECT_EQ (cut_at_word_boundary (forty_with_blanks, 30), "AAAA BBBB CCCC DDDD EEEE FFFF");
    EXPECT_EQ (cut_at_word_boundary (forty_in_one, 30), forty_in_one);
    EXPECT_EQ (cut_at_word_boundary ("SHORT NAME", 30), "SHORT NAME");
}

TEST (NameSuggester, UntrainedAndTinyChains)
{
    juce::Random seeded (7);
    NameSuggester untrained (seeded);
    EXPECT_EQ (untrained.generate (0.0f), "ERROR");
    EXPECT_EQ (untrained.suggest (0.0f), "ERROR ERROR");

    // A three-character prepared title is a start context and no transition.
    NameSuggester tiny (seeded);
    tiny.train_raw ({ "Ox" });
    EXPECT_EQ (tiny.start_contexts, juce::StringArray ({ "OX#" }));
    EXPECT_TRUE (tiny.transitions.empty());
    EXPECT_EQ (tiny.generate (0.0f), "OX");
}

// Trained on the built-in list and walked many times with a seed: every name
// holds only the title characters, every step followed its context in
// training, and names stay within 30 characters unless they are one word.
TEST (NameSuggester, NamesFollowTheTrainedChain)
{
    juce::Random seeded (20261229);
    NameSuggester names (seeded);
    names.train_raw (get_training_titles());
    const auto trained = names.transitions;
    ASSERT_FALSE (trained.empty());
    for (int i = 0; i < 500; ++i)
    {
        const auto name = names.suggest (0.0f);
        SCOPED_TRACE (name);
        EXPECT_TRUE (name.containsOnly (NameSuggester::title_characters));
        EXPECT_TRUE (name.length() <= 30 || ! name.containsChar (' '));
    }
    for (int i = 0; i < 500; ++i)
    {
        // Walk by hand to see each step against the counts of training.
        auto text = names.start_contexts[seeded.nextInt (names.start_contexts.size())];
        while (! text.endsWith (NameSuggester::end_mark))
        {
            const auto context = text.getLastCharacters (3);
            const auto it = trained.find (context);
            ASSERT_NE (it, trained.end()) << context;
            const auto next = names.pick_next (it->second, 0.0f);
            const int index = juce::String (NameSuggester::alphabet).indexOf (next);
            ASSERT_GE (index, 0);
            EXPECT_GT (it->second.counts[static_cast<size_t> (index)], 0) << context << " -> " << next;
            text += next;
        }
    }
}

// A chain whose contexts lead only to each other never reaches the end mark;
// the walk stops at its cap.
TEST (NameSuggester, AWalkWithoutAnEndStopsAtItsCap)
{
    juce::Random seeded (3);
    NameSuggester names (seeded);
    names.start_contexts.add ("AAA");
    names.transitions["AAA"].counts[0] = 1;
    names.transitions["AAA"].total = 1;
    const auto name = names.generate (0.0f);
    EXPECT_EQ (name.length(), NameSuggester::max_walk_length);
}

// The built-in list: about 3,600 lines of plain ASCII, 2 to 88 characters,
// every one kept by preparation; the tool writes it again byte for byte from
// our word lists.
TEST (NameSuggester, TitleListIsOursAndReproducible)
{
    const auto titles = get_training_titles();
    EXPECT_GT (titles.size(), 3400);
    EXPECT_LT (titles.size(), 3800);
    for (const auto& t : titles)
    {
        SCOPED_TRACE (t);
        EXPECT_GE (t.length(), 2);
        EXPECT_LE (t.length(), 88);
        for (auto c : t)
            EXPECT_TRUE (c >= 32 && c < 127);
    }
    EXPECT_EQ (prepare_training_titles (titles).size(), titles.size());

    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const juce::File source (TOLVAR_SOURCE_DIR "/resources");
    ASSERT_TRUE (source.getChildFile ("titles").copyDirectoryTo (folder.getChildFile ("titles")));
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { TOLVAR_TITLES_WRITER, folder.getFullPathName() }));
    ASSERT_TRUE (tool.waitForProcessToFinish (60000));
    EXPECT_EQ (tool.getExitCode(), 0u);
    EXPECT_TRUE (folder.getChildFile ("titles.txt").hasIdenticalContentTo (source.getChildFile ("titles.txt")));
    const juce::String embedded (BinaryData::titles_txt, static_cast<size_t> (BinaryData::titles_txtSize));
    EXPECT_EQ (embedded, source.getChildFile ("titles.txt").loadFileAsString());
    folder.deleteRecursively();
}

} // namespace
} // namespace vlmk
