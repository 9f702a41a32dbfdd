#include "blocks/phaser_offset_block.h"

#include "params/plugin_param.h"

namespace vlmk {

juce::Array<ParamDef> PhaserOffsetBlock::make_param_defs()
{
    return {
        ParamDef ("Offset", "OFFSET", "Offset").bipolar().with_help ("Adds an offset to the LFO position."),
        ParamDef ("Mode", "MODE", "Mode").with_choices ({ "ROTATE", "CLAMP" }, 0),
    };
}

void PhaserOffsetBlock::attach_mod_src (IModSrc* source)
{
    if (chain == nullptr)
        return;
    auto* cfo = dynamic_cast<ModSrcCFO*> (source);
    if (cfo == nullptr)
        return;
    // The source keeps the block by shared reference; one not made by its
    // factory (so not shared) is not handed over.
    auto self = std::static_pointer_cast<PhaserOffsetBlock> (weak_from_this().lock());
    if (self == nullptr)
        return;
    lfo = cfo;
    lfo->set_offset_params (std::move (self), get_specific_param_ptr (0), get_param_ptr (0), on_param);
}

bool PhaserOffsetBlock::is_switched_on() const noexcept
{
    return on_param == nullptr || on_param->get_value01() > 0.5f;
}

} // namespace vlmk
