// Writes "titles.txt", the built-in list of short titles the preset-name
// suggester learns from, out of our own word lists in "titles/" (one word a
// line: moods, colours, materials, places, weather, motion, sound and music).
// The titles are drawn from a fixed seed: the file is the same on every run.
//
//     build/release/tools/tolvar_write_titles resources   # writes resources/titles.txt
//
// About half the titles are one word (a list word or two joined), a quarter
// two words, the rest phrases of three to seventeen words; mostly in title
// case, some in sentence case or lower case, a few with a hyphen, an
// apostrophe, an ampersand, dots or a number.

#include "dsp/primitives/lcg48.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace {

constexpr int title_count = 3600;
constexpr int max_length = 88;

struct Words
{
    juce::StringArray moods, colours, materials, places, weather, motion, sound;
};

class Titles
{
public:
    explicit Titles (const Words& w) : words (w) {}

    juce::String next()
    {
        for (;;)
        {
            auto title = shape (draw_words());
            if (title.length() >= 2 && title.length() <= max_length)
                return title;
        }
    }

private:
    int below (int n) { return random.next_int (n); }
    bool chance (int percent) { return below (100) < percent; }
    const juce::String& pick (const juce::StringArray& list) { return list[below (list.size())]; }

    const juce::StringArray& any_list()
    {
        const juce::StringArray* lists[] = { &words.moods, &words.colours, &words.materials, &words.places,
                                             &words.weather, &words.motion, &words.sound };
        return *lists[below (7)];
    }
    // Words that describe, and things described.
    const juce::String& quality()
    {
        const juce::StringArray* lists[] = { &words.moods, &words.colours, &words.weather, &words.motion };
        return pick (*lists[below (4)]);
    }
    const juce::String& thing()
    {
        const juce::StringArray* lists[] = { &words.materials, &words.places, &words.sound, &words.weather };
        return pick (*lists[below (4)]);
    }

    juce::StringArray draw_words()
    {
        const int kind = below (100);
        if (kind < 47)
        {
            if (chance (62))
                return { pick (any_list()) };
            return { thing() + thing().toLowerCase() };
        }
        if (kind < 73)
            return { quality(), thing() };
        if (kind < 85)
        {
            switch (below (3))
            {
                case 0:  return { thing(), "of", thing() };
                case 1:  return { "The", quality(), thing() };
                default: return { quality(), quality(), thing() };
            }
        }
        return phrase (4 + (chance (70) ? below (3) : below (14)));
    }

    // A phrase of about the given number of words, cut to exactly it.
    juce::StringArray phrase (int count)
    {
        static const char* joins[] = { "of", "and", "in", "over", "under", "after", "before", "beyond", "through",
                                       "with", "without", "across", "into", "from", "at", "for" };
        static const char* openings[] = { "The", "A", "Where the", "When the", "All the", "Songs for the",
                                          "Notes from the", "Letters to the", "Somewhere", "Only the" };
        juce::StringArray result;
        result.addTokens (openings[below (10)], " ", "");
        while (result.size() < count)
        {
            if (chance (45))
                result.add (quality());
            result.add (thing());
            if (result.size() < count)
                result.add (joins[below (16)]);
            if (result.size() < count && chance (50))
                result.add ("the");
        }
        result.removeRange (count, result.size());
        // A phrase ends on a thing, not on a joining word.
        if (is_minor (result[result.size() - 1]))
            result.set (result.size() - 1, thing());
        return result;
    }

    static bool is_minor (const juce::String& word)
    {
        static const juce::StringArray minor { "of", "and", "in", "over", "under", "after", "before", "beyond", "through",
                                               "with", "without", "across", "into", "from", "at", "for", "the", "a", "to" };
        return minor.contains (word, true);
    }

    juce::String shape (juce::StringArray title)
    {
        // Punctuation and numbers, each on a few titles.
        const int mark = below (1000);
        if (mark < 16 && title.size() >= 2)
        {
            title.set (0, title[0] + "-" + title[1]);
            title.remove (1);
        }
        else if (mark < 30 && title.size() >= 2)
            title.set (0, title[0] + "'s");
        else if (mark < 42 && title.size() >= 2)
            title.insert (1, "&");
        else if (mark < 52)
            title.set (title.size() - 1, title[title.size() - 1] + "...");
        else if (mark < 58)
            title.insert (0, "St.");
        else if (mark < 66)
            title.add (chance (50) ? juce::String (1 + below (9)) : juce::String (1950 + below (76)));

        const int style = below (1000);
        for (int i = 0; i < title.size(); ++i)
        {
            auto word = title[i].toLowerCase();
            const bool minor = is_minor (word);
            if (style < 2)
                word = word.toUpperCase();
            else if (style < 700 ? (i == 0 || ! minor) : style < 920 ? i == 0 : false)
                word = word.substring (0, 1).toUpperCase() + word.substring (1);
            title.set (i, word);
        }
        return title.joinIntoString (" ");
    }

    const Words& words;
    vlmk::Lcg48 random { 20261229 };
};

juce::StringArray read_list (const juce::File& folder, const char* name)
{
    juce::StringArray lines;
    lines.addLines (folder.getChildFile (name).loadFileAsString());
    lines.trim();
    lines.removeEmptyStrings();
    return lines;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tolvar_write_titles <resources folder>\n";
        return 2;
    }
    const juce::File resources = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto lists = resources.getChildFile ("titles");
    const Words words { read_list (lists, "moods.txt"),   read_list (lists, "colours.txt"), read_list (lists, "materials.txt"),
                        read_list (lists, "places.txt"),  read_list (lists, "weather.txt"), read_list (lists, "motion.txt"),
                        read_list (lists, "sound.txt") };
    for (const auto* list : { &words.moods, &words.colours, &words.materials, &words.places, &words.weather, &words.motion, &words.sound })
        if (list->isEmpty())
        {
            std::cerr << "a word list in " << lists.getFullPathName() << " is missing or empty\n";
            return 1;
        }

    Titles titles (words);
    juce::String text;
    for (int i = 0; i < title_count; ++i)
        text << titles.next() << "\n";
    if (! resources.getChildFile ("titles.txt").replaceWithText (text, false, false, "\n"))
    {
        std::cerr << "cannot write " << resources.getChildFile ("titles.txt").getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
