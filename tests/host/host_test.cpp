// Loads the built Tolvar.vst3 the way a host does and checks what a host sees.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

juce::File bundle() { return juce::File (TOLVAR_VST3_PATH); }

struct Loaded
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

Loaded load_plugin (double rate = 48000.0, int block = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());
    Loaded result;
    if (found.isEmpty())
        return result;
    result.description = *found[0];
    juce::String error;
    result.instance = format.createInstanceFromDescription (result.description, rate, block, error);
    return result;
}

} // namespace

TEST (VST3Host, BundleExists)
{
    EXPECT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();
}

TEST (VST3Host, DescriptionShowsProductFacts)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());
    ASSERT_EQ (found.size(), 1);
    const auto& d = *found[0];
    EXPECT_EQ (d.name, "Tolvar");
    EXPECT_EQ (d.manufacturerName, "Velmarok");
    EXPECT_EQ (d.version, "1.03");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_TRUE (d.category.contains ("Instrument")) << d.category;
    EXPECT_TRUE (d.category.contains ("Synth")) << d.category;
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (VST3Host, BusesAndMidi)
{
    auto loaded = load_plugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& p = *loaded.instance;
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getNumberOfChannels(), 2);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
}

TEST (VST3Host, PreparesAndProcessesAtHostRatesAndBlockSizes)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 1, 32, 33, 480, 4096 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            auto loaded = load_plugin (rate, block);
            ASSERT_NE (loaded.instance, nullptr);
            auto& p = *loaded.instance;
            p.enableAllBuses();
            p.prepareToPlay (rate, block);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
            for (int i = 0; i < 8; ++i)
            {
                buffer.clear();
                p.processBlock (buffer, midi);
                midi.clear();
                for (int ch = 0; ch < 2; ++ch)
                    for (int s = 0; s < block; ++s)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (ch, s)));
            }
            p.releaseResources();
        }
}

TEST (VST3Host, StateRoundTrips)
{
    auto first = load_plugin();
    ASSERT_NE (first.instance, nullptr);
    juce::MemoryBlock state;
    first.instance->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);

    auto second = load_plugin();
    ASSERT_NE (second.instance, nullptr);
    second.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MemoryBlock again;
    second.instance->getStateInformation (again);
    EXPECT_EQ (state, again);
}

TEST (VST3Host, GarbageStateIsIgnored)
{
    auto loaded = load_plugin();
    ASSERT_NE (loaded.instance, nullptr);
    juce::MemoryBlock before;
    loaded.instance->getStateInformation (before);
    const char garbage[] = "not a state at all";
    loaded.instance->setStateInformation (garbage, static_cast<int> (sizeof (garbage)));
    juce::MemoryBlock after;
    loaded.instance->getStateInformation (after);
    EXPECT_EQ (before, after);
}

namespace {

// The host blob that hands component_state to the plug-in's setState.
juce::MemoryBlock host_blob_with_component_state (const juce::MemoryBlock& component_state)
{
    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (component_state.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (head, blob);
    return blob;
}

} // namespace

// Component states a host could hand over from a damaged or crafted project:
// the plug-in survives each and keeps the state it had.
TEST (VST3Host, AdversarialComponentStateIsRefused)
{
    struct Case { const char* name; juce::MemoryBlock data; };
    std::vector<Case> cases;

    {
        // About 1.5 MB of nodes nested inside one another.
        juce::MemoryOutputStream out;
        out.write ("Sarn_Plugin", 12);
        out.writeCompressedInt (0);
        out.writeCompressedInt (1);
        for (int i = 0; i < 300000; ++i)
        {
            out.write ("a", 2);
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
        }
        cases.push_back ({ "deep nesting", out.getMemoryBlock() });
    }
    {
        juce::MemoryOutputStream out;
        out.write ("Sarn_Plugin", 12);
        out.writeCompressedInt (0);
        out.writeCompressedInt (0x7fffffff);
        cases.push_back ({ "huge child count", out.getMemoryBlock() });
    }
    {
        juce::Random random (11);
        juce::MemoryOutputStream out;
        out.write ("Sarn_Plugin", 12);
        juce::MemoryBlock noise (4096);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        out << noise;
        cases.push_back ({ "random bytes", out.getMemoryBlock() });
    }

    auto loaded = load_plugin();
    ASSERT_NE (loaded.instance, nullptr);
    juce::MemoryBlock before;
    loaded.instance->getStateInformation (before);

    for (const auto& c : cases)
    {
        const auto blob = host_blob_with_component_state (c.data);
        loaded.instance->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        juce::MemoryBlock after;
        loaded.instance->getStateInformation (after);
        EXPECT_EQ (before, after) << c.name;
    }
}
