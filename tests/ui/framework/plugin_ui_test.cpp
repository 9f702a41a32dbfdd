/*
 * Checks how an editor window picks its size on opening, how a resize becomes a stored scale, a
 * popup font and a layout, and how editors share one look and feel. An EditorRig supplies the
 * settings, the log and the last height; a TestEditor opens on it for a given display, and the
 * test then reads sizes, settings or components. A given scale means height = 800 x scale at
 * aspect 1, so 1.5 asks for 1200. Work that a resize puts off shows only after the message loop
 * has run for the settle time, unless the editor is closed or told to store first.
 */
#include "ui/framework/plugin_ui.h"

#include "ui/framework/ogl_layout.h"
#include "pump_messages.h"
#include "ui_rig.h"

#include <gtest/gtest.h>

#include <limits>

namespace vlmk {
namespace {

// A stored scale is held to 0.25..8 and the resulting size to the display less 40 px: 9.0 becomes
// 8, or 6400, which a display of 8100 holds, while a display of 1000 cuts it to 960. With the key
// absent the height is 80% of the display, so 900 gives 720. NaN, infinity, a negative number and
// text must give the same 800 as an absent key does on a display of 1000.
TEST (PluginUi, FirstOpeningSizeFromTheScale)
{
    struct Case
    {
        const char* what;
        int display_h;
        juce::var scale;   // void: not in the settings
        int expected_h;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "display 1000", 1000, {}, 800 },
        { "display 900", 900, {}, 720 },
        { "scale 0.1 clamps to 0.25", 1000, 0.1, 200 },
        { "scale 6 fits the display less its frame", 1000, 6.0, 960 },
        { "scale 9 fits the display", 1000, 9.0, 960 },
        { "scale 6 on a display that holds it", 6100, 6.0, 4800 },
        { "scale 9 clamps to 8", 8100, 9.0, 6400 },
        { "not a number", 1000, nan, 800 },
        { "infinite", 1000, inf, 800 },
        { "negative", 1000, -2.0, 800 },
        { "text", 1000, "big", 800 },
    };
    for (const auto& c : cases)
    {
        test::EditorRig rig;
        // A void scale leaves the key out altogether; writing it would test an empty value, not a
        // missing one.
        if (! c.scale.isVoid())
            rig.settings->setValue (settings_key::DEFAULT_UI_SCALE, c.scale);
        // The display is 8000 wide so that only its height limits the size, even at the 6400 of
        // the largest scale.
        test::TestEditor editor (rig, { 0, 0, 8000, c.display_h });
        editor.set_plugin_dim();
        EXPECT_EQ (editor.getHeight(), c.expected_h) << c.what;
        EXPECT_EQ (editor.getWidth(), c.expected_h) << c.what << " (aspect 1)";
        EXPECT_TRUE (editor.sizing_done);
    }
}

// A scale stored on a large display must not open a window taller than a
// smaller one; the stored scale stays for the next large display.
TEST (PluginUi, FirstOpeningFitsTheDisplayAndKeepsTheStoredScale)
{
    struct Case
    {
        juce::Rectangle<int> display;
        bool ignore_stored_size;
        int expected_h;
    };
    // Scale 1.5 asks for 1200. A height of 1080 leaves 1040, a width of 1000 leaves 960, and 2560
    // x 1600 holds the full 1200. The ignore flag makes no difference here, as this test sets no
    // last height.
    const Case cases[] = {
        { { 0, 0, 1920, 1080 }, false, 1040 },
        { { 0, 0, 1920, 1080 }, true, 1040 },
        { { 0, 0, 2560, 1600 }, false, 1200 },
        { { 0, 0, 1000, 1600 }, false, 960 },   // the width limits
    };
    for (const auto& c : cases)
    {
        test::EditorRig rig;
        rig.settings->setValue (settings_key::DEFAULT_UI_SCALE, 1.5);
        rig.settings->setValue (settings_key::IGNORE_STORED_UI_SIZE, c.ignore_stored_size);
        test::TestEditor editor (rig, c.display);
        editor.main_kit->add ("ogl_master", new OGL_Layout (&editor), true);
        editor.set_plugin_dim();
        const auto what = c.display.toString() + (c.ignore_stored_size ? " ignoring the stored size" : "");
        EXPECT_EQ (editor.getHeight(), c.expected_h) << what;
        EXPECT_EQ (editor.getWidth(), c.expected_h) << what << " (aspect 1)";
        EXPECT_LE (editor.getWidth(), c.display.getWidth() - 40) << what;
        // Fitting must not write back: 1040 / 800 = 1.3 in the settings would shrink the window on
        // the next large display too.
        EXPECT_DOUBLE_EQ (rig.settings->getDoubleValue (settings_key::DEFAULT_UI_SCALE), 1.5) << what;
    }
}

// Sizing keys that are absent or hold no value of their kind give the
// defaults: scale 1.0, the stored size not ignored.
TEST (PluginUi, MalformedSizingKeysGiveTheDefaults)
{
    struct Case
    {
        const char* what;
        juce::var scale;
        juce::var ignore;
    };
    const Case cases[] = {
        { "both absent", {}, {} },
        { "empty texts", "", "" },
        { "words", "large", "maybe" },
        { "scale with a unit", "abc1.5", "no" },
    };
    for (const auto& c : cases)
    {
        test::EditorRig rig;
        if (! c.scale.isVoid())
            rig.settings->setValue (settings_key::DEFAULT_UI_SCALE, c.scale);
        if (! c.ignore.isVoid())
            rig.settings->setValue (settings_key::IGNORE_STORED_UI_SIZE, c.ignore);
        // Neither the default scale (800) nor the display would give 612, so finding it again
        // shows that the ignore flag was read as false.
        rig.last_editor_height = 612;
        test::TestEditor editor (rig, { 0, 0, 2000, 1000 });
        editor.set_plugin_dim();
        EXPECT_EQ (editor.getHeight(), 612) << c.what << ": the stored size is not ignored";
        // The scale is asked for directly, since the window took its height from the 612 and says
        // nothing about it.
        EXPECT_FLOAT_EQ (editor.read_ui_scale(), 1.0f) << c.what;
    }
}

// The last height outranks the stored scale: 612 wins over 0.5 x 800 = 400 until
// IGNORE_STORED_UI_SIZE is set, and then the scale decides. The height is kept in the rig, so it
// outlasts the first editor, which closes at the end of its block.
TEST (PluginUi, ReopeningKeepsTheInstanceHeightUnlessIgnored)
{
    test::EditorRig rig;
    rig.settings->setValue (settings_key::DEFAULT_UI_SCALE, 0.5);
    rig.last_editor_height = 612;
    {
        test::TestEditor editor (rig, { 0, 0, 2000, 1000 });
        editor.set_plugin_dim();
        EXPECT_EQ (editor.getHeight(), 612);
    }
    rig.settings->setValue (settings_key::IGNORE_STORED_UI_SIZE, true);
    test::TestEditor editor (rig, { 0, 0, 2000, 1000 });
    editor.set_plugin_dim();
    EXPECT_EQ (editor.getHeight(), 400);
    EXPECT_GE (rig.logs.count ("set_plugin_dim: IGNORE_STORED_UI_SIZE is set"), 1);
}

TEST (PluginUi, ScaleFitsTheDisplay)
{
    struct Case
    {
        float scale;
        int expected;
    };
    for (const auto& c : { Case { 1.3f, 1000 }, Case { 5.0f, 1000 }, Case { 0.5f, 400 }, Case { 0.1f, 200 } })
    {
        test::EditorRig rig;
        test::TestEditor editor (rig, { 0, 0, 1000, 1000 });
        editor.set_ui_scale (c.scale);
        EXPECT_EQ (editor.getHeight(), c.expected) << c.scale;
        EXPECT_EQ (editor.getWidth(), c.expected) << c.scale;
    }
}

// The expected fonts match height / 40 held between 14 and 40: 1000 gives 25, 400 would give 10
// and is raised to 14, 2000 would give 50 and is cut to 40. An absent REMEMBER_UI_DIMENSIONS
// counts as true; false stops only the storing of the scale, while the font, the last height and
// the layout still follow the window.
TEST (PluginUi, ResizingStoresTheScaleAndSetsThePopupFont)
{
    struct Case
    {
        const char* what;
        juce::var remember;
        int height;
        bool stored;
        float popup_font;
    };
    const Case cases[] = {
        { "remember absent", {}, 600, true, 15.0f },
        { "remember false", false, 600, false, 15.0f },
        { "small", {}, 400, true, 14.0f },
        { "large", {}, 2000, true, 40.0f },
        { "medium", {}, 1000, true, 25.0f },
    };
    for (const auto& c : cases)
    {
        test::EditorRig rig;
        if (! c.remember.isVoid())
            rig.settings->setValue (settings_key::REMEMBER_UI_DIMENSIONS, c.remember);
        test::TestEditor editor (rig, { 0, 0, 3000, 3000 });
        editor.main_kit->add ("ogl_master", new OGL_Layout (&editor), true);
        // set_plugin_dim(), which leaves this flag true, is not called here, so it is raised by
        // hand before the resize under test.
        editor.sizing_done = true;
        editor.setSize (c.height, c.height);
        EXPECT_FALSE (rig.settings->containsKey (settings_key::DEFAULT_UI_SCALE)) << c.what << ": not before it settles";
        // The scale is stored only when the size has stayed put for size_settle_ms, and the
        // message loop has to run meanwhile; the extra 200 ms are slack.
        test::pump_for (PluginUi::size_settle_ms + 200);
        EXPECT_EQ (rig.settings->containsKey (settings_key::DEFAULT_UI_SCALE), c.stored) << c.what;
        if (c.stored)
        {
            EXPECT_DOUBLE_EQ (rig.settings->getDoubleValue (settings_key::DEFAULT_UI_SCALE), c.height / 800.0) << c.what;
            EXPECT_GE (rig.logs.count ("resized should_store_size=true"), 1);
        }
        EXPECT_FLOAT_EQ (editor.look_and_feel->popup_font_height, c.popup_font) << c.what;
        EXPECT_EQ (rig.last_editor_height.load(), c.height);
        EXPECT_EQ (editor.main_kit->find ("ogl_master")->getHeight(), c.height);
    }
}

// Two instances share the settings file: a resize in one writes the scale
// on top of what the other wrote meanwhile.
TEST (PluginUi, StoringTheScaleKeepsOtherInstancesKeys)
{
    test::EditorRig rig;
    test::TestEditor editor (rig, { 0, 0, 3000, 3000 });
    editor.main_kit->add ("ogl_master", new OGL_Layout (&editor), true);
    editor.sizing_done = true;

    // The rig's settings were created before this write and do not hold the new key in memory, so
    // saving only their own values would drop HighContrastMode from the file.
    juce::PropertiesFile other (make_settings_file_options());
    write_setting (other, settings_key::HighContrastMode, true);
    editor.setSize (1000, 1000);
    // Stores the new size at once, so there is no need to pump for the settle time.
    EXPECT_TRUE (editor.store_pending_size());

    // A fresh object reads the file itself; the two older ones could answer from memory.
    juce::PropertiesFile reread (make_settings_file_options());
    EXPECT_TRUE (reread.getBoolValue (settings_key::HighContrastMode, false));
    EXPECT_DOUBLE_EQ (reread.getDoubleValue (settings_key::DEFAULT_UI_SCALE), 1000 / 800.0);
}

// A drag of many steps writes the settings file once, after the last step;
// an editor closed before that writes it on closing.
TEST (PluginUi, ADragWritesTheScaleOnceItSettles)
{
    // Stands for the file's current version: the test relies on a save putting a new file in place
    // of the old one, which changes the identifier. Comparing identifiers also notices a write
    // that leaves the contents the same.
    const auto identity = [] { return juce::PropertiesFile (make_settings_file_options()).getFile().getFileIdentifier(); };
    for (const bool close_early : { false, true })
    {
        test::EditorRig rig;
        auto editor = std::make_unique<test::TestEditor> (rig, juce::Rectangle<int> (0, 0, 3000, 3000));
        editor->main_kit->add ("ogl_master", new OGL_Layout (editor.get()), true);
        editor->sizing_done = true;
        const auto before = identity();
        for (int step = 1; step <= 10; ++step)
        {
            // Ten steps end at 800 + 80 = 880, a scale of 1.1. The short pump after each step
            // gives a write that does not wait a chance to show itself, and it must stay shorter
            // than the settle time or the drag would count as finished.
            editor->setSize (800 + 8 * step, 800 + 8 * step);
            test::pump_for (30);
            EXPECT_EQ (identity(), before) << "no write during the drag, step " << step;
        }
        if (close_early)
            editor.reset();
        else
            test::pump_for (PluginUi::size_settle_ms + 200);
        const auto written = identity();
        EXPECT_NE (written, before) << close_early;
        // A second, late write would change the identifier again during this wait.
        test::pump_for (200);
        EXPECT_EQ (identity(), written) << "one write only";
        juce::PropertiesFile reread (make_settings_file_options());
        // 1.1 has no exact binary form and has been through the file as text, hence the tolerance.
        EXPECT_NEAR (reread.getDoubleValue (settings_key::DEFAULT_UI_SCALE), 880 / 800.0, 1.0e-6) << close_early;
    }
}

// A drag lays out at its first step and once more when it has settled; the
// steps between show that layout scaled to the window (a layout would move
// every widget shown, and each move asks the window system something).
TEST (PluginUi, ADragLaysOutAtItsStartAndOnceItSettles)
{
    // Counts layouts by the size changes of the master. Calls without the resized flag are left
    // out, so a step that only changes the transform adds nothing.
    struct Layouts : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component&, bool, bool resized) override { count += resized ? 1 : 0; }
        int count = 0;
    };
    test::EditorRig rig;
    test::TestEditor editor (rig, { 0, 0, 3000, 3000 });
    // The kit takes ownership below, so this raw pointer is good for as long as the editor lives.
    auto* master = new OGL_Layout (&editor);
    editor.main_kit->add ("ogl_master", master, true);
    Layouts layouts;
    master->addComponentListener (&layouts);
    editor.sizing_done = true;

    editor.setSize (800, 800);
    EXPECT_EQ (layouts.count, 1) << "a first step lays out at once";
    EXPECT_FALSE (master->isTransformed());
    for (int step = 1; step <= 10; ++step)
    {
        editor.setSize (800 + 8 * step, 800 + 8 * step);
        EXPECT_EQ (layouts.count, 1) << step;
        // getBoundsInParent() includes the transform, while getBounds() would still give the 800 x
        // 800 of the last layout. One pixel of tolerance covers rounding.
        const auto shown = master->getBoundsInParent();
        EXPECT_NEAR (shown.getWidth(), editor.getWidth(), 1) << step;
        EXPECT_NEAR (shown.getHeight(), editor.getHeight(), 1) << step;
        test::pump_for (30);
    }
    ASSERT_TRUE (test::pump_messages ([&] { return ! master->isTransformed(); }, 3000));
    EXPECT_EQ (layouts.count, 2);
    EXPECT_EQ (master->getBounds(), editor.getLocalBounds());

    // The same size again (a reload) lays out at once, drag or not.
    editor.setSize (900, 900);
    editor.setSize (910, 910);
    EXPECT_TRUE (master->isTransformed());
    // JUCE does not call resized() for unchanged bounds, so a second setSize (910, 910) would do
    // nothing; the reload is imitated by a direct call.
    editor.resized();
    EXPECT_FALSE (master->isTransformed());
    EXPECT_EQ (master->getBounds(), editor.getLocalBounds());
    // layouts is destroyed before the editor and its master, so it must be taken off first, or the
    // master would keep a pointer to a dead listener.
    master->removeComponentListener (&layouts);
}

// The first editor creates the look and feel and makes it JUCE's default, later ones share it, and
// the last to close releases it. Closing the first editor must therefore leave the second one's
// pointer valid.
TEST (PluginUi, SharedLookAndFeelOutlivesEveryEditor)
{
    test::EditorRig rig;
    // The counts below assume a start from zero; an editor still open from elsewhere would upset
    // them.
    ASSERT_EQ (PluginUi::get_shared_look_and_feel_count(), 0);
    auto first = std::make_unique<test::TestEditor> (rig);
    auto* shared = PluginUi::get_shared_look_and_feel();
    ASSERT_NE (shared, nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    auto second = std::make_unique<test::TestEditor> (rig);
    EXPECT_EQ (second->look_and_feel, shared);
    EXPECT_EQ (rig.open_editor_count.load(), 2);

    first.reset();
    EXPECT_EQ (PluginUi::get_shared_look_and_feel(), shared);
    second.reset();
    EXPECT_EQ (PluginUi::get_shared_look_and_feel(), nullptr);
    EXPECT_EQ (PluginUi::get_shared_look_and_feel_count(), 0);
    EXPECT_EQ (rig.open_editor_count.load(), 0);
}

// The two walks differ at a component that is not a layout: the text replacement stops there,
// while the tooltip walk goes on to its children. hidden_below_plain sits under such a component
// to show the difference.
TEST (PluginUi, TreeUtilities)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    V_Layout root (&editor);
    H_Layout row (&editor);
    juce::Component plain;
    V_Layout hidden_below_plain (&editor);
    root.addAndMakeVisible (row);
    root.addAndMakeVisible (plain);
    plain.addAndMakeVisible (hidden_below_plain);
    row.back_clr.name = "block_acc";
    row.frame_clr.name = "block_acc2";
    hidden_below_plain.back_clr.name = "block_acc";

    set_string_param_recursive (&root, "block_acc", "acc_2", true);
    EXPECT_EQ (row.back_clr.name, "acc_2");
    EXPECT_EQ (row.frame_clr.name, "block_acc2") << "only whole texts";
    EXPECT_EQ (hidden_below_plain.back_clr.name, "block_acc") << "a plain component's subtree is skipped";

    set_layout_tooltips_recursive (&root, "tip", false);
    // With false as the last argument the starting layout itself gets no tooltip, only what lies
    // below it.
    EXPECT_EQ (root.tooltip, "");
    EXPECT_EQ (row.tooltip, "tip");
    EXPECT_EQ (hidden_below_plain.tooltip, "tip") << "children of other components are visited";
}

} // namespace
} // namespace vlmk
