#pragma once
// The editor pages of the MIDI-driven modulation sources, both built from
// the layout "mod_src_exp_page": which MIDI input drives the source (the
// label "midi_src" and the button "src_burger" open the menu of kinds), its
// response curve "curve_edit" and its strip of modulation blocks
// "blockchain".
//
// ModSrcExpWidget edits expression input n (EXP_1..EXP_3): kind, controller
// and curve are values of the synth setup ("E<n>Mode", "E<n>CC",
// "E<n>Curve") and change without undo; the curve is stored once per drag.
// ModSrcMidi2Widget edits a MIDI source, whose MIDI_SRC, CC_NUM and
// LINEAR_CURVE live in its own tree and change through undo.
//
//     auto page = std::make_shared<ModSrcExpWidget> (editor, source_tree, model->get_undo_manager(),
//                                                   model->get_modulation_registry());
//
// A source number outside 1..3 on the expression page, or a stored kind or
// controller outside its range, gives an empty label; such an expression
// page has no chain and its kind choices change nothing. Message thread only.

#include <memory>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/value_tree_signals.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/ui_kit.h"

namespace vlmk {

class BlockChain;
class BlockStripState;
class BlockStripUix;
class LinearCurveWidget;
class ModulationRegistry;
class Setup;
class TheModel;
class VlmkUndoManager;

// The label of a MIDI input: the kind's name (kind 6 names the controller);
// empty for a kind outside 0..7 or a controller outside 0..127.
juce::String midi_source_label (int kind, int cc);

// What the two pages share: the kit, the ids, the menu of kinds.
class MidiSourcePage : public H_Layout
{
public:
    ~MidiSourcePage() override;

    virtual void update_midi_src_label() = 0;
    virtual void set_midi_src (int kind, int cc) = 0;
    void show_midi_src_menu();

    LinearCurveWidget* get_curve() const;

    UiKit kit { "mod_src_exp_page" };
    juce::ValueTree source_tree;
    VlmkUndoManager* undo_manager;
    juce::String source_id;
    std::shared_ptr<ModulationRegistry> mod_registry;
    std::shared_ptr<BlockStripUix> strip_uix;
    int src_index = -1;

protected:
    MidiSourcePage (PluginUi* editor, const juce::ValueTree& source_tree, VlmkUndoManager* undo_manager,
                    std::shared_ptr<ModulationRegistry> mod_registry);

    TheModel* get_model() const;
    // Registers the page, the curve and the strip, reads the layout, sets
    // up the strip's controller and connects the menu presses.
    void build (LinearCurveWidget* curve, std::shared_ptr<BlockChain> chain, std::shared_ptr<BlockStripState> strip);
    void show_label (int kind, int cc);
};

class ModSrcExpWidget : public MidiSourcePage
{
public:
    ModSrcExpWidget (PluginUi* editor, const juce::ValueTree& source_tree, VlmkUndoManager* undo_manager,
                     std::shared_ptr<ModulationRegistry> mod_registry);
    ~ModSrcExpWidget() override;

    void update_midi_src_label() override;
    void set_midi_src (int kind, int cc) override;

    bool has_input() const noexcept { return src_index >= 1 && src_index <= 3; }
    juce::String key (const char* what) const { return "E" + juce::String (src_index) + what; }

    std::shared_ptr<Setup> setup;
    std::unique_ptr<ValueTreeSignals> tree_signals;
};

class ModSrcMidi2Widget : public MidiSourcePage
{
public:
    ModSrcMidi2Widget (PluginUi* editor, const juce::ValueTree& source_tree, VlmkUndoManager* undo_manager,
                       std::shared_ptr<ModulationRegistry> mod_registry);
    ~ModSrcMidi2Widget() override;

    void update_midi_src_label() override;
    void set_midi_src (int kind, int cc) override;

    ValueTreeSignals tree_signals { source_tree };
};

} // namespace vlmk
