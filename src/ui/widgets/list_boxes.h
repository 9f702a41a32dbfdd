#pragma once
// SimpleListBox: the editor's scrolling list of text rows. It wraps a
// juce::ListBox and is that list's model: it holds the row texts, paints
// them and turns clicks into signals.
//
//     auto* list = new SimpleListBox (editor);
//     list->set_rows ({ "ONE", "TWO" });
//     list->set_row_colour (0, juce::Colours::white);
//     list->_on_left_click.connect (this, [this] (int row) { pick (row); });
//
// The height is divided into trunc(n_rows + 1) rows (at least one). A row
// colour wins over the highlight ("lb_select_clr"), which wins over txt_clr.
// A left click emits _on_left_click, _on_left_click_at (row, x of the press),
// then _on_click; a right click _on_right_click, then _on_click. A listener
// may refill the list or delete it: nothing is touched after that.
//
// SemiSimpleListBox<T>: the same list whose rows are item components of
// type T (a Component + Layoutable made with (editor, row, owner) and
// pointed at another row with set_row), created and deleted by the
// framework as rows scroll into view. Items pass presses, drags and
// releases on to their row, so that clicks reach the list as for text rows.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/signal.h"
#include "ui/framework/layoutable.h"

namespace vlmk {

class SimpleListBox : public juce::ListBoxModel,
                      public juce::Component,
                      public Layoutable
{
public:
    explicit SimpleListBox (PluginUi* editor);
    ~SimpleListBox() override;

    void add_row (const juce::String& text);
    void set_rows (const juce::StringArray& texts);
    virtual void clear_rows();
    // -1 clears the highlight.
    void set_highlighted_row (int row);
    // Stays for the widget's lifetime; clearing or replacing rows keeps it.
    void set_row_colour (int row, juce::Colour colour);
    // Scrolls only as far as needed to show the row whole.
    void scroll_to_row (int row);

    // trunc(n_rows + 1), at least 1.
    int row_divisions() const;
    int get_row_height() const { return list.getRowHeight(); }
    const juce::StringArray& get_rows() const noexcept { return rows; }

    // juce::ListBoxModel
    int getNumRows() override { return rows.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    juce::StringArray rows;
    juce::ListBox list;
    NamedColour txt_clr { "shade6" };
    NamedColour hoover_clr { "lb_hoover_clr" };
    Signal<int> _on_click;
    Signal<int> _on_right_click;
    Signal<int> _on_left_click;
    Signal<int, int> _on_left_click_at;
    Signal<int> _on_double_click;
    juce::HashMap<int, juce::Colour> row_colours;
    int highlighted_row = -1;
    float n_rows = 8.0f;

protected:
    void contents_changed();
    void apply_row_height();

private:
    NamedColour select_clr { "lb_select_clr" };
};

// Passes a mouse event on to the component's parent (the list's row).
void forward_to_row (juce::Component& item, const juce::MouseEvent& e,
                     void (juce::Component::*handler) (const juce::MouseEvent&));

template <typename Item>
class SemiSimpleListBox : public SimpleListBox
{
public:
    using SimpleListBox::SimpleListBox;

    juce::Component* refreshComponentForRow (int row, bool, juce::Component* existing) override
    {
        if (row < 0 || row >= rows.size())
        {
            delete existing;
            return nullptr;
        }
        if (auto* item = dynamic_cast<Item*> (existing))
        {
            item->set_row (row);
            return item;
        }
        delete existing;
        return new Item (get_owner(), row, static_cast<typename Item::Owner*> (this));
    }
};

} // namespace vlmk
