#pragma once
// BlockRegistry: the model's list of its live block instances. Every block
// built with a host that has one enters it on construction and leaves it on
// destruction; VoiceBlock::find_instances scans it for the copies of one
// module that the voices play.
//
//     auto registry = std::make_shared<BlockRegistry>();   // the host's
//     auto copies = block.find_instances();                 // every voice's copy
//
// Message thread (construction and destruction may run on the thread that
// builds or drops a model); a lock keeps the list whole.

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <vector>

namespace vlmk {

class VoiceBlock;

class BlockRegistry
{
public:
    void add (VoiceBlock* block);
    void remove (VoiceBlock* block);
    // The live blocks with this catalogue id, in the order they were built;
    // a block not held by a shared pointer is left out.
    std::vector<std::weak_ptr<VoiceBlock>> find (const juce::String& catalogue_id) const;

private:
    mutable std::mutex lock;
    std::vector<VoiceBlock*> blocks;
};

} // namespace vlmk
