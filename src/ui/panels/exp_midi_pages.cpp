#include "ui/panels/exp_midi_pages.h"

#include "blocks/block_chain.h"
#include "blocks/block_strip_state.h"
#include "core/converters.h"
#include "core/ids.h"
#include "model/the_model.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_midi.h"
#include "state/setup.h"
#include "state/undo.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/menu_builder.h"
#include "ui/framework/plugin_ui.h"
#include "ui/panels/block_strip_uix.h"
#include "ui/panels/midi_kind_menu.h"
#include "ui/the_ui.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/linear_curve_widget.h"

namespace vlmk {

namespace {

const juce::Identifier linear_curve_property ("LINEAR_CURVE");

// A stored number, or -1 for none.
int stored_int (const juce::var& value) { return checked_int (value).value_or (-1); }

} // namespace

juce::String midi_source_label (int kind, int cc)
{
    if (kind < MidiSrcKind::PRESSURE || kind > MidiSrcKind::PRESSLIDE)
        return {};
    if (kind == MidiSrcKind::CC && (cc < 0 || cc > 127))
        return {};
    return get_midi_kind_name (kind, cc);
}

//==============================================================================
MidiSourcePage::MidiSourcePage (PluginUi* editor, const juce::ValueTree& source_tree_, VlmkUndoManager* undo_manager_,
                                std::shared_ptr<ModulationRegistry> mod_registry_)
    : H_Layout (editor),
      source_tree (source_tree_),
      undo_manager (undo_manager_),
      source_id (get_object_id (source_tree_)),
      mod_registry (std::move (mod_registry_)),
      src_index (checked_int (source_tree_[MOD_SRC_INDEX]).value_or (-1))
{
}

MidiSourcePage::~MidiSourcePage()
{
    strip_uix.reset();
    disconnect_all();
}

TheModel* MidiSourcePage::get_model() const
{
    return owner != nullptr ? dynamic_cast<TheModel*> (owner->services.model) : nullptr;
}

LinearCurveWidget* MidiSourcePage::get_curve() const { return kit.get<LinearCurveWidget> ("curve_edit"); }

void MidiSourcePage::build (LinearCurveWidget* curve, std::shared_ptr<BlockChain> chain,
                            std::shared_ptr<BlockStripState> strip)
{
    kit.add ("mod_src_exp_page", this, false);
    kit.add ("curve_edit", curve, true);
    kit.add ("blockchain", new BlockStripWidget (owner, 3, "Click to add a block.", std::move (chain)), true);
    if (owner == nullptr || owner->layout_reader == nullptr)
        return;
    owner->layout_reader->read (kit);

    if (auto* ui = dynamic_cast<TheUi*> (owner); ui != nullptr && strip != nullptr)
    {
        strip_uix = std::make_shared<BlockStripUix> (ui, std::move (strip), "blockchain", &kit);
        strip_uix->connect_model_signals();
        strip_uix->connect_component_signals();
        strip_uix->connect_user_actions();
        strip_uix->update_view();
    }

    for (const char* id : { "midi_src", "src_burger" })
        if (auto* pressed = kit.get_layoutable (id))
            pressed->observer._on_mouse_down.connect (this, [this] { show_midi_src_menu(); });
}

void MidiSourcePage::show_midi_src_menu()
{
    if (owner == nullptr)
        return;
    MenuBuilder menu;
    juce::Component::SafePointer<MidiSourcePage> page (this);
    add_midi_kind_items (menu, [page] (int kind, int cc)
    {
        if (page != nullptr)
            page->set_midi_src (kind, cc);
    });
    MenuPresenter::Placement placement;
    placement.target = kit.find ("midi_src");
    placement.owner = owner;
    placement.item_height = owner->getHeight() / 30;
    owner->services.get_menus().show_placed (menu.get_items(), placement, [menu] (int id) { menu.pick (id); });
}

void MidiSourcePage::show_label (int kind, int cc)
{
    if (auto* label = kit.get_text_label ("midi_src"))
        label->set_text (midi_source_label (kind, cc));
}

//==============================================================================
ModSrcExpWidget::ModSrcExpWidget (PluginUi* editor, const juce::ValueTree& source_tree_, VlmkUndoManager* undo_manager_,
                                  std::shared_ptr<ModulationRegistry> mod_registry_)
    : MidiSourcePage (editor, source_tree_, undo_manager_, std::move (mod_registry_))
{
    auto* model = get_model();
    if (model != nullptr && model->get_synth_setup() != nullptr)
        setup = model->get_synth_setup()->setup;
    const juce::ValueTree setup_tree = setup != nullptr ? setup->get_tree() : juce::ValueTree();
    tree_signals = std::make_unique<ValueTreeSignals> (setup_tree);

    std::shared_ptr<BlockChain> chain;
    std::shared_ptr<BlockStripState> strip;
    if (model != nullptr && has_input())
    {
        chain = src_index == 1 ? model->exp1_chain : src_index == 2 ? model->exp2_chain : model->exp3_chain;
        strip = src_index == 1 ? model->exp1_strip : src_index == 2 ? model->exp2_strip : model->exp3_strip;
    }

    // The setup's values change without undo; the curve is stored at the
    // end of a drag, so that the setup file is written once per gesture.
    // Without an input of its own the curve only shows the default.
    auto* curve = new LinearCurveWidget (editor, has_input() ? setup_tree : juce::ValueTree(),
                                         juce::Identifier (key ("Curve")), nullptr);
    curve->write_without_undo = has_input() && setup != nullptr;
    build (curve, std::move (chain), std::move (strip));

    tree_signals->_on_property_changed.connect (this, [this] (juce::ValueTree&, const juce::Identifier&)
    {
        juce::Component::SafePointer<ModSrcExpWidget> page (this);
        juce::MessageManager::callAsync ([page]
        {
            if (page != nullptr)
                page->update_midi_src_label();
        });
    });
    update_midi_src_label();
}

ModSrcExpWidget::~ModSrcExpWidget() { disconnect_all(); }

void ModSrcExpWidget::update_midi_src_label()
{
    int kind = -1, cc = -1;
    if (has_input() && setup != nullptr)
    {
        kind = stored_int (setup->get_value (key ("Mode"), -1));
        cc = stored_int (setup->get_value (key ("CC"), -1));
    }
    show_label (kind, cc);
}

void ModSrcExpWidget::set_midi_src (int kind, int cc)
{
    if (! has_input() || setup == nullptr || midi_source_label (kind, cc == -1 ? 0 : cc).isEmpty())
        return;
    setup->set_value (key ("Mode"), kind);
    if (cc != -1)
        setup->set_value (key ("CC"), cc);
}

//==============================================================================
ModSrcMidi2Widget::ModSrcMidi2Widget (PluginUi* editor, const juce::ValueTree& source_tree_,
                                      VlmkUndoManager* undo_manager_, std::shared_ptr<ModulationRegistry> mod_registry_)
    : MidiSourcePage (editor, source_tree_, undo_manager_, std::move (mod_registry_))
{
    // The model keeps no strips for MIDI sources: the page's strip has no chain.
    build (new LinearCurveWidget (editor, source_tree, linear_curve_property, undo_manager), nullptr, nullptr);

    if (auto* curve = get_curve())
    {
        curve->line_clr.name = "mod_block_acc";
        curve->repaint();
    }
    if (auto* label = kit.get_text_label ("midi_src"))
    {
        label->text_clr.name = "mod_block_acc";
        label->repaint();
    }

    tree_signals._on_property_changed.connect (this, [this] (juce::ValueTree&, const juce::Identifier&)
    {
        update_midi_src_label();
    });
    update_midi_src_label();
}

ModSrcMidi2Widget::~ModSrcMidi2Widget() { disconnect_all(); }

void ModSrcMidi2Widget::update_midi_src_label()
{
    show_label (stored_int (source_tree[MIDI_SRC]), stored_int (source_tree[CC_NUM]));
}

void ModSrcMidi2Widget::set_midi_src (int kind, int cc)
{
    if (undo_manager == nullptr)
        return;
    undo_manager->begin_transaction ("Change midi-source for Midi " + juce::String (src_index));
    source_tree.setProperty (MIDI_SRC, kind, undo_manager);
    if (cc != -1)
        source_tree.setProperty (CC_NUM, cc, undo_manager);
    undo_manager->end_transaction();
}

} // namespace vlmk
