/*
 * Drives the voices through each sub-block and blends a dry and an effects bus into the output.
 * Other threads leave atomics behind, and begin_block acts on them before anything renders. Each
 * pass of voices is bracketed by voices_prepared, which takes the readings the voices share and
 * starts their oscillators, and voices_rendered, which gives them back. mix_fx then runs the
 * effects strip on its bus and crossfades. When too many voices sound, needs_steal and
 * pick_voice_to_steal decide whether one must go and which.
 */
#include "engine/the_synth.h"

#include "blocks/block_chain.h"
#include "blocks/block_chain_def.h"
#include "blocks/voice_block.h"
#include "core/logging.h"
#include "core/to_string.h"
#include "engine/osc_section.h"
#include "engine/the_voice.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "samples/nmf_set.h"

#include <cstring>

namespace vlmk {

// Both sample slots start on the shared default, so a note can start before set_osc_sample has
// published anything. The mono record gets room for at least one voice, even for a voice count of
// 0.
TheSynth::TheSynth (const SynthServices& s)
    : Synth (s.voice_count, s.block_size, s.provider, s.param_registry),
      services (s),
      mono_state (juce::jmax (1, s.voice_count), this),
      osc_sample_1 (shared_default_wt4_sample()),
      osc_sample_2 (shared_default_wt4_sample()),
      dry_bus (std::make_shared<StereoBuffer> (default_block_size)),
      fx_bus (std::make_shared<StereoBuffer> (default_block_size))
{
    model = s.mod_host;
    track_after_midi_strip = false;
    mono_mode = get_param ("mono_mode");
    porta_mode = get_param ("porta_mode");
    legato_time = get_param ("legato_time");
    fx1_on = get_param ("fx1_on");
    fx1_mix = get_param ("fx1_mix");
    the_voices.ensureStorageAllocated (voice_count);
    steal_candidates.reserve ((size_t) voice_count);
}

TheSynth::~TheSynth()
{
    disconnect_all();
    // The voices go first, while the chains, buses and mono record they
    // point into still exist (the framework would delete them last).
    voices.clear();
    // This list holds plain pointers to voices the framework owns, so it is emptied before they
    // are deleted.
    the_voices.clear();
    clearVoices();
}

//==============================================================================
void TheSynth::create_voices()
{
    // Counts up from the voices already there, so a second call adds none. Both lists grow
    // together, which lets get_the_voice look a voice up by its index.
    while (voices.size() < voice_count)
    {
        auto* voice = new TheVoice (*this);
        add_voice (voice);
        the_voices.add (voice);
        voice->set_cpu_mode (cpu_mode.load());
        voice->update_master_tune();
        steal_candidates.reserve ((size_t) voices.size());
    }
    // One slot per voice, sized here so that the audio thread only writes by index and never
    // resizes.
    pass_oscs.resize ((size_t) voices.size());
    begun_voices.resize ((size_t) voices.size());
    rebuild_osc_chains();
    rebuild_fil_chains();
}

void TheSynth::rebuild_osc_chains()
{
    // Without a definition or a strip the voices keep the chains they have.
    if (services.chain_defs == nullptr || services.osc_strip == nullptr || services.chain_defs->get_osc_def() == nullptr)
        return;
    for (auto* voice : the_voices)
        voice->set_osc_chain (services.chain_defs->get_osc_def()->make_chain (services.osc_strip, voice,
                                                                               services.block_host));
}

void TheSynth::rebuild_fil_chains()
{
    if (services.chain_defs == nullptr || services.fil_strip == nullptr
        || services.chain_defs->get_filter_def() == nullptr)
        return;
    for (auto* voice : the_voices)
        voice->set_fil_chain (services.chain_defs->get_filter_def()->make_chain (services.fil_strip, voice,
                                                                                  services.block_host));
}

void TheSynth::set_cpu_mode (int mode)
{
    // Stored as well as passed on, because create_voices gives the stored mode to voices made
    // later.
    cpu_mode.store (mode);
    for (auto* voice : the_voices)
        voice->set_cpu_mode (mode);
}

void TheSynth::set_osc_sample (std::shared_ptr<const NMFSet> set)
{
    // The builder calls back with the finished sample. Only slot 1 is replaced, and until then
    // notes go on starting with the previous one.
    osc_sample_builder.build (std::move (set), [this] (std::shared_ptr<const Wt4Sample> s) { osc_sample_1.store (s); });
}

double TheSynth::get_sample_length (int slot) const
{
    // A slot number other than 1 or 2 gives null and so ends in the error line and 1.0, like an
    // empty slot.
    auto sample = slot == 1 ? osc_sample_1.load() : slot == 2 ? osc_sample_2.load() : nullptr;
    if (sample == nullptr)
    {
        log_static_error (to_string ("Cant determine length of sample", slot, "as it does not exist"));
        return 1.0;
    }
    return sample->get_length();
}

void TheSynth::reset_voices()
{
    // Requests raised several times before the next sub-block merge into one reset.
    reset_requested.store (true);
}

//==============================================================================
juce::Array<float> TheSynth::get_voice_play_positions() const
{
    juce::Array<float> positions;
    for (auto* voice : the_voices)
        positions.add (voice->get_play_position());
    return positions;
}

bool TheSynth::is_voice_active (int i) const noexcept
{
    auto* voice = get_voice (i);
    return voice != nullptr && voice->is_sounding();
}

bool TheSynth::is_voice_audible (int i) const noexcept
{
    if (! is_voice_active (i))
        return false;
    // In mono mode several voices can be active while one carries the phrase: with phrase_voice at
    // 2, voice 3 reports false even if it is active.
    if (! mono.load (std::memory_order_relaxed))
        return true;
    return phrase_voice.load (std::memory_order_relaxed) == i;
}

TheVoice* TheSynth::get_the_voice (int i) const noexcept
{
    return juce::isPositiveAndBelow (i, the_voices.size()) ? the_voices.getUnchecked (i) : nullptr;
}

std::shared_ptr<BlockChain> TheSynth::first_voice_osc_chain() const
{
    auto* voice = get_the_voice (0);
    return voice != nullptr ? voice->get_osc_chain() : nullptr;
}

std::shared_ptr<BlockChain> TheSynth::first_voice_fil_chain() const
{
    auto* voice = get_the_voice (0);
    return voice != nullptr ? voice->get_fil_chain() : nullptr;
}

//==============================================================================
void TheSynth::take_pitch_key() noexcept
{
    const PitchKey key { get_master_bend(), get_pitchbend_range(), get_glide_range(), get_master_tune(),
                         shared_readings.generation (SharedReadings::pitch_group) };
    // Zero readings mark a pass without a usable key, so a valid key always differs from the empty
    // one stored below.
    pass_pitch_valid = ! mono_state.is_mono() && key.readings != 0;
    if (! pass_pitch_valid)
    {
        // No valid key matches this one: the next valid pass starts a new generation.
        pitch_key = {};
        return;
    }
    // An unchanged key keeps its generation, so a pitch formed under that number still holds. The
    // comparison is by bits: 0.0 and -0.0 count as a change.
    if (key == pitch_key)
        return;
    pitch_key = key;
    // The counter wraps from its largest value to 0, which is skipped so that 0 can never be a
    // generation in use.
    if (++pitch_generation == 0)
        pitch_generation = 1;
}

void TheSynth::voices_prepared (Voice* const* pass, int count, int n)
{
    // The readings come first, because the pitch key includes their generation.
    shared_readings.take();
    take_pitch_key();
    int oscs = 0;
    for (int i = 0; i < count; ++i)
    {
        // Finds the TheVoice behind the base pointer and skips a voice that is not in this list.
        // The bound on oscs keeps the writes below inside the arrays.
        auto* voice = get_the_voice (pass[i]->get_index());
        if (voice == nullptr || voice != pass[i] || oscs >= (int) pass_oscs.size())
            continue;
        // A silent oscillator begins nothing (a voice outside a pass has
        // nothing begun).
        auto& iris = voice->get_osc().get_iris();
        if (iris.is_silent_note())
            continue;
        voice->begin_render (n);
        begun_voices[(size_t) oscs] = voice;
        // Both arrays are filled without gaps and share an index: of five voices with one silent,
        // entries 0 to 3 are used.
        pass_oscs[(size_t) oscs++] = &iris;
    }
    begun_count = oscs;
    // Runs only after every oscillator in the list has begun its render.
    IrisOsc::run_modulators (pass_oscs.data(), oscs);
}

void TheSynth::voices_rendered (Voice* const*, int)
{
    // From here until the next voices_prepared, get_pass_pitch returns null.
    shared_readings.release();
    pass_pitch_valid = false;
    // Only a voice that began its render can have one left over.
    for (int i = 0; i < begun_count; ++i)
        begun_voices[(size_t) i]->end_pass();
    begun_count = 0;
}

void TheSynth::prepare_hook (double rate)
{
    // Cleared first, so that a strip that no longer has an arpeggiator block leaves none behind
    // from an earlier prepare. If there are several, the first one counts.
    arp_block = nullptr;
    if (services.midi_chain != nullptr)
    {
        const auto arps = services.midi_chain->blocks_of_type ("MidiArp");
        if (! arps.isEmpty())
            arp_block = arps.getFirst();
    }
    for (auto* voice : voices)
        voice->amp_envelope.sample_rate = rate;
    mono_state.prepare (rate);
    update_master_tune();
    fx_mix_ramp.reset_for (rate, fx_mix_ramp_seconds);
    if (services.fx_chain != nullptr)
    {
        services.fx_chain->set_sample_rate (rate);
        services.fx_chain->reset();
    }
}

void TheSynth::update_master_tune()
{
    for (auto* voice : the_voices)
        voice->update_master_tune();
}

bool TheSynth::arp_active()
{
    // A strip that is switched off overrules the block's own switch.
    if (arp_block == nullptr || services.midi_chain == nullptr || ! services.midi_chain->is_switched_on())
        return false;
    return arp_block->in_use.load (std::memory_order_relaxed) && arp_block->is_on();
}



//==============================================================================
void TheSynth::carry_out_requests() noexcept
{
    // Reads and clears the flag in one step, so a request that arrives while the voices are being
    // killed stays raised for the next sub-block.
    if (! reset_requested.exchange (false))
        return;
    for (auto* voice : voices)
        voice->kill();
    mono_state.clear();
    if (auto chain = first_voice_osc_chain())
        chain->reset();
    if (auto chain = first_voice_fil_chain())
        chain->reset();
}

void TheSynth::begin_block (StereoBuffer&, juce::MidiBuffer&, int)
{
    carry_out_requests();

    const bool mono_on = mono_mode != nullptr && mono_mode->get_value01() > 0.5f;
    if (mono_on != mono_state.is_mono())
    {
        // The voices are killed before the mode changes, so that no note started in one mode plays
        // on in the other.
        for (auto* voice : voices)
            voice->kill();
        mono_state.set_mono (mono_on);
    }
    if (legato_time != nullptr)
        mono_state.set_glide_time ((double) legato_time->get_modulated_value());
    mono_state.set_porta (porta_mode != nullptr && porta_mode->get_value01() > 0.5f);
    fx_on.store (fx1_on != nullptr && fx1_on->get_value01() > 0.5f, std::memory_order_relaxed);
}

void TheSynth::clear_buses (int n)
{
    // The voices add into the buses, so the frames about to be rendered must start at zero.
    if (n <= 0)
        return;
    dry_bus->clear (n);
    fx_bus->clear (n);
}

float TheSynth::fx_mix_target() const noexcept
{
    const float mix = fx1_mix != nullptr ? fx1_mix->get_modulated_value() : 0.0f;
    const float on = fx1_on != nullptr ? fx1_on->get_value01() : 0.0f;
    // A mix of 0.4 gives 0.4 with the switch at 1 and 0 with it at 0, so switching the effects
    // fades them through the ramp instead of cutting them.
    return mix * on;
}

void TheSynth::mix_fx (StereoBuffer& output, int n)
{
    // The strip runs whatever the mix is, even when only the dry bus is heard.
    if (services.fx_chain != nullptr)
        services.fx_chain->process (*fx_bus, n, 1.0f);
    fx_mix_ramp.assign (fx_mix_target());
    if (fx_mix_ramp.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            // One ramp step per frame, shared by left and right to keep the channels balanced. At
            // g = 0.25 the output is a quarter effects and three quarters dry.
            const float g = fx_mix_ramp.getNextValue();
            output.left.data[i] = g * fx_bus->left.data[i] + (1.0f - g) * dry_bus->left.data[i];
            output.right.data[i] = g * fx_bus->right.data[i] + (1.0f - g) * dry_bus->right.data[i];
        }
    }
    else if (fx_mix_ramp.getCurrentValue() == 0.0f)
    {
        // The effects mixed out: the dry bus as it is (a buffer of its own).
        std::memcpy (output.left.data, dry_bus->left.data, sizeof (float) * (size_t) n);
        std::memcpy (output.right.data, dry_bus->right.data, sizeof (float) * (size_t) n);
    }
    else
    {
        StereoBuffer::mix (output, *fx_bus, *dry_bus, fx_mix_ramp.getCurrentValue(),
                           1.0f - fx_mix_ramp.getCurrentValue(), n);
    }
    if (mono_state.is_mono())
        mono_state.advance (n);
}

//==============================================================================
bool TheSynth::needs_steal()
{
    // Within the limit no count of voices being stolen can exceed it: the
    // voices need no look.
    const int playing = playing_voices.load (std::memory_order_relaxed);
    if (playing <= max_sounding)
        return false;
    int being_stolen = 0;
    for (auto* voice : voices)
        if (voice->is_being_stolen())
            ++being_stolen;
    // Voices already fading out do not count against the limit: 10 playing with 2 being stolen
    // leaves 8, which is allowed, while 11 with 2 leaves 9 and asks for another steal.
    return playing - being_stolen > max_sounding;
}

Voice* TheSynth::pick_voice_to_steal (Voice* excluded)
{
    // Candidates by age, oldest first (insertion into the reserved list).
    steal_candidates.clear();
    const bool mono_on = mono_state.is_mono();
    for (auto* voice : voices)
    {
        // A voice in fast release is already on its way out, and picking it again would free
        // nothing more.
        if (! voice->isActive() || voice == excluded || voice->amp_envelope.fast_release)
            continue;
        // The one voice that sounds in mono mode is never taken from it.
        if (mono_on && mono_state.is_current (voice->get_index()))
            continue;
        // Walks back past voices that started later: start times 30, 10, 20 end up as 10, 20, 30.
        // Equal times keep the voice order.
        auto pos = steal_candidates.end();
        while (pos != steal_candidates.begin() && (*(pos - 1))->noteOnTime > voice->noteOnTime)
            --pos;
        // The capacity test keeps the insertion from allocating on the audio thread.
        if (steal_candidates.size() < steal_candidates.capacity())
            steal_candidates.insert (pos, voice);
    }
    if (steal_candidates.empty())
        return nullptr;

    Voice* low = nullptr;
    Voice* top = nullptr;
    for (auto* voice : steal_candidates)
    {
        // A note held only by the pedal still counts here, so it can be the protected lowest or
        // highest.
        if (voice->get_note().keyState == juce::MPENote::off)
            continue;
        const int note = voice->get_note().initialNote;
        if (low == nullptr || note < low->get_note().initialNote)
            low = voice;
        if (top == nullptr || note > top->get_note().initialNote)
            top = voice;
    }
    // A single held note is both lowest and highest, and is then treated as the lowest.
    if (top == low)
        top = nullptr;

    auto unprotected = [&] (const Voice* v) { return v != low && v != top; };
    auto choose = [&]() -> Voice*
    {
        // Three searches, each oldest first: released voices, then those held only by the pedal,
        // then any unprotected one. With keys 40, 52 and 64 down, 52 goes. With only 40 and 64
        // left, 64 goes and the lowest note stays longest.
        for (auto* voice : steal_candidates)
            if (unprotected (voice) && voice->get_note().keyState == juce::MPENote::off)
                return voice;
        for (auto* voice : steal_candidates)
        {
            const auto key = voice->get_note().keyState;
            if (unprotected (voice) && key != juce::MPENote::keyDown && key != juce::MPENote::keyDownAndSustained)
                return voice;
        }
        for (auto* voice : steal_candidates)
            if (unprotected (voice))
                return voice;
        return top != nullptr ? top : low;
    };
    auto* victim = choose();

    // A held voice that does not render never runs its envelope, so a fade
    // would never end and the voice would stay taken: it is freed now.
    if (victim != nullptr && ! mono_state.renders (victim->get_index()))
    {
        // clear_note belongs to TheVoice, so the victim is looked up by index and checked to be
        // the same object.
        if (auto* the_voice = get_the_voice (victim->get_index()); the_voice == victim)
        {
            the_voice->clear_note();
            return nullptr;
        }
    }
    return victim;
}

} // namespace vlmk
