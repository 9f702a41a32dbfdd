#pragma once
// The DISTORT blocks, each in place on the strip's stereo sub-block:
//   AsymDriveBlock   tanh ((b + x) d) / (tanh ((|b| + 1) d) + 0.1), then a
//                    10 Hz high-pass (output soft-clipped) removes the bias.
//   SaturationBlock  one of five curves S, normalised: S (k x) / S (k) with
//                    k = factor(Type) x Drive, so full scale stays at +-1;
//                    out = (1 - Wet) dry + 10^(-Atten/20) Wet shaped.
//   CrushBlock       at twice the rate, snaps the phase of the analytic
//                    signal to 502 - 500 P steps per turn and its rebuilt
//                    value to steps of 1 / (502 - 500 A); 5 Hz high-pass;
//                    Wet mixes it with the dry input.

#include "blocks/voice_block.h"
#include "dsp/oversampler.h"
#include "dsp/primitives/biquad.h"
#include "dsp/primitives/half_band_oversampler.h"
#include "dsp/primitives/hilbert_transformer.h"

namespace vlmk {

// The saturator's curves (u the driven input).
enum class SaturationCurve { tanh_curve, sine_clip, parabolic, cubic };
float saturation_curve (SaturationCurve curve, float u) noexcept;
// The blocks' 10 Hz high-pass with its output soft-clipped (designed in prepare).
Biquad ten_hz_highpass() noexcept;

// The registration constants the three types share.
struct DistortType
{
    static constexpr int count = 2;
    static constexpr bool always_number = false;
    static constexpr int sort_key = 0;
};

class AsymDriveBlock : public VoiceBlock
{
public:
    struct Type : DistortType
    {
        static constexpr const char* id = "AsymDrive";
        static constexpr const char* display_name = "ASYM";
        static constexpr const char* short_label = "ASym";
        static constexpr const char* description = "This is an asymmetric distortion effect.";
        static juce::StringArray switch_names() { return {}; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { drive_param = 0, asym_param = 1 };

    using VoiceBlock::VoiceBlock;
    ~AsymDriveBlock() override { disconnect_all(); }

    // The drive stage alone, before the high-pass.
    static float drive_stage (float x, float drive, float bias) noexcept;

    juce::String get_widget_type() const override { return "GenericBlockWidget_2"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    void reset() override { arm_all_param_ramps(); }
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float) override { reset(); }
    void set_frequency (float) override {}
    const Biquad& get_highpass() const noexcept { return dc_filter_left; }

private:
    Biquad dc_filter_left = ten_hz_highpass(), dc_filter_right = ten_hz_highpass();
};

class SaturationBlock : public VoiceBlock
{
public:
    struct Type : DistortType
    {
        static constexpr const char* id = "Saturate";
        static constexpr const char* display_name = "SATURATOR";
        static constexpr const char* short_label = "SATURAT";
        static constexpr const char* description = "This is saturation effect.";
        static juce::StringArray switch_names() { return { "Type" }; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { drive_param = 0, wet_param = 1, atten_param = 2 };
    enum Kind { subtle = 0, warm, soft, strong, digital };
    struct Shape { SaturationCurve curve; float factor; };
    // Curve and drive factor of a Type, the same while Drive ramps and at rest.
    static Shape shape_of (int kind) noexcept;
    // S (k x) / S (k).
    static float normalised (SaturationCurve curve, float k, float x) noexcept
    {
        return saturation_curve (curve, k * x) / saturation_curve (curve, k);
    }

    using VoiceBlock::VoiceBlock;
    ~SaturationBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "SaturatorBlock"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float) override { reset(); }
    void set_frequency (float) override {}

private:
    FloatBuffer dry_left { max_block }, dry_right { max_block };
    ParamRamp gain_ramp { 0.02f };
    double rate = -1.0;
};

// One channel of the crusher.
class CrushState
{
public:
    CrushState();
    void prepare (double rate);
    void reset() noexcept;
    void set_wet (float wet) noexcept { wet_ramp.assign (wet); }
    void process (float* data, int n) noexcept;
    // Both channels: each gets what its own process() gives.
    static void process_pair (CrushState& l, CrushState& r, float* left, float* right, int n) noexcept;
    const Biquad& get_highpass() const noexcept { return biquad; }

    float amplitude = 0.0f, phase = 0.0f;

private:
    // High-pass and the wet mix.
    void finish (float* data, int n) noexcept;

    HilbertTransformer hilbert;
    Biquad biquad;
    HalfBandOversampler oversampler;
    ParamRamp wet_ramp { 0.02f };
    FloatBuffer dry { VoiceBlock::max_block };
};

class CrushBlock : public VoiceBlock
{
public:
    struct Type : DistortType
    {
        static constexpr const char* id = "CrushBlock";
        static constexpr const char* display_name = "CRUSH";
        static constexpr const char* short_label = "Crush";
        static constexpr const char* description = "Bitcrusher on amplitude or phase of the signal.";
        static juce::StringArray switch_names() { return {}; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { wet_param = 0, amplitude_param = 1, phase_param = 2 };

    using VoiceBlock::VoiceBlock;
    ~CrushBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "GenericBlockWidget_3"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float) override { reset(); }
    void set_frequency (float) override {}

private:
    CrushState crush_left, crush_right;
};

} // namespace vlmk
