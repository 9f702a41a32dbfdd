/*
 * Transposes a mono signal by overlapping windowed grains that read a delay line at the pitch
 * ratio while the input is written at normal speed. Each sample is read by the grains first, then
 * filtered and written to the line, and the mix of filtered input and grain sum leaves through the
 * high-pass. A grain that reaches the end of its window takes a new start behind the writer. The
 * vector and scalar paths follow the same order of steps and share the restart code, so a change
 * to one belongs in the other too.
 */
#include "dsp/effects/pitch_shifter.h"

#include "core/simd.h"

#include <cmath>

namespace vlmk {

PitchShift::PitchShift()
{
    for (int j = 0; j < grain_count; ++j)
        grains[(std::size_t) j].read_position = (float) (j * line.size) / (float) grain_count;
}

void PitchShift::prepare (double rate)
{
    // Repeating the stored rate returns before the line is cleared, so sound already in it
    // survives.
    if (rate == sample_rate)
        return;
    sample_rate = rate;
    // The longest reach back is an octave-up grain with the largest jitter:
    // two windows plus 40 ms. The 220 ms line holds it at the usual rates;
    // the larger size keeps it for every rate.
    const int nominal = (int) ((double) buffer_ms * rate * 0.001 + 32.0);
    // At 48000 this is 2 * 4800 + 1920 + 4 = 11524 samples, against a nominal 10592.
    const int reach = 2 * (int) ((double) grain_ms * rate * 0.001) + (int) ((double) jitter_ms * rate * 0.001) + 4;
    line.set_size (std::max (nominal, reach));
    set_grain_length (grain_ms);
    highpass = StereoDelay2::make_highpass (highpass_hz, rate);
    line.clear();
    // A pitch set before the rate was known is designed again for it.
    if (lowpass_active)
        lowpass.copy_coefficients (StereoDelay2::make_lowpass (lowpass_top_hz / ratio, rate));
}

void PitchShift::set_grain_length (int ms)
{
    grain_length = (int) ((double) ms * sample_rate * 0.001);
    const int L = grain_length;
    // Before prepare the rate is negative and L can be too; the max stops it from becoming a huge
    // unsigned size.
    window.assign ((std::size_t) std::max (L, 0), 0.0f);
    const double scale = 4.0 / grain_count;
    for (int k = 0; k < L; ++k)
        window[(std::size_t) k] = (float) (scale * (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * k / (L - 1))));
    // Spreads the grains evenly over the window: L = 4800 gives 0, 600, 1200 and so on to 4200, so
    // one grain restarts every 600 samples. The 64-bit product cannot overflow for a long window.
    for (int j = 0; j < grain_count; ++j)
        grains[(std::size_t) j].window_position = (int) ((std::int64_t) L * j / grain_count);
}

void PitchShift::set_pitch (float value) noexcept
{
    if (value == semitones)
        return;
    // The initial semitones value lies outside the clamped range, so a first call with 0 still
    // designs the low-pass and switches it on.
    semitones = juce::jlimit (-max_semitones, max_semitones, value);
    ratio = std::pow (2.0f, semitones / 12.0f);
    // Held below Nyquist at every rate (20 kHz is above it at 32 kHz).
    const double rate = sample_rate > 0.0 ? sample_rate : 44100.0;
    // An octave up has ratio 2 and a 10 kHz cutoff, which the doubled reading speed moves to 20
    // kHz. For shifts down the min keeps the cutoff from rising above 20 kHz.
    lowpass.copy_coefficients (StereoDelay2::make_lowpass (std::min (lowpass_top_hz, lowpass_top_hz / ratio), rate));
    lowpass_active = true;
}

void PitchShift::process (const float* in, float* out, int n) noexcept
{
    const int L = grain_length;
    const float* w = window.data();
    float* s = line.samples.begin();
    const int mask = line.mask;
    // Samples per jitter step: 1.92 at 48000, so draws of 0 to 999 reach back just under 1920
    // samples, or 40 ms.
    const float jitter_scale = (float) (sample_rate / 1000.0) * (float) jitter_ms / 1000.0f;
    // The grain restarting after its window, as every path does it.
    const auto restart = [&] (Grain& g)
    {
        g.window_position = 0;
        // The ratio is taken only here, so a running grain keeps its speed and a pitch change
        // spreads over one window length.
        g.increment = ratio;
        const float j = jitter_scale * (float) (rng.next() % 1000);
        // A grain starts L * ratio + j behind the writer and ends about L + j behind it, so it
        // never overtakes the writer. Adding line.size keeps the position from going negative,
        // which the truncation to int in the reads relies on.
        g.read_position = (float) (line.size + line.write_index) - (float) L * ratio - j;
    };
#if VLMK_SIMD_SSE
    // The eight grains four to a vector; their products are summed in grain
    // order as below, and restarts run in grain order too.
    static_assert (grain_count == 8);
    alignas (16) float position[grain_count], increment[grain_count];
    alignas (16) int window_at[grain_count];
    for (int j = 0; j < grain_count; ++j)
    {
        position[j] = grains[(std::size_t) j].read_position;
        increment[j] = grains[(std::size_t) j].increment;
        window_at[j] = grains[(std::size_t) j].window_position;
    }
    const __m128i mask4 = _mm_set1_epi32 (mask), one4 = _mm_set1_epi32 (1), last4 = _mm_set1_epi32 (L - 1);
    for (int i = 0; i < n; ++i)
    {
        alignas (16) float products[grain_count];
        int restarting = 0;
        for (int h = 0; h < grain_count; h += 4)
        {
            const __m128 p = _mm_load_ps (position + h);
            const __m128i k = _mm_load_si128 (reinterpret_cast<const __m128i*> (window_at + h));
            const __m128i whole = _mm_cvttps_epi32 (p);
            alignas (16) int at[4], next[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (at), _mm_and_si128 (whole, mask4));
            _mm_store_si128 (reinterpret_cast<__m128i*> (next), _mm_and_si128 (_mm_add_epi32 (whole, one4), mask4));
            const __m128 a = _mm_setr_ps (s[at[0]], s[at[1]], s[at[2]], s[at[3]]);
            const __m128 b = _mm_setr_ps (s[next[0]], s[next[1]], s[next[2]], s[next[3]]);
            const int* kk = window_at + h;
            // With an empty window L is 0, so the weight is zero and w is not read. The weights
            // must be fetched before window_at is advanced below.
            const auto weight = [&] (int lane) { return kk[lane] < L ? w[kk[lane]] : 0.0f; };
            const __m128 wk = _mm_setr_ps (weight (0), weight (1), weight (2), weight (3));
            const __m128 v = _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), _mm_sub_ps (p, _mm_cvtepi32_ps (whole))));
            _mm_store_ps (products + h, _mm_mul_ps (v, wk));
            _mm_store_si128 (reinterpret_cast<__m128i*> (window_at + h), _mm_add_epi32 (k, one4));
            _mm_store_ps (position + h, _mm_add_ps (p, _mm_load_ps (increment + h)));
            // Bit j of the mask stands for grain j. The test k + 1 > L - 1 equals the scalar
            // path's k + 1 >= L.
            restarting |= _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (_mm_add_epi32 (k, one4), last4))) << h;
        }
        if (restarting != 0)
            for (int j = 0; j < grain_count; ++j)
                if ((restarting >> j) & 1)
                {
                    Grain g;
                    restart (g);
                    window_at[j] = g.window_position;
                    increment[j] = g.increment;
                    position[j] = g.read_position;
                }
        float sum = 0.0f;
        for (int j = 0; j < grain_count; ++j)
            sum += products[j];
        float y = in[i];
        if (lowpass_active)
            y = lowpass.next (y);
        // Written after the grains have read and restarted, so both see the line and write index
        // as they were before this sample.
        s[line.write_index] = y;
        line.write_index = (line.write_index + 1) & mask;
        // The dry share is the low-passed y, so even a mix of 0 is filtered. The input was read
        // into y beforehand, which lets in and out be one array.
        out[i] = highpass.next ((1.0f - mix) * y + mix * sum);
    }
    for (int j = 0; j < grain_count; ++j)
    {
        grains[(std::size_t) j].read_position = position[j];
        grains[(std::size_t) j].increment = increment[j];
        grains[(std::size_t) j].window_position = window_at[j];
    }
#else
    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (auto& g : grains)
        {
            const int k = g.window_position;
            const float wk = k < L ? w[k] : 0.0f;
            const float p = g.read_position;
            const int whole = (int) p;
            const float a = s[whole & mask];
            const float b = s[(whole + 1) & mask];
            // Linear interpolation: p = 10.25 gives s[10] plus a quarter of the step to s[11].
            const float v = a + (b - a) * (p - (float) whole);
            g.window_position = k + 1;
            g.read_position = p + g.increment;
            // Has to follow the two advances above, which would otherwise shift the fresh start
            // position.
            if (k + 1 >= L)
                restart (g);
            sum += v * wk;
        }
        float y = in[i];
        if (lowpass_active)
            y = lowpass.next (y);
        s[line.write_index] = y;
        line.write_index = (line.write_index + 1) & mask;
        out[i] = highpass.next ((1.0f - mix) * y + mix * sum);
    }
#endif
}

} // namespace vlmk
