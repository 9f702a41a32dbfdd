// The envelope display on the main envelope's real parameters: where the
// handles sit, which parameters each drag writes under which undo name, the
// gestures balanced, drags cut short, and one update per burst of changes.
#include "ui/widgets/envelope_display.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <thread>

#include "drawing_rig.h"

namespace vlmk {
namespace {

using test::DrawingRig;
using test::Mouse;

const char* const prefix = "z00_main_adsr";
// The position in this array is the parameter index for the whole file: set(), get(), the argument
// order of set_all(), the counters in GestureCount and the enum A to SDR all rely on it, so a
// reordering has to be made in all of them.
const char* const suffixes[] = { "_A", "_D", "_S", "_R", "_ratio_a", "_ratio_dr" };

// Gesture starts and ends of the six parameters.
struct GestureCount : Receiver
{
    explicit GestureCount (DrawingRig& rig)
    {
        for (int i = 0; i < 6; ++i)
            rig.param (juce::String (prefix) + suffixes[i])->get_float_value()._on_gesture_changed.connect (
                this, [this, i] (bool starting) { (starting ? starts : ends)[(size_t) i]++; });
    }
    // The connected callbacks capture this and write into the arrays, so they are disconnected
    // before those members go.
    ~GestureCount() override { disconnect_all(); }
    // Compares parameter by parameter, so an end sent to the wrong parameter does not make up for
    // a missing one.
    bool balanced() const { return starts == ends; }
    int total_starts() const { return std::accumulate (starts.begin(), starts.end(), 0); }

    std::array<int, 6> starts {}, ends {};
};

// 520 x 100 pixels, dot_size 0.1 and thick 0: margin 10, drawing area
// 500 x 80 from (10, 10); handles of 8 px, hit squares of 30 px.
struct EnvelopeFixture : ::testing::Test
{
    // The margin follows from the height, 0.1 x 100 = 10 px, which leaves 520 - 20 = 500 by 100 -
    // 20 = 80. The pixel positions in the tests hold for this size and these two settings.
    EnvelopeFixture()
    {
        display = std::make_unique<AnalogADSRWidget2> (rig.editor.get(), rig.model().get_param_registry(), prefix);
        display->dot_size = 0.1f;
        display->thick = 0.0f;
        display->setSize (520, 100);
    }

    void set (int param, float v) { rig.param (juce::String (prefix) + suffixes[param])->set_value01 (v); }
    float get (int param) const { return rig.param (juce::String (prefix) + suffixes[param])->get_value01(); }
    void set_all (float a, float d, float s, float r, float slew_a, float slew_dr)
    {
        const float values[] = { a, d, s, r, slew_a, slew_dr };
        for (int i = 0; i < 6; ++i)
            set (i, values[i]);
    }
    // Asks for the area and handle afresh on each call, so the result follows the parameter values
    // at that moment.
    juce::Point<float> centre (int id) { return display->get_handle_rect (display->drawing_area(), id).getCentre(); }

    // Declared before the display, so it is destroyed after it: the display is built on the rig's
    // editor and registry.
    DrawingRig rig;
    std::unique_ptr<AnalogADSRWidget2> display;
};

TEST_F (EnvelopeFixture, HandlesAtTheirShareOfTheWidth)
{
    display->skew = 0.5f;
    // Sustain 0.25 puts the decay and release handles at y = 10 + (1 - 0.25) x 80 = 70, while the
    // attack handle stays at the top edge. The release is measured from the right edge, so its
    // full 0.3 ends at a share of 0.7.
    set_all (1, 1, 0.25f, 1, 0.5f, 0.5f);
    const auto area = display->drawing_area();
    ASSERT_EQ (area, juce::Rectangle<float> (10, 10, 500, 80));

    struct Case { int id; float share; float y; };
    const Case cases[] = { { 1, 0.3f, 10 }, { 2, 0.6f, 70 }, { 3, 0.7f, 70 } };
    for (const auto& c : cases)
    {
        const auto r = display->get_handle_rect (area, c.id);
        EXPECT_NEAR ((r.getCentreX() - area.getX()) / area.getWidth(), c.share, 1.0e-5f) << c.id;
        EXPECT_NEAR (r.getCentreY(), c.y, 1.0e-4f) << c.id;
        EXPECT_NEAR (r.getWidth(), 8.0f, 1.0e-5f);
    }

    // Drawn: each handle's ring crosses the row through its centre twice.
    set_named_colour ("t_env_dot", juce::Colours::white);
    // With line and background transparent, the rings are all that can add coverage to a row.
    set_named_colour ("t_env_none", juce::Colours::transparentBlack);
    display->dot_clr.name = "t_env_dot";
    display->line_clr.name = "t_env_none";
    display->back_clr.name = "t_env_none";
    display->thick = 0.01f;   // 1 px rings; the margin grows to 11
    const auto image = test::render (*display);
    // The thicker ring has changed the margin, so area and handles are taken again. The pixels
    // move but the shares of the width must not.
    const auto drawn = display->drawing_area();
    for (const auto& c : cases)
    {
        const auto at = display->get_handle_rect (drawn, c.id).getCentre();
        EXPECT_NEAR ((at.x - drawn.getX()) / drawn.getWidth(), c.share, 1.0e-5f);
        const int y = juce::roundToInt (at.y);
        const int x = juce::roundToInt (at.x);
        // Two crossings of a 1 px ring add up to about 2. A filled dot would give about its width,
        // 8, and a missing one 0.
        EXPECT_NEAR (test::coverage_along_row (image, y, x - 8, x + 8), 2.0f, 0.6f) << c.id;
    }
    // Row 40 lies between the attack handle near the top and the other two near y 70, so anything
    // found here would come from the line or the background.
    EXPECT_EQ (test::coverage_along_row (image, 40, 0, 519), 0.0f);
}

TEST_F (EnvelopeFixture, DragsWriteTheirParametersUnderTheirNames)
{
    // Same order as suffixes, so the expected pairs can index both get() and the names.
    enum { A, D, S, R, SA, SDR };
    struct Case
    {
        const char* what;
        // A function and not a point, because the table is built before set_all() puts the handles
        // where the case needs them.
        std::function<juce::Point<float> (EnvelopeFixture&)> press;
        juce::Point<float> move;   // relative to the press; y absolute when absolute_y
        bool absolute_y;
        const char* undo_name;
        // Sustain reads from the absolute y: y 30 gives 1 - (30 - 10) / 80 = 0.75. A slew moves by
        // 0.25 for 16 px, the attack's upward in value when dragged down, the one of decay and
        // release the other way. Moving the release handle right shortens the release, 0.5 to 0.4
        // for 40 px.
        std::vector<std::pair<int, float>> expected;
        // Counts gesture starts over all six parameters: a handle that also moves the sustain
        // opens two.
        int gestures;
    };
    auto at_handle = [] (int id) { return [id] (EnvelopeFixture& f) { return f.centre (id); }; };
    auto at = [] (float x, float y) { return [x, y] (EnvelopeFixture&) { return juce::Point<float> (x, y); }; };

    // Attack, decay and release 0.5: handles near x 159, 309 and 360.
    const Case cases[] = {
        { "attack handle", at_handle (1), { 40, 0 }, false, "Change ADSR attack", { { A, 0.6f } }, 1 },
        { "decay handle", at_handle (2), { 40, 30 }, true, "Change ADSR decay and sustain level",
          { { D, 0.6f }, { S, 0.75f } }, 2 },
        { "release handle", at_handle (3), { 40, 70 }, true, "Change ADSR release and sustain level",
          { { R, 0.4f }, { S, 0.25f } }, 2 },
        { "left of the attack", at (50, 50), { 0, 16 }, false, "Change ADSR slew of attack", { { SA, 0.75f } }, 1 },
        { "between attack and decay", at (230, 50), { 0, 16 }, false, "Change ADSR slew of decay and release",
          { { SDR, 0.25f } }, 1 },
        { "right of the release", at (450, 80), { 0, -16 }, false, "Change ADSR slew of decay and release",
          { { SDR, 0.75f } }, 1 },
        { "between decay and release", at (335, 50), { 0, 30 }, true, "Change ADSR sustain level", { { S, 0.75f } }, 1 },
        { "beyond the area clamps", at_handle (2), { 2000, -300 }, true, "Change ADSR decay and sustain level",
          { { D, 1.0f }, { S, 1.0f } }, 2 },
        { "a release without a drag", at_handle (1), { 0, 0 }, false, "Change ADSR attack", { { A, 0.5f } }, 1 },
        { "the right button drags too", at (335, 50), { 0, 90 }, true, "Change ADSR sustain level", { { S, 0.0f } }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Parameters are set first, then the transactions are cleared and the counter connected,
        // so that the setup is not counted as part of the drag.
        set_all (0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
        rig.transactions.clear();
        GestureCount gestures (rig);

        Mouse mouse (*display);
        const auto press = c.press (*this);
        // The button is chosen by the text of the label, so rewording that case would turn it into
        // a left-button drag.
        const bool right = juce::String (c.what).contains ("right button");
        mouse.down (press, right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
        const auto to = c.absolute_y ? juce::Point<float> (press.x + c.move.x, c.move.y) : press + c.move;
        // A zero move sends no drag event at all. The press and release alone must still give one
        // named transaction and one gesture pair, with the value left at 0.5.
        if (c.move != juce::Point<float>())
            mouse.drag (to);
        mouse.up (to);

        EXPECT_EQ (rig.transactions, juce::StringArray (c.undo_name));
        for (const auto& [param, value] : c.expected)
            EXPECT_NEAR (get (param), value, 2.0e-3f) << suffixes[param];
        EXPECT_EQ (gestures.total_starts(), c.gestures);
        EXPECT_TRUE (gestures.balanced());
        EXPECT_EQ (rig.depth(), 0);
        EXPECT_EQ (display->drag_mode, 0);
    }
}

TEST_F (EnvelopeFixture, OverlappingHandlesGiveTheDecay)
{
    // A decay of 0 adds no width and a sustain of 1 is at the top, so handle 2 lands exactly on
    // handle 1.
    set_all (0, 0, 1, 0.5f, 0.5f, 0.5f);
    ASSERT_EQ (centre (1), centre (2));
    Mouse mouse (*display);
    mouse.click (centre (1));
    EXPECT_EQ (rig.transactions, juce::StringArray ("Change ADSR decay and sustain level"));
}

TEST_F (EnvelopeFixture, DragsCutShortEndWhatTheyBegan)
{
    set_all (0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
    auto mouse_source = juce::Desktop::getInstance().getMainMouseSource();

    // Destroyed mid-drag.
    {
        GestureCount gestures (rig);
        // A display of its own, since it has to be destroyed while the rig, the parameters and the
        // counter live on to be checked.
        auto doomed = std::make_unique<AnalogADSRWidget2> (rig.editor.get(), rig.model().get_param_registry(), prefix);
        doomed->dot_size = 0.1f;
        doomed->thick = 0.0f;
        doomed->setSize (520, 100);
        Mouse mouse (*doomed);
        mouse.down (doomed->get_handle_rect (doomed->drawing_area(), 3).getCentre());
        mouse.drag ({ 380, 20 });
        // The transaction is still open, with gestures on release and sustain. From here the
        // destructor has to close all three, as no mouse-up will come.
        EXPECT_EQ (rig.depth(), 1);
        EXPECT_EQ (gestures.total_starts(), 2);
        doomed.reset();
        EXPECT_EQ (rig.depth(), 0);
        EXPECT_TRUE (gestures.balanced());
        EXPECT_FALSE (mouse_source.isUnboundedMouseMovementEnabled());
    }

    // No drawing area, or parameters that are not there: no drag.
    const float sustain_before = get (2);
    AnalogADSRWidget2 missing (rig.editor.get(), rig.model().get_param_registry(), "no_such_adsr");
    missing.setSize (520, 100);
    for (auto* widget : { static_cast<AnalogADSRWidget2*> (display.get()), &missing })
    {
        // Width 20 is used up by the two 10 px margins of the fixture's display, and height 0
        // leaves nothing either. The full size is there for the widget without parameters.
        for (const auto size : { juce::Point<int> (20, 100), juce::Point<int> (520, 0), juce::Point<int> (520, 100) })
        {
            // The one pairing with both an area and parameters, where a drag could rightly begin.
            if (widget == display.get() && size == juce::Point<int> (520, 100))
                continue;
            widget->setSize (size.x, size.y);
            rig.transactions.clear();
            GestureCount gestures (rig);
            Mouse mouse (*widget);
            mouse.down ({ 10, 10 });
            mouse.drag ({ 15, 40 });
            mouse.up ({ 15, 40 });
            EXPECT_TRUE (rig.transactions.isEmpty()) << size.x << " x " << size.y;
            EXPECT_EQ (gestures.total_starts(), 0);
            EXPECT_EQ (rig.depth(), 0);
            // Painting has to cope with the same empty areas and absent parameters.
            test::render (*widget);
        }
    }
    EXPECT_EQ (get (2), sustain_before);
}

TEST_F (EnvelopeFixture, ABurstOfChangesIsOneUpdate)
{
    int updates = 0;
    Receiver listener;
    display->_on_adsr_changed.connect (&listener, [&] { ++updates; });
    // Lets updates still pending from the construction arrive before the count starts.
    test::pump_for (50);
    updates = 0;

    // A sub-preset or an undo sets all six at once.
    set_all (0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f);
    // Nothing is sent from inside the setters; the update comes later through the message loop.
    EXPECT_EQ (updates, 0);
    ASSERT_TRUE (test::pump_messages ([&] { return updates > 0; }, 2000));
    // The wait above stops at the first update, so a second one needs this extra time to show up
    // in the count.
    test::pump_for (60);
    EXPECT_EQ (updates, 1);

    // A host change on another thread arrives too.
    updates = 0;
    // The cast is to a reference, so a value of another type throws std::bad_cast here instead of
    // giving null.
    auto* host = dynamic_cast<HostParameter&> (rig.param ("z00_main_adsr_S")->get_float_value()).get_parameter();
    ASSERT_NE (host, nullptr);
    std::thread host_thread ([host] {
        juce::AudioProcessorParameter& p = *host;
        p.setValue (0.9f);
        // In JUCE setValue() alone tells no listener, so the notification is sent as a separate
        // call, also from this thread.
        p.sendValueChangedMessageToListeners (0.9f);
    });
    // Joined before the messages are pumped, so the change is complete by then and only its
    // delivery is being waited for.
    host_thread.join();
    ASSERT_TRUE (test::pump_messages ([&] { return updates > 0; }, 2000));
    test::pump_for (60);
    EXPECT_EQ (updates, 1);
    // The callback refers to the local counter, while the display lives on until the fixture is
    // torn down.
    listener.disconnect_all();
}

} // namespace
} // namespace vlmk
