/*
 * Filters audio through parallel resonators, four to a SIMD vector, and converts their settings to
 * and from a juce::var. prepare sets the rate and set_params the pitch, damping and mode count;
 * both reach update_modes, which writes the coefficients. process and process_pair pick a Runner
 * by vector count; it borrows the filter state for one block and, per sample, sums the weighted
 * modes, applies the output gain, high-passes and soft-clips. Mode coefficients stay zero until
 * prepare has supplied a rate, so it must come before process. The var form carries name, ratios
 * and gains, not tuning or filter state.
 */
#include "dsp/resonator/modal_bank.h"

#include "dsp/primitives/shapers.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

namespace {

constexpr int default_modes = 16;
constexpr float default_gain_step = 0.97f;
constexpr int max_name_length = 255;

float sum_of (const juce::Array<float>& values)
{
    float sum = 0.0f;
    for (auto v : values)
        sum += v;
    return sum;
}

bool is_number (const juce::var& v)
{
    // Bools and strings are refused here, although a var would convert them to numbers if asked.
    return v.isInt() || v.isInt64() || v.isDouble();
}

inline float horizontal_sum (simd::Float4 v) noexcept
{
#if VLMK_SIMD_SSE
    // high holds lanes 2 and 3, so the low half of pair is (v0 + v2, v1 + v3). The scalar branch
    // adds in the same order, so both round alike.
    const __m128 high = _mm_movehl_ps (v.v, v.v);
    const __m128 pair = _mm_add_ps (v.v, high);
    return _mm_cvtss_f32 (_mm_add_ss (pair, _mm_shuffle_ps (pair, pair, 1)));
#else
    return (v.get (0) + v.get (2)) + (v.get (1) + v.get (3));
#endif
}

} // namespace

ModalBank::ModalBank()
{
    float gain = 1.0f;
    for (int k = 1; k <= default_modes; ++k)
    {
        ratios.add ((float) k);
        gains.add (gain);
        gain *= default_gain_step;
    }
    gain_sum = sum_of (gains);
    allocate_modes();
}

ModalBank::ModalBank (juce::Array<float>& ratios_in, juce::Array<float>& gains_in, const juce::String& name_in)
    : name (name_in)
{
    // The ratios and gains are not checked here; from_var does that through is_valid_var before it
    // gets this far.
    ratios.swapWith (ratios_in);
    gains.swapWith (gains_in);
    ratios_in.clear();
    gains_in.clear();
    gain_sum = sum_of (gains);
    allocate_modes();
}

void ModalBank::allocate_modes()
{
    // A gain list shorter than the ratios weighs the missing modes 0.
    while (gains.size() < ratios.size())
        gains.add (0.0f);
    // Rounds up to whole vectors: 16 modes take 4, 17 take 5 with three idle lanes.
    const auto vectors = (size_t) ((ratios.size() + 3) / 4);
    for (auto* v : { &b0, &a1, &a2, &s1, &s2, &weight })
        v->assign (vectors, simd::Float4 (0.0f));
    tuned.assign ((size_t) ratios.size(), 0.0f);
}

void ModalBank::prepare (double rate)
{
    // Written as a negated test so that NaN is turned away too. An unchanged rate leaves before
    // anything is recomputed.
    if (rate == sample_rate || ! (rate > 0.0 && std::isfinite (rate)))
        return;
    sample_rate = rate;
    // Just under half the rate (23952 Hz at 48000), which keeps the tan in update_modes finite and
    // positive. It has to be set before update_modes runs below.
    frequency_limit = (float) (rate * 0.499);
    highpass.cutoff = 10.0f;
    highpass.set_butterworth_highpass (rate);
    update_modes();
    for (auto* ramp : { &output_gain, &mode_count })
    {
        ramp->size_for (rate);
        ramp->arm();
    }
}

void ModalBank::set_params (float pitch_hz, float new_damping, float spread_hz, float fraction)
{
    mode_fraction = fraction;
    const int n = ratios.size();
    // Maps the fraction onto 2..n modes: with 16 modes, 0 gives 2, 0.5 gives 9 and 1 gives 16.
    mode_count.assign ((float) (n - 2) * fraction + 2.0f);

    const float d = new_damping + 0.1f;
    // damping stores the value with 0.1 already added, so d is what it must be compared with. The
    // mode count was assigned above this exit, so a change of fraction alone takes effect without
    // retuning the modes.
    if (pitch_hz == pitch && d == damping && spread_hz == spread)
        return;
    pitch = pitch_hz;
    spread = spread_hz;
    damping = d;
    update_modes();

    // A damping argument of 1 makes d 1.1 and the level 12.7 dB, a factor of about 4.3.
    const float level_db = 17.0f * d - 6.0f;
    float g = level_db > -100.0f ? std::pow (10.0f, level_db / 20.0f) : 0.0f;
    // Scales by how far the gains fall short of n in total, but never below 1. The default bank's
    // gains add up to about 12.86, so its factor is about 3.14.
    g *= std::max ((float) n - gain_sum, 1.0f);
    output_gain.assign (g);
}

void ModalBank::update_modes() noexcept
{
    ++update_count;
    // Before prepare there is no rate to tune to. set_params has stored its values by then, and
    // prepare calls this again once the rate is known.
    if (sample_rate <= 0.0)
        return;
    // A larger damping gives a higher Q, hence narrower bands that ring longer: d = 1.1 makes Q
    // 2201.
    const float q_factor = 2000.0f * damping + 1.0f;
    const float rate = (float) sample_rate;
    const int n = ratios.size();
    for (int v = 0; v < (int) b0.size(); ++v)
    {
        // Four lanes in plain floats, then one vector each: writing single
        // lanes of a vector would stall on every store.
        float c0[4] = {}, c1[4] = {}, c2[4] = {};
        for (int lane = 0; lane < 4; ++lane)
        {
            const int k = 4 * v + lane;
            if (k >= n)
                break;
            // The offset grows over the first ten modes and then stays at spread. Adding it before
            // the multiplication and taking it off afterwards leaves a mode of ratio 1 at the
            // pitch itself. With pitch 220, spread 10, k = 1 and ratio 2 the offset is 1, and f =
            // 221 * 2 - 1 = 441 Hz.
            const float offset = std::min (0.1f * (float) k, 1.0f) * spread;
            float f = (pitch + offset) * ratios.getUnchecked (k) - offset;
            f = f < 20.0f ? 20.0f : std::min (f, frequency_limit);
            tuned[(size_t) k] = f;

            // Band-pass by the bilinear transform, with g the prewarped frequency. The gain at the
            // centre is 1 whatever the Q, so a mode's loudness is left to its weight and the
            // output gain.
            const float g = std::tan (juce::MathConstants<float>::pi * f / rate);
            const float q = g / q_factor;
            const float g2 = g * g;
            const float norm = 1.0f / (q + 1.0f + g2);
            c0[lane] = q * norm;
            c1[lane] = 2.0f * (g2 - 1.0f) * norm;
            c2[lane] = (1.0f - q + g2) * norm;
        }
        b0[(size_t) v] = simd::Float4 (c0[0], c0[1], c0[2], c0[3]);
        a1[(size_t) v] = simd::Float4 (c1[0], c1[1], c1[2], c1[3]);
        a2[(size_t) v] = simd::Float4 (c2[0], c2[1], c2[2], c2[3]);
    }
}

void ModalBank::refresh_weights (int whole, float frac) noexcept
{
    // Remembers what the weights were built for, so that advance can skip this call while the
    // count stands still.
    weight_whole = whole;
    weight_frac = frac;
    const int n = ratios.size();
    for (int v = 0; v < (int) weight.size(); ++v)
    {
        float w[4] = {};
        for (int lane = 0; lane < 4; ++lane)
        {
            const int k = 4 * v + lane;
            // Modes up to whole - 2 sound in full and the next fades in with frac squared. A count
            // of 9.5 plays modes 0 to 7 fully and mode 8 at a quarter of its gain; at 10 mode 8 is
            // full and mode 9 starts from 0, so the weights do not jump as the count crosses a
            // whole number.
            if (k < n && k <= whole - 2)
                w[lane] = gains.getUnchecked (k);
            else if (k < n && k == whole - 1)
                w[lane] = gains.getUnchecked (k) * frac * frac;
        }
        weight[(size_t) v] = simd::Float4 (w[0], w[1], w[2], w[3]);
    }
}

// One bank's per-sample work. V > 0: V vectors of modes whose state stays in
// locals for the whole block (the recursion then waits on no store); V = 0:
// any count, state in the bank.
template <int V>
struct ModalBank::Runner
{
    // The pointers go straight into the bank's vectors, so these must not be resized while a
    // Runner lives. refresh_weights writes in place, which is why vw sees new weights at once.
    explicit Runner (ModalBank& b) noexcept
        : bank (b), modes ((float) b.ratios.size()), vectors (V > 0 ? (size_t) V : b.b0.size()),
          vb0 (b.b0.data()), va1 (b.a1.data()), va2 (b.a2.data()), vw (b.weight.data()),
          hb0 (b.highpass.b0), hb1 (b.highpass.b1), hb2 (b.highpass.b2), ha1 (b.highpass.a1), ha2 (b.highpass.a2),
          h1 (b.highpass.s1), h2 (b.highpass.s2)
    {
        if constexpr (V > 0)
            for (int v = 0; v < V; ++v)
            {
                local1[v] = b.s1[(size_t) v];
                local2[v] = b.s2[(size_t) v];
            }
    }

    ~Runner()
    {
        // Hands the state back when the block ends. Until then the bank's own high-pass state, and
        // with V > 0 its s1 and s2, are out of date, so two Runners must not share a bank.
        bank.highpass.s1 = h1;
        bank.highpass.s2 = h2;
        if constexpr (V > 0)
            for (int v = 0; v < V; ++v)
            {
                bank.s1[(size_t) v] = local1[v];
                bank.s2[(size_t) v] = local2[v];
            }
    }

    // Neither the mode count nor the output gain moves in this block: the
    // weights and the gain are the same for every sample.
    bool is_steady() const noexcept { return ! bank.mode_count.isSmoothing() && ! bank.output_gain.isSmoothing(); }

    // Advances both ramps by one sample; the output gain of that sample.
    inline float advance() noexcept
    {
        const float c = bank.mode_count.getNextValue();
        // Keeps the count within 2 and the number of modes before it is split into whole and
        // fraction: 9.5 becomes 9 and 0.5.
        const float d = c < 2.0f ? 2.0f : std::min (modes, c);
        const int whole = (int) d;
        const float frac = d - (float) whole;
        if (whole != bank.weight_whole || frac != bank.weight_frac)
            bank.refresh_weights (whole, frac);
        return bank.output_gain.getNextValue();
    }

    static inline void tick (simd::Float4 u, simd::Float4 b0, simd::Float4 a1, simd::Float4 a2, simd::Float4 w,
                             simd::Float4& s1, simd::Float4& s2, simd::Float4& acc) noexcept
    {
        // Transposed direct form II with b1 = 0 and b2 = -b0, which is why s1 has no input term
        // and s2 takes -bu. Weights act on the output alone, so a mode faded out goes on ringing
        // at weight 0 and returns in its current state.
        const simd::Float4 bu = b0 * u;
        // The limit sits inside the recursion: the clamped y feeds both states, so a mode driven
        // past +-1 is held there instead of building up further.
        const simd::Float4 y = simd::min (simd::max (bu + s1, simd::Float4 (-1.0f)), simd::Float4 (1.0f));
        s1 = s2 - a1 * y;
        s2 = (simd::Float4 (0.0f) - bu) - a2 * y;
        acc = acc + w * y;
    }

    inline float step (float in, float gain) noexcept
    {
        const simd::Float4 u (in);
        simd::Float4 acc (0.0f);
        if constexpr (V > 0)
        {
            for (int v = 0; v < V; ++v)
                tick (u, vb0[v], va1[v], va2[v], vw[v], local1[v], local2[v], acc);
        }
        else
        {
            for (size_t v = 0; v < vectors; ++v)
                tick (u, vb0[v], va1[v], va2[v], vw[v], bank.s1[v], bank.s2[v], acc);
        }
        const float sum = horizontal_sum (acc) * gain;

        // The high-pass runs in double precision, since its 10 Hz cutoff puts the poles very close
        // to the unit circle.
        const double x = sum;
        double y = hb0 * x + h1;
        // Sets a tiny output to zero before it is fed back, so that a dying tail ends instead of
        // shrinking into ever smaller values.
        if (y >= -1e-8 && y <= 1e-8)
            y = 0.0;
        h1 = hb1 * x - ha1 * y + h2;
        h2 = hb2 * x - ha2 * y;
        // Clips the output alone; h1 and h2 above were updated from the unclipped y. An output of
        // 0.5 becomes 0.9375, and from 2/3 on it is 1.
        return soft_clip_parabolic ((float) y);
    }

    ModalBank& bank;
    const float modes;
    const size_t vectors;
    const simd::Float4* const vb0;
    const simd::Float4* const va1;
    const simd::Float4* const va2;
    const simd::Float4* const vw;
    simd::Float4 local1[V > 0 ? V : 1], local2[V > 0 ? V : 1];
    const double hb0, hb1, hb2, ha1, ha2;
    double h1, h2;
};

template <int V>
void ModalBank::process_modes (float* samples, int n) noexcept
{
    Runner<V> run (*this);
    // With both ramps at rest one advance serves the whole block, and it also brings the weights
    // up to date if the count changed. The n > 0 test keeps an empty block from stepping the
    // ramps.
    if (n > 0 && run.is_steady())
    {
        const float gain = run.advance();
        for (int i = 0; i < n; ++i)
            samples[i] = run.step (samples[i], gain);
        return;
    }
    for (int i = 0; i < n; ++i)
        samples[i] = run.step (samples[i], run.advance());
}

template <int V>
void ModalBank::process_modes_pair (ModalBank& l, ModalBank& r, float* left, float* right, int n) noexcept
{
    // Two independent recursions in one loop: each waits on its own latency.
    Runner<V> run_l (l), run_r (r);
    // If either bank has a moving ramp, both take the per-sample loop below.
    if (run_l.is_steady() && run_r.is_steady() && n > 0)
    {
        const float gain_l = run_l.advance();
        const float gain_r = run_r.advance();
        for (int i = 0; i < n; ++i)
        {
            left[i] = run_l.step (left[i], gain_l);
            right[i] = run_r.step (right[i], gain_r);
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        left[i] = run_l.step (left[i], run_l.advance());
        right[i] = run_r.step (right[i], run_r.advance());
    }
}

void ModalBank::process (float* samples, int n) noexcept
{
    // Eight vectors hold max_modes modes, so stored banks find a fixed-size version here. An empty
    // bank or a larger one goes to the general loop.
    switch (b0.size())
    {
        case 1: process_modes<1> (samples, n); break;
        case 2: process_modes<2> (samples, n); break;
        case 3: process_modes<3> (samples, n); break;
        case 4: process_modes<4> (samples, n); break;
        case 5: process_modes<5> (samples, n); break;
        case 6: process_modes<6> (samples, n); break;
        case 7: process_modes<7> (samples, n); break;
        case 8: process_modes<8> (samples, n); break;
        default: process_modes<0> (samples, n); break;
    }
}

void ModalBank::process_pair (ModalBank& l, ModalBank& r, float* left, float* right, int n) noexcept
{
    // Past two vectors a bank's state fills the registers on its own (16 SSE
    // registers): interleaving two banks would only spill.
    if (l.b0.size() != r.b0.size() || &l == &r || l.b0.size() > 2)
    {
        // One bank given for both sides also comes here: the right channel then continues from the
        // state the left one leaves, whereas two Runners on it would overwrite each other's state.
        l.process (left, n);
        r.process (right, n);
        return;
    }
    switch (l.b0.size())
    {
        case 1: process_modes_pair<1> (l, r, left, right, n); break;
        case 2: process_modes_pair<2> (l, r, left, right, n); break;
        // With larger sizes sent away above, this is reached only by two banks without modes.
        default: process_modes_pair<0> (l, r, left, right, n); break;
    }
}

void ModalBank::reset() noexcept
{
    // Clears what is still ringing but keeps coefficients and weights, so the bank can go on
    // without another prepare.
    for (auto* v : { &s1, &s2 })
        std::fill (v->begin(), v->end(), simd::Float4 (0.0f));
    highpass.reset();
    output_gain.arm();
    mode_count.arm();
}

ModalBank::Coefficients ModalBank::get_coefficients (int k) const noexcept
{
    if (k < 0 || k >= ratios.size())
        return { 0.0f, 0.0f, 0.0f };
    // Mode 6, for example, is lane 2 of vector 1.
    return { b0[(size_t) (k / 4)].get (k % 4), a1[(size_t) (k / 4)].get (k % 4), a2[(size_t) (k / 4)].get (k % 4) };
}

float ModalBank::get_mode_frequency (int k) const noexcept
{
    return k >= 0 && k < (int) tuned.size() ? tuned[(size_t) k] : 0.0f;
}

//==============================================================================
juce::var ModalBank::to_var() const
{
    juce::Array<juce::var> items;
    const int n = ratios.size();
    items.ensureStorageAllocated (2 * n + 3);
    items.add (format_tag, n, name);
    for (int k = 0; k < n; ++k)
    {
        // Mode k lands at items 3 + 2k and 4 + 2k, the places is_valid_var and from_var read.
        items.add ((double) ratios.getUnchecked (k));
        items.add (k < gains.size() ? (double) gains.getUnchecked (k) : 0.0);
    }
    return juce::var (items);
}

bool ModalBank::is_valid_var (const juce::var& value)
{
    const auto* items = value.getArray();
    if (items == nullptr || items->size() < 3 || ! is_number (items->getReference (0))
        || ! is_number (items->getReference (1)) || ! items->getReference (2).isString())
        return false;
    if ((int) items->getReference (0) != format_tag)
        return false;
    const int n = (int) items->getReference (1);
    // n is bounded before 2 * n + 3 is formed, so that cannot overflow, and the exact size makes
    // the indexing in the loop below valid.
    if (n < min_stored_modes || n > max_modes || items->size() != 2 * n + 3)
        return false;
    for (int k = 0; k < n; ++k)
    {
        const auto& r = items->getReference (3 + 2 * k);
        const auto& g = items->getReference (4 + 2 * k);
        if (! is_number (r) || ! is_number (g))
            return false;
        // Tested after narrowing to float, the form the bank will use: a tiny positive double that
        // becomes 0 as a float is refused.
        const auto ratio = (float) (double) r;
        const auto gain = (float) (double) g;
        if (! (std::isfinite (ratio) && ratio > 0.0f && ratio <= max_ratio))
            return false;
        if (! (std::isfinite (gain) && gain >= 0.0f && gain <= 1.0f))
            return false;
    }
    return true;
}

std::unique_ptr<ModalBank> ModalBank::from_var (const juce::var& value)
{
    if (! is_valid_var (value))
        return std::make_unique<ModalBank>();
    const auto& items = *value.getArray();
    const int n = (int) items.getReference (1);
    juce::Array<float> r, g;
    for (int k = 0; k < n; ++k)
    {
        r.add ((float) (double) items.getReference (3 + 2 * k));
        g.add ((float) (double) items.getReference (4 + 2 * k));
    }
    return std::make_unique<ModalBank> (r, g, name_of_var (value));
}

juce::String ModalBank::name_of_var (const juce::var& value)
{
    // The whole value is checked, not just the name, so that the answer matches the bank from_var
    // would build.
    if (! is_valid_var (value))
        return "OVERTONES";
    return (*value.getArray())[2].toString().substring (0, max_name_length);
}

} // namespace vlmk
