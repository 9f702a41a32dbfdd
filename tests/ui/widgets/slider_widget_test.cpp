// The slider on a real model, played with the mouse: a drag is one undo
// transaction named after the parameter; right drags change nothing and go
// to the parent; a double-click and an alt+click reach the default in one
// gesture; the wheel with shift moves a tenth; the bound parameter's
// modulated value is what gets painted; without a style the slider is red.
// The window test (display needed) changes a parameter from another thread
// and sees only its own dial repainted.
#include <gtest/gtest.h>

#include <thread>

#include "display_lock.h"
#include "x_errors.h"

#include "core/audio_thread.h"
#include "modulation/modulation_registry.h"
#include "ui/framework/named_colours.h"
#include "ui/widgets/slider_widget.h"
#include "widget_rig.h"

namespace vlmk {
namespace {

// Calls the slider's mouse handlers directly, with no window, on a dial bound to a real parameter
// that starts at 0.5. Parent sits above the slider and notes presses handed up to it, while an
// EditRecord made just before a gesture collects the transactions and changes it causes. The paint
// tests render into an image, where a probe style stores the numbers it is given. The last test
// needs a real window, because it counts repaints caused by a change on a second thread.
struct Parent : juce::Component
{
    void mouseDown (const juce::MouseEvent& e) override
    {
        ++presses;
        // eventComponent names the component the event was made for. It stays the slider when the
        // event is handed up as it is, and would differ if the slider rebuilt the event for its
        // parent.
        last_event_component = e.eventComponent;
    }
    int presses = 0;
    juce::Component* last_event_component = nullptr;
};

struct SliderMouse : ::testing::Test
{
    SliderMouse()
    {
        slider.set_style_by_name ("dial");
        parent.setSize (200, 200);
        parent.addAndMakeVisible (slider);
        slider.setBounds (0, 0, 100, 100);
        // The start value is set before binding and before a test creates its EditRecord, so it
        // does not count as an edit. The undo test expects to land on this 0.5 again.
        pan->get_float_value().set_value01 (0.5f);
        slider.sync (pan, rig.undo());
    }

    // Presses at (50, 50), sends one drag event per x at constant height and releases at the last
    // x. Each event carries the same press position, from which a drag distance is measured.
    void drag (juce::ModifierKeys mods, std::initializer_list<float> xs)
    {
        const juce::Point<float> down { 50, 50 };
        slider.mouseDown (test::mouse_event (slider, down, mods, down));
        for (float x : xs)
            slider.mouseDrag (test::mouse_event (slider, { x, 50 }, mods, down));
        // An empty list turns the gesture into a plain click: there is no last x to read, so the
        // release falls back to 50.
        slider.mouseUp (test::mouse_event (slider, { xs.size() > 0 ? *(xs.end() - 1) : 50.0f, 50 }, mods, down));
    }

    // The order of these members matters. pan is fetched from rig, and the slider comes last, so
    // it is destroyed first, while its parent, the parameter and the undo manager still exist.
    test::ProductRig rig;
    std::shared_ptr<PluginParam> pan = rig.param ("osc1_pan");
    Parent parent;
    SliderWidget slider { nullptr, {} };
};

TEST_F (SliderMouse, ADragIsOneTransactionNamedAfterTheParameter)
{
    auto& value = pan->get_float_value();
    test::EditRecord record (*rig.undo(), value);
    // Ends 60 px to the right of the press. The value is then only required to pass 0.6, so the
    // test does not depend on the exact drag sensitivity.
    drag (test::left_button, { 60, 80, 110 });

    EXPECT_GT (value.get_value01(), 0.6f);
    // Comparing with a one-element array checks the count and the name together. A transaction
    // opened for each mouse move would give three entries.
    EXPECT_EQ (record.transactions,
               juce::StringArray ("Change Param " + test::ProductRig::host_side (*pan).getName (1024)));
    EXPECT_EQ (record.gesture_starts, 1);
    EXPECT_EQ (record.gesture_ends, 1);
    // Three moves are sent but only two changes are demanded. This rules out a slider that writes
    // just once, on release.
    EXPECT_GE (record.changes, 2);

    // The host tree takes the values over on its own timer.
    test::pump_for (250);
    rig.undo()->undo();
    EXPECT_FLOAT_EQ (value.get_value01(), 0.5f) << "one undo step takes the whole drag back";
}

TEST_F (SliderMouse, ARightDragChangesNothingAndReachesTheParent)
{
    auto& value = pan->get_float_value();
    test::EditRecord record (*rig.undo(), value);
    drag (test::right_button, { 70, 90, 120 });

    EXPECT_FLOAT_EQ (value.get_value01(), 0.5f);
    EXPECT_TRUE (record.transactions.isEmpty());
    EXPECT_EQ (record.gesture_starts, 0);
    // Parent counts presses alone, so the three drags and the release that follow leave this at 1.
    EXPECT_EQ (parent.presses, 1);
    EXPECT_EQ (parent.last_event_component, &slider) << "the event is passed on unchanged";
}

TEST_F (SliderMouse, DoubleClickAndAltClickReachTheDefaultInOneGesture)
{
    auto& value = pan->get_float_value();
    const juce::Point<float> at { 50, 50 };
    struct Case { const char* what; std::function<void()> press; };
    const Case cases[] = {
        { "double-click", [&] { slider.mouseDoubleClick (test::mouse_event (slider, at, test::left_button, at, 2)); } },
        { "alt+click", [&] {
              // withFlags returns a copy with alt added, so the left button stays down in the
              // event.
              const auto mods = test::left_button.withFlags (juce::ModifierKeys::altModifier);
              slider.mouseDown (test::mouse_event (slider, at, mods, at));
              slider.mouseUp (test::mouse_event (slider, at, mods, at));
          } },
    };
    for (const auto& c : cases)
    {
        // Moves away from the default before the record exists. The reset is then a real change,
        // and this preparation is not counted as a transaction.
        value.set_value01 (0.9f);
        test::EditRecord record (*rig.undo(), value);
        c.press();
        EXPECT_FLOAT_EQ (value.get_value01(), value.get_default_value01()) << c.what;
        EXPECT_EQ (record.transactions.size(), 1) << c.what;
        EXPECT_EQ (record.gesture_starts, 1) << c.what;
        EXPECT_EQ (record.gesture_ends, 1) << c.what;
    }
}

TEST_F (SliderMouse, WheelWithAModifierMovesATenth)
{
    auto& value = pan->get_float_value();
    juce::MouseWheelDetails wheel {};
    // The other fields were zeroed by the empty braces, so the vertical movement is the only
    // input.
    wheel.deltaY = 0.25f;
    const juce::Point<float> at { 50, 50 };
    auto when = juce::Time::getCurrentTime();

    // Starts from 0.5 each time and returns the distance moved, so the results can be compared and
    // no step runs into the end of the range.
    const auto step = [&] (juce::ModifierKeys mods)
    {
        value.set_value01 (0.5f);
        when = when + juce::RelativeTime::milliseconds (10);   // duplicates are dropped by time
        slider.mouseWheelMove (test::mouse_event (slider, at, mods, at, 1, when), wheel);
        return value.get_value01() - 0.5f;
    };
    const float plain = step ({});
    // Guards the comparison below: if the plain wheel moved nothing, a tenth of it would be
    // nothing too and the loop would pass without meaning.
    ASSERT_GT (plain, 0.01f);
    for (auto flag : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        EXPECT_NEAR (step (juce::ModifierKeys (flag)), plain / 10, 1e-4f) << flag;
}

//==============================================================================
struct SliderPaint : ::testing::Test
{
    SliderPaint() { load_default_named_colours(); }
    test::ProductRig rig;
};

// Records what the slider hands its style.
struct ProbeStyle : ISliderStyle
{
    void paint_bound (juce::Graphics&, float v, float m, SliderWidget&) override { *last = { v, m, true }; }
    void paint_plain (juce::Graphics&, float p, SliderWidget&) override { *last = { p, p, false }; }
    juce::String get_name() const override { return "probe"; }
    // Copying the style copies the shared pointer, so the clone inside the slider writes to the
    // same record as the original.
    ISliderStyle* clone() const override { return new ProbeStyle (*this); }
    // The start value -1 lies outside 0 to 1, so a paint that did not happen cannot be taken for a
    // real proportion.
    struct Seen { float v = -1, m = -1; bool bound = false; };
    std::shared_ptr<Seen> last = std::make_shared<Seen>();
};

TEST_F (SliderPaint, ModulatedValueIsClampedAndNonFiniteCountsAsZero)
{
    auto pan = rig.param ("osc1_pan");
    ProbeStyle probe;
    SliderWidget slider (nullptr, std::make_shared<ProbeStyle> (probe));
    auto seen = dynamic_cast<ProbeStyle&> (*slider.style).last;
    slider.setSize (40, 40);

    struct Case { float value01, offset, v, m; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The modulated position is value plus offset, clamped: 0.9 + 0.5 = 1.4 becomes 1, and 0.9 - 2
    // = -1.1 becomes 0. An offset that is not finite counts as 0, so +inf leaves m at 0.3 and does
    // not push it to 1.
    const Case cases[] = {
        { 0.9f, 0.5f, 0.9f, 1.0f },
        { 0.9f, -2.0f, 0.9f, 0.0f },
        { 0.3f, 0.2f, 0.3f, 0.5f },
        { 0.3f, nan, 0.3f, 0.3f },
        { 0.3f, -inf, 0.3f, 0.3f },
        { 0.3f, inf, 0.3f, 0.3f },
    };
    slider.sync (pan, rig.undo());
    // The offsets below need a modulation route on the parameter. The route shows up on the
    // parameter with a delay, so messages are pumped until it is there.
    rig.model().get_modulation_registry()->add_modulation ("EXP_1", "osc1_pan", 0.5f, false);
    ASSERT_TRUE (test::pump_messages ([&] { return pan->has_modulation(); }));
    for (const auto& c : cases)
    {
        pan->get_float_value().set_value01 (c.value01);
        pan->apply_global_offsets (c.offset, c.offset);
        const float offset = pan->get_modulation().get_display_offset();
        // NaN is not equal to itself, so that case needs the isnan branch. Checking the offset
        // first separates a missing route from a wrong sum in the slider.
        ASSERT_TRUE (offset == c.offset || (std::isnan (c.offset) && std::isnan (offset))) << "no route";
        test::render (slider);
        ASSERT_TRUE (seen->bound);
        EXPECT_NEAR (seen->v, c.v, 1e-6f);
        EXPECT_NEAR (seen->m, c.m, 1e-6f) << c.offset;
    }
}

TEST_F (SliderPaint, SliderBoundToAValueOnlyPaintsItsPlainProportion)
{
    auto pan = rig.param ("osc1_pan");
    ProbeStyle probe;
    SliderWidget slider (nullptr, std::make_shared<ProbeStyle> (probe));
    auto seen = dynamic_cast<ProbeStyle&> (*slider.style).last;
    slider.setSize (40, 40);
    pan->get_float_value().set_value01 (0.75f);
    // Binds the bare value with no parameter behind it. param stays null, so there is no
    // modulation to show and the slider takes the plain paint path.
    slider.sync_to_value (pan->get_float_value_ptr(), rig.undo());
    test::render (slider);
    EXPECT_FALSE (seen->bound);
    EXPECT_NEAR (seen->v, 0.75f, 1e-6f);
    EXPECT_EQ (slider.param, nullptr);
}

TEST_F (SliderPaint, WithoutAStyleTheSliderIsRed)
{
    for (const char* keyword : { "", "Bar", "dial ", "nonsense" })
    {
        SliderWidget slider (nullptr, {});
        // An unknown keyword leaves the slider with no style, and its own paint then fills the
        // area with red.
        slider.set_style_by_name (keyword);
        slider.setSize (30, 20);
        EXPECT_EQ (slider.get_style(), nullptr) << keyword;
        const auto image = test::render (slider);
        for (int y = 0; y < 20; y += 5)
            for (int x = 0; x < 30; x += 5)
                ASSERT_EQ (image.getPixelAt (x, y).getARGB(), 0xFFFF0000u) << keyword;
    }
}

TEST_F (SliderPaint, BindingTheSameValueTwiceKeepsTheSyncer)
{
    auto pan = rig.param ("osc1_pan");
    auto mix = rig.param ("osc_mix");
    SliderWidget slider (nullptr, {});
    slider.sync_to_value (pan->get_float_value_ptr(), rig.undo());
    // A weak pointer watches the syncer without keeping it alive. Had the second binding built a
    // new one, the old one would be gone, lock() would give null and the comparison would fail.
    const std::weak_ptr<SliderSyncer> first = slider.syncer;
    slider.sync_to_value (pan->get_float_value_ptr(), rig.undo());
    EXPECT_EQ (slider.syncer, first.lock());
    EXPECT_EQ (slider.get_bound_object_id(), "osc1_pan");

    slider.sync_to_value (mix->get_float_value_ptr(), rig.undo());
    EXPECT_TRUE (first.expired());
    const float before = pan->get_float_value().get_value01();
    // The synchronous notification passes the change on before setValue returns, so both values
    // can be read at once. The maximum must arrive as 1 in the new value and leave the old one as
    // it was.
    slider.setValue (slider.getMaximum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (pan->get_float_value().get_value01(), before) << "the old value still follows";
    EXPECT_FLOAT_EQ (mix->get_float_value().get_value01(), 1.0f);
}

//==============================================================================
// Counts its paints.
struct CountingSlider : SliderWidget
{
    CountingSlider() : SliderWidget (nullptr, {}) { set_style_by_name ("dial"); }
    void paint (juce::Graphics& g) override
    {
        ++paints;
        SliderWidget::paint (g);
    }
    std::atomic<int> paints { 0 };
};

TEST (SliderWindow, AChangeFromAnotherThreadRepaintsOnlyItsDial)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    load_default_named_colours();
    test::ProductRig rig;
    // The first id is the one changed later, so sliders[0] is the dial that must repaint and the
    // others must not.
    const juce::StringArray ids { "osc1_pan", "osc1_oct", "osc_mix", "osc1_chain_mix" };

    // In a corner the other window tests and the Standalone app leave free:
    // a window laid over this one would repaint every dial.
    juce::Component window;
    window.setBounds (860, 930, 400, 90);
    juce::OwnedArray<CountingSlider> sliders;
    for (int i = 0; i < ids.size(); ++i)
    {
        auto* s = sliders.add (new CountingSlider());
        window.addAndMakeVisible (s);
        s->setBounds (i * 100, 0, 100, 90);
        auto param = rig.param (ids[i]);
        ASSERT_NE (param, nullptr) << ids[i];
        s->sync (param, rig.undo());
    }
    test::hold_display();
    window.addToDesktop (0);
    window.setVisible (true);
    // A count of zero means "quiet" only once the window is really on screen, so the first paint
    // of every dial is awaited before settling starts.
    const auto all_painted = [&] {
        for (auto* s : sliders)
            if (s->paints == 0)
                return false;
        return true;
    };
    ASSERT_TRUE (test::pump_messages (all_painted, 3000));

    // Settled: a quiet stretch with no paint at all.
    const auto settle = [&]
    {
        // The -1 forces a first round. Each round clears the counters and watches for 300 ms, for
        // at most 20 rounds or about 6 seconds. On success the counters are left at zero, so later
        // counts belong to the change under test.
        int total = -1;
        for (int round = 0; round < 20 && total != 0; ++round)
        {
            for (auto* s : sliders)
                s->paints = 0;
            test::pump_for (300);
            total = 0;
            for (auto* s : sliders)
                total += s->paints;
        }
        return total == 0;
    };

    // A slow sanitizer run now and then repaints the whole window on its
    // own: up to three tries, each from a settled window. A change that
    // repaints the other dials fails every try.
    auto pan = rig.param ("osc1_pan");
    int others = -1;
    for (int attempt = 0; attempt < 3 && others != 0; ++attempt)
    {
        ASSERT_TRUE (settle()) << "the window never settles";
        // The target is on the other side of 0.5 from the current value, so a retry is again a
        // real change: 0.8 on one try, then 0.2 on the next.
        const float target = test::ProductRig::host_value01 (*pan) > 0.5f ? 0.2f : 0.8f;
        std::thread audio ([&] {
            // Marks the new thread as the audio thread for as long as the change runs.
            AudioThread::Scope audio_thread;
            test::ProductRig::host_change (*pan, target);
        });
        // The change is complete before messages are pumped again, so the repaint seen below
        // happens after it and on this thread.
        audio.join();

        EXPECT_TRUE (test::pump_messages ([&] { return sliders[0]->paints > 0; }, 2000));
        // Extra time for late repaints of the other dials. Without it they could be counted too
        // early and missed.
        test::pump_for (150);
        EXPECT_NEAR (sliders[0]->painted_value01, target, 1e-6f);
        others = 0;
        for (int i = 1; i < sliders.size(); ++i)
            others += sliders[i]->paints;
    }
    EXPECT_EQ (others, 0) << "the other dials repainted";
    window.removeFromDesktop();
}

} // namespace
} // namespace vlmk
