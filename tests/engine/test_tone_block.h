#pragma once
// A sine generator for the oscillator strip: it adds a sine at the strip's
// frequency (the note frequency the chain hands its blocks) to its input.
// Double-precision phase, so measurements see the frequency it was given.

#include "blocks/voice_block.h"

#include <cmath>

namespace vlmk::test {

class TestToneBlock : public VoiceBlock
{
public:
    TestToneBlock() : VoiceBlock ("osc1_TestTone", "TestTone", "TestTone", 0) {}
    ~TestToneBlock() override { disconnect_all(); }

    void start_voice (float hz) override
    {
        phase = 0.0;
        start_hz = hz;
    }
    void set_frequency (float hz) override { frequency = hz; }
    void prepare (double rate) override { sample_rate = rate; }
    void process (StereoBuffer& buffer, int n) override
    {
        const double step = sample_rate > 0.0 ? frequency / sample_rate : 0.0;
        for (int i = 0; i < n; ++i)
        {
            const float s = (float) std::sin (2.0 * juce::MathConstants<double>::pi * phase);
            buffer.left[i] += s;
            buffer.right[i] += s;
            phase += step;
            phase -= std::floor (phase);
        }
    }

    double phase = 0.0;
    double sample_rate = -1.0;
    float frequency = 0.0f;
    float start_hz = 0.0f;
};

} // namespace vlmk::test
