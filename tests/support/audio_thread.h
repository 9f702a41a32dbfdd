#pragma once
// A host's audio thread for tests that do something else meanwhile: it runs
// the prepared processor in blocks of 256 samples at 48 kHz, about in real
// time, striking and releasing a chord over and over, and keeps the peak
// and whether every sample was finite.
//
//     test::AudioThread audio (processor);   // prepares and starts
//     ... open editors, load states ...
//     audio.stop();                          // joins, then releaseResources
//     EXPECT_GT (audio.peak.load(), 1.0e-3f);
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace vlmk::test {

class AudioThread
{
public:
    static constexpr int block = 256;

    explicit AudioThread (juce::AudioProcessor& p) : processor (p)
    {
        processor.enableAllBuses();
        processor.prepareToPlay (48000.0, block);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        if (! thread.joinable())
            return;
        stopping = true;
        thread.join();
        processor.releaseResources();
    }

    std::atomic<float> peak { 0.0f };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        for (int b = 0; ! stopping; ++b)
        {
            midi.clear();
            for (const int note : { 48, 55, 64 })
            {
                if (b % 60 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 3);
                if (b % 60 == 40)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 3);
            }
            buffer.clear();
            processor.processBlock (buffer, midi);
            float block_peak = 0.0f;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int s = 0; s < block; ++s)
                {
                    const float v = buffer.getSample (ch, s);
                    if (! std::isfinite (v))
                        finite = false;
                    block_peak = std::max (block_peak, std::abs (v));
                }
            peak = std::max (peak.load(), block_peak);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> stopping { false };
    std::thread thread;   // last: starts once the members it uses exist
};

} // namespace vlmk::test
