#pragma once
// ModSrcCFO: the LFO source ("CFO_1".."CFO_3"), a cyclic function oscillator
// whose cycle is the MSEG shape stored in its source tree.
//
// Seven parameters of its own ("cfo<n>_BPM", "_RATE", "_SYNC", "_POLY",
// "_RETRIG", "_LOOPS", "_BIPOLAR"): the rate counts cycles per bar of four
// beats, so the source runs at RATE x BPM / 240 Hz. `LFOPhasor` keeps one
// phase per voice (per-voice mode: POLY on and the synth not in mono mode) and
// one shared phase (slot 24), moved once per block. A phase becomes a value
// by a table lookup of the shape, shifted by -0.5 when bipolar, and then runs
// through the source's modulation strip "cfo<n>". The strip's LFO offset
// block ("PhiOffsetAmt") shifts the phase instead: when the source attaches
// itself to the strip's blocks, the block hands the source itself and its
// Mode, Offset and power switch through `set_offset_params`. The strip comes
// from the model's `ModSourceServices` (modulation/mod_source_services.h).
//
//     auto lfo = std::make_shared<ModSrcCFO> (tree, get_object_id (tree), synth);
//     lfo->before_block (n);                 // audio thread, per sub-block
//     float v = lfo->get_value (voice);      // audio thread, no allocation
//     auto [phase, value] = lfo->get_display_point (24);   // editor
//     float shown = lfo->get_display_value();               // editor: a stored atomic
//
// Within a block (before_block to after_block) the reads use the shape, the
// offset hand-over and the POLY, LOOPS and BIPOLAR switches as before_block
// found them; a change from the editor shows from the next block on. A
// slot's value is computed once per block while its phase stays: the mono
// value at the block's end reuses the voices' values of the block. Like every
// read of a modulated parameter by a source, the offset amount a voice's
// value used is the one of the previous sub-block.
//
// The shape is rebuilt on the message thread whenever the tree's "MSEG"
// changes and published through a LockedSharedRef; the audio thread makes one
// try of its lock and otherwise keeps the previous shape. What the offset
// block hands over is published the same way. Phases are atomics, so the
// editor may read them while the audio thread writes.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/linkable.h"
#include "core/release_pool.h"
#include "core/value_tree_signals.h"
#include "dsp/bpm_sync.h"
#include "params/plugin_param.h"
#include "params/voice.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_output.h"
#include "modulation/mseg_shape.h"

namespace vlmk {

class PluginParam;

// The LFO offset block of an LFO strip as the LFO source reads it on the
// audio thread.
class ILfoOffsetBlock
{
public:
    virtual ~ILfoOffsetBlock() = default;

    // Whether the block is in its strip's running sequence.
    virtual bool is_in_use() const noexcept = 0;
    // The block's own power switch; true for a block without one.
    virtual bool is_switched_on() const noexcept = 0;
};

// What the LFO offset block of the source's strip handed over; replaced as
// a whole, never changed once published.
struct LfoOffsetParams
{
    std::shared_ptr<const ILfoOffsetBlock> block;   // null unless exactly one block attached
    std::shared_ptr<PluginParam> mode, amount, on_switch;

    // The phase moved by the offset (ROTATE wraps it, CLAMP limits it to
    // 0..1), or unchanged while the offset does not apply.
    float apply (float phase, const Voice* voice) const
    {
        return block != nullptr ? apply_with_block (phase, voice) : phase;
    }

private:
    float apply_with_block (float phase, const Voice* voice) const;
};

// The phases of one LFO: slots 0..23 for the voices, slot 24 shared.
class LFOPhasor
{
public:
    static constexpr int num_slots = 25;
    static constexpr int shared_slot = 24;

    struct PhaseSlot
    {
        std::atomic<double> phase { 0.0 };
        std::atomic<double> increment { -1.0 };
        std::atomic<bool> running { false };
    };

    LFOPhasor (const Synth& synth,
               std::shared_ptr<PluginParam> bpm, std::shared_ptr<PluginParam> rate,
               std::shared_ptr<PluginParam> sync, std::shared_ptr<PluginParam> poly,
               std::shared_ptr<PluginParam> retrig, std::shared_ptr<PluginParam> loops);

    void set_sample_rate (double rate) noexcept;
    double get_sample_rate() const noexcept { return sample_rate; }

    // POLY on and the synth not in mono mode. Within a block (from
    // begin_block to end_block) the answer begin_block read, so that a
    // sub-block reads its switches once; outside one, read now.
    bool is_per_voice() const noexcept
    {
        if (in_block.load (std::memory_order_relaxed))
            return block_per_voice.load (std::memory_order_relaxed);
        return read_per_voice();
    }
    bool read_per_voice() const noexcept
    {
        return poly != nullptr && poly->is_on() && ! mono_mode.load (std::memory_order_relaxed);
    }
    // Audio thread: reads POLY, the mono flag and LOOPS for the block.
    void begin_block() noexcept;
    void end_block() noexcept { in_block.store (false, std::memory_order_relaxed); }
    // Phase advance per sample for the voice (voice-less rate for null); 0
    // while no valid sample rate is known. Within a block with the tempo
    // begin_block read.
    double get_increment (const Voice* voice);
    // The phase the voice reads: its own slot in per-voice mode, else slot 24.
    double get_phase (const Voice* voice) const;
    bool is_slot_running (int slot) const;
    // The synth's mono phrase voice in mono mode, else null.
    Voice* get_mono_voice() const;

    // Audio thread.
    void advance (int slot, int n) noexcept;
    void note_started (Voice* voice);
    void before_voice_block (Voice* voice, int n);
    // before_voice_block for several voices: within a block the switches
    // and an unrouted rate are read once for them.
    void before_voices_block (Voice* const* voices, int count, int n);
    void before_block (int n);
    void voice_ended (Voice* voice);

    const PhaseSlot& get_slot (int slot) const noexcept { return slots[(size_t) clamp_slot (slot)]; }

private:
    static int clamp_slot (int slot) noexcept { return (slot >= 0 && slot < num_slots) ? slot : shared_slot; }
    static int slot_of (const Voice* voice) noexcept { return clamp_slot (voice != nullptr ? voice->get_index() : shared_slot); }
    static bool switch_on (const std::shared_ptr<PluginParam>& param, bool fallback);

    bool loops_on() const noexcept;

    const Synth& synth;
    const std::atomic<bool>& mono_mode;   // the synth's
    // What begin_block read; atomics because the editor may read phases
    // while a block runs.
    std::atomic<bool> in_block { false };
    std::atomic<bool> block_per_voice { false };
    std::atomic<bool> block_loops { true };
    // The tempo and, while it has no routes, the rate, as begin_block read
    // them; audio thread only.
    double block_bpm = BpmSync::default_bpm;
    double block_division = 0.0;
    bool block_division_shared = false;
    BpmSync bpm_sync;
    std::shared_ptr<PluginParam> poly, retrig, loops;
    double sample_rate = -1.0;
    std::array<PhaseSlot, num_slots> slots;

    JUCE_DECLARE_NON_COPYABLE (LFOPhasor)
};

class ModSrcCFO final : public IModSrc, public Receiver
{
public:
    static constexpr int table_size = 4096;
    using Shape = MSEG;

    ModSrcCFO (juce::ValueTree tree, juce::String name, const Synth& synth);
    ~ModSrcCFO() override;

    // The default source tree: type "CFO", a fresh "object_id", the sine
    // shape in "MSEG" and "SNAP" 8.
    static juce::ValueTree make_mseg_tree();

    juce::String get_type_name() const override { return "CFO"; }
    // BPM, RATE, SYNC, POLY, RETRIG and LOOPS (not BIPOLAR).
    juce::StringArray get_param_ids() override { return param_ids; }

    // Message thread: removes every module of the source's strip.
    void update_mod_strip() override;

    // Audio thread.
    void note_started (Voice* voice) override;
    void note_retriggered (Voice* voice) override { note_started (voice); }
    void note_stopped (Voice* voice) override;
    void voice_ended (Voice* voice) override;
    void before_voice_block (Voice* voice, int n) override;
    // Only the output stage's: the provider calls that directly.
    void after_voice_block (Voice* voice, int n) override;
    ModSrcOutput* get_voice_block_output() override { return &output; }
    void before_voices_block (Voice* const* voices, int count, int n) override;
    void before_block (int n) override;
    // Also records the mono value for get_display_value.
    void after_block (int n) override;
    void set_sample_rate (double rate) override;

    float get_value (Voice* voice) override;
    // Within a block the block's shape, offset and switches read once for
    // the voices.
    void get_values (Voice* const* voices, int count, float* out) override;
    float get_mono_value() override;
    // The mono value as the audio thread computed it at the last block's
    // end; one atomic read, so the editor may call it.
    float get_display_value() override;
    bool is_bipolar() override { return bipolar_on(); }
    bool bipolar_on() const;

    // Audio thread: the phase the lookup uses, offset applied.
    float get_phase_value (const Voice* voice);
    // Audio thread: lookup, bipolar shift, store into the voice's slot, strip.
    float value_from_phase (Voice* voice, float phase);

    // Editor: (phase, shape value) for a slot (24, or any index at or above
    // the voice count, means no voice); no bipolar shift, no strip.
    std::pair<float, float> get_display_point (int slot) const;
    bool is_slot_running (int slot) const;

    // Message thread: rebuilds the shape from the tree's "MSEG".
    void reload_mseg (bool first);
    // The latest shape (waits for the lock); editor.
    std::shared_ptr<const Shape> get_latest_mseg() const { return mseg.load(); }

    // Called by the strip's LFO offset block when the source attaches itself
    // to it: the block, its Mode, Offset and power switch, each replacing
    // what was held. Only a strip with exactly one such block offsets the
    // phase. Message thread; the audio side takes them at its next read.
    void set_offset_params (std::shared_ptr<const ILfoOffsetBlock> block, std::shared_ptr<PluginParam> mode,
                            std::shared_ptr<PluginParam> offset, std::shared_ptr<PluginParam> on_switch);

    LFOPhasor& get_phasor() noexcept { return *phasor; }
    ModSrcOutput& get_output() noexcept { return output; }

private:
    const Synth& owner;

    juce::ValueTree tree;
    std::shared_ptr<LFOPhasor> phasor;
    std::shared_ptr<PluginParam> bipolar_param;
    LockedSharedRef<const Shape> mseg;
    juce::StringArray param_ids;
    ModSrcOutput output;
    ValueTreeSignals signals;
    LockedSharedRef<const LfoOffsetParams> offset_params { std::make_shared<const LfoOffsetParams>() };
    int offset_blocks_attached = 0;   // message thread
    std::atomic<float> display_value { 0.0f };

    // The shape, the offset hand-over and BIPOLAR as before_block took them:
    // every read of the block uses these (one try of each slot and one read
    // of the switch per sub-block). Outside a block they are read live.
    bool block_bipolar() const noexcept;
    const Shape* block_shape() noexcept;
    const LfoOffsetParams* block_offset() noexcept;
    std::atomic<bool> in_block { false };
    // Within a block each slot's value is computed once until its phase
    // moves: the mono value before the voices, the voices' own reads and the
    // mono value at the block's end share the computations. The generation
    // moves on at every block and note event; a voice's block start clears
    // the voice's own slot.
    static int cache_slot (const Voice* voice) noexcept;
    GenerationCache cached { LFOPhasor::num_slots };
    // Within a block, the last lookup of the block's shape: the phase's bits
    // above, the value's below, in one word so that a read never pairs one
    // lookup's phase with another's value. Every voice of a shared phase
    // reads it; before_block forgets it.
    float block_lookup (const Shape& shape, float phase) noexcept;
    static constexpr std::uint64_t no_lookup = ~std::uint64_t { 0 };   // a NaN phase: never a key
    std::atomic<std::uint64_t> last_lookup { no_lookup };
    // What a block's reads use, loaded once by the caller of block_value.
    struct BlockView
    {
        const Shape* shape;
        const LfoOffsetParams* offset;
        bool bipolar;
        bool per_voice;
    };
    BlockView block_view() const noexcept;
    // The shape at the phase, shifted when bipolar: before the output stage.
    float block_shape_value (const BlockView& view, float phase) noexcept;
    // get_value within a block.
    float block_value (Voice* voice, const BlockView& view);
    std::atomic<bool> view_bipolar { false };
    std::atomic<const Shape*> view_shape { nullptr };
    std::atomic<const LfoOffsetParams*> view_offset { nullptr };

    JUCE_DECLARE_NON_COPYABLE (ModSrcCFO)
};

} // namespace vlmk
