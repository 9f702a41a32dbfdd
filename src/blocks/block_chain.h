#pragma once
// BlockChain: the runtime side of one block strip, as far as the strip's
// editing needs it.
//
// A chain holds one block instance for every block its strip offers, fixed
// once built, and the ordered list of the instances currently in the strip,
// the FxSequence. It follows the strip part's signals (module inserted,
// removed, moved) by deriving a new sequence and publishing it; published
// sequences are never changed. Sequences keep the blocks' sort keys in
// non-decreasing order; positions equal the module trees' positions in the
// strip tree.
//
//     auto chain = std::make_shared<BlockChain> (&strip, nullptr);
//     chain->add_block (gain, "GainBlock_1");
//     strip.set_reference_chain (chain);
//     strip.add_module (key);            // the chain inserts the block
//
// Editing (insert, remove, move, order queries) runs on the message thread
// (or the thread that loads a state in place). The audio side runs the
// published sequence in sub-blocks of at most 32 samples: one virtual call
// per block per sub-block, the snapshot refreshed with a single try of its
// lock, no allocation. A reset asked for off the audio thread is carried
// out by the audio thread at its next call.
//
//     chain->set_sample_rate (48000.0);          // prepare
//     chain->process (buffer, n, 1.0f);          // audio thread, n <= 32

#include "blocks/voice_block.h"
#include "core/linkable.h"
#include "core/release_pool.h"
#include "core/signal.h"
#include "dsp/param_ramp.h"
#include "dsp/stereo_buffer.h"
#include "modulation/mod_src_output.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace vlmk {

class BlockChain;
class BlockStripState;
class IModSrc;
class PluginParam;
class Voice;

//==============================================================================
class FxSequence
{
public:
    static constexpr int key_before_first = -1000000;
    static constexpr int key_past_last = 10000000;

    FxSequence() = default;

    // Each returns a new sequence (this one's version + 1); this one stays.
    std::shared_ptr<FxSequence> insert (int position, VoiceBlock* block) const;
    std::shared_ptr<FxSequence> remove (int position) const;
    std::shared_ptr<FxSequence> swap (int from, int to) const;

    int size() const noexcept { return blocks.size(); }
    VoiceBlock* at (int i) const noexcept { return blocks[i]; }

    // Audio thread: every block through its power switch, in order.
    void process (StereoBuffer& buffer, int n, bool chain_on) const noexcept
    {
        for (auto* block : blocks)
            block->process_with_power_switch (buffer, n, chain_on);
    }
    void process_midi (juce::MidiBuffer& midi, int n, bool chain_on) const;
    // key_before_first before the start, key_past_last at or past the end.
    int key_at (int i) const noexcept;
    bool is_sorted() const noexcept;
    // After the last block whose key is at most the key (0 when none); a key
    // of key_past_last or more gives size + 1, an append.
    int insert_position (int sort_key) const noexcept;
    // Whether moving a to b keeps the order valid.
    bool can_swap (int a, int b) const noexcept;

    juce::Array<VoiceBlock*> blocks;
    // The blocks' DSP lifetimes (get_dsp_lifetime): an engine stays alive
    // while a sequence that runs its block does.
    std::vector<std::shared_ptr<void>> lifetimes;
    int version = 0;

private:
    std::shared_ptr<FxSequence> derived() const;
};

//==============================================================================
// The chain's sequence slot, whose news flag the run state reads.
class FxSequenceRef : public LockedSharedRef<FxSequence>
{
public:
    using LockedSharedRef<FxSequence>::LockedSharedRef;
    const std::atomic<bool>& news_flag() const noexcept { return news; }
};

//==============================================================================
class BlockChain : public Receiver
{
public:
    static constexpr float on_ramp_seconds = 0.1f;
    static constexpr float wet_ramp_seconds = 0.02f;
    // Bytes of MIDI storage a reset sweep adds in one call.
    static constexpr int sweep_bytes = 128 * 16;

    // Follows the strip's module signals; the switch may be null.
    BlockChain (BlockStripState* strip, std::shared_ptr<PluginParam> on_param, bool audio_strip = false);
    ~BlockChain() override;

    // While building: registers an instance (ignored when one with the same
    // instance id exists) with the menu section it is listed under.
    void add_block (std::shared_ptr<VoiceBlock> block, const juce::String& id);
    // Every instance the strip offers, in catalogue order, and the menu
    // section of each (a text beginning with "-" stands for a separator).
    const juce::Array<std::shared_ptr<VoiceBlock>>& all_blocks() const noexcept { return blocks; }
    const juce::StringArray& menu_sections() const noexcept { return block_ids; }

    void insert_block (const juce::String& id, int position);
    void remove_block (int position);
    void move_block (int from, int to);

    std::shared_ptr<VoiceBlock> find_block (const juce::String& instance_id) const;
    // find_block of the module tree's BLOCK_IID.
    std::shared_ptr<VoiceBlock> block_for_module (const juce::ValueTree& module) const;
    juce::Array<std::shared_ptr<VoiceBlock>> blocks_of_type (const juce::String& type_id) const;
    // Position in the latest sequence, -1 when absent.
    int active_block_index (const juce::String& instance_id) const;
    // Where a new module belongs; -1 when no instance matches it.
    int insert_position (const juce::ValueTree& module) const;
    bool can_swap (int a, int b) const;
    // Removes every module of its strip.
    void clear_strip();

    juce::String strip_type() const;
    int active_count() const;
    juce::String block_id_at (int i) const;
    // Only a chain with a switch that is on.
    bool is_switched_on() const;

    // Sets the reset countdown to 16; returns the previous one.
    int request_reset();
    // Countdown to 16 and every sequenced block's reset: at once on the audio
    // thread, else at the audio thread's next call.
    void reset();
    bool has_pending_reset() const noexcept { return run_state.reset_pending.load (std::memory_order_relaxed); }

    //==============================================================================
    // Audio thread.
    void process (StereoBuffer& buffer, int n, float wet) noexcept;
    // The same, with the chain's switch as the caller read it for this sub-block.
    void process (StereoBuffer& buffer, int n, float wet, bool on) noexcept
    {
        // On and fully wet, both ramps at rest there (assigning them would
        // change nothing): the blocks alone.
        if (on && wet == 1.0f && ! on_ramp.is_armed() && on_ramp.at_rest_on (1.0f) && ! wet_ramp.is_armed()
            && wet_ramp.at_rest_on (1.0f)) [[likely]]
        {
            audio_sequence().process (buffer, n, on);
            quiet = false;
            return;
        }
        process_ramped (buffer, n, wet, on);
    }
    // While the reset countdown runs, each call starts with a sweep of
    // note-offs (one channel per call, 16 down to 1) in front of the
    // events, which still pass through the blocks; a sweep spares the notes
    // begun since it started, and the blocks forget their notes when one
    // starts. The owner reserves the buffer in prepare (reserve_for_sweep),
    // so adding the note-offs does not allocate.
    void process_midi (juce::MidiBuffer& midi, int n);
    static void reserve_for_sweep (juce::MidiBuffer& midi) { midi.ensureSize ((size_t) sweep_bytes); }
    void note_started (float hz) noexcept;
    void set_frequency (float hz) noexcept;
    void before_block (Voice* voice, int n) noexcept;
    void after_block (Voice* voice, int n) noexcept;
    // before_block for each voice in turn; the sequence is looked up once.
    void before_blocks (Voice* const* voices, int count, int n) noexcept;
    void mod_note_started (Voice* voice) noexcept;
    void mod_note_stopped (Voice* voice) noexcept;
    float process_mod_value (Voice* voice, float x) noexcept;

    // Any thread, to every instance; a repeated value costs one atomic load.
    void set_bipolar (bool bipolar);
    void attach_mod_src (IModSrc* source);

    // Message thread, while the audio thread does not run the chain.
    void set_sample_rate (double rate);
    double get_sample_rate() const noexcept { return sample_rate; }
    bool is_audio_strip() const noexcept { return audio_strip; }
    bool is_quiet() const noexcept { return quiet; }
    const ParamRamp& get_on_ramp() const noexcept { return on_ramp; }
    int get_reset_countdown() const noexcept { return reset_countdown.load(); }

    std::shared_ptr<FxSequence> latest_sequence() const { return sequence.load(); }
    // What a mod strip's callers read to leave out hooks that would do nothing.
    const ModStripRunState& get_run_state() const noexcept { return run_state; }

    static constexpr int reset_blocks = 16;

private:
    // The audio thread's sequence: refreshed with one try of the lock; a new
    // one completes the entry of the blocks that joined it; a pending reset
    // is carried out.
    const FxSequence& audio_sequence() noexcept
    {
        const auto* current = sequence.get_realtime();
        if (current->version != audio_version || run_state.reset_pending.load (std::memory_order_relaxed)) [[unlikely]]
            return audio_sequence_changed (current);
        return *current;
    }
    const FxSequence& audio_sequence_changed (const FxSequence* current) noexcept;
    void process_ramped (StereoBuffer& buffer, int n, float wet, bool on) noexcept;
    void reset_now() noexcept;
    bool chain_on() const noexcept;

    // What every sub-block's process reads, together.
    FxSequenceRef sequence;
    // The pending reset, and whether the running sequence is empty and entered.
    ModStripRunState run_state;
    int audio_version = -1;   // version of the sequence the audio thread last ran
    bool quiet = true;
    bool audio_strip = false;
    ParamRamp on_ramp { on_ramp_seconds };
    ParamRamp wet_ramp { wet_ramp_seconds };

    juce::Array<std::shared_ptr<VoiceBlock>> blocks;
    juce::StringArray block_ids;
    std::shared_ptr<PluginParam> on_param;
    BlockStripState* strip;
    std::atomic<int> reset_countdown { 0 };
    // Audio thread: the countdown its last sweep step left (0 when none ran),
    // and the notes (channel, note) begun since the sweep started.
    int sweep_left = 0;
    std::array<std::uint64_t, 16 * 128 / 64> notes_in_sweep {};
    StereoBuffer dry { VoiceBlock::max_block };
    double sample_rate = -1.0;
    // The frequency every instance was last given (NaN: none since prepare).
    float given_frequency = std::numeric_limits<float>::quiet_NaN();
    // The polarity every instance holds (polarity_unknown before the first
    // set_bipolar and after an instance joins); written under polarity_lock.
    static constexpr int polarity_unknown = -1;
    std::atomic<int> applied_polarity { polarity_unknown };
    juce::SpinLock polarity_lock;

    JUCE_DECLARE_NON_COPYABLE (BlockChain)
};

} // namespace vlmk
