#pragma once
// Shared helpers of the re-synthesis tests: the log lines a run writes, test
// signals, and audio files written for a run to read.
#include "core/logging.h"
#include "dsp/resonator/test_wav.h"
#include "temp_data_roots.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace vlmk::test {

// A fresh logger writing into a temporary folder for the life of the object.
class CapturedLog
{
public:
    CapturedLog()
    {
        PluginLogger::reset_for_tests();
        roots = std::make_unique<TempDataRoots>();
        PluginLogger::instance();
    }
    ~CapturedLog()
    {
        PluginLogger::reset_for_tests();
        roots.reset();
    }

    // The texts of the lines after "(<instance>) " or "(-) ", in order.
    juce::StringArray texts() const
    {
        juce::StringArray lines, result;
        lines.addLines (PluginLogger::instance().get_log_file().loadFileAsString());
        for (auto& line : lines)
        {
            // "<time> [<tag>] (<n>) <text>"; lines of instance -1 have no "(<n>) ".
            const int tag_end = line.indexOf ("] ");
            if (tag_end < 0)
                continue;
            auto rest = line.substring (tag_end + 2);
            if (rest.startsWithChar ('(') && rest.contains (") "))
                rest = rest.fromFirstOccurrenceOf (") ", false, false);
            result.add (rest);
        }
        return result;
    }

    bool has (const juce::String& text) const { return texts().contains (text); }
    bool has_start (const juce::String& start) const
    {
        for (auto& t : texts())
            if (t.startsWith (start))
                return true;
        return false;
    }

    juce::File folder() const { return roots->root(); }

private:
    std::unique_ptr<TempDataRoots> roots;
};

inline juce::Array<float> make_signal (int count, const std::function<double (int)>& at)
{
    juce::Array<float> x;
    x.resize (count);
    for (int i = 0; i < count; ++i)
        x.set (i, (float) at (i));
    return x;
}

// A WAV file of the channels (24-bit); false when it cannot be written.
inline bool write_wav (const juce::File& file, const juce::Array<juce::Array<float>>& channels, double rate)
{
    std::vector<std::vector<float>> copies;
    for (const auto& c : channels)
        copies.emplace_back (c.begin(), c.end());
    return write_wav (file, rate, copies);
}

} // namespace vlmk::test
