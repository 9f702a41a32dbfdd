/*
 * Presents three strips as one row: blocks pinned left, a middle part that can be reordered, and
 * blocks pinned right. placements holds -1, 0 or 1 for each block in row order and is the basis
 * for translating between row indices and the indices inside a strip. Inserting and removing must
 * therefore change a strip and placements together, then call update_capacity to give the middle
 * the room that is left.
 */
#include "ui/widgets/block_strip.h"

#include <algorithm>

#include "blocks/block_chain.h"

namespace vlmk {

namespace {

// Negative orders go left, 0 to 999 to the middle, 1000 and above right.
int placement_of_order (int order) { return order < 0 ? -1 : (order < 1000 ? 0 : 1); }

} // namespace

BlockStripWidget::BlockStripWidget (PluginUi* editor, int total_max_, const juce::String& plus_tooltip,
                                    std::shared_ptr<BlockChain> chain_)
    : H_Layout (editor), left (editor), right (editor), middle (editor, total_max_, plus_tooltip),
      chain (std::move (chain_)), total_max (total_max_)
{
    middle.remove_on_drag_out = true;

    const auto strip_id = get_strip_id();
    left.id = "left  " + strip_id;
    right.id = "right " + strip_id;
    middle.id = "mid" + strip_id;

    middle._on_item_changed_order.connect (this, [this] (int from, int to)
    {
        // The middle counts from its own first item. With two blocks on the left, its move from 0
        // to 1 is reported as 2 to 3.
        const int offset = count_left();
        _on_item_changed_order.emit (from + offset, to + offset);
    });
    middle._on_item_dragged_out.connect (this, [this] (int i) { _on_item_dragged_out.emit (i + count_left()); });
    middle._on_refused_during_drag.connect (this, [this] { _on_refused_during_drag.emit(); });

    add_child (&left, true);
    add_child (&middle, true);
    add_child (&right, true);

    add_float_param ("plus_size", &middle.plus_size);
    add_float_param ("plus_L", &middle.plus_button.L);
    add_float_param ("plus_R", &middle.plus_button.R);
    add_float_param ("plus_T", &middle.plus_button.T);
    add_string_param ("plus_clr", &middle.plus_button.off_clr.name);
    add_float_param ("allow_drag", &middle.allow_drag);
    add_string_param ("block_name_clr", &block_name_clr);
    add_string_param ("block_acc_clr", &block_acc_clr);

    update_capacity();
}

BlockStripWidget::~BlockStripWidget() { disconnect_all(); }

juce::String BlockStripWidget::get_strip_id() const { return chain != nullptr ? chain->strip_type() : juce::String(); }

int BlockStripWidget::count_left() const
{
    return (int) std::count (placements.begin(), placements.end(), -1);
}

int BlockStripWidget::count_right() const
{
    return (int) std::count (placements.begin(), placements.end(), 1);
}

void BlockStripWidget::update_capacity()
{
    // With total_max 8, one block left and two right, the middle may hold 5. Its W is 5 as well,
    // matching the W of 1 that each inserted layoutable widget gets.
    const int m = std::max (0, total_max - left.get_item_count() - right.get_item_count());
    middle.set_max_items (m);
    middle.W = (float) m;
    resized();
    Layoutable::relayout();
}

bool BlockStripWidget::insert_block_widget (std::shared_ptr<juce::Component> widget, const juce::ValueTree& module,
                                            int index)
{
    if (widget == nullptr || chain == nullptr)
        return false;
    const auto block = chain->block_for_module (module);
    if (block == nullptr)
        return false;
    if (auto* part = as_layoutable (widget.get()))
        part->W = 1.0f;

    // The block's sort_position picks the strip; index gives just the place within it. In a row of
    // 1 left, 3 middle and 2 right blocks, row index 5 is 5 - (6 - 2) = 1 in the right strip, and
    // row index 3 is 3 - 1 = 2 in the middle.
    const int placement = placement_of_order (block->sort_position);
    int row_index = index;
    bool placed = false;
    if (placement < 0)
        placed = left.insert_item (widget, index);
    else if (placement > 0)
        placed = right.insert_item (widget, index - (placements.size() - count_right()));
    else
    {
        const int local = index - count_left();
        // Read before the insertion, because the clamp below needs the old count: local 5 with 3
        // items is recorded as local 3.
        const int count = middle.get_item_count();
        placed = middle.insert_item (widget, local);
        // The strip appends past its last item: record where it went.
        row_index = count_left() + std::min (local, count);
    }
    // A refused widget leaves placements untouched, so the list still matches the strips.
    if (! placed)
        return false;
    placements.insert (row_index, placement);
    update_capacity();
    return true;
}

void BlockStripWidget::remove_block_widget (int index)
{
    bool drop_entry = true;
    if (juce::isPositiveAndBelow (index, placements.size()))
    {
        const int placement = placements[index];
        if (placement < 0)
            left.remove_item (index);
        else if (placement > 0)
            right.remove_item (count_right() + index - placements.size());
        else
            drop_entry = middle.remove_item (index - count_left());
        if (drop_entry)
            placements.remove (index);
    }
    else
        middle.remove_item (index - count_left());
    update_capacity();
}

void BlockStripWidget::move_block_widget (int from, int to)
{
    // Pinned blocks neither move nor give up their place. Both entries are 0 past this check, so
    // placements needs no update after the move.
    if (placements[from] != 0 || placements[to] != 0)
        return;
    const int offset = count_left();
    middle.move_item (from - offset, to - offset);
}

} // namespace vlmk
