#pragma once
// BlockStripWidget: one block strip as a row of block widgets in three
// groups by the blocks' catalogue order: below 0 a fixed left group, 0..999
// the movable middle strip (with the plus button that adds blocks), 1000 and
// above a fixed right group. The groups' weights give every block slot the
// same width; the plus button takes the next free middle slot.
//
// Indices are counted over the whole row. The middle strip's reorder and
// drag-out wishes are forwarded in row indices, so a controller works on the
// strip tree directly:
//
//     BlockStripWidget row (editor, 3, "Click to add a MODULE for FX.", chain);
//     row.insert_block_widget (widget, module_tree, 0);
//     row._on_item_changed_order.connect (this, [this] (int from, int to) { move (from, to); });
//
// A change of the middle strip refused during a drag (see StripWidget) is
// reported on the release by `_on_refused_during_drag`: the controller then
// rebuilds the row from the strip.
//
// Message thread only.

#include <memory>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/signal.h"
#include "ui/framework/layout_containers.h"
#include "ui/widgets/strip_widget.h"

namespace vlmk {

class BlockChain;

class BlockStripWidget : public H_Layout
{
public:
    BlockStripWidget (PluginUi* editor, int total_max, const juce::String& plus_tooltip,
                      std::shared_ptr<BlockChain> chain);
    ~BlockStripWidget() override;

    // Places the widget by the order of the module's block; false (nothing
    // placed, nothing recorded) without a block, on a full middle strip or at
    // an index outside the block's group.
    bool insert_block_widget (std::shared_ptr<juce::Component> widget, const juce::ValueTree& module, int index);
    void remove_block_widget (int index);
    void move_block_widget (int from, int to);

    int count_left() const;
    int count_right() const;
    // The middle strip gets what the fixed groups leave (never below 0).
    void update_capacity();

    PlusButton& get_plus_button() { return middle.plus_button; }
    juce::String get_strip_id() const;
    const juce::Array<int>& get_placements() const noexcept { return placements; }
    int get_total_max() const noexcept { return total_max; }

    WidContainer_H left;
    WidContainer_H right;
    StripWidget_H middle;
    std::shared_ptr<BlockChain> chain;
    juce::String block_name_clr { "block_name" };
    juce::String block_acc_clr { "block_acc" };

    Signal<int, int> _on_item_changed_order { "BlockStripWidget::_on_item_changed_order" };
    Signal<int> _on_item_dragged_out;
    Signal<> _on_refused_during_drag { "BlockStripWidget::_on_refused_during_drag" };

private:
    juce::Array<int> placements;   // per widget in row order: -1 left, 0 middle, 1 right
    int total_max;
};

} // namespace vlmk
