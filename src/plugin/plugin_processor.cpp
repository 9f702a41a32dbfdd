#include "plugin/plugin_processor.h"

namespace vlmk {

namespace {
constexpr const char* program_name = "USE PRESET CHOOSER IN PLUGIN";
constexpr int max_state_bytes = 64 * 1024 * 1024;
}

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      state ("Sarn_Plugin")
{
}

PluginProcessor::~PluginProcessor() = default;

const juce::String PluginProcessor::getName() const { return "Tolvar"; }

const juce::String PluginProcessor::getProgramName (int) { return program_name; }

void PluginProcessor::prepareToPlay (double, int) {}

void PluginProcessor::releaseResources() {}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.inputBuses.isEmpty()
        && layouts.outputBuses.size() == 1
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals no_denormals;
    buffer.clear();
    midi.clear();
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    const juce::ScopedLock lock (state_lock);
    dest.reset();
    juce::MemoryOutputStream out (dest, false);
    state.writeToStream (out);
}

void PluginProcessor::setStateInformation (const void* data, int size)
{
    if (data == nullptr || size <= 0 || size > max_state_bytes)
        return;
    auto tree = juce::ValueTree::readFromData (data, static_cast<size_t> (size));
    if (! tree.isValid() || ! tree.hasType ("Sarn_Plugin"))
        return;
    const juce::ScopedLock lock (state_lock);
    state = tree;
}

} // namespace vlmk

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vlmk::PluginProcessor();
}
