/*
 * Works in place on the output buffer, removing DC ahead of the reverb so that an offset does not
 * circulate in it. The public settings are passed on at every block, so changes apply from the
 * next call.
 */
#include "dsp/effects/simple_reverb.h"

namespace vlmk {

void SimpleReverb::prepare (double rate)
{
    sample_rate = rate;
    reverb.setSampleRate (rate);
    dc_left.set_sample_rate (rate);
    dc_right.set_sample_rate (rate);
}

void SimpleReverb::process (StereoBuffer& input, StereoBuffer& output, int n) noexcept
{
    juce::Reverb::Parameters p;
    p.roomSize = room_size;
    p.damping = damping;
    p.wetLevel = wet_level;
    p.dryLevel = 0.0f;
    p.width = width;
    p.freezeMode = 0.0f;
    reverb.setParameters (p);

    // Channels are compared separately; one that shares its buffer already holds the input and
    // needs no copy.
    if (input.left.data != output.left.data)
        copy_channel (output.left, input.left, n);
    if (input.right.data != output.right.data)
        copy_channel (output.right, input.right, n);
    process_stereo (dc_left, dc_right, output.left.data, output.right.data, n);
    reverb.processStereo (output.left.data, output.right.data, n);
    if (output_gain != 1.0f)
    {
        apply_gain (output.left, output_gain, n);
        apply_gain (output.right, output_gain, n);
    }
}

} // namespace vlmk
