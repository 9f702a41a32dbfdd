/*
 * Funnels presses on tab buttons and tab changes of "main_tabs" into switch_to_tab, which stores
 * the button id in the model and then recolours the buttons from that stored value. The button id
 * is the common key, and tab_ids and button_ids are matched by position, so their order must
 * agree. Greying runs separately, driven by the chains' on/off parameters. update_view replays the
 * stored id through the same switch.
 */
#include "ui/panels/main_tab_uix.h"

#include "core/logging.h"
#include "model/the_model.h"
#include "modulation/mod_strip_state.h"
#include "ui/framework/layoutable.h"
#include "ui/framework/selection_group.h"
#include "ui/panels/mod_sys_uix.h"
#include "ui/the_ui.h"
#include "ui/widgets/tabbed_layout.h"

namespace vlmk {

namespace {

// "osc1" is the exception to the naming rule: it gives "osc1_chain_on", while "fil" gives
// "fil_on".
juce::String chain_on_param (const juce::String& chain_name)
{
    return chain_name == "osc1" ? juce::String ("osc1_chain_on") : chain_name + "_on";
}

} // namespace

MainTabUix::MainTabUix (TheUi* ui_, juce::StringArray tab_names_, juce::StringArray button_ids_, juce::StringArray tab_ids_)
    : TheUixBase (ui_), tab_names (std::move (tab_names_)), button_ids (std::move (button_ids_)), tab_ids (std::move (tab_ids_))
{
}

MainTabUix::~MainTabUix() { disconnect_all(); }

void MainTabUix::switch_to_tab (const juce::String& button_id)
{
    log_static ("MainTabUix - switch to tab with btn_id =", button_id);
    const int index = button_ids.indexOf (button_id);
    // An id that is not in button_ids leaves the tab, the model and the colours as they were.
    if (index < 0)
        return;
    if (auto* tabs = get_tabbed_layout ("main_tabs"))
        tabs->setCurrentTabIndex (index, true);
    // Must come before update_tab_looks, which reads the selected id back from the model; in the
    // other order the previous button would stay highlighted.
    if (model != nullptr)
        model->uix_states.main_tab.set (button_id);
    update_tab_looks();
    if (owner_set != nullptr)
        if (auto* mod_sys = owner_set->find_mod_sys_uix())
            mod_sys->update_crt_slider_label();
}

void MainTabUix::update_tab_looks()
{
    // Without a model, or with a stored id that is not in the list, selected is -1 and every
    // button gets the unselected colours.
    const int selected = model != nullptr ? button_ids.indexOf (model->uix_states.main_tab.value) : -1;
    for (int i = 0; i < button_ids.size(); ++i)
    {
        const auto& b = button_ids[i];
        const bool s = i == selected;
        set_layout_property (b + "_indicator", "frame_clr", s ? "acc_2" : "invisible");
        set_layout_property (b + "_con", "frame_clr", s ? "tab_back" : "shade0");
        set_layout_property (b + "_back", "frame_clr", s ? "tab_back" : "tab_back_non_sel");
    }
}

void MainTabUix::update_chain_indicator (const juce::String& chain_name)
{
    const bool off = is_param_off (chain_on_param (chain_name));
    for (const auto& suffix : { "_strip", "_mix_lo", "_on", "_btn", "_btn_indicator" })
        set_greyed_out (chain_name + suffix, off);
}

void MainTabUix::on_chain_on_pressed (const juce::String& chain_name)
{
    // The button id is built from the chain name, so "fil" leads to "fil_btn"; a chain without
    // such a button ends in switch_to_tab's index check.
    if (is_param_on (chain_on_param (chain_name)))
        switch_to_tab (chain_name + "_btn");
}

void MainTabUix::connect_model_signals()
{
    on_param_changed ("osc1_chain_on", [this] (float) { update_chain_indicator ("osc1"); });
    // Sets the starting look directly, without waiting for the parameter to change.
    update_chain_indicator ("osc1");

    for (const juce::String chain : { "fil", "fx1", "midi" })
        for (const auto& suffix : { "_tab", "_on", "_btn", "_btn_indicator" })
            bind_greyed_out_to_param (chain + "_on", chain + suffix);

    on_mouse_down ("browse_top", [this] { switch_to_tab ("browse_btn"); });
}

void MainTabUix::connect_user_actions()
{
    // Ids without a layoutable component in this editor are skipped and get no press handler.
    for (const auto& button_id : button_ids)
        if (as_layoutable (find_component (button_id)) != nullptr)
            on_mouse_down (button_id, [this, button_id]
            {
                switch_to_tab (button_id);
                // Runs for each tab button, so pressing any of them also drops the modulation
                // source selection.
                show_mod_tab_no_source();
            });

    for (const auto& name : tab_names)
        if (name != "mod" && name != "tags" && name != "browse")
            on_mouse_down (name + "_on", [this, name] { on_chain_on_pressed (name); });

    if (auto* tabs = get_tabbed_layout ("main_tabs"))
        tabs->_on_tab_change.connect (this, [this] (int, juce::String tab_name)
        {
            // Translates by position: the third entry of tab_ids selects the third of button_ids.
            // This path does not call show_mod_tab_no_source, so a tab change alone keeps the
            // selected source.
            const int index = tab_ids.indexOf (tab_name);
            if (index >= 0)
                switch_to_tab (button_ids[index]);
        });
}

void MainTabUix::update_view()
{
    if (model != nullptr)
        switch_to_tab (model->uix_states.main_tab.value);
}

void MainTabUix::show_mod_tab_no_source()
{
    if (auto* mod_tab = get_tabbed_layout ("mod_tab"))
        mod_tab->show_tab ("NOSRC");
    // The page, the strip state and the selection group each hold their own idea of the current
    // source, so all three are reset together.
    if (model != nullptr)
        if (const auto strip = model->get_mod_strip())
            strip->_selected_mod_src_uuid.property->set ("NOSRC");
    const auto group = ui->get_selection_group ("mod_src");
    if (group != nullptr && group->get_selected() != nullptr)
        group->_the_selected.property->set (nullptr);
}

} // namespace vlmk
