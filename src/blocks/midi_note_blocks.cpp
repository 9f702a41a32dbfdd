/*
 * Turns the parameters of the three note blocks into the plain integers their transformers work
 * with, and labels their sliders in the editor. The base class calls read_params before it runs
 * the transformer, so each sub-block maps its notes with fresh settings.
 */
#include "blocks/midi_note_blocks.h"

#include "blocks/block_ui.h"

#include "params/plugin_param.h"

namespace vlmk {

void MidiChordBlock::read_params (MPChord& chord)
{
    for (int k = 0; k < (int) chord.intervals.size(); ++k)
        chord.intervals[(size_t) k] = juce::roundToInt (get_modulated_param_value (k, nullptr));
}

std::array<bool, 6> MidiChordBlock::shown_intervals() const
{
    std::array<bool, 6> shown {};
    bool free_one_shown = false;
    for (int k = 0; k < 6; ++k)
    {
        const auto* p = get_param (k);
        const bool used = p != nullptr && (juce::roundToInt (p->get_value()) != 0 || p->has_modulation());
        // With T1 = 4, T2 = 0, T3 = 7 and no routes, T1 and T3 show as used, T2 as the first free
        // one, and T4 to T6 do not.
        shown[(size_t) k] = used || ! free_one_shown;
        if (! used)
            free_one_shown = true;
    }
    return shown;
}

void MidiScaleBlock::read_params (MPScale& scale)
{
    // Bit k stands for pitch class k counted from C: C, E and G alone give 1 + 16 + 128 = 145.
    std::uint32_t mask = 0;
    for (int k = 0; k < 12; ++k)
        if (const auto* p = get_param (k); p != nullptr && p->get_value01() > 0.5f)
            mask |= 1u << k;
    scale.mask = mask;
}

void MidiTransposeBlock::read_params (MPTransposer& transposer)
{
    auto read = [this] (int i)
    {
        const auto* p = get_param (i);
        return p != nullptr ? p->get_value_with_local_offset() : 0.0f;
    };
    // Each part is rounded before they are added, so a fraction of an octave never turns into
    // semitones: Trans 3 and Oct -1 give -9, Oct 0.4 adds nothing.
    transposer.shift = juce::roundToInt (read (trans)) + 12 * juce::roundToInt (read (oct));
}

namespace {

// Made once: the chord's tick formats no ids.
const std::array<juce::String, 6>& interval_ids()
{
    static const std::array<juce::String, 6> ids { "p_0", "p_1", "p_2", "p_3", "p_4", "p_5" };
    return ids;
}

} // namespace

void MidiChordBlock::bind_ui (BlockUi& ui)
{
    for (const auto& id : interval_ids())
        ui.bind_slider_text (id, "T", "");
    ui.set_on_tick (hold_weakly (*this, [&ui] (MidiChordBlock& self)
    {
        const auto shown = self.shown_intervals();
        for (size_t k = 0; k < shown.size(); ++k)
            ui.set_greyed_out (interval_ids()[k], ! shown[k]);
    }));
}

void MidiTransposeBlock::bind_ui (BlockUi& ui)
{
    ui.bind_slider_text ("p_0", "TRANS ", "");
    ui.bind_slider_text ("p_1", "OCT ", "");
}

} // namespace vlmk
