#pragma once
// MultiBandCompressorBlock: per voice (or once in the effects strip) a
// MultiBandCompressor whose bands compress downwards with their dial turned
// right and upwards turned left, with optional separate low (below 400 Hz)
// and high (above 4 kHz) bands, blended with the dry input by Wet. The band
// dials glide over 50 ms, Wet over 20 ms.

#include "blocks/paired_block_type.h"
#include "blocks/voice_block.h"
#include "dsp/effects/multiband_compressor.h"

#include <array>

namespace vlmk {

class MultiBandCompressorBlock : public VoiceBlock
{
public:
    struct Type : PairedBlockType
    {
        static constexpr const char* id = "OttBlock";
        static constexpr const char* display_name = "OTT";
        static constexpr const char* short_label = "Ott";
        static constexpr const char* description = "A coloring multi-band compressor for sound design.";
        static juce::StringArray switch_names() { return { "use_low", "use_high" }; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    enum Param { low = 0, mid = 1, high = 2, wet = 3 };
    enum Switch { use_low = 0, use_high = 1 };
    static constexpr float band_ramp_seconds = 0.05f;

    using VoiceBlock::VoiceBlock;
    ~MultiBandCompressorBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "OTTWidget"; }
    // "low_lo" and "high_lo" grey out while their band's switch is off.
    void bind_ui (BlockUi& ui) override;
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float) override { reset(); }
    void set_frequency (float) override {}

    const MultiBandCompressor& get_compressor() const noexcept { return compressor; }

private:
    MultiBandCompressor compressor;
    std::array<float, max_block> dry_left {}, dry_right {};
};

} // namespace vlmk
