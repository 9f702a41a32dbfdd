#pragma once
// AnalogFilterBlock: the virtual-analog low-pass of the filter strip. Per
// channel it holds the six models (SIMPLE, LADDER, DIRTY, DIRTY B, ACID,
// CREAM) and runs the one the Type choice selects; a Type change during a
// note holds the old model for 5000 samples while the new one warms up,
// then crossfades over 20 ms. The cutoff follows the note by
// (note / 260 Hz)^Track and glides over 10 ms; the signal enters at 0.25
// and leaves at 3 times the model's output.

#include "blocks/voice_block.h"
#include "dsp/filters/analog_filter_state.h"
#include "dsp/filters/analog_filters.h"

#include <memory>

namespace vlmk {

class AnalogFilterBlock : public VoiceBlock
{
public:
    struct Type
    {
        static constexpr const char* id = "AnalogFil";
        static constexpr const char* display_name = "LOWPASS";
        static constexpr const char* short_label = "LPF";
        static constexpr const char* description = "Virtual analog lowpass filter.";
        static constexpr int count = 2;
        static constexpr bool always_number = false;
        static constexpr int sort_key = 0;
        static juce::StringArray switch_names() { return { "Type" }; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { cutoff_param = 0, reso_param = 1, track_param = 2 };
    enum Model { simple = 0, ladder, dirty, dirty_b, acid, cream, num_models };
    static constexpr int hold_samples = 5000;

    using VoiceBlock::VoiceBlock;
    ~AnalogFilterBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "ThreePlusOne"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }

    void init_block() override;
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float hz) override;
    void set_frequency (float hz) override { note_hz = hz; }
    void bind_ui (BlockUi& ui) override;

    // The cutoff after key tracking.
    static float tracked_cutoff (float cutoff, float note_hz, float track) noexcept;

    const AnalogFilterState& get_state() const noexcept { return state; }
    float get_note_hz() const noexcept { return note_hz; }

private:
    template <typename Fn> void for_each_model (Fn&& fn);
    void set_model_params (int type, float fc, float r) noexcept;

    struct Channel
    {
        std::shared_ptr<Oberheim1Filter> simple;
        std::shared_ptr<ValimakiLadder> ladder;
        std::shared_ptr<SteinerParker1Filter> dirty;
        std::shared_ptr<SteinerParkerFilter24> dirty_b;
        std::shared_ptr<DiodeFilter> acid;
        std::shared_ptr<Korg1Filter> cream;
    };
    Channel filters[2];
    float note_hz = -1.0f;
    AnalogFilterState state;   // both channels switch together
    bool initialised = false;
};

} // namespace vlmk
