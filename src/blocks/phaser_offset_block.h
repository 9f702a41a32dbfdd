#pragma once
// PhaserOffsetBlock: the LFO offset block of an LFO strip. It computes
// nothing; when its LFO source attaches itself, the block hands the source
// its Mode, Offset and power switch, and the source shifts its phase by the
// offset (ROTATE wraps, CLAMP limits to 0..1) while the block is in the strip
// and on. A single unnumbered instance that always stands first.

#include "blocks/voice_block.h"
#include "modulation/mod_src_cfo.h"

#include <memory>

namespace vlmk {

class PhaserOffsetBlock : public VoiceBlock,
                          public ILfoOffsetBlock
{
public:
    // The constants of its registration.
    struct Type
    {
        static constexpr const char* id = "PhiOffsetAmt";
        static constexpr const char* display_name = "POS";
        static constexpr const char* short_label = "Pos";
        static constexpr const char* description = "Adds an offset to the position of the LFO.";
        static constexpr int count = 1;
        static constexpr bool always_number = false;
        static constexpr int sort_key = -10;
        static juce::StringArray switch_names() { return { "Mode" }; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs() { return {}; }

    using VoiceBlock::VoiceBlock;
    ~PhaserOffsetBlock() override { disconnect_all(); }

    juce::String get_widget_type() const override { return "LfoOffset"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    float process_mod_value (Voice*, float value) override { return value; }
    void mod_src_hook_1() override {}
    void mod_src_hook_2() override {}
    // Only an LFO source, and only once the block is in a chain.
    void attach_mod_src (IModSrc* source) override;

    // ILfoOffsetBlock, read by the source on the audio thread.
    bool is_in_use() const noexcept override { return in_use.load (std::memory_order_relaxed); }
    bool is_switched_on() const noexcept override;

    ModSrcCFO* get_lfo() const noexcept { return lfo; }

private:
    ModSrcCFO* lfo = nullptr;
};

} // namespace vlmk
