#pragma once
// MmFilterBlock: two multimode filters per channel. Filter A runs alone
// (SINGLE), or filter B, Offset semitones away, follows it (SERIAL) or runs
// beside it on the input with the sum halved (PARALLEL). Both cutoffs follow
// the note by (note / 260 Hz)^Track (a note outside 20 Hz .. 0.499 rate
// counts as 260 Hz) and stay within 25 .. 20500 Hz; the filters' own 10 ms
// ramps smooth them. A Mode change clears the filters at once. In the
// effects strip the note is fixed at 260 Hz.

#include "blocks/voice_block.h"
#include "dsp/filters/multi_mode_filter.h"

namespace vlmk {

class MmFilterBlock : public VoiceBlock
{
public:
    struct Type
    {
        static constexpr const char* id = "MultiFil";
        static constexpr const char* display_name = "MULTI MODE FILTER";
        static constexpr const char* short_label = "Multi Fil";
        static constexpr const char* description = "Virtual analog multimode filter.";
        static constexpr int count = 2;
        static constexpr bool always_number = false;
        static constexpr int sort_key = 0;
        static juce::StringArray switch_names() { return { "Mode", "Routing" }; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { cutoff_param = 0, reso_param = 1, track_param = 2, offset_param = 3 };
    enum Routing { single = 0, parallel = 1, serial = 2 };
    // The internal mode of each Mode choice.
    static constexpr int internal_modes[8] = { MultiModeFilter::lp12, MultiModeFilter::lp24, MultiModeFilter::hp12,
                                               MultiModeFilter::hp24, MultiModeFilter::bp12, MultiModeFilter::bp24,
                                               MultiModeFilter::notch12, MultiModeFilter::notch24 };

    using VoiceBlock::VoiceBlock;
    ~MmFilterBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "MultiModeFilter"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }

    void init_block() override;
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float hz) override;
    void set_frequency (float hz) override { note_hz = hz; }
    // Track is hidden in the effects strips; Offset greys out with one filter.
    void bind_ui (BlockUi& ui) override;

    struct Cutoffs { float a, b; };
    // Both cutoffs from the parameters (plain values) and the note.
    static Cutoffs cutoffs (float cutoff, float offset, float track, float note_hz, double rate) noexcept;

    const MultiModeFilter& get_filter (int i) const noexcept { return filters[i]; }
    float get_note_hz() const noexcept { return note_hz; }

private:
    Cutoffs current_cutoffs() const noexcept;
    void apply_mode (int choice) noexcept;

    MultiModeFilter filters[4];   // A left, A right, B left, B right
    double block_rate = -1.0;
    float note_hz = -1.0f;
    FloatBuffer parallel_l { max_block }, parallel_r { max_block };
    int applied_mode = -1;
};

} // namespace vlmk
