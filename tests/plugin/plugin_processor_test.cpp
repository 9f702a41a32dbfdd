#include <gtest/gtest.h>

#include "plugin/plugin_processor.h"
#include "allocation_guard.h"
#include "sub_block_driver.h"

using namespace vlmk;

TEST (PluginProcessor, SingleProgramForPresetChooser)
{
    PluginProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "USE PRESET CHOOSER IN PLUGIN");
}

TEST (PluginProcessor, RendersCleanSilenceWithoutAllocating)
{
    PluginProcessor p;
    test::SubBlockDriver driver (p, 48000.0, 480);
    juce::AudioBuffer<float> block (2, 480);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    test::AllocationGuard guard;
    p.processBlock (block, midi);
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_TRUE (test::SubBlockDriver::all_clean (driver.render (4800)));
}
