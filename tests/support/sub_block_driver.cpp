/*
 * Prepares a processor on construction, feeds it silence and timed MIDI block by block, and joins
 * the results into one buffer. Nothing resets the processor between renders, though event
 * positions start again at 0. The processor must outlive the driver, whose destructor releases its
 * resources.
 */
#include "sub_block_driver.h"

#include "core/audio_thread.h"

#include <cmath>

namespace vlmk::test {

SubBlockDriver::SubBlockDriver (juce::AudioProcessor& p, double rate, int size)
    : processor (p), block_size (size)
{
    processor.setRateAndBufferSizeDetails (rate, block_size);
    processor.prepareToPlay (rate, block_size);
    // processBlock works in place, so the buffer needs the larger of the two channel counts.
    const int channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    block.setSize (channels, block_size);
    midi_block.ensureSize (4096);
}

SubBlockDriver::~SubBlockDriver()
{
    processor.releaseResources();
}

juce::AudioBuffer<float> SubBlockDriver::render (int num_samples, const std::vector<TimedMidi>& midi)
{
    juce::AudioBuffer<float> out (block.getNumChannels(), num_samples);
    out.clear();
    for (int done = 0; done < num_samples;)
    {
        const int n = juce::jmin (block_size, num_samples - done);
        // The last block may be shorter: 100 samples at size 64 run as 64, then 36, in the memory
        // already allocated.
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();
        midi_block.clear();
        // With blocks of 64, an event at 70 lands in the second at offset 6; one outside the
        // render is dropped.
        for (const auto& m : midi)
            if (m.sample >= done && m.sample < done + n)
                midi_block.addEvent (m.message, m.sample - done);
        {
            // As on a host's audio thread: a waiting lock in the block fails the test.
            const AudioThread::Scope audio_thread;
            processor.processBlock (block, midi_block);
        }
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.copyFrom (ch, done, block, ch, 0, n);
        done += n;
        position += n;
    }
    return out;
}

bool SubBlockDriver::all_clean (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float v = buffer.getSample (ch, i);
            if (! std::isfinite (v) || (v != 0.0f && std::fpclassify (v) == FP_SUBNORMAL))
                return false;
        }
    return true;
}

} // namespace vlmk::test
