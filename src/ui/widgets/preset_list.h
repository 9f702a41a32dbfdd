#pragma once
// PresetListWidget: the preset browser's list of presets. One row per
// preset, a favourite icon at the left of each row, the current preset in
// sel_clr ("tutorial_clr" for a tutorial), the row under the mouse in
// hoover_clr, the others in normal_clr.
//
//     auto* presets = new PresetListWidget (editor, favourites);   // may be null: none
//     presets->set_current_file (loaded_file);
//     presets->set_presets (browser.get_list());
//     presets->_on_preset_clicked.connect (this, [this] (PresetInfo p, int) { load (p); });
//
// A left click left of the icon's right edge emits _on_fav_clicked, one at
// or right of it _on_preset_clicked; a right click _on_preset_right_clicked.
// Setting an equal list keeps the rows and the scroll position; a changed
// list rebuilds the rows and scrolls the current preset into view. The icon
// colours are taken once, at construction.
//
// Message thread only.

#include <memory>

#include "presets/preset_collection.h"
#include "presets/preset_info.h"
#include "ui/widgets/list_boxes.h"

namespace vlmk {

class PresetListWidget;

class PresetListItem : public juce::Component,
                       public Layoutable
{
public:
    using Owner = PresetListWidget;

    PresetListItem (PluginUi* editor, int row, PresetListWidget* owner);
    ~PresetListItem() override;

    // Also the tooltip: the preset's description.
    void set_row (int new_row);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override { forward_to_row (*this, e, &juce::Component::mouseDown); }
    void mouseDrag (const juce::MouseEvent& e) override { forward_to_row (*this, e, &juce::Component::mouseDrag); }
    void mouseUp (const juce::MouseEvent& e) override { forward_to_row (*this, e, &juce::Component::mouseUp); }
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}

    int row;
    PresetListWidget* list_owner;
};

// The parts of one row, from its size and the favourite strip's share.
struct PresetRowGeometry
{
    PresetRowGeometry (int w, int h, float fav_w);

    int icon_side;     // c
    int fav_area;      // a
    juce::Rectangle<int> icon;
    juce::Rectangle<int> text;
    // Presses left of this x are on the favourite icon.
    int fav_edge() const { return (fav_area - icon_side) / 2 + icon_side; }
};

// Same length and, entry by entry, the same texts, file, key and tags.
bool preset_lists_equal (const juce::Array<PresetInfo>& a, const juce::Array<PresetInfo>& b);

class PresetListWidget : public SemiSimpleListBox<PresetListItem>
{
public:
    PresetListWidget (PluginUi* editor, std::shared_ptr<PresetCollection> favourites);
    ~PresetListWidget() override;

    void set_presets (const juce::Array<PresetInfo>& new_presets);
    void set_current_file (const juce::File& file);
    void select_current (bool scroll);

    // An empty record outside the rows.
    PresetInfo get_preset (int row) const;
    bool is_favourite (int row) const;
    bool is_tutorial (int row) const;
    bool is_selected (int row) const { return row == selected_row; }

    NamedColour normal_clr { "text_on" };
    NamedColour sel_clr { "text_selected" };
    NamedColour fav_icon_clr { "fav_icon" };
    NamedColour fav_icon_off_clr { "fav_icon_off" };
    NamedColour tutorial_clr { "tutorial_clr" };
    float text_h = 0.7f;
    float fav_w = 0.1f;
    Signal<PresetInfo, int> _on_preset_clicked;
    Signal<PresetInfo, int> _on_preset_right_clicked;
    Signal<PresetInfo, int> _on_fav_clicked;
    juce::Array<PresetInfo> presets;
    juce::File current_file;
    int selected_row = -1;
    std::shared_ptr<juce::Drawable> fav_icon;
    std::shared_ptr<juce::Drawable> fav_off_icon;
    std::shared_ptr<PresetCollection> favourites;

private:
    void on_left_click_at (int row, int x);
};

} // namespace vlmk
