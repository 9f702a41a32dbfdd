/*
 * Keeps the undo and redo buttons in step with the undo manager and carries out a step when one is
 * pressed. The manager's _on_action signal drives the refresh through update_buttons(), which sets
 * the enabled states and then the tooltips. A press ends in perform(), which does the model's step
 * between the state's undo mode calls and the model's change signals. Tooltips and the final
 * message share the wording made by shown_name().
 */
#include "ui/panels/undo_uix.h"

#include "model/the_model.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_provider.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "state/lock_with_counter.h"
#include "state/the_state.h"
#include "state/undo.h"
#include "ui/framework/layoutable.h"
#include "ui/the_ui.h"

namespace vlmk {

UndoUix::~UndoUix() { disconnect_all(); }

void UndoUix::connect_model_signals()
{
    if (auto* undo_manager = model != nullptr ? model->get_undo_manager() : nullptr)
        undo_manager->_on_action.connect (this, [this] { update_buttons(); });
}

void UndoUix::connect_user_actions()
{
    on_mouse_down ("undo", [this] { undo(); });
    on_mouse_down ("redo", [this] { redo(); });
}

void UndoUix::update_view()
{
    // Emitting the manager's own signal refreshes the buttons through the handler connected above,
    // and runs any other receiver of that signal too.
    if (auto* undo_manager = model != nullptr ? model->get_undo_manager() : nullptr)
        undo_manager->_on_action.emit();
}

void UndoUix::update_buttons()
{
    auto* undo_manager = model->get_undo_manager();
    if (auto* button = get_button ("undo"))
        button->setEnabled (undo_manager->canUndo());
    if (auto* button = get_button ("redo"))
        button->setEnabled (undo_manager->canRedo());
    update_tooltips();
}

void UndoUix::update_tooltips()
{
    auto* undo_manager = model->get_undo_manager();
    if (auto* button = get_layoutable ("undo"))
        button->set_tooltip (undo_manager->canUndo() ? "Click to UNDO the last action: " + shown_name (undo_manager->getUndoDescription())
                                                     : juce::String ("There is no UNDO possible."));
    if (auto* button = get_layoutable ("redo"))
        button->set_tooltip (undo_manager->canRedo() ? "Click to REDO the last undone action: " + shown_name (undo_manager->getRedoDescription())
                                                     : juce::String ("There is no REDO possible."));
}

void UndoUix::perform (bool redo)
{
    auto* undo_manager = model != nullptr ? model->get_undo_manager() : nullptr;
    if (undo_manager == nullptr)
        return;
    const auto model_lock = model->get_model_lock();
    // The lock is taken before the manager is asked, so the answer, the step's name and the step
    // itself belong to one locked stretch.
    const LockWithCounter::ScopedLock lock (*model_lock);
    if (! (redo ? undo_manager->canRedo() : undo_manager->canUndo()))
        return;

    const juce::String word = redo ? "redo: " : "undo: ";
    // After the step the manager describes a different one, so the raw name is kept now for both
    // log lines.
    const auto name = redo ? undo_manager->getRedoDescription() : undo_manager->getUndoDescription();
    // Named before the step: an undone addition takes its source away.
    const auto shown = shown_name (name);
    log (word + name);
    model->_on_before_state_change.emit();
    const auto state = model->get_state();
    // The mode must be entered before the step changes anything, and its delay begun only once the
    // step is done.
    state->enter_undo_redo_mode();
    model->perform_undo_step (redo);
    state->begin_undo_redo_delay();
    model->_on_after_state_change.emit();
    ui->show_info ((redo ? "Performed REDO: " : "Performed UNDO: ") + shown);
    log (word + name + " DONE ==============");
}

juce::String UndoUix::shown_name (const juce::String& step_name) const
{
    const auto sources = model != nullptr ? model->get_mod_src_provider() : nullptr;
    const auto params = model != nullptr ? model->get_param_registry() : nullptr;
    // Doubled spaces give empty tokens, which the loop skips and the join turns back into the same
    // spacing.
    auto words = juce::StringArray::fromTokens (step_name, " ", "");
    for (auto& word : words)
    {
        if (word.isEmpty())
            continue;
        // Sources are asked first, so a word known as both source and parameter is shown as the
        // source. A word known as neither stays as it is.
        if (sources != nullptr && sources->has_mod_src (word))
        {
            if (const auto source = sources->get_mod_src (word))
                word = source->get_display_kind();
        }
        else if (const auto param = params != nullptr ? params->get_param (word) : nullptr)
        {
            // A short name "BRIGHT" with module "osc1" gives "BRIGHT (OSC1)"; an empty module adds
            // no brackets.
            const auto& spec = param->get_spec();
            word = spec.short_name + (spec.module.isNotEmpty() ? " (" + spec.module.toUpperCase() + ")" : juce::String());
        }
    }
    return words.joinIntoString (" ");
}

} // namespace vlmk
