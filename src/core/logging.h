#pragma once
// The log file "Tolvar_logfile.txt" in the per-user maker folder.
//
// `PluginLogger` is the one logger of the process. `PluginLogger::instance()`
// creates it (and writes the header); nothing else does: the static line
// functions and the `Logging` mix-in write only while it exists. Each plug-in
// instance gets a number from `open_instance`; objects of that instance derive
// from `Logging` and log under the same number.
//
// Line formats:
//   instance line  "<time> [<host tag>] (<n>) <text>"   (no "(n) " for -1)
//   static line    "<time> [ STATIC ] (-) <text>"
//   errors         "ERROR - <text> ####..." / "ERROR: <text> ####..."
// with <time> like "5 Mar 2024 14:03:07.007".
//
// Writing a line allocates and touches the file: on the audio thread only
// for rare, exceptional events.

#include "core/to_string.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vlmk {

class PluginLogger
{
public:
    // The logger of the process, created (header included) by the first call.
    static PluginLogger& instance();

    ~PluginLogger();

    void log (const juce::String& text, int instance) const;
    void log_error (const juce::String& text, int instance) const;

    // "<time> [ STATIC ] (-) <text>": the line of code without an instance.
    void log_static_line (const juce::String& text) const;

    // Counts a new instance and returns its number (1, 2, ... never reused).
    int open_instance();
    void close_instance (int instance);

    juce::String get_host_description() const { return host_description; }
    juce::String get_host_tag() const { return host_tag; }
    juce::File get_log_file() const;

    // Upper-case hex of the framework's 32-bit text hash of the description.
    static juce::String make_host_tag (const juce::String& description);

    // Tests only: destroys the logger (it writes its detach line) so that the
    // next instance() call creates a fresh one under the current data roots.
    static void reset_for_tests();

private:
    PluginLogger();
    void write_header();

    std::unique_ptr<juce::FileLogger> file_logger;
    juce::String host_description;
    juce::String host_tag;
    std::atomic<int> open_count { 0 };
    std::atomic<int> instance_counter { 0 };

    JUCE_DECLARE_NON_COPYABLE (PluginLogger)
};

// "5 Mar 2024 14:03:07.007": the time stamp that starts every line.
juce::String log_time_stamp (juce::Time time);

// Static lines for code without an instance; dropped while no logger exists.
void log_static (juce::String text);
void log_static_error (juce::String text);

// The texts of several values joined by single blanks.
template <typename First, typename Second, typename... Rest>
void log_static (const First& first, const Second& second, const Rest&... rest)
{
    log_static (to_string (first, second, rest...));
}

template <typename First, typename Second, typename... Rest>
void log_static_error (const First& first, const Second& second, const Rest&... rest)
{
    log_static_error (to_string (first, second, rest...));
}

template <typename Value>
void log_text_with_value (const juce::String& message, const Value& value)
{
    log_static (to_string (message, value));
}

template <typename First, typename Second>
void log_text_with_two_values (const juce::String& message, const First& first, const Second& second)
{
    log_static (to_string (message, first, second));
}

// Mix-in of every class that belongs to one plug-in instance and logs.
// The processor constructs it with 0, then takes its number from
// PluginLogger::open_instance() and sets owns_instance; it closes the instance
// when destroyed. Everybody else copies the processor's number.
class Logging
{
public:
    explicit Logging (int instance_number_);
    Logging (const Logging& other);
    Logging& operator= (const Logging& other);
    ~Logging();

    void log (const juce::String& text) const;
    void log_error (juce::String text) const;

    template <typename First, typename Second, typename... Rest>
    void log (const First& first, const Second& second, const Rest&... rest) const
    {
        log (to_string (first, second, rest...));
    }

    template <typename First, typename Second, typename... Rest>
    void log_error (const First& first, const Second& second, const Rest&... rest) const
    {
        log_error (to_string (first, second, rest...));
    }

    int instance_number;
    bool owns_instance;   // never copied
};

} // namespace vlmk
