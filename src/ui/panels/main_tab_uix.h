#pragma once
// MainTabUix: the row of six main tabs (browser, MIDI, oscillator, filter,
// effects, modulation).
//
// A press on a tab button (or a tab change of "main_tabs") switches the tab,
// remembers its button id in the model (so a new editor of the instance
// opens on it; "osc1_btn" at first) and colours the three frames of every
// button after it. Chains that are off grey their tab and buttons; pressing
// the power switch of a chain that is on shows its tab.
//
//     if (auto* tabs = get_main_tab_uix())
//         tabs->switch_to_tab ("fil_btn");
//
// Message thread only.

#include "ui/panels/uix_base.h"

namespace vlmk {

class MainTabUix : public TheUixBase
{
public:
    MainTabUix (TheUi* ui, juce::StringArray tab_names, juce::StringArray button_ids, juce::StringArray tab_ids);
    ~MainTabUix() override;

    void connect_model_signals() override;
    void connect_user_actions() override;
    void update_view() override;
    void on_ui_rebuilt() override { update_view(); }

    void switch_to_tab (const juce::String& button_id);
    // The modulation tab's page "NOSRC", with no source selected.
    void show_mod_tab_no_source();
    void update_tab_looks();
    void update_chain_indicator (const juce::String& chain_name);
    void on_chain_on_pressed (const juce::String& chain_name);

    const juce::StringArray tab_names;
    const juce::StringArray button_ids;
    const juce::StringArray tab_ids;
};

} // namespace vlmk
