#pragma once
// The editor's look and feel: the framework's standard controls (popup
// menus, combo-box menus, table headers, alert boxes, text buttons, cursors)
// drawn in named colours, tick boxes in popup items through markers in the
// item text, and a trash-can cursor while a strip item is dragged out.
//
// One instance is shared by all editors of the process (PluginUi counts
// them). Item markers: "%" the item is an option, "§" it has a tick box,
// "$" it is on; without "%" no tick box and on.
//
// Message thread only.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layoutable.h"

namespace vlmk {

struct ItemMarkers
{
    juce::String text;
    bool has_tick_box = false;
    bool is_on = true;
};

class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    static ItemMarkers parse_item_markers (const juce::String& item_text);

    // Switches the trash cursor when the layoutable's component uses this
    // look and feel.
    void set_look_and_feel_option (Layoutable& layoutable, bool on);

    juce::MouseCursor getMouseCursorFor (juce::Component& component) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int button_height) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& name) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool is_separator,
                            bool is_active, bool is_highlighted, bool is_ticked, bool has_sub_menu,
                            const juce::String& text, const juce::String& shortcut_key_text,
                            const juce::Drawable* icon, const juce::Colour* text_colour) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;
    void drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                const juce::String& column_name, int column_id, int width, int height,
                                bool is_mouse_over, bool is_mouse_down, int column_flags) override;
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& text_area,
                       juce::TextLayout& text_layout) override;

    float popup_font_height = 20.0f;
    bool show_trash_cursor = false;
    std::shared_ptr<juce::MouseCursor> trash_cursor;

    // The column property flag that centres a header column's name.
    static constexpr int centred_column_flag = 256;

private:
    const juce::MouseCursor& get_trash_cursor (juce::Component& component);
};

} // namespace vlmk
