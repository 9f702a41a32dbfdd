#pragma once
// The modulation-source items: one per source in the modulation strip
// (ModSrcWidget, layout "mod_item") and the three expression sources E1..E3
// (ModSrcExpItemWidget, layout "setup_mod_item"). Each keeps its parts in a
// kit of its own, named after its layout definition:
//
//     "ATV"    the attenuverter of this source on the selected parameter
//     "svl"    the selectable column (member of the group "mod_src")
//     "label"  the source's name        "value"  its live value
//     ModSrcWidget only: "buttons" holding "remove_btn" (shown on hover)
//     ModSrcExpItemWidget only: "source", the label the script makes
//
//     auto item = std::make_shared<ModSrcWidget> (editor, "mod_item", source_tree);
//     item->get_atv_slider()->syncer = ...;
//     item->set_selection_hidden (true);   // while another main tab shows
//
// A press inside "svl" selects the item in "mod_src"; the selected item
// shows its label in "mod_sel" and its corner marks, every other item its
// label in "mod_normal" and no marks. A CC or MIDI source relabels itself
// whenever its controller or kind changes in the tree.
//
// Message thread only.

#include <memory>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/property.h"
#include "core/value_tree_signals.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/selection_group.h"
#include "ui/framework/ui_kit.h"

namespace vlmk {

class ATVSlider;
class PluginUi;

class ModSrcItemWidgetBase
{
public:
    virtual ~ModSrcItemWidgetBase() = default;

    // While set the item never shows the selected look.
    virtual void set_selection_hidden (bool hidden) = 0;
    virtual SelectableLayout<V_Layout>* get_selectable_layout() = 0;
    virtual ATVSlider* get_atv_slider() = 0;
};

// The selected look that both item kinds share: follows the editor's group
// "mod_src" and colours the kit's "label" and the marks of its "svl".
class ModSrcItemSelection : public Receiver
{
public:
    ModSrcItemSelection (UiKit& kit, const juce::String& property_name);
    ~ModSrcItemSelection() override;

    // Joins "svl" to the group, follows its selection and shows the look.
    void attach (PluginUi& editor);
    void on_selection_changed (Selectable* selected);
    void set_hidden (bool hidden);
    void update_colours();
    bool is_highlighted() const { return _is_selected.property->value && ! selection_hidden; }

    UiKit& kit;
    SharedProperty<bool> _is_selected;
    NamedColour sel_clr { "mod_sel" };
    NamedColour normal_clr { "mod_normal" };
    NamedColour invisible_clr { "invisible" };
    bool selection_hidden = false;

private:
    std::unique_ptr<SharedProperty<Selectable*>> group_selection;
};

// "LFO 1", "VELOCITY", "MAIN ADSR": the name a source tree is shown by.
juce::String mod_src_display_name (const juce::ValueTree& source_tree);
// The label of a CC source: its controller's name in upper case.
juce::String mod_src_cc_label (const juce::ValueTree& source_tree);
// The label of a MIDI source: "MIDI " + index + " - " + the short kind.
juce::String mod_src_midi_label (const juce::ValueTree& source_tree);

class ModSrcWidget : public H_Layout,
                     public ModSrcItemWidgetBase
{
public:
    ModSrcWidget (PluginUi* editor, const juce::String& layout_name, const juce::ValueTree& source_tree);
    ~ModSrcWidget() override;

    void set_selection_hidden (bool hidden) override { selection.set_hidden (hidden); }
    SelectableLayout<V_Layout>* get_selectable_layout() override;
    ATVSlider* get_atv_slider() override;

    void show_buttons (bool show);
    void update_cc_label();
    void update_midi_label();

    UiKit kit;
    ModSrcItemSelection selection { kit, "ModSrcWidget::_is_selected" };
    juce::ValueTree tree;
    ValueTreeSignals tree_signals { tree };
};

class ModSrcExpItemWidget : public H_Layout,
                            public ModSrcItemWidgetBase
{
public:
    ModSrcExpItemWidget (PluginUi* editor, const juce::String& source_name);
    ~ModSrcExpItemWidget() override;

    void set_selection_hidden (bool hidden) override { selection.set_hidden (hidden); }
    SelectableLayout<V_Layout>* get_selectable_layout() override;
    ATVSlider* get_atv_slider() override;

    UiKit kit { "setup_mod_item" };
    ModSrcItemSelection selection { kit, "ModSrcSetupWidget::_is_selected" };
};

// The label tooltip of "E1", "E2" and "E3"; empty for any other name.
juce::String expression_source_tooltip (const juce::String& source_name);

} // namespace vlmk
