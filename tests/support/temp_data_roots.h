#pragma once
// Points the user, shared and home folders at a fresh temporary folder for the
// life of the object.
#include <juce_core/juce_core.h>

namespace vlmk::test {

// Creates a new, empty folder in the temp folder, unique across the test
// processes that run side by side. The caller deletes it; what is left goes
// with the test process's own temporary folder at exit.
juce::File make_temp_folder (const juce::String& prefix);

class TempDataRoots
{
public:
    TempDataRoots();
    ~TempDataRoots();

    juce::File root() const { return folder; }
    juce::File user() const { return folder.getChildFile ("user"); }
    juce::File shared() const { return folder.getChildFile ("shared"); }
    juce::File home() const { return folder.getChildFile ("home"); }

private:
    juce::File folder;
};

// For its life, the shared data root is the user's (as on Linux without a
// system install); the roots in use before come back afterwards.
class OneDataRoot
{
public:
    OneDataRoot();
    ~OneDataRoot();

    OneDataRoot (const OneDataRoot&) = delete;
    OneDataRoot& operator= (const OneDataRoot&) = delete;

private:
    juce::File user, shared, home;
};

} // namespace vlmk::test
