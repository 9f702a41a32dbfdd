// The iris of oscillator 1 and its position hands: the paths a build draws
// (same jitter every time, strokes and petals per layer, bad envelopes), the
// layer colours, deferral while hidden, and the position drag and reset as
// undo steps on the real "osc1_pos".
#include "ui/widgets/iris_displays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "params/float_value.h"
#include "samples/nmf_set.h"
#include "state/undo.h"
#include "value_widget_rig.h"
#include "widget_rig.h"

namespace vlmk {
namespace {

// A display whose "on screen" the test decides.
struct TestIris : IrisDisplay
{
    explicit TestIris (std::shared_ptr<ParamRegistry> registry) : IrisDisplay (nullptr, std::move (registry)) {}
    // Takes the place of the real visibility check, so builds run without a window and a test can
    // hide the display by clearing the flag.
    bool is_display_showing() const override { return showing; }
    bool showing = true;
};

// A fill of -1 selects the sine envelopes. NaN compares unequal to -1, so it is written into the
// samples as it is, and a length of 0 gives layers with empty envelopes.
std::shared_ptr<IrisInfo> make_info (int kind, int length, float fill = -1.0f)
{
    auto info = std::make_shared<IrisInfo>();
    info->kind = kind;
    info->name = "bells";
    const juce::uint32 colours[] = { 0xff3366ccu, 0xffcc6633u, 0xff33cc66u, 0xffcccc33u };
    for (int i = 0; i < 4; ++i)
    {
        IrisInfo::Layer layer;
        layer.colour = static_cast<int> (colours[i]);
        for (int k = 0; k < length; ++k)
        {
            // Runs between 0 and 1, and layer i has i + 1 times the base frequency, so the four
            // layers differ in shape.
            const float v = fill != -1.0f ? fill : 0.5f + 0.5f * std::sin (0.05f * static_cast<float> (k * (i + 1)));
            layer.envelope.add (v);
            layer.smoothed.add (v * 0.5f);
        }
        info->layers.add (layer);
    }
    return info;
}

// Each stroke or petal begins with one start element, so counting those gives the number drawn,
// even where a stroke has no length.
int count_sub_paths (const juce::Path& path)
{
    int n = 0;
    for (juce::Path::Iterator it (path); it.next();)
        n += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
    return n;
}

// Calls paint() directly on a cleared image, so the result holds what the current paths and
// colours give, with no timer tick in between.
juce::Image draw (IrisDisplay& iris)
{
    juce::Image image (juce::Image::ARGB, iris.getWidth(), iris.getHeight(), true);
    juce::Graphics g (image);
    iris.paint (g);
    return image;
}

using test::same_pixels;

TEST (IrisDisplay, StrokesAndPetalsPerLayer)
{
    test::ValueWidgetRig rig;
    const auto registry = rig.model().get_param_registry();
    // kind, lines -> subpaths per layer: 0, 1, ... for strokes; 0, 3, ... for petals.
    struct Case { int kind; float lines; int expected; };
    // Strokes are never fewer than 2, which is also what -7 and NaN end up as, and never more than
    // max_lines. Petals take every third index: 0, 3, ... 399 makes 134 out of 400, and the raised
    // minimum of 2 leaves just index 0, hence 1.
    const Case cases[] = {
        { 1, 400.0f, 400 }, { 2, 400.0f, 134 }, { 1, 1.0f, 2 }, { 1, -7.0f, 2 },
        { 2, 1.0f, 1 },     { 1, 1.0e9f, IrisDisplay::max_lines }, { 1, std::numeric_limits<float>::quiet_NaN(), 2 },
    };
    for (const auto& c : cases)
    {
        TestIris iris (registry);
        iris.lines = c.lines;
        iris.set_source (make_info (c.kind, 300));
        iris.setBounds (0, 0, 120, 100);
        // No tick has been called, so source and size alone must have led to the build.
        EXPECT_FALSE (iris.dirty) << c.lines;
        for (const auto& path : iris.paths)
            EXPECT_EQ (count_sub_paths (path), c.expected) << c.kind << " " << c.lines;
        // NaN in the line count must not reach the coordinates, where it would spoil the whole
        // path.
        for (const auto& path : iris.paths)
            for (juce::Path::Iterator it (path); it.next();)
                ASSERT_TRUE (std::isfinite (it.x1) && std::isfinite (it.y1));
    }
}

TEST (IrisDisplay, TwoBuildsDrawTheSameImage)
{
    test::ValueWidgetRig rig;
    const auto registry = rig.model().get_param_registry();
    for (const int kind : { 1, 2 })
    {
        const auto info = make_info (kind, 500);
        TestIris a (registry), b (registry);
        for (auto* iris : { &a, &b })
        {
            iris->set_source (info);
            iris->colours.layer_weights = { 1.0f, 0.5f, 0.2f, 0.0f };
            // Weights do not act by themselves: the colours used for painting are worked out from
            // them by this call.
            iris->colours.update_layer_colours();
            iris->setBounds (0, 0, 160, 160);
        }
        const auto first = draw (a);
        EXPECT_TRUE (same_pixels (first, draw (b))) << kind;
        // A random generator that simply ran on from the first build would pass the comparison of
        // two displays but fail here.
        a.build_paths();   // a rebuild on the same display draws the same jitter
        EXPECT_TRUE (same_pixels (first, draw (a))) << kind;
        // Two blank images would also be equal, so this asks for some paint 50 px above or right
        // of the centre.
        EXPECT_GT (first.getPixelAt (80, 80 - 50).getAlpha() + first.getPixelAt (80 + 50, 80).getAlpha(), 0) << kind;
    }
}

TEST (IrisDisplay, StrokesRunFromTheInnerRadiusByTheShapedEnvelope)
{
    test::ValueWidgetRig rig;
    TestIris iris (rig.model().get_param_registry());
    // Both jitters are switched off so that the end points can be calculated.
    iris.r_rnd = 0.0f;
    iris.p_rnd = 0.0f;
    iris.ri = 0.2f;
    iris.ro = 0.7f;
    // With 5 lines the angle step is a quarter turn, so strokes 0 to 3 point up, right, down and
    // left, and stroke 4 falls on stroke 0 again.
    iris.lines = 5.0f;
    iris.set_source (make_info (1, 9, 1.0f));   // full envelope: out to ro
    iris.setBounds (0, 0, 200, 100);            // cx 100, cy 50: radii in half heights
    // Layer 0, stroke 0 at twelve o'clock: from y = 50 - 0.2 x 50 to 50 - 0.7 x 50
    // (the polynomial cosine is 0.9975 at its peak).
    juce::Path::Iterator it (iris.paths[0]);
    ASSERT_TRUE (it.next());
    EXPECT_NEAR (it.x1, 100.0f, 0.3f);
    // With the peak of 0.9975 this is really 50 - 10 x 0.9975 = 40.03, and the outer end 15.09;
    // the tolerance of 0.3 covers both.
    EXPECT_NEAR (it.y1, 40.0f, 0.3f);
    ASSERT_TRUE (it.next());
    EXPECT_NEAR (it.y1, 15.0f, 0.3f);
    // Stroke 1 a quarter turn on: three o'clock, x = 100 + r x 50.
    ASSERT_TRUE (it.next());
    // The next element starts stroke 1, at 100 + 0.2 x 50 = 110. The half height is the unit for x
    // as well, so the wide bounds do not stretch the circle.
    EXPECT_NEAR (it.x1, 110.0f, 0.3f);
    EXPECT_NEAR (it.y1, 50.0f, 0.3f);

    // An empty envelope, or one of NaN, reads 0: every stroke stays at ri.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& info : { make_info (1, 0), make_info (1, 9, nan) })
    {
        iris.set_source (info);
        // Called outright, so the check does not depend on when a new source would lead to a
        // rebuild.
        iris.build_paths();
        // The strokes must stay in the path although they have shrunk to points, or the count
        // would drop.
        ASSERT_EQ (count_sub_paths (iris.paths[0]), 5);
        const auto bounds = iris.paths[0].getBounds();
        // Points at ri on all four sides span 2 x 0.2 x 50 = 20 px.
        EXPECT_NEAR (bounds.getWidth(), 20.0f, 0.1f);
        EXPECT_NEAR (bounds.getHeight(), 20.0f, 0.1f);
    }
}

TEST (IrisDisplay, HiddenDisplayDefersItsBuild)
{
    test::ValueWidgetRig rig;
    TestIris iris (rig.model().get_param_registry());
    // Hidden before it gets source or size, as either could otherwise start the build.
    iris.showing = false;
    iris.set_source (make_info (1, 100));
    iris.setBounds (0, 0, 100, 100);
    EXPECT_TRUE (iris.deferred);
    EXPECT_TRUE (iris.dirty);
    EXPECT_TRUE (iris.paths[0].isEmpty());
    // A tick while hidden must neither build nor drop the request.
    iris.timerCallback();
    EXPECT_TRUE (iris.paths[0].isEmpty());

    iris.showing = true;
    // Coming back on screen is noticed by the timer: the first tick that finds the display showing
    // does the deferred build.
    iris.timerCallback();
    EXPECT_FALSE (iris.deferred);
    EXPECT_FALSE (iris.dirty);
    // The test sets no line count, so 400 is the display's own default.
    EXPECT_EQ (count_sub_paths (iris.paths[0]), 400);

    // A changed key rebuilds at the next tick; without a source it waits.
    iris.lines = 10.0f;
    // The field is written directly, without any notification; the tick has to find the difference
    // by itself.
    iris.timerCallback();
    EXPECT_EQ (count_sub_paths (iris.paths[0]), 10);
    iris.set_source (nullptr);
    iris.timerCallback();
    // The request stays open without a source, so a later one can still be built.
    EXPECT_TRUE (iris.dirty);
}

TEST (IrisColours, LayerAlphaFollowsWeightSquared)
{
    // Alpha 128 x (weight x g + 0.05), where the stored weight holds one g.
    struct Case { float weight; float g; int alpha; };
    // Worked through: 128 x (0.5 x 0.5 + 0.05) = 38.4 gives 38, and 128 x 1.05 = 134.4 gives 134.
    // With weight or g at 0 the 0.05 remains, 6.4 giving 6, so a layer does not vanish entirely.
    const Case cases[] = { { 0.0f, 1.0f, 6 }, { 1.0f, 1.0f, 134 }, { 0.5f, 0.5f, 38 }, { 1.0f, 0.0f, 6 } };
    for (const auto& c : cases)
    {
        IrisColours colours;
        colours.base_colours = { 0xff3366cc, 0xff3366cc, 0xff3366cc, 0xff3366cc };
        colours.layer_weights = { c.weight, c.weight, c.weight, c.weight };
        colours.g = c.g;
        colours.update_layer_colours();
        // The update uses up the flag, so a later true means a new change.
        EXPECT_FALSE (colours.changed);
        for (const auto argb : colours.layer_colours)
            EXPECT_EQ (juce::Colour (argb).getAlpha(), c.alpha) << c.weight << " " << c.g;
    }
}

TEST (IrisColours, HueMovesTowardTheTimbreColours)
{
    const juce::Colour blue (0xff3366cc), red (0xffcc3333);
    EXPECT_EQ (iris_hue_toward (blue, red, 0.0f), blue);
    // The full amount takes over the hue alone; saturation and brightness remain those of the
    // first colour.
    const auto full = iris_hue_toward (blue, red, 1.0f);
    EXPECT_NEAR (full.getHue(), red.getHue(), 0.01f);
    EXPECT_NEAR (full.getSaturation(), blue.getSaturation(), 0.01f);
    EXPECT_NEAR (full.getBrightness(), blue.getBrightness(), 0.01f);

    // Saw fully up turns a blue layer toward the saw colour.
    set_named_colour ("saw_clr", red);
    IrisColours colours;
    colours.base_colours = { blue.getARGB(), blue.getARGB(), blue.getARGB(), blue.getARGB() };
    colours.update_layer_colours();
    const float before = juce::Colour (colours.layer_colours[0]).getHue();
    colours.saw = 1.0f;
    colours.update_layer_colours();
    const float after = juce::Colour (colours.layer_colours[0]).getHue();
    const auto distance = [&] (float hue)
    {
        const float d = std::abs (hue - red.getHue());
        // Hue is a circle from 0 to 1: 0.95 is 0.05 away from a red at 0, not 0.95.
        return std::min (d, 1.0f - d);   // hues wrap
    };
    // Compares distances instead of asking for the saw hue itself, so the layer may stop short of
    // it as long as it gets more than halfway.
    EXPECT_LT (distance (after), 0.5f * distance (before));
    // Named colours are shared by the whole program, so the defaults are put back for the tests
    // that follow.
    load_default_named_colours();
}

TEST (IrisColourUpdater, FollowsTheOscillatorsParameters)
{
    test::ValueWidgetRig rig;
    IrisColours colours;
    IrisColourUpdater updater (rig.model().get_param_registry().get(), &colours);
    rig.param ("osc1_p0")->set_value01 (0.75f);
    rig.param ("osc1_gain")->set_value01 (1.0f);
    // Cleared by hand so that a true below can only come from the update.
    colours.changed = false;
    updater.update();
    EXPECT_TRUE (colours.changed);
    EXPECT_FLOAT_EQ (colours.saw, 0.75f);
    EXPECT_FLOAT_EQ (colours.g, 1.0f);
    colours.changed = false;
    updater.update();
    // The flag has to stay down when the values are the same, or whoever watches it would recolour
    // on every update.
    EXPECT_FALSE (colours.changed) << "nothing moved";

    // Without a registry every parameter reads 0.
    IrisColours lone;
    IrisColourUpdater without (nullptr, &lone);
    without.update();
    // Gain 0 does not mean g 0: a base of 0.3 x 1.3 = 0.39 is left.
    EXPECT_FLOAT_EQ (lone.g, juce::jlimit (0.0f, 1.0f, 0.3f * 1.3f));
    EXPECT_EQ (without.read_smooth(), 0.0f);
}

TEST (IrisPosDisplay, HandsAtThePlayPositions)
{
    set_named_colour ("pos_bar", juce::Colour (0xff00ff00));
    set_named_colour ("pos_bar_v2", juce::Colour (0xffff00ff));
    // Positions are turns clockwise from the top, so 0.25 points to three o'clock. The -1 stands
    // for an idle voice and must not be clamped to 0, which would draw a hand at twelve o'clock.
    juce::Array<float> positions { 0.25f, -1.0f };
    // The callback reads the local array by reference, so assigning to it changes what the next
    // tick fetches.
    IrisPosDisplay hands (nullptr, [&] (juce::Array<float>& out) { out.addArray (positions); }, nullptr, nullptr);
    hands.setBounds (0, 0, 100, 100);
    hands.timerCallback();
    for (const int mode : { 1, 2 })
    {
        // No tick follows the change of mode, so the colour must be picked while painting.
        hands.mode = mode;
        const auto image = test::render (hands);
        const auto expected = mode == 2 ? 0xffff00ffu : 0xff00ff00u;
        EXPECT_EQ (image.getPixelAt (80, 50).getARGB(), expected) << "three o'clock";
        EXPECT_EQ (image.getPixelAt (50, 20).getARGB(), 0u) << "no hand for an idle voice";
    }
    positions = { std::numeric_limits<float>::quiet_NaN() };
    hands.timerCallback();
    // NaN must fall out like an idle voice, with nothing left of the hand drawn before.
    EXPECT_EQ (test::render (hands).getPixelAt (80, 50).getARGB(), 0u);
    load_default_named_colours();
}

struct PosRig
{
    // Members are built in the order they are declared, and each one here uses those above it. The
    // display comes last and so is destroyed first, while parameter, undo and record still exist.
    PosRig()
        : param (rig.param ("osc1_pos")),
          record (rig.undo(), param->get_float_value()),
          hands (std::make_unique<IrisPosDisplay> (rig.editor.get(), [] (juce::Array<float>&) {}, param,
                                                   &rig.undo()))
    {
        hands->setBounds (0, 0, 100, 100);
    }

    void press (float y, juce::ModifierKeys mods = test::left_button)
    {
        // Kept so that the later drag and release events can carry the point where the press
        // happened.
        down_y = y;
        hands->mouseDown (test::mouse_event (*hands, { 50, y }, mods, { 50, y }));
    }
    void drag (float y) { hands->mouseDrag (test::mouse_event (*hands, { 50, y }, test::left_button, { 50, down_y })); }
    void release (float y) { hands->mouseUp (test::mouse_event (*hands, { 50, y }, {}, { 50, down_y })); }
    float value() const { return param->get_float_value().get_value01(); }

    test::ValueWidgetRig rig;
    std::shared_ptr<PluginParam> param;
    test::EditRecord record;
    std::unique_ptr<IrisPosDisplay> hands;
    float down_y = 0.0f;
};

TEST (IrisPosDisplay, DragIsOneGestureInOneUndoStep)
{
    PosRig r;
    r.param->get_float_value().set_value01 (0.0f);
    r.record.transactions.clear();
    r.press (90.0f);
    r.drag (60.0f);
    // The full range takes 70 px of the 100 px height, so 90 to 60 gives 30 / 70 = 0.43. The
    // distance counts from the press, not from the previous drag event.
    EXPECT_NEAR (r.value(), 30.0f / 70.0f, 1.0e-5f);
    r.drag (20.0f);   // 70 % of the height up: the whole range
    EXPECT_FLOAT_EQ (r.value(), 1.0f);
    // 85 px up is more than the range needs and holds at 1.
    r.drag (5.0f);
    EXPECT_FLOAT_EQ (r.value(), 1.0f);
    r.release (5.0f);
    // Three drag events, yet one transaction and one gesture pair, so a single undo takes back the
    // whole movement.
    EXPECT_EQ (r.record.transactions, juce::StringArray ("Change IRIS-position."));
    EXPECT_EQ (r.record.gesture_starts, 1);
    EXPECT_EQ (r.record.gesture_ends, 1);
    EXPECT_FALSE (r.hands->is_dragging());

    // Down from the start below 0 holds at 0.
    r.press (10.0f);
    r.drag (99.0f);
    // Below the component's lower edge, where a drag still delivers events.
    r.drag (200.0f);
    EXPECT_FLOAT_EQ (r.value(), 0.0f);
    r.release (200.0f);
    EXPECT_EQ (r.record.gesture_ends, 2);
}

TEST (IrisPosDisplay, RightPressAndDoubleClick)
{
    PosRig r;
    r.param->get_float_value().set_value01 (0.6f);
    r.record.transactions.clear();
    r.press (50.0f, test::right_button);
    EXPECT_FALSE (r.hands->is_dragging());
    // Without a drag under way, a move event must change nothing, even though it reports the left
    // button.
    r.drag (0.0f);
    EXPECT_FLOAT_EQ (r.value(), 0.6f);
    EXPECT_TRUE (r.record.transactions.isEmpty());

    // A double click comes after a press and release: an empty change step,
    // then the reset.
    r.press (50.0f);
    r.release (50.0f);
    r.hands->mouseDoubleClick (test::mouse_event (*r.hands, { 50, 50 }, test::left_button, { 50, 50 }, 2));
    EXPECT_EQ (r.record.transactions, juce::StringArray ({ "Change IRIS-position.", "Reset IRIS-position." }));
    // Compared with the parameter's own default, so the test keeps working if that default
    // changes.
    EXPECT_FLOAT_EQ (r.value(), r.param->get_float_value().get_default_value01());
}

TEST (IrisPosDisplay, DestroyedMidDragEndsItsGesture)
{
    PosRig r;
    r.press (50.0f);
    r.drag (40.0f);
    ASSERT_TRUE (r.hands->is_dragging());
    // No mouse-up follows, so the destructor has to end the gesture and give the mouse back its
    // normal bounds.
    r.hands.reset();
    EXPECT_EQ (r.record.gesture_starts, 1);
    EXPECT_EQ (r.record.gesture_ends, 1);
    EXPECT_FALSE (juce::Desktop::getInstance().getMainMouseSource().isUnboundedMouseMovementEnabled());

    // Without a position parameter the mouse does nothing.
    IrisPosDisplay lone (nullptr, nullptr, nullptr, nullptr);
    lone.setBounds (0, 0, 10, 10);
    lone.mouseDown (test::mouse_event (lone, { 5, 5 }, test::left_button, { 5, 5 }));
    EXPECT_FALSE (lone.is_dragging());
}

} // namespace
} // namespace vlmk
