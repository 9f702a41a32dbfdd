#include "blocks/block_chain.h"

#include "core/logging.h"
#include "params/plugin_param.h"
#include "blocks/block_strip_state.h"

namespace vlmk {

VoiceBlock::VoiceBlock (const juce::String& numbered_id_, const juce::String& instance_id_,
                        const juce::String& type_id_, int sort_position_)
    : numbered_id (numbered_id_), instance_id (instance_id_), type_id (type_id_), sort_position (sort_position_)
{
}

bool VoiceBlock::is_on() const
{
    return on_param == nullptr || on_param->get_value01() > 0.5f;
}

//==============================================================================
std::shared_ptr<FxSequence> FxSequence::derived() const
{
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
        return derived();
    }

    block->in_use = true;
    block->reset();
    return copy;
}

std::shared_ptr<FxSequence> FxSequence::remove (int position) const
{
    auto copy = derived();
    if (auto* block = copy->blocks[position])
        block->in_use = false;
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
    copy->blocks.move (from, to);
    return copy;
}

int FxSequence::key_at (int i) const noexcept
{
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

    const auto ka = key_at (a);
    const auto kb = key_at (b);
    if ((a > b && ka > kb) || (a < b && kb > ka))
        return false;
    if (key_at (a - 1) > kb || key_at (a + 1) < kb || key_at (b - 1) > ka || key_at (b + 1) < ka)
        return false;
    return true;
}

//==============================================================================
BlockChain::BlockChain (BlockStripState* strip_, std::shared_ptr<PluginParam> on_param_)
    : sequence (std::make_shared<FxSequence>()),
      on_param (std::move (on_param_)),
      strip (strip_)
{
    jassert (strip != nullptr);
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
    if (block == nullptr || find_block (block->instance_id) != nullptr)
        return;

    block->chain = this;
    block->strip = strip;

    auto* raw = block.get();
    strip->_on_property_changed.connect (this, [raw] (juce::String name)
    {
        const auto prefix = raw->numbered_id + "_";
        if (name.startsWith (prefix))
            raw->_on_property.emit (name.substring (prefix.length()));
    });

    block->init_block();
    block->in_use = false;
    blocks.add (std::move (block));
    block_ids.add (id);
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

    block->acquire_dsp();
    auto next = latest->insert (position, block.get());
    reset_countdown.store (reset_blocks);
    sequence.store (next);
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
    auto next = latest->remove (position);
    if (was_on)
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
    return block_ids[i];
}

bool BlockChain::is_switched_on() const
{
    return on_param != nullptr && on_param->get_value01() > 0.5f;
}

int BlockChain::request_reset()
{
    return reset_countdown.exchange (reset_blocks);
}

} // namespace vlmk
