// The controller base and the editor's panel set: set-up, ticks, rebuilds and
// release in set order, lookups that log only when they miss, the shared
// parameter and menu actions.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "panel_rig.h"
#include "params/playhead.h"
#include "params/plugin_param.h"
#include "state/undo.h"
#include "ui/panels/main_tab_uix.h"
#include "ui/widgets/mod_src_items.h"
#include "ui/panels/patch_bar_uix.h"
#include "ui/panels/undo_uix.h"
#include "ui/panels/uix_base.h"
#include "ui/framework/basic_widgets.h"
#include "ui/widgets/tabbed_layout.h"
#include "ui/widgets/widget_rig.h"

namespace vlmk {
namespace {

// Writes "<name><slot>" for every operation it runs, "<name>~" when it goes.
struct StepRecorder : TheUixBase
{
    StepRecorder (TheUi* ui, juce::String name_, juce::StringArray& steps_)
        : TheUixBase (ui), name (std::move (name_)), steps (steps_) {}
    // The destructor still writes into the array, so the array has to outlive every recorder that
    // refers to it.
    ~StepRecorder() override { steps.add (name + "~"); }

    void tick() override { steps.add (name + "1"); }
    void connect_model_signals() override { steps.add (name + "2"); }
    void connect_component_signals() override { steps.add (name + "3"); }
    void connect_user_actions() override { steps.add (name + "4"); }
    void update_view() override { steps.add (name + "5"); }
    void on_ui_rebuilt() override { steps.add (name + "6"); }

    juce::String name;
    juce::StringArray& steps;
};

TEST (UixSet, EveryPassRunsInSetOrder)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    juce::StringArray steps;
    // Held by pointer so that the last case can destroy the set in the middle of the test and see
    // its controllers go.
    auto set = std::make_unique<UixSet>();
    for (const auto* name : { "a", "b", "c" })
    {
        // The set takes over the raw pointer and deletes the controller with itself, which the
        // release case relies on. Adding also enters the set as the controller's owner.
        auto* controller = new StepRecorder (&ui, name, steps);
        set->add (controller);
        EXPECT_EQ (controller->owner_set, set.get());
    }

    // The cases run in table order on the same set. The release has to stay last, because the set
    // no longer exists after it.
    struct Case
    {
        const char* pass;
        std::function<void()> run;
        const char* steps;
    };
    const Case cases[] = {
        { "set-up: all four steps of one before the next", [&] { set->set_up_all(); }, "a2 a3 a4 a5 b2 b3 b4 b5 c2 c3 c4 c5" },
        { "ticks", [&] { set->tick_all(); }, "a1 b1 c1" },
        { "rebuild", [&] { set->rebuilt_all(); }, "a6 b6 c6" },
        { "release: first added first", [&] { set.reset(); }, "a~ b~ c~" },
    };
    for (const auto& c : cases)
    {
        // Emptied before each pass, so the expected text holds the operations of that pass alone.
        steps.clear();
        c.run();
        EXPECT_EQ (steps.joinIntoString (" "), c.steps) << c.pass;
    }
}

// The editor builds its set in the fixed order, ticks it only once ready,
// and releases it while the widgets still exist; afterwards no model signal
// reaches a controller.
TEST (UixSet, EditorOwnsItsSetForItsWholeLife)
{
    test::PanelRig rig;
    auto* undo = rig.model().get_undo_manager();
    // The baseline is taken before the editor exists. Opening has to raise the number and closing
    // has to bring it back to exactly this value, otherwise a controller has left a connection
    // behind.
    const int connections_before = undo->_on_action.num_connections();

    auto& ui = rig.open();
    EXPECT_EQ (rig.logs.count ("UixSet failed"), 0) << "every id the controllers look up exists";
    EXPECT_EQ (rig.logs.count ("uikit "), 0);
    ASSERT_NE (ui.uix_set, nullptr);
    ASSERT_GE (ui.uix_set->size(), 3);
    EXPECT_NE (dynamic_cast<MainTabUix*> (ui.uix_set->get (0)), nullptr);
    EXPECT_NE (dynamic_cast<SaveUix*> (ui.uix_set->get (1)), nullptr);
    EXPECT_NE (dynamic_cast<UndoUix*> (ui.uix_set->get (2)), nullptr);
    EXPECT_GT (undo->_on_action.num_connections(), connections_before);

    juce::StringArray steps;
    // A derived destructor runs before that of its base, so the witness writes "widgets there"
    // before StepRecorder adds "w~". If the kit were gone first, only "w~" would be recorded.
    struct KitWitness : StepRecorder
    {
        using StepRecorder::StepRecorder;
        ~KitWitness() override
        {
            // Here ui is the pointer inherited from the controller base, not the reference of the
            // enclosing test, which a local class could not use.
            if (ui->main_kit != nullptr && ui->main_kit->find ("main_tabs") != nullptr)
                steps.add ("widgets there");
        }
    };
    // Added after the editor has set up its controllers, so none of the set-up steps is recorded
    // for it and the array stays empty until the first tick.
    ui.uix_set->add (new KitWitness (&ui, "w", steps));

    ui.ready = false;
    ui.on_timer();
    EXPECT_TRUE (steps.isEmpty()) << "no tick before the editor is ready";
    ui.ready = true;
    ui.on_timer();
    EXPECT_EQ (steps.joinIntoString (" "), "w1");

    steps.clear();
    // Closed by hand, not left to the rig's destructor: the array is declared after the rig and
    // would already be gone when the witness writes its last entries.
    rig.close();
    EXPECT_EQ (steps.joinIntoString (" "), "widgets there w~");
    EXPECT_EQ (undo->_on_action.num_connections(), connections_before);
    // With the editor gone, the signal must still be usable by the model and find no receiver of
    // the closed controllers.
    undo->_on_action.emit();
}

// A second of ticks, every tab, a rebuild and every controller menu: no
// lookup of the controllers misses in the shipped layout.
TEST (UixSet, ARunThroughTheEditorFindsEveryWidget)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    // Cleared after opening, so the counts at the end cover only the ticks, tab changes, rebuild
    // and menus of this run.
    rig.logs.clear();
    for (int tick = 0; tick < 20; ++tick)
        ui.on_timer();
    auto* tabs = dynamic_cast<MainTabUix*> (ui.uix_set->get (0));
    ASSERT_NE (tabs, nullptr);
    for (const auto& button : tabs->button_ids)
        tabs->switch_to_tab (button);
    ui.rebind();
    // The wave button opens its menu on a right press, the labels below on an ordinary press. The
    // signals are emitted directly, so no mouse position is involved.
    as_layoutable (ui.main_kit->find ("wave_drag"))->observer._on_right_mouse_down.emit();
    for (const char* id : { "master_label", "glide_label", "pb_label", "cpu_label", "setup_label" })
        as_layoutable (ui.main_kit->find (id))->observer._on_mouse_down.emit();
    // Each expression item has a kit of its own, so its "source" widget has to be looked up there
    // and not in the main kit.
    for (const char* id : { "exp1", "exp2", "exp3" })
        if (auto* item = dynamic_cast<ModSrcExpItemWidget*> (ui.main_kit->find (id)))
            as_layoutable (item->kit.find ("source"))->observer._on_right_mouse_down.emit();
    for (const char* failure : { "UixSet failed", "uikit ", "invalid parameter: '" })
        EXPECT_EQ (rig.logs.count (failure), 0) << failure;
}

// Replaces the kit that lookups search with an empty one. An id that exists in the main kit must
// then be missed, which shows that lookups go through get_kit() and do not fall back.
struct OwnKitUix : TheUixBase
{
    using TheUixBase::TheUixBase;
    UiKit& get_kit() override { return kit; }
    UiKit kit { "own" };
};

TEST (TheUixBase, LookupsLogOnlyWhenTheyMiss)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    // Both controllers live on the stack and belong to no set. They can look up widgets through
    // the editor but cannot reach other controllers.
    TheUixBase base (&ui);
    OwnKitUix own (&ui);

    // The lookups return different pointer types, so each lambda converts its result to void*;
    // only null or not null matters here.
    struct Case
    {
        const char* what;
        std::function<void*()> lookup;
        bool found;
    };
    const Case cases[] = {
        { "find_component of an unknown id", [&]() -> void* { return base.find_component ("no_such_widget"); }, false },
        { "typed lookup of an unknown id", [&]() -> void* { return base.get_layoutable ("no_such_widget"); }, false },
        { "a button asked for as a label", [&]() -> void* { return base.get_text_label ("panic"); }, false },
        { "a button as a button", [&]() -> void* { return base.get_button ("panic"); }, true },
        { "the main tabs", [&]() -> void* { return base.get_tabbed_layout ("main_tabs"); }, true },
        { "the main kit's id in an own kit", [&]() -> void* { return own.get_tabbed_layout ("main_tabs"); }, false },
        { "a controller outside the set has no siblings", [&]() -> void* { return base.get_main_tab_uix(); }, false },
    };
    for (const auto& c : cases)
    {
        rig.logs.clear();
        const bool found = c.lookup() != nullptr;
        EXPECT_EQ (found, c.found) << c.what;
        // The plain lookup may miss without a log line, while a typed lookup has to log exactly
        // one. The row is recognised by the beginning of its description, so rewording that text
        // changes what is expected of it.
        const bool silent = c.found || juce::String (c.what).startsWith ("find_component");
        EXPECT_EQ (rig.logs.count ("UixSet failed"), silent ? 0 : 1) << c.what;
    }

    // The counterpart to the last case: the second controller of the editor's set does reach its
    // sibling, and gets the very object at position 0.
    auto* in_set = dynamic_cast<TheUixBase*> (ui.uix_set->get (1));
    ASSERT_NE (in_set, nullptr);
    EXPECT_EQ (in_set->get_main_tab_uix(), dynamic_cast<MainTabUix*> (ui.uix_set->get (0)));
}

TEST (TheUixBase, ParameterActionsAreWholeGesturesAndHalfIsOff)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    TheUixBase base (&ui);
    const auto param = rig.model().get_param_registry()->get_param ("osc1_chain_mix");
    ASSERT_NE (param, nullptr);

    // Values outside 0 to 1 are limited, not refused: 1.7 is stored as 1 and -0.2 as 0, while 0.25
    // passes unchanged.
    struct Case
    {
        float asked;
        float stored;
    };
    for (const auto& c : { Case { 1.7f, 1.0f }, Case { -0.2f, 0.0f }, Case { 0.25f, 0.25f } })
    {
        // A fresh record for each case starts its counters at zero, so exactly one gesture start
        // and one end must come from the single call below, also when the value had to be limited.
        test::EditRecord record (*rig.model().get_undo_manager(), param->get_float_value());
        base.set_param_value01 ("osc1_chain_mix", c.asked);
        EXPECT_FLOAT_EQ (param->get_value01(), c.stored) << c.asked;
        EXPECT_EQ (record.gesture_starts, 1) << c.asked;
        EXPECT_EQ (record.gesture_ends, 1) << c.asked;
    }

    // Exactly one half still counts as off; a parameter is on only above it, as 0.51 shows further
    // down.
    base.set_param_value01 ("osc1_chain_mix", 0.5f);
    EXPECT_FALSE (base.is_param_on ("osc1_chain_mix"));
    EXPECT_TRUE (base.is_param_off ("osc1_chain_mix"));
    // Binding applies the present state at once: the parameter is off at this point, so the widget
    // is greyed out before any further change arrives.
    base.bind_greyed_out_to_param ("osc1_chain_mix", "panic");
    auto* panic = as_layoutable (ui.main_kit->find ("panic"));
    EXPECT_TRUE (panic->grayed_out);
    base.set_param_value01 ("osc1_chain_mix", 0.51f);
    EXPECT_FALSE (panic->grayed_out) << "follows every change";

    base.set_param_value01 ("osc1_chain_mix", std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (param->get_value01(), 0.51f) << "not a number: ignored";
    // The plain value is in the parameter's own range, unlike the 0 to 1 value set above. This
    // setter has to ignore infinity as well as not-a-number, and not limit it to an end of the
    // range.
    const float plain = param->get_value();
    for (const double bad : { std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity() })
    {
        base.set_param_value ("osc1_chain_mix", bad);
        EXPECT_FLOAT_EQ (param->get_value(), plain) << bad;
    }
    // An unknown id is ignored when set and reads as off, even directly after a request for full
    // value.
    base.set_param_value01 ("no_such_param", 1.0f);
    EXPECT_TRUE (base.is_param_off ("no_such_param"));
}

TEST (TheUixBase, TempoMenuSetsTheTempoAndSwitchesSyncOffInOneStep)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    ui.setSize (ui.getWidth(), 600);
    TheUixBase base (&ui);
    auto& model = rig.model();
    // Sync has to be on beforehand, otherwise picking a tempo would have nothing to switch off and
    // the undo at the end could not show that both changes belong together.
    model.get_param_registry()->get_param ("cfo1_SYNC")->set_value01 (1.0f);
    auto* undo = model.get_undo_manager();
    // Waits until the change of sync has become an undoable step and only then clears the history.
    // Cleared too early, that step could arrive later and be mistaken for the menu's.
    test::pump_messages ([&] { return undo->canUndo(); }, 2000);
    undo->clearUndoHistory();

    base.show_bpm_menu ("panic", "cfo1_SYNC", "cfo1_BPM", "Change bpm");
    ASSERT_EQ (rig.menus.shown.size(), 1u);
    const auto& items = rig.menus.shown.back();
    // One item for each whole tempo from 20 to 199, both included: 199 - 20 + 1 = 180.
    ASSERT_EQ (items.size(), 180u);
    EXPECT_EQ (items.front().text, "20");
    EXPECT_EQ (items.back().text, "199");
    ASSERT_EQ (rig.menus.placements.size(), 1u);
    EXPECT_EQ (rig.menus.placements[0].min_columns, 18);
    EXPECT_EQ (rig.menus.placements[0].item_height, 20);
    EXPECT_EQ (rig.menus.placements[0].target, ui.main_kit->find ("panic"));

    ASSERT_NE (rig.menus.find ("120"), nullptr);
    // The item is found by its text and picked by the id it carries, so the test does not depend
    // on how the menu numbers its items.
    rig.menus.pick (rig.menus.find ("120")->id);
    test::pump_messages ([&] { return undo->canUndo(); }, 2000);
    EXPECT_FALSE (model.get_param_registry()->get_param ("cfo1_SYNC")->is_on());
    EXPECT_NEAR (model.get_param_registry()->get_param ("cfo1_BPM")->get_value(), 120.0f, 1e-3f);
    EXPECT_EQ (undo->getUndoDescription(), "Change bpm");
    // A single undo has to bring sync back. If tempo and sync were two steps, it might take back
    // only one of them.
    undo->undo();
    test::pump_messages ([&] { return model.get_param_registry()->get_param ("cfo1_SYNC")->is_on(); }, 1000);
    EXPECT_TRUE (model.get_param_registry()->get_param ("cfo1_SYNC")->is_on()) << "one step took back both";

    base.show_menu_at ({}, "", 1);
    EXPECT_EQ (rig.menus.placements.back().target, nullptr) << "no id: at the mouse";
}

TEST (TheUixBase, SyncRateMenuInFiveOrFourColumnsSetsTheSlidersRateInOneStep)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    TheUixBase base (&ui);
    auto& model = rig.model();
    auto* undo = model.get_undo_manager();
    // The column ends are the items after which a new column begins, so there is one fewer than
    // there are columns: four breaks make the five columns of the long form, three make the four
    // of the short one.
    struct Case
    {
        bool short_form;
        size_t items;
        int columns;
        const char* column_ends;
    };
    for (const auto& c : { Case { false, 27, 5, "6 bars|64 bars|1/32|1/32d" }, Case { true, 20, 4, "4 bars|1/32|1/32d" } })
    {
        SCOPED_TRACE (c.short_form);
        // The first id is the widget the menu is placed at, the second the slider whose parameter
        // a pick changes. Here they are the same widget, but the last part of the test separates
        // them.
        base.show_sync_rate_menu ("leg_time", "leg_time", "Change rate", c.short_form);
        const auto& items = rig.menus.shown.back();
        ASSERT_EQ (items.size(), c.items);
        EXPECT_EQ (items.front().text, "1 bar");
        EXPECT_EQ (items.back().text, "1/32t");
        juce::StringArray ends;
        for (const auto& item : items)
            if (item.column_break)
                ends.add (item.text);
        EXPECT_EQ (ends.size() + 1, c.columns);
        EXPECT_EQ (ends.joinIntoString ("|"), c.column_ends);
        // The smallest number of columns asked for stays 5, also in the short form with its four
        // columns.
        EXPECT_EQ (rig.menus.placements.back().min_columns, 5);
        EXPECT_EQ (rig.menus.placements.back().target, ui.main_kit->find ("leg_time"));
    }

    undo->clearUndoHistory();
    ASSERT_TRUE (rig.menus.pick (rig.menus.find ("1/8")->id));
    test::pump_messages ([&] { return undo->canUndo(); }, 2000);
    // The parameter holds the rate as the number below the bar: the item "1/8" is stored as the
    // plain value 8. The slider "leg_time" leads to the parameter "legato_time", whose id differs
    // from the widget's.
    EXPECT_NEAR (model.get_param_registry()->get_param ("legato_time")->get_value(), 8.0f, 1e-4f);
    EXPECT_EQ (undo->getUndoDescription(), "Change rate");

    undo->clearUndoHistory();
    // An unknown slider does not prevent the menu from opening or an item from being picked; the
    // pick then has no parameter to change and leaves no step in the history.
    base.show_sync_rate_menu ("", "no_such_slider", "Change rate", false);
    EXPECT_EQ (rig.menus.placements.back().target, nullptr) << "no id: at the mouse";
    ASSERT_TRUE (rig.menus.pick (rig.menus.find ("1/4")->id));
    EXPECT_FALSE (undo->canUndo()) << "no parameter, nothing changed";
}

TEST (TheUixBase, TempoLabelShowsTheHostTempoWhileSyncedAndWritesOnlyChanges)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    TheUixBase base (&ui);
    auto& model = rig.model();
    // The version label merely serves as a text label that the layout is sure to have; it has
    // nothing to do with the tempo.
    auto* label = ui.main_kit->get<TextLabel> ("version");
    ASSERT_NE (label, nullptr);
    // Holds the tempo last written to the label and is passed to each call. A tempo of -1 does not
    // occur, so the first call has to write.
    float cached = -1.0f;

    model.get_param_registry()->get_param ("cfo1_SYNC")->set_value01 (1.0f);
    // The label shows whole numbers, rounded and not cut off: 119.6 becomes "120".
    model.get_playhead()->bpm.store (119.6);
    base.update_bpm_label ("cfo1_SYNC", "cfo1_BPM", "version", cached);
    EXPECT_EQ (label->getText(), "120");
    // The foreign text makes a second write visible. If the label were written again, it would
    // show "120" although the tempo is the same.
    label->set_text ("untouched");
    base.update_bpm_label ("cfo1_SYNC", "cfo1_BPM", "version", cached);
    EXPECT_EQ (label->getText(), "untouched") << "the same tempo is not written again";

    model.get_param_registry()->get_param ("cfo1_SYNC")->set_value01 (0.0f);
    model.get_param_registry()->get_param ("cfo1_BPM")->set_value (90.0f);
    base.update_bpm_label ("cfo1_SYNC", "cfo1_BPM", "version", cached);
    EXPECT_EQ (label->getText(), "90") << "unsynced: the parameter";

    model.get_param_registry()->get_param ("cfo1_SYNC")->set_value01 (1.0f);
    // The last value is finite as a double but too large for the float that remembers the tempo.
    // For all three, both label and cache must keep 90, the value of the unsynced call before; a
    // changed cache would upset the next comparison.
    for (const double tempo : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e300 })
    {
        model.get_playhead()->bpm.store (tempo);
        base.update_bpm_label ("cfo1_SYNC", "cfo1_BPM", "version", cached);
        EXPECT_EQ (label->getText(), "90") << "a host tempo of " << tempo << " is not shown";
        EXPECT_FLOAT_EQ (cached, 90.0f);
    }
}

TEST (TheUixBase, SliderValueMenuOnlyForListsOfEqualLength)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto* slider = as_layoutable (ui.main_kit->find ("leg_time"));
    ASSERT_NE (slider, nullptr);
    const auto param = rig.model().get_param_registry()->get_param ("legato_time");

    // This controller lives on to the end of the test. Had it connected its menu after all, the
    // press further down would show a second menu, and the count of one would fail there too.
    TheUixBase mismatched (&ui);
    mismatched.add_slider_value_menu ("leg_time", nullptr, { "A", "B", "C" }, { 0.0f, 1.0f });
    slider->observer._on_right_mouse_down.emit();
    EXPECT_TRUE (rig.menus.shown.empty()) << "three names, two values: nothing connected";

    TheUixBase base (&ui);
    // This time the slider's component is handed over as well, and the menu has to be placed at
    // it.
    base.add_slider_value_menu ("leg_time", slider->get_component(), { "A", "B", "C" }, { 0.0f, 1.0f, 2.0f });
    slider->observer._on_right_mouse_down.emit();
    ASSERT_EQ (rig.menus.shown.size(), 1u);
    ASSERT_EQ (rig.menus.shown.back().size(), 3u);
    EXPECT_EQ (rig.menus.placements.back().min_columns, 2);
    EXPECT_EQ (rig.menus.placements.back().target, slider->get_component());
    // The record begins after the menu is open, so it holds only what the pick does. The step is
    // named after the parameter's shown name, TIME, not after its id.
    test::EditRecord record (*rig.model().get_undo_manager(), param->get_float_value());
    rig.menus.pick (rig.menus.find ("B")->id);
    EXPECT_EQ (record.transactions.joinIntoString ("|"), "Set value for param TIME");
    EXPECT_NEAR (param->get_value(), 1.0f, 1e-3f);
}

TEST (TheUixBase, SliderTextOfAMissingSliderLogsWhatWasAsked)
{
    test::PanelRig rig;
    TheUixBase base (&rig.open());
    // Opening the editor may log lines of its own; from here on the log belongs to the call below.
    // Its line has to hold both the id that was not found and the text that was to be shown.
    rig.logs.clear();
    base.set_slider_text ("no_such_slider", "BIG");
    EXPECT_EQ (rig.logs.count ("cant set slider text slider_uid=no_such_slider new_text=BIG"), 1);
}

} // namespace
} // namespace vlmk
