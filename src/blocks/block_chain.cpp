/*
 * Keeps the ordered blocks of one strip and runs them on the audio thread. A strip signal leads to
 * an edit, which derives a changed copy of the published sequence with the next version number and
 * stores it; the audio thread goes on with the old copy until audio_sequence picks up the new one.
 * Resets cross threads through a countdown and a pending flag. The chain holds the instances
 * themselves, and sequences hold plain pointers to them, so a block must be added before the strip
 * can insert it.
 */
#include "blocks/block_chain.h"

#include "core/audio_thread.h"
#include "core/logging.h"
#include "params/plugin_param.h"
#include "blocks/block_strip_state.h"
#include "dsp/midi/note_counts.h"

#include <cstring>

#include <algorithm>

namespace vlmk {

//==============================================================================
std::shared_ptr<FxSequence> FxSequence::derived() const
{
    // Copies the block pointers and lifetimes, not the blocks. The higher version is what
    // audio_sequence notices, so even a refused edit comes back as a new version with an unchanged
    // list.
    auto copy = std::make_shared<FxSequence> (*this);
    copy->version = version + 1;
    return copy;
}

std::shared_ptr<FxSequence> FxSequence::insert (int position, VoiceBlock* block) const
{
    auto copy = derived();
    if (position < 0 || position > size())
    {
        log_static ("block_chain: invalid insert ignored with chain_pos=" + juce::String (position));
        return copy;
    }

    copy->blocks.insert (position, block);
    if (! copy->is_sorted())
    {
        log_static ("block_chain: invalid insert ignored - lead to invalid sort order" + block->instance_id);
        // copy already holds the misplaced block, so a fresh copy goes back instead. The block has
        // not been marked as sequenced yet, and insert_block reads in_use to find that out.
        return derived();
    }

    block->set_in_sequence (true);
    if (auto lifetime = block->get_dsp_lifetime())
        copy->lifetimes.push_back (std::move (lifetime));
    return copy;
}

std::shared_ptr<FxSequence> FxSequence::remove (int position) const
{
    auto copy = derived();
    // Array's operator[] gives null for a position out of range and its remove then does nothing,
    // so a bad position yields an unchanged list.
    if (auto* block = copy->blocks[position])
    {
        block->set_in_sequence (false);
        if (const auto lifetime = block->get_dsp_lifetime())
        {
            // Only this copy lets go of the lifetime. Older sequences keep theirs, so an engine
            // the audio thread may still be running stays alive.
            auto& kept = copy->lifetimes;
            kept.erase (std::remove (kept.begin(), kept.end(), lifetime), kept.end());
        }
    }
    copy->blocks.remove (position);
    return copy;
}

std::shared_ptr<FxSequence> FxSequence::swap (int from, int to) const
{
    auto copy = derived();
    if (from < 0 || from >= size() || to < 0 || to >= size())
    {
        log_static ("block_chain: invalid swap ignored with chain_pos " + juce::String (from) + " <-> " + juce::String (to));
        return copy;
    }
    // Takes one block out and puts it back at to, shifting those in between: moving 0 to 2 in A,
    // B, C gives B, C, A. Sort keys are not compared here; can_swap answers that question.
    copy->blocks.move (from, to);
    return copy;
}

int FxSequence::key_at (int i) const noexcept
{
    // The two end keys let can_swap look at a - 1 and b + 1 without bounds checks: before the
    // start compares low, past the end compares high.
    if (i < 0)
        return key_before_first;
    if (i >= size())
        return key_past_last;
    return blocks.getUnchecked (i)->sort_position;
}

bool FxSequence::is_sorted() const noexcept
{
    int running = -10000000;
    for (auto* block : blocks)
    {
        if (block->sort_position < running)
            return false;
        running = block->sort_position;
    }
    return true;
}

int FxSequence::insert_position (int sort_key) const noexcept
{
    if (sort_key >= key_past_last)
        return size() + 1;

    // A new block lands behind its equals: with keys 10, 20, 20, 30, a key of 20 gives 3 and a key
    // of 5 gives 0. The last match counts, which relies on the list being sorted.
    int position = 0;
    for (int i = 0; i < size(); ++i)
        if (key_at (i) <= sort_key)
            position = i + 1;
    return position;
}

bool FxSequence::can_swap (int a, int b) const noexcept
{
    if (a == b)
        return false;

    // Within a sorted list, only blocks with equal keys get past the first test. With keys 10, 20,
    // 20, 30, positions 1 and 2 may change places, while 0 and 1 may not because 20 is above 10.
    const auto ka = key_at (a);
    const auto kb = key_at (b);
    if ((a > b && ka > kb) || (a < b && kb > ka))
        return false;
    if (key_at (a - 1) > kb || key_at (a + 1) < kb || key_at (b - 1) > ka || key_at (b + 1) < ka)
        return false;
    return true;
}

//==============================================================================
BlockChain::BlockChain (BlockStripState* strip_, std::shared_ptr<PluginParam> on_param_, bool audio_strip_)
    : sequence (std::make_shared<FxSequence>()),
      audio_strip (audio_strip_),
      on_param (std::move (on_param_)),
      strip (strip_)
{
    run_state.sequence_news = &sequence.news_flag();
    jassert (strip != nullptr);
    // The handlers capture this, so the destructor disconnects them before the members they use go
    // away.
    strip->_on_order_changed.connect (this, [this] (int from, int to) { move_block (from, to); });
    strip->_on_fx_removed.connect (this, [this] (juce::ValueTree, int index) { remove_block (index); });
    strip->_on_fx_inserted.connect (this, [this] (juce::ValueTree module, int index)
    {
        insert_block (BlockKey::from_tree (module).instance_id, index);
    });
}

BlockChain::~BlockChain()
{
    disconnect_all();
}

void BlockChain::add_block (std::shared_ptr<VoiceBlock> block, const juce::String& id)
{
    // A refused duplicate adds to neither list, which keeps blocks and block_ids matched index for
    // index.
    if (block == nullptr || find_block (block->instance_id) != nullptr)
        return;

    block->attach_to_chain (this, strip);
    block->init_block();
    block->in_use = false;
    blocks.add (std::move (block));
    block_ids.add (id);
    // The new instance has not been told the polarity nor the frequency.
    applied_polarity.store (polarity_unknown, std::memory_order_relaxed);
    // NaN equals nothing, so the next set_frequency call goes to every instance, the new one
    // included.
    given_frequency = std::numeric_limits<float>::quiet_NaN();
}

void BlockChain::insert_block (const juce::String& id, int position)
{
    auto block = find_block (id);
    if (block == nullptr)
    {
        log_static_error ("Can't add block " + id + " as it is unknown.");
        return;
    }
    if (block->in_use)
    {
        log_static ("block_chain: insert block " + id + " is already set to be used!");
        return;
    }

    const auto latest = sequence.load();
    if (position < 0 || position > latest->size())
    {
        log_static_error ("Can't insert block " + id + " at invalid pos " + juce::String (position));
        return;
    }

    // The DSP has to be there before the store below, since the audio thread may run the block
    // once the sequence is published.
    block->acquire_dsp();
    auto next = latest->insert (position, block.get());
    reset_countdown.store (reset_blocks);
    sequence.store (next);
    // Refused for its key order: what acquire_dsp made is let go again.
    if (! block->in_use.load())
        block->release_dsp();
}

void BlockChain::remove_block (int position)
{
    const auto latest = sequence.load();
    if (position < 0 || position >= latest->size())
    {
        log_static ("block_chain: invalid remove ignored with chain_pos=" + juce::String (position));
        return;
    }

    auto* block = latest->at (position);
    const bool was_on = block->is_on();
    block->mod_src_hook_2();
    auto next = latest->remove (position);
    // A switched-off MIDI block still maps the keys held through it. Read
    // after the block is marked out of use: a mapping the audio thread adds
    // later, from the old sequence, asks for the sweep itself.
    if (was_on || block->holds_notes())
        reset_countdown.store (reset_blocks);
    sequence.store (next);
    block->release_dsp();
}

void BlockChain::move_block (int from, int to)
{
    if (from == to)
        return;

    const auto latest = sequence.load();
    auto next = latest->swap (from, to);
    const bool valid = from >= 0 && from < latest->size() && to >= 0 && to < latest->size();
    if (valid && latest->at (from)->is_on())
        reset_countdown.store (reset_blocks);
    sequence.store (next);
}

std::shared_ptr<VoiceBlock> BlockChain::find_block (const juce::String& instance_id) const
{
    for (const auto& block : blocks)
        if (block->instance_id == instance_id)
            return block;
    return {};
}

std::shared_ptr<VoiceBlock> BlockChain::block_for_module (const juce::ValueTree& module) const
{
    return find_block (BlockKey::from_tree (module).instance_id);
}

juce::Array<std::shared_ptr<VoiceBlock>> BlockChain::blocks_of_type (const juce::String& type_id) const
{
    juce::Array<std::shared_ptr<VoiceBlock>> result;
    for (const auto& block : blocks)
        if (block->type_id == type_id)
            result.add (block);
    return result;
}

int BlockChain::active_block_index (const juce::String& instance_id) const
{
    const auto latest = sequence.load();
    if (latest == nullptr)
    {
        log_static_error ("Cant find idx of active block, as there is bno sequence.");
        return -1;
    }
    for (int i = 0; i < latest->size(); ++i)
        if (latest->at (i)->instance_id == instance_id)
            return i;
    return -1;
}

int BlockChain::insert_position (const juce::ValueTree& module) const
{
    const auto block = block_for_module (module);
    if (block == nullptr)
        return -1;
    return sequence.load()->insert_position (block->sort_position);
}

bool BlockChain::can_swap (int a, int b) const
{
    return sequence.load()->can_swap (a, b);
}

void BlockChain::clear_strip()
{
    strip->remove_all_modules();
}

juce::String BlockChain::strip_type() const
{
    return strip->get_strip_type();
}

int BlockChain::active_count() const
{
    return sequence.load()->size();
}

juce::String BlockChain::block_id_at (int i) const
{
    // This is the menu section given to add_block, not an instance id, and i counts all instances
    // rather than sequence positions. Out of range gives an empty string.
    return block_ids[i];
}

bool BlockChain::is_switched_on() const
{
    // A missing switch counts as off here but as on in chain_on, which the audio side uses.
    return on_param != nullptr && on_param->get_value01() > 0.5f;
}

int BlockChain::request_reset()
{
    return reset_countdown.exchange (reset_blocks);
}

//==============================================================================
void FxSequence::process_midi (juce::MidiBuffer& midi, int n, bool chain_on) const
{
    for (auto* block : blocks)
        block->process_midi (midi, n, chain_on);
}

//==============================================================================
bool BlockChain::chain_on() const noexcept
{
    return on_param == nullptr || on_param->get_value01() > 0.5f;
}

const FxSequence& BlockChain::audio_sequence_changed (const FxSequence* current) noexcept
{
    if (current->version != audio_version)
    {
        audio_version = current->version;
        for (auto* block : current->blocks)
            block->complete_entry();
    }
    // The plain load spares the usual path an atomic write. The exchange clears the flag before
    // the blocks are reset, so a request arriving during the loop stays pending for the next call;
    // its acquire pairs with the release in reset().
    if (run_state.reset_pending.load (std::memory_order_relaxed)
        && run_state.reset_pending.exchange (false, std::memory_order_acquire))
        for (auto* block : current->blocks)
            block->reset();
    // Every new snapshot has a new version, so this is met again for it.
    run_state.running_empty = current->blocks.isEmpty();
    return *current;
}

void BlockChain::reset_now() noexcept
{
    reset_countdown.store (reset_blocks);
    // Cleared first, or audio_sequence below would carry out the pending reset and the loop would
    // then repeat it.
    run_state.reset_pending.store (false, std::memory_order_relaxed);
    for (auto* block : audio_sequence().blocks)
        block->reset();
}

void BlockChain::reset()
{
    if (AudioThread::is_current())
    {
        reset_now();
        return;
    }
    reset_countdown.store (reset_blocks);
    run_state.reset_pending.store (true, std::memory_order_release);
}

void BlockChain::process (StereoBuffer& buffer, int n, float wet) noexcept
{
    process (buffer, n, wet, chain_on());
}

void BlockChain::process_ramped (StereoBuffer& buffer, int n, float wet, bool on) noexcept
{
    on_ramp.assign (on ? 1.0f : 0.0f);
    // Fetched ahead of the early return, so a switched-off chain still takes up new sequences and
    // pending resets.
    const auto& current = audio_sequence();

    // Off with the fade finished: the buffer passes through untouched. The blocks are reset once
    // on the way into this state, and quiet keeps later calls from resetting them again.
    if (! on_ramp.isSmoothing() && ! (on_ramp.getCurrentValue() > 0.0f))
    {
        if (! quiet)
        {
            reset_now();
            quiet = true;
        }
        return;
    }

    wet_ramp.assign (wet);
    // Fully on and fully wet: (1 - w) * dry + w * out is out itself, so the
    // dry copy and the mix are skipped.
    const bool full = ! on_ramp.isSmoothing() && ! wet_ramp.isSmoothing()
                      && on_ramp.getCurrentValue() == 1.0f && wet_ramp.getCurrentValue() == 1.0f;
    if (! full)
    {
        copy_channel (dry.left, buffer.left, n);
        copy_channel (dry.right, buffer.right, n);
    }

    current.process (buffer, n, on);
    quiet = false;
    if (full)
        return;

    float* left = buffer.left.data;
    float* right = buffer.right.data;
    for (int i = 0; i < n; ++i)
    {
        // Both ramps advance once per sample. With wet at 0.5 and the switch fade at 0.5, w is
        // 0.25: three quarters dry, one quarter processed.
        const float w = wet_ramp.getNextValue() * on_ramp.getNextValue();
        left[i] = (1.0f - w) * dry.left.data[i] + w * left[i];
        right[i] = (1.0f - w) * dry.right.data[i] + w * right[i];
    }
}

void BlockChain::process_midi (juce::MidiBuffer& midi, int n)
{
    // One step of a running sweep; the editing side may raise the countdown
    // again at any moment, the audio thread is the only one that lowers it.
    int countdown = reset_countdown.load();
    // A failed exchange reloads countdown and the loop tries again. Afterwards countdown holds the
    // value before the decrement: 16 leaves 15 stored, and this call does step 16.
    while (countdown > 0 && ! reset_countdown.compare_exchange_weak (countdown, countdown - 1)) {}

    const auto& current = audio_sequence();
    if (countdown <= 0)
    {
        sweep_left = 0;
        current.process_midi (midi, n, chain_on());
        return;
    }

    // A sweep in progress finds countdown equal to sweep_left. A raise puts it back to 16 while
    // sweep_left is at most 15, so a restart in the middle of a sweep is noticed too.
    if (countdown > sweep_left)
    {
        // A new sweep: the blocks forget the notes of the sound before it,
        // so that the notes played from now on end through them as usual.
        for (auto* block : current.blocks)
            block->reset_midi();
        notes_in_sweep.fill (0);
    }
    sweep_left = countdown - 1;

    // Runs before the note-offs are added, so the blocks do not see them. The scan then reads the
    // blocks' output, which spares notes they produced themselves.
    current.process_midi (midi, n, chain_on());
    for (const auto meta : midi)
        if (midi_note::is_note_on (meta.data, meta.numBytes))
        {
            // Channel 3, note 60 gives 2 * 128 + 60 = 316, which is word 316 >> 6 = 4 and bit 316
            // & 63 = 60.
            const int bit = (midi_note::channel_of (meta.data) - 1) * 128 + meta.data[1];
            notes_in_sweep[(size_t) (bit >> 6)] |= std::uint64_t (1) << (bit & 63);
        }

    // The sweep's note-offs go in front of the block's events; a note begun
    // since the sweep started is not cut off.
    const int channel_index = juce::jlimit (0, 15, countdown - 1);
    // The events are written in MidiBuffer's own storage layout: a 32-bit sample position, a
    // 16-bit length and the message, 4 + 2 + 3 = 9 bytes. A full channel takes 128 * 9 = 1152
    // bytes.
    constexpr int event_bytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + 3;
    juce::uint8 sweep[128 * event_bytes];
    int used = 0;
    for (int note = 0; note < 128; ++note)
    {
        const int bit = channel_index * 128 + note;
        if ((notes_in_sweep[(size_t) (bit >> 6)] >> (bit & 63)) & 1u)
            continue;
        const juce::int32 position = 0;
        const juce::uint16 size = 3;
        const juce::uint8 bytes[] = { (juce::uint8) (0x80 | channel_index), (juce::uint8) note, 0 };
        std::memcpy (sweep + used, &position, sizeof (position));
        std::memcpy (sweep + used + sizeof (position), &size, sizeof (size));
        std::memcpy (sweep + used + sizeof (position) + sizeof (size), bytes, sizeof (bytes));
        used += event_bytes;
    }
    // Position 0 at the very front keeps the buffer in time order, and one insertion shifts the
    // existing events only once.
    midi.data.insertArray (0, sweep, used);
}

void BlockChain::note_started (float hz) noexcept
{
    on_ramp.arm();
    wet_ramp.arm();
    for (auto* block : audio_sequence().blocks)
    {
        block->arm_power_jump();
        block->start_voice (hz);
    }
}

void BlockChain::set_frequency (float hz) noexcept
{
    // Every instance holds the latest frequency, so that a block joining
    // mid-note has it; the sequenced ones take it on every call (some retune
    // to their modulated parameters), the rest only when it changes.
    if (! (hz == given_frequency))
    {
        given_frequency = hz;
        for (const auto& block : blocks)
            block->set_frequency (hz);
        return;
    }
    for (auto* block : audio_sequence().blocks)
        block->set_frequency (hz);
}

void BlockChain::before_block (Voice* voice, int n) noexcept
{
    for (auto* block : audio_sequence().blocks)
        block->mod_before_block (voice, n);
}

void BlockChain::before_blocks (Voice* const* voices, int count, int n) noexcept
{
    // This local name hides the member that lists every instance; only the sequenced blocks are
    // wanted here.
    const auto& blocks = audio_sequence().blocks;
    if (blocks.isEmpty())
        return;
    for (int i = 0; i < count; ++i)
        for (auto* block : blocks)
            block->mod_before_block (voices[i], n);
}

void BlockChain::after_block (Voice* voice, int n) noexcept
{
    for (auto* block : audio_sequence().blocks)
        block->mod_after_block (voice, n);
}

void BlockChain::mod_note_started (Voice* voice) noexcept
{
    for (auto* block : audio_sequence().blocks)
        block->mod_note_started (voice);
}

void BlockChain::mod_note_stopped (Voice* voice) noexcept
{
    for (auto* block : audio_sequence().blocks)
        block->mod_note_stopped (voice);
}

float BlockChain::process_mod_value (Voice* voice, float x) noexcept
{
    // Each block that is on takes the previous one's result, so strip order matters. A
    // switched-off block leaves x as it is, and an empty strip returns the input.
    for (auto* block : audio_sequence().blocks)
        if (block->is_on())
            x = block->process_mod_value (voice, x);
    return x;
}

void BlockChain::set_bipolar (bool bipolar)
{
    // Sources repeat their polarity every block: only a change reaches the
    // instances. The value is applied under the lock, so that it is known to
    // hold for every instance; the audio thread only tries the lock and,
    // when busy, leaves the change to its next call.
    const int wanted = bipolar ? 1 : 0;
    if (applied_polarity.load (std::memory_order_acquire) == wanted)
        return;
    const auto apply = [&]
    {
        if (applied_polarity.load (std::memory_order_relaxed) == wanted)
            return;
        for (const auto& block : blocks)
            block->set_bipolar (bipolar);
        // Stored last, so a thread that reads the wanted value with acquire also sees the
        // instances updated.
        applied_polarity.store (wanted, std::memory_order_release);
    };
    if (AudioThread::is_current())
    {
        if (! polarity_lock.tryEnter())
            return;
        apply();
        polarity_lock.exit();
        return;
    }
    const ScopedSpinWait held (polarity_lock, "BlockChain::set_bipolar");
    apply();
}

void BlockChain::attach_mod_src (IModSrc* source)
{
    for (const auto& block : blocks)
        block->attach_mod_src (source);
}

void BlockChain::set_sample_rate (double rate)
{
    if (rate == sample_rate)
        return;
    for (const auto& block : blocks)
        block->set_sample_rate (rate);
    sample_rate = rate;
    // Forgotten so that the next set_frequency reaches every instance after the rate change, even
    // at an unchanged pitch.
    given_frequency = std::numeric_limits<float>::quiet_NaN();
    for (auto* ramp : { &on_ramp, &wet_ramp })
    {
        ramp->size_for (rate);
        ramp->put_at (1.0f);
    }
}

} // namespace vlmk
