/*
 * Counts edits by kind in a sorted map, converts the map to a JSON value and back, and adds it to
 * totals kept in a file. Saving reads the file's totals, merges the given counts into them and
 * replaces the file with the sum. Nothing marks counts as saved, so saving the same object twice
 * adds them twice.
 */
#include "presets/usage_stats.h"

#include "core/file_utils.h"
#include "core/logging.h"
#include "core/user_folders.h"

namespace vlmk {

namespace {

// Far more than the counts of every kind of edit ever take.
constexpr juce::int64 max_file_bytes = 4 * 1024 * 1024;

} // namespace

void UsageStats::count_action (const juce::String& text)
{
    if (text.isEmpty())
        return;
    juce::StringArray tokens;
    int start = 0;
    for (int i = 0; i <= text.length(); ++i)
    {
        // The end of the text counts as a separator, so the last word is taken too. Neighbouring
        // separators are not merged: two blanks after "Add" make the second token empty.
        const auto c = i < text.length() ? text[i] : 0;
        if (c == 0 || c == ' ' || c == '\n' || c == '\r' || c == '\t')
        {
            tokens.add (text.substring (start, i));
            start = i + 1;
            if (tokens.size() == 2)
                break;
        }
    }
    // With one word, tokens[1] is out of range and reads as an empty string, so "Undo" is counted
    // under "Undo " with a trailing blank.
    ++counts[tokens[0] + " " + tokens[1]];
}

void merge_usage_stats (UsageStats& target, const UsageStats& source)
{
    for (const auto& [key, count] : source.counts)
        target.counts[key] += count;
}

juce::var usage_stats_to_var (const UsageStats& stats)
{
    juce::Array<juce::var> keys, counts;
    for (const auto& [key, count] : stats.counts)
    {
        keys.add (key);
        counts.add (count);
    }
    return juce::Array<juce::var> { UsageStats::file_tag, keys, counts };
}

bool usage_stats_from_var (const juce::var& value, UsageStats& stats)
{
    stats.counts.clear();
    const auto* outer = value.getArray();
    if (outer == nullptr || outer->size() != 3 || (int) (*outer)[0] != UsageStats::file_tag)
        return false;
    const auto* keys = (*outer)[1].getArray();
    const auto* counts = (*outer)[2].getArray();
    if (keys == nullptr || counts == nullptr || keys->size() != counts->size())
        return false;
    for (int i = 0; i < keys->size(); ++i)
        stats.counts[(*keys)[i].toString()] = (int) (*counts)[i];
    return true;
}

juce::StringArray format_usage_stats (const UsageStats& stats)
{
    juce::StringArray lines;
    for (const auto& [key, count] : stats.counts)
        lines.add (key + ": " + juce::String (count));
    return lines;
}

void log_usage_stats (const UsageStats& stats, const juce::String& label)
{
    log_static ("User Stats: " + label);
    for (const auto& line : format_usage_stats (stats))
        log_static (line);
    log_static ("-----------");
}

bool save_usage_stats (const UsageStats& stats, const juce::File& file)
{
    UsageStats from_file;
    UsageStats total;
    juce::String text;
    read_regular_text_file (file, max_file_bytes, text);
    // The outcome of the read is not looked at: text that is empty or not JSON parses to a void
    // value, which holds no array and is refused here.
    const bool read_ok = usage_stats_from_var (juce::JSON::parse (text), from_file);
    if (read_ok)
    {
        // A key with 5 in the file and 2 in stats is written as 7; a key found on one side keeps
        // its count.
        merge_usage_stats (total, from_file);
        merge_usage_stats (total, stats);
    }
    else
    {
        log_static ("Cant read global user stats, save session stats.");
        total = stats;
    }
    const bool written = replace_file_with_text (file, juce::JSON::toString (usage_stats_to_var (total)));
    if (written && read_ok)
        log_usage_stats (total, "global");
    if (! written)
        log_static_error ("Cant write user stats to " + file.getFullPathName());
    return written;
}

bool save_usage_stats (const UsageStats& stats)
{
    return save_usage_stats (stats, get_use_stats_file());
}

} // namespace vlmk
