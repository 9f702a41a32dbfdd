// Undo steps of gestures in the product editor in a desktop window, with
// the events' own times: the notches of one turn of the mouse wheel are one
// step, two turns a second apart two; a double click on empty space of an
// LFO's MSEG makes none.
#include <gtest/gtest.h>

#include "editor_window_rig.h"
// The LFO header before the ids: the property id MSEG hides the class MSEG.
#include "modulation/mod_src_cfo.h"
#include "modulation/mod_strip_state.h"
#include "modulation/mseg_shape.h"
#include "core/ids.h"
#include "params/plugin_param.h"
#include "state/undo.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/mseg_display.h"
#include "ui/widgets/tabbed_layout.h"

namespace vlmk {
namespace {

TEST (EditorUndoSteps, OneTurnOfTheWheelIsOneStep)
{
    struct Turn
    {
        int notches;
        juce::int64 starts_after_ms;   // after the last notch of the turn before
    };
    struct Case
    {
        const char* what;
        std::vector<Turn> turns;
    };
    const Case cases[] = {
        { "10 notches in 300 ms", { { 10, 0 } } },
        { "two turns a second apart", { { 5, 0 }, { 5, 1000 } } },
        { "notches 450 ms apart", { { 1, 0 }, { 1, 450 }, { 1, 450 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::EditorWindowRig rig;
        if (! rig.start())
            GTEST_SKIP() << "no display";
        auto* dial = rig.ui().main_kit->get<LabeledSlider> ("master_gain");
        ASSERT_NE (dial, nullptr);
        const auto param = rig.model().get_param_registry()->get_param ("master_gain");
        param->set_value01 (0.3f);
        auto* undo = rig.model().get_undo_manager();
        // The host values reach the state tree on a timer, which a slow build
        // may run only after the history is cleared: flushed here.
        rig.model().get_host_parameters().copyState();
        test::pump_for (200);
        undo->clearUndoHistory();

        // The value after each turn, the first before any.
        juce::Array<float> values { param->get_value01() };
        auto when = rig.time + 1000;
        for (const auto& turn : c.turns)
        {
            when += turn.starts_after_ms;
            for (int n = 0; n < turn.notches; ++n)
            {
                rig.wheel_on (*dial->slider, when, 0.02f);
                when += 30;
                test::pump_for (5);
            }
            values.add (param->get_value01());
        }
        test::pump_for (200);
        ASSERT_GT (values.getLast(), values.getFirst()) << "the wheel turned the dial";
        EXPECT_EQ (undo->getUndoDescriptions().size(), (int) c.turns.size()) << undo->getUndoDescriptions().joinIntoString ("|");

        // Each UNDO takes back one whole turn.
        for (int t = (int) c.turns.size() - 1; t >= 0; --t)
        {
            ASSERT_TRUE (rig.model().perform_undo_step (false));
            test::pump_for (50);
            EXPECT_FLOAT_EQ (param->get_value01(), values[t]) << "after undoing turn " << t;
        }
    }
}

// The first MSEG display the editor shows.
MSEGDisplay* shown_mseg (juce::Component& root)
{
    if (auto* mseg = dynamic_cast<MSEGDisplay*> (&root); mseg != nullptr && mseg->isShowing())
        return mseg;
    for (auto* child : root.getChildren())
        if (auto* found = shown_mseg (*child))
            return found;
    return nullptr;
}

TEST (EditorUndoSteps, DoubleClickOnEmptyMsegSpaceMakesNoStep)
{
    test::EditorWindowRig rig;
    if (! rig.start())
        GTEST_SKIP() << "no display";
    const auto source = rig.model().get_mod_strip()->add_mod_src ("CFO");
    ASSERT_TRUE (source.isValid());
    rig.ui().main_kit->get<TabbedLayout> ("main_tabs")->show_tab ("mod_tab");
    MSEGDisplay* mseg = nullptr;
    ASSERT_TRUE (test::pump_messages ([&] { return (mseg = shown_mseg (*rig.editor)) != nullptr; }, 3000));
    ASSERT_TRUE (test::pump_messages ([&] { return mseg->getWidth() > 50 && mseg->getHeight() > 20; }, 3000));

    // A spot away from every point and handle.
    const auto before = mseg->shape;
    juce::Point<float> empty;
    bool found = false;
    for (float fx = 0.2f; fx < 0.9f && ! found; fx += 0.1f)
        for (float fy = 0.2f; fy < 0.9f && ! found; fy += 0.1f)
        {
            const juce::Point<float> p (fx * (float) mseg->getWidth(), fy * (float) mseg->getHeight());
            found = ! mseg_find_hit (before, mseg->x_to_phase (p.x), mseg->y_to_value (p.y), 3.0f * mseg->grab_radius()).hit;
            empty = p;
        }
    ASSERT_TRUE (found);

    auto* undo = rig.model().get_undo_manager();
    test::pump_for (200);
    const auto steps = undo->getUndoDescriptions();
    const auto at = rig.at (*mseg, empty);
    rig.time += 1000;
    rig.click_at (at);
    rig.click_at (at);   // 40 ms later: a double click
    test::pump_for (200);

    EXPECT_EQ (mseg_from_var (mseg->tree.getProperty (MSEG)), before) << "the shape is as it was";
    EXPECT_EQ (mseg->shape, before);
    EXPECT_EQ (undo->getUndoDescriptions(), steps);
    EXPECT_FALSE (undo->canRedo());
}

} // namespace
} // namespace vlmk
