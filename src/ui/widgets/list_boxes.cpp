/*
 * Shows an array of strings through a child juce::ListBox, which asks this object for the row
 * count and has it paint the rows. add_row(), set_rows() and clear_rows() end in
 * contents_changed(), which makes the list count again, while colour and highlight changes only
 * repaint. The row height follows from the widget's height and n_rows and is worked out anew on
 * each resize.
 */
#include "ui/widgets/list_boxes.h"

#include <cmath>

namespace vlmk {

SimpleListBox::SimpleListBox (PluginUi* editor)
    : Layoutable (editor, this, LayoutGeometry {})
{
    addAndMakeVisible (list);
    apply_row_height();
    list.setModel (this);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    add_string_param ("txt_clr", &txt_clr.name);
    add_string_param ("hoover_clr", &hoover_clr.name);
    add_float_param ("n_rows", &n_rows);
}

SimpleListBox::~SimpleListBox() { disconnect_all(); }

int SimpleListBox::row_divisions() const
{
    // Capped before the cast, since converting a huge or infinite value to int is undefined. With
    // n_rows 8.0 this gives 9 rows; NaN fails the comparison below and gives 1.
    const double divisions = std::trunc (static_cast<double> (n_rows) + 1.0);
    if (! (divisions >= 1.0))
        return 1;
    return divisions > 1.0e6 ? 1000000 : static_cast<int> (divisions);
}

// At 180 pixels and 9 divisions a row is 20 pixels high; the floor of 1 serves a widget that has
// no height yet.
void SimpleListBox::apply_row_height() { list.setRowHeight (std::max (1, getHeight() / row_divisions())); }

void SimpleListBox::resized()
{
    list.setBounds (0, 0, getWidth(), getHeight());
    apply_row_height();
}

void SimpleListBox::contents_changed()
{
    list.updateContent();
    repaint();
}

void SimpleListBox::add_row (const juce::String& text)
{
    rows.add (text);
    contents_changed();
}

void SimpleListBox::set_rows (const juce::StringArray& texts)
{
    rows = texts;
    contents_changed();
}

void SimpleListBox::clear_rows()
{
    rows.clear();
    contents_changed();
}

void SimpleListBox::set_highlighted_row (int row)
{
    highlighted_row = row;
    repaint();
}

void SimpleListBox::set_row_colour (int row, juce::Colour colour)
{
    row_colours.set (row, colour);
    repaint();
}

void SimpleListBox::scroll_to_row (int row) { list.scrollToEnsureRowIsOnscreen (row); }

void SimpleListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // A row with a component of its own draws itself, so no text goes under it. The list may also
    // ask for rows past the end of the array when it is taller than its content.
    if (list.getComponentForRowNumber (row) != nullptr || row < 0 || row >= rows.size())
        return;
    juce::Colour colour;
    if (row_colours.contains (row))
        colour = row_colours[row];
    else if (row == highlighted_row)
        colour = select_clr.get();
    else
        colour = txt_clr.get();
    g.setColour (colour);
    g.setFont (static_cast<float> (height) * 0.7f);
    g.drawText (rows[row], 2, 0, width, height, juce::Justification::centredLeft, true);
}

// Each emit may end in a refill or the widget's deletion: a true result
// means this object is gone.
void SimpleListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (_on_right_click.emit (row))
            return;
    }
    else
    {
        const int x = juce::roundToInt (e.mouseDownPosition.x);
        if (_on_left_click.emit (row) || _on_left_click_at.emit (row, x))
            return;
    }
    _on_click.emit (row);
}

void SimpleListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { _on_double_click.emit (row); }

void forward_to_row (juce::Component& item, const juce::MouseEvent& e,
                     void (juce::Component::*handler) (const juce::MouseEvent&))
{
    // The row may delete the item (a refill in a click): nothing after this.
    if (auto* row = item.getParentComponent())
        (row->*handler) (e.getEventRelativeTo (row));
}

} // namespace vlmk
