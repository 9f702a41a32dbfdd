/*
 * Renders one oscillator of a voice: the iris source, optionally oversampled, then gain and pan,
 * then the effect strip. form_pitch turns a set of pitch inputs into frequency and speed_ratio,
 * which start_note and the render calls use, so the pitch must be formed before them. begin_render
 * may start a sub-block early and render completes it, or does the whole work itself when nothing
 * fitting was begun. Parameter values come directly from the parameters or through slots
 * registered in share_readings.
 */
#include "engine/osc_section.h"

#include "blocks/block_chain.h"
#include "blocks/voice_block.h"
#include "core/simd.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "params/voice.h"

#include <cmath>
#include <limits>

namespace vlmk {

OversamplerBank::OversamplerBank()
{
    // Member i gets factor i, so its index in the bank also tells its factor.
    for (int i = 0; i < num_members; ++i)
        members[(size_t) i].set_factor (i);
}

void OversamplerBank::set_sample_rate (double rate) noexcept
{
    // Every member gets the rate, not just the selected one, so a later change of selection needs
    // no rate update.
    for (auto& member : members)
        member.set_sample_rate (rate);
}

//==============================================================================
namespace {

std::shared_ptr<PluginParam> find (ParamRegistry* registry, const juce::String& id)
{
    // Without a registry the result is null; value_of then reads 0 and the switches read as off.
    return registry != nullptr ? registry->get_param (id) : nullptr;
}

// std::round for finite values without the library call (the build has no
// SSE4.1 rounding instruction): halves away from zero; a value of 2^23 or
// more is whole already. Only the sign of a zero result may differ.
inline float round_to_whole (float x) noexcept
{
    // The negated test also returns NaN and infinities unchanged, which must not reach the cast to
    // int below.
    if (! (std::abs (x) < 8388608.0f))
        return x;
    const float whole = (float) (int) x;
    const float rest = x - whole;
    // The cast cuts toward zero, so the rest carries the sign of x: -2.5 gives whole -2 and rest
    // -0.5, hence -3.
    return rest >= 0.5f ? whole + 1.0f : (rest <= -0.5f ? whole - 1.0f : whole);
}

// l *= gl and r *= gr over n samples (a count known to the compiler when
// given as the template argument).
template <int fixed = 0>
inline void scale_pair (float* __restrict l, float* __restrict r, float gl, float gr, int n = fixed) noexcept
{
    if constexpr (fixed > 0)
        n = fixed;
    // The two arrays must not overlap, as __restrict promises. The vector loop takes groups of
    // four and the plain loop the remainder, or everything without SSE.
    int i = 0;
#if VLMK_SIMD_SSE
    const __m128 gl4 = _mm_set1_ps (gl), gr4 = _mm_set1_ps (gr);
    for (; i + 4 <= n; i += 4)
    {
        _mm_storeu_ps (l + i, _mm_mul_ps (_mm_loadu_ps (l + i), gl4));
        _mm_storeu_ps (r + i, _mm_mul_ps (_mm_loadu_ps (r + i), gr4));
    }
#endif
    for (; i < n; ++i)
    {
        l[i] *= gl;
        r[i] *= gr;
    }
}

} // namespace

TheOsc::TheOsc (const juce::String& prefix_, Voice* voice_, ParamRegistry* registry)
    : voice (voice_), iris (prefix_, voice_, registry), prefix (prefix_)
{
    oct = find (registry, prefix + "oct");
    active = find (registry, prefix + "active");
    chain_on = find (registry, prefix + "chain_on");
    chain_mix = find (registry, prefix + "chain_mix");
    trans = find (registry, prefix + "TransposeBlock_Trans");
    tune = find (registry, prefix + "TransposeBlock_Tune");
    trans_oct = find (registry, prefix + "TransposeBlock_Oct");
    fixed_pitch = find (registry, prefix + "TransposeBlock_fixed_pitch");
    is_trans_q = find (registry, prefix + "TransposeBlock_is_trans_q");
    is_fixed = find (registry, prefix + "TransposeBlock_is_fixed");
    gain = find (registry, prefix + "gain");
    pan = find (registry, prefix + "pan");
    // The iris parameters do not share the prefix; their ids are built from the single character
    // at index 3 of it.
    const auto digit = prefix.substring (3, 4);
    iris_coarse = find (registry, "z05_iris" + digit + "_coarse");
    iris_fine = find (registry, "z05_iris" + digit + "_fine");
    iris_oct = find (registry, "z07_iris" + digit + "_oct");
}

TheOsc::~TheOsc() = default;

void TheOsc::share_readings (SharedReadings& readings)
{
    slots.oct = readings.add (oct.get(), SharedReadings::modulated);
    slots.active = readings.add (active.get(), SharedReadings::normalised);
    slots.chain_on = readings.add (chain_on.get(), SharedReadings::normalised);
    slots.chain_mix = readings.add (chain_mix.get(), SharedReadings::modulated);
    // These three are watched as one group and the four pitch parameters further down as another.
    // Gain, pan and the transpose parameters are in neither.
    readings.watch (active.get(), slots.active, SharedReadings::switch_group);
    readings.watch (chain_on.get(), slots.chain_on, SharedReadings::switch_group);
    readings.watch (chain_mix.get(), slots.chain_mix, SharedReadings::switch_group);
    slots.gain = readings.add (gain.get(), SharedReadings::modulated);
    slots.pan = readings.add (pan.get(), SharedReadings::modulated);
    slots.iris_coarse = readings.add (iris_coarse.get(), SharedReadings::modulated);
    slots.iris_fine = readings.add (iris_fine.get(), SharedReadings::modulated);
    slots.iris_oct = readings.add (iris_oct.get(), SharedReadings::modulated);
    for (const auto& [param, slot] : { std::pair { oct.get(), slots.oct }, std::pair { iris_oct.get(), slots.iris_oct },
                                       std::pair { iris_fine.get(), slots.iris_fine },
                                       std::pair { iris_coarse.get(), slots.iris_coarse } })
        readings.watch (param, slot, SharedReadings::pitch_group);
    iris.share_readings (readings);
    // Only a pointer is kept, so the readings must outlive their use here.
    shared = &readings;
}

float TheOsc::value_of (const std::shared_ptr<PluginParam>& param) const noexcept
{
    return param != nullptr ? param->get_modulated_value_for (voice) : 0.0f;
}

bool TheOsc::is_active() const noexcept { return active != nullptr && active->get_value01() > 0.5f; }
bool TheOsc::is_chain_on() const noexcept { return chain_on != nullptr && chain_on->get_value01() > 0.5f; }

//==============================================================================
void TheOsc::prepare (double rate)
{
    sample_rate = rate;
    // The folded frequency depends on the rate: the next pitch forms anew.
    pitch_inputs.note = std::numeric_limits<float>::quiet_NaN();
    oversamplers_l.set_sample_rate (rate);
    oversamplers_r.set_sample_rate (rate);
    // The iris is told the highest rate the oversampling can reach, then the highest rate reserved
    // so far, before select_oversampler sets the one in use. At 48 kHz a resident exponent of 2
    // means 192 kHz.
    iris.reserve_rate (rate * (1 << Oversampler::max_exponent));
    iris.make_rate_resident (rate * (1 << resident_exponent));
    select_oversampler();
    if (osc_chain != nullptr)
        osc_chain->set_sample_rate (rate);
    gain_ramp.reset_for (rate, gain_ramp_seconds);
    pan_ramp.reset_for (rate, pan_ramp_seconds);
}

void TheOsc::select_oversampler() noexcept
{
    // Both banks take the same exponent, so the left bank's rate serves for both channels. The
    // buffer pointers fetched at the end belong to this selection and must be fetched again after
    // each change.
    oversamplers_l.select (os_exponent);
    oversamplers_r.select (os_exponent);
    oversamplers_l.reset();
    oversamplers_r.reset();
    iris.set_sample_rate (oversamplers_l.oversampled_rate());
    // The selected members' own buffers, taken once (at exponent 0 the
    // output's channels themselves).
    os_buffer_l = oversamplers_l.up (out.left.data, 10).data;
    os_buffer_r = oversamplers_r.up (out.right.data, 10).data;
}

void TheOsc::set_cpu_mode (int exponent) noexcept
{
    exponent = juce::jlimit (0, Oversampler::max_exponent, exponent);
    // An unchanged exponent leaves early, because selecting again would reset the oversamplers in
    // the middle of a sound. Before prepare the exponent is just stored, and prepare applies it.
    if (exponent == os_exponent)
        return;
    os_exponent = exponent;
    if (sample_rate > 0.0)
        select_oversampler();
}

void TheOsc::reserve_cpu_mode (int exponent) noexcept
{
    // The reservation only grows: asking for 1 after 2 keeps 2.
    resident_exponent = juce::jmax (resident_exponent, juce::jlimit (0, Oversampler::max_exponent, exponent));
    if (sample_rate > 0.0)
        iris.make_rate_resident (sample_rate * (1 << resident_exponent));
}

void TheOsc::set_osc_chain (std::shared_ptr<BlockChain> chain)
{
    osc_chain = std::move (chain);
    // Both pointers lead into the chain's block, so they are dropped with the old chain, even when
    // the new one is null. The strip frequency becomes invalid as well, since the new blocks have
    // not received one.
    transpose_block = nullptr;
    transpose_in_use = nullptr;
    strip_hz = -1.0f;
    if (osc_chain == nullptr)
        return;
    if (sample_rate > 0.0)
        osc_chain->set_sample_rate (sample_rate);
    transpose_block = osc_chain->find_block ("TransposeBlock");
    if (transpose_block != nullptr)
        transpose_in_use = &transpose_block->in_use;
}

//==============================================================================
float TheOsc::fold_frequency (float f, double rate) noexcept
{
    if (! std::isfinite (f))
        return min_frequency;
    if (rate > 0.0 && std::isfinite (rate))
    {
        // Halving moves by whole octaves and keeps the pitch class: with a limit of 10000 Hz,
        // 30000 becomes 15000 and then 7500. A rate that is not positive and finite skips the
        // folding.
        const float limit = (float) (fold_limit * rate);
        // A float halves below any limit within 300 steps.
        for (int i = 0; i < 300 && f > limit; ++i)
            f *= 0.5f;
    }
    return f >= min_frequency ? f : min_frequency;
}

bool TheOsc::transpose_active() const noexcept
{
    return transpose_block != nullptr && transpose_block->in_use.load (std::memory_order_relaxed)
           && transpose_block->is_on() && switch_on (chain_on, slots.chain_on);
}

void TheOsc::read_transpose (PitchInputs& in) const noexcept
{
    // When the block is out of use the inputs stay as the caller set them, so the caller must pass
    // them in with their neutral values.
    if (! transpose_active())
        return;
    in.transposing = 1.0f;
    in.trans = value_of (trans);
    in.trans_oct = value_of (trans_oct);
    in.cents = value_of (tune);
    in.quantise = value_of (is_trans_q);
    // The fixed pitch is read only while it applies, so moving it at other times does not alter
    // the inputs.
    in.fixed = is_fixed != nullptr && is_fixed->get_value01() > 0.5f ? 1.0f : 0.0f;
    if (in.fixed > 0.0f)
        in.fixed_pitch = value_of (fixed_pitch);
}

void TheOsc::give_strip_frequency() noexcept
{
    // Needs a chain. The strip gets the unfolded cached_hz, not frequency, and strip_hz records
    // what it was last given.
    strip_hz = cached_hz;
    osc_chain->set_frequency (cached_hz);
}

void TheOsc::form_pitch (const PitchInputs& in) noexcept
{
    float base = in.note;
    float semis = 0.0f;
    float cents = 0.0f;
    bool quantise = false;
    if (in.transposing > 0.0f)
    {
        // Example: note 60, trans 7, trans_oct 1, 50 cents and oct -1 give 7 + 12 - 12 = 7
        // semitones and pitch 67.5, about 403.5 Hz with tune_hz at 440.
        semis = in.trans + 12.0f * round_to_whole (in.trans_oct);
        cents = in.cents;
        quantise = in.quantise > 0.5f;
        if (in.fixed > 0.0f)
            base = round_to_whole (in.fixed_pitch) + 60.0f;
    }
    const float o = round_to_whole (in.oct);
    // Quantising rounds the transposition alone; cents and a gliding note keep their fractions.
    semis = quantise ? round_to_whole (semis + 12.0f * o) : semis + 12.0f * o;
    pitch = cents * 0.01f + base + semis;

    // The exponential is computed only on a change. A NaN pitch never equals the cached one, so it
    // always gets here and ends as min_frequency.
    if (pitch != cached_pitch || in.tune_hz != cached_tune)
    {
        cached_pitch = pitch;
        cached_tune = in.tune_hz;
        cached_hz = std::exp2 ((pitch - 69.0f) / 12.0f) * in.tune_hz;
        if (! std::isfinite (cached_hz))
            cached_hz = min_frequency;
    }
    frequency = fold_frequency (cached_hz, sample_rate);

    // Everything is in octaves: oct 1 with coarse 7 is 1.583, a ratio of about 2.997. The ratio is
    // multiplied in at render time, after the folding, and so does not count toward the fold
    // limit.
    const float octaves = round_to_whole (in.iris_oct) + round_to_whole (in.iris_fine) / 1200.0f
                          + round_to_whole (in.iris_coarse) / 12.0f;
    if (octaves != cached_octaves)
    {
        cached_octaves = octaves;
        speed_ratio = std::exp2 (octaves);
    }
}

float TheOsc::gain_factor() noexcept
{
    const float db = value_of (gain, slots.gain);
    if (db != cached_db)
    {
        cached_db = db;
        // At or below silent_db the gain is exactly 0; -6 dB gives about 0.501. The conversion
        // runs only when the value changes.
        cached_gain = db > silent_db ? juce::Decibels::decibelsToGain (db, silent_db) : 0.0f;
    }
    return cached_gain;
}

void TheOsc::start_note (const std::shared_ptr<const Wt4Sample>& sample) noexcept
{
    iris.start_note (sample, frequency);
    if (osc_chain != nullptr)
        osc_chain->note_started (frequency);
    // The next pitch reaches every block of the strip again.
    strip_hz = -1.0f;
    // Both ramps jump to their values, so a new note does not slide in from the gain and pan of
    // the last one.
    gain_ramp.setCurrentAndTargetValue (gain_factor());
    pan_ramp.setCurrentAndTargetValue (value_of (pan));
}

void TheOsc::apply_gain_and_pan (int n) noexcept
{
    gain_ramp.assign (gain_factor());
    pan_ramp.assign (value_of (pan, slots.pan));
    auto* l = out.left.data;
    auto* r = out.right.data;
    if (! gain_ramp.isSmoothing() && ! pan_ramp.isSmoothing())
    {
        // With the oscillator's 0.25 (a power of two: the same result).
        const float g = gain_ramp.getCurrentValue() * oscillator_gain;
        const float p = pan_ramp.getCurrentValue();
        // Pan lowers one side and never raises the other: 0 leaves both at full level, 0.5 halves
        // the left and keeps the right at 1.
        const float gl = juce::jmin (1.0f - p, 1.0f) * g;
        const float gr = juce::jmin (1.0f + p, 1.0f) * g;
        // A full buffer takes the version with a compile-time count, which relies on out holding
        // exactly Oversampler::max_block samples.
        if (n == out.get_size())
            scale_pair<Oversampler::max_block> (l, r, gl, gr);
        else
            scale_pair (l, r, gl, gr, n);
        return;
    }
    // While either ramp moves, both are stepped once per sample so that they stay in time with the
    // audio.
    for (int i = 0; i < n; ++i)
    {
        const float g = gain_ramp.getNextValue() * oscillator_gain;
        const float p = pan_ramp.getNextValue();
        l[i] *= juce::jmin (1.0f - p, 1.0f) * g;
        r[i] *= juce::jmin (1.0f + p, 1.0f) * g;
    }
}

void TheOsc::begin_render (int n) noexcept
{
    // Only one render may be waiting. The old one goes first, and begun_length is 0 before the
    // early return, so an empty call leaves nothing for render to pick up.
    iris.drop_waiting_render();
    begun_length = 0;
    n = juce::jlimit (0, out.get_size(), n);
    if (n == 0)
        return;
    read_switches();
    // Set even when the oscillator is off: it tells render that the switches have already been
    // read for this length.
    begun_length = n;
    if (! active_now)
        return;
    // Without oversampling the iris writes straight into the output; otherwise into the
    // oversampled buffers, where 32 samples at exponent 2 become 128.
    if (os_exponent == 0)
        iris.begin_render (out.left.data, out.right.data, n, frequency * speed_ratio);
    else
        iris.begin_render (os_buffer_l, os_buffer_r, n << os_exponent, frequency * speed_ratio);
}

void TheOsc::render (int n) noexcept
{
    n = juce::jlimit (0, out.get_size(), n);
    // A begun render counts only for the same clamped length, and clearing begun_length makes it
    // serve a single call.
    const bool begun = begun_length == n && n > 0;
    begun_length = 0;
    if (n == 0)
    {
        iris.drop_waiting_render();
        return;
    }
    // The switches as this sub-block reads them, kept for the voice.
    if (! begun)
    {
        // Work begun for another length is discarded and the switches are read again.
        iris.drop_waiting_render();
        read_switches();
    }
    if (active_now)
    {
        const int m = n << os_exponent;
        // The iris may have nothing waiting even after a matching begin_render; the whole block is
        // then rendered here.
        const bool waiting = iris.is_render_waiting();
        if (os_exponent == 0)
        {
            if (waiting)
                iris.finish_render();
            else
                iris.render (out.left.data, out.right.data, n, frequency * speed_ratio);
        }
        else
        {
            if (waiting)
                iris.finish_render();
            else
                iris.render (os_buffer_l, os_buffer_r, m, frequency * speed_ratio);
            oversamplers_l.down (out.left.data, n);
            oversamplers_r.down (out.right.data, n);
        }
        // Limited to exponent 0, where the iris wrote the output itself; with oversampling the
        // output comes from the down stage, so the gain is applied as usual.
        if (os_exponent == 0 && iris.is_silent_note())
        {
            // Zeros stay zeros. The ramps start again with the next note;
            // only the first value's jump is spent, as apply_gain_and_pan
            // would spend it.
            for (auto* ramp : { &gain_ramp, &pan_ramp })
                if (ramp->is_armed())
                    ramp->put_at (ramp->getCurrentValue());
        }
        else
        {
            apply_gain_and_pan (n);
        }
    }
    else
    {
        // The buffer is reused and would still hold earlier audio. The strip below runs on these
        // zeros too, so sound still held in its blocks can come out.
        out.clear (n);
    }
    if (osc_chain != nullptr && chain_on_now)
        osc_chain->process (out, n, chain_mix_now, true);
}

} // namespace vlmk
