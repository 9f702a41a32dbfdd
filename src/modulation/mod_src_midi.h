#pragma once
// MIDI and expression modulation sources.
//
// `ModSrcMidiBase` turns one MIDI or MPE dimension (its `MidiSrcKind`) into a
// raw value per voice plus a voice-less value, kept in its `ModSrcOutput`,
// which applies the response curve and the modulation strip on the way out.
// `ModSrcExp` is the expression source "EXP_1".."EXP_3": it takes its kind,
// controller and response curve from the user's setup (E1Mode / E1CC /
// E1Curve for source 1, ...), follows every setup change and runs its value
// through the strip "exp1".."exp3".
//
//     auto exp = std::make_shared<ModSrcExp> (tree, get_object_id (tree), synth);
//     exp->note_started (voice);              // audio thread
//     float v = exp->get_value (voice);       // audio thread, no allocation
//     float shown = exp->get_display_value(); // editor: a stored atomic
//
// Within a block the output stage computes each slot's output once while
// its raw value stays (ModSrcOutput::begin_block): the mono value at the
// block's end reuses the voices' values.
//
// Threads: construction, setup changes and the names on the message
// thread; voice, block and MIDI events and get_value / get_mono_value on the
// audio thread, which never waits, locks or allocates. Kind and controller are
// atomics.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

#include "core/linkable.h"
#include "params/voice.h"
#include "modulation/mod_source_services.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_output.h"
#include "modulation/mod_source_services.h"
#include "modulation/mod_strip_state.h"

namespace vlmk {

class IModStrip;
class Synth;
class TheSetup;

//==============================================================================
namespace MidiSrcKind {
enum : int
{
    PRESSURE = 0,
    VELOCITY = 1,
    SLIDE = 2,
    GLIDE = 3,
    PITCHBEND = 4,
    LIFT = 5,
    CC = 6,
    PRESSLIDE = 7
};
} // namespace MidiSrcKind

// A 7-bit value (clamped to 0..127) as the framework's MPE value, 0..1.
float midi_unit7 (int value) noexcept;

class ModSrcMidiBase : public IModSrc, public Receiver
{
public:
    ModSrcMidiBase (juce::ValueTree tree, juce::String name, const Synth& synth);
    ~ModSrcMidiBase() override;

    void update_mod_strip() override {}

    // Audio thread.
    void note_started (Voice* voice) override;
    void note_stopped (Voice* voice) override;
    void note_pressure_changed (Voice* voice) override;
    void note_pitchbend_changed (Voice* voice) override;
    void note_timbre_changed (Voice* voice) override;
    void before_voice_block (Voice* voice, int n) override;
    // Only the output stage's: the provider calls that directly.
    void after_voice_block (Voice* voice, int n) final;
    ModSrcOutput* get_voice_block_output() final { return &output; }
    void before_voices_block (Voice* const* voices, int count, int n) override;
    void before_block (int n) override;
    // Also records the mono value for get_display_value.
    void after_block (int n) override;
    void set_sample_rate (double rate) override;
    void handle_controller (int channel, int number, int value) override;
    void handle_pitch_wheel (float position) override;

    float get_value (Voice* voice) override;
    // Kind and mono mode read once for the voices.
    void get_values (Voice* const* voices, int count, float* out) override;
    float get_mono_value() override;
    // The mono value as the audio thread computed it at the last block's
    // end; one atomic read, so the editor may call it.
    float get_display_value() override;
    bool is_bipolar() override { return get_kind() == MidiSrcKind::GLIDE; }

    int get_kind() const noexcept { return kind.load (std::memory_order_relaxed); }
    int get_cc() const noexcept { return cc.load (std::memory_order_relaxed); }
    void set_kind (int k) noexcept { kind.store (k, std::memory_order_relaxed); }
    void set_cc (int n) noexcept { cc.store (n, std::memory_order_relaxed); }

    ModSrcOutput& get_output() noexcept { return output; }

    // The per-voice inputs; 0 without a voice.
    float pressure (const Voice* voice) const;
    float slide (const Voice* voice) const;
    float presslide (const Voice* voice) const;
    float bend (const Voice* voice) const;

protected:
    // The current mono voice when the synth is in mono mode and it exists.
    Voice* get_mono_voice() const;

    const Synth& owner;
    std::atomic<int> kind { MidiSrcKind::PRESSURE };
    std::atomic<int> cc { 1 };
    juce::ValueTree tree;
    ModSrcOutput output;
    std::atomic<float> display_value { 0.0f };
};

class ModSrcExp final : public ModSrcMidiBase
{
public:
    ModSrcExp (juce::ValueTree tree, juce::String name, const Synth& synth);
    ~ModSrcExp() override;

    juce::String get_type_name() const override { return "EXP"; }

    // Message thread: kind, controller and curve from the setup.
    void update_from_setup();

private:
    std::shared_ptr<TheSetup> setup;
    juce::ValueTree setup_tree;
};

// Keeps the three expression sources in the mod strip: appends an "EXP"
// source tree with object_id "EXP_<n>" for every n of 1..3 that no "EXP"
// child carries (as MOD_SRC_INDEX, or as that object_id while unnumbered).
class ModSrcExpSanitizer : public ModStripState::ISanitizer
{
public:
    void sanitize (ModStripState& strip, juce::ValueTree tree) override;
};

//==============================================================================
// The name of a kind; kind 6 (and any kind above 7) names the controller.
juce::String get_midi_kind_name (int kind, int cc);

} // namespace vlmk
