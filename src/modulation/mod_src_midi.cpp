/*
 * Note, pressure, bend, timbre and controller events are turned into raw values and written into
 * slots of the output stage; reads then fetch the finished value from there. The current kind
 * decides which events write and which slot is read: most kinds use a slot per voice, while
 * PITCHBEND and CC write only the voice-less one. In mono mode several kinds refresh the slot from
 * the mono voice at the moment of reading. ModSrcExp sets kind, controller and curve from the
 * setup, and the sanitizer adds expression trees that a strip lacks.
 */
#include "modulation/mod_src_midi.h"

#include <cmath>

#include "core/converters.h"
#include "modulation/mod_source_services.h"
#include "modulation/linear_curve.h"
#include "modulation/midi_cc_names.h"
#include "modulation/mod_src_registry.h"
#include "params/mod_sys.h"
#include "params/plugin_param.h"
#include "core/ids.h"
#include "state/setup.h"
#include "modulation/synth.h"

namespace vlmk {

//==============================================================================
float midi_unit7 (int v) noexcept
{
    // Two linear pieces meet at the centre: 64 becomes 8192, just over 0.5, and 127 becomes 8191 +
    // 8192 = 16383, exactly 1.0. A plain v / 127 would put 64 at about 0.504.
    v = juce::jlimit (0, 127, v);
    const int v14 = v <= 64 ? v * 128
                            : (int) ((float) (v - 64) * 8191.0f / 63.0f) + 8192;
    return (float) v14 / 16383.0f;
}

namespace {

constexpr float max_velocity = 16383.0f;

// Maps a channel outside 1..16 to 1, so the result is always a usable table slot.
int channel_slot (int channel) noexcept
{
    return (channel >= 1 && channel <= 16) ? channel : 1;
}

} // namespace

ModSrcMidiBase::ModSrcMidiBase (juce::ValueTree t, juce::String n, const Synth& s)
    : IModSrc (n, s),
      owner (s),
      tree (std::move (t)),
      output (s, *this)
{
    // A rate of -1.0 means none is known yet; set_sample_rate delivers it later.
    if (owner.sample_rate != -1.0)
        output.set_sample_rate (owner.sample_rate);
}

ModSrcMidiBase::~ModSrcMidiBase()
{
    // Ends the signal connections before the members their callbacks use are destroyed.
    disconnect_all();
}

Voice* ModSrcMidiBase::get_mono_voice() const
{
    if (! owner.mono.load (std::memory_order_relaxed))
        return nullptr;
    return owner.get_voice (owner.mono_voice.load (std::memory_order_relaxed));
}

// Adds the pressure of channel 1 to that of the voice's own channel. midi_unit7 limits the sum, so
// 100 on channel 1 and 60 on the voice's channel give 1.0. A negative sum counts as no pressure.
float ModSrcMidiBase::pressure (const Voice* voice) const
{
    if (voice == nullptr)
        return 0.0f;
    const auto& tracker = owner.channel_tables;
    const int c = channel_slot (voice->midi_channel);
    const int sum = tracker.get_pressure (1) + tracker.get_pressure (c);
    return sum < 0 ? 0.0f : midi_unit7 (sum);
}

float ModSrcMidiBase::slide (const Voice* voice) const
{
    if (voice == nullptr)
        return 0.0f;
    const int v = owner.channel_tables.get_slide (channel_slot (voice->midi_channel));
    return v < 0 ? 0.0f : midi_unit7 (v);
}

// Pressure covers the lower half of the range and slide the upper half, which opens only at full
// pressure: pressure 0.6 gives 0.3 whatever the slide, while full pressure with slide 0.5 gives
// 0.75.
float ModSrcMidiBase::presslide (const Voice* voice) const
{
    const float p = pressure (voice);
    return p >= 1.0f ? (slide (voice) + 1.0f) * 0.5f : p * 0.5f;
}

float ModSrcMidiBase::bend (const Voice* voice) const
{
    if (voice == nullptr)
        return 0.0f;
    // Channel 1 yields no per-voice bend, and the range test keeps the array index valid.
    const int channel = voice->midi_channel;
    if (channel == 1 || channel < 0 || channel >= Synth::num_channel_slots)
        return 0.0f;
    return owner.pitch_bend[(size_t) channel].load (std::memory_order_relaxed);
}

// Gives the voice's slot a starting value, so a reused voice does not show what its previous note
// left. PITCHBEND and CC fall to the default branch because their value does not belong to a note.
void ModSrcMidiBase::note_started (Voice* voice)
{
    output.note_started (voice);
    switch (get_kind())
    {
        case MidiSrcKind::PRESSURE:  output.set_slot (voice, pressure (voice)); break;
        case MidiSrcKind::VELOCITY:  output.set_slot (voice, voice != nullptr ? (float) voice->note_on_velocity / max_velocity : 0.0f); break;
        case MidiSrcKind::SLIDE:     output.set_slot (voice, slide (voice)); break;
        case MidiSrcKind::GLIDE:     output.set_slot (voice, bend (voice)); break;
        // The release velocity is unknown until the note stops, so LIFT starts at zero and
        // note_stopped fills it in.
        case MidiSrcKind::LIFT:      output.set_slot (voice, 0.0f); break;
        case MidiSrcKind::PRESSLIDE: output.set_slot (voice, presslide (voice)); break;
        default: break;
    }
}

void ModSrcMidiBase::note_stopped (Voice* voice)
{
    if (get_kind() == MidiSrcKind::LIFT)
        output.set_slot (voice, voice != nullptr ? (float) voice->note_off_velocity / max_velocity : 0.0f);
    output.note_stopped (voice);
}

void ModSrcMidiBase::note_pressure_changed (Voice* voice)
{
    const int k = get_kind();
    if (k == MidiSrcKind::PRESSURE)
        output.set_slot (voice, pressure (voice));
    else if (k == MidiSrcKind::PRESSLIDE)
        output.set_slot (voice, presslide (voice));
}

void ModSrcMidiBase::note_pitchbend_changed (Voice* voice)
{
    if (get_kind() == MidiSrcKind::GLIDE)
        output.set_slot (voice, bend (voice) * 0.5f);
}

void ModSrcMidiBase::note_timbre_changed (Voice* voice)
{
    const int k = get_kind();
    if (k == MidiSrcKind::SLIDE)
        output.set_slot (voice, slide (voice));
    else if (k == MidiSrcKind::PRESSLIDE)
        output.set_slot (voice, presslide (voice));
}

void ModSrcMidiBase::before_voice_block (Voice* voice, int n) { output.before_voice_block (voice, n); }
void ModSrcMidiBase::after_voice_block (Voice* voice, int n)  { output.after_voice_block (voice, n); }
void ModSrcMidiBase::before_voices_block (Voice* const* voices, int count, int n)
{
    output.before_voices_block (voices, count, n);
}

void ModSrcMidiBase::before_block (int n)
{
    output.before_block (n);
    // From here until end_block the output stage may reuse a computed value while the slot's raw
    // value stays the same.
    output.begin_block();
}

void ModSrcMidiBase::after_block (int n)
{
    output.after_block (n);
    // Has to come before end_block, because the reuse of values computed for the voices ends
    // there.
    display_value.store (get_mono_value(), std::memory_order_relaxed);
    output.end_block();
}

float ModSrcMidiBase::get_display_value()
{
    return display_value.load (std::memory_order_relaxed);
}
void ModSrcMidiBase::set_sample_rate (double rate)            { output.set_sample_rate (rate); }

// The channel is ignored: a matching controller number on any channel sets the voice-less slot.
void ModSrcMidiBase::handle_controller (int, int number, int v)
{
    if (get_kind() == MidiSrcKind::CC && number == get_cc())
        output.set_slot (nullptr, (float) v / 127.0f);
}

void ModSrcMidiBase::handle_pitch_wheel (float position)
{
    // Moves the wheel from -1..1 to 0..1, so the rest position 0 reads as 0.5.
    if (get_kind() == MidiSrcKind::PITCHBEND)
        output.set_slot (nullptr, (position + 1.0f) * 0.5f);
}

float ModSrcMidiBase::get_value (Voice* voice)
{
    switch (get_kind())
    {
        case MidiSrcKind::PRESSURE:
            // In mono mode every caller gets the mono voice's pressure, written into the caller's
            // own slot before the read. Without a mono voice the slot keeps its last raw value.
            if (owner.mono.load (std::memory_order_relaxed))
            {
                if (auto* mono = get_mono_voice())
                    output.set_slot (voice, pressure (mono));
                return output.value (voice);
            }
            return output.value_from (voice, pressure (voice));

        case MidiSrcKind::VELOCITY:
            // Velocity is stored once at note start, so mono mode can read the mono voice's slot
            // directly instead of copying it.
            if (owner.mono.load (std::memory_order_relaxed) && owner.mono_voice.load (std::memory_order_relaxed) >= 0)
                return output.value_at (owner.mono_voice.load (std::memory_order_relaxed));
            return output.value (voice);

        case MidiSrcKind::SLIDE:
            if (auto* mono = get_mono_voice())
                output.set_slot (voice, slide (mono));
            return output.value (voice);

        case MidiSrcKind::PRESSLIDE:
            if (auto* mono = get_mono_voice())
                output.set_slot (voice, presslide (mono));
            return output.value (voice);

        case MidiSrcKind::PITCHBEND:
        case MidiSrcKind::CC:
            // The raw value is shared by all voices but goes out through the caller's own slot.
            return output.value_from (voice, output.get_slot (nullptr));

        default:
            return output.value (voice);
    }
}

void ModSrcMidiBase::get_values (Voice* const* voices, int count, float* out)
{
    // Outside mono mode a voice reads its own inputs: what get_value does,
    // with the switch decided once.
    if (! owner.mono.load (std::memory_order_relaxed))
    {
        switch (get_kind())
        {
            case MidiSrcKind::PRESSURE:
                for (int i = 0; i < count; ++i)
                    out[i] = pressure (voices[i]);
                // The raw inputs are placed in out first, and values_from then replaces them with
                // the finished values in the same array.
                output.values_from (voices, count, out);
                return;

            case MidiSrcKind::PITCHBEND:
            case MidiSrcKind::CC:
            {
                // The voice-less raw value; written into any slot (the
                // voice-less one too) it leaves itself as it is.
                const float shared = output.get_slot (nullptr);
                for (int i = 0; i < count; ++i)
                    out[i] = shared;
                output.values_from (voices, count, out);
                return;
            }

            default:
                output.values (voices, count, out);
                return;
        }
    }
    // Mono mode takes the single-voice path for each entry. The qualified name calls this class's
    // version directly, without virtual dispatch.
    for (int i = 0; i < count; ++i)
        out[i] = ModSrcMidiBase::get_value (voices[i]);
}

// VELOCITY in mono mode reports the mono voice, or 0 when there is none; PITCHBEND and CC report
// the voice-less slot. The other kinds, and VELOCITY outside mono mode, take the maximum over the
// voices.
float ModSrcMidiBase::get_mono_value()
{
    switch (get_kind())
    {
        case MidiSrcKind::VELOCITY:
            if (owner.mono.load (std::memory_order_relaxed))
            {
                const int index = owner.mono_voice.load (std::memory_order_relaxed);
                if (index < 0)
                    return 0.0f;
                return output.value_at (index);
            }
            return output.max_over_voices();

        case MidiSrcKind::PITCHBEND:
        case MidiSrcKind::CC:
            return output.value (nullptr);

        default:
            return output.max_over_voices();
    }
}

//==============================================================================
ModSrcExp::ModSrcExp (juce::ValueTree t, juce::String n, const Synth& s)
    : ModSrcMidiBase (std::move (t), std::move (n), s)
{
    const auto* services = ModSourceServices::of (owner);
    if (services != nullptr)
        setup = services->get_synth_setup();
    if (setup != nullptr && setup->setup != nullptr)
        setup_tree = setup->setup->get_tree();

    // Must run before the code below, which builds the name, the strip id and the setup keys from
    // src_index.
    ensure_src_index (tree);

    // A tree whose id lacks the prefix is renamed after its index, so index 2 becomes "EXP_2" both
    // in the source and in the tree.
    if (! get_object_id (tree).startsWith ("EXP_"))
    {
        name = "EXP_" + juce::String (src_index);
        tree.setProperty (object_id, name, nullptr);
    }

    if (src_index >= 1 && src_index <= 3 && services != nullptr)
        if (auto strip = services->get_mod_source_strip ("exp" + juce::String (src_index)))
            output.set_strip (strip);

    output.set_bipolar (is_bipolar());

    // Loads the current settings once; the connection below only reports later changes.
    update_from_setup();

    if (setup != nullptr)
        setup->_on_changed.connect (this, [this] { update_from_setup(); });

    // The base constructor passed the rate on before a strip was attached, so it is passed again
    // now.
    if (owner.sample_rate != -1.0)
        output.set_sample_rate (owner.sample_rate);
}

ModSrcExp::~ModSrcExp()
{
    // The setup callback uses members of this class, which are gone by the time the base
    // destructor disconnects.
    disconnect_all();
}

void ModSrcExp::update_from_setup()
{
    // Source 2 reads "E2Curve", "E2CC" and "E2Mode". Missing entries fall back to controller 1 and
    // PRESSURE, and an index outside 1..3 leaves curve, kind and controller as they were.
    if (src_index >= 1 && src_index <= 3 && setup_tree.isValid())
    {
        const juce::String prefix = "E" + juce::String (src_index);
        output.set_curve (std::make_shared<LinearCurve> (setup_tree, juce::Identifier (prefix + "Curve")));
        // Within the ranges the setup's key rules give its loaded values.
        set_cc (checked_int (setup_tree.getProperty (prefix + "CC", 1), 1, 0, 127));
        set_kind (checked_int (setup_tree.getProperty (prefix + "Mode", MidiSrcKind::PRESSURE), MidiSrcKind::PRESSURE,
                               MidiSrcKind::PRESSURE, MidiSrcKind::PRESSLIDE));
    }
    // Comes after set_kind because the polarity follows from the kind: only GLIDE is bipolar.
    output.set_bipolar (is_bipolar());
}

//==============================================================================
namespace {

const juce::Identifier exp_type ("EXP");

juce::String exp_id (int n)
{
    return "EXP_" + juce::String (n);
}

} // namespace

void ModSrcExpSanitizer::sanitize (ModStripState& strip, juce::ValueTree tree)
{
    // Indexed directly by source number, so element 0 stays unused.
    bool present[4] = { false, false, false, false };
    for (const auto& child : tree)
    {
        if (! child.hasType (exp_type))
            continue;
        for (int n = 1; n <= 3; ++n)
            if (child.hasProperty (MOD_SRC_INDEX) ? checked_int (child[MOD_SRC_INDEX]) == n
                                                  : get_object_id (child) == exp_id (n))
                present[n] = true;
    }

    const auto* hub = strip.get_hub().get();
    // Appending waits until the scan is finished, so the child list does not change while it is
    // iterated. A strip holding sources 1 and 3 gains only "EXP_2".
    for (int n = 1; n <= 3; ++n)
    {
        if (present[n])
            continue;
        auto source = hub != nullptr && hub->registry != nullptr ? hub->registry->create_default_tree (exp_type.toString())
                                                                 : juce::ValueTree();
        // Without a hub or registry, or when the registry yields no valid tree, a bare tree of the
        // type stands in.
        if (! source.isValid())
            source = make_tree_with_object_id (exp_type);
        source.setProperty (object_id, exp_id (n), nullptr);
        // A ValueTree is a handle to shared data, so the caller's tree gains the child although
        // the parameter is passed by value.
        tree.appendChild (source, nullptr);
    }
}

void register_expression_mod_src (ModSrcRegistry& registry)
{
    auto entry = make_mod_src_type_entry<ModSrcExp> (make_tree_with_object_id (exp_type), "EXPRESSION", false);
    entry.max_index = 3;
    entry.id_for_index = exp_id;
    registry.register_type (entry);
}

//==============================================================================
juce::String get_midi_kind_name (int kind, int cc)
{
    static const char* const names[] = { "PRESSURE", "VELOCITY", "SLIDE", "GLIDE", "PITCHBEND", "LIFT", "CC", "PRESSLIDE" };

    if (kind < 0)
        return {};
    // Sending kinds above PRESSLIDE to the controller name, after negative ones have returned an
    // empty string, also keeps the array index below within bounds.
    if (kind == MidiSrcKind::CC || kind > MidiSrcKind::PRESSLIDE)
        return get_cc_menu_name (cc);   // "invalid CC" outside 1..127
    return names[kind];
}

} // namespace vlmk
