#include "plugin/plugin_processor.h"

#include "core/audio_thread.h"
#include "core/product.h"
#include "state/bounded_reader.h"
#include "state/the_state.h"

namespace vlmk {

namespace {
constexpr const char* program_name = "USE PRESET CHOOSER IN PLUGIN";
}

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      state (state_root_type_id())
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
    const AudioThread::Scope audio_thread;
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
    // Host bytes are outside input: bounded in size, nesting and counts.
    if (data == nullptr || size <= 0 || static_cast<size_t> (size) > TheState::max_state_bytes)
        return;
    auto tree = read_bounded_value_tree (data, static_cast<size_t> (size), state_tree_limits());
    if (! tree.isValid() || ! tree.hasType (state_root_type_id()))
        return;
    const juce::ScopedLock lock (state_lock);
    state = tree;
}

} // namespace vlmk

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vlmk::PluginProcessor();
}
