/*
 * Keeps a selected flag per tag and draws each row from it. Entry i of `entries` belongs to row i;
 * a row item holds no tag data and asks its owner for name and colour while painting. A click
 * arrives through _on_click in toggle_row, which stores the new flag, reports it and then
 * repaints.
 */
#include "ui/widgets/tag_list.h"

namespace vlmk {

TagListItem::TagListItem (PluginUi* editor, int row_, TagListWidget* owner_)
    : Layoutable (editor, this, LayoutGeometry {}), row (row_), list_owner (owner_)
{
    set_tooltip ("Click to toggle selection. Right-click to 'solo' selection.");
}

TagListItem::~TagListItem() { disconnect_all(); }

void TagListItem::paint (juce::Graphics& g)
{
    if (list_owner == nullptr)
        return;
    const int w = getWidth(), h = getHeight();
    g.setColour (list_owner->is_selected (row) ? list_owner->sel_clr.get() : list_owner->normal_clr.get());
    g.setFont (static_cast<float> (h) * list_owner->text_h);
    // The same margin on the right, so that a long tag ends inside its row.
    const int x = std::max (2, static_cast<int> (static_cast<float> (w) * 0.03f));
    // A row 210 px wide gives x = 6 and 198 px for the text; at 3 px, x is 2 and the width stops
    // at 0 instead of -1.
    g.drawText (list_owner->get_name (row), x, 0, std::max (0, w - 2 * x), h, juce::Justification::centredLeft, true);
}

TagListWidget::TagListWidget (PluginUi* editor) : SemiSimpleListBox<TagListItem> (editor)
{
    add_string_param ("normal_clr", &normal_clr.name);
    add_string_param ("sel_clr", &sel_clr.name);
    add_float_param ("text_h", &text_h);
    _on_click.connect (this, [this] (int row) { toggle_row (row); });
}

TagListWidget::~TagListWidget() { disconnect_all(); }

int TagListWidget::add_tag (const juce::String& name, bool selected)
{
    // The entry goes in before its row, so a query about the new row during add_row already finds
    // it.
    entries.add ({ name, selected });
    add_row (name);
    return entries.size() - 1;
}

void TagListWidget::clear_rows()
{
    // Once the entries are gone, a row index still in use fails the range checks: get_name gives
    // an empty string and is_selected false.
    clear_tag_entries();
    SimpleListBox::clear_rows();
}

void TagListWidget::set_selected (int row, bool selected)
{
    if (! juce::isPositiveAndBelow (row, entries.size()))
        return;
    entries.getReference (row).selected = selected;
    repaint();
}

bool TagListWidget::is_selected (int row) const
{
    return juce::isPositiveAndBelow (row, entries.size()) && entries.getReference (row).selected;
}

juce::String TagListWidget::get_name (int row) const
{
    return juce::isPositiveAndBelow (row, entries.size()) ? entries.getReference (row).name : juce::String();
}

void TagListWidget::toggle_row (int row)
{
    if (! juce::isPositiveAndBelow (row, entries.size()))
        return;
    const bool now_selected = ! is_selected (row);
    // Stored before the emit, so a listener that asks is_selected gets the new state.
    entries.getReference (row).selected = now_selected;
    // A listener may refill the list or delete it.
    if (_on_tag_toggled.emit (row, now_selected))
        return;
    list.repaint();
}

} // namespace vlmk
