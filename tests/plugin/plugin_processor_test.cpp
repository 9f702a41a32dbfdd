#include <gtest/gtest.h>

#include "plugin/plugin_processor.h"
#include "allocation_guard.h"
#include "sub_block_driver.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace vlmk;

namespace {

juce::MemoryBlock state_of (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock stream_of (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

void set_state (PluginProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// A state with properties of every kind, children and grandchildren.
juce::ValueTree sample_state()
{
    juce::ValueTree root ("Sarn_Plugin");
    for (int i = 0; i < 4; ++i)
    {
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", "p" + juce::String (i), nullptr);
        param.setProperty ("value", 0.25 * i, nullptr);
        root.appendChild (param, nullptr);
    }
    juce::ValueTree parts ("PARTS");
    parts.setProperty ("PATCH_NAME", "Keep", nullptr);
    parts.setProperty ("count", 7, nullptr);
    parts.setProperty ("flag", true, nullptr);
    parts.setProperty ("big", (juce::int64) 1 << 40, nullptr);
    parts.setProperty ("list", juce::Array<juce::var> { 1, "two", 3.0 }, nullptr);
    juce::MemoryBlock bytes ("abc", 3);
    parts.setProperty ("blob", bytes, nullptr);
    juce::ValueTree strip ("osc1");
    strip.appendChild (juce::ValueTree ("MODULE"), nullptr);
    parts.appendChild (strip, nullptr);
    root.appendChild (parts, nullptr);
    return root;
}

// Every level: type "a", no properties, one child.
juce::MemoryBlock deep_nesting (int levels)
{
    juce::MemoryOutputStream out;
    out.write ("Sarn_Plugin", 12);
    out.writeCompressedInt (0);
    out.writeCompressedInt (1);
    for (int i = 0; i < levels; ++i)
    {
        out.write ("a", 2);
        out.writeCompressedInt (0);
        out.writeCompressedInt (1);
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock root_with_counts (int properties, int children)
{
    juce::MemoryOutputStream out;
    out.write ("Sarn_Plugin", 12);
    out.writeCompressedInt (properties);
    if (properties == 0)
        out.writeCompressedInt (children);
    return out.getMemoryBlock();
}

} // namespace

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

TEST (PluginProcessor, HostStateRoundTrips)
{
    PluginProcessor first, second;
    set_state (first, stream_of (sample_state()));
    const auto written = state_of (first);
    set_state (second, written);
    EXPECT_EQ (state_of (second), written);
    EXPECT_TRUE (juce::ValueTree::readFromData (written.getData(), written.getSize()).isEquivalentTo (sample_state()));
}

// Host state is outside input: whatever the host hands over, the processor
// neither crashes nor allocates without bound, and a refused blob leaves the
// state it had.
TEST (PluginProcessor, AdversarialHostStateIsRefusedAndChangesNothing)
{
    struct Case { juce::String name; juce::MemoryBlock data; };
    std::vector<Case> cases;

    // Nesting far beyond any stack: about 1.5 MB of nodes inside one another.
    cases.push_back ({ "deep nesting", deep_nesting (300000) });
    cases.push_back ({ "huge property count", root_with_counts (std::numeric_limits<int>::max(), 0) });
    cases.push_back ({ "huge child count", root_with_counts (0, std::numeric_limits<int>::max()) });
    cases.push_back ({ "negative child count", root_with_counts (0, -5) });

    juce::ValueTree other_root ("Other");
    other_root.appendChild (juce::ValueTree ("PARTS"), nullptr);
    cases.push_back ({ "other root type", stream_of (other_root) });

    const auto good = stream_of (sample_state());
    for (size_t n = 1; n < good.getSize(); n += 7)
        cases.push_back ({ "truncated to " + juce::String ((int) n), juce::MemoryBlock (good.getData(), n) });

    juce::Random random (7);
    for (int i = 0; i < 32; ++i)
    {
        juce::MemoryOutputStream out;
        out.write ("Sarn_Plugin", 12);
        juce::MemoryBlock noise (static_cast<size_t> (16 + random.nextInt (4096)));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        out << noise;
        cases.push_back ({ "random bytes " + juce::String (i), out.getMemoryBlock() });
    }

    for (const auto& c : cases)
    {
        PluginProcessor p;
        juce::ValueTree before ("Sarn_Plugin");
        before.setProperty ("marker", "before", nullptr);
        set_state (p, stream_of (before));
        const auto expected = state_of (p);

        set_state (p, c.data);
        const auto after = state_of (p);
        const auto tree = juce::ValueTree::readFromData (after.getData(), after.getSize());
        // Random bytes may by chance spell a valid tree; it must then be a tree of the right type.
        if (c.name.startsWith ("random"))
            EXPECT_TRUE (after == expected || tree.hasType ("Sarn_Plugin")) << c.name;
        else
            EXPECT_EQ (after, expected) << c.name;
    }
}

TEST (PluginProcessor, NonFiniteNumberLeavesOutOnlyItsProperty)
{
    auto loaded = sample_state();
    loaded.getChild (1).setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);

    PluginProcessor p;
    set_state (p, stream_of (loaded));
    const auto written = state_of (p);
    const auto tree = juce::ValueTree::readFromData (written.getData(), written.getSize());

    auto expected = sample_state();
    expected.getChild (1).removeProperty ("value", nullptr);
    EXPECT_TRUE (tree.isEquivalentTo (expected));
}
