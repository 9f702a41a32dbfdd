/*
 * Turns a phase running from 0 to 1 into a modulation value by looking it up in an editable curve.
 * LFOPhasor keeps the phases, in voice slots plus one shared slot; ModSrcCFO shifts a phase by the
 * strip's offset block, reads the curve, centres the result when bipolar and sends it through the
 * output strip. before_block fixes the switches, tempo, curve and offset parameters for the block,
 * the voice calls then move the phases, and after_block takes the display value before it ends
 * that state. In between, values are cached per voice and dropped once a note event or voice block
 * makes them old; outside a block they are computed live.
 */
#include "modulation/mod_src_cfo.h"

#include <bit>
#include <cmath>

#include "modulation/mod_source_services.h"
#include "modulation/mod_src_midi.h"
#include "modulation/mod_src_registry.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "core/ids.h"
#include "modulation/synth.h"

namespace vlmk {

//==============================================================================
namespace {

std::shared_ptr<Playhead> playhead_of (const Synth& synth)
{
    return synth.model != nullptr ? synth.model->get_playhead() : nullptr;
}

// Null when the synth has no registry, so code that keeps the result has to test it before use.
std::shared_ptr<PluginParam> param_of (const Synth& synth, const juce::String& id)
{
    return synth.param_registry != nullptr ? synth.param_registry->get_param (id) : nullptr;
}

} // namespace

LFOPhasor::LFOPhasor (const Synth& s,
                      std::shared_ptr<PluginParam> bpm, std::shared_ptr<PluginParam> rate,
                      std::shared_ptr<PluginParam> sync, std::shared_ptr<PluginParam> poly_param,
                      std::shared_ptr<PluginParam> retrig_param, std::shared_ptr<PluginParam> loops_param)
    : synth (s),
      mono_mode (s.mono),
      bpm_sync (std::move (bpm), std::move (rate), std::move (sync), playhead_of (s)),
      poly (std::move (poly_param)),
      retrig (std::move (retrig_param)),
      loops (std::move (loops_param))
{
}

// The fallback stands in for a missing parameter: retrigger and looping count as on without one.
bool LFOPhasor::switch_on (const std::shared_ptr<PluginParam>& param, bool fallback)
{
    return param != nullptr ? param->is_on() : fallback;
}

bool LFOPhasor::loops_on() const noexcept
{
    if (in_block.load (std::memory_order_relaxed))
        return block_loops.load (std::memory_order_relaxed);
    return switch_on (loops, true);
}

// Must run before any phase moves in the block, because get_increment and loops_on switch to the
// values kept here. The flag goes up last, so that the reads above it are still live ones.
void LFOPhasor::begin_block() noexcept
{
    block_per_voice.store (read_per_voice(), std::memory_order_relaxed);
    block_loops.store (switch_on (loops, true), std::memory_order_relaxed);
    block_bpm = bpm_sync.get_bpm();
    // A division without routes is the same for every voice and can be read once. A routed one
    // leaves block_division at 0, which get_increment then never uses.
    block_division_shared = bpm_sync.division_param != nullptr && ! bpm_sync.is_division_routed();
    block_division = block_division_shared ? (double) bpm_sync.division_param->get_modulated_value() : 0.0;
    in_block.store (true, std::memory_order_relaxed);
}

void LFOPhasor::set_sample_rate (double rate) noexcept
{
    sample_rate = rate;
    bpm_sync.set_sample_rate (rate);
}

// Cycles per sample, by one of three routes: fully live outside a block, from the block's tempo
// and division when the division is unrouted, or from the block's tempo with the voice's own
// division.
double LFOPhasor::get_increment (const Voice* voice)
{
    double increment = 0.0;
    if (! in_block.load (std::memory_order_relaxed))
        increment = bpm_sync.get_rate_per_sample (voice);
    else if (block_division_shared)
        increment = bpm_sync.get_rate_per_sample_of (block_division, block_bpm);
    else
        increment = bpm_sync.get_rate_per_sample_at (voice, block_bpm);
    // Zero, negative, infinite and NaN rates all become 0, which advance takes as "hold the
    // phase".
    return std::isfinite (increment) && increment > 0.0 ? increment : 0.0;
}

// Without per-voice mode every voice reads the shared slot; a null voice reads it in either mode.
double LFOPhasor::get_phase (const Voice* voice) const
{
    const int slot = (voice != nullptr && is_per_voice()) ? slot_of (voice) : shared_slot;
    return slots[(size_t) slot].phase.load (std::memory_order_relaxed);
}

bool LFOPhasor::is_slot_running (int slot) const
{
    // The shared slot's own flag is not consulted: it counts as running whenever the phases are
    // not per voice, even after a one-shot has reached its end.
    slot = clamp_slot (slot);
    if (slot == shared_slot)
        return ! is_per_voice();
    return slots[(size_t) slot].running.load (std::memory_order_relaxed);
}

// The phrase voice in mono mode, null otherwise. Callers use null to mean that no single voice
// speaks for the source.
Voice* LFOPhasor::get_mono_voice() const
{
    if (! synth.mono.load (std::memory_order_relaxed))
        return nullptr;
    return synth.get_voice (synth.phrase_voice.load (std::memory_order_relaxed));
}

// Moves one slot by n samples. With an increment of 0.01 and n = 64, a phase of 0.5 reaches 1.14;
// looping wraps it to 0.14, a one-shot stops at 1.0. A stopped slot keeps its phase but still
// passes the range checks.
void LFOPhasor::advance (int slot, int n) noexcept
{
    auto& s = slots[(size_t) clamp_slot (slot)];
    double phase = s.phase.load (std::memory_order_relaxed);

    if (s.running.load (std::memory_order_relaxed))
    {
        const double increment = s.increment.load (std::memory_order_relaxed);
        if (increment > 0.0 && n > 0)
            phase += (double) n * increment;
    }

    if (! (phase >= 0.0))
        phase = 0.0;   // never NaN or below the cycle

    if (phase >= 1.0)
    {
        if (loops_on())
        {
            // fmod rather than a single subtraction, since a fast rate or a long block can cover
            // several cycles: 3.25 becomes 0.25.
            phase = std::fmod (phase, 1.0);
        }
        else
        {
            // Exactly 1.0 is the mark of a finished one-shot; note_started compares against it to
            // decide on a restart, so no other end value will do.
            phase = 1.0;
            s.running.store (false, std::memory_order_relaxed);
        }
    }
    s.phase.store (phase, std::memory_order_relaxed);
}

void LFOPhasor::note_started (Voice* voice)
{
    const bool per_voice = voice != nullptr && is_per_voice();
    const int slot = per_voice ? slot_of (voice) : shared_slot;
    // The shared phase takes the voice-less rate, so that one voice's modulation of the rate does
    // not steer the phase all voices read.
    const Voice* rate_voice = per_voice ? voice : nullptr;

    bool restart = switch_on (retrig, true);
    // With retrigger off, a note leaves a phase in mid-cycle alone. Only a one-shot that has run
    // out is rewound, or it would stay at its end for every later note.
    if (! restart && ! loops_on())
        restart = get_phase (voice) == 1.0;   // a finished one-shot starts again

    bool reset = restart;
    // In mono mode with a phrase voice set, only a note on that voice may rewind the phase. Notes
    // on other voices still set the slot running and refresh its increment below.
    if (synth.mono.load (std::memory_order_relaxed) && synth.phrase_voice.load (std::memory_order_relaxed) != -1)
        reset = restart && voice != nullptr && voice == get_mono_voice();

    auto& s = slots[(size_t) slot];
    if (reset)
        s.phase.store (0.0, std::memory_order_relaxed);
    s.running.store (true, std::memory_order_relaxed);
    s.increment.store (get_increment (rate_voice), std::memory_order_relaxed);
}

void LFOPhasor::before_voice_block (Voice* voice, int n)
{
    if (voice == nullptr || ! is_per_voice())
        return;
    const int slot = slot_of (voice);
    if (slot == shared_slot)
        return;   // a voice without a slot of its own
    // The increment is refreshed before the move, so a modulated rate acts on this very block.
    // Reads that follow see the phase at the block's end.
    slots[(size_t) slot].increment.store (get_increment (voice), std::memory_order_relaxed);
    advance (slot, n);
}

// Gives the same phases as calling before_voice_block for each voice in order, but reads the mode
// once and, with an unrouted division, the increment once.
void LFOPhasor::before_voices_block (Voice* const* voices, int count, int n)
{
    if (! in_block.load (std::memory_order_relaxed))
    {
        for (int i = 0; i < count; ++i)
            before_voice_block (voices[i], n);
        return;
    }
    if (! block_per_voice.load (std::memory_order_relaxed))
        return;
    // What get_increment gives every voice while the rate has no routes.
    const double shared_increment = block_division_shared ? get_increment (nullptr) : 0.0;
    for (int i = 0; i < count; ++i)
    {
        const Voice* voice = voices[i];
        if (voice == nullptr)
            continue;
        const int slot = slot_of (voice);
        if (slot == shared_slot)
            continue;
        slots[(size_t) slot].increment.store (block_division_shared ? shared_increment : get_increment (voice),
                                              std::memory_order_relaxed);
        advance (slot, n);
    }
}

void LFOPhasor::before_block (int n)
{
    auto& s = slots[(size_t) shared_slot];
    if (is_per_voice())
    {
        // In per-voice mode the shared slot rests and keeps its phase; the voices' slots move in
        // the voice calls instead.
        s.running.store (false, std::memory_order_relaxed);
        return;
    }
    // Set on every block, as the shared phase runs without notes. A finished one-shot is set
    // running too, but advance finds it at 1.0 or beyond and stops it there again.
    s.running.store (true, std::memory_order_relaxed);
    s.increment.store (get_increment (nullptr), std::memory_order_relaxed);
    advance (shared_slot, n);
}

void LFOPhasor::voice_ended (Voice* voice)
{
    // Only a per-voice phase stops with its voice. The shared one carries on for the other voices.
    if (is_per_voice())
        slots[(size_t) slot_of (voice)].running.store (false, std::memory_order_relaxed);
}

//==============================================================================
namespace {

const juce::Identifier cfo_type ("CFO");

} // namespace

ModSrcCFO::ModSrcCFO (juce::ValueTree t, juce::String n, const Synth& s)
    : IModSrc (n, s),
      owner (s),
      tree (t),
      output (s, *this),
      signals (tree)
{
    // Taken before ensure_src_index, so that it tells whether the tree arrived with an index. A
    // tree without one counts as new, and its parameters go back to their defaults below.
    const bool loaded = tree.hasProperty (MOD_SRC_INDEX);
    ensure_src_index (tree);

    if (! get_object_id (tree).startsWith ("CFO_"))
    {
        name = "CFO_" + juce::String (src_index);
        tree.setProperty (object_id, name, nullptr);
    }

    // Parameter ids are built from the index: source 2 reads "cfo2_BPM", "cfo2_RATE" and so on.
    const juce::String prefix = "cfo" + juce::String (src_index) + "_";
    static const char* const keys[] = { "BPM", "RATE", "SYNC", "POLY", "RETRIG", "LOOPS", "BIPOLAR" };

    if (! loaded)
        for (const auto* key : keys)
            if (auto param = param_of (owner, prefix + key))
                param->reset_to_default();

    for (int i = 0; i < 6; ++i)
        param_ids.add (prefix + keys[i]);
    reload_mseg (true);

    // An edit of the curve property builds a new table; changes to other properties are ignored
    // here. The callback captures this, which is why the destructor disconnects.
    signals._on_same_type_property_changed.connect (this, [this] (juce::ValueTree&, const juce::Identifier& property)
    {
        if (property == MSEG)
            reload_mseg (false);
    });

    // Has to exist before set_sample_rate at the end of the constructor, which passes the rate on
    // to it.
    phasor = std::make_shared<LFOPhasor> (owner,
                                          param_of (owner, prefix + "BPM"), param_of (owner, prefix + "RATE"),
                                          param_of (owner, prefix + "SYNC"), param_of (owner, prefix + "POLY"),
                                          param_of (owner, prefix + "RETRIG"), param_of (owner, prefix + "LOOPS"));
    bipolar_param = param_of (owner, prefix + "BIPOLAR");

    if (src_index >= 1 && src_index <= 3)
        if (const auto* services = ModSourceServices::of (owner))
            if (auto strip = services->get_mod_source_strip ("cfo" + juce::String (src_index)))
                output.set_strip (strip);
    output.set_bipolar (false);

    // Every block of the strip meets the source; the offset block answers
    // through set_offset_params.
    output.attach_source (*this);
    output.call_block_hook();

    // A rate of -1 means none is set yet; the source then waits for a later set_sample_rate call.
    if (const double rate = owner.sample_rate.load(); rate != -1.0)
        set_sample_rate (rate);
}

ModSrcCFO::~ModSrcCFO()
{
    disconnect_all();
}

juce::ValueTree ModSrcCFO::make_mseg_tree()
{
    auto t = make_tree_with_object_id (cfo_type);
    t.setProperty (MSEG, mseg_to_var (mseg_preset_sine()), nullptr);
    t.setProperty (SNAP, 8, nullptr);
    return t;
}

// Builds a complete new table and swaps it in, so a reader meets either the old curve or the new
// one, never a half-written mix. A tree without the property gets the default curve.
void ModSrcCFO::reload_mseg (bool)
{
    // The snapshot follows at the audio thread's next lookup; before the
    // source runs nobody reads it.
    const auto points = mseg_from_var (tree.getProperty (MSEG, mseg_to_var (mseg_default())));
    mseg.store (std::make_shared<const Shape> (points, table_size));
}

// Publishes the four parameters as one object, so a reader cannot pair a new mode with an old
// amount. The block is kept only while the count of attached blocks is exactly 1: a second,
// different block raises it to 2 and leaves the block null. Passing the held block again does not
// count.
void ModSrcCFO::set_offset_params (std::shared_ptr<const ILfoOffsetBlock> block, std::shared_ptr<PluginParam> mode,
                                   std::shared_ptr<PluginParam> offset, std::shared_ptr<PluginParam> on_switch)
{
    const auto held = offset_params.load();
    const auto* held_block = held != nullptr ? held->block.get() : nullptr;
    if (block != nullptr && block.get() != held_block)
        ++offset_blocks_attached;

    auto next = std::make_shared<LfoOffsetParams>();
    next->block = offset_blocks_attached == 1 ? std::move (block) : nullptr;
    next->mode = std::move (mode);
    next->amount = std::move (offset);
    next->on_switch = std::move (on_switch);
    offset_params.store (std::move (next));
}

void ModSrcCFO::update_mod_strip()
{
    output.clear_strip();
}

void ModSrcCFO::note_started (Voice* voice)
{
    phasor->note_started (voice);
    output.note_started (voice);
    // A note can rewind the shared phase, which all voices may be reading, so every cached value
    // is dropped and not just this voice's.
    cached.next();
}

void ModSrcCFO::note_stopped (Voice* voice)
{
    output.note_stopped (voice);
    cached.next();
}

void ModSrcCFO::voice_ended (Voice* voice)
{
    phasor->voice_ended (voice);
    // Voices end while the voices render: only the ended voice's value is
    // old. Renewing every value would run the other voices' strips again
    // within the block.
    cached.clear (cache_slot (voice));
}

// Slot for the value cache: the voice's index, the shared slot for no voice, or -1 for an index
// outside the slots. Callers take -1 as "compute without caching".
int ModSrcCFO::cache_slot (const Voice* voice) noexcept
{
    if (voice == nullptr)
        return LFOPhasor::shared_slot;
    const int index = voice->get_index();
    return index >= 0 && index < LFOPhasor::shared_slot ? index : -1;
}

void ModSrcCFO::before_voice_block (Voice* voice, int n)
{
    // The phase moves first and the cached value goes next, so that a read made while the strip
    // runs its own voice block finds the new phase.
    phasor->before_voice_block (voice, n);
    cached.clear (cache_slot (voice));
    // A block passed its polarity to the strip once, in before_block.
    if (! in_block.load (std::memory_order_relaxed))
        output.update_bipolar (bipolar_on());
    output.before_voice_block (voice, n);
}

void ModSrcCFO::before_voices_block (Voice* const* voices, int count, int n)
{
    if (! in_block.load (std::memory_order_relaxed))
    {
        for (int i = 0; i < count; ++i)
            ModSrcCFO::before_voice_block (voices[i], n);
        return;
    }
    // The phases, the values and the strip each keep to themselves, so each
    // may take all voices in turn; each keeps the voices' order.
    phasor->before_voices_block (voices, count, n);
    if (cached.has_values())
        for (int i = 0; i < count; ++i)
            cached.clear (cache_slot (voices[i]));
    output.before_voices_block (voices, count, n);
}

void ModSrcCFO::after_voice_block (Voice* voice, int n)
{
    output.after_voice_block (voice, n);
}

void ModSrcCFO::before_block (int n)
{
    // Order matters: old values and the last lookup go first, as the curve may have changed; then
    // the phasor and the views are fixed; only then does in_block send reads to them. The shared
    // phase moves before the strip's block starts.
    cached.next();
    last_lookup.store (no_lookup, std::memory_order_relaxed);
    phasor->begin_block();
    const bool bipolar = bipolar_on();
    view_bipolar.store (bipolar, std::memory_order_relaxed);
    view_shape.store (mseg.get_realtime(), std::memory_order_relaxed);
    view_offset.store (offset_params.get_realtime(), std::memory_order_relaxed);
    in_block.store (true, std::memory_order_relaxed);
    output.update_bipolar (bipolar);
    phasor->before_block (n);
    output.before_block (n);
}

void ModSrcCFO::after_block (int n)
{
    output.after_block (n);
    // Taken while in_block is still set, so it uses this block's curve, offset and cached values.
    // Clearing the flag first would compute it again from live parameters.
    display_value.store (get_mono_value(), std::memory_order_relaxed);
    in_block.store (false, std::memory_order_relaxed);
    phasor->end_block();
}

bool ModSrcCFO::block_bipolar() const noexcept
{
    return in_block.load (std::memory_order_relaxed) ? view_bipolar.load (std::memory_order_relaxed) : bipolar_on();
}

const ModSrcCFO::Shape* ModSrcCFO::block_shape() noexcept
{
    // The slot's snapshot holds the shape until the next before_block.
    return in_block.load (std::memory_order_relaxed) ? view_shape.load (std::memory_order_relaxed) : mseg.get_realtime();
}

const LfoOffsetParams* ModSrcCFO::block_offset() noexcept
{
    return in_block.load (std::memory_order_relaxed) ? view_offset.load (std::memory_order_relaxed)
                                                     : offset_params.get_realtime();
}

void ModSrcCFO::set_sample_rate (double rate)
{
    output.set_sample_rate (rate);
    phasor->set_sample_rate (rate);
}

bool ModSrcCFO::bipolar_on() const
{
    return bipolar_param != nullptr ? bipolar_param->is_on() : true;
}

// Shifts the phase only if the block is in use and switched on, all three parameters exist and the
// on switch is set; otherwise the phase passes through unchanged.
float LfoOffsetParams::apply_with_block (float phase, const Voice* voice) const
{
    if (! block->is_in_use() || ! block->is_switched_on())
        return phase;
    if (mode == nullptr || amount == nullptr || on_switch == nullptr || ! on_switch->is_on())
        return phase;

    const float o = amount->get_modulated_value_for (voice);
    // A non-finite offset counts as 0, so it cannot spread into the curve lookup.
    float q = phase + (std::isfinite (o) ? o : 0.0f);

    if (mode->get_value01() <= 0.5f)   // ROTATE
    {
        // One wrap is enough while the offset stays within -1 to 1: 0.9 + 0.3 gives 0.2, and 0.1 -
        // 0.3 gives 0.8. A sum of exactly 1.0 is kept, so a finished one-shot with no offset still
        // reads the curve's end.
        if (q > 1.0f)
            q -= 1.0f;
        if (q < 0.0f)
            q += 1.0f;
    }
    else                               // CLAMP
    {
        q = juce::jlimit (0.0f, 1.0f, q);
    }
    return q;
}

float ModSrcCFO::get_phase_value (const Voice* voice)
{
    const float p = (float) phasor->get_phase (voice);
    const auto* params = block_offset();
    return params != nullptr ? params->apply (p, voice) : p;
}

// Remembers the last lookup as one 64-bit atomic, phase bits above and value bits below, so a
// reader cannot get the value of another phase. Phase 0.5 (0x3f000000) with value 1.0 (0x3f800000)
// is stored as 0x3f0000003f800000. The phase must match bit for bit.
float ModSrcCFO::block_lookup (const Shape& shape, float phase) noexcept
{
    const auto key = (std::uint64_t) std::bit_cast<std::uint32_t> (phase) << 32;
    const auto last = last_lookup.load (std::memory_order_relaxed);
    if ((last & ~std::uint64_t { 0xffffffffu }) == key && last != no_lookup)
        return std::bit_cast<float> ((std::uint32_t) (last & 0xffffffffu));
    const float v = shape.get_value (phase);
    last_lookup.store (key | std::bit_cast<std::uint32_t> (v), std::memory_order_relaxed);
    return v;
}

float ModSrcCFO::value_from_phase (Voice* voice, float phase)
{
    const auto* shape = block_shape();
    float v = 0.0f;
    if (shape != nullptr)
        v = in_block.load (std::memory_order_relaxed) ? block_lookup (*shape, phase) : shape->get_value (phase);
    // Moves the curve's middle to zero: 0.75 becomes 0.25 and 0 becomes -0.5. This happens before
    // the output stage, so the strip works on the centred value.
    if (block_bipolar())
        v -= 0.5f;
    return output.value_from (voice, v);
}

// Collects the block's fixed state once, so a loop over voices does not load it again for each.
// Valid only inside a block; callers check in_block first.
ModSrcCFO::BlockView ModSrcCFO::block_view() const noexcept
{
    return { view_shape.load (std::memory_order_relaxed), view_offset.load (std::memory_order_relaxed),
             view_bipolar.load (std::memory_order_relaxed), phasor->is_per_voice() };
}

float ModSrcCFO::block_shape_value (const BlockView& view, float phase) noexcept
{
    const float v = view.shape != nullptr ? block_lookup (*view.shape, phase) : 0.0f;
    return view.bipolar ? v - 0.5f : v;
}

// The cached path within a block. The value is stored after the output stage, so a second read of
// the same voice does not run the strip again.
float ModSrcCFO::block_value (Voice* voice, const BlockView& view)
{
    const int slot = cache_slot (voice);
    if (slot < 0)
        return value_from_phase (voice, get_phase_value (voice));

    float v = 0.0f;
    if (cached.find (slot, v))
        return v;
    // A cached slot is a voice below the shared slot or the voice-less one:
    // the phase is the voice's own in per-voice mode, else the shared one.
    const int phase_slot = voice != nullptr && view.per_voice ? slot : LFOPhasor::shared_slot;
    float phase = (float) phasor->get_slot (phase_slot).phase.load (std::memory_order_relaxed);
    if (view.offset != nullptr)
        phase = view.offset->apply (phase, voice);
    v = output.value_from (voice, block_shape_value (view, phase));
    cached.put (slot, v);
    return v;
}

float ModSrcCFO::get_value (Voice* voice)
{
    if (! in_block.load (std::memory_order_relaxed))
        return value_from_phase (voice, get_phase_value (voice));
    return block_value (voice, block_view());
}

void ModSrcCFO::get_values (Voice* const* voices, int count, float* out)
{
    if (! in_block.load (std::memory_order_relaxed))
    {
        for (int i = 0; i < count; ++i)
            out[i] = value_from_phase (voices[i], get_phase_value (voices[i]));
        return;
    }
    const auto view = block_view();
    // Separate phases, or an offset block whose amount may be modulated per voice, can give each
    // voice its own point on the curve, so the single shared lookup below would be wrong.
    if (view.per_voice || (view.offset != nullptr && view.offset->block != nullptr))
    {
        for (int i = 0; i < count; ++i)
            out[i] = block_value (voices[i], view);
        return;
    }
    // One phase and no offset: every voice looks up the same point (the
    // lookup is a pure function of the phase, so taking it once changes no
    // value); each voice's output stage still runs.
    const float phase = (float) phasor->get_slot (LFOPhasor::shared_slot).phase.load (std::memory_order_relaxed);
    const float shared = block_shape_value (view, phase);
    for (int i = 0; i < count; ++i)
    {
        const int slot = cache_slot (voices[i]);
        if (slot < 0)
        {
            out[i] = value_from_phase (voices[i], get_phase_value (voices[i]));
            continue;
        }
        if (cached.find (slot, out[i]))
            continue;
        out[i] = output.value_from (voices[i], shared);
        cached.put (slot, out[i]);
    }
}

// One value for readers without a voice: the phrase voice's in mono mode, the shared phase's when
// phases are not per voice, otherwise one picked from the sounding voices, or 0 if none sounds.
float ModSrcCFO::get_mono_value()
{
    if (auto* mono = phasor->get_mono_voice())
        return get_value (mono);

    if (! phasor->is_per_voice())
        return get_value (nullptr);

    const bool block = in_block.load (std::memory_order_relaxed);
    const auto view = block ? block_view() : BlockView {};
    float best = 0.0f;
    int seen = 0;
    const int playing = owner.playing_voices.load (std::memory_order_relaxed);
    const bool bipolar = block_bipolar();
    const int count = owner.get_num_voices();

    // Ends as soon as as many sounding voices were seen as the synth reports playing, which spares
    // a walk over the free ones.
    for (int i = 0; i < count && seen < playing; ++i)
    {
        auto* voice = owner.get_voice (i);
        if (voice == nullptr || voice->active.load (std::memory_order_relaxed) == Voice::free)
            continue;
        const float v = block ? block_value (voice, view) : value_from_phase (voice, get_phase_value (voice));
        if (v > best || (bipolar && std::abs (v) > std::abs (best)))
            best = v;
        ++seen;
    }
    return best;
}

// Returns what the last after_block stored, so a display read runs neither the lookup nor the
// strip.
float ModSrcCFO::get_display_value()
{
    return display_value.load (std::memory_order_relaxed);
}

// The offset phase and the plain curve value there, without the bipolar shift or the output strip,
// so the point lies on the drawn curve. A slot outside the voices gives the shared phase.
std::pair<float, float> ModSrcCFO::get_display_point (int slot) const
{
    const Voice* voice = (slot >= 0 && slot < LFOPhasor::shared_slot) ? owner.get_voice (slot) : nullptr;
    const float raw_phase = (float) phasor->get_phase (voice);
    const auto params = offset_params.load();
    const float phase = params != nullptr ? params->apply (raw_phase, voice) : raw_phase;
    const auto shape = mseg.load();
    return { phase, shape != nullptr ? shape->get_value (phase) : 0.0f };
}

bool ModSrcCFO::is_slot_running (int slot) const
{
    return phasor->is_slot_running (slot);
}

void register_cfo_mod_src (ModSrcRegistry& registry)
{
    auto entry = make_mod_src_type_entry<ModSrcCFO> (ModSrcCFO::make_mseg_tree(), "CFO", true);
    // Matches the constructor, which looks for a strip only for indices 1 to 3.
    entry.max_index = 3;
    entry.id_for_index = [] (int n) { return "CFO_" + juce::String (n); };
    registry.register_type (entry);
}

} // namespace vlmk
