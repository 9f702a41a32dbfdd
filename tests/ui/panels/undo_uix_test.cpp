// The UNDO and REDO buttons: enabled and named after the history, a press
// takes the step back under the model lock with the log lines and the
// message, and only a "switch sound" step resets the audio around it.
#include <gtest/gtest.h>

#include "panel_rig.h"
#include "core/user_message.h"
#include "engine/the_synth.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_strip_state.h"
#include "modulation/modulation_registry.h"
#include "params/plugin_param.h"
#include "state/the_state.h"
#include "state/undo.h"

namespace vlmk {
namespace {

// What a user can see of a button at one moment, copied out so that both values are compared from
// the same state.
struct ButtonLook
{
    bool enabled;
    juce::String tooltip;
};

// A missing widget gives a disabled look with the text "<missing>", so a test fails with a
// readable tooltip and the waiting loops can call this repeatedly without a null check.
ButtonLook look_of (TheUi& ui, const char* id)
{
    auto* component = ui.main_kit->find (id);
    auto* layoutable = as_layoutable (component);
    if (component == nullptr || layoutable == nullptr)
        return { false, "<missing>" };
    return { component->isEnabled(), layoutable->get_tooltip() };
}

TEST (UndoButtons, FollowTheHistoryAndNameTheStep)
{
    test::PanelRig rig;
    auto& model = rig.model();
    auto* undo = model.get_undo_manager();
    // Cleared before the editor opens, so that the buttons start out from an empty history, as the
    // first case expects.
    undo->clearUndoHistory();
    auto& ui = rig.open();

    // The cases form one sequence, each starting from the state the one before has left, so their
    // order matters. For the patch name, null means it is not checked and an empty text stands for
    // the name before the rename.
    struct Case
    {
        const char* what;
        std::function<void()> act;
        bool undo_on;
        const char* undo_tip;
        bool redo_on;
        const char* redo_tip;
        const char* patch_name;
    };
    const auto initial_name = model.get_state()->get_patch_name();
    const Case cases[] = {
        { "a fresh history", [] {}, false, "There is no UNDO possible.", false, "There is no REDO possible.", nullptr },
        { "after a rename", [&] { model.get_state()->set_patch_name ("RENAMED", true); },
          true, "Click to UNDO the last action: Change patchname", false, "There is no REDO possible.", "RENAMED" },
        { "after pressing UNDO", [&] { rig.press ("undo"); },
          false, "There is no UNDO possible.", true, "Click to REDO the last undone action: Change patchname", "" },
        { "after pressing REDO", [&] { rig.press ("redo"); },
          true, "Click to UNDO the last action: Change patchname", false, "There is no REDO possible.", "RENAMED" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.act();
        // The buttons follow the history with a delay, so messages are run until both enabled
        // states match or the time is up. The exact comparison comes afterwards and reports which
        // of them is wrong.
        test::pump_messages ([&] { return look_of (ui, "undo").enabled == c.undo_on && look_of (ui, "redo").enabled == c.redo_on; }, 2000);
        const auto u = look_of (ui, "undo");
        const auto r = look_of (ui, "redo");
        EXPECT_EQ (u.enabled, c.undo_on);
        EXPECT_EQ (u.tooltip, c.undo_tip);
        EXPECT_EQ (r.enabled, c.redo_on);
        EXPECT_EQ (r.tooltip, c.redo_tip);
        if (c.patch_name != nullptr)
        {
            EXPECT_EQ (model.get_state()->get_patch_name(), juce::String (c.patch_name).isEmpty() ? initial_name : c.patch_name);
        }
    }

    const auto lines = rig.logs.lines().joinIntoString ("\n");
    const juce::StringArray expected { "undo: Change patchname", "undo: Change patchname DONE ==============",
                                       "redo: Change patchname", "redo: Change patchname DONE ==============" };
    // Searches each line after the start of the one before, which checks the order too. The short
    // "undo:" line is also the beginning of its DONE line, so moving on by a single character is
    // enough to find the second one. On a miss, jmax keeps the position from going back to 0.
    int from = 0;
    for (const auto& line : expected)
    {
        const int at = lines.indexOf (from, line);
        EXPECT_GE (at, 0) << line;
        from = juce::jmax (from, at + 1);
    }
    EXPECT_EQ (model.get_user_message()->info_text, "Performed REDO: Change patchname");
    // The mode for undo and redo outlasts the press itself, so it is waited for and not expected
    // to be over at once.
    EXPECT_TRUE (test::pump_messages ([&] { return ! model.get_state()->is_undo_redo_mode(); }, 3000)) << "left after the delay";
}

// A step whose name holds a source's and a parameter's id is offered and
// reported with the names the editor shows for them, not with the ids.
TEST (UndoButtons, NameTheStepAsTheEditorShowsIt)
{
    test::PanelRig rig;
    auto& model = rig.model();
    auto& ui = rig.open();
    model.get_mod_strip()->add_mod_src ("CFO");
    std::shared_ptr<IModSrc> lfo;
    // Finds the source by the kind the editor displays, since its internal name is what must not
    // show up later. With several matches the last one is taken.
    for (const auto& source : *model.get_mod_src_provider()->get_mod_srcs())
        if (source->get_display_kind().startsWith ("LFO"))
            lfo = source;
    ASSERT_NE (lfo, nullptr);
    const auto param = model.get_param_registry()->get_param ("osc1_p5");
    ASSERT_NE (param, nullptr);
    // Without a module, the parameter's short name alone is what the editor shows, so the expected
    // text can be put together from it below.
    ASSERT_TRUE (param->get_spec().module.isEmpty());

    model.get_modulation_registry()->add_modulation (lfo->get_name(), "osc1_p5", 0.5f, true);
    // The history itself keeps the step with the internal ids; only the tooltip and the message
    // translate them. Both forms are therefore needed, one to wait for the step and one to compare
    // the display.
    const auto step = "Add modulation : " + lfo->get_name() + " osc1_p5";
    const auto shown = "Add modulation : " + lfo->get_display_kind() + " " + param->get_spec().short_name;
    ASSERT_TRUE (test::pump_messages ([&] { return model.get_undo_manager()->getUndoDescription() == step; }, 2000));
    EXPECT_TRUE (test::pump_messages ([&] { return look_of (ui, "undo").tooltip == "Click to UNDO the last action: " + shown; }, 2000))
        << look_of (ui, "undo").tooltip;
    rig.press ("undo");
    EXPECT_EQ (model.get_user_message()->info_text, "Performed UNDO: " + shown);
    EXPECT_FALSE (model.get_user_message()->info_text.contains (lfo->get_name()));
}

TEST (UndoButtons, OnlyASwitchSoundStepResetsTheAudio)
{
    test::PanelRig rig;
    auto& model = rig.model();
    model.prepare (48000.0);
    auto* undo = model.get_undo_manager();
    auto& ui = rig.open();
    juce::MidiBuffer midi;
    const auto param = model.get_param_registry()->get_param ("osc1_chain_mix");

    // Exists only to be the receiver that the two connections below need.
    struct Listener : Receiver
    {
    } listener;
    juce::StringArray signals;
    model._on_before_state_change.connect (&listener, [&] { signals.add ("before"); });
    model._on_after_state_change.connect (&listener, [&] { signals.add ("after"); });

    // Both rounds make the same kind of parameter change and differ only in the name of the step,
    // so a different outcome can come only from the name.
    for (const auto* name : { "Change mix", "switch sound" })
    {
        SCOPED_TRACE (name);
        undo->begin_transaction (name);
        // Jumps to the other side of the middle, so the value changes in any case: 0.8 goes to
        // 0.2, and 0.2 to 0.8. A step without a change would leave nothing to take back.
        param->set_value01 (param->get_value01() > 0.5f ? 0.2f : 0.8f);
        undo->end_transaction();
        ASSERT_TRUE (test::pump_messages ([&] { return undo->getUndoDescription() == name; }, 2000));
        // Processes a block first and makes sure that no reset is waiting. One that is pending
        // after the press must then have come from the undo.
        model.process (midi, 32);
        ASSERT_FALSE (model.synth->has_pending_reset());

        signals.clear();
        rig.press ("undo");
        EXPECT_EQ (model.synth->has_pending_reset(), juce::String (name) == "switch sound");
        // Both kinds of step announce the change of state, once before and once after it; only the
        // reset of the audio depends on the name.
        EXPECT_EQ (signals.joinIntoString (" "), "before after");
        model.process (midi, 32);
    }
    juce::ignoreUnused (ui);
}

} // namespace
} // namespace vlmk
