#pragma once
// TagGroups: the categories of tag words the system offers (TYPE, TONE, ...),
// each a name and its words in order. One per instance, filled at start-up;
// each category becomes one filter of the preset browser.
//
//     TagGroups tags;
//     tags.add_category ("TYPE", { "ATMO", "BASS" });
//
// Message thread.

#include <juce_core/juce_core.h>

namespace vlmk {

struct TagGroup
{
    juce::String name;
    juce::StringArray words;

    int size() const noexcept { return words.size(); }
    // Empty for an index out of range.
    juce::String word (int index) const { return words[index]; }
};

class TagGroups
{
public:
    // Appends a category; repeated words are dropped (exact comparison, the
    // first stays). A name given twice gives two categories.
    void add_category (const juce::String& name, const juce::StringArray& words);
    // The seven built-in categories, in their order.
    void add_builtin_categories();

    juce::Array<TagGroup> categories;
};

} // namespace vlmk
