#pragma once
// TagListWidget: a list of tags, each selected or not. A click on a row,
// with either button, toggles it and reports (row, new state) through
// _on_tag_toggled; the listener tells the buttons apart by the mouse and
// modifier state and may set the flags again or refill the list.
//
//     auto* tags = new TagListWidget (editor);
//     tags->add_tag ("BASS", true);
//     tags->_on_tag_toggled.connect (this, [this] (int row, bool on) { ... });
//
// Rows are added only through add_tag and removed with clear_rows. Each row
// is a TagListItem painting the name in sel_clr or normal_clr.
//
// Message thread only.

#include "ui/widgets/list_boxes.h"

namespace vlmk {

class TagListWidget;

class TagListItem : public juce::Component,
                    public Layoutable
{
public:
    using Owner = TagListWidget;

    TagListItem (PluginUi* editor, int row, TagListWidget* owner);
    ~TagListItem() override;

    void set_row (int new_row) { row = new_row; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override { forward_to_row (*this, e, &juce::Component::mouseDown); }
    void mouseDrag (const juce::MouseEvent& e) override { forward_to_row (*this, e, &juce::Component::mouseDrag); }
    void mouseUp (const juce::MouseEvent& e) override { forward_to_row (*this, e, &juce::Component::mouseUp); }
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}

    int row;
    TagListWidget* list_owner;
};

class TagListWidget : public SemiSimpleListBox<TagListItem>
{
public:
    struct TagEntry
    {
        juce::String name;
        bool selected = false;
    };

    explicit TagListWidget (PluginUi* editor);
    ~TagListWidget() override;

    // The new row's index.
    int add_tag (const juce::String& name, bool selected);
    void clear_rows() override;
    void clear_tag_entries() { entries.clear(); }
    // Rows outside the list are ignored; emits nothing.
    void set_selected (int row, bool selected);
    bool is_selected (int row) const;
    juce::String get_name (int row) const;
    int get_row_count() const { return rows.size(); }
    // Rows outside the list are ignored.
    void toggle_row (int row);

    NamedColour normal_clr { "text_off" };
    NamedColour sel_clr { "text_on" };
    float text_h = 0.7f;
    juce::Array<TagEntry> entries;
    Signal<int, bool> _on_tag_toggled;
};

} // namespace vlmk
