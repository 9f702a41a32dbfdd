#pragma once
// SimpleReverb: the framework's Freeverb (juce::Reverb) at wet level 0.66
// and no dry signal, a DC blocker per channel in front of it and a fixed
// output gain behind it. 100 % wet.
//
//     SimpleReverb reverb;
//     reverb.output_gain = 0.7f;
//     reverb.prepare (48000.0);          // message thread (allocates)
//     reverb.process (in, out, n);       // audio thread

#include "dsp/primitives/biquad.h"
#include "dsp/effects/fx_holder.h"
#include "dsp/stereo_buffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vlmk {

class SimpleReverb : public IFx
{
public:
    static constexpr float wet_level = 0.66f;

    SimpleReverb() = default;

    void process (StereoBuffer& input, StereoBuffer& output, int n) noexcept override;
    void prepare (double sample_rate) override;
    void reset() noexcept override
    {
        reverb.reset();
        dc_left.reset();
        dc_right.reset();
    }

    float room_size = 0.5f;
    float width = 0.5f;
    float damping = 0.5f;
    float output_gain = 1.0f;

    const DcBlocker& get_dc_blocker() const noexcept { return dc_left; }

private:
    double sample_rate = -1.0;
    juce::Reverb reverb;
    DcBlocker dc_left, dc_right;
};

} // namespace vlmk
