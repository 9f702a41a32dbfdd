#pragma once
// UsageStats: how often this instance started each kind of edit, keyed by the
// first two words of the undo transaction's name, and the running totals in
// the per-user file "use_stats.txt" that every instance adds its counts to
// when it closes.
//
// File: the framework's multi-line JSON of [6327822, [keys...], [counts...]],
// keys in character-code order, CR LF line ends, written through a
// temporary sibling that then replaces the file.
//
//     stats.count_action ("Add tag BASS");          // key "Add tag"
//     log_usage_stats (stats, "session");
//     save_usage_stats (stats);                     // at the instance's end
//
// Message thread.

#include <juce_core/juce_core.h>

#include <map>

namespace vlmk {

struct UsageStats
{
    static constexpr int file_tag = 6327822;

    // Key: token 0 + " " + token 1 of the text split at blanks, line ends and tabs.
    void count_action (const juce::String& text);

    std::map<juce::String, int> counts;
};

void merge_usage_stats (UsageStats& target, const UsageStats& source);
juce::var usage_stats_to_var (const UsageStats& stats);
// False (and empty) unless the value has the file's form.
bool usage_stats_from_var (const juce::var& value, UsageStats& stats);
juce::StringArray format_usage_stats (const UsageStats& stats);
void log_usage_stats (const UsageStats& stats, const juce::String& label);
// Adds the counts to those of the file (or replaces a file that does not
// read); false when the file could not be written.
bool save_usage_stats (const UsageStats& stats, const juce::File& file);
bool save_usage_stats (const UsageStats& stats);

} // namespace vlmk
