/*
 * Evens out loudness in up to three frequency bands and adds them back together.
 * MultiBandCompressor::process splits off the low band, then the high band from what is left, and
 * treats the remainder as the mid band. A BandCompressor measures the louder channel in dB, maps
 * it to a target gain, smooths that over time and applies one gain to left and right, so the
 * stereo image holds still. Filter and envelope states carry over between blocks; prepare must
 * supply the rate before any processing.
 */
#include "dsp/effects/multiband_compressor.h"

#include "core/simd.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

// The sine by its odd series to the 11th power: within 1e-7 of std::sin
// on the clip's range of +-pi/2, and the same to the bit as the four-lane form.
float soft_clip_sine (float x) noexcept
{
    // 2 / 3 times 2.3561945 is pi / 2, where the sine is 1 and flat, so the curve meets the limit
    // without a step or a corner. An input of 1 / 3 gives about 0.707. A NaN fails both tests and
    // stays NaN.
    if (x >= 2.0f / 3.0f)
        return 1.0f;
    if (x <= -2.0f / 3.0f)
        return -1.0f;
    const float u = x * 2.3561945f;
    const float u2 = u * u;
    float p = 1.0f / 362880.0f + u2 * (-1.0f / 39916800.0f);
    p = -1.0f / 5040.0f + u2 * p;
    p = 1.0f / 120.0f + u2 * p;
    p = -1.0f / 6.0f + u2 * p;
    p = 1.0f + u2 * p;
    return u * p;
}

namespace {

// Soft knee of width w around 0: 0 below -w/2, slope s above w/2.
inline float knee_curve (float d, float w, float s) noexcept
{
    // The parabola meets its neighbours in value and slope: at d = b it gives s * b. For w = 6, s
    // = -0.75 and d = 0 it is -0.75 * 9 / 12, about -0.56. w must be above 0, since w = 0 with d =
    // 0 divides 0 by 0.
    const float b = w * 0.5f;
    if (d < -b)
        return 0.0f;
    if (d <= b)
        return s * (d + b) * (d + b) / (2.0f * w);
    return s * d;
}

constexpr float db_to_log = 0.115129255f;   // ln (10) / 20

#if VLMK_SIMD_SSE
// 20 log10 (x) for x > 0, within about 1e-6 dB of the library's (NaN stays NaN):
// the exponent, and the mantissa m in [sqrt 1/2, sqrt 2) through the
// series of ln m in y = (m - 1) / (m + 1).
inline __m128 decibels_ps (__m128 x) noexcept
{
    const __m128i bits = _mm_castps_si128 (x);
    // Removing the bias of 127 leaves the power of two. For x = 10 that is e = 3 with m = 1.25;
    // for x = 3, m = 1.5 is halved to 0.75 and e goes from 1 to 2. The input must be a normal
    // number, as zero and subnormals lack the implied leading 1 that m is given here.
    __m128i e = _mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127));
    __m128 m = _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_set1_epi32 (0x3f800000)));
    const __m128 big = _mm_cmpge_ps (m, _mm_set1_ps (1.41421356f));
    m = _mm_or_ps (_mm_and_ps (big, _mm_mul_ps (m, _mm_set1_ps (0.5f))), _mm_andnot_ps (big, m));
    e = _mm_sub_epi32 (e, _mm_castps_si128 (big));   // the mask is -1 where m was halved
    const __m128 y = _mm_div_ps (_mm_sub_ps (m, _mm_set1_ps (1.0f)), _mm_add_ps (m, _mm_set1_ps (1.0f)));
    const __m128 y2 = _mm_mul_ps (y, y);
    // Keeping m around 1 holds y within about 0.172 of 0, which is why terms up to y^9 suffice.
    __m128 p = _mm_add_ps (_mm_set1_ps (1.0f / 7.0f), _mm_mul_ps (y2, _mm_set1_ps (1.0f / 9.0f)));
    p = _mm_add_ps (_mm_set1_ps (1.0f / 5.0f), _mm_mul_ps (y2, p));
    p = _mm_add_ps (_mm_set1_ps (1.0f / 3.0f), _mm_mul_ps (y2, p));
    p = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (y2, p));
    const __m128 ln_m = _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (2.0f), y), p);
    const __m128 ln_x = _mm_add_ps (_mm_mul_ps (_mm_cvtepi32_ps (e), _mm_set1_ps (0.693147181f)), ln_m);
    const __m128 db = _mm_mul_ps (ln_x, _mm_set1_ps (8.68588964f));   // 20 / ln (10)
    // The bit steps above turn a NaN into an ordinary number, so a mask of all ones puts it back.
    return _mm_or_ps (db, _mm_cmpunord_ps (x, x));
}

// exp (x), relative error about 2e-7; the argument is limited to +-87.
inline __m128 exp_ps (__m128 x) noexcept
{
    // The operand order matters: both instructions return their second operand when one of the two
    // is NaN. The limit also keeps n within 126 of 0, so the exponent built at the end stays
    // valid.
    x = _mm_min_ps (_mm_set1_ps (87.0f), _mm_max_ps (_mm_set1_ps (-87.0f), x));   // NaN passes
    const __m128 t = _mm_mul_ps (x, _mm_set1_ps (1.44269504f));
    // round to nearest through the integer conversion (the default mode)
    const __m128i n = _mm_cvtps_epi32 (t);
    const __m128 nf = _mm_cvtepi32_ps (n);
    // x - n ln 2 in two parts for accuracy
    __m128 r = _mm_sub_ps (x, _mm_mul_ps (nf, _mm_set1_ps (0.693359375f)));
    // The first constant has few enough bits for its product with nf to be exact; this line adds
    // back its excess over ln 2, leaving r within about 0.35 of 0.
    r = _mm_add_ps (r, _mm_mul_ps (nf, _mm_set1_ps (2.12194440e-4f)));
    __m128 p = _mm_add_ps (_mm_set1_ps (1.0f / 120.0f), _mm_mul_ps (r, _mm_set1_ps (1.0f / 720.0f)));
    p = _mm_add_ps (_mm_set1_ps (1.0f / 24.0f), _mm_mul_ps (r, p));
    p = _mm_add_ps (_mm_set1_ps (1.0f / 6.0f), _mm_mul_ps (r, p));
    p = _mm_add_ps (_mm_set1_ps (0.5f), _mm_mul_ps (r, p));
    p = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (r, p));
    p = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (r, p));
    const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23));
    return _mm_mul_ps (p, scale);
}

// soft_clip_sine, four lanes, the same operations.
inline __m128 soft_clip_sine_ps (__m128 x) noexcept
{
    const __m128 knee = _mm_set1_ps (2.0f / 3.0f);
    const __m128 u = _mm_mul_ps (x, _mm_set1_ps (2.3561945f));
    const __m128 u2 = _mm_mul_ps (u, u);
    __m128 p = _mm_add_ps (_mm_set1_ps (1.0f / 362880.0f), _mm_mul_ps (u2, _mm_set1_ps (-1.0f / 39916800.0f)));
    p = _mm_add_ps (_mm_set1_ps (-1.0f / 5040.0f), _mm_mul_ps (u2, p));
    p = _mm_add_ps (_mm_set1_ps (1.0f / 120.0f), _mm_mul_ps (u2, p));
    p = _mm_add_ps (_mm_set1_ps (-1.0f / 6.0f), _mm_mul_ps (u2, p));
    p = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (u2, p));
    __m128 y = _mm_mul_ps (u, p);
    const __m128 high = _mm_cmpge_ps (x, knee), low = _mm_cmple_ps (x, _mm_sub_ps (_mm_setzero_ps(), knee));
    // All lanes go through the series first, and the masks then replace those at or beyond the
    // knee. A NaN lane is in neither mask and stays NaN.
    y = _mm_or_ps (_mm_and_ps (high, _mm_set1_ps (1.0f)), _mm_andnot_ps (high, y));
    y = _mm_or_ps (_mm_and_ps (low, _mm_set1_ps (-1.0f)), _mm_andnot_ps (low, y));
    return y;
}
#endif

void soft_clip_block (float* left, float* right, int n) noexcept
{
    int i = 0;
#if VLMK_SIMD_SSE
    for (; i + 4 <= n; i += 4)
    {
        _mm_storeu_ps (left + i, soft_clip_sine_ps (_mm_loadu_ps (left + i)));
        _mm_storeu_ps (right + i, soft_clip_sine_ps (_mm_loadu_ps (right + i)));
    }
#endif
    for (; i < n; ++i)
    {
        left[i] = soft_clip_sine (left[i]);
        right[i] = soft_clip_sine (right[i]);
    }
}

inline float coefficient (double rate, float ms) noexcept
{
    // Share of the old value kept per sample: 400 ms at 48000 is 19200 samples, giving about
    // 0.999948, so a step is about 63 % done after 400 ms. A time of 0 gives 0, which follows at
    // once.
    return (float) std::exp (-1.0 / (rate * (double) ms * 0.001));
}

} // namespace

float BandCompressor::static_gain_db (float v) const noexcept
{
    // amount scales the threshold: -30 dB at 0.5 acts as -15 dB. With a ratio of 4 the slope is
    // -0.75, so a level of -5 dB, 10 over and past the knee, is turned down by 7.5 dB.
    if (amount >= 0.0f)
        return knee_curve (v - threshold_db * amount, knee_db, 1.0f / ratio - 1.0f);
    // amount is negative here, and the level to lift toward is -120 * (1 + amount). At -0.5 that
    // is -60 dB, so a level of -80 dB, 20 below, gets 19 dB of boost once past the knee.
    return knee_curve ((-120.0f - v) - 120.0f * amount, knee_db, 0.95f);
}

float BandCompressor::makeup_db() const noexcept
{
    // Gives back part of the reduction: a threshold of -30 dB, amount 1 and ratio 4 yield 7.5 - 2
    // = 5.5 dB. Results below 0 become 0.
    return amount >= 0.0f ? std::max (0.0f, -(threshold_db * amount) / ratio - 2.0f) : 0.0f;
}

void BandCompressor::process (float* left, float* right, int n) noexcept
{
    const bool downward = amount >= 0.0f;
    const float c1 = downward ? coefficient (sample_rate, recovery_ms) : coefficient (sample_rate, 400.0f);
    const float c2 = downward ? coefficient (sample_rate, reduction_ms) : coefficient (sample_rate, 450.0f);
    const float makeup = makeup_db();
    float env = envelope;

    // The levels in dB first and the gains last, four at a time; only the
    // envelope runs sample by sample.
    constexpr int chunk = 32;
    float level[chunk], v[chunk], gain_db[chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        float* l = left + start;
        float* r = right + start;
        int i = 0;
#if VLMK_SIMD_SSE
        const __m128 abs_mask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        for (; i + 4 <= count; i += 4)
        {
            // std::max (std::max (|l|, |r|), floor), NaN kept as it keeps it
            const __m128 peak = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (r + i), abs_mask), _mm_and_ps (_mm_loadu_ps (l + i), abs_mask));
            const __m128 lv = _mm_max_ps (_mm_set1_ps (level_floor), peak);
            _mm_storeu_ps (level + i, lv);
            _mm_storeu_ps (v + i, decibels_ps (lv));
        }
#endif
        for (; i < count; ++i)
        {
            level[i] = std::max (std::max (std::abs (l[i]), std::abs (r[i])), level_floor);
            v[i] = 20.0f * std::log10 (level[i]);
        }
        for (i = 0; i < count; ++i)
        {
            if (! downward)
            {
                // The max above returns exactly level_floor for anything at or below it, so
                // equality is a sure test of silence. The boost swells during such a stretch;
                // after more than 500 samples it restarts from 0, so the returning sound does not
                // meet a gain built up on silence.
                if (level[i] == level_floor)
                    ++silent_samples;
                else
                {
                    if (silent_samples > 500)
                        env = 0.0f;
                    silent_samples = 0;
                }
            }
            const float g = static_gain_db (v[i]);
            if (g > env)   // less reduction (downward) or a rising boost (upward)
                env = (1.0f - c1) * g + c1 * env;
            else
                env = (1.0f - c2) * g + c2 * env;
            gain_db[i] = env + makeup;
        }
        i = 0;
#if VLMK_SIMD_SSE
        for (; i + 4 <= count; i += 4)
        {
            const __m128 gain = exp_ps (_mm_mul_ps (_mm_loadu_ps (gain_db + i), _mm_set1_ps (db_to_log)));   // 10^(dB / 20)
            _mm_storeu_ps (l + i, _mm_mul_ps (_mm_loadu_ps (l + i), gain));
            _mm_storeu_ps (r + i, _mm_mul_ps (_mm_loadu_ps (r + i), gain));
        }
#endif
        for (; i < count; ++i)
        {
            const float gain = std::exp (gain_db[i] * db_to_log);
            l[i] *= gain;
            r[i] *= gain;
        }
    }
    envelope = env;

    if (soft_clip)
        soft_clip_block (left, right, n);
}

MultiBandCompressor::MultiBandCompressor() = default;

void MultiBandCompressor::prepare (double rate)
{
    for (auto* band : { &low_band, &mid_band, &high_band })
        band->sample_rate = rate;
    // The filters design for the rate they were prepared with, so the rate
    // comes first; a split at or above half the rate would fold back below
    // it, so it stays just under.
    const float highest = (float) (split_limit * rate);
    low_split.design (std::min (low_split_hz, highest), rate);
    high_split.design (std::min (high_split_hz, highest), rate);
    low_split.reset();
    high_split.reset();
}

void MultiBandCompressor::StereoSplit::design (double cutoff_hz, double rate) noexcept
{
    g = (float) std::tan (juce::MathConstants<double>::pi * cutoff_hz / rate);
    r2 = (float) std::sqrt (2.0);
    // h solves the filter's feedback within the same sample, so process can compute the high-pass
    // output first without an extra delay.
    h = (float) (1.0 / (1.0 + r2 * g + g * g));
}

// Two second-order low-pass stages in series form the low band. The high band is the first stage's
// all-pass output minus that, so low plus high keeps the level of the input at every frequency. An
// input sample is read before its outputs are stored, so one output pair may be the input buffers,
// as MultiBandCompressor::process does.
void MultiBandCompressor::StereoSplit::process (const float* left, const float* right, float* low_left, float* low_right,
                                                float* high_left, float* high_right, int n) noexcept
{
#if VLMK_SIMD_SSE
    // Left and right in the two low lanes.
    const __m128 vg = _mm_set1_ps (g), vr2 = _mm_set1_ps (r2), vh = _mm_set1_ps (h), r2g = _mm_set1_ps (r2 + g);
    __m128 s1 = _mm_setr_ps (state[0][0], state[0][1], 0.0f, 0.0f), s2 = _mm_setr_ps (state[1][0], state[1][1], 0.0f, 0.0f);
    __m128 s3 = _mm_setr_ps (state[2][0], state[2][1], 0.0f, 0.0f), s4 = _mm_setr_ps (state[3][0], state[3][1], 0.0f, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        const __m128 x = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
        const __m128 yh = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (r2g, s1)), s2), vh);
        const __m128 yb = _mm_add_ps (_mm_mul_ps (vg, yh), s1);
        // A state is overwritten only after the output that needs its old value: s1 after yb, s2
        // after yl. The second stage follows the same order.
        s1 = _mm_add_ps (_mm_mul_ps (vg, yh), yb);
        const __m128 yl = _mm_add_ps (_mm_mul_ps (vg, yb), s2);
        s2 = _mm_add_ps (_mm_mul_ps (vg, yb), yl);
        const __m128 yh2 = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (yl, _mm_mul_ps (r2g, s3)), s4), vh);
        const __m128 yb2 = _mm_add_ps (_mm_mul_ps (vg, yh2), s3);
        s3 = _mm_add_ps (_mm_mul_ps (vg, yh2), yb2);
        const __m128 yl2 = _mm_add_ps (_mm_mul_ps (vg, yb2), s4);
        s4 = _mm_add_ps (_mm_mul_ps (vg, yb2), yl2);
        const __m128 high = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (yl, _mm_mul_ps (vr2, yb)), yh), yl2);
        _mm_store_ss (low_left + i, yl2);
        _mm_store_ss (low_right + i, _mm_shuffle_ps (yl2, yl2, 1));
        _mm_store_ss (high_left + i, high);
        _mm_store_ss (high_right + i, _mm_shuffle_ps (high, high, 1));
    }
    alignas (16) float lanes[4][4];
    _mm_store_ps (lanes[0], s1);
    _mm_store_ps (lanes[1], s2);
    _mm_store_ps (lanes[2], s3);
    _mm_store_ps (lanes[3], s4);
    for (int k = 0; k < 4; ++k)
    {
        state[k][0] = lanes[k][0];
        state[k][1] = lanes[k][1];
    }
#else
    const float* in[2] = { left, right };
    float* lows[2] = { low_left, low_right };
    float* highs[2] = { high_left, high_right };
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
        {
            float s[4] = { state[0][c], state[1][c], state[2][c], state[3][c] };
            const float x = in[c][i];
            const float yh = (x - (r2 + g) * s[0] - s[1]) * h;
            const float yb = g * yh + s[0];
            s[0] = g * yh + yb;
            const float yl = g * yb + s[1];
            s[1] = g * yb + yl;
            const float yh2 = (yl - (r2 + g) * s[2] - s[3]) * h;
            const float yb2 = g * yh2 + s[2];
            s[2] = g * yh2 + yb2;
            const float yl2 = g * yb2 + s[3];
            s[3] = g * yb2 + yl2;
            lows[c][i] = yl2;
            highs[c][i] = yl - r2 * yb + yh - yl2;
            for (int k = 0; k < 4; ++k)
                state[k][c] = s[k];
        }
#endif
}

void MultiBandCompressor::reset() noexcept
{
    low_split.reset();
    high_split.reset();
    for (auto* band : { &low_band, &mid_band, &high_band })
        band->reset();   // envelope and silence run: a reset starts afresh
}

void MultiBandCompressor::process (float* left, float* right, int n) noexcept
{
    n = std::min (n, max_block);
    if (use_low)
    {
        low_band.amount = low_amount;
        // The low part goes to its own buffers and the rest overwrites left and right, so the next
        // split works on what remains.
        low_split.process (left, right, low_left.data(), low_right.data(), left, right, n);
        low_band.process (low_left.data(), low_right.data(), n);
    }
    if (use_high)
    {
        high_band.amount = high_amount;
        // The roles are swapped compared with the first split: here the lower part stays in place
        // and becomes the mid band.
        high_split.process (left, right, left, right, high_left.data(), high_right.data(), n);
        high_band.process (high_left.data(), high_right.data(), n);
    }
    mid_band.amount = mid_amount;
    // Runs even with both splits off, and then compresses the full range.
    mid_band.process (left, right, n);
    if (use_high)
        for (int i = 0; i < n; ++i)
        {
            left[i] += high_left[(size_t) i];
            right[i] += high_right[(size_t) i];
        }
    if (use_low)
        for (int i = 0; i < n; ++i)
        {
            left[i] += low_left[(size_t) i];
            right[i] += low_right[(size_t) i];
        }
    // Bands that are each within 1 can still add up to more, so the sum gets a limit of its own.
    if (soft_clip_output)
        soft_clip_block (left, right, n);
}

} // namespace vlmk
