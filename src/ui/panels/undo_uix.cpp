#include "ui/panels/undo_uix.h"

#include "model/the_model.h"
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
        button->set_tooltip (undo_manager->canUndo() ? "Click to UNDO the last action: " + undo_manager->getUndoDescription()
                                                     : juce::String ("There is no UNDO possible."));
    if (auto* button = get_layoutable ("redo"))
        button->set_tooltip (undo_manager->canRedo() ? "Click to REDO the last undone action: " + undo_manager->getRedoDescription()
                                                     : juce::String ("There is no REDO possible."));
}

void UndoUix::perform (bool redo)
{
    auto* undo_manager = model != nullptr ? model->get_undo_manager() : nullptr;
    if (undo_manager == nullptr)
        return;
    const auto model_lock = model->get_model_lock();
    const LockWithCounter::ScopedLock lock (*model_lock);
    if (! (redo ? undo_manager->canRedo() : undo_manager->canUndo()))
        return;

    const juce::String word = redo ? "redo: " : "undo: ";
    const auto name = redo ? undo_manager->getRedoDescription() : undo_manager->getUndoDescription();
    log (word + name);
    model->_on_before_state_change.emit();
    const auto state = model->get_state();
    state->enter_undo_redo_mode();
    model->perform_undo_step (redo);
    state->begin_undo_redo_delay();
    model->_on_after_state_change.emit();
    ui->show_info ((redo ? "Performed REDO: " : "Performed UNDO: ") + name);
    log (word + name + " DONE ==============");
}

} // namespace vlmk
