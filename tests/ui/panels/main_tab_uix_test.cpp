// The main tabs: clicks through the window switch the tab, remember it for
// the next editor of the instance and colour the frames; chains that are off
// grey their tab and buttons; a press on a chain's power switch shows its tab
// only while the chain is on.
#include <gtest/gtest.h>

#include "panel_rig.h"
#include "modulation/mod_strip_state.h"
#include "params/plugin_param.h"
#include "ui/panels/main_tab_uix.h"
#include "ui/widgets/tabbed_layout.h"

namespace vlmk {
namespace {

// The ids stand in the order of the tab indices the tests expect, from browse_btn at 0 to mod_btn
// at 5.
const char* const buttons[] = { "browse_btn", "midi_btn", "osc1_btn", "fil_btn", "fx1_btn", "mod_btn" };

// A missing widget yields a marker text instead of a null dereference, so the failed comparison
// names the id that was not found.
juce::String frame_colour (TheUi& ui, const juce::String& id)
{
    auto* widget = as_layoutable (ui.main_kit->find (id));
    return widget != nullptr ? widget->frame_clr.name : "<missing " + id + ">";
}

// Checks all six buttons, not just the selected one, so a button that keeps its lit look after
// another was chosen fails too. The three frames are found by suffix: with osc1_btn selected,
// osc1_btn_indicator must be acc_2, while fil_btn_indicator must be invisible.
void expect_looks_of (TheUi& ui, const juce::String& selected)
{
    for (const juce::String b : buttons)
    {
        const bool s = b == selected;
        EXPECT_EQ (frame_colour (ui, b + "_indicator"), s ? "acc_2" : "invisible") << b;
        EXPECT_EQ (frame_colour (ui, b + "_con"), s ? "tab_back" : "shade0") << b;
        EXPECT_EQ (frame_colour (ui, b + "_back"), s ? "tab_back" : "tab_back_non_sel") << b;
    }
}

TEST (MainTabs, ClicksSwitchRememberAndColourAndAReopenKeepsTheTab)
{
    // This test clicks through a shown window, so it is skipped where there is no display. The
    // other tests use rig.press or direct calls and never show the editor.
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::PanelRig rig;
    auto& model = rig.model();
    {
        auto& ui = rig.open();
        // With the timer stopped, no timer callback of the editor can run between a click and its
        // checks.
        ui.stopTimer();
        ASSERT_TRUE (rig.show());
        auto* tabs = ui.main_kit->get<TabbedLayout> ("main_tabs");
        ASSERT_NE (tabs, nullptr);
        EXPECT_EQ (tabs->getCurrentTabIndex(), 2) << "a new instance opens on the oscillator";
        expect_looks_of (ui, "osc1_btn");

        struct Listener : Receiver
        {
        } listener;
        juce::StringArray remembered;
        // The callback holds a reference to the local remembered, so the connection must be cut
        // before this block ends.
        model.uix_states.main_tab._on_change.connect (&listener, [&] (juce::String id) { remembered.add (id); });

        struct Case
        {
            const char* button;
            int index;
        };
        // The first case leaves the opening tab and no two neighbours are equal, so each click is
        // a real change. The last one, fil_btn, is the tab the reopened editor has to show.
        const Case cases[] = { { "fx1_btn", 4 }, { "browse_btn", 0 }, { "midi_btn", 1 }, { "mod_btn", 5 },
                               { "osc1_btn", 2 }, { "fil_btn", 3 } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.button);
            // Both records are emptied before the click, so the counts below belong to this click
            // alone.
            rig.logs.clear();
            remembered.clear();
            rig.click (c.button);
            EXPECT_EQ (tabs->getCurrentTabIndex(), c.index);
            EXPECT_EQ (model.uix_states.main_tab.value, c.button);
            // Joining the ids shows a repeated signal as well: two changes would read "fx1_btn
            // fx1_btn" and fail.
            EXPECT_EQ (remembered.joinIntoString (" "), c.button) << "one remembered change";
            // The value signals once per click but the log line is expected twice. A single direct
            // call of switch_to_tab logs it once, as the last test checks.
            EXPECT_EQ (rig.logs.count (juce::String ("MainTabUix - switch to tab with btn_id = ") + c.button), 2);
            expect_looks_of (ui, c.button);
        }
        // Has to come before the end of the block, where remembered is destroyed ahead of
        // listener.
        listener.disconnect_all();
        rig.editor->removeFromDesktop();
    }
    rig.close();
    // The rig and its model outlive the first editor, so index 3 can only come from the remembered
    // fil_btn; a new instance would show index 2.
    auto& reopened = rig.open();
    EXPECT_EQ (reopened.main_kit->get<TabbedLayout> ("main_tabs")->getCurrentTabIndex(), 3);
    expect_looks_of (reopened, "fil_btn");
}

TEST (MainTabs, ModButtonLeavesTheModTabWithoutASource)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto& selected = rig.model().get_mod_strip()->_selected_mod_src_uuid;
    // A source is selected first so that the change to NOSRC can be seen; otherwise the check
    // could pass without the button doing anything.
    selected.property->set ("some_source");
    rig.press ("mod_btn");
    EXPECT_EQ (ui.main_kit->get<TabbedLayout> ("main_tabs")->getCurrentTabIndex(), 5);
    EXPECT_EQ (selected.property->value, "NOSRC");
    EXPECT_EQ (ui.main_kit->get<TabbedLayout> ("mod_tab")->getCurrentTabName(), "NOSRC");
}

// Each case goes to a start tab, sets the chain's parameter and then presses the power switch.
// With fil_on at 1 the tab moves from 2 to 3; with fx1_on at 0 it stays on 2.
TEST (MainTabs, PowerPressShowsTheTabOnlyWhileTheChainIsOn)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto* tabs = ui.main_kit->get<TabbedLayout> ("main_tabs");
    struct Case
    {
        // The widget id and the parameter id are kept apart because they can differ: the switch
        // osc1_on belongs to the parameter osc1_chain_on.
        const char* power;
        const char* param;
        float value;
        const char* start;
        int index_after;
    };
    const Case cases[] = {
        { "fil_on", "fil_on", 1.0f, "osc1_btn", 3 },
        { "fx1_on", "fx1_on", 0.0f, "osc1_btn", 2 },
        { "midi_on", "midi_on", 1.0f, "osc1_btn", 1 },
        { "osc1_on", "osc1_chain_on", 1.0f, "fil_btn", 2 },
        { "osc1_on", "osc1_chain_on", 0.0f, "fil_btn", 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.power) + " at " + juce::String (c.value));
        // The start tab is never the chain's own tab, so staying and switching give different
        // indices. It also undoes the move of the case before.
        rig.press (c.start);
        rig.model().get_param_registry()->get_param (c.param)->set_value01 (c.value);
        rig.press (c.power);
        EXPECT_EQ (tabs->getCurrentTabIndex(), c.index_after);
    }
}

TEST (MainTabs, ChainsThatAreOffGreyTheirWidgets)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto& registry = *rig.model().get_param_registry();
    // A missing widget counts as not greyed, so a wrong id in the greyed list fails the first
    // check.
    const auto greyed = [&] (const char* id)
    {
        auto* widget = as_layoutable (ui.main_kit->find (id));
        return widget != nullptr && widget->grayed_out;
    };

    struct Case
    {
        const char* param;
        std::vector<const char*> greyed;
        std::vector<const char*> not_greyed;
    };
    // The oscillator differs from the filter: switching it off greys its strip and leaves its tab
    // alone, while the filter greys its tab and leaves its strip alone.
    const Case cases[] = {
        { "osc1_chain_on", { "osc1_strip", "osc1_mix_lo", "osc1_on", "osc1_btn", "osc1_btn_indicator" }, { "osc1_tab" } },
        { "fil_on", { "fil_tab", "fil_on", "fil_btn", "fil_btn_indicator" }, { "fil_strip" } },
        { "fx1_on", { "fx1_tab", "fx1_on", "fx1_btn", "fx1_btn_indicator" }, {} },
        { "midi_on", { "midi_tab", "midi_on", "midi_btn", "midi_btn_indicator" }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.param);
        registry.get_param (c.param)->set_value01 (0.0f);
        for (const auto* id : c.greyed)
            EXPECT_TRUE (greyed (id)) << id;
        for (const auto* id : c.not_greyed)
            EXPECT_FALSE (greyed (id)) << id;
        // Switching on again proves that the grey is lifted, and leaves the chain on for the next
        // case.
        registry.get_param (c.param)->set_value01 (1.0f);
        for (const auto* id : c.greyed)
            EXPECT_FALSE (greyed (id)) << id << " after switching on";
    }
}

TEST (MainTabs, AButtonOutsideTheListOnlyLogs)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    // The main tab handler is expected as the first entry of the set; the cast gives null if
    // another type sits there, and the test stops.
    auto* main_tabs = dynamic_cast<MainTabUix*> (ui.uix_set->get (0));
    ASSERT_NE (main_tabs, nullptr);
    rig.logs.clear();
    // tags_btn is not one of the tab buttons. The call is still logged, but the remembered tab
    // stays at osc1_btn.
    main_tabs->switch_to_tab ("tags_btn");
    EXPECT_EQ (rig.model().uix_states.main_tab.value, "osc1_btn");
    EXPECT_EQ (rig.logs.count ("MainTabUix - switch to tab with btn_id = tags_btn"), 1);
}

} // namespace
} // namespace vlmk
