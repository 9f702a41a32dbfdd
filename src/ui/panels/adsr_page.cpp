/*
 * Builds the page of one envelope source and keeps its list, labels and menus live. The
 * constructor puts its own widgets into the kit, lets the layout reader add to it, and then finds
 * and connects widgets by id. From there signals drive the page: the modulation registry refills
 * the destination list, and the envelope display rewrites the time labels. A clicked row is mapped
 * back to a registry target by its index, so the order in which rows are filled and the order in
 * which they are looked up must stay the same.
 */
#include "ui/panels/adsr_page.h"

#include <cmath>

#include "core/ids.h"
#include "core/logging.h"
#include "modulation/mod_src.h"
#include "modulation/modulation_registry.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/binary_resources.h"
#include "ui/framework/look_and_feel.h"
#include "ui/framework/menu_builder.h"
#include "ui/framework/named_colours.h"
#include "ui/framework/plugin_ui.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/envelope_display.h"
#include "ui/widgets/list_boxes.h"

namespace vlmk {

juce::String format_envelope_time (float t)
{
    // The smallest times keep one decimal, because whole milliseconds would be too coarse there:
    // 0.0014 gives "1.4ms".
    if (t < 0.01f)
        return juce::String (t * 1000.0f, 1) + "ms";
    // The cast cuts off instead of rounding, so 0.0559 gives "55ms". The upper bound is inclusive,
    // which keeps 0.1 in milliseconds.
    if (t <= 0.1f)
        return juce::String (static_cast<int> (t * 1000.0f)) + "ms";
    return juce::String (t, 2) + "s";
}

juce::String adsr_param_prefix (const juce::ValueTree& source_tree, bool is_main)
{
    if (is_main)
        return "z00_main_adsr";
    // Padding only fills up to two digits and never shortens: index 3 ends in "03", index 12 in
    // "12".
    return "z01_ADSR_" + juce::String (read_src_index (source_tree)).paddedLeft ('0', 2);
}

//==============================================================================
ModSrcMainAdsrWidget::ModSrcMainAdsrWidget (PluginUi* editor, const juce::ValueTree& source_tree,
                                            std::shared_ptr<ModulationRegistry> mod_registry_,
                                            std::shared_ptr<ParamRegistry> param_registry, bool is_main_)
    : H_Layout (editor),
      layout_name (is_main_ ? "main_adsr_page" : "adsr_page"),
      kit (layout_name),
      source_id (get_object_id (source_tree)),
      mod_registry (std::move (mod_registry_)),
      is_main (is_main_)
{
    // The kit is a member of this page and must not own it, hence false here and true for the
    // widgets made with new below.
    kit.add (layout_name, this, false);
    kit.add ("dests", new SimpleListBox (editor), true);
    kit.add ("adsr_display", new AnalogADSRWidget2 (editor, param_registry, adsr_param_prefix (source_tree, is_main)), true);
    kit.add ("burger", new SvgActionButton (editor, load_binary_svg ("burger_menu_2_svg")), true);
    // Runs after the widgets above are in the kit and before the lookups by id below, which also
    // ask for widgets the layout supplies, such as "title".
    if (editor != nullptr && editor->layout_reader != nullptr)
        editor->layout_reader->read (kit);

    if (mod_registry != nullptr)
    {
        // Both ids are ignored: a change on any source refills the list, which is simpler than
        // working out whether this source is concerned.
        mod_registry->_on_modulation_added.connect (this, [this] (juce::String, juce::String) { refresh_destinations(); });
        mod_registry->_on_modulation_removed.connect (this, [this] (juce::String, juce::String) { refresh_destinations(); });
    }
    auto* dests = get_destinations();
    if (dests != nullptr)
        dests->_on_click.connect (this, [this] (int row) { on_destination_clicked (row); });   // any button

    // Only the look of an open editor: no editor, no change.
    if (auto* shared = PluginUi::get_shared_look_and_feel())
        shared->setColour (juce::ScrollBar::thumbColourId, get_named_colour ("shade4"));

    // The registry signals report later changes only, so the routings that exist already are
    // loaded here.
    refresh_destinations();

    if (is_main)
    {
        if (auto* title = dynamic_cast<TextLabel*> (kit.find ("title")))
            title->set_text ("MAIN ADSR");
        if (dests != nullptr)
        {
            // Row 0 of the main page is the fixed "VOICE GAIN" entry, set apart from the real
            // destinations by its colour.
            dests->set_row_colour (0, get_named_colour ("shade41"));
            dests->repaint();
        }
    }

    // The signal covers later edits; the call at the end of the constructor fills the labels for
    // the first time.
    if (auto* display = get_display())
        display->_on_adsr_changed.connect (this, [this] { update_time_labels(); });
    connect_sub_preset_press ("burger");
    connect_sub_preset_press ("sp_label");

    update_time_labels();
}

// The connected handlers capture this page, so they are cut off while its members still exist.
ModSrcMainAdsrWidget::~ModSrcMainAdsrWidget() { disconnect_all(); }

// The array is built on the first call and lives until the program ends, so callers may keep the
// reference.
const juce::StringArray& ModSrcMainAdsrWidget::sub_preset_widget_ids()
{
    // Not "slider_adsr_amt": a sub-preset keeps the amount.
    static const juce::StringArray ids { "slider_A", "slider_D", "slider_S", "slider_R", "slider_ratio_A", "slider_ratio_DR" };
    return ids;
}

AnalogADSRWidget2* ModSrcMainAdsrWidget::get_display() const { return kit.get<AnalogADSRWidget2> ("adsr_display"); }

SimpleListBox* ModSrcMainAdsrWidget::get_destinations() const { return kit.get<SimpleListBox> ("dests"); }

// Does nothing for an id the kit does not know. on_sub_preset_menu is read at the moment of the
// press, so it can be assigned after construction and may stay empty.
void ModSrcMainAdsrWidget::connect_sub_preset_press (const juce::String& id)
{
    auto* pressed = kit.get_layoutable (id);
    if (pressed == nullptr)
        return;
    juce::Component::SafePointer<juce::Component> target (pressed->get_component());
    pressed->observer._on_mouse_down.connect (this, [this, target]
    {
        if (on_sub_preset_menu && target != nullptr)
            on_sub_preset_menu (target.getComponent());
    });
}

//==============================================================================
void ModSrcMainAdsrWidget::refresh_destinations()
{
    auto* dests = get_destinations();
    if (dests == nullptr)
        return;
    // Rows are built from scratch in registry order, after the optional fixed row.
    // destination_of_row() relies on exactly this layout.
    juce::StringArray rows;
    if (is_main)
        rows.add ("VOICE GAIN");
    if (mod_registry != nullptr)
        for (const auto& target : mod_registry->get_targets_of_src (source_id))
            rows.add (target.name.toUpperCase());
    dests->set_rows (rows);
    // The list box has to be told that its row count may have changed; the repaint also covers a
    // change of names with an equal count.
    dests->list.updateContent();
    dests->repaint();
}

// Turns a list row into a destination id, or an empty string if the row stands for none. On the
// main page row 0 becomes index -1 and yields nothing, while row 1 becomes index 0, the first
// target.
juce::String ModSrcMainAdsrWidget::destination_of_row (int row) const
{
    if (mod_registry == nullptr)
        return {};
    const auto targets = mod_registry->get_targets_of_src (source_id);
    const int index = is_main ? row - 1 : row;
    if (index < 0 || index >= targets.size())
        return {};
    return targets.getReference (index).destination_id;
}

void ModSrcMainAdsrWidget::on_destination_clicked (int row)
{
    auto* dests = get_destinations();
    // The fixed first row of the main page is no routing, so it gets neither a menu nor a
    // highlight.
    if (dests == nullptr || owner == nullptr || (is_main && row == 0))
        return;
    const auto destination = destination_of_row (row);
    if (destination.isEmpty())
        return;
    // An id that is not empty proves that the registry exists and that the index was in range, so
    // neither is checked again here.
    const auto targets = mod_registry->get_targets_of_src (source_id);
    const auto name = targets.getReference (is_main ? row - 1 : row).name.toUpperCase();

    // The menu's answer can arrive after the page, the editor or the registry has gone. The
    // actions therefore hold weak handles and copies of the ids, and test each handle before use.
    juce::Component::SafePointer<ModSrcMainAdsrWidget> page (this);
    juce::Component::SafePointer<PluginUi> editor (owner);
    const auto source = source_id;
    std::weak_ptr<ModulationRegistry> registry (mod_registry);
    MenuBuilder menu;
    menu.add_item ("REMOVE", true, false, [registry, source, destination]
    {
        if (auto routes = registry.lock())
            routes->remove_modulation (source, destination);
    });
    menu.add_item ("SELECT: " + name, true, false, [editor, destination]
    {
        if (editor != nullptr)
            editor->bring_up (destination);
    });

    MenuPresenter::Placement placement;
    // The list box returns null for a row that is not on screen, so the target may be null.
    placement.target = dests->list.getComponentForRowNumber (row);
    placement.owner = this;
    // Menu rows scale with the editor: a height of 900 gives 30 pixels each.
    placement.item_height = owner->getHeight() / 30;
    // The callback holds its own copy of the menu, since the local one ends with this method while
    // the choice is still open.
    owner->services.get_menus().show_placed (menu.get_items(), placement, [menu, page, editor] (int id)
    {
        menu.pick (id);
        // Whatever was chosen; not while the editor goes.
        if (page != nullptr && editor != nullptr)
            if (auto* list = page->get_destinations())
            {
                list->set_highlighted_row (-1);
                list->repaint();
            }
    });

    // Posted to the message queue, so the row is marked after the current click has been handled.
    // The page may be deleted in between, hence the check.
    juce::MessageManager::callAsync ([page, row]
    {
        if (page != nullptr)
            if (auto* list = page->get_destinations())
            {
                list->set_highlighted_row (row);
                list->repaint();
            }
    });
}

void ModSrcMainAdsrWidget::update_time_labels()
{
    auto* display = get_display();
    if (display == nullptr)
        return;
    // Sustain has no entry because it is a level, not a time.
    static const std::pair<AnalogADSRWidget::Param, const char*> labels[] = {
        { AnalogADSRWidget::attack, "a_time" },
        { AnalogADSRWidget::decay, "d_time" },
        { AnalogADSRWidget::release, "r_time" },
    };
    for (const auto& [param, id] : labels)
    {
        // The enum value serves as the index into the display's parameters; a parameter that is
        // not there leaves its label as it was.
        const auto& p = display->params[(size_t) param];
        if (p == nullptr)
            continue;
        if (auto* label = kit.get_text_label (id))
            label->set_text (format_envelope_time (p->get_value()));
    }
}

} // namespace vlmk
