#pragma once
// Where the two data roots live on this platform.
//
// `user_base()` is the per-user application-data folder and `shared_base()`
// the all-users one; the maker folder ("Velmarok") is made below each by the
// user-data folder functions. On Linux the per-user base is $XDG_DATA_HOME
// when it is an absolute path (else ~/.local/share, as the XDG rules say); the
// shared base is the same folder unless a system install ("Velmarok/Tolvar")
// exists under /usr/local/share or /usr/share.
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

    // The rules behind user_base and shared_base with their inputs given: the
    // value of $XDG_DATA_HOME and the home folder; the system bases in the
    // order they are searched and the user base.
    static juce::File user_base_for (const juce::String& xdg_data_home, const juce::File& home);
    static juce::File shared_base_for (const juce::Array<juce::File>& system_bases, const juce::File& user_base);

    // Replaces the three folders until `clear_override` (tests only).
    static void set_override (const juce::File& user, const juce::File& shared, const juce::File& home);
    static void clear_override();
};

} // namespace vlmk
