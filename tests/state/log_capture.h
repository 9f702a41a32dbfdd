#pragma once
// Points the data roots at a temporary folder and starts a fresh log file
// there, so a test can read the lines it caused.

#include <juce_core/juce_core.h>

#include "core/logging.h"
#include "temp_data_roots.h"

namespace vlmk::test {

class LogCapture
{
public:
    LogCapture() { PluginLogger::reset_for_tests(); PluginLogger::instance(); }
    ~LogCapture() { PluginLogger::reset_for_tests(); }

    // The texts of the lines written so far, time stamp and tag removed:
    // "STATIC: <text>" for static lines, "<n>: <text>" for instance lines.
    juce::StringArray lines() const
    {
        juce::StringArray result;
        juce::StringArray raw;
        raw.addLines (PluginLogger::instance().get_log_file().loadFileAsString());
        for (const auto& line : raw)
        {
            const auto tag_end = line.indexOf ("] ");
            if (tag_end < 0)
                continue;
            auto rest = line.substring (tag_end + 2);
            if (line.contains (" [ STATIC ] (-) "))
                result.add ("STATIC: " + line.fromFirstOccurrenceOf (" [ STATIC ] (-) ", false, false));
            else if (rest.startsWith ("("))
                result.add (rest.fromFirstOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false)
                            + ": " + rest.fromFirstOccurrenceOf (") ", false, false));
        }
        return result;
    }

    bool has (const juce::String& expected) const { return lines().contains (expected); }

private:
    TempDataRoots roots;
};

} // namespace vlmk::test
