/*
 * Drives a ClassicArp from the block's parameters and the synced tempo, and keeps the panel's
 * labels up to date. For each block process_midi turns tempo and rate into samples per tick,
 * copies the settings into the arp, handles a transport start and only then runs it on the MIDI
 * buffer. The panel side reads the same parameters on a tick and remembers what it last showed, so
 * it redraws changes only.
 */
#include "blocks/midi_arp_block.h"

#include "blocks/block_ui.h"

#include "blocks/block_host.h"
#include "params/playhead.h"
#include "params/plugin_param.h"

#include <cmath>

namespace vlmk {

void MidiArpBlock::init_block()
{
    // Without a host the playhead is null, which process_midi treats as not playing. The sample
    // rate is set here if already known; otherwise prepare passes it on later.
    bpm_sync = std::make_shared<BpmSync> (get_param_ptr (bpm), get_param_ptr (rate), get_specific_param_ptr (sync),
                                          host != nullptr ? host->get_playhead() : nullptr);
    if (get_sample_rate() > 0.0)
        bpm_sync->set_sample_rate (get_sample_rate());
}

void MidiArpBlock::prepare (double sample_rate)
{
    arp.set_sample_rate (sample_rate);
    if (bpm_sync != nullptr)
        bpm_sync->set_sample_rate (sample_rate);
}

double MidiArpBlock::samples_per_tick (double sample_rate, double division, double tempo) noexcept
{
    // sample rate x 240 / 768 / (division x tempo / 16)
    const double spt = sample_rate * 5.0 / (division * tempo);
    return sample_rate > 0.0 && division > 0.0 && tempo > 0.0 && std::isfinite (spt) ? spt : 0.0;
}

double MidiArpBlock::get_safe_bpm() const noexcept
{
    const double tempo = bpm_sync != nullptr ? bpm_sync->get_bpm() : BpmSync::default_bpm;
    return std::isfinite (tempo) && tempo > 0.0 ? tempo : BpmSync::default_bpm;
}

int MidiArpBlock::pattern_length_for (float value) noexcept
{
    if (! std::isfinite (value))
        return 8;
    // Below 4 steps the pattern falls back to length 8: 3 gives 8, 4 gives 4 and 40 is limited to
    // 32. steps_text shows OFF for that same low range.
    const int s = juce::roundToInt (value);
    if (s < 1)
        return 8;
    const int limited = juce::jmin (32, s);
    return limited <= 3 ? 8 : limited;
}

juce::String MidiArpBlock::steps_text (float value)
{
    const int s = juce::roundToInt (value);
    return s > 3 ? "STPS " + juce::String (s) : juce::String ("OFF");
}

int MidiArpBlock::pattern_mode() const
{
    const auto* p = get_param (pattern);
    return ClassicArp::mode_index (p != nullptr ? p->get_modulated_value01() : 0.0f);
}

juce::String MidiArpBlock::pattern_name() const { return ClassicArp::mode_name (pattern_mode()); }

juce::String MidiArpBlock::rate_tooltip() const
{
    return "The rate of the arp is " + (bpm_sync != nullptr ? bpm_sync->get_rate_text() : juce::String());
}

void MidiArpBlock::process_midi (juce::MidiBuffer& midi, int n, bool chain_on)
{
    const double tempo = get_safe_bpm();
    const double division = get_modulated_param_value (rate, voice);
    // A switched-off arp still gets its settings and its process call below, with enabled false.
    arp.enabled = chain_on && is_on();
    const double spt = samples_per_tick (arp.get_sample_rate(), division, tempo);
    arp.samples_per_tick = spt;

    const int mode = get_specific_param (retrig);
    if (auto* g = get_param (gate))
        g->update_global_offsets();
    arp.gate = get_modulated_param_value (gate, voice);
    arp.pattern_length = pattern_length_for (get_modulated_param_value (steps, voice));
    arp.octaves = juce::roundToInt (get_modulated_param_value (oct, voice));
    // Legato sets both flags, note_on just the first; the other modes set neither.
    arp.restart_on_note = mode == note_on || mode == legato;
    arp.legato_only = mode == legato;
    const auto* p = get_param (pattern);
    arp.pattern_value = p != nullptr ? p->get_modulated_value01() : 0.0f;

    if (mode == transport)
    {
        const auto* playhead = bpm_sync != nullptr ? bpm_sync->playhead.get() : nullptr;
        const bool playing = playhead != nullptr && playhead->playing.load (std::memory_order_relaxed);
        // Restarts only on the step from stopped to playing, not on every block while playing.
        // was_playing is updated in this mode alone, so entering it with the transport already
        // running can also count as a start.
        if (playing && ! was_playing)
            arp.restart();
        was_playing = playing;
    }

    // Note length in samples: gate 0.5 at 125 samples per tick is 62.5 times ticks_per_step, with
    // the fraction dropped. Casting a non-finite double to an integer is undefined, hence the
    // test; a tick length of 0 gives length 0.
    const double length = (double) arp.gate * ArpPlayer::ticks_per_step * spt;
    arp.process (midi, n, std::isfinite (length) ? (std::int64_t) length : 0);
}

void MidiArpBlock::bind_ui (BlockUi& ui)
{
    // These start values differ from any normal reading, so the first refresh of a newly bound
    // panel fills in everything.
    shown_rate = shown_bpm = -1.0f;
    shown_rate_hz = -1.0;
    shown_pattern = -1;
    shown_steps_unused.reset();
    ui.bind_slider_text ("p_3", "OCT ", "");
    ui.bind_slider_value_callback ("p_5", steps_text);
    ui.on_mouse_down ("rate_label", [&ui] { ui.show_sync_rate_menu ("rate_label", "p_0", "set arp rate", false); });
    const auto sync_param = get_specific_param_ptr (sync);
    const auto bpm_param = get_param_ptr (bpm);
    // Capturing id by value is enough, as it points to a string literal that lives as long as the
    // program.
    for (const char* id : { "bpm", "bpm_value" })
        ui.on_mouse_down (id, [&ui, sync_param, bpm_param, id] { ui.show_bpm_menu (id, sync_param, bpm_param, "change LFO bpm"); });
    const auto refresh = hold_weakly (*this, [&ui] (MidiArpBlock& self) { self.refresh_ui (ui); });
    ui.set_on_tick (refresh);
    refresh();
}

void MidiArpBlock::refresh_ui (BlockUi& ui)
{
    // Made once: a tick formats and allocates nothing while nothing changes.
    static const juce::String bpm_label ("bpm_value"), rate_label ("rate_label"), rate_id ("p_0"), pattern_id ("p_2"),
        steps_id ("p_5"), restart_id ("restart");
    ui.update_bpm_label (get_safe_bpm(), bpm_label, shown_bpm);
    ui.update_rate_label (rate_id, rate_label, shown_rate);
    if (const double hz = bpm_sync != nullptr ? bpm_sync->get_rate_hz (nullptr) : 0.0; hz != shown_rate_hz)
    {
        ui.set_tooltip (rate_id, rate_tooltip());
        shown_rate_hz = hz;
    }
    if (const int mode = pattern_mode(); mode != shown_pattern)
    {
        ui.set_slider_text (pattern_id, ClassicArp::mode_name (mode));
        shown_pattern = mode;
    }
    const auto* p = get_param (steps);
    // The empty optional set by bind_ui differs from both true and false, so the first pass gets
    // in here. A missing parameter counts as unused.
    if (const bool unused = p == nullptr || p->get_value() < 4.0f; unused != shown_steps_unused)
    {
        ui.set_greyed_out (steps_id, unused);
        // The restart control is looked up first, so a panel may leave it out.
        if (ui.find (restart_id) != nullptr)
            ui.set_greyed_out (restart_id, unused);
        shown_steps_unused = unused;
    }
}

} // namespace vlmk
