// The product editor's refresh ticks: a widget on a tab page that is not
// shown gets no tick and catches up once its page shows again; the voice
// displays read the synth without allocating while nothing changes. The
// window tests need a display (xvfb-run).
#include "ui/the_ui.h"

#include <gtest/gtest.h>

#include "allocation_guard.h"
#include "core/async_relay.h"
#include "display_lock.h"
#include "plugin/the_processor.h"
#include "pump_messages.h"
#include "temp_data_roots.h"
#include "ui/framework/shown_timer.h"
#include "ui/widgets/iris_displays.h"
#include "ui/widgets/meters.h"
#include "ui/widgets/tabbed_layout.h"
#include "x_errors.h"

namespace vlmk {
namespace {

// Counts its ticks and shows the value it read at the last one.
struct Probe : public juce::Component, public ShownTimer
{
    Probe() : ShownTimer (static_cast<juce::Component&> (*this)) { startTimer (33); }
    void timerCallback() override
    {
        ++ticks;
        shown = source;
    }
    int ticks = 0;
    int source = 0, shown = 0;
};

struct OpenEditor
{
    OpenEditor() : editor (processor.createEditor()), ui (dynamic_cast<TheUi&> (*editor)) {}

    bool show()
    {
        test::forgive_x_errors();
        test::hold_display();
        editor->setName ("Tolvar");
        editor->addToDesktop (0);
        editor->setVisible (true);
        return test::pump_messages ([&] { return editor->isShowing(); }, 3000);
    }

    test::TempDataRoots roots;
    TheProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    TheUi& ui;
};

TEST (EditorTicks, APageNotShownGetsNoTickAndCatchesUpWhenShown)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    OpenEditor open;
    ASSERT_TRUE (open.show());
    auto* tabs = open.ui.main_kit->get<TabbedLayout> ("main_tabs");
    auto* page = open.ui.main_kit->find ("fil_tab");
    ASSERT_NE (tabs, nullptr);
    ASSERT_NE (page, nullptr);
    Probe probe;
    probe.setBounds (0, 0, 10, 10);
    page->addAndMakeVisible (probe);

    struct Step
    {
        const char* tab;
        bool ticks;
    };
    const Step steps[] = { { "fil_tab", true }, { "browse_tab", false }, { "fil_tab", true }, { "mod_tab", false } };
    for (const auto& step : steps)
    {
        tabs->show_tab (step.tab);
        test::pump_for (100);   // a tick in flight at the switch
        probe.ticks = 0;
        ++probe.source;
        test::pump_for (250);
        EXPECT_EQ (probe.ticks > 0, step.ticks) << step.tab << ": " << probe.ticks << " ticks";
        EXPECT_EQ (probe.shown == probe.source, step.ticks) << step.tab;
    }
    // Shown again, the probe reads at once what changed while it was hidden.
    tabs->show_tab ("fil_tab");
    EXPECT_TRUE (test::pump_messages ([&] { return probe.shown == probe.source; }, 1000));
    page->removeChildComponent (&probe);
    open.editor->removeFromDesktop();
}

// One tick serves every widget timer of the open editor, the editor's own
// timer included, and carries the relays' poll: one wake-up per period of
// the sliders.
TEST (EditorTicks, EveryWidgetTimerRunsOnTheSharedTick)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    OpenEditor open;
    ASSERT_TRUE (open.show());
    auto* tick = EditorTick::get_instance();
    ASSERT_NE (tick, nullptr);
    EXPECT_EQ (tick->get_period(), 33) << "the sliders' interval";
    EXPECT_TRUE (open.ui.isTimerRunning());
    const auto callbacks = tick->get_callbacks(), skipped = tick->get_skipped();
    test::pump_for (1000);
    EXPECT_GT (tick->get_callbacks() - callbacks, 0);
    EXPECT_GT (tick->get_skipped() - skipped, 0) << "the pages not shown hold widgets with timers";
    EXPECT_EQ (AsyncRelayBase::get_poll_interval(), 0) << "the tick carries the relays' poll";
    EXPECT_TRUE (test::pump_messages ([&] { return tick->get_interval() == 33; }, 2000)) << "idle";
    open.editor->removeFromDesktop();
    open.editor.reset();
    EXPECT_EQ (EditorTick::get_instance(), nullptr) << "no timer left running";
    EXPECT_GT (AsyncRelayBase::get_poll_interval(), 0) << "the relays poll on their own again";
}

TEST (EditorTicks, VoiceDisplaysReadWithoutAllocating)
{
    OpenEditor open;
    auto* hands = open.ui.main_kit->get<IrisPosDisplay> ("osc1_iris_pos");
    auto* cells = open.ui.main_kit->get<VoiceActivity> ("voice_indicator");
    ASSERT_NE (hands, nullptr);
    ASSERT_NE (cells, nullptr);
    // The first two ticks size the readings' storage.
    for (int i = 0; i < 2; ++i)
    {
        hands->timerCallback();
        cells->timerCallback();
    }
    EXPECT_EQ (hands->positions.size(), open.processor.get_voice_count());
    EXPECT_FALSE (cells->states.empty());

    test::AllocationGuard guard;
    for (int i = 0; i < 20; ++i)
    {
        hands->timerCallback();
        cells->timerCallback();
    }
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}

} // namespace
} // namespace vlmk
