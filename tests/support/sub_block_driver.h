#pragma once
// Feeds a processor the way a host does: prepare, then blocks of a given size
// with MIDI placed at sample positions, collecting the output.
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace vlmk::test {

struct TimedMidi
{
    int sample = 0;  // position in the whole render
    juce::MidiMessage message;
};

class SubBlockDriver
{
public:
    SubBlockDriver (juce::AudioProcessor& p, double rate, int block_size);
    ~SubBlockDriver();

    // Renders `num_samples` samples in blocks of the prepared size and returns
    // the output channels.
    juce::AudioBuffer<float> render (int num_samples, const std::vector<TimedMidi>& midi = {});

    // True when every sample of the buffer is finite and not denormal.
    static bool all_clean (const juce::AudioBuffer<float>& buffer);

private:
    juce::AudioProcessor& processor;
    int block_size;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi_block;
    long long position = 0;
};

} // namespace vlmk::test
