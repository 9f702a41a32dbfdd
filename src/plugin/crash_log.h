#pragma once
// The crash log: what an instance leaves behind when the process dies of an
// unhandled exception.
//
// write_crash_log_file is the plain writer (tests call it directly): it
// appends the header "Sarn crashed: " + the exception text and the stack text
// to "crashlog_<time stamp>.txt" in the folder (made when missing), the time
// stamp being the framework's 24-hour date and time with ":" as "-". Two
// crashes in the same second share the file.
//
// CrashHandlerInstall puts the product's handler in place for as long as one
// instance lives. A plug-in shares the process with its host, so the handler
// never replaces the host's for good: on Linux none is installed; on Windows
// the previous unhandled-exception filter is kept, called after ours, and put
// back when the last instance goes (before the module can unload).

#include <juce_core/juce_core.h>

namespace vlmk {

// "crashlog_" + "5 Mar 2024 9-05-07" + ".txt"
juce::String crash_log_file_name (juce::Time time);

// Appends the crash header and the stack text; returns the file written (or
// tried). Failures are ignored: a crash handler cannot report them.
juce::File write_crash_log_file (const juce::File& folder, juce::Time time, const juce::String& exception_text,
                                 const juce::String& stack_text);

// The handler: the user product folder's "crashlogs", the current time and
// this thread's stack; the stack also goes to the log file.
void write_crash_log (void* exception_info);

class CrashHandlerInstall
{
public:
    CrashHandlerInstall();
    ~CrashHandlerInstall();

    // Whether a handler of ours is in place now (never on Linux).
    static bool is_installed();

    JUCE_DECLARE_NON_COPYABLE (CrashHandlerInstall)
};

} // namespace vlmk
