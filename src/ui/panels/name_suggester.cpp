/*
 * Learns which character follows each run of three in a list of titles, then walks those counts at
 * random to invent names. Titles are first reduced to one alphabet and closed with an end mark.
 * Training fills start_contexts and transitions, and generate draws on both through pick_next, so
 * it has to come first; an untrained object answers "ERROR".
 */
#include "ui/panels/name_suggester.h"

#include "BinaryData.h"

namespace vlmk {

namespace {

// Has to equal the length of NameSuggester::alphabet and of NextCharCounts::counts, because one
// index serves both.
constexpr int alphabet_size = 38;

int alphabet_index (juce::juce_wchar c)
{
    return juce::String (NameSuggester::alphabet).indexOfChar (c);
}

} // namespace

juce::String prepare_training_title (const juce::String& title)
{
    // title_characters lacks '#', so the only end mark in a prepared title is the one appended
    // here.
    const auto kept = title.toUpperCase().retainCharacters (NameSuggester::title_characters).trim();
    return kept + NameSuggester::end_mark;
}

juce::StringArray prepare_training_titles (const juce::StringArray& titles)
{
    juce::StringArray prepared;
    for (const auto& title : titles)
    {
        auto t = prepare_training_title (title);
        // A title with no usable character is just "#", length 1, and is dropped.
        if (t.length() > 1)
            prepared.add (t);
    }
    return prepared;
}

void NameSuggester::train (const juce::StringArray& prepared_titles)
{
    for (const auto& t : prepared_titles)
    {
        const int n = t.length();
        if (n < order)
            continue;
        // Repeats are kept, so common openings are drawn more often. "BELL#" starts with "BEL",
        // then counts L after "BEL" and # after "ELL".
        start_contexts.add (t.substring (0, order));
        for (int i = 0; i + order < n; ++i)
        {
            const int next = alphabet_index (t[i + order]);
            if (next < 0)
                continue;
            auto& entry = transitions[t.substring (i, i + order)];
            ++entry.counts[static_cast<size_t> (next)];
            ++entry.total;
        }
    }
}

void NameSuggester::train_raw (const juce::StringArray& titles)
{
    train (prepare_training_titles (titles));
}

juce::String NameSuggester::pick_next (const NextCharCounts& entry, float smoothing)
{
    const float u = random.nextFloat();
    if (entry.total == 0)
        smoothing = 1.0f;
    // Seen counts fill the low end of the range, then each character gets one more slice as wide
    // as smoothing. With total 4, smoothing 0.5 and u 0.5, r is 23 * 0.5 = 11.5: past the 4
    // counts, and the sixteenth slice (P) is the first to exceed it.
    const float r = (static_cast<float> (alphabet_size) * smoothing + static_cast<float> (entry.total)) * u;
    float sum = 0.0f;
    for (int i = 0; i < alphabet_size; ++i)
    {
        sum += static_cast<float> (entry.counts[static_cast<size_t> (i)]);
        if (r < sum)
            return juce::String::charToString (alphabet[i]);
    }
    for (int i = 0; i < alphabet_size; ++i)
    {
        sum += smoothing;
        if (r < sum)
            return juce::String::charToString (alphabet[i]);
    }
    return end_mark;
}

juce::String NameSuggester::generate (float smoothing)
{
    if (start_contexts.isEmpty())
        return "ERROR";
    auto text = start_contexts[random.nextInt (start_contexts.size())];
    while (! text.endsWith (end_mark) && text.length() < max_walk_length)
        text += pick_next (transitions[text.getLastCharacters (order)], smoothing);
    if (text.endsWith (end_mark))
        text = text.dropLastCharacters (1);
    if (text.length() < 2)
        text = {};
    return cut_at_word_boundary (text, 30);
}

juce::String NameSuggester::suggest (float smoothing)
{
    const auto first = generate (smoothing);
    if (first.length() >= 7)
        return cut_at_word_boundary (first, 30);
    return cut_at_word_boundary (first + " " + generate (smoothing), 30);
}

juce::String cut_at_word_boundary (juce::String text, int maximum_length)
{
    // A single word over the limit stays whole. "DEEP BLUE SEA" cut at 10 gives "DEEP BLUE".
    while (text.length() > maximum_length && text.containsChar (' '))
        text = text.substring (0, text.lastIndexOfChar (' '));
    return text;
}

juce::StringArray get_training_titles()
{
    juce::StringArray titles;
    titles.addLines (juce::String::fromUTF8 (BinaryData::titles_txt, BinaryData::titles_txtSize));
    titles.removeEmptyStrings (false);
    return titles;
}

} // namespace vlmk
