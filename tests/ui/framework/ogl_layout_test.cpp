/*
 * Tests the OpenGL decision and the software painting of the master layout without creating a
 * context. The configurator is handed made-up driver data and judged by its state and log lines;
 * the layout is rendered into an image and its timer is stepped by hand. The driver lines are
 * logged once per process, and that flag is shared by the configurators, so the order of resets
 * and calls matters.
 */
#include "ui/framework/ogl_layout.h"

#include "ui_rig.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

TEST (OGLConfigurator, DriverJudgement)
{
    struct Case
    {
        const char* what;
        OpenGLDriverInfo driver;
        int state;
        const char* line;
    };
    // State 2 means refused and goes with removed being set; state 1 means accepted. Version 4.6
    // is refused as well when the function is missing, so the version alone does not decide.
    const Case cases[] = {
        { "OpenGL 2.1", { 2, 1, true, "V", "R", "2.1 Mesa", "1.20" }, 2,
          "OpenGL - forcibly removed context because card/version is not supported:" },
        { "no glBindVertexArray", { 4, 6, false, "V", "R", "4.6", "4.60" }, 2,
          "OpenGL - forcibly removed context because card/version is not supported:" },
        { "OpenGL 3.3", { 3, 3, true, "V", "R", "3.3", "3.30" }, 1, "OpenGL - detected supported card and driver:" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::EditorLog logs;
        // Without this reset only the first case would log the driver lines, and the counts of 1
        // below would fail in the others.
        OGLConfigurator::reset_gpu_info_for_tests();
        OGLConfigurator configurator;
        configurator.judge (c.driver);
        // Judged twice on purpose: the log counts must stay at 1.
        configurator.judge (c.driver);
        EXPECT_EQ (configurator.state.load(), c.state);
        EXPECT_EQ (configurator.removed.load(), c.state == 2);
        EXPECT_EQ (logs.count (c.line), 1);
        EXPECT_EQ (logs.count ("OpenGL/GPU: Vendor:  V"), 1);
        EXPECT_EQ (logs.count ("OpenGL/GPU: Version: " + c.driver.version + " (" + juce::String (c.driver.major) + "."
                               + juce::String (c.driver.minor) + ")"),
                   1);
        EXPECT_EQ (logs.count ("OpenGL/GPU: Shader:  " + c.driver.shading_language), 1);
        // The posted removal finds the configurator gone and does nothing.
    }
    // Lets the posted removals run now, after their configurators were destroyed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    test::EditorLog logs;
    OGLConfigurator second;
    // There is no reset before this one, so the driver lines logged by the last case above still
    // count.
    second.judge ({ 3, 3, true, "V", "R", "3.3", "3.30" });
    EXPECT_EQ (logs.count ("OpenGL/GPU:"), 0) << "the driver lines once per process";
}

TEST (OGL_Layout, SoftwareByDefaultAndItsPainting)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    ASSERT_TRUE (editor.open_gl_disabled) << "the settings' default";
    // Drops what creating the rig and the editor may have logged, so the counts belong to the
    // layout alone.
    rig.logs.clear();
    OGL_Layout master (&editor);
    EXPECT_EQ (master.configurator.context, nullptr);
    EXPECT_EQ (rig.logs.count ("open_gl disabled in plugin settings - no try to activate opengl."), 1);
    EXPECT_EQ (rig.logs.count ("OpenGL"), 0);
    EXPECT_TRUE (master.isOpaque());
    EXPECT_NE (master.find_float_param ("corner_size"), nullptr);

    // With a black background, a brightness above 0.1 can only come from the resize grab.
    set_named_colour ("panel_back_clr", juce::Colour (0xff000000));
    set_named_colour ("resize_grab_light", juce::Colour (0xffffffff));
    set_named_colour ("resize_grab_dark", juce::Colour (0xff808080));
    master.setBounds (0, 0, 800, 600);
    const auto image = test::render (master);
    // The grab: a 16 x 16 square in the bottom-right corner (0.02 x 800).
    int grab_pixels = 0, outside = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.1f)
                (x >= 782 && y >= 582 ? grab_pixels : outside) += 1;
    EXPECT_GT (grab_pixels, 20);
    EXPECT_EQ (outside, 0);
    EXPECT_EQ (master.render_back_argb.load(), 0xff000000u) << "the render thread's copy";

    bool painted = false;
    // The custom painter's red must be what is left at a point where the normal painting leaves
    // the background.
    master.custom_painter = [&painted] (juce::Graphics& g, OGL_Layout&) { painted = true; g.fillAll (juce::Colours::red); };
    EXPECT_EQ (test::render (master).getPixelAt (10, 10).getARGB(), 0xffff0000u);
    EXPECT_TRUE (painted);
    load_default_named_colours();
}

TEST (OGL_Layout, TimerRepaintsEveryTwentyOneTicks)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    OGL_Layout master (&editor);
    // Stops the real timer, so only the calls made here move the countdown.
    master.stopTimer();
    const int first = master.repaint_countdown;
    EXPECT_EQ (first, -1);
    master.timerCallback();
    EXPECT_EQ (master.repaint_countdown, 20);
    // The countdown starts at -1, so the first tick repaints at once and sets it to 20. Twenty
    // more ticks bring it to 0, and the next one repaints again: one repaint in 21 ticks.
    for (int tick = 0; tick < 20; ++tick)
        master.timerCallback();
    EXPECT_EQ (master.repaint_countdown, 0);
    master.timerCallback();
    EXPECT_EQ (master.repaint_countdown, 20);
}

} // namespace
} // namespace vlmk
