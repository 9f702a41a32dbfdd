// The block types that exist: one entry per type.
#include "blocks/am_block.h"
#include "blocks/analog_filter_block.h"
#include "blocks/block_chain_def.h"
#include "blocks/clouds_block.h"
#include "blocks/comb_filter_block.h"
#include "blocks/diffuser_block.h"
#include "blocks/distortion_blocks.h"
#include "blocks/effect_blocks.h"
#include "blocks/eq_blocks.h"
#include "blocks/fm_block.h"
#include "blocks/gain_block.h"
#include "blocks/juno_chorus_block.h"
#include "blocks/midi_arp_block.h"
#include "blocks/midi_note_blocks.h"
#include "blocks/mm_filter_block.h"
#include "blocks/mod_sys_blocks.h"
#include "blocks/orb_mod_block.h"
#include "blocks/ott_block.h"
#include "blocks/phaser_offset_block.h"
#include "blocks/reso_block.h"
#include "blocks/rm_block.h"
#include "blocks/shimmer_block.h"
#include "blocks/time_fx_blocks.h"
#include "blocks/transpose_block.h"
#include "blocks/wave_gen_block.h"

namespace vlmk {

// Hands out the one shared table of block types. The reference stays valid until static
// destruction at exit, so callers may keep it and pointers to its entries; the vector is const, so
// nothing can be added at run time. A new block type needs both its header included above and an
// entry here, because BlockType::of is instantiated on the complete class.
const std::vector<BlockType>& block_types()
{
    // A function-local static is built on the first call, and the language makes that thread-safe:
    // a second thread calling meanwhile waits until the vector is complete. Later calls build
    // nothing. The entries keep the order written here, so inserting one in the middle shifts the
    // index of those after it.
    static const std::vector<BlockType> types {
        BlockType::of<GainBlock>(),
        BlockType::of<TransposeBlock>(),
        BlockType::of<PhaserOffsetBlock>(),
        BlockType::of<WaveGenBlock>(),
        BlockType::of<FMBlock>(),
        BlockType::of<AMBlock>(),
        BlockType::of<RMBlock>(),
        BlockType::of<OrbModBlock>(),
        BlockType::of<ResoBlock>(),
        BlockType::of<AnalogFilterBlock>(),
        BlockType::of<MmFilterBlock>(),
        BlockType::of<CombFilterBlock>(),
        BlockType::of<AsymDriveBlock>(),
        BlockType::of<CrushBlock>(),
        BlockType::of<SaturationBlock>(),
        BlockType::of<MidiChordBlock>(),
        BlockType::of<MidiArpBlock>(),
        BlockType::of<MidiScaleBlock>(),
        BlockType::of<MidiTransposeBlock>(),
        BlockType::of<ModSysAmtBlock>(),
        BlockType::of<ModSysCurveBlock>(),
        BlockType::of<ModSysSoftBlock>(),
        BlockType::of<ModSysJitBlock>(),
        BlockType::of<ModSysRndTrigBlock>(),
        BlockType::of<ModSysVisBlock>(),
        BlockType::of<EQBlock>(),
        BlockType::of<MagicEqBlock>(),
        BlockType::of<MultiBandCompressorBlock>(),
        BlockType::of<DiffusorBlock>(),
        BlockType::of<FxPhaserBlock>(),
        BlockType::of<FxChorusBlock>(),
        BlockType::of<Juno60ChorusBlock>(),
        BlockType::of<FxShimmerBlock>(),
        BlockType::of<FxReverbBlock>(),
        BlockType::of<FxCloudsBlock>(),
        BlockType::of<FxGrainsBlock>(),
        BlockType::of<FxDelayBlock>(),
        BlockType::of<FxLoophole>(),
    };
    // Returned by reference, so a call copies no entries.
    return types;
}

} // namespace vlmk
