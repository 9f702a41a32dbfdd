// The miscellaneous controls: PANIC asks the audio thread for a reset at
// once and again after 100 and 200 ms, and nothing once the editor is gone,
// and clears the note view;
// the tooltips switch stores its state and the next tick shows the stored
// one; the wave-drag handle's look follows the recorder.
#include <gtest/gtest.h>

#include "ui/widgets/mpe_view.h"
#include "panel_rig.h"
#include "engine/the_synth.h"
#include "core/user_folders.h"
#include "core/user_message.h"
#include "params/settings_store.h"
#include "presets/preset_meta.h"
#include "state/undo.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/text_toggle_button.h"
#include "ui/widgets/text_widgets.h"

namespace vlmk {
namespace {

TEST (OtherControls, PanicResetsNowAndAfter100And200Milliseconds)
{
    test::PanelRig rig;
    auto& model = rig.model();
    model.prepare (48000.0);
    juce::MidiBuffer midi;
    rig.open();
    model.process (midi, 32);
    ASSERT_FALSE (model.synth->has_pending_reset());

    auto* notes = rig.ui().main_kit->get<MPEWidget> ("mpe_display");
    ASSERT_NE (notes, nullptr);
    notes->noteAdded (juce::MPENote (2, 60, juce::MPEValue::from7BitInt (100), {}, {}, {}, juce::MPENote::keyDown));
    ASSERT_EQ (notes->active_notes.size(), 1);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    rig.press ("panic");
    EXPECT_TRUE (notes->active_notes.isEmpty()) << "the note view is cleared";
    juce::Array<double> requests;
    for (int n = 0; n < 3; ++n)
    {
        ASSERT_TRUE (test::pump_messages ([&] { return model.synth->has_pending_reset(); }, 2000)) << "request " << n;
        requests.add (juce::Time::getMillisecondCounterHiRes() - start);
        model.process (midi, 32);
    }
    EXPECT_LT (requests[0], 50.0) << "the first at once";
    EXPECT_GE (requests[1], 95.0);
    EXPECT_GE (requests[2], 195.0);
    EXPECT_FALSE (test::pump_messages ([&] { return model.synth->has_pending_reset(); }, 300)) << "three, no more";

    rig.press ("panic");
    model.process (midi, 32);
    rig.close();
    EXPECT_FALSE (test::pump_messages ([&] { return model.synth->has_pending_reset(); }, 400))
        << "the later resets went with the panel";
}

TEST (OtherControls, TooltipSwitchStoresItsStateAndTheTickShowsTheStoredOne)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto* tips = ui.main_kit->get<TextToggleButton> ("tooltips_on");
    ASSERT_NE (tips, nullptr);
    ui.on_timer();
    EXPECT_TRUE (tips->getToggleState()) << "on by default";

    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on);
        tips->on_new_state.emit (on);
        EXPECT_EQ (rig.settings->getBoolValue (settings_key::SHOW_TOOLTIPS, ! on), on);
        EXPECT_FALSE (rig.settings->needsToBeSaved()) << "written at once";
        tips->setToggleState (! on, juce::dontSendNotification);
        ui.on_timer();
        EXPECT_EQ (tips->getToggleState(), on) << "the next tick re-syncs";
    }
    EXPECT_EQ (rig.logs.count ("toggle tooltips tooltips_on=false"), 1);
}

TEST (OtherControls, WaveHandleBeforeAnyRecording)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    ui.on_timer();
    auto* handle = as_layoutable (ui.main_kit->find ("wave_drag"));
    ASSERT_NE (handle, nullptr);
    EXPECT_EQ (*handle->find_string_param ("on_clr"), "shade4");
    EXPECT_EQ (*handle->find_string_param ("off_clr"), "shade4");
    EXPECT_EQ (handle->get_tooltip(), "After you played a note you can drag from here a wav file of the last played note(s)");
}

TEST (OtherControls, NotesFollowThePresetAndAreStoredWhenTheEditorLosesFocus)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto& meta = *rig.model().plugin_state;
    auto* notes = ui.main_kit->get<TextEdit> ("preset_notes");
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->getText(), meta.get_preset_info()) << "filled at set-up";

    meta.set_preset_info ("warm pad\nslow attack");
    EXPECT_EQ (notes->getText(), "warm pad\nslow attack");

    auto* undo = rig.model().get_undo_manager();
    juce::StringArray transactions;
    struct Listener : Receiver
    {
    } listener;
    undo->_on_new_transaction.connect (&listener, [&] (const juce::String& name) { transactions.add (name); });
    notes->setText ("typed by the user", false);
    notes->_on_edit_finished.emit (notes->getText());
    EXPECT_EQ (meta.get_preset_info(), "typed by the user");
    EXPECT_EQ (transactions.joinIntoString ("|"), "Set Preset-Notes");
    EXPECT_EQ (rig.logs.count ("preset notes text editor lost focus"), 1);
}

TEST (OtherControls, MessageBarShowsTheInstancesMessages)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto* bar = ui.main_kit->get<UserMessageWidget> ("user_message");
    ASSERT_NE (bar, nullptr);
    rig.processor.get_user_message()->show_info ("Hello from the model");
    EXPECT_TRUE (test::pump_messages ([&] { return bar->getText().contains ("Hello from the model"); }, 2000));
}

TEST (OtherControls, WaveHandleMenuRevealsTheRendersFolder)
{
    test::PanelRig rig;
    rig.open();
    as_layoutable (rig.ui().main_kit->find ("wave_drag"))->observer._on_right_mouse_down.emit();
    ASSERT_EQ (rig.menus.shown.size(), 1u);
    ASSERT_EQ (rig.menus.shown.back().size(), 1u);
    EXPECT_EQ (rig.menus.shown.back()[0].text, "REVEAL RENDERS DIR");
    EXPECT_EQ (rig.menus.placements.back().target, nullptr) << "at the mouse";
    rig.menus.pick (rig.menus.shown.back()[0].id);
    ASSERT_EQ (rig.shell.revealed.size(), 1u);
    EXPECT_EQ (rig.shell.revealed[0], get_rendered_wavs_folder());
    EXPECT_TRUE (rig.shell.revealed[0].isDirectory());
}

} // namespace
} // namespace vlmk
