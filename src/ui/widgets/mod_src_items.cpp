/*
 * Builds the two kinds of source item out of named parts in a kit, has the editor's layout reader
 * arrange them, and keeps their look in step with the shared selection. Both constructors fill the
 * kit first, then read the layout, then attach the selection, which finds its parts in the kit by
 * name. After that, control arrives through signals: the group's selection, the hover state and
 * property changes in the source tree. The free functions turn a source tree or a source name into
 * text and keep no state.
 */
#include "ui/widgets/mod_src_items.h"

#include "core/converters.h"
#include "core/ids.h"
#include "modulation/midi_cc_names.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_midi.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/plugin_ui.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/attenuverter.h"
#include "ui/widgets/mod_src_value.h"

namespace vlmk {

//==============================================================================
ModSrcItemSelection::ModSrcItemSelection (UiKit& kit_, const juce::String& property_name)
    : kit (kit_), _is_selected (property_name, false)
{
}

// The connected lambda holds this, so the connection has to end before the members it uses are
// destroyed.
ModSrcItemSelection::~ModSrcItemSelection() { disconnect_all(); }

// Needs "svl" in the kit already, since that part is what joins the group. The group is known only
// through an editor, which is why its property sits behind a pointer filled here and not in the
// constructor. The direct call at the end applies a selection that exists already, without waiting
// for the next change.
void ModSrcItemSelection::attach (PluginUi& editor)
{
    auto* svl = kit.get<SelectableLayout<V_Layout>> ("svl");
    editor.add_to_selection_group ("mod_src", svl);
    auto group = editor.get_selection_group ("mod_src");
    group_selection = std::make_unique<SharedProperty<Selectable*>> (group->_the_selected);
    group_selection->_on_change.connect (this, [this] (Selectable* selected) { on_selection_changed (selected); });
    on_selection_changed (group->get_selected());
}

void ModSrcItemSelection::on_selection_changed (Selectable* selected)
{
    auto* svl = kit.get<SelectableLayout<V_Layout>> ("svl");
    // Compares addresses as Selectable pointers. The null test matters when nothing is selected: a
    // kit without "svl" would otherwise match the null selection and count as selected.
    const bool now = svl != nullptr && selected == static_cast<Selectable*> (svl);
    if (now != _is_selected.property->value && _is_selected.property->set (now))
        return;
    update_colours();
}

// Leaves _is_selected alone, so clearing the flag brings the selected look back without a new
// selection.
void ModSrcItemSelection::set_hidden (bool hidden)
{
    selection_hidden = hidden;
    update_colours();
}

void ModSrcItemSelection::update_colours()
{
    // Both parts switch colour by name, and the marks are hidden by naming the "invisible" colour,
    // not by removing them. Either part may be absent from the kit.
    const bool shown = is_highlighted();
    if (auto* label = kit.get<TextLabel> ("label"))
    {
        label->text_clr.name = shown ? sel_clr.name : normal_clr.name;
        label->repaint();
    }
    if (auto* svl = kit.get<SelectableLayout<V_Layout>> ("svl"))
    {
        svl->sel_indicator.name = shown ? sel_clr.name : invisible_clr.name;
        svl->repaint();
    }
}

//==============================================================================
juce::String mod_src_display_name (const juce::ValueTree& source_tree)
{
    // The underscores go first, so the comparisons below see the spaced name.
    auto name = source_tree.getType().toString().replace ("_", " ");
    if (name == "STRIKE")
        name = "VELOCITY";
    // Matches whole names only: a CFO tree with index 1 gives "LFO 1", while MAIN_ADSR becomes
    // "MAIN ADSR", is not in the list and gets no number.
    if (juce::StringArray { "ADSR", "MOD", "EXP", "CFO", "MATH" }.contains (name))
    {
        if (name == "CFO")
            name = "LFO";
        name << " " << juce::String (read_src_index (source_tree));
    }
    return name;
}

juce::String mod_src_cc_label (const juce::ValueTree& source_tree)
{
    return get_cc_label_name (checked_int (source_tree[CC_NUM], 0)).toUpperCase();
}

juce::String mod_src_midi_label (const juce::ValueTree& source_tree)
{
    auto kind = get_midi_kind_name (checked_int (source_tree[MIDI_SRC], -1), checked_int (source_tree[CC_NUM], 0));
    // The bracketed tail has to go before the lookup, which compares whole names. With index 2, a
    // kind reading "PITCHBEND (x)" is cut to "PITCHBEND", shortened to "PB" and shown as "MIDI 2 -
    // PB".
    const int bracket = kind.indexOf (" (");
    if (bracket >= 0)
        kind = kind.substring (0, bracket);
    static const char* const short_names[][2] = {
        { "VELOCITY", "VEL" }, { "PITCHBEND", "PB" }, { "PRESSURE", "PRESS" }, { "MODWHEEL", "MODW" } };
    // No short name equals a long one, so running on after a match cannot replace the text twice.
    // A kind outside the table keeps its name.
    for (const auto& pair : short_names)
        if (kind == pair[0])
            kind = pair[1];
    return "MIDI " + juce::String (read_src_index (source_tree)) + " - " + kind;
}

//==============================================================================
ModSrcWidget::ModSrcWidget (PluginUi* editor, const juce::String& layout_name, const juce::ValueTree& source_tree)
    : H_Layout (editor), kit (layout_name), tree (source_tree)
{
    // selection refers to this kit, which is declared before it and so is built earlier and
    // destroyed later. Keep that member order.
    kit.add (layout_name, this, false);
    kit.add ("ATV", new ATVSlider (editor), true);
    kit.add ("buttons", new V_Layout (editor), true);
    kit.add ("svl", new SelectableLayout<V_Layout> (editor), true);
    kit.add ("remove_btn", new RemoveActionButton (editor), true);
    kit.add ("label", new TextLabel (editor, mod_src_display_name (tree)), true);
    kit.add ("value", new ModSrcValueWidget (editor, nullptr), true);
    // Without an editor the parts exist and the getters work, but there is no layout, no group
    // membership, no hover handling and no relabelling.
    if (editor == nullptr)
        return;
    editor->layout_reader->read (kit);
    selection.attach (*editor);

    // The signal reports changes only from now on, so the buttons are hidden once by hand to start
    // in the state of an item that is not hovered.
    observer.hovered._on_change.connect (this, [this] (bool over) { show_buttons (over); });
    show_buttons (false);

    if (tree.hasType (CC))
    {
        tree_signals._on_property_changed.connect (this, [this] (juce::ValueTree& node, const juce::Identifier& property)
        {
            // The node is checked as well as the property, so that a property of the same name on
            // another node does not relabel this item.
            if (node == tree && property == CC_NUM)
                update_cc_label();
        });
        // Replaces the plain type name given to the label at construction with the controller's
        // name.
        update_cc_label();
    }
    else if (tree.hasType (MIDI))
    {
        tree_signals._on_property_changed.connect (this, [this] (juce::ValueTree& node, const juce::Identifier& property)
        {
            // The text is made from both properties, so a change to either one rebuilds it.
            if (node == tree && (property == CC_NUM || property == MIDI_SRC))
                update_midi_label();
        });
        update_midi_label();
    }
}

ModSrcWidget::~ModSrcWidget() { disconnect_all(); }

SelectableLayout<V_Layout>* ModSrcWidget::get_selectable_layout() { return kit.get<SelectableLayout<V_Layout>> ("svl"); }

ATVSlider* ModSrcWidget::get_atv_slider() { return kit.get<ATVSlider> ("ATV"); }

void ModSrcWidget::show_buttons (bool show)
{
    if (auto* buttons = kit.get_component ("buttons"))
        buttons->setVisible (show);
}

void ModSrcWidget::update_cc_label()
{
    if (auto* label = kit.get_text_label ("label"))
        label->set_text (mod_src_cc_label (tree));
}

void ModSrcWidget::update_midi_label()
{
    if (auto* label = kit.get_text_label ("label"))
        label->set_text (mod_src_midi_label (tree));
}

//==============================================================================
juce::String expression_source_tooltip (const juce::String& source_name)
{
    // The match is exact and case-sensitive; the empty result tells the caller to leave the
    // label's tooltip as it is.
    if (source_name == "E1")
        return "Expression 1 - this is modulation source for NOTE-ONSET - usually set to midi-velocity.";
    if (source_name == "E2")
        return "Expression 2 - this is modulation source for INTENSITY - eg modwheel or MPE-pressure.";
    if (source_name == "E3")
        return "Expression 3 - this is modulation source for TIMBRE - eg CC11 or MPE-slide.";
    return {};
}

// Has no source tree: the label keeps the name passed in, and the kit holds no buttons, so neither
// hover nor tree signals are connected here.
ModSrcExpItemWidget::ModSrcExpItemWidget (PluginUi* editor, const juce::String& source_name)
    : H_Layout (editor)
{
    kit.add ("setup_mod_item", this, false);
    kit.add ("ATV", new ATVSlider (editor), true);
    kit.add ("svl", new SelectableLayout<V_Layout> (editor), true);
    kit.add ("label", new TextLabel (editor, source_name), true);
    kit.add ("value", new ModSrcValueWidget (editor, nullptr), true);
    // As in ModSrcWidget, the parts can still be looked up without an editor, but layout,
    // selection and tooltip are skipped.
    if (editor == nullptr)
        return;
    editor->layout_reader->read (kit);
    selection.attach (*editor);
    if (const auto tip = expression_source_tooltip (source_name); tip.isNotEmpty())
        if (auto* label = kit.get_text_label ("label"))
            label->set_tooltip (tip);
}

ModSrcExpItemWidget::~ModSrcExpItemWidget() { disconnect_all(); }

SelectableLayout<V_Layout>* ModSrcExpItemWidget::get_selectable_layout() { return kit.get<SelectableLayout<V_Layout>> ("svl"); }

ATVSlider* ModSrcExpItemWidget::get_atv_slider() { return kit.get<ATVSlider> ("ATV"); }

} // namespace vlmk
