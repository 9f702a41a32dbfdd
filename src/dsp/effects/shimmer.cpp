/*
 * Runs a stereo reverb loop in blocks of up to 32 samples, with the convolution stage that smears
 * it. The constructors decode the impulse and create the stages, prepare fits them to a rate, and
 * process then carries one block through them in a fixed order. The loop closes through
 * return_left and return_right, which are read at the start of a block and written near its end.
 * Clearing comes whole, through reset, or split into the long delay memories that collect_lines
 * hands out and the remaining state.
 */
#include "dsp/effects/shimmer.h"

#include "BinaryData.h"
#include "dsp/resampler.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace vlmk {

ShimmerImpulse load_shimmer_impulse()
{
    ShimmerImpulse result;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The false makes the stream read the embedded bytes in place instead of copying them.
    auto stream = std::make_unique<juce::MemoryInputStream> (BinaryData::wn_short_wav, (size_t) BinaryData::wn_short_wavSize, false);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return result;
    result.buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&result.buffer, 0, (int) reader->lengthInSamples, 0, true, true))
    {
        result.buffer.setSize (0, 0);
        return result;
    }
    // Set last, after a full read: has_impulse() tests this rate, so a failed decode leaves it at
    // -1 and the buffer empty.
    result.sample_rate = reader->sampleRate;
    return result;
}

//==============================================================================
Conv::Conv() : impulse (load_shimmer_impulse()) {}

void Conv::prepare (double rate)
{
    if (rate == sample_rate)
        return;
    sample_rate = rate;
    const double delay = std::abs ((double) decorrelation_ms * rate * 0.001);
    decorrelation.set_length ((float) delay);
    // 20 ms at 48000 Hz is a delay of 960 samples; the line is asked for 992, one block of 32
    // more.
    decorrelation_line.set_size ((int) ((double) decorrelation_ms * rate * 0.001 + 32.0));
    // Without a decodable response the convolution gives silence: the rest
    // of the loop keeps working.
    response.clear();
    if (has_impulse())
    {
        juce::Array<float> resampled;
        if (resample_whole (impulse.buffer.getReadPointer (0), impulse.buffer.getNumSamples(), impulse.sample_rate, rate, resampled))
            response.assign (resampled.begin(), resampled.end());
        double energy = 0.0;
        for (float v : response)
            energy += (double) v * v;
        // A nearly silent response keeps its level, which avoids dividing by a root close to zero.
        // Otherwise an energy of 4, for example, gives a gain of 0.125 / 2 = 0.0625 and a new
        // energy of 1/64.
        if (energy >= 1e-8)
            for (float& v : response)
                v = (float) (v * (response_norm / std::sqrt (energy)));
    }
    // An empty response has no partitions, and the convolution then overwrites its input with
    // zeros.
    convolution.load (response.data(), (int) response.size());
    prepared = true;
    clear();
}

void Conv::clear() noexcept
{
    decorrelation_line.clear();
    clear_except_lines();
}

void Conv::collect_lines (std::vector<ClearSpan>& spans) const
{
    // The span's length is in bytes. The write index is not part of it and stays where it is when
    // the caller clears the memory.
    spans.push_back ({ const_cast<float*> (decorrelation_line.samples.begin()), sizeof (float) * (std::size_t) decorrelation_line.size });
}

void Conv::process (const float* x, StereoBuffer& out, int n) noexcept
{
    n = std::min (n, (int) max_block);
    // The convolution works in place, so it gets a copy and x stays available as the dry signal.
    std::copy (x, x + n, work);
    if (prepared)
        convolution.process (work, n);
    const float b = juce::jlimit (0.0f, 1.0f, wet);
    const float d = juce::jlimit (0.0f, 1.0f, width);
    // The squares of gd and gs add up to 1, which keeps the power of two unrelated signals
    // constant. A width of 0.25 gives 0.5 and about 0.866; a width of 1 leaves only the delayed
    // copy on the right.
    const float gd = std::sqrt (d);
    const float gs = std::sqrt (1.0f - d);
    float* outl = out.left.data;
    float* outr = out.right.data;
    float* s = decorrelation_line.samples.begin();
    for (int i = 0; i < n; ++i)
    {
        // x may alias outl: read it before the write.
        const float l = convolved_gain * b * work[i] + (1.0f - b) * x[i];
        outl[i] = l;
        if (width > 0.0f)
        {
            // The delayed sample is read before the current one is stored. With a width of 0 this
            // branch is skipped, so the line and its write index stand still.
            const float v = read_behind_writer (decorrelation_line, decorrelation);
            outr[i] = gd * v + gs * l;
            s[decorrelation_line.write_index] = l;
            decorrelation_line.write_index = (decorrelation_line.write_index + 1) & decorrelation_line.mask;
        }
        else
            outr[i] = l;
    }
}

//==============================================================================
Shimmer2::Shimmer2()
    : conv (std::make_shared<Conv>()),
      shifter (std::make_shared<PitchShift>()),
      delay (std::make_shared<StereoDelay> (max_delay_ms))
{
}

void Shimmer2::prepare (double rate)
{
    if (rate == sample_rate)
        return;
    delay->prepare (rate);
    conv->prepare (rate);
    shifter->prepare (rate);
    delay->set_cross (1.0f);
    delay->set_times (550.0f, 930.0f, 720.0f, 811.0f);
    conv->wet = 1.0f;
    conv->width = 1.0f;
    shifter->set_mix (1.0f);
    for (auto* chain : { &diffusion_left, &diffusion_right, &output_left, &output_right })
        chain->prepare (rate);
    dc_left.set_sample_rate (rate);
    dc_right.set_sample_rate (rate);
    output_left.set_params (0.31f, 0.05f, -0.26f);
    output_right.set_params (0.31f, 0.05f, -0.26f);
    const auto rumble = StereoDelay2::make_highpass (rumble_hz, rate);
    rumble_left.copy_coefficients (rumble);
    rumble_right.copy_coefficients (rumble);
    // process redesigns this filter only when the cutoff changes, so a new rate has to redesign it
    // here or the old coefficients would stay in use.
    if (lowpass_active)
        lowpass.copy_coefficients (StereoDelay2::make_lowpass (lowpass_cutoff, rate));
    // Stored last: until then a first prepare leaves the rate negative, for which process returns
    // silence.
    sample_rate = rate;
}

void Shimmer2::reset()
{
    conv->clear();
    shifter->reset();
    delay->reset();
    reset_except_lines();
}

void Shimmer2::collect_lines (std::vector<ClearSpan>& spans) const
{
    delay->collect_lines (spans);
    spans.push_back (shifter->get_line_span());
    conv->collect_lines (spans);
}

void Shimmer2::reset_except_lines()
{
    conv->clear_except_lines();
    shifter->reset_except_line();
    // Only the filter memory is zeroed. The coefficients, lowpass_active and lowpass_cutoff
    // survive a reset and still match each other.
    for (auto* section : { &lowpass, &rumble_left, &rumble_right })
        section->s1 = section->s2 = 0.0;
    // The return lines are not among the spans of collect_lines, so they are cleared here.
    return_left.clear();
    return_right.clear();
    dc_left.reset();
    dc_right.reset();
    for (auto* chain : { &diffusion_left, &diffusion_right, &output_left, &output_right })
        chain->reset();
}

void Shimmer2::process (StereoBuffer& in, StereoBuffer& out, int n)
{
    n = std::min (n, (int) max_block);
    if (sample_rate <= 0.0)
    {
        out.clear (n);
        return;
    }
    // A size of 0.7 gives a feedback of 0.665 and a mix of 0.51.
    delay->feedback_left = delay->feedback_right = 0.95f * size;
    delay->mix = 0.3f * (size + 1.0f);
    // The low-pass is bypassed until the cutoff first differs from open_cutoff. After that it
    // stays in the path, even if the cutoff goes back to that value.
    if (cutoff != lowpass_cutoff)
    {
        // Held below Nyquist: a cutoff the block allows may lie above it.
        lowpass.copy_coefficients (StereoDelay2::make_lowpass (cutoff, sample_rate));
        lowpass_cutoff = cutoff;
        lowpass_active = true;
    }
    diffusion_left.set_params (0.25f, drunk, -0.25f);
    diffusion_right.set_params (0.25f, drunk, -0.25f);
    shifter->set_pitch (pitch);

    float* wl = work.left.data;
    float* wr = work.right.data;
    const float* inl = in.left.data;
    const float* inr = in.right.data;
    float back_left[max_block], back_right[max_block];
    // These reads pair with the write_block calls below, which use the same n.
    return_left.read_block (back_left, n);
    return_right.read_block (back_right, n);
    for (int i = 0; i < n; ++i)
    {
        // Each channel is fed by the other channel's return path.
        wl[i] = inl[i] + back_right[i] * loop_feedback;
        wr[i] = inr[i] + back_left[i] * loop_feedback;
    }
    process_stereo (dc_left, dc_right, wl, wr, n);
    for (int i = 0; i < n; ++i)
    {
        wr[i] = rumble_right.next (wr[i]);
        wl[i] = rumble_left.next (wl[i]);
    }
    delay->process (work, work, n);
    // The fold is a plain sum without halving. From here to the convolution only wl carries the
    // signal, and the convolution fills wr anew.
    for (int i = 0; i < n; ++i)
        wl[i] += wr[i];
    if (lowpass_active)
        for (int i = 0; i < n; ++i)
            wl[i] = lowpass.next (wl[i]);
    shifter->process (wl, wl, n);
    // wl is both the input and the left output, which Conv::process allows because it reads each
    // x[i] before writing that sample.
    conv->process (wl, work, n);
    AllpassChain::process_pair (diffusion_left, wl, diffusion_right, wr, n);
    // The clamp bounds the output and the loop. NaN stays in the output, so
    // that the holder sees it and resets the engine, and the loop returns
    // silence instead.
    for (int i = 0; i < n; ++i)
    {
        wl[i] = juce::jlimit (-1.0f, 1.0f, wl[i]);
        wr[i] = juce::jlimit (-1.0f, 1.0f, wr[i]);
    }
    // The input was read in full by the first loop, so in and out may be the same buffer.
    std::copy (wl, wl + n, out.left.data);
    std::copy (wr, wr + n, out.right.data);
    for (int j = 0; j < n; ++j)
    {
        // The earlier returns have been mixed in by now, so their arrays can be reused for the new
        // ones.
        back_left[j] = std::isnan (wl[j]) ? 0.0f : wl[j];
        back_right[j] = std::isnan (wr[j]) ? 0.0f : wr[j];
    }
    return_left.write_block (back_left, n);
    return_right.write_block (back_right, n);
    // Runs on out after the loop signal was taken from work, so these two chains shape what is
    // heard but do not build up in the feedback.
    AllpassChain::process_pair (output_left, out.left.data, output_right, out.right.data, n);
}

} // namespace vlmk
