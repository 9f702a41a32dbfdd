/*
 * Filters audio in place with second-order sections, in two independent equalisers. ChannelEQ
 * glides its settings, redesigns the bands that are on at the start of each chunk and runs those
 * bands as one stereo cascade. MagicEqState runs stages of fixed curves taken from a shared table
 * and crossfades each stage's filtered signal with its input by a ramped amount. Both need prepare
 * before processing, since each design depends on the sample rate, and both keep filter memory in
 * their sections from block to block.
 */
#include "dsp/effects/eq.h"

#include "dsp/primitives/biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace vlmk {

namespace {

// Keeps the gain handed to the shelf and peak designs above zero: JUCE's peak design divides by
// the square root of the gain, so a zero would give coefficients that are not finite.
constexpr float min_gain_factor = 1e-15f;

// Keeps a design below the Nyquist frequency at low sample rates.
double below_nyquist (double hz, double rate) noexcept
{
    // At a rate of 32000 the limit is 15680 Hz, so 20000 Hz becomes 15680 while 1000 Hz passes
    // unchanged.
    return std::min (hz, rate * 0.49);
}

} // namespace

void process_stereo (IirSection& l, IirSection& r, float* left, float* right, int n) noexcept
{
    // The loop works on local copies because the audio pointers are floats too and could alias the
    // members, which would force a reload after every sample written.
    const float lb0 = l.b0, lb1 = l.b1, lb2 = l.b2, la1 = l.a1, la2 = l.a2;
    const float rb0 = r.b0, rb1 = r.b1, rb2 = r.b2, ra1 = r.a1, ra2 = r.a2;
    float l1 = l.s1, l2 = l.s2, r1 = r.s1, r2 = r.s2;
    for (int i = 0; i < n; ++i)
    {
        const float xl = left[i], xr = right[i];
        const float yl = IirSection::snap (lb0 * xl + l1);
        const float yr = IirSection::snap (rb0 * xr + r1);
        // The update of l1 takes the old l2, so l2 has to be written after it. Both use the
        // snapped output, so the recursion follows exactly what is written to the buffer.
        l1 = lb1 * xl - la1 * yl + l2;
        r1 = rb1 * xr - ra1 * yr + r2;
        l2 = lb2 * xl - la2 * yl;
        r2 = rb2 * xr - ra2 * yr;
        left[i] = yl;
        right[i] = yr;
    }
    l.s1 = l1;
    l.s2 = l2;
    r.s1 = r1;
    r.s2 = r2;
}

//==============================================================================
namespace {

// K sections in series on both channels in one loop, so that the sections'
// recursions overlap instead of running one after another (the same results
// as K process_stereo calls: each section sees the same input sequence).
template <int K>
void cascade (IirSection* const* l, IirSection* const* r, float* left, float* right, int n) noexcept
{
    // Works on copies and writes them back after the loop, so the pointers must name distinct
    // sections: a section listed twice would run from two separate copies and keep only the last
    // one's state.
    IirSection ls[K], rs[K];
    for (int k = 0; k < K; ++k)
    {
        ls[k] = *l[k];
        rs[k] = *r[k];
    }
    for (int i = 0; i < n; ++i)
    {
        float xl = left[i], xr = right[i];
        for (int k = 0; k < K; ++k)
        {
            auto& a = ls[k];
            auto& b = rs[k];
            const float yl = IirSection::snap (a.b0 * xl + a.s1);
            const float yr = IirSection::snap (b.b0 * xr + b.s1);
            a.s1 = a.b1 * xl - a.a1 * yl + a.s2;
            b.s1 = b.b1 * xr - b.a1 * yr + b.s2;
            a.s2 = a.b2 * xl - a.a2 * yl;
            b.s2 = b.b2 * xr - b.a2 * yr;
            // Each section's output is the next one's input within the same sample.
            xl = yl;
            xr = yr;
        }
        left[i] = xl;
        right[i] = xr;
    }
    for (int k = 0; k < K; ++k)
    {
        *l[k] = ls[k];
        *r[k] = rs[k];
    }
}

// Picks a cascade whose section count is a compile-time constant. A count of 0 leaves the audio as
// it is, and the default case runs five sections, the case with every band on.
void process_cascade (IirSection* const* l, IirSection* const* r, int count, float* left, float* right, int n) noexcept
{
    switch (count)
    {
        case 0: return;
        case 1: cascade<1> (l, r, left, right, n); return;
        case 2: cascade<2> (l, r, left, right, n); return;
        case 3: cascade<3> (l, r, left, right, n); return;
        case 4: cascade<4> (l, r, left, right, n); return;
        default: cascade<5> (l, r, left, right, n); return;
    }
}

} // namespace

void ChannelEQ::prepare (double rate)
{
    sample_rate = rate;
    for (auto& r : ramps)
        r.reset (ramp_steps (0.01f, rate));
    // The cache in design compares only frequency and gain, so without this a new rate would keep
    // coefficients made for the old one.
    designed.fill (false);
}

void ChannelEQ::reset()
{
    for (auto& s : left)
        s.reset();
    for (auto& s : right)
        s.reset();
}

void ChannelEQ::design (Band band, float hz, float db) noexcept
{
    // Exact comparison is enough: a settled ramp returns the same value each time, so redesign
    // stops when the glide ends, while a moving ramp causes one design per chunk.
    if (designed[(size_t) band] && designed_hz[(size_t) band] == hz && designed_db[(size_t) band] == db)
        return;
    designed[(size_t) band] = true;
    designed_hz[(size_t) band] = hz;
    designed_db[(size_t) band] = db;

    const double f = below_nyquist (hz, sample_rate);
    const float gain = std::max (gain_from_db (db), min_gain_factor);   // 0 at or below -100 dB
    juce::IIRCoefficients c;
    switch (band)
    {
        // A setting of 0 Hz is designed at 2 Hz, because JUCE's high-pass design requires a
        // positive frequency.
        case high_pass: c = juce::IIRCoefficients::makeHighPass (sample_rate, std::max (f, 2.0)); break;
        case low_shelf: c = juce::IIRCoefficients::makeLowShelf (sample_rate, f, band_q, gain); break;
        case peak1:
        case peak2: c = juce::IIRCoefficients::makePeakFilter (sample_rate, f, band_q, gain); break;
        case high_shelf: c = juce::IIRCoefficients::makeHighShelf (sample_rate, f, band_q, gain); break;
        case num_bands: return;
    }
    left[(size_t) band].set (c.coefficients);
    right[(size_t) band].set (c.coefficients);
}

void ChannelEQ::update_coefficients() noexcept
{
    // The order must match the Ramp enumerators, because value() below reads the ramps by those
    // names.
    const float settings[num_ramps] = { high_pass_hz, low_shelf_hz, low_shelf_db, peak1_hz, peak1_db,
                                        peak2_hz, peak2_db, high_shelf_db };
    for (int i = 0; i < num_ramps; ++i)
    {
        // The first call jumps to the settings instead of gliding from the ramps' initial values.
        // Later calls may repeat an unchanged target without restarting its ramp.
        if (updated_once)
            ramps[(size_t) i].setTargetValue (settings[i]);
        else
            ramps[(size_t) i].setCurrentAndTargetValue (settings[i]);
    }
    updated_once = true;

    auto value = [this] (Ramp r) { return ramps[(size_t) r].getCurrentValue(); };
    if (high_pass_on > 0.5f)
        design (high_pass, value (hp_hz), 0.0f);
    if (low_shelf_on > 0.5f)
        design (low_shelf, value (ls_hz), value (ls_db));
    if (peak1_on > 0.5f)
        design (peak1, value (p1_hz), value (p1_db));
    if (peak2_on > 0.5f)
        design (peak2, value (p2_hz), value (p2_db));
    // The high shelf's frequency has no ramp, so a change takes effect in full at the next chunk;
    // only its gain glides.
    if (high_shelf_on > 0.5f)
        design (high_shelf, high_shelf_hz, value (hs_db));
}

void ChannelEQ::process (StereoBuffer& in, StereoBuffer& out, int n)
{
    // The filters run in place on the output, so the input is copied first unless both share the
    // same memory.
    if (in.left.data != out.left.data)
        copy_channel (out.left, in.left, n);
    if (in.right.data != out.right.data)
        copy_channel (out.right, in.right, n);

    // The order must match the Band enumerators, since the index also selects the section in left
    // and right.
    const float flags[num_bands] = { high_pass_on, low_shelf_on, peak1_on, peak2_on, high_shelf_on };
    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        update_coefficients();
        IirSection* active_left[num_bands];
        IirSection* active_right[num_bands];
        int active = 0;
        // Packs the enabled bands together in band order. With only high_pass and peak2 on, active
        // ends at 2 and the cascade runs the high pass, then the peak.
        for (int b = 0; b < num_bands; ++b)
        {
            if (flags[b] > 0.5f)
            {
                active_left[active] = &left[(size_t) b];
                active_right[active++] = &right[(size_t) b];
            }
        }
        process_cascade (active_left, active_right, active, out.left.data + start, out.right.data + start, count);
        // Advances the ramps by the samples just processed, including those of bands that are off,
        // so a band switched on later is designed from up-to-date values.
        for (auto& r : ramps)
            r.skip (count);
    }
}

//==============================================================================
MagicEqState::MagicEqState()
{
    needs_design.fill (true);
    const auto& table = magic_eq_sections();
    // Walking backwards leaves the lowest index of each stage, and the forward walk below leaves
    // the highest. For a stage with sections 2, 3 and 4 that gives 2 and 4. Processing runs
    // everything between them, so a stage's sections must be adjacent in the table.
    for (int i = (int) table.size() - 1; i >= 0; --i)
        stage_first[(size_t) table[(size_t) i].stage] = i;
    for (int i = 0; i < (int) table.size(); ++i)
        stage_last[(size_t) table[(size_t) i].stage] = i;
}

void MagicEqState::prepare (double rate) noexcept
{
    sample_rate = rate;
    for (auto& r : ramps)
        r.size_for (rate);
    // Only marks the stages; begin_stage does the design when each one is next processed.
    needs_design.fill (true);
}

void MagicEqState::set_params (const std::array<float, num_stages>& amounts) noexcept
{
    for (size_t i = 0; i < ramps.size(); ++i)
        ramps[i].assign (amounts[i]);
}

void MagicEqState::reset() noexcept
{
    for (auto& r : ramps)
        r.arm();
    for (auto& s : sections)
        s.reset();
}

void MagicEqState::design (int stage) noexcept
{
    // The curves depend on the rate alone: designed once per rate.
    const auto& table = magic_eq_sections();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& t = table[i];
        if (t.stage != stage)
            continue;
        if (t.kind == MagicEqSection::butterworth_high_pass)
        {
            Biquad hp;
            hp.cutoff = (float) t.hz;
            hp.set_butterworth_highpass (sample_rate);
            // Biquad serves only as a designer here: its coefficients are copied over and the
            // section's own filter state stays untouched.
            sections[i].b0 = hp.b0;
            sections[i].b1 = hp.b1;
            sections[i].b2 = hp.b2;
            sections[i].a1 = hp.a1;
            sections[i].a2 = hp.a2;
            continue;
        }
        const double f = below_nyquist (t.hz, sample_rate);
        const auto c = t.kind == MagicEqSection::peak
                           ? juce::IIRCoefficients::makePeakFilter (sample_rate, f, t.q, t.gain)
                           : juce::IIRCoefficients::makeHighShelf (sample_rate, f, t.q, t.gain);
        sections[i].set (c.coefficients);
    }
}

void MagicEqState::begin_stage (int stage) noexcept
{
    // Draws one value and drops it before blend reads the ramp, so a block of n samples draws n +
    // 1 values while the ramp is still moving.
    ramps[(size_t) stage].getNextValue();
    if (needs_design[(size_t) stage])
    {
        design (stage);
        needs_design[(size_t) stage] = false;
    }
}

void MagicEqState::blend (int stage, float* data, const float* wet, int n) noexcept
{
    auto& ramp = ramps[(size_t) stage];
    if (! ramp.isSmoothing())
    {
        // A weight of 0 keeps the input and 1 gives the filtered signal alone: with w = 0.25, an
        // input of 1.0 and a wet value of 0.6 give 0.75 + 0.15 = 0.9.
        const float w = ramp.getTargetValue();
        for (int i = 0; i < n; ++i)
            data[i] = (1.0f - w) * data[i] + w * wet[i];
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float w = ramp.getNextValue();
        data[i] = (1.0f - w) * data[i] + w * wet[i];
    }
}

// The sections of a stage in series over the whole block equal the
// per-sample chain (each section sees the same input sequence).
void MagicEqState::process (float* data, int n) noexcept
{
    // The wet array holds max_block samples, so anything past that is left unprocessed and longer
    // runs have to be cut up by the caller.
    n = std::min (n, max_block);
    for (int stage = 0; stage < num_stages; ++stage)
    {
        begin_stage (stage);
        float wet[max_block];
        // Each stage starts from the previous stage's blended result. Its sections run even at a
        // weight of 0, so their state keeps following the signal and is current when the amount
        // rises.
        std::copy (data, data + n, wet);
        for (int s = stage_first[(size_t) stage]; s <= stage_last[(size_t) stage]; ++s)
            sections[(size_t) s].process (wet, n);
        blend (stage, data, wet, n);
    }
}

void MagicEqState::process_stereo (MagicEqState& l, MagicEqState& r, float* left, float* right, int n) noexcept
{
    n = std::min (n, max_block);
    for (int stage = 0; stage < num_stages; ++stage)
    {
        l.begin_stage (stage);
        r.begin_stage (stage);
        float wet_left[max_block], wet_right[max_block];
        std::copy (left, left + n, wet_left);
        std::copy (right, right + n, wet_right);
        // The left object's section range serves both sides, as both were built from the same
        // table. The qualified call is needed because the member of the same name hides the free
        // function.
        for (int s = l.stage_first[(size_t) stage]; s <= l.stage_last[(size_t) stage]; ++s)
            vlmk::process_stereo (l.sections[(size_t) s], r.sections[(size_t) s], wet_left, wet_right, n);
        l.blend (stage, left, wet_left, n);
        r.blend (stage, right, wet_right, n);
    }
}

} // namespace vlmk
