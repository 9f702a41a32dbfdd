/*
 * Shows modulations as a sortable table, one row per pair of source and destination, with a
 * button, a knob and a label as live cell components and painted text in the other columns. The
 * rows are a copy for display; the registry behind get_routes() holds the routes and their depths.
 * add_row() and remove_row() change only the copy, while request_removal() addresses only the
 * registry. Cell components carry a row number, an id or a binding, so a change to the rows must
 * be followed by table.updateContent(), which has refreshComponentForCell() point reused
 * components at their new rows.
 */
#include "ui/widgets/mod_matrix.h"

#include <algorithm>
#include <cmath>

#include "core/logging.h"
#include "model/model.h"
#include "params/float_value.h"
#include "params/param_spec.h"
#include "params/plugin_param.h"
#include "ui/framework/plugin_ui.h"
#include "ui/widgets/attenuverter.h"

namespace vlmk {

namespace {

const char* const param_found_tooltip = "The name of the modulated parameter. Click to locate and select this parameter in the UI";
const char* const param_missing_tooltip = "Currently this parameter is not used in the preset.";

juce::String short_section (const juce::String& section)
{
    // Only these exact names are shortened; OSC2, for instance, keeps its number.
    if (section == "IRIS1") return "IRIS";
    if (section == "OSC1") return "OSC";
    if (section == "FX1") return "FX";
    return section;
}

juce::String short_source_name (const juce::String& name)
{
    // EXP1 becomes E1, and below MACRO3 becomes M3. The match is case sensitive and cell_text()
    // changes to upper case only afterwards, so a name in lower case stays long.
    if (name.startsWith ("EXP"))
        return name.replace ("EXP", "E");
    if (name.startsWith ("MACRO"))
        return name.replace ("MACRO", "M");
    return name;
}

void draw_cell_text (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The text starts 5% in from the left: a cell 100 pixels wide has it from 5 to 100, on a
    // single line.
    g.drawFittedText (text, { static_cast<int> (width * 0.05f), 0, static_cast<int> (width * 0.95f), height },
                      juce::Justification::centredLeft, 1, 0.0f);
}

} // namespace

//==============================================================================
ParamLabel::ParamLabel (PluginUi* editor, ModMatrixWidget* owner_) : Layoutable (editor, this), owner (owner_) {}

ParamLabel::~ParamLabel() { disconnect_all(); }

void ParamLabel::mouseDown (const juce::MouseEvent&)
{
    // get_owner() is the editor, which can find and show widgets; the owner field is the matrix,
    // which supplies the font height.
    if (get_owner() != nullptr)
        get_owner()->bring_up (param_id);
}

void ParamLabel::paint (juce::Graphics& g)
{
    // Looked up on every paint, so colour and tooltip follow the widgets that exist at that
    // moment. A missing widget outranks hovering in the choice of colour.
    const bool found = get_owner() != nullptr && get_owner()->find_widget_for_param_id (param_id) != nullptr;
    const char* colour = ! found ? "mod_max_disabled" : observer.hovered.property->value ? "mod_mat_param" : "mod_mad_text";
    set_tooltip (found ? param_found_tooltip : param_missing_tooltip);
    g.setColour (NamedColour (colour).get());
    if (owner != nullptr)
        g.setFont (owner->get_font_height());
    draw_cell_text (g, text, getWidth(), getHeight());
}

//==============================================================================
MMRemoveBtn::MMRemoveBtn (PluginUi* editor, ModMatrixWidget* owner_) : Layoutable (editor, this), owner (owner_) {}

MMRemoveBtn::~MMRemoveBtn() { disconnect_all(); }

void MMRemoveBtn::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void MMRemoveBtn::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
    // The removal is only posted from here, so this button is not deleted by it while its own
    // mouse handler is still running.
    if (row >= 0 && owner != nullptr)
        owner->request_removal (row);
}

void MMRemoveBtn::paint (juce::Graphics& g)
{
    auto& colour = pressed ? down_clr : isMouseOver() ? over_clr : normal_clr;
    const int w = getWidth(), h = getHeight();
    const int cw = static_cast<int> (w * 0.5f), ch = static_cast<int> (h * 0.5f);
    const auto square = get_justified_square ({ (w - cw) / 2, (h - ch) / 2, cw, ch }, 0.0f, 0.0f).toFloat();
    const float thickness = square.getWidth() / 100.0f * 8.0f;
    g.setColour (colour.get());
    g.drawLine ({ square.getTopLeft(), square.getBottomRight() }, thickness);
    g.drawLine ({ square.getTopRight(), square.getBottomLeft() }, thickness);
}

//==============================================================================
ModMatrixWidget::ModMatrixWidget (PluginUi* editor) : Layoutable (editor, this)
{
    auto& header = table.getHeader();
    struct ColumnDef { const char* name; int id; int width; int flags; };
    const ColumnDef columns[] = { { "REMOVE", remove, 30, 257 }, { "MOD SRC", mod_src, 70, 17 }, { "DEPTH", depth, 40, 17 },
                                  { "PARAM", param, 100, 17 },   { "SECTION", section, 100, 17 }, { "MODULE", module, 100, 17 } };
    // The widths are starting values, replaced by resized(). The minimum of -1 lets a column
    // become as narrow as its share there demands.
    for (const auto& c : columns)
        header.addColumn (c.name, c.id, c.width, -1, -1, c.flags);
    header.setPopupMenuActive (false);
    header.setStretchToFitActive (false);
    addAndMakeVisible (table);
    table.setOutlineThickness (0);
    table.getViewport()->setScrollBarsShown (true, false);

    add_string_param ("back_clr", &back_clr.name);
    add_float_param ("n_lines", &n_lines);
    add_float_param ("text_h", &text_h);
}

ModMatrixWidget::~ModMatrixWidget()
{
    // Detached first, so that the table cannot call back into the model while this object is being
    // destroyed.
    table.setModel (nullptr);
    disconnect_all();
}

// Null without an editor or a model, so callers must check. They fetch the pointer for each use
// and do not keep it.
ModulationRegistry* ModMatrixWidget::get_routes() const
{
    auto* editor = get_owner();
    if (editor == nullptr || editor->services.model == nullptr)
        return nullptr;
    return editor->services.model->get_modulation_registry().get();
}

// NaN, infinity and values below 1 count as one line, which keeps the divisor get_lines() + 2 at 3
// or more.
float ModMatrixWidget::get_lines() const { return std::isfinite (n_lines) && n_lines >= 1.0f ? n_lines : 1.0f; }

float ModMatrixWidget::get_font_height() const
{
    // A matrix 240 pixels high with 10 lines has units of 240 / 12 = 20 pixels, so a text_h of 0.7
    // gives a 14 pixel font. The result never falls below 2.
    const float h = static_cast<float> (getHeight()) / (get_lines() + 2.0f) * text_h;
    return std::isfinite (h) ? juce::jmax (2.0f, h) : 2.0f;
}

void ModMatrixWidget::add_row (const ModulationInfo& info)
{
    const bool known = std::any_of (rows.begin(), rows.end(), [&] (const ModulationInfo& r)
    { return r.source_id == info.source_id && r.destination_id == info.destination_id; });
    // The id pair is the row's identity. A known pair keeps its stored row, yet the steps below
    // still run, so its place in the order and its cells are refreshed.
    if (! known)
        rows.add (info);
    resort();
    table.updateContent();
}

void ModMatrixWidget::remove_row (const juce::String& source_id, const juce::String& destination_id)
{
    for (int i = 0; i < rows.size(); ++i)
    {
        if (rows.getReference (i).source_id == source_id && rows.getReference (i).destination_id == destination_id)
        {
            rows.remove (i);
            resort();
            table.updateContent();
            // add_row() admits a pair only once, so the search can end at the first match.
            return;
        }
    }
    log_static ("Cant remove modulation from mod-matrix as it does not exist: src=" + source_id + " dest=" + destination_id);
}

void ModMatrixWidget::resort()
{
    // A negative sort_column means that no order was chosen, and the rows stay in the order they
    // were added.
    if (sort_column >= 0)
        sort_rows();
}

void ModMatrixWidget::sortOrderChanged (int column_id, bool forwards)
{
    sort_column = column_id;
    sort_forwards = forwards;
    sort_rows();
    // Without it a reused row keeps the knob, label and button of the row
    // that stood there before the sort.
    table.updateContent();
    table.repaint();
}

float ModMatrixWidget::depth_of (const ModulationInfo& info) const
{
    auto* routes = get_routes();
    const auto routing = routes != nullptr ? routes->get_modulation (info.source_id, info.destination_id) : nullptr;
    if (routing == nullptr || routing->depth == nullptr)
        return 0.0f;
    const float v = routing->depth->get_value01();
    // A NaN key would break the strict ordering std::stable_sort relies on, so it counts as 0, as
    // does a row whose route is gone.
    return std::isfinite (v) ? v : 0.0f;
}

void ModMatrixWidget::sort_rows()
{
    const auto text_key = [this] (const ModulationInfo& info) -> juce::String
    {
        // The keys are the full names, not the shortened text that cell_text() shows. A row
        // without a parameter has an empty section, module or name and so comes first when sorting
        // forwards.
        const auto* spec = info.param != nullptr ? &info.param->get_spec() : nullptr;
        switch (sort_column)
        {
            case section: return spec != nullptr ? spec->section : juce::String();
            case module: return spec != nullptr ? spec->module : juce::String();
            case param: return spec != nullptr ? spec->short_name : juce::String();
            default: return info.source_name;
        }
    };
    std::vector<ModulationInfo> sorted (rows.begin(), rows.end());
    if (sort_column == depth)
    {
        // Each depth is read once and paired with its index, so the keys cannot shift during the
        // sort and the registry is not searched for every comparison. Depths 0.7, 0.2, 0.5 give
        // the index order 1, 2, 0.
        std::vector<std::pair<float, size_t>> keys;
        for (size_t i = 0; i < sorted.size(); ++i)
            keys.emplace_back (depth_of (sorted[i]), i);
        std::stable_sort (keys.begin(), keys.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<ModulationInfo> by_depth;
        for (const auto& k : keys)
            by_depth.push_back (sorted[k.second]);
        sorted.swap (by_depth);
    }
    else
    {
        std::stable_sort (sorted.begin(), sorted.end(), [&] (const ModulationInfo& a, const ModulationInfo& b)
        { return text_key (a).compare (text_key (b)) < 0; });
    }
    // Backwards is the whole forward result turned round, so rows with equal keys change places as
    // well.
    if (! sort_forwards)
        std::reverse (sorted.begin(), sorted.end());
    rows.clearQuick();
    for (auto& r : sorted)
        rows.add (std::move (r));
}

void ModMatrixWidget::request_removal (int row)
{
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;
    // The ids are copied because the row number may mean another row by the time the posted call
    // runs. The call is posted because it comes from a button inside the table, which a refresh
    // after the removal may delete. The safe pointer covers a matrix deleted in the meantime.
    const auto source_id = rows.getReference (row).source_id;
    const auto destination_id = rows.getReference (row).destination_id;
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ModMatrixWidget> (this), source_id, destination_id]
    {
        if (safe == nullptr)
            return;
        if (auto* routes = safe->get_routes())
            routes->remove_modulation (source_id, destination_id);
    });
}

bool ModMatrixWidget::has_widget_for (const ModulationInfo& info) const
{
    return get_owner() != nullptr && info.param != nullptr && get_owner()->find_widget_for_param (info.param) != nullptr;
}

juce::String ModMatrixWidget::cell_text (int row, int column_id) const
{
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return {};
    const auto& info = rows.getReference (row);
    const auto* spec = info.param != nullptr ? &info.param->get_spec() : nullptr;
    switch (column_id)
    {
        case mod_src: return short_source_name (info.source_name).toUpperCase();
        case section: return spec != nullptr ? short_section (spec->section).toUpperCase() : juce::String();
        case module: return spec != nullptr ? spec->module.toUpperCase() : juce::String();
        // The remaining columns are filled by components, so they have no text to paint.
        default: return {};
    }
}

void ModMatrixWidget::paintRowBackground (juce::Graphics& g, int, int, int, bool) { g.fillAll (back_clr.get()); }

void ModMatrixWidget::paintCell (juce::Graphics& g, int row, int column_id, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;
    g.setColour (NamedColour (has_widget_for (rows.getReference (row)) ? "mod_mad_text" : "mod_max_disabled").get());
    g.setFont (get_font_height());
    draw_cell_text (g, cell_text (row, column_id), width, height);
    // The separator ends at the cell's right edge, inside the cell.
    g.setColour (header_line_clr.get());
    g.fillRect (juce::jmax (0, width - 2), 0, juce::jmin (2, width), height);
}

juce::Component* ModMatrixWidget::refreshComponentForCell (int row, int column_id, bool, juce::Component* existing)
{
    if (! juce::isPositiveAndBelow (row, rows.size())
        || (column_id != param && column_id != remove && column_id != depth))
    {
        // The existing component is handed over for good: each way out must return it or delete
        // it, otherwise it leaks.
        delete existing;
        return nullptr;
    }
    const auto& info = rows.getReference (row);
    auto* editor = get_owner();

    // Deletes a component of another type and yields null, upon which the caller makes a new one.
    // With no existing component the delete does nothing.
    const auto reuse = [&existing] (auto* typed) { if (typed == nullptr) delete existing; return typed; };
    if (column_id == param)
    {
        auto* label = reuse (dynamic_cast<ParamLabel*> (existing));
        if (label == nullptr)
            label = new ParamLabel (editor, this);
        label->text = info.param != nullptr ? info.param->get_spec().short_name : juce::String();
        // A row without a parameter gets an empty id, which replaces the one a reused label had
        // from its former row.
        label->param_id = info.param != nullptr ? info.param->get_spec().id : juce::String();
        label->repaint();
        return label;
    }
    if (column_id == remove)
    {
        auto* button = reuse (dynamic_cast<MMRemoveBtn*> (existing));
        if (button == nullptr)
            button = new MMRemoveBtn (editor, this);
        // The button knows its row by number alone, so it would remove the wrong modulation if the
        // rows moved without this being set again.
        button->row = row;
        return button;
    }
    auto* knob = reuse (dynamic_cast<ATVSlider*> (existing));
    if (knob == nullptr)
        knob = new ATVSlider (editor);
    knob->check_target = true;
    knob->target_param_id = info.destination_id;
    auto* routes = get_routes();
    const auto routing = routes != nullptr ? routes->get_modulation (info.source_id, info.destination_id) : nullptr;
    // Rebinding on each refresh moves a reused knob to the depth of the row it now stands in.
    // Without a model it is bound with no undo manager.
    if (routing != nullptr && routing->depth != nullptr)
        knob->sync_to_value (routing->depth, editor != nullptr && editor->services.model != nullptr
                                                 ? editor->services.model->get_undo_manager() : nullptr);
    else
    {
        // The slider's binding (ATVSlider's own syncer is the source knobs').
        knob->SliderWidget::syncer.reset();
        // Set only after the binding is gone, so that this zero cannot reach the depth of the row
        // the knob showed before.
        knob->setValue (0.0, juce::dontSendNotification);
    }
    knob->size_factor = 0.8f;
    knob->repaint();
    return knob;
}

void ModMatrixWidget::resized()
{
    // Colours are handed to the table here, so a back_clr set after construction takes effect with
    // the next resize.
    table.setColour (juce::ListBox::outlineColourId, NamedColour ("invisible").get());
    table.setColour (juce::ListBox::backgroundColourId, back_clr.get());
    auto& header = table.getHeader();
    header.setColour (juce::TableHeaderComponent::textColourId, header_text_clr.get());
    header.setColour (juce::TableHeaderComponent::backgroundColourId, header_back_clr.get());
    header.setColour (juce::TableHeaderComponent::outlineColourId, header_line_clr.get());

    const int w = getWidth(), h = getHeight();
    const float units = get_lines() + 2.0f;
    // The height is split into the lines plus 2 units: at 240 pixels and 10 lines a row is 20
    // pixels, the header below takes 1.5 units or 30, and 10 pixels are left over.
    table.setRowHeight (juce::jmax (1, static_cast<int> (static_cast<float> (h) / units)));

    // Shares of 51: all six columns fit without a horizontal scroll bar.
    const auto share = [w] (int parts) { return static_cast<int> (static_cast<float> (w) * static_cast<float> (parts) / 51.0f); };
    // Rounding down keeps the sum within the width: 500 pixels give 68, 98, 117, 98, 58 and 58,
    // together 497. A changed share needs the 51 changed with it.
    header.setColumnWidth (mod_src, share (7));
    header.setColumnWidth (section, share (10));
    header.setColumnWidth (module, share (12));
    header.setColumnWidth (param, share (10));
    header.setColumnWidth (depth, share (6));
    header.setColumnWidth (remove, share (6));

    table.setHeaderHeight (static_cast<int> (static_cast<float> (h) * 1.5f / units));
    table.setBounds (0, 0, w, h);
}

} // namespace vlmk
