// Test main: JUCE (with its message manager) lives for the whole run.
//
// Before anything starts, the process's data and settings folders
// (XDG_DATA_HOME, XDG_CONFIG_HOME) point at a fresh temporary folder, so a
// test that builds an instance without its own data roots, or a plug-in
// loaded from the bundle, leaves the user's presets, settings, counts and log
// untouched. The real values stay readable for the test that checks this.
#include "isolated_user_data.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    vlmk::test::IsolatedUserData user_data;
    testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce_init;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }
    return result;
}
