/*
 * Lays components out in max_items equal slots, followed by a plus button, and lets the user drag
 * them to a new order. The strip listens to the mouse on its items and their children. A drag
 * takes the item out of the list, the timer opens and closes gaps between the others, and resized
 * turns those gaps into positions. On release the item returns to its old index and a signal
 * reports what the user did; the strip does not reorder or remove by itself, so a listener has to
 * call move_item or remove_item. Those calls are refused while a drag runs.
 */
#include "ui/widgets/strip_widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/framework/layout_reader.h"
#include "ui/framework/look_and_feel.h"
#include "ui/framework/plugin_ui.h"

namespace vlmk {

//==============================================================================
const char* PlusButton::symbol_svg()
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">)"
           R"(<circle cx="200" cy="200" r="182" fill="none" stroke="#FFFFFF" stroke-width="11"/>)"
           R"(<rect x="190.362" y="104.425" width="19.276" height="191.15" fill="#FFFFFF"/>)"
           R"(<rect x="104.425" y="190.362" width="191.15" height="19.276" fill="#FFFFFF"/>)"
           R"(</svg>)";
}

PlusButton::PlusButton (PluginUi* editor) : SvgActionButton (editor, symbol_svg(), std::strlen (symbol_svg())) {}

//==============================================================================
StripWidget::StripWidget (PluginUi* editor, int max_items_, const juce::String& plus_tooltip)
    : Layoutable (editor, this), plus_button (editor), max_items (max_items_)
{
    // One entry per slot: the part of a slot, 0 to 1, left free in front of the item with that
    // index. A negative max_items gives no entries.
    gaps.insertMultiple (0, 0.0f, std::max (0, max_items));
    plus_button.set_tooltip (plus_tooltip);
    plus_button.setTooltip (plus_tooltip);

    add_float_param ("plus_size", &plus_size);
    add_float_param ("plus_L", &plus_button.L);
    add_float_param ("plus_R", &plus_button.R);
    add_float_param ("plus_T", &plus_button.T);
    add_string_param ("plus_clr", &plus_button.off_clr.name);
    add_float_param ("allow_drag", &allow_drag);

    readd_children();
}

StripWidget::~StripWidget()
{
    stopTimer();
    if (dragging)
        set_trash_cursor (false);
    disconnect_all();
    // The items may outlive the strip.
    for (auto& item : items)
        item->removeMouseListener (this);
    // During a drag the item is not in items, so the loop above misses it.
    if (dragged_item != nullptr)
        dragged_item->removeMouseListener (this);
}

bool StripWidget::insert_item (std::shared_ptr<juce::Component> item, int index)
{
    // A negative index is refused, but one past the end appends: index 10 with three items inserts
    // at 3.
    if (item == nullptr || index < 0 || items.contains (item))
        return false;
    // While dragging, the dragged item's slot is free but not available.
    if (dragging)
    {
        // Remembered until mouseUp, which then reports the refusal instead of the drop.
        refused_while_dragging = true;
        return false;
    }
    if (items.size() >= max_items)
        return false;
    items.insert (std::min (index, items.size()), std::move (item));
    readd_children();
    return true;
}

bool StripWidget::remove_item (int index)
{
    if (dragging)
    {
        refused_while_dragging = true;
        return false;
    }
    if (! juce::isPositiveAndBelow (index, items.size()))
        return false;
    // This copy keeps the component alive until the function returns, even if the strip held the
    // last reference.
    auto item = items[index];
    item->removeMouseListener (this);
    removeChildComponent (item.get());
    items.remove (index);
    resized();
    return true;
}

bool StripWidget::remove_item_named (const juce::String& text)
{
    // The first match is removed. The result is also false when a drag makes remove_item refuse.
    for (int i = 0; i < items.size(); ++i)
        if (items.getUnchecked (i)->getComponentID() == text)
            return remove_item (i);
    return false;
}

void StripWidget::move_item (int from, int to)
{
    // The dragged item is out of the items: the indices would be off by one.
    if (dragging)
    {
        refused_while_dragging = true;
        return;
    }
    if (! juce::isPositiveAndBelow (from, items.size()) || ! juce::isPositiveAndBelow (to, items.size()))
        return;
    // The target is the index after the move: A B C D with from 0 and to 2 becomes B C A D.
    if (from != to)
        items.move (from, to);
    readd_children();
}

void StripWidget::set_max_items (int n)
{
    max_items = n;
    // New entries start at 0. Lowering the limit drops no items; those past it stay in the list
    // and are laid out beyond the strip's end.
    gaps.resize (std::max (0, n));
    readd_children();
}

void StripWidget::readd_children()
{
    removeAllChildren();
    for (auto& item : items)
    {
        // Items that add_child turns down still become visible, as plain child components.
        if (! add_child (item.get(), true))
            addAndMakeVisible (item.get());
        // With true, events from components nested in the item arrive too, so a drag can begin on
        // any part of it that permits one.
        item->addMouseListener (this, true);
    }
    add_child (&plus_button, true);
    resized();
}

//==============================================================================
int StripWidget::index_at (juce::Point<int> position) const
{
    const int length = is_horizontal() ? getWidth() : getHeight();
    if (max_items <= 0 || length <= 0)
        return -1;
    // Assumes closed gaps. With 700 pixels and 7 slots a slot is 100, so position 250 gives 2. The
    // result is not limited to the items: 750 gives 7, and -150 gives -1, so callers clamp or
    // check it.
    const float slot = (float) length / (float) max_items;
    return (int) ((float) (is_horizontal() ? position.x : position.y) / slot);
}

int StripWidget::index_under_mouse() const
{
    auto& input = owner != nullptr ? owner->services.get_input() : InputState::standard();
    return index_at (getLocalPoint (nullptr, input.mouse_position()).toInt());
}

int StripWidget::insert_index_under_mouse() const
{
    // items.size() is allowed and means the end. With four items and one being dragged, items
    // holds three, so the range 0..3 fits the list once the item is back.
    return juce::jlimit (0, items.size(), index_under_mouse());
}

bool StripWidget::accepts_drop (int index, int from_index) const
{
    // With a fixed first item, nothing may take index 0 and the item from index 0 may not go
    // elsewhere. timerCallback uses this to decide whether a gap opens.
    return first_item_movable || (index != 0 && from_index != 0);
}

bool StripWidget::allows_drag_from (int index) const
{
    if (allow_drag < 1.0f || index >= items.size())
        return false;
    return first_item_movable || index != 0;
}

//==============================================================================
void StripWidget::resized()
{
    const bool shown = is_plus_shown();
    // Set before the early return below, so visibility is right even while the strip has no size.
    plus_button.setVisible (shown);

    const bool horizontal = is_horizontal();
    const int length = horizontal ? getWidth() : getHeight();
    const int across = horizontal ? getHeight() : getWidth();
    if (max_items <= 0 || length <= 0)
        return;

    const float slot = (float) length / (float) max_items;
    const auto cell = [horizontal, across] (float along, float size)
    {
        return horizontal ? juce::Rectangle<int> ((int) along, 0, (int) size, across)
                          : juce::Rectangle<int> (0, (int) along, across, (int) size);
    };

    float sum = 0.0f;
    for (int i = 0; i < items.size(); ++i)
    {
        // Each gap pushes its item and all later ones along. With slots of 100 and gaps[1] at 0.5,
        // the items start at 0, 150 and 250.
        sum += gaps[i] * slot;
        set_bounds_with_margins (items.getUnchecked (i).get(), cell (sum, slot));
        sum += slot;
    }
    // In a full strip gaps[items.size()] lies past the end, which juce::Array answers with 0.
    if (shown)
        set_bounds_with_margins (&plus_button, cell (sum + gaps[items.size()] * slot, slot * plus_size));
}

void StripWidget::paint (juce::Graphics& g) { paint_widget_background (*this, g, *this); }

bool StripWidget::drop_hover_active() const { return owner != nullptr && owner->drag_over; }

bool StripWidget::is_outside (const juce::MouseEvent& e) const
{
    // The vertical test uses the difference between the two y positions, which is how far the
    // event's own component sits from the strip's top, not where the pointer is. In a strip 40
    // high, a component whose top is at 45 is outside and one at 30 is not. To the right there is
    // a margin: 500 wide allows x up to 600.
    const auto relative = e.getEventRelativeTo (const_cast<StripWidget*> (this)).position;
    return relative.x < 0.0f || relative.x > 1.2f * (float) getWidth()
           || std::abs (e.position.y - relative.y) > (float) getHeight();
}

void StripWidget::set_trash_cursor (bool on)
{
    // Has no effect under a look and feel of another class.
    if (auto* laf = dynamic_cast<LookAndFeel*> (&getLookAndFeel()))
        laf->set_look_and_feel_option (*this, on);
}

//==============================================================================
void StripWidget::mouseDown (const juce::MouseEvent& e)
{
    if (drop_hover_active())
        return;
    const int i = std::max (0, index_under_mouse());
    // When emit returns true the click is used up and no new press position is stored.
    if (i < items.size() && _on_user_clicked_item.emit (i))
        return;
    // The event may come from a component nested in an item, so it is converted to the strip's
    // coordinates, which index_at expects.
    mouse_down_pos = e.getEventRelativeTo (this).getPosition();
}

void StripWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (drop_hover_active() || allow_drag < 1.0f)
        return;

    if (! dragging)
    {
        // Small movements remain a click: a distance of 2.4 rounds to 2 and is ignored, 2.6 rounds
        // to 3 and starts the drag.
        if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) <= 2)
            return;
        // Sliders and an item's own buttons keep their drags.
        if (auto* under = as_layoutable (e.originalComponent); under != nullptr && ! under->allows_strip_drag())
            return;
        // Uses the press position, because the pointer may already have reached a neighbouring
        // slot.
        const int i = std::max (0, index_at (mouse_down_pos));
        if (! allows_drag_from (i))
            return;
        auto* part = as_layoutable (items[i].get());
        if (part == nullptr || ! part->draggable)
            return;

        gap_phase = 1;
        dragging = true;
        dragged_item = items[i];
        items.remove (i);
        // A full gap takes the place of the removed item, so the others do not jump. With slots of
        // 100 and item 1 taken, the old item 2 stays at 200.
        if (i < gaps.size())
            gaps.set (i, 1.0f);
        dragger.startDraggingComponent (dragged_item.get(), e);
        drag_from = i;
        startTimer (10);
    }

    auto* dragged = dragged_item.get();
    dragged->setVisible (true);
    // A rebuild during the drag, for example by set_max_items, drops the dragged item from the
    // children because it is not in items. It is added again here, on top.
    if (dragged->getParentComponent() != this)
        addChildComponent (dragged);
    else
        dragged->toFront (false);
    drop_index = insert_index_under_mouse();
    // No constrainer is given, so the item can be pulled out of the strip.
    dragger.dragComponent (dragged, e, nullptr);
    if (remove_on_drag_out)
        set_trash_cursor (is_outside (e));
}

void StripWidget::mouseUp (const juce::MouseEvent& e)
{
    set_trash_cursor (false);
    if (! dragging)
        return;

    for (auto& gap : gaps)
        gap = 0.0f;
    const int from = drag_from;
    const int to = drop_index;
    // Must be worked out before readd_children moves the item back, since is_outside depends on
    // where the component is now.
    const bool dropped_out = remove_on_drag_out && is_outside (e);
    // Goes back to its old index, so the indices sent below match the list the listener sees.
    // dragging is cleared before the signals, otherwise move_item and remove_item would refuse a
    // listener's call.
    items.insert (from, std::move (dragged_item));
    dragging = false;
    dragged_item = nullptr;
    drag_from = -1;
    // The gaps are already 0, so the next tick finds nothing to close and stops the timer.
    gap_phase = 2;
    drop_index = -1;
    readd_children();

    // A refused change replaces the drop: neither the new order nor a drag-out is reported.
    if (refused_while_dragging)
    {
        refused_while_dragging = false;
        _on_refused_during_drag.emit();
    }
    else if (dropped_out)
    {
        // Sent after this mouse event has finished, so a listener may remove the item without
        // destroying a component still handling it. The strip may be gone by then, hence the
        // SafePointer.
        juce::MessageManager::callAsync ([strip = juce::Component::SafePointer<StripWidget> (this), from]
        {
            if (strip != nullptr)
                strip->_on_item_dragged_out.emit (from);
        });
    }
    else
        _on_item_changed_order.emit (from, to);
}

void StripWidget::timerCallback()
{
    const int first = first_item_movable ? 0 : 1;
    if (gap_phase == 1)
    {
        const int target = std::max (0, index_under_mouse());
        // The dragged item is out of items, so the extra one covers the place behind the last
        // remaining item.
        const int end = std::min (gaps.size(), items.size() + 1);
        for (int i = first; i < end; ++i)
        {
            // One gap grows while the others shrink. If the drop is not accepted or the target is
            // past the end, they all close.
            const float step = i == target && accepts_drop (target, drag_from) ? gap_step : -gap_step;
            gaps.set (i, juce::jlimit (0.0f, 1.0f, gaps[i] + step));
        }
        resized();
    }
    else if (gap_phase == 2)
    {
        float sum = 0.0f;
        for (int i = first; i < gaps.size(); ++i)
        {
            gaps.set (i, juce::jlimit (0.0f, 1.0f, gaps[i] - gap_step));
            sum += gaps[i];
        }
        // The test for exactly 0 succeeds because jlimit ends each shrinking gap at 0.0f.
        if (sum == 0.0f)
        {
            gap_phase = 0;
            stopTimer();
        }
        resized();
    }
}

//==============================================================================
WidContainer_H::WidContainer_H (PluginUi* editor) : H_Layout (editor) { W = 0.001f; }

bool WidContainer_H::insert_item (std::shared_ptr<juce::Component> item, int index)
{
    // Unlike StripWidget::insert_item, an index past the end is refused, and there is no upper
    // limit on the number of items.
    if (item == nullptr || index < 0 || index > items.size() || items.contains (item))
        return false;
    items.insert (index, std::move (item));
    relayout();
    return true;
}

bool WidContainer_H::remove_item (int index)
{
    if (! juce::isPositiveAndBelow (index, items.size()))
        return false;
    removeChildComponent (items[index].get());
    items.remove (index);
    relayout();
    return true;
}

void WidContainer_H::relayout()
{
    removeAllChildren();
    // Follows the item count: three items give 3, while an empty container gets 0.001 and so never
    // 0.
    W = items.isEmpty() ? 0.001f : (float) items.size();
    for (auto& item : items)
        if (! add_child (item.get(), true))
            addAndMakeVisible (item.get());
    Layoutable::relayout();
}

//==============================================================================
void add_strip_factories (LayoutReader& reader, PluginUi* editor)
{
    // Each call builds a new strip with seven slots. The lambda holds a plain pointer, so the
    // editor must still exist whenever the factory runs.
    reader.add_factory ("ModStrip", [editor] { return new StripWidget (editor, 7, "Click to add a modulation source."); });
}

} // namespace vlmk
