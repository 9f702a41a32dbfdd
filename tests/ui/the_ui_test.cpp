// The product editor: built from our script, opened and closed, following
// the high-contrast setting and the focus rule. The screenshot test opens it
// in a desktop window (as the Standalone does) at two scales, saves a
// picture of each beside the test binary ("screenshots/editor_scale_1.0.png",
// "..._1.5.png") and checks that the frame is drawn; it and the focus test
// need a display (xvfb-run) and are skipped without one.
#include <gtest/gtest.h>

#include "framework/ui_rig.h"
#include "panels/panel_rig.h"
#include "pump_messages.h"
#include "ui/framework/basic_widgets.h"
#include "ui/the_ui.h"
#include "blocks/block_chain.h"
#include "blocks/block_strip_state.h"
#include "core/product.h"
#include "core/user_folders.h"
#include "state/the_state.h"
#include "engine/the_synth.h"
#include "model/factory_presets.h"
#include "model/the_model.h"
#include "plugin/the_processor.h"
#include "presets/preset_browser.h"
#include "presets/preset_filter.h"
#include "temp_data_roots.h"
#include "model/test_model.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/strip_widget.h"
#include "ui/widgets/widget_rig.h"
#include "ui/widgets/block_widget.h"
#include "ui/widgets/preset_list.h"
#include "ui/widgets/tabbed_layout.h"
#include "ui/widgets/tag_list.h"
#include "ui/panels/uix_base.h"

#include <gtest/gtest.h>

#include <set>

#include "display_lock.h"
#include "x_errors.h"

namespace vlmk {
namespace {

juce::File screenshot_folder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("screenshots");
}

int distinct_colours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return static_cast<int> (colours.size());
}

TEST (EditorScreenshot, WindowAtTwoScales)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();

    struct Case
    {
        double scale;
        const char* file;
    };
    const Case cases[] = { { 1.0, "editor_scale_1.0.png" }, { 1.5, "editor_scale_1.5.png" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        test::EditorRig rig;
        rig.settings->setValue (settings_key::DEFAULT_UI_SCALE, c.scale);
        std::unique_ptr<juce::AudioProcessorEditor> editor (create_plugin_editor (rig.processor, rig.services()));
        auto& ui = dynamic_cast<TheUi&> (*editor);
        const int display_h = ui.display_user_area().getHeight();
        const int expected_h = std::min (static_cast<int> (std::min (static_cast<int> (display_h * 0.8f), 800) * c.scale),
                                         display_h - 40);
        EXPECT_EQ (editor->getHeight(), expected_h);

        editor->setName ("Tolvar");
        test::hold_display();
        editor->addToDesktop (0);
        editor->setVisible (true);
        EXPECT_TRUE (test::pump_messages ([&] { return editor->isShowing(); }, 3000));
        test::pump_for (200);

        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        ASSERT_TRUE (screenshot_folder().createDirectory());
        const auto file = screenshot_folder().getChildFile (c.file);
        file.deleteFile();
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
        }
        EXPECT_GT (file.getSize(), 1000);

        EXPECT_GE (distinct_colours (shot), 16) << "more than a blank frame";
        auto* logo = ui.main_kit->find ("tolvar_logo");
        ASSERT_NE (logo, nullptr);
        const auto logo_area = editor->getLocalArea (logo, logo->getLocalBounds());
        ASSERT_FALSE (logo_area.isEmpty());
        int bright = 0;
        for (int y = logo_area.getY(); y < logo_area.getBottom(); ++y)
            for (int x = logo_area.getX(); x < logo_area.getRight(); ++x)
                bright += shot.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        EXPECT_GT (bright, logo_area.getWidth()) << "the logo is drawn";

        editor->removeFromDesktop();
    }
}

// The filter tab and the browser as their controllers fill them, in the
// window of a real instance: the filter strip shows the model's filter
// modules (power, burger and name of each, the plus in the next slot), the
// preset list the factory presets with the current one in "acc_1", and the
// browser columns the values of their filters. Saved beside the other
// pictures as "tab_fil_tab.png" and "tab_browse_tab.png". Every colour
// painted is a named one (an unknown name paints the default red).
TEST (EditorScreenshot, FilledTabsOfARealInstance)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();

    test::TempDataRoots roots;
    {
        TheProcessor writer;
        ASSERT_TRUE (write_factory_presets (*writer.get_model_root(), get_factory_folder()));
    }
    TheProcessor processor;
    auto& model = *processor.get_model_root();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& ui = dynamic_cast<TheUi&> (*editor);
    auto& kit = *ui.main_kit;

    // The filter strip: the model's modules, one of them added when it has none.
    auto chain = model.synth->first_voice_fil_chain();
    ASSERT_NE (chain, nullptr);
    if (model.fil_strip->get_tree().getNumChildren() == 0)
        model.fil_strip->add_module (BlockKey::from_tree (chain->blocks_of_type ("AnalogFil").getFirst()->make_tree()));
    // Its controller makes the block widgets.
    auto* strip = dynamic_cast<BlockStripWidget*> (kit.find ("fil_strip"));
    ASSERT_NE (strip, nullptr);
    const auto modules = model.fil_strip->get_tree();
    EXPECT_EQ (strip->get_placements().size(), modules.getNumChildren());
    juce::Array<BlockWidget*> widgets;
    for (auto* group : std::initializer_list<juce::Component*> { &strip->left, &strip->middle, &strip->right })
        for (auto* child : group->getChildren())
            if (auto* widget = dynamic_cast<BlockWidget*> (child))
                widgets.add (widget);
    ASSERT_EQ (widgets.size(), modules.getNumChildren());
    EXPECT_TRUE (strip->middle.is_plus_shown());

    // The browser: every preset, the current one selected, the columns' values.
    auto& browser = *model.browser;
    test::pump_messages ([&] { browser.update_list(); return browser.get_list().size() >= 2; }, 3000);
    ASSERT_GE (browser.get_list().size(), 2);
    auto* presets = dynamic_cast<PresetListWidget*> (kit.find ("preset_list"));
    ASSERT_NE (presets, nullptr);
    presets->set_presets (browser.get_list());
    presets->set_current_file (get_factory_folder().getChildFile (main_preset_file_name));
    presets->select_current (false);
    ASSERT_GE (presets->selected_row, 0);
    EXPECT_EQ (presets->get_preset (presets->selected_row).info->name, "THE TOLVAR");
    for (int column = 0; column < 4; ++column)
    {
        auto* tags = dynamic_cast<TagListWidget*> (kit.find ("browse_col_" + juce::String (column)));
        const auto filter = browser.get_column_filter (column);
        ASSERT_NE (tags, nullptr);
        if (filter == nullptr || ! filter->get_values)
            continue;
        juce::StringArray values;
        for (const auto& info : browser.get_list())
            values.addArray (filter->get_values (info));
        values.removeDuplicates (false);
        for (const auto& value : values)
            tags->add_tag (value, false);
    }

    editor->setName ("Tolvar");
    test::hold_display();
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (test::pump_messages ([&] { return editor->isShowing(); }, 3000));
    auto* tabs = dynamic_cast<TabbedLayout*> (kit.find ("main_tabs"));
    ASSERT_NE (tabs, nullptr);
    ASSERT_TRUE (screenshot_folder().createDirectory());
    reset_unknown_named_colour_lookups();
    for (const char* tab : { "fil_tab", "browse_tab" })
    {
        SCOPED_TRACE (tab);
        tabs->show_tab (tab);
        test::pump_for (300);
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto file = screenshot_folder().getChildFile (juce::String ("tab_") + tab + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
        for (const auto& widget : widgets)
            EXPECT_EQ (widget->kit.find ("block_name")->isShowing(), juce::String (tab) == "fil_tab");
    }
    EXPECT_TRUE (unknown_named_colour_names().isEmpty()) << unknown_named_colour_names().joinIntoString (", ");
    editor->removeFromDesktop();
}

// The editor without a model in a desktop window, its timer stopped so that
// the test makes the ticks.
std::unique_ptr<juce::AudioProcessorEditor> open_in_window (test::EditorRig& rig)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (create_plugin_editor (rig.processor, rig.services()));
    dynamic_cast<TheUi&> (*editor).stopTimer();
    test::hold_display();
    editor->addToDesktop (0);
    editor->setVisible (true);
    test::pump_messages ([&] { return editor->isShowing(); }, 3000);
    return editor;
}

// The process-wide high-contrast switch is off again when a test ends.
struct HighContrastOffAtExit
{
    ~HighContrastOffAtExit() { set_named_colours_high_contrast (false); }
};

struct FocusTaker : juce::Component, Layoutable
{
    explicit FocusTaker (PluginUi* editor) : Layoutable (editor, this) { setWantsKeyboardFocus (true); }
};

struct TextField : juce::TextEditor, Layoutable
{
    explicit TextField (PluginUi* editor) : Layoutable (editor, this) {}
};

TEST (EditorFocus, OnlyComponentsWithAnIdOrTextFieldsKeepTheFocus)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();

    test::EditorRig rig;
    const auto editor = open_in_window (rig);
    ASSERT_TRUE (editor->isShowing());
    auto& ui = dynamic_cast<TheUi&> (*editor);

    FocusTaker unnamed (&ui), named (&ui);
    TextField field (&ui);
    ui.main_kit->add ("named_widget", &named, false);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &unnamed, &named, &field })
    {
        editor->addAndMakeVisible (c);
        c->setBounds (0, 0, 20, 20);
    }

    struct Case
    {
        const char* what;
        juce::Component* focused;
        bool keeps;
    };
    const Case cases[] = {
        { "no id: back to the editor", &unnamed, false },
        { "registered under an id", &named, true },
        { "a text field without an id", &field, true },
    };
    for (const auto& c : cases)
    {
        c.focused->grabKeyboardFocus();
        ASSERT_TRUE (c.focused->hasKeyboardFocus (false)) << c.what;
        ui.on_timer();
        EXPECT_EQ (c.focused->hasKeyboardFocus (false), c.keeps) << c.what;
    }
    editor->removeFromDesktop();
}

// Real presses through the window: a press on a child reaches the observer
// and the selection group of the layout that holds it.
TEST (EditorMouse, PressOnAChildReachesItsLayout)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();

    test::EditorRig rig;
    const auto editor = open_in_window (rig);
    ASSERT_TRUE (editor->isShowing());
    auto& ui = dynamic_cast<TheUi&> (*editor);

    SelectableLayout<V_Layout> layout (&ui);
    TextLabel label (&ui, "child");
    layout.addAndMakeVisible (label);
    editor->addAndMakeVisible (layout);
    layout.setBounds (10, 10, 100, 100);
    label.setBounds (10, 10, 50, 20);
    ui.add_to_selection_group ("slider", &layout);

    struct Listener : Receiver
    {
    } listener;
    juce::StringArray heard;
    layout.observer._on_left_mouse_down.connect (&listener, [&heard] { heard.add ("down"); });
    layout.observer._on_left_mouse_up.connect (&listener, [&heard] { heard.add ("up"); });

    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const juce::Point<float> on_label (25.0f, 25.0f);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, on_label, {}, 0.0f, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, on_label, left, 0.0f, 0.0f, now + 10);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, on_label, {}, 0.0f, 0.0f, now + 20);

    EXPECT_EQ (heard.joinIntoString (" "), "down up");
    EXPECT_TRUE (layout.is_selected) << "the first selectable up from the label";
    editor->removeChildComponent (&layout);
    editor->removeFromDesktop();
}

TEST (TheUi, OpensAndClosesFiftyTimes)
{
    test::EditorRig rig;
    for (int i = 0; i < 50; ++i)
    {
        // The plain form, as the processor calls it.
        std::unique_ptr<juce::AudioProcessorEditor> editor (create_plugin_editor (
            rig.processor, nullptr, rig.settings.get(), nullptr, 7, rig.last_editor_height, rig.open_editor_count));
        ASSERT_NE (editor, nullptr);
        EXPECT_GT (editor->getHeight(), 0);
    }
    EXPECT_EQ (PluginUi::get_shared_look_and_feel(), nullptr);
    EXPECT_EQ (rig.open_editor_count.load(), 0);
}

TEST (TheUi, FrameBuiltFromOurScript)
{
    test::EditorRig rig;
    TheUi editor (rig.processor, rig.services());
    auto& kit = *editor.main_kit;
    for (const char* id : { "plugin_ui", "ogl_master", "main_rows", "tolvar_logo", "vlmk_logo", "patch_layout" })
    {
        ASSERT_NE (kit.find (id), nullptr) << id;
        EXPECT_EQ (kit.find (id)->getName(), id);
    }
    EXPECT_EQ (kit.find ("ogl_master")->getParentComponent(), &editor);
    EXPECT_EQ (kit.find ("main_rows")->getParentComponent(), kit.find ("ogl_master"));
    EXPECT_EQ (editor.find_ogl_layout (kit), kit.find ("ogl_master"));
    EXPECT_NE (editor.find_ogl_layout (kit)->custom_painter, nullptr);
    EXPECT_EQ (kit.find ("main_rows")->getBounds(), editor.getLocalBounds());
    EXPECT_GT (kit.find ("tolvar_logo")->getWidth(), 0);
}

// The four block strips come from the product model's chains, each with its
// widget factory; the shipped layout places them and sets the MIDI strip's
// keys. Without a model, or with a model of another kind, there are none.
TEST (TheUi, BlockStripsOfTheProductModel)
{
    test::ProductRig product;
    auto& model = product.model();
    std::unique_ptr<juce::AudioProcessorEditor> editor (product.processor->createEditor());
    auto& ui = dynamic_cast<TheUi&> (*editor);
    EXPECT_EQ (ui.get_the_model(), &model);

    struct Case
    {
        const char* id;
        int max_blocks;
        const char* plus_tooltip;
        std::shared_ptr<BlockChain> chain;
        const char* tab;
        float allow_drag;
        const char* colour;
    };
    const Case cases[] = {
        { "midi_strip", 4, "Click to add a MODULE for midi processing.", model.midi_chain, "midi_tab", 0.0f, "midi_block_acc" },
        { "osc1_strip", 3, "Click to add a MODULE for OSC Chain.", model.synth->first_voice_osc_chain(), "osc1_tab", 1.0f, nullptr },
        { "fil_strip", 3, "Click to add a MODULE for the Filter.", model.synth->first_voice_fil_chain(), "fil_tab", 1.0f, nullptr },
        { "fx1_strip", 3, "Click to add a MODULE for FX.", model.fx1_chain, "fx1_tab", 1.0f, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* strip = dynamic_cast<BlockStripWidget*> (ui.main_kit->find (c.id));
        ASSERT_NE (strip, nullptr);
        ASSERT_NE (c.chain, nullptr);
        EXPECT_EQ (strip->getName(), c.id);
        EXPECT_EQ (strip->get_total_max(), c.max_blocks);
        EXPECT_EQ (strip->middle.get_max_items(), c.max_blocks);
        EXPECT_EQ (strip->get_plus_button().getTooltip(), c.plus_tooltip);
        EXPECT_EQ (strip->chain, c.chain);
        EXPECT_EQ (strip->getParentComponent(), ui.main_kit->find (c.tab));
        EXPECT_EQ (strip->middle.allow_drag, c.allow_drag);
        EXPECT_EQ (strip->block_name_clr, c.colour != nullptr ? c.colour : "block_name");
        EXPECT_EQ (strip->block_acc_clr, c.colour != nullptr ? c.colour : "block_acc");

        const auto factory = ui.get_block_widget_factory (c.id);
        ASSERT_NE (factory, nullptr);
        EXPECT_EQ (factory->chain.lock(), c.chain);
    }

    auto* mod_strip = dynamic_cast<StripWidget*> (ui.main_kit->find ("mod_strip"));
    ASSERT_NE (mod_strip, nullptr);
    EXPECT_EQ (mod_strip->get_max_items(), 7);
    EXPECT_EQ (mod_strip->allow_drag, 0.0f);
    EXPECT_TRUE (mod_strip->is_plus_shown());

    test::ModelRig other_kind;
    for (Model* m : { static_cast<Model*> (nullptr), static_cast<Model*> (other_kind.model.get()) })
    {
        test::EditorRig rig;
        auto services = rig.services();
        services.model = m;
        TheUi bare (rig.processor, services);
        EXPECT_EQ (bare.get_the_model(), nullptr);
        for (const char* id : { "midi_strip", "osc1_strip", "fil_strip", "fx1_strip" })
        {
            EXPECT_EQ (bare.main_kit->find (id), nullptr) << id;
            EXPECT_EQ (bare.get_block_widget_factory (id), nullptr) << id;
        }
        EXPECT_NE (bare.main_kit->find ("main_tabs"), nullptr);
    }
}

// Code-made buttons: the favourite switches toggle between their two
// symbols, the copy and drag buttons act.
TEST (TheUi, CodeMadeSymbolButtons)
{
    test::EditorRig rig;
    TheUi editor (rig.processor, rig.services());
    for (const char* id : { "fav_icon", "fav_only" })
    {
        auto* fav = dynamic_cast<SvgToggleButton*> (editor.main_kit->find (id));
        ASSERT_NE (fav, nullptr) << id;
        EXPECT_EQ (fav->getName(), id);
        EXPECT_NE (fav->symbol, nullptr) << id;
        EXPECT_NE (fav->off_symbol, nullptr) << id;
        EXPECT_NE (fav->symbol, fav->off_symbol) << id;
    }
    for (const char* id : { "copy_to_r", "copy_to_l", "wave_drag" })
    {
        auto* button = dynamic_cast<SvgActionButton*> (editor.main_kit->find (id));
        ASSERT_NE (button, nullptr) << id;
        EXPECT_EQ (dynamic_cast<SvgToggleButton*> (button), nullptr) << id;
        EXPECT_NE (button->symbol, nullptr) << id;
    }
}

TEST (TheUi, HighContrastFollowsTheSetting)
{
    test::EditorRig rig;
    TheUi editor (rig.processor, rig.services());
    editor.stopTimer();
    auto* master = editor.find_ogl_layout (*editor.main_kit);
    master->setBounds (0, 0, 100, 100);

    editor.on_timer();
    EXPECT_FALSE (editor.high_contrast) << "key absent";
    rig.settings->setValue (settings_key::HighContrastMode, true);
    editor.on_timer();
    EXPECT_TRUE (editor.high_contrast);
    EXPECT_TRUE (named_colours_high_contrast());
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g (image);
        master->custom_painter (g, *master);
    }
    EXPECT_EQ (image.getPixelAt (50, 50).getARGB(), 0xff000000u);

    rig.settings->setValue (settings_key::HighContrastMode, false);
    editor.on_timer();
    EXPECT_FALSE (named_colours_high_contrast());
}

// The whole editor of a real instance follows the setting on the next tick:
// black master layout, "hcm_" lookups, greyed widgets at 0.9, the default
// look and feel's colours re-applied and every controller told that the UI
// was rebuilt; and back to the gradient. Text that is no number reads false.
TEST (TheUi, HighContrastSwitchesTheWholeEditorAndBack)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    ui.stopTimer();
    const HighContrastOffAtExit switch_back;

    struct RebuildCounter : TheUixBase
    {
        RebuildCounter (TheUi* ui_, int& n_) : TheUixBase (ui_), n (n_) {}
        void on_ui_rebuilt() override { ++n; }
        int& n;
    };
    int rebuilds = 0;
    ui.uix_set->add (new RebuildCounter (&ui, rebuilds));
    auto* logo = as_layoutable (ui.main_kit->find ("tolvar_logo"));
    ASSERT_NE (logo, nullptr);
    logo->set_gray_out (true);
    EXPECT_NEAR (logo->get_component()->getAlpha(), logo->gray_out_alpha, 1.0f / 255.0f);
    auto* master = ui.find_ogl_layout (*ui.main_kit);
    ASSERT_NE (master, nullptr);

    const auto paint_master = [&]
    {
        master->setBounds (0, 0, 100, 100);
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        master->custom_painter (g, *master);
        return image;
    };
    // The six colours of the framework's default look and feel, by their ids.
    struct LookColour
    {
        int id;
        const char* name;
    };
    const LookColour look_colours[] = {
        { 0x1000100, "panel_back_clr" }, { 0x1000c00, "shade3" }, { 0x1000205, "shade9" },
        { 0x1000200, "shade1" },         { 0x1000201, "shade8" }, { 0x1000202, "shade4" },
    };
    const auto expect_look_colours = [&] (bool high)
    {
        auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
        for (const auto& c : look_colours)
            EXPECT_EQ (look.findColour (c.id), high ? get_named_colour_high_contrast (c.name) : get_named_colour (c.name))
                << c.name << (high ? " in high contrast" : "");
    };
    expect_look_colours (false);

    struct Case
    {
        const char* setting;
        bool high;
    };
    const Case cases[] = { { "1", true }, { "0", false }, { "yes please", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setting);
        const bool switches = c.high != ui.high_contrast;
        rebuilds = 0;
        rig.settings->setValue (settings_key::HighContrastMode, c.setting);
        EXPECT_EQ (ui.read_bool_setting (settings_key::HighContrastMode), c.high);
        ui.on_timer();
        EXPECT_EQ (ui.high_contrast, c.high);
        EXPECT_EQ (named_colours_high_contrast(), c.high);
        EXPECT_EQ (rebuilds, switches ? 1 : 0);
        EXPECT_NEAR (logo->get_component()->getAlpha(), c.high ? 0.9f : logo->gray_out_alpha, 1.0f / 255.0f);
        expect_look_colours (c.high);

        NamedColour shade4 ("shade4");
        EXPECT_EQ (shade4.get(), c.high ? get_named_colour_high_contrast ("shade4") : get_named_colour ("shade4"));
        const auto image = paint_master();
        if (c.high)
        {
            EXPECT_EQ (image.getPixelAt (50, 0).getARGB(), 0xff000000u);
            EXPECT_EQ (image.getPixelAt (0, 99).getARGB(), 0xff000000u);
        }
        else
        {
            // The gradient's centre is the top middle, its radius the height.
            const auto top = image.getPixelAt (50, 0), wanted = get_named_colour ("gradient_top");
            EXPECT_NEAR (top.getRed(), wanted.getRed(), 2);
            EXPECT_NEAR (top.getGreen(), wanted.getGreen(), 2);
            EXPECT_NEAR (top.getBlue(), wanted.getBlue(), 2);
            EXPECT_EQ (image.getPixelAt (0, 99), master->panel_back_clr.get());
        }
    }
    EXPECT_NE (get_named_colour ("gradient_top"), get_named_colour ("panel_back_clr")) << "the gradient shows";
}

// The tick on which the focus moves to a component that is no Layoutable
// ends before the high-contrast check; the next tick makes it.
TEST (EditorFocus, FocusOnAPlainComponentDefersTheHighContrastCheckOneTick)
{
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::EditorRig rig;
    const auto editor = open_in_window (rig);
    ASSERT_TRUE (editor->isShowing());
    auto& ui = dynamic_cast<TheUi&> (*editor);
    const HighContrastOffAtExit switch_back;

    juce::TextEditor plain;
    editor->addAndMakeVisible (plain);
    plain.setBounds (0, 0, 50, 20);
    ui.on_timer();
    plain.grabKeyboardFocus();
    ASSERT_TRUE (plain.hasKeyboardFocus (false));
    rig.settings->setValue (settings_key::HighContrastMode, true);
    ui.on_timer();
    EXPECT_FALSE (ui.high_contrast) << "the tick of the focus change";
    EXPECT_TRUE (plain.hasKeyboardFocus (false));
    ui.on_timer();
    EXPECT_TRUE (ui.high_contrast);
    editor->removeChildComponent (&plain);
    editor->removeFromDesktop();
}

// Keys after clicks, through the window as the system delivers them: a
// clicked button without an id hands the focus back to the editor at the
// next tick, so that keys do not press it again; a click into the notes
// field or onto the editable patch name keeps the keys (Tab included) there
// across ticks, and Return commits the name.
TEST (EditorFocus, KeysReachTheTextFieldsAfterClicks)
{
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::PanelRig rig;
    auto& ui = rig.open();
    ui.stopTimer();
    ASSERT_TRUE (rig.show());
    auto* peer = ui.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto type = [&] (const juce::String& text)
    {
        for (const auto ch : text)
            peer->handleKeyPress (juce::KeyPress (static_cast<int> (ch), {}, ch));
    };

    // The modulation strip's plus button is made by its strip, not the script.
    auto* strip = dynamic_cast<StripWidget*> (ui.main_kit->find ("mod_strip"));
    ASSERT_NE (strip, nullptr);
    auto& plus = strip->plus_button;
    ASSERT_TRUE (plus.isShowing());
    const auto at = ui.getLocalPoint (&plus, plus.getLocalBounds().getCentre()).toFloat();
    const auto now = juce::Time::currentTimeMillis() + 100000;
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, left, 0.0f, 0.0f, now + 10);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, now + 20);
    rig.menus.pick (0);
    ASSERT_TRUE (plus.hasKeyboardFocus (false)) << "the click took the focus";
    ui.on_timer();
    EXPECT_FALSE (plus.hasKeyboardFocus (false));
    EXPECT_TRUE (ui.hasKeyboardFocus (false));
    const auto menus_before = rig.menus.shown.size();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    EXPECT_EQ (rig.menus.shown.size(), menus_before) << "the keys do not press the button again";

    auto* notes = dynamic_cast<juce::TextEditor*> (ui.main_kit->find ("preset_notes"));
    ASSERT_NE (notes, nullptr);
    rig.click ("preset_notes");
    ui.on_timer();
    ASSERT_TRUE (notes->hasKeyboardFocus (false));
    type ("soft ");
    ui.on_timer();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    ui.on_timer();
    type ("pad");
    EXPECT_TRUE (notes->getText().containsIgnoreCase ("soft pad")) << notes->getText();
    EXPECT_TRUE (notes->hasKeyboardFocus (false)) << "Tab and ticks leave the keys in the field";

    // The notes field holds the input while it edits; a click elsewhere ends that.
    rig.click ("version");
    ASSERT_TRUE (test::pump_messages ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 2000));
    rig.click ("patch_name");
    ui.on_timer();
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (field, nullptr) << "the label's editor has the keys";
    EXPECT_NE (field, notes);
    ui.on_timer();
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    field->selectAll();
    type ("KEYS");
    ui.on_timer();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    // The field hands Return over as a message of its own.
    EXPECT_TRUE (test::pump_messages ([&] { return rig.model().get_state()->get_patch_name() == "KEYS"; }, 2000))
        << rig.model().get_state()->get_patch_name();
    ui.removeFromDesktop();
}

// A menu whose choice arrives after the editor closed (the framework hands
// a choice over asynchronously) does nothing: its controller is gone.
TEST (TheUi, MenuAnsweredAfterTheEditorClosedDoesNothing)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    as_layoutable (ui.main_kit->find ("init"))->observer._on_right_mouse_down.emit();
    const auto* item = rig.menus.find ("MAKE CURRENT PATCH THE INIT PRESET");
    ASSERT_NE (item, nullptr);
    const int id = item->id;
    rig.close();
    EXPECT_TRUE (rig.menus.pick (id));
    EXPECT_FALSE (get_user_presets_folder().getChildFile (juce::String ("USER_INIT") + preset_extension).exists());
    EXPECT_FALSE (rig.settings->containsKey (settings_key::INIT_PATCH));
}

} // namespace
} // namespace vlmk
