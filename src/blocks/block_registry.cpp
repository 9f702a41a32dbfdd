/*
 * Keeps raw, non-owning pointers in registration order under one mutex, and hands out weak
 * pointers so that a result may outlive its block. A caller has to lock each one and allow for
 * null.
 */
#include "blocks/block_registry.h"

#include "blocks/voice_block.h"

#include <algorithm>

namespace vlmk {

void BlockRegistry::add (VoiceBlock* block)
{
    const std::lock_guard<std::mutex> held (lock);
    blocks.push_back (block);
}

void BlockRegistry::remove (VoiceBlock* block)
{
    const std::lock_guard<std::mutex> held (lock);
    blocks.erase (std::remove (blocks.begin(), blocks.end(), block), blocks.end());
}

std::vector<std::weak_ptr<VoiceBlock>> BlockRegistry::find (const juce::String& catalogue_id) const
{
    // Under the lock: a block listed here is not past its own destructor.
    const std::lock_guard<std::mutex> held (lock);
    std::vector<std::weak_ptr<VoiceBlock>> found;
    // A block still inside its constructor has no owner yet, so its weak pointer is expired and it
    // is skipped.
    for (auto* block : blocks)
        if (block->numbered_id == catalogue_id)
            if (auto weak = block->weak_from_this(); ! weak.expired())
                found.push_back (std::move (weak));
    return found;
}

} // namespace vlmk
