#pragma once
// Runs a processor for a number of blocks of the buffer's size, as a host's
// audio callback does, with the events at sample 7 of the first block.
#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>

namespace vlmk::test {

inline void play_blocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blocks,
                         std::initializer_list<juce::MidiMessage> events)
{
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            for (const auto& e : events)
                midi.addEvent (e, 7);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}

} // namespace vlmk::test
