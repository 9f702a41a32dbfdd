#pragma once
// NameSuggester: invents preset names with a character-level Markov chain of
// order 3, trained on the built-in title list.
//
//     NameSuggester names;
//     names.train_raw (get_training_titles());
//     auto name = cut_at_word_boundary (names.suggest (0.0f), 25);
//
// Names hold only A-Z, 0-9 and blanks. A suggester is built, trained and
// dropped for each use. Message thread only; the random source is the
// system's unless a test gives its own.

#include <juce_core/juce_core.h>

#include <array>
#include <map>

namespace vlmk {

struct NextCharCounts
{
    std::array<int, 38> counts {};
    int total = 0;
};

class NameSuggester
{
public:
    static constexpr const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 #";
    static constexpr const char* title_characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    static constexpr const char* end_mark = "#";
    // A walk stops here, end mark or not.
    static constexpr int max_walk_length = 256;

    explicit NameSuggester (juce::Random& random_source = juce::Random::getSystemRandom()) : random (random_source) {}

    void train (const juce::StringArray& prepared_titles);
    void train_raw (const juce::StringArray& titles);
    juce::String pick_next (const NextCharCounts& entry, float smoothing);
    juce::String generate (float smoothing);
    juce::String suggest (float smoothing);

    juce::StringArray start_contexts;
    std::map<juce::String, NextCharCounts> transitions;
    int order = 3;

private:
    juce::Random& random;
};

juce::String prepare_training_title (const juce::String& title);
juce::StringArray prepare_training_titles (const juce::StringArray& titles);
juce::String cut_at_word_boundary (juce::String text, int maximum_length);
// The built-in list, the same on every call.
juce::StringArray get_training_titles();

} // namespace vlmk
