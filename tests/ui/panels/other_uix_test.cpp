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
#include "modulation/mod_src.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_src_registry.h"
#include "params/plugin_param.h"
#include "ui/panels/other_uix.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/syncers.h"
#include "ui/widgets/tabbed_layout.h"
#include "ui/widgets/text_toggle_button.h"
#include "ui/widgets/text_widgets.h"

namespace vlmk {
namespace {

// Drives the open editor through widget signals and hand-made ticks, then checks what arrives in
// the widgets, the model, the settings file or the rig's fakes. Except for the name menu test at
// the end, the tests build their own PanelRig, so the editor runs on a real model that renders
// audio when a test calls process. Flags taken by the audio side therefore stay up until such a
// call. Changes that arrive through the message loop are awaited with pump_messages, while those
// made by the periodic refresh are triggered by calling on_timer directly.
TEST (OtherControls, PanicResetsNowAndAfter100And200Milliseconds)
{
    test::PanelRig rig;
    auto& model = rig.model();
    model.prepare (48000.0);
    juce::MidiBuffer midi;
    rig.open();
    // The block runs after the editor has opened, so a reset left over from set-up would be taken
    // here; the assertion then shows that the requests counted below come from the button.
    model.process (midi, 32);
    ASSERT_FALSE (model.synth->has_pending_reset());

    auto* notes = rig.ui().main_kit->get<MPEWidget> ("mpe_display");
    ASSERT_NE (notes, nullptr);
    // The note goes straight into the view, without audio or MIDI, so that the press has something
    // to clear.
    notes->noteAdded (juce::MPENote (2, 60, juce::MPEValue::from7BitInt (100), {}, {}, {}, juce::MPENote::keyDown));
    ASSERT_EQ (notes->active_notes.size(), 1);

    // The clock starts before the press. The lower bounds of 95 and 195 ms below leave 5 ms of
    // tolerance under the nominal 100 and 200.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    rig.press ("panic");
    EXPECT_TRUE (notes->active_notes.isEmpty()) << "the note view is cleared";
    juce::Array<double> requests;
    for (int n = 0; n < 3; ++n)
    {
        // The pending reset is a flag, not a counter. Processing a block takes it, so the next
        // pass waits for a new request; without that block the second pass would see the first
        // request again and record a time near zero.
        ASSERT_TRUE (test::pump_messages ([&] { return model.synth->has_pending_reset(); }, 2000)) << "request " << n;
        requests.add (juce::Time::getMillisecondCounterHiRes() - start);
        model.process (midi, 32);
    }
    EXPECT_LT (requests[0], 50.0) << "the first at once";
    EXPECT_GE (requests[1], 95.0);
    EXPECT_GE (requests[2], 195.0);
    EXPECT_FALSE (test::pump_messages ([&] { return model.synth->has_pending_reset(); }, 300)) << "three, no more";

    rig.press ("panic");
    // Takes the immediate reset, so that just the two delayed ones are outstanding when the editor
    // closes. The model belongs to the rig's processor and outlives the editor, and the 400 ms
    // wait runs well past the 200 ms of the last request.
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

    // The switch starts on, so the false pass is a real change and the true pass changes it back.
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on);
        tips->on_new_state.emit (on);
        // The fallback is the opposite of the expected value, so a key that was never written
        // fails the check instead of passing by default.
        EXPECT_EQ (rig.settings->getBoolValue (settings_key::SHOW_TOOLTIPS, ! on), on);
        EXPECT_FALSE (rig.settings->needsToBeSaved()) << "written at once";
        // Puts the button in the wrong state without a notification, so the setting stays as
        // stored. In the first pass false is stored, the button is forced to true, and the tick
        // must bring it back to false.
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
    // With nothing recorded the two colours are equal, so the handle looks the same in its on and
    // off states.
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
    // No tick or message loop runs between the change and this check, so the field must follow the
    // preset synchronously.
    EXPECT_EQ (notes->getText(), "warm pad\nslow attack");

    auto* undo = rig.model().get_undo_manager();
    juce::StringArray transactions;
    // Declared after the rig and the transactions array, so it is destroyed before them and the
    // slot never outlives what it captures.
    struct Listener : Receiver
    {
    } listener;
    undo->_on_new_transaction.connect (&listener, [&] (const juce::String& name) { transactions.add (name); });
    // The text is set without a change message; the signal emitted next stands for the loss of
    // focus and is what carries the text to the preset.
    notes->setText ("typed by the user", false);
    notes->_on_edit_finished.emit (notes->getText());
    EXPECT_EQ (meta.get_preset_info(), "typed by the user");
    // Joining the names also checks their number: a second transaction would show up after a bar.
    EXPECT_EQ (transactions.joinIntoString ("|"), "Set Preset-Notes");
    EXPECT_EQ (rig.logs.count ("preset notes text editor lost focus"), 1);
}

TEST (OtherControls, MessageBarShowsTheInstancesMessages)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto* bar = ui.main_kit->get<UserMessageWidget> ("user_message");
    ASSERT_NE (bar, nullptr);
    // This is the same message object that open() handed to the editor, so the text travels from
    // the processor's side to the bar through the message loop.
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
    // Picking by id runs the item's action, and the fake shell records the folder instead of
    // opening a file manager.
    rig.menus.pick (rig.menus.shown.back()[0].id);
    ASSERT_EQ (rig.shell.revealed.size(), 1u);
    EXPECT_EQ (rig.shell.revealed[0], get_rendered_wavs_folder());
    EXPECT_TRUE (rig.shell.revealed[0].isDirectory());
}

// The first component of the type at or below the component.
template <typename Type>
Type* find_within (juce::Component* component)
{
    if (component == nullptr)
        return nullptr;
    if (auto* typed = dynamic_cast<Type*> (component))
        return typed;
    // The search goes depth first: one child's whole subtree is searched before its next sibling,
    // so the result is the first match in child order and not necessarily the shallowest.
    for (auto* child : component->getChildren())
        if (auto* typed = find_within<Type> (child))
            return typed;
    return nullptr;
}

// Gives an empty id for a null component, for one that is no Syncable and for one without a
// parameter. A failed lookup can thus be passed straight in, and the comparison fails with
// readable text instead of a crash.
juce::String bound_param_id (juce::Component* component)
{
    auto* syncable = dynamic_cast<Syncable*> (component);
    const auto param = syncable != nullptr ? syncable->get_synced_param() : nullptr;
    return param != nullptr ? param->get_spec().id : juce::String();
}

TEST (OtherControls, LayoutHoldsTheControlsAsTheirKinds)
{
    test::PanelRig rig;
    auto& kit = *rig.open().main_kit;
    auto* tips = kit.get<TextToggleButton> ("tooltips_on");
    ASSERT_NE (tips, nullptr);
    EXPECT_EQ (tips->text, "?");
    auto* panic = kit.get<TextActionButton> ("panic");
    ASSERT_NE (panic, nullptr);
    EXPECT_EQ (panic->text, "PANIC!");
    EXPECT_EQ (bound_param_id (kit.get<LabeledSlider> ("leg_time")), "legato_time");

    struct Case
    {
        const char* layout;
        const char* text;
        const char* param;
    };
    for (const auto& c : { Case { "legato_layout", "MONO", "mono_mode" }, Case { "porta_layout", "GLISS", "porta_mode" } })
    {
        SCOPED_TRACE (c.layout);
        auto* layout = kit.get<Layoutable> (c.layout);
        ASSERT_NE (layout, nullptr);
        // The container is known by its id, but the button inside it is found by type, so the
        // first toggle button below the container has to be the bound one.
        auto* button = find_within<TextToggleButton> (layout->get_component());
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->text, c.text);
        EXPECT_EQ (bound_param_id (button), c.param);
    }
    auto* send = kit.get<Layoutable> ("fx1_send_lo");
    ASSERT_NE (send, nullptr);
    EXPECT_EQ (bound_param_id (find_within<LabeledSlider> (send->get_component())), "fx1_wet");
    EXPECT_EQ (rig.logs.count ("UixSet failed"), 0);
}

TEST (OtherControls, MonoAndGlideControlsAreGreyedWhileTheirModesAreOff)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    struct Case
    {
        const char* param;
        const char* widget;
    };
    for (const auto& c : { Case { "mono_mode", "legato_layout" }, Case { "porta_mode", "porta_layout" },
                           Case { "porta_mode", "leg_time" } })
    {
        SCOPED_TRACE (c.widget);
        auto param = rig.model().get_param_registry()->get_param (c.param);
        auto* widget = as_layoutable (ui.main_kit->find (c.widget));
        ASSERT_NE (param, nullptr);
        ASSERT_NE (widget, nullptr);
        // Going on, off and on again covers both transitions whatever the default was. At 0.0 the
        // test 0.0 < 0.5 is true and the widget must be grey; at 1.0 it must be live again.
        for (const float value01 : { 1.0f, 0.0f, 1.0f })
        {
            param->set_value01 (value01);
            // Greying may lag behind the parameter, so the check allows up to a second of message
            // handling.
            EXPECT_TRUE (test::pump_messages ([&] { return widget->is_grayed_out() == (value01 < 0.5f); }, 1000))
                << value01;
        }
    }
    EXPECT_EQ (ui.main_kit->get<TextLabel> ("version")->text, "1.03") << "the version beside the logo";
}

TEST (OtherControls, NoteDisplayMarginsFollowTheModulationTabsSource)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    ui.stopTimer();
    auto* tabs = ui.main_kit->get<TabbedLayout> ("mod_tab");
    auto* display = as_layoutable (ui.main_kit->find ("mpe_display"));
    auto* panel = ui.uix_set->find_first<OtherUix>();
    ASSERT_TRUE (tabs != nullptr && display != nullptr && panel != nullptr);

    auto& model = rig.model();
    auto& registry = *model.get_mod_src_registry();
    juce::String keytrack, other;
    // One source of the special kind and one ordinary one. The names are read after the sources
    // have been added, because the tabs below must carry the names under which the panel can find
    // them.
    for (const auto* type : { "KEYTRACK", "CFO" })
    {
        auto source = registry.create_mod_src (registry.create_default_tree (type), *model.synth);
        ASSERT_NE (source, nullptr) << type;
        model.get_mod_src_provider()->add_mod_src (source);
        (juce::String (type) == "KEYTRACK" ? keytrack : other) = source->get_name();
    }

    struct Case
    {
        juce::String page;
        float left, right;
    };
    // 0.3 is a margin that neither kind of source sets, so the first row can show that a page
    // without a source leaves the margins untouched.
    display->L = 0.3f;
    display->R = 0.3f;
    // The rows build on each other: NOSRC keeps 0.3, the keytrack page sets 0 and 0, the other
    // source 0.04 and 0.15, the second NOSRC keeps those last values, and the keytrack page
    // returns them to 0.
    for (const auto& c : { Case { "NOSRC", 0.3f, 0.3f }, Case { keytrack, 0.0f, 0.0f }, Case { other, 0.04f, 0.15f },
                           Case { "NOSRC", 0.04f, 0.15f }, Case { keytrack, 0.0f, 0.0f } })
    {
        SCOPED_TRACE (c.page);
        // Two of the pages come up twice, so a tab is added just the first time. The last argument
        // makes the tabs the owner of the new component.
        if (tabs->find_tab (c.page) < 0)
            tabs->addTab (c.page, juce::Colours::transparentBlack, new juce::Component (c.page), true);
        tabs->show_tab (c.page);
        // Clears the countdown so that the very next tick refreshes the margins.
        panel->refresh_countdown = 0;
        ui.on_timer();
        EXPECT_FLOAT_EQ (display->L, c.left);
        EXPECT_FLOAT_EQ (display->R, c.right);
    }
}

TEST (OtherControls, FxSendIsGreyedWithinOneTickOfAnEmptyChain)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    ui.stopTimer();
    auto chain = rig.model().get_fx_chain();
    auto* send = as_layoutable (ui.main_kit->find ("fx1_send_lo"));
    ASSERT_NE (send, nullptr);
    // The chain has to start with an active block, or the first check could not tell a live send
    // from one that is not updated.
    if (chain->active_count() == 0)
        chain->insert_block ("GainBlock_1", 0);
    ASSERT_GT (chain->active_count(), 0);
    ui.on_timer();
    EXPECT_FALSE (send->grayed_out);
    while (chain->active_count() > 0)
        chain->remove_block (0);
    // One tick has to be enough here: unlike the margins test, no countdown is cleared first.
    ui.on_timer();
    EXPECT_TRUE (send->grayed_out);
}

TEST (OtherControls, WaveHandleDragsTheLastRecordingOutOnlyWhenThereIsOne)
{
    test::PanelRig rig;
    auto& model = rig.model();
    model.prepare (48000.0);
    auto& ui = rig.open();
    ui.stopTimer();
    auto* handle = as_layoutable (ui.main_kit->find ("wave_drag"));
    ASSERT_NE (handle, nullptr);
    handle->observer._on_left_mouse_down.emit();
    EXPECT_TRUE (rig.shell.dragged.empty()) << "nothing recorded yet";

    // The note is held for 300 blocks of 32 samples, 9600 samples or 0.2 s at 48 kHz. The loop
    // ends once the recorder has something to drag, and gives up after 6000 blocks, which is 4 s
    // of audio.
    for (int block = 0; block < 6000 && ! model.recorder.can_drag(); ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        if (block == 300)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        model.process (midi, 32);
    }
    ASSERT_TRUE (model.recorder.can_drag());
    // The handle's colour and tooltip are updated by the tick, not by the recorder itself.
    ui.on_timer();
    EXPECT_EQ (*handle->find_string_param ("on_clr"), "acc_2");
    EXPECT_EQ (handle->get_tooltip(), "Drag from here to get the last played note(s) as wav file");

    handle->observer._on_left_mouse_down.emit();
    ASSERT_EQ (rig.shell.dragged.size(), 1u);
    EXPECT_EQ (rig.shell.dragged[0].getParentDirectory(), get_rendered_wavs_folder());
    EXPECT_TRUE (rig.shell.dragged[0].existsAsFile());
    // A minimal wav header takes 44 bytes, so the file must hold more than that.
    EXPECT_GT (rig.shell.dragged[0].getSize(), 44);
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

// Fifteen generated names, each within 25 characters unless it is one word,
// made only of letters, digits and blanks; a pick hands its own name over,
// the last item keeps the name.
TEST (OtherControls, NameSuggestionMenuOffersFifteenNames)
{
    // A fixed seed makes the generated names the same on each run.
    juce::Random seeded (42);
    MenuBuilder menu;
    juce::StringArray chosen;
    make_name_suggestion_menu (menu, [&chosen] (const juce::String& name) { chosen.add (name); }, seeded);
    auto items = menu.get_items();
    // Fifteen names, the separator and the item that keeps the name.
    ASSERT_EQ (items.size(), 17u);
    EXPECT_EQ (items[15].id, 0) << "a separator";
    EXPECT_EQ (items[16].text, "NO, THX, I KEEP THE NAME");
    menu.pick (items[16].id);
    EXPECT_TRUE (chosen.isEmpty());
    // The list is a copy, so cutting it down to the names leaves the menu itself whole for the
    // pick below.
    items.resize (15);
    for (const auto& item : items)
    {
        SCOPED_TRACE (item.text);
        EXPECT_TRUE (item.enabled);
        EXPECT_FALSE (item.text.isEmpty());
        EXPECT_TRUE (item.text.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "));
        EXPECT_TRUE (item.text.length() <= 25 || ! item.text.containsChar (' '));
    }
    menu.pick (items[3].id);
    EXPECT_EQ (chosen, juce::StringArray (items[3].text));
}

} // namespace
} // namespace vlmk
