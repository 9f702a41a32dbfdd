/*
 * Gestures and display form a loop through the strip state: a gesture handler edits the strip, and
 * the strip's signals then insert, drop or move the block widgets. update_view() connects the
 * gestures and makes widgets for the modules already present, while connect_model_signals() takes
 * care of later changes. Signal handlers tied to the strip widget, and menu actions, can outlast
 * this controller, so those that need it test a weak reference first.
 */
#include "ui/panels/block_strip_uix.h"

#include "blocks/block_chain.h"
#include "blocks/block_strip_state.h"
#include "blocks/voice_block.h"
#include "core/logging.h"
#include "core/to_string.h"
#include "model/the_model.h"
#include "ui/framework/layoutable.h"
#include "ui/framework/ui_kit.h"
#include "ui/the_ui.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/block_widget.h"
#include "ui/widgets/choice_widget.h"
#include "ui/widgets/labeled_slider.h"

namespace vlmk {

namespace {

// Children of a block widget that open menus of their own on a press.
bool has_menu_of_its_own (const juce::Component& component)
{
    if (dynamic_cast<const juce::Slider*> (&component) != nullptr
        || dynamic_cast<const LabeledSlider*> (&component) != nullptr
        || dynamic_cast<const ChoiceWidget*> (&component) != nullptr)
        return true;
    // The name and the burger are told apart by their layout id, not by their type.
    const auto* part = dynamic_cast<const Layoutable*> (&component);
    return part != nullptr && (part->id == "block_name" || part->id == "burger");
}

// Whether the press landed on such a child (or inside one) of the block widget.
bool pressed_on_own_menu (const juce::Component* pressed, const juce::Component* block_widget)
{
    // Climbs from the pressed component towards the block widget, so a press on a part inside a
    // slider counts as one on the slider. A press on the bare block ends the loop at once and
    // gives false.
    for (auto* c = pressed; c != nullptr && c != block_widget; c = c->getParentComponent())
        if (has_menu_of_its_own (*c))
            return true;
    return false;
}

} // namespace

// The editor pointer must not be null, as the factory lookup uses it even when a kit is given. The
// id is derived from the member strip, which works because strip is declared before widget_id and
// is thus already filled; strip_ has been moved from by then. With neither an id nor a strip the
// id stays empty.
BlockStripUix::BlockStripUix (TheUi* ui_, std::shared_ptr<BlockStripState> strip_, const juce::String& widget_id_,
                              UiKit* kit_)
    : TheUixBase (ui_),
      strip (std::move (strip_)),
      widget_id (widget_id_.isNotEmpty() || strip == nullptr ? widget_id_ : strip->get_strip_type() + "_strip"),
      kit (kit_ != nullptr ? kit_ : ui_->main_kit.get())
{
    // The editor's own factory for a main strip, so that one factory serves its widgets.
    factory = ui_->get_block_widget_factory (widget_id);
    // A widget id for which the editor has no factory gets its own, built on the strip's reference
    // chain. Without a strip there is none, and no block widgets or module menu are made.
    if (factory == nullptr && strip != nullptr)
        factory = std::make_shared<BlockWidgetFactory> (strip->get_reference_chain(),
                                                        model != nullptr ? model->get_undo_manager() : nullptr);
}

// Ends the connections made with this object as receiver. Those made with the strip widget as
// receiver remain, which is why the insert handler checks its weak reference.
BlockStripUix::~BlockStripUix() { disconnect_all(); }

juce::String BlockStripUix::get_strip_name() const { return strip != nullptr ? strip->get_strip_type() : juce::String(); }

juce::String BlockStripUix::on_param_of (const juce::String& id)
{
    // The switch ids follow no single pattern, "osc1_chain_on" next to "fx1_on", so they are
    // listed and not composed from the strip id.
    static const std::pair<const char*, const char*> table[] = {
        { "midi_strip", "midi_on" },
        { "osc1_strip", "osc1_chain_on" },
        { "fil_strip", "fil_on" },
        { "fx1_strip", "fx1_on" },
    };
    for (const auto& [strip_id, param_id] : table)
        if (id == strip_id)
            return param_id;
    return {};
}

BlockStripWidget* BlockStripUix::get_block_strip_widget() { return get<BlockStripWidget> (widget_id); }

//==============================================================================
void BlockStripUix::connect_model_signals()
{
    auto* widget = get_block_strip_widget();
    if (widget == nullptr || strip == nullptr)
        return;
    // These end with the widget; the controller may go first.
    strip->_on_fx_inserted.connect (widget, [self = juce::WeakReference<Receiver> (this), this] (juce::ValueTree, int index)
    {
        if (self.get() != nullptr)
            add_block_widget (index);
    });
    // This handler and the next need only the widget they are tied to, so they go on working
    // without the controller.
    strip->_on_fx_removed.connect (widget, [widget] (juce::ValueTree, int index) { widget->remove_block_widget (index); });
    strip->_on_order_changed.connect (widget, [widget] (int from, int to) { widget->move_block_widget (from, to); });
}

void BlockStripUix::update_view()
{
    auto* widget = get_block_strip_widget();
    if (widget == nullptr || strip == nullptr)
        return;
    widget->get_plus_button().observer._on_mouse_down.connect (this, [this] { show_module_menu(); });
    widget->_on_item_changed_order.connect (this, [this] (int from, int to) { move_module (from, to); });
    // A click on a block is no removal: only a drag out of the strip (or REMOVE) is.
    widget->_on_item_dragged_out.connect (this, [this] (int index) { remove_module_at (index); });
    widget->_on_refused_during_drag.connect (this, [this] { rebuild_block_widgets(); });

    // Goes upwards, so each index is the next free place in the row. Nothing is removed first,
    // unlike in rebuild_block_widgets(), so the row is expected to be empty.
    for (int i = 0; i < strip->get_tree().getNumChildren(); ++i)
        add_block_widget (i);
}

//==============================================================================
void BlockStripUix::add_block_widget (int index)
{
    auto* strip_widget = get_block_strip_widget();
    if (strip_widget == nullptr || factory == nullptr)
        return;
    const auto module = strip->module_at (index);
    // The factory may return null for a module; such a module gets no widget.
    std::shared_ptr<BlockWidget> block_widget (factory->make_block_widget (ui, module));
    if (block_widget == nullptr)
        return;

    // The strip widget's colours are handed down to the block's children before the block joins
    // the row.
    set_string_param_recursive (block_widget.get(), "block_name", strip_widget->block_name_clr, true);
    set_string_param_recursive (block_widget.get(), "block_acc", strip_widget->block_acc_clr, true);

    // Compares the strip's type, not the widget id, so a MIDI strip shown under another id has no
    // remove menu either.
    if (get_strip_name() != "midi")
    {
        // A raw pointer on purpose: the handler is stored in the block widget's own observer, and
        // a shared pointer in it would keep the widget alive for ever. The module is captured
        // instead of its index, because indices shift when blocks are moved or removed.
        const juce::Component* pressed_widget = block_widget.get();
        block_widget->observer.mouse_down.connect (this, [this, module, pressed_widget] (const juce::MouseEvent& e)
        {
            if (pressed_on_own_menu (e.originalComponent, pressed_widget))
                return;
            show_remove_menu (module, e);
        });
    }

    strip_widget->insert_block_widget (block_widget, module, index);
}

void BlockStripUix::rebuild_block_widgets()
{
    auto* strip_widget = get_block_strip_widget();
    if (strip_widget == nullptr || strip == nullptr)
        return;
    // Removes from the back, so the indices still to come stay valid: with three blocks 2, 1, 0.
    // Only widgets go; the modules in the strip are untouched.
    for (int i = strip_widget->get_placements().size(); --i >= 0;)
        strip_widget->remove_block_widget (i);
    for (int i = 0; i < strip->get_tree().getNumChildren(); ++i)
        add_block_widget (i);
}

void BlockStripUix::show_module_menu()
{
    log_static ("User clicked plus for module-strip", get_strip_name());
    if (factory == nullptr)
        return;
    MenuBuilder menu;
    build_module_menu (*factory, menu, [self = juce::WeakReference<Receiver> (this), this] (const BlockKey& key,
                                                                                          std::shared_ptr<VoiceBlock> block)
    {
        if (self.get() != nullptr)
            add_module (key, std::move (block));
    });
    show_menu (menu, nullptr, 1);
}

void BlockStripUix::add_module (const BlockKey& key, std::shared_ptr<VoiceBlock> block)
{
    // The switch and the new module lie between begin and end, so one undo takes both back.
    begin_undo_transaction ("Add module");
    ensure_chain_on();
    const auto added = strip->add_module (key);
    // A block that could not join keeps its settings.
    if (added.isValid() && block != nullptr)
        block->reset_param_choice();
    end_undo_transaction();
}

// Writes only if the switch is off, so a chain that is already on adds no parameter change to the
// undo step. Strips without a switch are left alone.
void BlockStripUix::ensure_chain_on()
{
    const auto param_id = on_param_of (widget_id);
    if (param_id.isNotEmpty() && is_param_off (param_id))
        set_param_value01 (param_id, 1.0f);
}

void BlockStripUix::show_remove_menu (const juce::ValueTree& module, const juce::MouseEvent& press)
{
    // The block widget reports presses of any button; the others are dropped here.
    if (! press.mods.isRightButtonDown())
        return;
    MenuBuilder menu;
    // The action shares ownership of the strip and holds the module itself, so a choice made later
    // still names the same module even if its position has changed.
    menu.add_item ("REMOVE", true, false, [self = juce::WeakReference<Receiver> (this), module, held = strip, name = get_strip_name()]
    {
        if (self.get() == nullptr)
            return;
        log_static ("User chose REMOVE for block strip", name);
        held->remove_module (module, true);
    });
    show_menu_at (menu, {}, 1);
}

// The index is turned into the module first, since the strip removes by module. The widget goes
// when the strip reports the removal.
void BlockStripUix::remove_module_at (int index)
{
    log_static ("Remove module for", get_strip_name(), concat ("vt_idx", "=", index));
    strip->remove_module (strip->module_at (index), true);
}

// Edits the strip only, as an undoable step; the widgets follow on its order signal.
void BlockStripUix::move_module (int old_index, int new_index)
{
    log_static ("Change order of modules for", get_strip_name(), concat ("old_idx", "=", old_index),
                concat ("new_idx", "=", new_index));
    strip->swap_modules (old_index, new_index, true);
}

} // namespace vlmk
