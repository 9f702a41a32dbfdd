#pragma once
// The editor page of an envelope source in the modulation tab: the main
// envelope (layout "main_adsr_page") or a further one ("adsr_page").
//
//     auto page = std::make_shared<ModSrcMainAdsrWidget> (editor, source_tree, model->get_modulation_registry(),
//                                                        model->get_param_registry(), is_main);
//     page->kit.sync_widgets_to_params (source_tree, *model->get_param_registry(), model->get_undo_manager());
//
// Its kit holds the page itself, the envelope display "adsr_display" on the
// source's parameters (prefix "z00_main_adsr", or "z01_ADSR_" + the source's
// two-digit MOD_SRC_INDEX), the button "burger", the destination list
// "dests" and what the layout builds: the seven dials, the time labels
// "a_time", "d_time", "r_time" (following every envelope change) and the
// caption "sp_label". A press on "burger" or "sp_label" calls
// on_sub_preset_menu with the pressed component. The list follows every
// routing added or removed anywhere; the main page starts it with
// "VOICE GAIN", which offers nothing. The other rows offer "REMOVE" and
// "SELECT: " + the destination's name.
//
// While an editor is open the shared look and feel's scroll-bar thumb takes
// "shade4". Message thread only.

#include <functional>
#include <memory>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layout_containers.h"
#include "ui/framework/ui_kit.h"

namespace vlmk {

class AnalogADSRWidget2;
class ModulationRegistry;
class ParamRegistry;
class SimpleListBox;

// 0.005 -> "5.0ms", 0.05 -> "50ms", 0.1 -> "100ms", 1.2 -> "1.20s".
juce::String format_envelope_time (float seconds);

// "z00_main_adsr" for the main envelope, else "z01_ADSR_" + the two-digit
// MOD_SRC_INDEX of the source tree.
juce::String adsr_param_prefix (const juce::ValueTree& source_tree, bool is_main);

class ModSrcMainAdsrWidget : public H_Layout
{
public:
    ModSrcMainAdsrWidget (PluginUi* editor, const juce::ValueTree& source_tree,
                          std::shared_ptr<ModulationRegistry> mod_registry,
                          std::shared_ptr<ParamRegistry> param_registry, bool is_main);
    ~ModSrcMainAdsrWidget() override;

    void refresh_destinations();
    void on_destination_clicked (int row);
    void update_time_labels();

    AnalogADSRWidget2* get_display() const;
    SimpleListBox* get_destinations() const;

    juce::String layout_name;
    UiKit kit;
    juce::String source_id;
    std::shared_ptr<ModulationRegistry> mod_registry;
    bool is_main;
    // The sub-preset menu of the page, shown at the pressed component; it
    // covers the dials of sub_preset_widget_ids() under the type "ADSR"
    // (shared by both kinds of page).
    std::function<void (juce::Component*)> on_sub_preset_menu;
    static const juce::StringArray& sub_preset_widget_ids();
    static constexpr const char* sub_preset_type = "ADSR";

private:
    juce::String destination_of_row (int row) const;
    void connect_sub_preset_press (const juce::String& id);
};

} // namespace vlmk
