#pragma once
// MidiArpBlock: the arpeggiator of the MIDI strip.
//
// Before every sub-block it turns its parameters into the engine's clock and
// pattern settings (one step lasts one division of Rate at the free or the
// host tempo; Gate is the note length in steps; Steps the pattern length,
// values below 4 giving 8; Retrig the restart rule) and lets its ClassicArp
// replace the strip's MIDI with the arpeggio. Switching it off (its power
// switch or the strip's) releases every note it started.
//
//     block->init_block();          // message thread: the tempo sync
//     block->prepare (48000.0);
//     chain->process_midi (midi, n);   // audio thread
//
// A tempo that is not a finite positive number (from a host, say) counts as
// the default 120 BPM, so no division by it is ever made.

#include "blocks/midi_note_blocks.h"
#include "dsp/bpm_sync.h"
#include "dsp/midi/arpeggiator.h"

#include <memory>
#include <optional>

namespace vlmk {

class MidiArpBlock : public VoiceBlock
{
public:
    struct Type : MidiStripType
    {
        static constexpr const char* id = "MidiArp";
        static constexpr const char* display_name = "ARP";
        static constexpr const char* short_label = "ARP";
        static constexpr const char* description = "Creates an arpeggio on the notes currently held down.";
        static juce::StringArray switch_names() { return { "Sync", "Retrig" }; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { rate = 0, bpm = 1, pattern = 2, oct = 3, gate = 4, steps = 5 };
    enum Switch { sync = 0, retrig = 1 };
    enum Retrig { free_running = 0, note_on = 1, legato = 2, transport = 3 };

    using VoiceBlock::VoiceBlock;
    ~MidiArpBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "MidiArpWidget"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    void init_block() override;
    void prepare (double sample_rate) override;
    void process_midi (juce::MidiBuffer& midi, int n, bool chain_on) override;
    void reset_midi() override { arp.reset_midi(); }
    void bind_ui (BlockUi& ui) override;

    // Samples per tick for a tempo and a division (cycles per bar): a step of
    // 48 ticks lasts one division. 0 when the rate or the division is unusable.
    static double samples_per_tick (double sample_rate, double division, double bpm) noexcept;
    // The tempo the block follows, never other than finite and positive.
    double get_safe_bpm() const noexcept;
    // Rounded Steps: 4..32 as they are, below 4 (and the default 3) 8.
    static int pattern_length_for (float steps) noexcept;
    // What the editor shows for the Steps value: "STPS n" or "OFF".
    static juce::String steps_text (float steps);
    // The mode for the Pattern parameter's modulated normalised value, and its name.
    int pattern_mode() const;
    juce::String pattern_name() const;
    // The rate control's tooltip: "The rate of the arp is 500 ms = 2.0 hz".
    juce::String rate_tooltip() const;

    ClassicArp& get_arp() noexcept { return arp; }
    const std::shared_ptr<BpmSync>& get_bpm_sync() const noexcept { return bpm_sync; }

    // What the editor shows, so that a refresh writes only changes.
    float shown_rate = -1.0f;
    float shown_bpm = -1.0f;
    double shown_rate_hz = -1.0;
    int shown_pattern = -1;
    std::optional<bool> shown_steps_unused;

private:
    void refresh_ui (BlockUi& ui);

    ClassicArp arp;
    std::shared_ptr<BpmSync> bpm_sync;
    bool was_playing = false;
};

} // namespace vlmk
