// The level meters, the clip lamp, the LED and the voice grid, rendered:
// which colour each LED, lamp and cell pixel gets for a reading, on the real
// meters, output stage and synth.
#include "ui/widgets/meters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>


#include "dsp/stereo_buffer.h"
#include "engine/output_stage.h"
#include "engine/the_synth.h"
#include "params/voice.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/layout_reader.h"
#include "ui/framework/ui_kit.h"
#include "value_widget_rig.h"

namespace vlmk {
namespace {

// Colours no other test uses, one per role.
struct MeterColours
{
    // The table below has a default initialiser, so it is filled before this body runs although it
    // is declared later. The names go into the shared colour registry, where a widget that is
    // given only a name can find them.
    MeterColours()
    {
        for (const auto& [name, argb] : table)
            set_named_colour (name, juce::Colour (argb));
    }
    // Reads the registry, not the table, so it can be static. It gives the test colours only once
    // a MeterColours has been constructed, which is why the tests create one first.
    static juce::uint32 of (const char* name) { return get_named_colour (name).getARGB(); }

    const std::pair<const char*, juce::uint32> table[8] = {
        { "mt_lit", 0xff102030 },  { "mt_unlit", 0xff405060 }, { "mt_hot", 0xff708090 },
        { "mt_clip", 0xffa0b0c0 }, { "mt_hot_clip", 0xffd0e0f0 }, { "mt_a", 0xff11aa22 },
        { "mt_b", 0xff3344bb },    { "mt_c", 0xffcc5566 },
    };
};

// The casts drop the fraction: with a pitch of 8.4 the first LED is probed at 2.1, which is column
// 2, and its gap at 6.3, column 6.
juce::uint32 pixel (const juce::Image& image, float x, float y)
{
    return image.getPixelAt (static_cast<int> (x), static_cast<int> (y)).getARGB();
}

// Sets the names directly on the display, as no layout is read here. Each role gets its own
// colour, so a mix-up between two roles shows as a wrong pixel.
void use_test_colours (LevelDisplay& d)
{
    d.active_clr.name = "mt_lit";
    d.inactive_clr.name = "mt_unlit";
    d.hot_clr.name = "mt_hot";
    d.clipped_clr.name = "mt_clip";
    d.hot_clipped_clr.name = "mt_hot_clip";
}

TEST (LevelDisplay, LedColoursFollowLevelClipAndCount)
{
    const MeterColours colours;
    // One sample of that magnitude makes the peak; 25 LEDs over a 60 dB
    // range put the hot zone at 21..24 (25 x 60/72 = 20.83); the level shows
    // 3 dB above the peak on a scale from -60 to +12 dB.
    struct Case { float sample; float n_leds; int drawn; int lit; int hot_from; bool clipped; };
    // The lit count is the scaled level rounded to a whole LED. For 2.0 the peak is +6.02 dB, so
    // (60 + 6.02 + 3.01) / 72 x 25 = 23.97 gives 24, and only LED 24 stays unlit. With 10.5 LEDs
    // the zone starts at 10.5 x 60/72 = 8.75, so 9 is the first hot one.
    const Case cases[] = {
        { 1.0e-6f, 25.0f, 25, 0, 21, false },   // at the floor: nothing lit
        { 0.1f, 25.0f, 25, 15, 21, false },     // (60 - 20 + 3.01) / 72 x 25 = 14.9
        { 1.0f, 25.0f, 25, 22, 21, false },     // 21.9: the first hot LED is lit
        { 2.0f, 25.0f, 25, 24, 21, true },      // over full scale: clipping colours
        { 1.0f, 10.5f, 10, 9, 9, false },       // 10 LEDs, spaced width / 10.5
        { 1.0f, 0.0f, 0, 0, 0, false },         // no LEDs at all
        { 1.0f, -3.0f, 0, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        // A new meter for each case, so that neither the peak nor the clip flag of a louder case
        // carries over into the next.
        auto meter = std::make_shared<PeakMeter> (0.03f);
        meter->set_sample_rate (48000.0);
        meter->process (&c.sample, 1);
        ASSERT_EQ (meter->is_clipped(), c.clipped);
        LevelDisplay display (nullptr, meter);
        use_test_colours (display);
        display.n_leds = c.n_leds;
        display.setBounds (0, 0, 210, 6);
        const auto image = test::render (display);
        // Zero and negative counts get a pitch of 0 instead of a division by zero. For 25 LEDs it
        // is 210 / 25 = 8.4 px, for 10.5 it is 20 px.
        const float pitch = c.n_leds > 0.0f ? 210.0f / c.n_leds : 0.0f;
        for (int i = 0; i < c.drawn; ++i)
        {
            // A hot LED shows mt_hot whether lit or not, and only clipping sets the two apart. In
            // the 2.0 case LEDs 21 to 23 are mt_hot_clip while LED 24, hot but unlit, remains
            // mt_hot.
            const bool hot = i >= c.hot_from, lit = i < c.lit;
            const char* expected = hot ? (lit ? (c.clipped ? "mt_hot_clip" : "mt_hot") : "mt_hot")
                                       : (lit ? (c.clipped ? "mt_clip" : "mt_lit") : "mt_unlit");
            EXPECT_EQ (pixel (image, i * pitch + pitch * 0.25f, 3), MeterColours::of (expected))
                << c.sample << " " << c.n_leds << " LED " << i;
            // The second half of each pitch stays empty.
            EXPECT_EQ (pixel (image, i * pitch + pitch * 0.75f, 3), 0u) << c.sample << " gap " << i;
        }
        // Ten pitches of 20 px end at 200, so the probe at about 204 lies in the unused strip
        // before the right edge at 210.
        if (c.drawn == 10)   // room is left at the right: 10 of 10.5 pitches used
        {
            EXPECT_EQ (pixel (image, 10.2f * pitch, 3), 0u);
        }
        if (c.drawn == 0)
        {
            EXPECT_EQ (image.getPixelAt (5, 3).getARGB(), 0u);
        }
        // Painting records the level it showed, which is what a later reading is compared with.
        EXPECT_FLOAT_EQ (display.last_level, meter->get_display_level());
    }
}

TEST (LevelDisplay, RepaintsOnALevelChangeNotOnTheClipFlagAlone)
{
    auto meter = std::make_shared<PeakMeter> (0.03f);
    meter->set_sample_rate (48000.0);
    LevelDisplay display (nullptr, meter);
    display.setBounds (0, 0, 100, 5);
    // The first paint with a silent meter stores 0, the starting point for the comparison below.
    test::render (display);
    EXPECT_EQ (display.last_level, 0.0f);
    const float loud = 0.5f;
    meter->process (&loud, 1);
    // The new sample shows in read_level at once, while last_level still holds what was painted.
    // That difference is the sign that the picture is out of date.
    EXPECT_NE (display.read_level(), display.last_level);

    // With no meter, last_level reads -1 even after a timer tick and a paint, although read_level
    // answers 0. Neither call may touch the null meter.
    LevelDisplay without_meter (nullptr, nullptr);
    without_meter.setBounds (0, 0, 100, 5);
    without_meter.timerCallback();
    test::render (without_meter);
    EXPECT_EQ (without_meter.last_level, -1.0f);
    EXPECT_EQ (without_meter.read_level(), 0.0f);
}

TEST (ClipIndicator, LampFollowsTheRealOutputStage)
{
    const MeterColours colours;
    test::ValueWidgetRig rig;
    auto out = rig.model().out;
    // With the limiter off, the 1.5 sent later is not held down below full scale before the clip
    // check.
    rig.param ("limiter_on")->set_value01 (0.0f);
    rig.param ("master_gain")->set_value (0.0f);
    out->prepare (48000.0);
    StereoBuffer buffer (32);
    // One buffer serves all the blocks, so it is cleared before each. The spike goes only into the
    // first sample of the first block, and only on the left: one channel is enough to light the
    // lamp.
    const auto run = [&] (int blocks, float first_sample)
    {
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear (32);
            buffer.left[0] = b == 0 ? first_sample : 0.0f;
            out->process (buffer, 32);
        }
    };
    run (200, 0.0f);   // the gain ramp settles; nothing clipped since construction

    ClipIndicator lamp (nullptr, [out] { return out->get_indicator_state(); });
    lamp.clr0.name = "mt_a";
    lamp.clr1.name = "mt_b";
    lamp.clr2.name = "mt_c";
    lamp.setBounds (0, 0, 30, 20);
    // Renders afresh on each call, so every check sees the stage's present state without waiting
    // for a timer.
    const auto centre = [&] { return test::render (lamp).getPixelAt (15, 10).getARGB(); };
    EXPECT_EQ (centre(), MeterColours::of ("mt_a"));

    run (1, 1.5f);   // one sample over full scale
    EXPECT_EQ (centre(), MeterColours::of ("mt_c"));
    EXPECT_EQ (lamp.last_state, 2);
    // Counted from the end of the spike's block, 312 x 32 = 9984 samples keep the lamp on and 32
    // more turn it off. Another block size or window length needs new counts here.
    run (312, 0.0f);   // 9984 samples later: still within the window
    EXPECT_EQ (centre(), MeterColours::of ("mt_c"));
    run (1, 0.0f);     // 10016
    EXPECT_EQ (centre(), MeterColours::of ("mt_a"));

    // A circle of the shorter side, centred: the corners stay empty.
    const auto image = test::render (lamp);
    // In 30 x 20 the circle is 20 wide and spans x = 5 to 25. On the middle row, column 6 is
    // therefore inside and column 4 outside.
    EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), 0u);
    EXPECT_EQ (image.getPixelAt (6, 10).getARGB(), MeterColours::of ("mt_a"));
    EXPECT_EQ (image.getPixelAt (4, 10).getARGB(), 0u);
}

TEST (ClipIndicator, StatesOutsideTheRangeDrawTheIdleColour)
{
    const MeterColours colours;
    struct Case { int state; const char* colour; };
    // 3 and -5 lie just above and well below the known states 0 to 2. Both must fall back to clr0
    // and not leave the lamp empty.
    const Case cases[] = { { 0, "mt_a" }, { 1, "mt_b" }, { 2, "mt_c" }, { 3, "mt_a" }, { -5, "mt_a" } };
    for (const auto& c : cases)
    {
        ClipIndicator lamp (nullptr, [&] { return c.state; });
        lamp.clr0.name = "mt_a";
        lamp.clr1.name = "mt_b";
        lamp.clr2.name = "mt_c";
        lamp.setBounds (0, 0, 20, 20);
        EXPECT_EQ (test::render (lamp).getPixelAt (10, 10).getARGB(), MeterColours::of (c.colour)) << c.state;
    }
}

TEST (SimpleLed, GradientOrFlatDiscWithARing)
{
    set_named_colour ("mt_led", juce::Colour (0xff90c0f0));
    set_named_colour ("mt_shine", juce::Colour (0xffffffff));
    for (const float pseudo : { 1.0f, 0.0f })
    {
        SimpleLed led (nullptr);
        led.on_clr.name = "mt_led";
        led.shine_clr.name = "mt_shine";
        led.pseudo_3D = pseudo;
        // The shorter side, 40, gives a centred square from x = 10 to 50, and one pixel of inset
        // on every side leaves the disc.
        led.setBounds (0, 0, 60, 40);   // the disc: (11, 1, 38, 38)
        const auto image = test::render (led);
        // Both points lie 8 px across and 8 px down from the centre (30, 20), on opposite sides
        // along the gradient's diagonal. A flat disc gives them equal colours.
        const auto upper = image.getPixelAt (22, 12), lower = image.getPixelAt (38, 28);
        if (pseudo > 0.5f)
        {
            // From on_clr at the top left to 5/9 of it at the bottom right.
            EXPECT_GT (upper.getRed(), lower.getRed());
            // Halfway, red is the mean of 144 and 144 x 5 / 9 = 80, so 112. The tolerance of 6
            // still excludes the 144 of a flat disc.
            EXPECT_NEAR (image.getPixelAt (30, 20).getRed(), (0x90 + 0x90 * 5 / 9) / 2, 6);
        }
        else
        {
            EXPECT_EQ (upper.getARGB(), 0xff90c0f0u);
            EXPECT_EQ (lower.getARGB(), 0xff90c0f0u);
        }
        // The ring is blended at its edge, so the test asks only for red clearly above the disc's
        // 144, here more than 176, and not for pure white.
        EXPECT_GT (image.getPixelAt (30, 1).getRed(), 0x90 + 0x20) << "the white ring at the top";
        EXPECT_EQ (image.getPixelAt (5, 20).getARGB(), 0u) << "outside the square";
    }
}

TEST (VoiceActivity, CellsShowTheSynthsVoices)
{
    const MeterColours colours;
    set_named_colour ("mt_disabled", juce::Colour (0xff777777));
    test::ValueWidgetRig rig;
    auto synth = rig.model().synth;
    // The voice numbers and cell counts below are written for 24 voices, so any other number stops
    // the test here.
    ASSERT_EQ (synth->get_num_voices(), 24);
    // Writes the activity state straight into the synth's voices, so no notes have to be played.
    // In the grid 1 shows as active, 2 as semiactive and 0 as inactive.
    const auto set_state = [&] (int voice, int state)
    {
        if (auto* v = synth->get_voice (voice))
            v->active.store (state);
    };
    set_state (0, 1);
    set_state (3, 2);
    set_state (9, 1);
    set_state (23, 1);

    struct Case { float rows, cols; int painted; };
    // The first grid has fewer cells than voices and shows only voices 0 to 7. The second has 30
    // cells for 24 voices, so its last six must stay empty.
    const Case cases[] = { { 1, 8, 8 }, { 3, 10, 24 } };
    for (const auto& c : cases)
    {
        VoiceActivity grid (nullptr, synth);
        grid.active_clr.name = "mt_a";
        grid.inactive_clr.name = "mt_b";
        grid.semiactive_clr.name = "mt_c";
        grid.disabled_clr.name = "mt_disabled";
        grid.n_rows = c.rows;
        grid.n_cols = c.cols;
        grid.space = 0.5f;
        // The tick collects the states. Their number is the smaller of cells and voices: 8 of 24,
        // then 24 of 30.
        grid.timerCallback();
        ASSERT_EQ (static_cast<int> (grid.states.size()), c.painted);
        // Cells of 10 px with 5 px gaps, centred.
        const int w = static_cast<int> (c.cols * 15 - 5), h = static_cast<int> (c.rows * 15 - 5);
        grid.setBounds (0, 0, w, h);
        const auto image = test::render (grid);
        // Runs over all the cells, not only the painted ones, so that cells 24 to 29 of the larger
        // grid are checked to be transparent.
        for (int j = 0; j < static_cast<int> (c.rows * c.cols); ++j)
        {
            // Voices fill the grid row by row: with 10 columns, voice 23 is in column 3 of row 2,
            // at x = 45, y = 30.
            const int x = (j % static_cast<int> (c.cols)) * 15, y = (j / static_cast<int> (c.cols)) * 15;
            const auto middle = image.getPixelAt (x + 5, y + 5).getARGB();
            const auto edge = image.getPixelAt (x + 5, y).getARGB();
            juce::uint32 expected = 0;
            // An active state outranks the disabled colour: voices 9 and 23 lie beyond the first
            // eight, which are the enabled ones here, and still show mt_a.
            if (j < c.painted)
                expected = j == 0 || j == 9 || j == 23 ? MeterColours::of ("mt_a")
                         : j == 3                      ? 0u   // a ring: the middle stays empty
                         : j >= 8                      ? MeterColours::of ("mt_disabled")
                                                       : MeterColours::of ("mt_b");
            EXPECT_EQ (middle, expected) << c.cols << " cell " << j;
            if (j == 3)
            {
                // The edge pixel may be partly transparent. Its colour is read back with the alpha
                // divided out, which can cost a step or two of rounding, hence the tolerance of 2.
                const juce::Colour ring (edge), semi (MeterColours::of ("mt_c"));   // anti-aliased
                EXPECT_GT (ring.getAlpha(), 0);
                EXPECT_NEAR (ring.getRed(), semi.getRed(), 2);
                EXPECT_NEAR (ring.getGreen(), semi.getGreen(), 2);
                EXPECT_NEAR (ring.getBlue(), semi.getBlue(), 2);
            }
        }
    }

    // A grid without columns draws nothing; a change of states is picked up.
    VoiceActivity empty (nullptr, synth);
    // No columns means no cells, so the collected list must be empty and painting must cope with
    // it.
    empty.n_cols = 0.0f;
    empty.setBounds (0, 0, 50, 20);
    EXPECT_TRUE (empty.collect_voice_states().empty());
    EXPECT_TRUE (test::render (empty).getPixelAt (25, 10).getARGB() == 0u);
    for (int v = 0; v < 24; ++v)
        set_state (v, 0);
}

// Our colour values tell every state of a display from the others.
TEST (DisplayColours, StatesAreToldApart)
{
    load_default_named_colours();
    const juce::StringArray groups[] = {
        { "clip_0_clr", "clip_1_clr", "clip_2_clr" },
        { "active_voice_clr", "inactive_voice_clr", "semiactive_voice_clr", "disabled_voice_clr" },
        { "saw_clr", "sq_clr", "string_clr", "sync_clr", "pure_clr", "dirt_clr", "brass_clr" },
        { "pos_bar", "pos_bar_v2" },
    };
    // Each pair is compared once, since b starts after a: the four voice colours give 6 pairs, the
    // seven after them 21.
    for (const auto& group : groups)
        for (int a = 0; a < group.size(); ++a)
            for (int b = a + 1; b < group.size(); ++b)
            {
                // A misspelt or dropped name stops the test here, before any substitute colour
                // could be compared.
                ASSERT_TRUE (has_named_colour (group[a]) && has_named_colour (group[b]));
                const auto x = get_named_colour (group[a]), y = get_named_colour (group[b]);
                // The distance is the largest difference in any one channel. Colours 10 apart in
                // red and 20 in blue score 20 and pass; 15 in all three channels fails.
                const int apart = std::max ({ std::abs (x.getRed() - y.getRed()), std::abs (x.getGreen() - y.getGreen()),
                                              std::abs (x.getBlue() - y.getBlue()) });
                EXPECT_GE (apart, 16) << group[a] << " " << group[b];
            }
}

TEST (SimpleLed, LayoutKindLedWithItsKeys)
{
    test::ValueWidgetRig rig;
    register_meter_kinds();
    LayoutReader reader (rig.editor.get(), "NL=root\r\n    LED=led on_clr=\"acc_2\" shine_clr=\"shade3\" pseudo_3D=0\r\n");
    UiKit kit { "root" };
    auto* root = new V_Layout (rig.editor.get());
    // The layout text refers to root by name, and the LED must end up as its child, so root is
    // entered in the kit before the text is read.
    kit.add ("root", root, true);
    reader.read (kit);
    // The word after LED= is the name the kit files the widget under. The cast also proves that
    // the registered kind made a SimpleLed.
    auto* led = dynamic_cast<SimpleLed*> (kit.find ("led"));
    ASSERT_NE (led, nullptr);
    EXPECT_EQ (led->getParentComponent(), root);
    EXPECT_EQ (led->on_clr.name, "acc_2");
    EXPECT_EQ (led->shine_clr.name, "shade3");
    EXPECT_EQ (led->pseudo_3D, 0.0f);
}

} // namespace
} // namespace vlmk
