#pragma once
// The modulation-processing blocks: they sit in a modulation source's strip
// and reshape the source's value before it reaches the routes. The source
// passes each raw value through the strip's blocks in order (process_mod_value),
// tells the strip of note starts and blocks, and of its polarity: a bipolar
// source delivers -0.5..0.5, a unipolar one 0..1.
//
//     ModSysAmtBlock      y = Amt x, clamped to the source's range
//     ModSysCurveBlock    y = sign (x) |x|^(2^-Curve) (bipolar: on 2x, halved)
//     ModSysSoftBlock     a rise/fall slew (peak ballistics, Rise attack, Fall release)
//     ModSysJitBlock      y = x + (r - 0.5) 2 Amt, r renewed Rate times a second
//     ModSysRndTrigBlock  y = x + (r - 0.5) 2 Amt, r drawn at every note start
//     ModSysVisBlock      y = x, remembered for the visualiser
//
// Blocks with per-voice state keep 25 slots: slot v for voice number v and
// slot 24 for calls without a voice (or with a voice beyond 23). The slots
// are made in init_block (message thread) and never resized. Parameters are
// read at every call with the call's voice modulation. The value hooks and
// set_bipolar run on the audio thread (set_bipolar also on the message
// thread, so the flag is atomic); each random block owns its generator.

#include "blocks/voice_block.h"
#include "dsp/primitives/lcg48.h"

#include <array>
#include <atomic>
#include <vector>

namespace vlmk {

class Synth;

// The polarity every modulation block follows, and the range clamp.
class ModSysBlockBase : public VoiceBlock
{
public:
    static constexpr int num_slots = 25;
    static constexpr int voiceless_slot = 24;

    using VoiceBlock::VoiceBlock;

    void set_bipolar (bool b) override { bipolar.store (b, std::memory_order_relaxed); }
    bool is_bipolar() const noexcept { return bipolar.load (std::memory_order_relaxed); }

    static int slot_of (const Voice* voice) noexcept;
    // -0.5..0.5 while bipolar, else 0..1.
    float clamp_to_range (float y) const noexcept;

private:
    std::atomic<bool> bipolar { false };
};

// The registration constants the six types share.
struct ModSysType
{
    static constexpr bool always_number = false;
    static constexpr int sort_key = 0;
    static juce::StringArray switch_names() { return {}; }
};

// The table plumbing of one type (its static make_param_defs).
template <typename Derived>
class ModSysBlock : public ModSysBlockBase
{
public:
    using ModSysBlockBase::ModSysBlockBase;
    ~ModSysBlock() override { disconnect_all(); }

    static juce::NamedValueSet make_module_prop_defs() { return {}; }
    juce::Array<ParamDef> get_param_defs() const override { return Derived::make_param_defs(); }
};

class ModSysAmtBlock : public ModSysBlock<ModSysAmtBlock>
{
public:
    struct Type : ModSysType
    {
        static constexpr const char* id = "ModSysAmt";
        static constexpr const char* display_name = "AMT";
        static constexpr const char* short_label = "Amt";
        static constexpr const char* description = "Modifies the absolute amount of the modulation source.";
        static constexpr int count = 3;
    };
    static juce::Array<ParamDef> make_param_defs();

    using ModSysBlock::ModSysBlock;

    juce::String get_widget_type() const override { return "ModSysBlock1"; }
    float process_mod_value (Voice* voice, float x) override;
};

class ModSysCurveBlock : public ModSysBlock<ModSysCurveBlock>
{
public:
    struct Type : ModSysType
    {
        static constexpr const char* id = "ModSysCurve";
        static constexpr const char* display_name = "CURVE";
        static constexpr const char* short_label = "Crve";
        static constexpr const char* description = "Modifies the sensitivity of the modulation source.";
        static constexpr int count = 2;
    };
    static juce::Array<ParamDef> make_param_defs();

    using ModSysBlock::ModSysBlock;

    juce::String get_widget_type() const override { return "ModSysCurveBlock"; }
    float process_mod_value (Voice* voice, float x) override;
    // "curve_display": the curve of Curve.
    void add_extra_widgets (BlockUi& ui) override;
};

class ModSysSoftBlock : public ModSysBlock<ModSysSoftBlock>
{
public:
    struct Type : ModSysType
    {
        static constexpr const char* id = "ModSysSoft";
        static constexpr const char* display_name = "SOFT";
        static constexpr const char* short_label = "Soft";
        static constexpr const char* description = "Modifies the attack and release slope of the modulation signal.";
        static constexpr int count = 2;
    };
    static juce::Array<ParamDef> make_param_defs();
    enum Param { fall = 0, rise = 1 };

    using ModSysBlock::ModSysBlock;

    juce::String get_widget_type() const override { return "ModSysBlock2"; }
    void init_block() override;
    void prepare (double sample_rate) override;
    float process_mod_value (Voice* voice, float x) override;
    void mod_note_started (Voice* voice) override;
    void mod_before_block (Voice* voice, int n) override;

    // "0.50ms", "5.0ms", "123ms".
    static juce::String format_ms (float value);
    // "p_0" (Fall) and "p_1" (Rise) show their values through format_ms.
    void bind_ui (BlockUi& ui) override;

private:
    // Peak ballistics as the framework's BallisticsFilter computes them
    // (coefficient exp (-2 pi 1000 / (rate ms)), 0 below 0.001 ms), with a
    // closed form for a run of samples on one input.
    struct SoftSlot
    {
        float state = 0.0f;
        float attack = 0.0f;
        float release = 0.0f;
        float last_rise = -1.0f;
        float last_fall = -1.0f;
        float last_input = -1.0f;
        bool reset_pending = true;

        float step (float v) noexcept;
        // n steps on the same input: the state never crosses it, so one
        // coefficient holds for the whole run.
        void run (float v, int n) noexcept;
    };
    float coefficient (float ms) const noexcept;
    void apply_times (SoftSlot& slot, const Voice* voice) noexcept;

    double exp_factor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / 44100.0;

    std::vector<SoftSlot> slots;
};

class ModSysJitBlock : public ModSysBlock<ModSysJitBlock>
{
public:
    struct Type : ModSysType
    {
        static constexpr const char* id = "ModSysJit";
        static constexpr const char* display_name = "JIT";
        static constexpr const char* short_label = "Jit";
        static constexpr const char* description = "Adds jitter to the modulation signal.";
        static constexpr int count = 2;
    };
    static juce::Array<ParamDef> make_param_defs();
    enum Param { amt = 0, rate = 1 };

    // The longest period counted: low rates hold their value this long at
    // most, and the sample counter never overflows.
    static constexpr int max_period = 1 << 30;

    using ModSysBlock::ModSysBlock;

    juce::String get_widget_type() const override { return "ModSysBlock2"; }
    void init_block() override;
    void prepare (double sample_rate) override;
    float process_mod_value (Voice* voice, float x) override;
    void mod_note_started (Voice* voice) override;
    void mod_before_block (Voice* voice, int n) override;
    void bind_ui (BlockUi& ui) override;

    // Samples between renewals: the integer part of rate / hz, limited to
    // 1..max_period; -1 (never) for a rate of 0 or an unknown sample rate.
    static int period_for (double sample_rate, float hz) noexcept;

    void set_seed (std::int64_t seed) noexcept { random.set_seed (seed); }
    float get_held_value (int slot) const noexcept { return slots[(size_t) slot].value; }
    int get_period (int slot) const noexcept { return slots[(size_t) slot].period; }

private:
    struct JitterSlot
    {
        double sample_rate = -1.0;
        float rate_hz = 0.0f;
        int period = -1;
        int elapsed = 0;
        float value = 0.0f;
    };
    void update_rate (JitterSlot& slot, const Voice* voice) noexcept;

    std::vector<JitterSlot> slots;
    Lcg48 random { Lcg48::fresh_seed() };
};

class ModSysRndTrigBlock : public ModSysBlock<ModSysRndTrigBlock>
{
public:
    struct Type : ModSysType
    {
        static constexpr const char* id = "RndTrig";
        static constexpr const char* display_name = "NOTE-RANDOM";
        static constexpr const char* short_label = "Rnd";
        static constexpr const char* description = "Adds a random value to the modulation signal that changes with every note on.";
        static constexpr int count = 2;
    };
    static juce::Array<ParamDef> make_param_defs();

    using ModSysBlock::ModSysBlock;

    juce::String get_widget_type() const override { return "RndTrigBlock"; }
    void init_block() override;
    float process_mod_value (Voice* voice, float x) override;
    void mod_note_started (Voice* voice) override;

    // The editor's periodic LED step (message thread): true while the LED is
    // lit. A note start lights it at the next step, the step after puts it out.
    bool advance_led() noexcept;
    // "led" starts dark; the widget's tick steps it.
    void bind_ui (BlockUi& ui) override;

    void set_seed (std::int64_t seed) noexcept { random.set_seed (seed); }
    float get_slot_value (int slot) const noexcept { return values[(size_t) slot]; }
    float get_last_value() const noexcept { return last_value; }
    int get_led_countdown() const noexcept { return led_countdown.load (std::memory_order_relaxed); }

private:
    std::vector<float> values;
    float last_value = 0.0f;
    std::atomic<int> led_countdown { 0 };
    Lcg48 random { Lcg48::fresh_seed() };
};

class ModSysVisBlock : public ModSysBlock<ModSysVisBlock>
{
public:
    struct Type : ModSysType
    {
        static constexpr const char* id = "ModVis";
        static constexpr const char* display_name = "VISUALIZER";
        static constexpr const char* short_label = "VISU";
        static constexpr const char* description = "Shows the modulation values.";
        static constexpr int count = 2;
    };
    static juce::Array<ParamDef> make_param_defs() { return {}; }

    using ModSysBlock::ModSysBlock;

    juce::String get_widget_type() const override { return "ModVisBlock"; }
    void init_block() override;
    void add_extra_widgets (BlockUi& ui) override;
    float process_mod_value (Voice* voice, float x) override;
    // Remembers the source's synthesiser for is_slot_shown.
    void attach_mod_src (IModSrc* source) override;

    // Any thread: the slot's last value.
    float get_value (int slot) const noexcept;
    // Slot 24 always; a voice slot while that voice is active and, in mono
    // play, only for the voice holding the mono note.
    bool is_slot_shown (int slot) const noexcept;

private:
    std::unique_ptr<std::atomic<float>[]> values;
    std::atomic<const Synth*> synth { nullptr };
};

} // namespace vlmk
