#include "dsp/effects/eq.h"

#include "dsp/primitives/biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace vlmk {

namespace {

constexpr float min_gain_factor = 1e-15f;

// Keeps a design below the Nyquist frequency at low sample rates.
double below_nyquist (double hz, double rate) noexcept
{
    return std::min (hz, rate * 0.49);
}

} // namespace

float eq_gain_factor (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

//==============================================================================
void ChannelEQ::prepare (double rate)
{
    sample_rate = rate;
    for (auto& r : ramps)
        r.reset (ramp_steps (0.01f, rate));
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
    if (designed[(size_t) band] && designed_hz[(size_t) band] == hz && designed_db[(size_t) band] == db)
        return;
    designed[(size_t) band] = true;
    designed_hz[(size_t) band] = hz;
    designed_db[(size_t) band] = db;

    const double f = below_nyquist (hz, sample_rate);
    const float gain = std::max (eq_gain_factor (db), min_gain_factor);
    juce::IIRCoefficients c;
    switch (band)
    {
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
    const float settings[num_ramps] = { high_pass_hz, low_shelf_hz, low_shelf_db, peak1_hz, peak1_db,
                                        peak2_hz, peak2_db, high_shelf_db };
    for (int i = 0; i < num_ramps; ++i)
    {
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
    if (high_shelf_on > 0.5f)
        design (high_shelf, high_shelf_hz, value (hs_db));
}

void ChannelEQ::process (StereoBuffer& in, StereoBuffer& out, int n)
{
    if (in.left.data != out.left.data)
        copy_channel (out.left, in.left, n);
    if (in.right.data != out.right.data)
        copy_channel (out.right, in.right, n);

    const float flags[num_bands] = { high_pass_on, low_shelf_on, peak1_on, peak2_on, high_shelf_on };
    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        update_coefficients();
        for (int b = 0; b < num_bands; ++b)
        {
            if (flags[b] > 0.5f)
            {
                left[(size_t) b].process (out.left.data + start, count);
                right[(size_t) b].process (out.right.data + start, count);
            }
        }
        for (auto& r : ramps)
            r.skip (count);
    }
}

//==============================================================================
MagicEqState::MagicEqState()
{
    needs_design.fill (true);
}

void MagicEqState::prepare (double rate) noexcept
{
    sample_rate = rate;
    for (auto& r : ramps)
        r.size_for (rate);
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

void MagicEqState::process (float* data, int n) noexcept
{
    const auto& table = magic_eq_sections();
    for (int stage = 0; stage < num_stages; ++stage)
    {
        auto& ramp = ramps[(size_t) stage];
        ramp.getNextValue();
        if (needs_design[(size_t) stage])
        {
            design (stage);
            needs_design[(size_t) stage] = false;
        }

        size_t first = 0;
        while (table[first].stage != stage)
            ++first;
        size_t last = first;
        while (last + 1 < table.size() && table[last + 1].stage == stage)
            ++last;

        for (int i = 0; i < n; ++i)
        {
            const float x = data[i];
            float wet = x;
            for (size_t s = first; s <= last; ++s)
                wet = sections[s].process_sample (wet);
            const float w = ramp.getNextValue();
            data[i] = (1.0f - w) * x + w * wet;
        }
    }
}

} // namespace vlmk
