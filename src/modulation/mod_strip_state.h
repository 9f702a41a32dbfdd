#pragma once
// ModStripState: the state part holding the instance's modulation sources.
//
// Its tree ("mod_strip") has one child per source, in the order the editor
// shows; a child is a source tree of a registered type carrying the source's
// object_id (the name the routes use), its MOD_SRC_INDEX and its parameters.
// The part adds sources from the registry's default trees, moves them, keeps
// the selected source, re-emits its tree's child events as signals (the
// mod-source provider builds and drops the running sources from them) and
// repairs loaded strips through its sanitizers.
//
//     auto lfo = strip.add_mod_src ("CFO");      // one undo step, selected
//     strip.move_mod_src (3, 1);                 // "Reorder ModSrcs"
//
// Listed sources are those whose type the modulation tab shows in its strip;
// the others (the expression sources) live in the same tree after them.
// Message thread; a state load may call sanitize and the child events on the
// thread that applies the state, always under the model lock.

#include "core/linkable.h"
#include "core/property.h"
#include "core/signal.h"
#include "state/the_state.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

namespace vlmk {

struct IModSys;
class VlmkUndoManager;

class ModStripState : public TheState::Part,
                      public Receiver
{
public:
    // A check-and-repair step for strip trees.
    class ISanitizer
    {
    public:
        virtual ~ISanitizer() = default;
        // Checks and repairs the strip's live tree.
        virtual void sanitize_strip (ModStripState& strip) { sanitize (strip, strip.get_tree()); }
        // Checks and repairs the given strip tree (a loaded one or the live one).
        virtual void sanitize (ModStripState& strip, juce::ValueTree tree) = 0;
    };

    static constexpr const char* no_source = "NOSRC";

    // Enters itself in the hub's mod_strip_state slot.
    ModStripState (const juce::Identifier& tree_type, std::shared_ptr<LockWithCounter> model_lock,
                   VlmkUndoManager* undo_manager, std::shared_ptr<IModSys> hub);
    ~ModStripState() override;

    // Adds a source of a registered type in the transaction
    // "Add ModSrc <type name>": a listed type after the leading run of listed
    // sources, any other at the end. Returns the new tree; an invalid tree
    // (and no transaction) for an unknown type.
    juce::ValueTree add_mod_src (const juce::String& type);
    // Moves a child in the transaction "Reorder ModSrcs"; indices outside the
    // children do nothing.
    void move_mod_src (int from, int to);

    int num_sources() const { return tree.getNumChildren(); }
    juce::Array<juce::ValueTree> children_of_type (const juce::String& type) const;
    bool is_listed_at (int child_index) const;
    // -1 for an unlisted child, else its index among the listed children.
    int listed_position_of (int child_index) const;
    // The child index of the n-th listed child, -1 when there is none.
    int child_index_of_listed (int listed_position) const;

    void add_sanitizer (std::unique_ptr<ISanitizer> sanitizer);
    // Runs every sanitizer on the live tree, under the model lock.
    void apply_sanitizers();

    // State part.
    void child_added (const juce::ValueTree& parent, const juce::ValueTree& child) override;
    void child_removed (const juce::ValueTree& parent, const juce::ValueTree& child, int former_index) override;
    void child_order_changed (const juce::ValueTree& parent, int old_index, int new_index) override;
    juce::ValueTree make_default_tree() override { return tree; }
    // Runs the sanitizers on the loaded strip, drops children of unknown
    // types (an error line each) and brings the rest in line with their
    // types; false for a strip of another type or a child that fails.
    bool sanitize (juce::ValueTree loaded) override;

    const juce::ValueTree& get_tree() const noexcept { return tree; }
    juce::ValueTree& get_tree() noexcept { return tree; }
    const std::shared_ptr<IModSys>& get_hub() const noexcept { return hub; }
    VlmkUndoManager* get_undo_manager() const noexcept { return undo_manager; }

    Signal<const juce::ValueTree&, int> _on_fx_removed { "ModStripState::_on_fx_removed" };
    Signal<const juce::ValueTree&, int> _on_fx_inserted { "ModStripState::_on_fx_inserted" };
    Signal<int, int> _on_order_changed { "ModStripState::_on_order_changed" };

    // The object_id of the selected source, "NOSRC" for none.
    SharedProperty<juce::String> _selected_mod_src_uuid { "ModStripState::_selected_mod_src_uuid", no_source };

private:
    bool is_listed_type (const juce::String& type) const;
    void select (const juce::String& id);

    juce::Identifier tree_type;
    juce::ValueTree tree;
    VlmkUndoManager* undo_manager;
    std::shared_ptr<LockWithCounter> lock;
    std::shared_ptr<IModSys> hub;
    std::vector<std::shared_ptr<ISanitizer>> sanitizers;

    JUCE_DECLARE_NON_COPYABLE (ModStripState)
};

} // namespace vlmk
