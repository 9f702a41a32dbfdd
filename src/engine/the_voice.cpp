/*
 * Turns one note into sound and adds it to the synthesiser's dry and effects buses. A note start
 * settles the mono role, runs the modulation sources once and pre-rolls the signal chain. Each
 * render then forms the pitch, runs the oscillator section and filter strip, and scales the result
 * by the envelope and bus gains, at most 32 samples at a time. A pass may call begin_render first,
 * and render takes up that work when the lengths match. A note ends in clear_note, reached from a
 * stop, a kill or an idle envelope.
 */
#include "engine/the_voice.h"

#include "blocks/block_chain.h"
#include "engine/mono_state.h"
#include "engine/osc_section.h"
#include "engine/the_synth.h"
#include "modulation/mod_src_provider.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"

#include <bit>
#include <cmath>

namespace vlmk {

namespace {

// A 7-bit controller value as the 14-bit value the MPE note holds.
int to14 (int v) noexcept
{
    // Two slopes that meet at the centre: 0 gives 0, 64 gives 8192, and 127 gives 63 x 8191 / 63 +
    // 8192 = 16383. A plain v * 128 would stop at 16256 and never reach the top of the range.
    return v <= 64 ? v * 128 : (int) ((float) (v - 64) * 8191.0f / 63.0f) + 8192;
}

// The same length as envelope_block, so a sub-block of this size is the longest that render
// handles.
constexpr int full_sub_block = 32;

// Both ramps at rest on v.
bool settled_at (const ParamRamp& l, const ParamRamp& r, float v) noexcept
{
    return l.at_rest_on (v) && r.at_rest_on (v);
}

// Not moving and disarmed: assigning it the value it last took changes nothing.
bool resting_ramp (const ParamRamp& ramp) noexcept
{
    return ! ramp.isSmoothing() && ! ramp.is_armed();
}

// l += e x a, r += e x b over n samples (a count known to the compiler
// when given as the template argument).
template <int fixed = 0>
void add_scaled_pair (float* __restrict l, float* __restrict r, const float* __restrict a, const float* __restrict b,
                      float e, int n = fixed) noexcept
{
    // With a template argument the passed count is ignored and the loop length is a constant; with
    // the default 0 the argument n counts. The buses and the signal must not overlap, as the
    // pointers are __restrict.
    if constexpr (fixed > 0)
        n = fixed;
    for (int i = 0; i < n; ++i)
    {
        l[i] += e * a[i];
        r[i] += e * b[i];
    }
}

} // namespace

TheVoice::TheVoice (TheSynth& s) : the_synth (s), mono_state (s.get_mono_state())
{
    synth = &s;
    auto* registry = s.param_registry.get();
    osc = std::make_shared<TheOsc> ("osc1_", this, registry);
    fx1_wet = s.get_param ("fx1_wet");
    fil_on = s.get_param ("fil_on");
    fil_chain_mix = s.get_param ("fil_chain_mix");
    fil_gain = s.get_param ("z03_03_fil_gain");
    auto& readings = s.get_shared_readings();
    osc->share_readings (readings);
    // The braces fill Slots in its declaration order (fx1_wet, fil_on, fil_chain_mix, fil_gain),
    // so a change of order in one place needs the same change in the other.
    slots = { readings.add (fx1_wet.get(), SharedReadings::modulated),
              readings.add (fil_on.get(), SharedReadings::normalised),
              readings.add (fil_chain_mix.get(), SharedReadings::modulated),
              readings.add (fil_gain.get(), SharedReadings::modulated) };
    // Ties the filter switch to the group whose generation render_chain compares, which lets it
    // keep filter_on_now between sub-blocks.
    readings.watch (fil_on.get(), slots.fil_on, SharedReadings::switch_group);
}

TheVoice::~TheVoice() = default;

float TheVoice::voice_param_value (const std::shared_ptr<PluginParam>& param, int slot) const noexcept
{
    return the_synth.get_shared_readings().modulated_for (slot, param, this);
}

bool TheVoice::is_mono_current() const noexcept { return mono_state.is_current (index); }

//==============================================================================
void TheVoice::prepare (double rate)
{
    osc->prepare (rate);
    if (fil_chain != nullptr)
        fil_chain->set_sample_rate (rate);
    // All eight ramps depend on the rate, but the list armed below leaves out fil_on_ramp and
    // fil_mix_ramp; on_note_start arms all eight.
    for (auto* ramp : { &dry_gain_l, &dry_gain_r, &fx_gain_l, &fx_gain_r, &env_amount_ramp, &fil_on_ramp,
                        &fil_mix_ramp, &fil_gain_ramp })
        ramp->size_for (rate);
    for (auto* ramp : { &dry_gain_l, &dry_gain_r, &fx_gain_l, &fx_gain_r, &env_amount_ramp, &fil_gain_ramp })
        ramp->arm();
    // Without this, update_gains and render_chain could take their shortcuts on what was known of
    // the ramps before they were resized and armed.
    forget_resting();
}

void TheVoice::set_osc_chain (std::shared_ptr<BlockChain> chain) { osc->set_osc_chain (std::move (chain)); }

void TheVoice::set_cpu_mode (int mode) noexcept
{
    osc->reserve_cpu_mode (mode);
    cpu_mode.store (mode, std::memory_order_relaxed);
}

void TheVoice::set_fil_chain (std::shared_ptr<BlockChain> chain)
{
    fil_chain = std::move (chain);
    // A chain may arrive before prepare, while the section's rate is still 0. It is then left
    // alone here and takes its rate in prepare.
    if (fil_chain != nullptr && osc->get_sample_rate() > 0.0)
        fil_chain->set_sample_rate (osc->get_sample_rate());
}

std::shared_ptr<BlockChain> TheVoice::get_osc_chain() const { return osc->get_osc_chain(); }

void TheVoice::update_master_tune() noexcept { osc->set_master_tune (the_synth.get_master_tune()); }

float TheVoice::frequency_of (float p) const noexcept
{
    // Note 69 sounds at the master tuning and each 12 semitones double it: with a tuning of 440,
    // note 81 gives 880 and note 57 gives 220.
    return std::exp2 ((p - 69.0f) / 12.0f) * the_synth.get_master_tune();
}

void TheVoice::follow_strip_pitch (float p) noexcept { follow_strip_pitch (p, the_synth.get_master_tune()); }

void TheVoice::follow_strip_pitch (float p, float tune) noexcept
{
    // A held pitch keeps its frequency: the power is formed only on a change.
    if (p == strip_pitch && tune == strip_tune)
        return;
    // The initial values, -1.0e9 and -1, lie far from any played pitch and tuning, so the first
    // call gets past the comparison and forms the frequency.
    strip_pitch = p;
    strip_tune = tune;
    strip_frequency = std::exp2 ((p - 69.0f) / 12.0f) * tune;
}

float TheVoice::get_play_position() const noexcept
{
    if (! is_sounding())
        return -1.0f;
    const float position = osc->get_play_position();
    // A negative position is counted back from the end, so -0.25 reads as 0.75. That also keeps a
    // sounding voice's answer apart from the -1 of a free one.
    return position < 0.0f ? position + 1.0f : position;
}

//==============================================================================
void TheVoice::noteStarted()
{
    // A kill asked for the previous note does not reach this one.
    kill_requested.store (false);
    auto& note = currentlyPlayingNote;
    active.store (playing);
    the_synth.playing_voices.fetch_add (1);
    midi_channel = note.midiChannel;
    initial_note = note.initialNote;
    note_on_velocity = note.noteOnVelocity.as14BitInt();
    note_off_velocity = 0;

    if (the_synth.arp_active())
    {
        const auto& tables = the_synth.channel_tables;
        // A note that begins without pressure takes the sum of channel 1's and its own channel's,
        // limited to 7 bits before widening: 40 + 100 becomes 127, hence 16383.
        if (note.pressure.as14BitInt() == 0)
        {
            const int sum = juce::jlimit (0, 127, tables.get_pressure (1) + tables.get_pressure (midi_channel));
            note.pressure = juce::MPEValue::from14BitInt (to14 (sum));
        }
        // A timbre from 8192 to 8319 divides down to 64, the centre, and counts as not set by the
        // note. The channel's slide replaces it, and a negative reading becomes 0.
        if (note.timbre.as14BitInt() / 128 == 64)
        {
            const int timbre = tables.get_slide (midi_channel);
            note.timbre = juce::MPEValue::from14BitInt (timbre < 0 ? 0 : to14 (juce::jmin (timbre, 127)));
        }
    }

    auto* provider = the_synth.provider.get();
    if (mono_state.is_mono())
    {
        // The note is entered before the current voice is asked for, so the answer already takes
        // it into account. The voice retriggered below may therefore be this one or another.
        mono_state.note_on (index, (double) note.initialNote);
        const int current = mono_state.get_current_voice();
        if (auto* c = the_synth.get_voice (current); c != nullptr)
        {
            const bool in_release = c->amp_envelope.stage == AnalogADSR::stage_release;
            // Without portamento the current voice retriggers at each new note. With it, that
            // happens only when the voice is in release and a single note is held, so overlapping
            // notes carry on without a retrigger.
            if (! mono_state.is_porta() || (in_release && mono_state.get_held_count() == 1))
            {
                c->amp_envelope.retrigger();
                if (provider != nullptr)
                    provider->note_retriggered (c);
            }
        }
    }

    if (provider != nullptr)
    {
        // The sources run over 10 samples and the registry updates before on_note_start, because
        // the effects send and filter values read there are this voice's modulated ones.
        provider->note_started (this);
        provider->before_voice_block (this, 10);
        provider->after_voice_block (this, 10);
    }
    if (auto* registry = the_synth.param_registry.get())
    {
        registry->update_voice_modulation (this);
        registry->update_voice_modulation (this);
    }
    on_note_start();
}

void TheVoice::on_note_start() noexcept
{
    const int mode = cpu_mode.load (std::memory_order_relaxed);
    // The mode waits in cpu_mode until here, so a sounding note keeps the mode it started with. An
    // unchanged mode leaves the section as it is.
    if (mode != osc->get_os_exponent())
        osc->set_cpu_mode (mode);

    for (auto* ramp : { &dry_gain_l, &dry_gain_r, &fx_gain_l, &fx_gain_r, &env_amount_ramp, &fil_on_ramp,
                        &fil_mix_ramp, &fil_gain_ramp })
        ramp->arm();
    forget_resting();
    update_bus_gains (fx_send());

    const float p = update_pitch (true);
    // This pitch was not formed from a pass's key. The 0 marks that, so refresh_pitch does not
    // take it for one that still stands.
    pitch_generation = 0;
    osc->start_note (the_synth.take_osc_sample());
    // A mono voice that is not current needs no pre-roll, since render returns before the signal
    // chain for it as well.
    if (mono_state.is_mono() && ! is_mono_current())
        return;

    // Must come before the strip's note start and the pre-roll, which both use strip_frequency.
    follow_strip_pitch (p);
    if (fil_chain != nullptr)
        fil_chain->note_started (strip_frequency);
    // Runs the oscillator and filter strip for 4 blocks of 32 samples and adds none of it to a
    // bus, so the first audible sample comes from a chain already in motion.
    for (int done = 0; done < pre_roll_samples; done += 32)
        render_chain (32);
}

void TheVoice::noteStopped (bool allow_tail_off)
{
    const int state = active.load();
    // A stop without tail (a new rate, all voices off) clears a released
    // voice too; a second release changes nothing.
    if (state == released)
    {
        if (! allow_tail_off)
            clear_note();
        return;
    }
    // A voice that plays nothing has nothing to stop.
    if (state == free && ! currentlyPlayingNote.isValid())
        return;

    // Read before any clear_note, because clearing replaces currentlyPlayingNote with an empty
    // note and the release velocity would go with it.
    note_off_velocity = currentlyPlayingNote.noteOffVelocity.as14BitInt();
    // A released voice goes on rendering; renderNextBlock clears it once its envelope is idle.
    if (allow_tail_off)
        active.store (released);
    else
        clear_note();

    if (mono_state.is_mono())
    {
        // The release goes in first, since it may change which voice is current. A voice that is
        // not current adds no sound, so it is cleared at once; if it was cleared just above, the
        // second call finds no valid note and returns.
        mono_state.note_off (index);
        if (! is_mono_current())
            clear_note();
    }

    auto* provider = the_synth.provider.get();
    if (provider == nullptr)
        return;
    const bool current = is_mono_current();
    // While other keys are held, the current mono voice plays on for them, so its modulation
    // sources are not told of a stop.
    if (current && ! mono_state.none_held())
        return;
    provider->note_stopped (this);
    // The last key up may belong to a voice that is not the current one. The current voice is what
    // sounds, so its sources must hear of the stop too.
    if (mono_state.is_mono() && mono_state.none_held() && ! current)
        if (auto* c = the_synth.get_voice (mono_state.get_current_voice()))
            provider->note_stopped (c);
}

void TheVoice::clear_note()
{
    if (! currentlyPlayingNote.isValid())
        return;
    clearCurrentNote();
    // A polyphonic voice that is already free has nothing more to give back. In mono the rest
    // still runs, so that mono_state hears that the voice was cleared.
    if (active.load() == free && ! mono_state.is_mono())
        return;

    // The channel's pressure goes with its last sounding voice.
    bool others_on_channel = false;
    for (auto* v : the_synth.voices)
        if (v != this && v->is_sounding() && v->midi_channel == midi_channel)
            others_on_channel = true;
    if (! others_on_channel && juce::isPositiveAndBelow (midi_channel - 1, 16))
    {
        // A channel pressure message with value 0, fed to the tables as if received: for channel 3
        // the bytes are 0xd2 and 0. The check above keeps the channel within 1 to 16, so the
        // status byte stays valid.
        const juce::uint8 no_pressure[] = { (juce::uint8) (0xd0 | (midi_channel - 1)), 0 };
        the_synth.channel_tables.take (no_pressure, 2);
    }

    // The exchange returns the state before, so a voice that was already free does not lower the
    // count a second time.
    if (active.exchange (free) != free)
        the_synth.playing_voices.fetch_sub (1);
    if (auto* provider = the_synth.provider.get())
        provider->voice_ended (this);
    mono_state.voice_cleared (index);
    kill_requested.store (false);
}

void TheVoice::kill()
{
    // Only a flag, so any thread may ask: the audio thread silences and
    // clears the voice at its next render. A free voice has nothing to kill.
    if (is_sounding())
        kill_requested.store (true);
}

void TheVoice::notePressureChanged()
{
    if (auto* provider = the_synth.provider.get())
        provider->note_pressure_changed (this);
}

void TheVoice::notePitchbendChanged()
{
    // Only the modulation sources learn of the bend here. The sounding pitch takes its bend from
    // the synthesiser's channel bend in form_pitch.
    if (auto* provider = the_synth.provider.get())
        provider->note_pitchbend_changed (this);
}

void TheVoice::noteTimbreChanged()
{
    if (auto* provider = the_synth.provider.get())
        provider->note_timbre_changed (this);
}

void TheVoice::noteKeyStateChanged()
{
    if (auto* provider = the_synth.provider.get())
        provider->note_key_state_changed (this);
}

//==============================================================================
float TheVoice::update_pitch (bool at_note_start) noexcept
{
    return form_pitch (at_note_start, the_synth.get_channel_bend (midi_channel), the_synth.get_glide_range(),
                       the_synth.get_master_bend(), the_synth.get_pitchbend_range());
}

float TheVoice::form_pitch (bool at_note_start, float channel_bend, float glide_range, float master_bend,
                            float bend_range) noexcept
{
    // base_note keeps the note as played; the limit to 1..120 applies to a copy, before the bends,
    // which may take the pitch past it. Note 60 with channel bend 0.5 over a range of 48 gives 84,
    // and master bend -1 over a range of 2 makes it 82.
    if (at_note_start)
        base_note = (float) currentlyPlayingNote.initialNote;
    const float note = juce::jlimit (1.0f, 120.0f, base_note);
    float p = note + channel_bend * glide_range;
    if (mono_state.is_mono())
    {
        // Each mono voice reports its own pitch, but the current one plays the glide's value in
        // its place. Master bend is added afterwards, so it acts at once and is not smoothed by
        // the glide.
        mono_state.set_voice_pitch (index, p);
        if (is_mono_current())
            p = (float) mono_state.next_glide_value();
    }
    const float pitch = p + master_bend * bend_range;
    osc->set_pitch (pitch);
    return pitch;
}

inline void TheVoice::refresh_pitch (bool in_pass) noexcept
{
    const auto* key = in_pass ? the_synth.get_pass_pitch() : nullptr;
    if (key == nullptr)
    {
        follow_strip_pitch (update_pitch (false));
        pitch_generation = 0;
        return;
    }
    // Formed from the same key and channel bend, with nothing else moved,
    // the pitch stands.
    const float bend = the_synth.get_channel_bend (midi_channel);
    const auto generation = the_synth.get_pitch_generation();
    // Compares bits, not values: +0 and -0 count as different, and a NaN equals itself instead of
    // forcing a new pitch each time.
    const bool same_bend = std::bit_cast<std::uint32_t> (bend) == std::bit_cast<std::uint32_t> (pitch_bend);
    if (generation == pitch_generation && same_bend && osc->pitch_holds())
        return;
    // The tuning comes from the same key as the bends, so the oscillator and the strip follow one
    // set of readings for the whole pass.
    follow_strip_pitch (form_pitch (false, bend, key->glide_range, key->master_bend, key->bend_range), key->tune);
    pitch_bend = bend;
    pitch_generation = generation;
}

inline float TheVoice::fx_send() const noexcept
{
    return the_synth.is_fx_on() ? voice_param_value (fx1_wet, slots.fx1_wet) : 0.0f;
}

inline void TheVoice::update_bus_gains (float send) noexcept
{
    // The dry gain stays at 1 whatever the send is: the effects bus gets a copy on top and is not
    // crossfaded with the dry signal.
    dry_gain_l.assign (1.0f);
    dry_gain_r.assign (1.0f);
    fx_gain_l.assign (send);
    fx_gain_r.assign (send);
}

inline void TheVoice::update_gains (float send, float amount) noexcept
{
    // While a ramp still moves, resting.gains is false and the values are assigned again each
    // sub-block. Once all five rest, an equal send and amount skip everything, and the routing
    // flags below keep their last answer.
    if (resting.gains && send == resting.send && amount == resting.amount)
        return;
    update_bus_gains (send);
    env_amount_ramp.assign (amount);
    resting.gains = resting_ramp (dry_gain_l) && resting_ramp (dry_gain_r) && resting_ramp (fx_gain_l)
                    && resting_ramp (fx_gain_r) && resting_ramp (env_amount_ramp);
    resting.send = send;
    resting.amount = amount;
    resting.dry_silent = settled_at (dry_gain_l, dry_gain_r, 0.0f);
    resting.dry_unit = settled_at (dry_gain_l, dry_gain_r, 1.0f);
    resting.fx_silent = settled_at (fx_gain_l, fx_gain_r, 0.0f);
    resting.fx_unit = settled_at (fx_gain_l, fx_gain_r, 1.0f);
}

inline StereoBuffer& TheVoice::render_chain (int n) noexcept
{
    // The oscillator section's own buffer carries the voice's signal on.
    osc->render (n);
    auto& buffer = osc->get_output();
    // Without a signal the buffer may still hold older samples. It is cleared rather than skipped,
    // because the filter strip below may still run on it.
    if (! osc->rendered_signal())
        buffer.clear (n);

    // The switch as its generation was read (again when that changed).
    const auto& readings = the_synth.get_shared_readings();
    const auto generation = readings.generation (SharedReadings::switch_group);
    if (generation == 0 || generation != switches_generation)
    {
        // The switch is on strictly above 0.5. A generation of 0 does not count as a match, so the
        // switch is then read each time.
        filter_on_now = readings.value01 (slots.fil_on, fil_on) > 0.5f;
        switches_generation = generation;
    }
    const bool filter_on = filter_on_now;
    if (! filter_on && resting.filter_off)
        return buffer;
    fil_on_ramp.assign (filter_on ? 1.0f : 0.0f);
    // The section's gain fades with the strip's switch (to 1 when off), so
    // that switching never jumps in level; off and settled, the buffer
    // passes unchanged.
    fil_gain_ramp.assign (filter_on ? std::exp2 (voice_param_value (fil_gain, slots.fil_gain)) : 1.0f);
    // Set only when the switch is off and both fades have ended, so that the next sub-block can
    // return before touching the ramps. During a fade-out the strip keeps running.
    resting.filter_off = ! filter_on && resting_ramp (fil_on_ramp) && resting_ramp (fil_gain_ramp);
    if (! (filter_on || fil_on_ramp.isSmoothing() || fil_gain_ramp.isSmoothing()))
        return buffer;

    fil_mix_ramp.assign (voice_param_value (fil_chain_mix, slots.fil_chain_mix));
    auto* l = buffer.left.data;
    auto* r = buffer.right.data;
    const bool settled = ! fil_on_ramp.isSmoothing() && ! fil_mix_ramp.isSmoothing() && ! fil_gain_ramp.isSmoothing();
    if (settled && fil_on_ramp.getCurrentValue() * fil_mix_ramp.getCurrentValue() == 1.0f)
    {
        // Fully wet: the dry part is 0 x dry, so the strip runs on the
        // section's buffer itself. Only a zero's sign may differ, which the
        // buses (cleared to +0) cannot show.
        if (fil_chain != nullptr)
        {
            fil_chain->set_frequency (strip_frequency);
            fil_chain->process (buffer, n, 1.0f, filter_on);
        }
        // The gain parameter is a power of two: 0 gives 1, 1 gives 2 and -1 gives 0.5. At exactly
        // 1 the multiplication is skipped.
        const float k = fil_gain_ramp.getCurrentValue();
        if (k != 1.0f)
            for (int i = 0; i < n; ++i)
            {
                l[i] *= k;
                r[i] *= k;
            }
        return buffer;
    }

    // The strip works on a copy, so the section's buffer still holds the dry signal for the mix.
    // filter_buffer is made for 32 samples, which bounds n.
    copy_channel (filter_buffer.left, buffer.left, n);
    copy_channel (filter_buffer.right, buffer.right, n);
    if (fil_chain != nullptr)
    {
        // Every sub-block the strip runs, its blocks take the note's frequency
        // first (a block inserted mid-note has had no note start).
        fil_chain->set_frequency (strip_frequency);
        fil_chain->process (filter_buffer, n, 1.0f, filter_on);
    }

    const auto* fl = filter_buffer.left.data;
    const auto* fr = filter_buffer.right.data;
    if (settled)
    {
        // With g = 0.25, a wet sample of 0.8, a dry one of 0.4 and k = 2, the result is (0.2 +
        // 0.3) x 2 = 1.0.
        const float g = fil_on_ramp.getCurrentValue() * fil_mix_ramp.getCurrentValue();
        const float k = fil_gain_ramp.getCurrentValue();
        for (int i = 0; i < n; ++i)
        {
            l[i] = (g * fl[i] + (1.0f - g) * l[i]) * k;
            r[i] = (g * fr[i] + (1.0f - g) * r[i]) * k;
        }
        return buffer;
    }
    for (int i = 0; i < n; ++i)
    {
        // One step of each ramp serves both channels. Stepping once per channel would run the
        // fades at double speed and pull left and right apart.
        const float g = fil_on_ramp.getNextValue() * fil_mix_ramp.getNextValue();
        l[i] = g * fl[i] + (1.0f - g) * l[i];
        r[i] = g * fr[i] + (1.0f - g) * r[i];
    }
    for (int i = 0; i < n; ++i)
    {
        const float k = fil_gain_ramp.getNextValue();
        l[i] *= k;
        r[i] *= k;
    }
    return buffer;
}

void TheVoice::renderNextBlock (juce::AudioBuffer<float>&, int, int n)
{
    auto* provider = the_synth.provider.get();
    // The synthesiser's pass usually did both for every voice it renders.
    const bool in_pass = the_synth.take_voice_prepared (this);
    // Outside a pass the voice does its own preparation, sources first and then the registry's
    // tick, before render reads any modulated value.
    if (! in_pass)
    {
        if (provider != nullptr)
            provider->before_voice_block (this, n);
        if (auto* registry = the_synth.param_registry.get())
            registry->tick_voice_modulation (this, n);
    }
    render (n, in_pass);
    if (provider != nullptr)
        provider->after_voice_block (this, n);
    // Here a finished release frees the voice. It comes after after_voice_block, so the sources
    // complete the block while the note is still there.
    if (amp_envelope.stage == AnalogADSR::stage_idle)
        clear_note();
}

inline void TheVoice::add_voice_signal (StereoBuffer& bus, const StereoBuffer& signal, ParamRamp& gain_l,
                                        ParamRamp& gain_r, bool unit, int n) noexcept
{
    // Unit gains are settled, so their ramps need no steps here and leaving them untouched loses
    // nothing.
    if (envelope_held && unit)
    {
        // The held note at unit gains, both channels in one pass.
        if (n == full_sub_block)
            add_scaled_pair<full_sub_block> (bus.left.data, bus.right.data, signal.left.data, signal.right.data,
                                             held_envelope);
        else
            add_scaled_pair (bus.left.data, bus.right.data, signal.left.data, signal.right.data, held_envelope, n);
        return;
    }
    add_channel (bus.left.data, signal.left.data, gain_l, n);
    add_channel (bus.right.data, signal.right.data, gain_r, n);
}

inline void TheVoice::render (int n, bool in_pass) noexcept
{
    // envelope_block has 32 entries and a longer n would write past it. Samples beyond 32 are not
    // rendered, so callers must split longer blocks.
    n = juce::jlimit (0, (int) std::size (envelope_block), n);
    if (kill_requested.load (std::memory_order_relaxed))
    {
        // clear_note returns early when the note is no longer valid, so the state and the count
        // are settled again below; after a full clear the exchange finds the voice free and
        // changes nothing.
        clear_note();
        if (active.exchange (free) != free)
            the_synth.playing_voices.fetch_sub (1);
        kill_requested.store (false);
        return;
    }

    // begin_render already formed the pitch if it ran for this same length. The refresh comes
    // before the mono return below, so a voice that is not current still reports its pitch to
    // mono_state.
    if (begun_length != n)
        refresh_pitch (in_pass);
    begun_length = 0;
    if (mono_state.is_mono() && ! is_mono_current())
        return;

    const auto& voice_buffer = render_chain (n);
    // Must come before the envelope, which reads the amount ramp set here, and before the routing
    // by the resting flags.
    update_gains (fx_send(), amp_envelope.amount);

    // The envelope times its amount and the voice gain, per sample. A held
    // sustain with a settled amount is one value (its steps change nothing).
    envelope_held = amp_envelope.stage == AnalogADSR::stage_sustain && ! env_amount_ramp.isSmoothing();
    if (envelope_held)
    {
        // One value stands for the whole sub-block: sustain 0.8 x amount 0.5 x voice gain 0.25
        // gives 0.1. The block is not filled, so add_channel must look at envelope_held before it
        // reads envelope_block.
        const float a = env_amount_ramp.getNextValue();
        const float e = (float) amp_envelope.sustain;
        amp_envelope.output = amp_envelope.sustain;
        held_envelope = e * a * voice_gain;
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const float a = env_amount_ramp.getNextValue();
            envelope_block[i] = amp_envelope.next_sample() * a * voice_gain;
        }
    }

    // A bus the voice sends nothing to (both gains settled at 0) is left
    // alone. The ramps have not moved since update_gains looked at them.
    if (! resting.dry_silent)
        add_voice_signal (the_synth.get_dry_bus(), voice_buffer, dry_gain_l, dry_gain_r, resting.dry_unit, n);
    if (! resting.fx_silent)
        add_voice_signal (the_synth.get_fx_bus(), voice_buffer, fx_gain_l, fx_gain_r, resting.fx_unit, n);
}

void TheVoice::begin_render (int n) noexcept
{
    // Reset first, so that an early return leaves no length from an earlier call for render to
    // match. Mono voices stop here and form their pitch in render.
    begun_length = 0;
    n = juce::jlimit (0, (int) std::size (envelope_block), n);
    if (n == 0 || kill_requested.load (std::memory_order_relaxed) || mono_state.is_mono())
        return;
    // The pitch must be set on the section before its part of the render begins.
    refresh_pitch (true);
    begun_length = n;
    osc->begin_render (n);
}

void TheVoice::end_pass() noexcept
{
    begun_length = 0;
    osc->end_pass();
}

void TheVoice::add_channel (float* __restrict bus, const float* __restrict signal, ParamRamp& gain, int n) noexcept
{
    if (envelope_held)
    {
        // One envelope value for the whole sub-block; a settled unit gain
        // leaves the product as it is.
        const float e = held_envelope;
        if (gain.isSmoothing())
        {
            for (int i = 0; i < n; ++i)
                bus[i] += gain.getNextValue() * (e * signal[i]);
            return;
        }
        const float g = gain.getCurrentValue();
        // A settled gain of 0 adds nothing, and its ramp is at rest, so returning without stepping
        // it loses nothing.
        if (g == 0.0f)
            return;
        if (g == 1.0f)
        {
            for (int i = 0; i < n; ++i)
                bus[i] += e * signal[i];
            return;
        }
        for (int i = 0; i < n; ++i)
            bus[i] += g * (e * signal[i]);
        return;
    }

    // Filled by render for this same sub-block, one value per sample with amount and voice gain
    // already included, so just the bus gain is left to apply.
    const float* __restrict envelope = envelope_block;
    if (! gain.isSmoothing())
    {
        const float g = gain.getCurrentValue();
        if (g == 0.0f)
            return;
        for (int i = 0; i < n; ++i)
            bus[i] += g * (envelope[i] * signal[i]);
        return;
    }
    for (int i = 0; i < n; ++i)
        bus[i] += gain.getNextValue() * (envelope[i] * signal[i]);
}

} // namespace vlmk
