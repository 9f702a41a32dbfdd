#pragma once
// StripWidget: a row of equally sized item widgets that the user reorders by
// dragging, closed by a plus button through which a controller offers to add
// an item. The strip never reorders itself in answer to a drag: it reports
// the wish (`_on_item_changed_order`, or `_on_item_dragged_out` when
// `remove_on_drag_out` is set and the item is dropped outside), puts the item
// back and lets the controller change the model, which then calls
// move_item / remove_item.
//
//     StripWidget strip (editor, 7, "Click to add a modulation source.");
//     strip.insert_item (item, 0);                  // shares the caller's pointer
//     strip._on_item_changed_order.connect (this, [this] (int from, int to) { move (from, to); });
//
// StripWidget is vertical; StripWidget_H lays its slots out along x. Every
// slot is (length / max items) long; an open gap before item i (0..1 of a
// slot) shows where a dragged item would land.
//
// WidContainer_H: a fixed horizontal group of items whose weight W is its
// item count (0.001 when empty), so that groups side by side give every item
// the same width.
//
// Message thread only.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/signal.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/layoutable.h"
#include "ui/widgets/action_buttons.h"

namespace vlmk {

// The strip's plus button: the built-in plus symbol (a ring around a plus
// sign), an SvgActionButton.
class PlusButton : public SvgActionButton
{
public:
    explicit PlusButton (PluginUi* editor);

    // The symbol as an SVG document of 400 x 400 units, all white.
    static const char* symbol_svg();
};

class StripWidget : public juce::Component,
                    public Layoutable,
                    public juce::Timer
{
public:
    StripWidget (PluginUi* editor, int max_items, const juce::String& plus_tooltip);
    ~StripWidget() override;

    // Shares the caller's component. Refused (false) on a full strip, while
    // dragging, for a null item or a negative index; past the last item it
    // appends.
    bool insert_item (std::shared_ptr<juce::Component> item, int index);
    // Ignored (false) while dragging or outside 0..count-1.
    bool remove_item (int index);
    // The first item whose component ID is the text.
    bool remove_item_named (const juce::String& text);
    // Ignored while dragging or unless both are in 0..count-1.
    void move_item (int from, int to);
    // The gap array follows the new maximum.
    void set_max_items (int n);
    int get_max_items() const noexcept { return max_items; }
    int get_item_count() const noexcept { return items.size(); }
    std::shared_ptr<juce::Component> get_item (int index) const { return items[index]; }
    bool is_plus_shown() const noexcept { return items.size() < max_items && plus_visible; }
    bool is_dragging() const noexcept { return dragging; }
    float gap_at (int index) const { return gaps[index]; }
    int get_gap_phase() const noexcept { return gap_phase; }

    // Slot index of a position relative to the strip; -1 without slots.
    virtual int index_at (juce::Point<int> position) const;
    virtual int index_under_mouse() const;
    // index_under_mouse clamped to 0..item count.
    virtual int insert_index_under_mouse() const;
    virtual bool accepts_drop (int index, int from_index) const;
    virtual bool allows_drag_from (int index) const;

    // Removes all children, adds the items in order and the plus button
    // last, lays out.
    void readd_children();

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback() override;

    bool plus_visible = true;
    float plus_size = 0.2f;
    PlusButton plus_button;
    bool first_item_movable = true;
    bool remove_on_drag_out = false;
    float allow_drag = 1.0f;
    float gap_step = 0.1f;

    Signal<int, int> _on_item_changed_order { "StripWidget::_on_item_changed_order" };
    Signal<int> _on_user_clicked_item { "StripWidget::_on_user_clicked_item" };
    Signal<int> _on_item_dragged_out;
    Signal<> _on_refused_during_drag { "StripWidget::_on_refused_during_drag" };

protected:
    virtual bool is_horizontal() const { return false; }

private:
    bool drop_hover_active() const;
    bool is_outside (const juce::MouseEvent& e) const;
    void set_trash_cursor (bool on);

    int max_items;
    juce::Array<std::shared_ptr<juce::Component>> items;
    juce::Array<float> gaps;
    bool dragging = false;
    int drop_index = -1;
    juce::ComponentDragger dragger;
    std::shared_ptr<juce::Component> dragged_item;
    int drag_from = -1;
    juce::Point<int> mouse_down_pos;
    int gap_phase = 0;
    bool refused_while_dragging = false;
};

class StripWidget_H : public StripWidget
{
public:
    using StripWidget::StripWidget;

protected:
    bool is_horizontal() const override { return true; }
};

class WidContainer_H : public H_Layout
{
public:
    explicit WidContainer_H (PluginUi* editor);

    // Shares the caller's component; ignored (false) for a null item or an
    // index outside 0..count.
    bool insert_item (std::shared_ptr<juce::Component> item, int index);
    // Ignored (false) outside 0..count-1.
    bool remove_item (int index);
    void relayout() override;
    int get_item_count() const noexcept { return items.size(); }
    std::shared_ptr<juce::Component> get_item (int index) const { return items[index]; }

private:
    juce::Array<std::shared_ptr<juce::Component>> items;
};

class LayoutReader;

// Registers the layout kind "ModStrip": a vertical strip of 7 items whose plus
// button offers a modulation source.
void add_strip_factories (LayoutReader& reader, PluginUi* editor);

} // namespace vlmk
