#pragma once
// ModMatrixWidget ("mod_matrix" on the modulation tab's page "NOSRC"): every
// modulation routing as one row of a table: REMOVE, MOD SRC, DEPTH (a knob
// bound to the routing's depth), PARAM (click: show that parameter's
// widget), SECTION and MODULE. A click on a header sorts by that column,
// another click reverses; every later add or remove keeps that order.
//
//     matrix->add_row (routes->get_modulation_info (src, dest));
//     matrix->remove_row (src, dest);   // after the registry removed it
//
// The tab's controller fills the rows and follows the registry. REMOVE only
// posts the removal of its routing (the registry's signal then brings
// remove_row), so no cell is deleted inside its own mouse callback. A row
// whose parameter or routing is missing shows empty texts and depth 0.
//
// Keys: back_clr, n_lines (rows the height holds besides the 1.5 rows of
// the header; below 1 counts as 1), text_h (font height per row).
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include "modulation/modulation_registry.h"
#include "ui/framework/layoutable.h"

namespace vlmk {

class ModMatrixWidget;

// The PARAM cell: the parameter's short name; a press brings up its widget.
class ParamLabel : public juce::Component,
                   public Layoutable
{
public:
    ParamLabel (PluginUi* editor, ModMatrixWidget* owner);
    ~ParamLabel() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void paint (juce::Graphics& g) override;

    juce::String text;
    ModMatrixWidget* owner;
    juce::String param_id;
};

// The REMOVE cell: a cross that removes its row's routing on release.
class MMRemoveBtn : public juce::Component,
                    public Layoutable
{
public:
    MMRemoveBtn (PluginUi* editor, ModMatrixWidget* owner);
    ~MMRemoveBtn() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void paint (juce::Graphics& g) override;

    ModMatrixWidget* owner;
    int row = -1;
    NamedColour over_clr { "mod_mat_remove" };
    NamedColour down_clr { "mod_mat_remove_down" };
    NamedColour normal_clr { "mod_mat_remove_no_hoover" };
    bool pressed = false;
};

class ModMatrixWidget : public juce::Component,
                        public juce::TableListBoxModel,
                        public Layoutable
{
public:
    enum Column { mod_src = 1, section = 2, module = 3, param = 4, depth = 5, remove = 6 };

    explicit ModMatrixWidget (PluginUi* editor);
    ~ModMatrixWidget() override;

    // Nothing is added twice for the same source and destination.
    void add_row (const ModulationInfo& info);
    // Logs when no row has that source and destination.
    void remove_row (const juce::String& source_id, const juce::String& destination_id);
    void resort();
    // What REMOVE does: posts the removal of the row's routing.
    void request_removal (int row);

    // The painted text of a cell (upper case); empty past the end.
    juce::String cell_text (int row, int column_id) const;
    // The routing's normalised depth; 0 when it is gone or not a number.
    float depth_of (const ModulationInfo& info) const;
    float get_lines() const;
    float get_font_height() const;
    ModulationRegistry* get_routes() const;

    int getNumRows() override { return rows.size(); }
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int column_id, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int column_id, bool selected, juce::Component* existing) override;
    void sortOrderChanged (int column_id, bool forwards) override;
    void resized() override;

    juce::TableListBox table { {}, this };
    NamedColour back_clr { "mod_mat_back" };
    NamedColour header_text_clr { "mad_mat_header_text" };
    NamedColour header_back_clr { "mad_mat_header_back" };
    NamedColour header_line_clr { "mad_mat_header_line" };
    juce::Array<ModulationInfo> rows;
    float n_lines = 10.0f;
    float text_h = 0.8f;
    int sort_column = -1;
    bool sort_forwards = true;

private:
    bool has_widget_for (const ModulationInfo& info) const;
    void sort_rows();
};

} // namespace vlmk
