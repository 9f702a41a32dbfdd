#pragma once
// BlockHost: what a block needs from the model root that owns it.
//
// Blocks sit below the model root; the root implements this interface (its
// own getters of the same names) and hands itself to the block factories.

#include <memory>

namespace vlmk {

class BlockRegistry;
class ParamRegistry;
class Playhead;
class VlmkUndoManager;

class BlockHost
{
public:
    virtual ~BlockHost() = default;

    virtual std::shared_ptr<ParamRegistry> get_param_registry() const = 0;
    // May be null (property writes then are not undoable).
    virtual VlmkUndoManager* get_undo_manager() const noexcept = 0;
    // The host's tempo and transport, for tempo-synced blocks; null without one.
    virtual std::shared_ptr<Playhead> get_playhead() const { return nullptr; }
    // The list every block built with this host enters; null without one.
    virtual std::shared_ptr<BlockRegistry> get_block_registry() const { return nullptr; }
};

} // namespace vlmk
