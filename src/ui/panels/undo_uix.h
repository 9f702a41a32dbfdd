#pragma once
// UndoUix: the UNDO and REDO buttons of the patch bar.
//
// Each button is enabled only while there is something to undo (redo), and
// its tooltip names the step a click would take back (do again). A click
// performs the step under the model lock, with the state told that an undo
// is running (so the step does not mark it dirty) and with the model's
// before/after state-change signals around it; a "switch sound" step is
// muted and the audio reset before and after it (TheModel::perform_undo_step).
// Tooltips and the message after a step name it as the user knows it: ids of
// modulation sources and parameters in the step's name ("Add modulation :
// CFO_2 osc1_p5") become the names the editor shows ("LFO 2", "BRIGHT").
//
// Message thread only.

#include "ui/panels/uix_base.h"

namespace vlmk {

class UndoUix : public TheUixBase
{
public:
    using TheUixBase::TheUixBase;
    ~UndoUix() override;

    void connect_model_signals() override;
    void connect_user_actions() override;
    void update_view() override;

    void update_buttons();
    void update_tooltips();
    void undo() { perform (false); }
    void redo() { perform (true); }
    // The step's name with the ids it holds shown as the editor names them.
    juce::String shown_name (const juce::String& step_name) const;

private:
    void perform (bool redo);
};

} // namespace vlmk
