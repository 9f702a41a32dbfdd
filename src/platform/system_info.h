#pragma once
// Facts about the machine for the log header, the user's name, and small
// platform helpers.

#include <juce_core/juce_core.h>

namespace vlmk {

struct SystemInfo
{
    static juce::String os_name();           // "Linux", as the framework names it
    static juce::String os_kind();           // the build's platform, e.g. "Linux (Desktop)"
    static int logical_cpus();
    static int cpu_speed_mhz();
    static juce::String cpu_model();         // brand text, trimmed; may be empty
    static juce::String cpu_vendor();
    static int memory_megabytes();
};

// The login name of the current user.
juce::String user_name();

// Gives up the rest of this thread's time slice inside a spin-wait.
void spin_backoff();

// Compares two paths the way the platform's file system does: without regard
// to case on Windows, exactly here.
bool same_path (const juce::String& a, const juce::String& b);

} // namespace vlmk
