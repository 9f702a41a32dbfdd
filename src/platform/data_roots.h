#pragma once
// Where the two data roots live on this platform.
//
// `user_base()` is the per-user application-data folder and `shared_base()`
// the all-users one; the maker folder ("Velmarok") is made below each by the
// user-data folder functions. On Linux the per-user base is $XDG_DATA_HOME
// (or ~/.local/share); the shared base is the same folder unless a system
// install exists under /usr/local/share or /usr/share.
//
// Tests point all three folders at a temporary place with `set_override`.

#include <juce_core/juce_core.h>

namespace vlmk {

class DataRoots
{
public:
    static juce::File user_base();
    static juce::File shared_base();
    static juce::File home();

    // Replaces the three folders until `clear_override` (tests only).
    static void set_override (const juce::File& user, const juce::File& shared, const juce::File& home);
    static void clear_override();
};

} // namespace vlmk
