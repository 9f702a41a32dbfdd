// Syncers on a real model: a button bound to a host parameter writes 1 and 0
// as one undoable edit each, follows the value through both of its tests
// (normalised when bound, plain afterwards), and a rebinding leaves the old
// parameter alone; host changes from an audio thread reach a slider without
// allocating on that thread and are never written back; a syncer that goes
// mid-drag closes its gesture once; widgets destroyed with changes pending
// stay quiet.
#include <gtest/gtest.h>

#include <thread>

#include "allocation_guard.h"
#include "core/audio_thread.h"
#include "ui/framework/layoutable.h"
#include "ui/widgets/slider_widget.h"
#include "ui/widgets/syncers.h"
#include "widget_rig.h"

namespace vlmk {
namespace {

// A minimal bindable button that hands itself to its other two bases. Bases are built in the order
// listed, so the ToggleButton and Layoutable parts already exist when SyncableButton receives
// references to them; moving SyncableButton forward would pass it unbuilt objects.
struct ToggleWidget : juce::ToggleButton, Layoutable, SyncableButton
{
    ToggleWidget() : Layoutable (nullptr, this), SyncableButton (*this, *this) {}
};

struct Syncers : ::testing::Test
{
    // Googletest constructs the fixture anew for every test, so each one starts with its own rig
    // and not with values an earlier test set.
    test::ProductRig rig;
};

TEST_F (Syncers, ButtonFollowsNormalisedWhenBoundAndPlainAfter)
{
    // Pan runs -1..1: plain 0.2 is normalised 0.6, so the two tests disagree.
    auto pan = rig.param ("osc1_pan");
    ASSERT_NE (pan, nullptr);
    auto& value = pan->get_float_value();
    value.set_value01 (value.to_value01 (0.2f));

    ToggleWidget button;
    button.sync (pan, rig.undo());
    EXPECT_TRUE (button.getToggleState()) << "bound: normalised 0.6 is above 0.5";
    EXPECT_EQ (button.sync_to, "osc1_pan");
    EXPECT_EQ (button.get_tooltip(), pan->get_spec().help_text);

    // Pan 0.3 is normalised 0.65, so an "off" here proves that the test is now made on the plain
    // value; the normalised one would say "on". The 0.5 and 0.51 pair pins the limit: exactly 0.5
    // is still off.
    struct Case { float plain; bool on; };
    for (const Case c : { Case { 0.3f, false }, Case { 0.6f, true }, Case { 0.5f, false }, Case { 0.51f, true } })
    {
        value.set_value01 (value.to_value01 (c.plain));
        EXPECT_EQ (button.getToggleState(), c.on) << "plain " << c.plain;
    }
}

TEST_F (Syncers, ButtonClickWritesOneAndZeroAsOneTransactionEach)
{
    auto pan = rig.param ("osc1_pan");
    auto& value = pan->get_float_value();
    // Normalised 0.5 sits exactly on the limit of the test made when binding, so the button starts
    // off and the first click turns it on.
    value.set_value01 (0.5f);
    ToggleWidget button;
    button.sync (pan, rig.undo());
    ASSERT_FALSE (button.getToggleState());

    // Recording starts after the preset and the binding, so the counts below cover the two clicks
    // and not the setup.
    test::EditRecord record (*rig.undo(), value);
    // JUCE posts the click as a message instead of running it here, so nothing has changed until
    // the loop is pumped.
    button.triggerClick();
    test::pump_messages ([&] { return button.getToggleState(); });
    EXPECT_FLOAT_EQ (value.get_value(), 1.0f);
    // The host tree takes the values over on its own timer (and only then
    // into the undo history).
    test::pump_for (250);
    button.triggerClick();
    test::pump_messages ([&] { return ! button.getToggleState(); });
    // The button writes plain 1 and 0, not the ends of the range: on pan, 0 is the centre
    // (normalised 0.5), whereas the lower end would be -1.
    EXPECT_FLOAT_EQ (value.get_value(), 0.0f);

    ASSERT_EQ (record.transactions.size(), 2);
    EXPECT_EQ (record.transactions[0], value.undo_name);
    EXPECT_EQ (record.transactions[1], value.undo_name);
    EXPECT_EQ (record.gesture_starts, 2);
    EXPECT_EQ (record.gesture_ends, 2);

    test::pump_for (250);
    // One undo takes back the second click alone, 0 to 1. Had both clicks merged into one
    // transaction, the value would return to where it stood before the first.
    rig.undo()->undo();
    EXPECT_FLOAT_EQ (value.get_value(), 1.0f);
}

TEST_F (Syncers, RebindingAButtonLeavesTheOldParameterAlone)
{
    auto first = rig.param ("osc1_pan");
    auto second = rig.param ("osc_mix");
    ASSERT_NE (second, nullptr);
    first->get_float_value().set_value01 (0.9f);    // on
    second->get_float_value().set_value01 (0.1f);   // off

    ToggleWidget button;
    button.sync (first, rig.undo());
    ASSERT_TRUE (button.getToggleState());
    // The new binding flips the button from on to off. A syncer still attached to the first
    // parameter would take that for a user's change and write plain 0, which is normalised 0.5 on
    // pan instead of the 0.9 checked next.
    button.sync (second, rig.undo());
    EXPECT_FALSE (button.getToggleState());
    EXPECT_FLOAT_EQ (first->get_float_value().get_value01(), 0.9f) << "the old syncer heard the new state";

    button.triggerClick();
    test::pump_messages ([&] { return button.getToggleState(); });
    EXPECT_FLOAT_EQ (second->get_float_value().get_value(), 1.0f);
    EXPECT_FLOAT_EQ (first->get_float_value().get_value01(), 0.9f);

    // Only the new binding follows its value.
    first->get_float_value().set_value01 (0.1f);
    // Normalised 0.1 is plain -0.8 on pan, which would turn the button off if the first binding
    // still followed its value.
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.get_synced_param(), second);
}

TEST_F (Syncers, HostChangesFromTheAudioThreadReachTheSliderWithoutAllocating)
{
    auto pan = rig.param ("osc1_pan");
    auto& value = pan->get_float_value();
    auto& host = test::ProductRig::host_side (*pan);
    SliderWidget slider (nullptr, {});
    slider.sync_to_value (pan->get_float_value_ptr(), rig.undo());
    test::EditRecord record (*rig.undo(), value);
    int gestures_seen_by_host = 0;
    // Counts gesture starts and ends alike, so one drag would add two. It refers to the counter
    // outside and must not outlive it.
    struct HostListener : juce::AudioProcessorParameter::Listener
    {
        explicit HostListener (int& n) : count (n) {}
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool) override { ++count; }
        int& count;
    } host_listener (gestures_seen_by_host);
    host.addListener (&host_listener);

    constexpr int changes = 10000;
    std::size_t allocations = 0, frees = 0;
    std::thread audio ([&]
    {
        test::AllocationGuard guard;
        for (int i = 1; i <= changes; ++i)
        {
            // The sweep runs from 1/977 up to 976/977, wraps to 0 and starts again, so
            // neighbouring changes always differ and none can pass as a repeat.
            const float v01 = static_cast<float> (i % 977) / 977.0f;
            test::ProductRig::host_change (*pan, v01);
        }
        const float last = 0.8125f;
        // The loop ends on 10000 % 977 = 230, about 0.235. A clearly different last value shows
        // that the slider ends on the newest change and not on one from the sweep.
        test::ProductRig::host_change (*pan, last);
        // The guard lives on the audio thread and ends with the lambda, so its counts are copied
        // out to locals that the test reads after the join.
        guard.disarm();
        allocations = guard.allocations();
        frees = guard.frees();
    });
    // All changes are made before the message loop runs again, so the slider need not show each of
    // them, just arrive at the last.
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);

    const double expected = value.to_value (0.8125f);
    EXPECT_TRUE (test::pump_messages ([&] { return std::abs (slider.getValue() - expected) < 1e-6; }));
    // Pumping on after the slider has arrived gives a delayed write-back time to appear before the
    // checks that there was none.
    test::pump_for (50);
    EXPECT_NEAR (slider.getValue(), expected, 1e-6);
    EXPECT_FLOAT_EQ (host.get(), value.to_value (0.8125f)) << "the slider wrote the change back";
    EXPECT_TRUE (record.transactions.isEmpty());
    EXPECT_EQ (record.gesture_starts, 0);
    EXPECT_EQ (gestures_seen_by_host, 0);
    // JUCE keeps a plain pointer to the listener, and the parameter outlives this local, so it has
    // to be removed before the scope ends. The checks above are EXPECTs, which do not return early
    // and skip this.
    host.removeListener (&host_listener);
}

TEST_F (Syncers, ValueSetFromCodeMovesTheSliderWithoutWritingBack)
{
    auto pan = rig.param ("osc1_pan");
    auto& value = pan->get_float_value();
    int host_gestures = 0;
    struct HostListener : juce::AudioProcessorParameter::Listener
    {
        explicit HostListener (int& n) : count (n) {}
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool) override { ++count; }
        int& count;
    } host_listener (host_gestures);
    test::ProductRig::host_side (*pan).addListener (&host_listener);

    // The same sets with and without a bound slider announce the same.
    const auto play = [&] (SliderWidget* slider)
    {
        // Both runs start from the same value, set before recording begins, so the change counts
        // they return can be compared directly.
        value.set_value01 (0.5f);
        test::EditRecord record (*rig.undo(), value);
        for (float v01 : { 0.1f, 0.7f, 0.25f })
        {
            value.set_value01 (v01);
            if (slider != nullptr)
            {
                // Read without pumping: a value set on this thread must already be in the slider
                // when the call returns, for example 0.1 as plain -0.8.
                EXPECT_NEAR (slider->getValue(), value.to_value (v01), 1e-6);
            }
            EXPECT_FLOAT_EQ (value.get_value01(), v01);
        }
        test::pump_for (30);
        EXPECT_TRUE (record.transactions.isEmpty());
        return record.changes;
    };
    // The baseline has to be taken before a slider is bound; otherwise a write-back would be
    // counted in both runs and the comparison would still pass.
    const int unbound_changes = play (nullptr);
    SliderWidget slider (nullptr, {});
    slider.sync_to_value (pan->get_float_value_ptr(), rig.undo());
    EXPECT_EQ (play (&slider), unbound_changes) << "the slider wrote a change back";
    EXPECT_EQ (host_gestures, 0);
    test::ProductRig::host_side (*pan).removeListener (&host_listener);
}

TEST_F (Syncers, SliderTakesRangeDefaultAndTextsFromTheValue)
{
    auto oct = rig.param ("osc1_oct");
    auto& value = oct->get_float_value();
    SliderWidget slider (nullptr, {});
    slider.sync_to_value (oct->get_float_value_ptr(), rig.undo());

    EXPECT_DOUBLE_EQ (slider.getMinimum(), value.get_range().start);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), value.get_range().end);
    EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), value.get_default_value());
    EXPECT_EQ (slider.getTextFromValue (1.0), value.value_to_text (1.0f));
    // Scale and snapping are the parameter's.
    for (float plain : { -1.6f, 0.4f, 1.2f })
    {
        // No notification is sent, so this exercises the slider's own snapping without its
        // listeners hearing an edit.
        slider.setValue (plain, juce::dontSendNotification);
        EXPECT_FLOAT_EQ (static_cast<float> (slider.getValue()), value.get_range().snapToLegalValue (plain)) << plain;
        EXPECT_NEAR (slider.valueToProportionOfLength (plain), value.get_range().convertTo0to1 (plain), 1e-6) << plain;
    }
}

TEST_F (Syncers, ASyncerReleasedMidDragEndsItsGestureOnce)
{
    auto pan = rig.param ("osc1_pan");
    auto other = rig.param ("osc_mix");
    SliderWidget slider (nullptr, {});
    slider.set_style_by_name ("dial");
    // The mouse positions below are local to this area: the press is at its centre, and the drag
    // goes 20 pixels to the right.
    slider.setSize (100, 100);
    slider.sync_to_value (pan->get_float_value_ptr(), rig.undo());
    test::EditRecord record (*rig.undo(), pan->get_float_value());
    test::EditRecord other_record (*rig.undo(), other->get_float_value());

    const juce::Point<float> down { 50, 50 };
    slider.mouseDown (test::mouse_event (slider, down, test::left_button, down));
    slider.mouseDrag (test::mouse_event (slider, { 70, 50 }, test::left_button, down));
    // Fatal on purpose: without an open gesture the rebinding would have nothing to close, and the
    // checks below would mean nothing.
    ASSERT_EQ (record.gesture_starts, 1);

    // Rebound mid-drag: the old gesture closes now; the drag's end reaches
    // the new syncer, which began none.
    slider.sync_to_value (other->get_float_value_ptr(), rig.undo());
    EXPECT_EQ (record.gesture_ends, 1);
    slider.mouseUp (test::mouse_event (slider, { 70, 50 }, test::left_button, down));
    EXPECT_EQ (record.gesture_ends, 1);
    EXPECT_EQ (other_record.gesture_starts, 0);
    EXPECT_EQ (other_record.gesture_ends, 0);
}

TEST_F (Syncers, WidgetsDestroyedWithChangesPendingStayQuiet)
{
    auto pan = rig.param ("osc1_pan");
    {
        auto slider = std::make_unique<SliderWidget> (nullptr, std::shared_ptr<ISliderStyle> (make_slider_style ("bar")));
        slider->sync (pan, rig.undo());
        auto button = std::make_unique<ToggleWidget>();
        button->sync (pan, rig.undo());

        std::thread audio ([&]
        {
            AudioThread::Scope audio_thread;
            for (int i = 0; i < 100; ++i)
            {
                test::ProductRig::host_change (*pan, static_cast<float> (i) / 100.0f);
            }
        });
        // The loop is not pumped between the changes and the end of this block, so whatever they
        // posted is still waiting when the button and then the slider are destroyed.
        audio.join();
    }
    // The relay delivers to nobody.
    test::pump_for (60);
    // A direct set after the pump also calls whoever is still registered on the value, so a widget
    // that failed to unregister would be reached here.
    pan->get_float_value().set_value01 (0.3f);
    EXPECT_FLOAT_EQ (pan->get_float_value().get_value01(), 0.3f);
}

} // namespace
} // namespace vlmk
