// The choice widget bound to parameters of a real instance: painting, one
// step per left press (each one undo transaction), the menu of a right
// press, and the layout kinds "Choice" and "ATVSlider" of the product editor.
#include "value_widget_rig.h"

#include "params/param_def.h"
#include "ui/framework/layout_reader.h"
#include "ui/the_ui.h"
#include "ui/widgets/attenuverter.h"
#include "ui/widgets/choice_widget.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// Checks a ChoiceWidget from outside, by the pixels it paints and by what mouse presses do to the
// parameter bound to it. The fixture registers two parameter definitions, builds a parameter from
// each and puts the widget in the rig's editor; a test then binds one with sync(), which may be
// called again to rebind the same widget. Painting is judged by counting pixels of exactly one
// colour, so blended edge pixels do not count. The press tests need an open window, skip without
// one, and compare the undo list before and after. The last test uses no fixture and reads two
// widgets from layout text.
int count_pixels (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y) == colour ? 1 : 0;
    return n;
}

struct ChoiceTest : ::testing::Test
{
    ChoiceTest()
    {
        ParamDef ("test_choice_abc", "ABC", "Test ABC").with_choices ({ "A", "B", "C" }, 0).register_global();
        ParamDef ("test_choice_none", "NONE", "Test none").with_range (0.0f, 4.0f).register_global();
        three = std::make_shared<PluginParam> (make_dyn_param_node ("test_choice_abc"), &rig.undo(), 1);
        no_names = std::make_shared<PluginParam> (make_dyn_param_node ("test_choice_none"), &rig.undo(), 1);
        rig.editor->addAndMakeVisible (choice);
        choice.setBounds (0, 0, 200, 50);
    }
    // The widget is a member of the fixture, not owned by the editor, so it is detached here while
    // both still exist.
    ~ChoiceTest() override { rig.editor->removeAllChildren(); }

    // Needs a bound parameter: choice.param is dereferenced, so sync() has to come first.
    int index() const { return choice.param->get_int_value(); }

    // Must stay the first member: the parameters take its undo manager and the widget takes its
    // editor, and reverse destruction then removes the rig last.
    test::ValueWidgetRig rig;
    std::shared_ptr<PluginParam> three, no_names;
    ChoiceWidget choice { rig.editor.get() };
    const juce::Point<float> middle { 100.0f, 25.0f };
};

TEST_F (ChoiceTest, PaintsNameAndDots)
{
    const auto on = get_named_colour ("dot_on_clr");
    const auto off = get_named_colour ("dot_off_clr");
    const auto text = get_named_colour ("text_normal");
    const auto text_off = get_named_colour ("text_off");
    const juce::Rectangle<int> text_area (0, 0, 200, 40), dot_row (0, 40, 200, 10);

    auto image = test::render (choice);
    EXPECT_GT (count_pixels (image, text, text_area), 0) << "\"???\" unbound";
    EXPECT_EQ (count_pixels (image, on, dot_row) + count_pixels (image, off, dot_row), 0);

    // Four choices at index 2: dots of 5 at cells 80, 90, 100 and 110.
    auto mode = rig.param ("z08_iris1_i2_mode");
    ASSERT_NE (mode, nullptr);
    mode->set_value (2.0f);
    choice.sync (mode, &rig.undo());
    image = test::render (choice);
    // Four cells of 10 pixels centred in 200 start at (200 - 40) / 2 = 80, so the dot centres are
    // 85 to 115 and y 45 is the middle of the row. The probes at 75 and 125 are where a fifth dot
    // on either side would sit.
    const int centres[] = { 85, 95, 105, 115 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (image.getPixelAt (centres[i], 45), i == 2 ? on : off) << i;
    EXPECT_EQ (image.getPixelAt (75, 45).getAlpha(), 0) << "nothing left of the row";
    EXPECT_EQ (image.getPixelAt (125, 45).getAlpha(), 0);
    EXPECT_GT (count_pixels (image, text, text_area), 0);

    // A switch: a two-choice parameter, no dots, the text in the state's colour.
    choice.as_switch = 1.0f;
    auto mix_mode = rig.param ("osc_mix_mode");
    choice.sync (mix_mode, &rig.undo());
    struct Case
    {
        float value;
        juce::Colour shown, hidden;
    };
    for (const auto& c : { Case { 1.0f, text, text_off }, Case { 0.0f, text_off, text } })
    {
        mix_mode->set_value (c.value);
        image = test::render (choice);
        EXPECT_GT (count_pixels (image, c.shown, { 0, 0, 200, 50 }), 0) << c.value;
        // The colour of the other state must be wholly absent, over the full height, because a
        // switch has no dot row to leave out.
        EXPECT_EQ (count_pixels (image, c.hidden, { 0, 0, 200, 50 }), 0) << c.value;
        EXPECT_EQ (count_pixels (image, on, dot_row) + count_pixels (image, off, dot_row), 0);
    }

    // Three choices: as_switch has no effect.
    choice.sync (three, &rig.undo());
    // as_switch is still 1 from the block above, which is what gives this check its meaning.
    image = test::render (choice);
    EXPECT_EQ (count_pixels (image, on, dot_row) > 0, true);

    // A stored index outside the list: empty text, no dot lit.
    auto node = make_dyn_param_node ("test_choice_abc");
    // Written into the node before a parameter wraps it, so the 7 does not pass through
    // set_value(). The assertion on get_value() below confirms that it is still outside the three
    // names, 0 to 2.
    node.setProperty ("value", 7.0f, nullptr);
    choice.sync (std::make_shared<PluginParam> (node, &rig.undo(), 1), &rig.undo());
    ASSERT_GE (choice.param->get_value(), 3.0f);
    image = test::render (choice);
    EXPECT_EQ (count_pixels (image, on, dot_row), 0);
    EXPECT_EQ (count_pixels (image, text, text_area), 0);
}

TEST_F (ChoiceTest, LeftPressStepsOnceEachInItsOwnTransaction)
{
    if (! rig.open_window())
        GTEST_SKIP() << "no display";
    choice.sync (three, &rig.undo());
    three->set_value (2.0f);
    int choices = 0;
    Receiver listener;
    choice._on_choice.connect (&listener, [&choices] { ++choices; });

    // Taken after set_value (2), so whatever that call added to the undo list is not counted as a
    // press.
    const auto steps_before = rig.undo().getUndoDescriptions().size();
    juce::Array<int> seen;
    for (int i = 0; i < 3; ++i)
    {
        rig.click (middle);
        seen.add (index());
    }
    EXPECT_EQ (seen, juce::Array<int> ({ 0, 1, 2 })) << "2 of 3 wraps to 0";
    EXPECT_EQ (choices, 3);
    EXPECT_EQ (rig.undo().getUndoDescriptions().size(), steps_before + 3);
    EXPECT_EQ (rig.undo().transaction_depth, 0);
    // The presses went 2, 0, 1, 2, so undoing them one at a time gives 1, 0 and then the starting
    // 2. Had the presses shared a transaction, the first undo would already land on 2.
    for (int expected : { 1, 0, 2 })
    {
        ASSERT_TRUE (rig.undo().undo());
        EXPECT_EQ (index(), expected);
    }
}

TEST_F (ChoiceTest, RightPressOnlyOpensTheMenu)
{
    if (! rig.open_window())
        GTEST_SKIP() << "no display";
    choice.sync (three, &rig.undo());
    three->set_value (1.0f);
    const auto steps_before = rig.undo().getUndoDescriptions().size();

    // The menu opens during the press (asked before the release: a window of
    // another test on the shared display may take the focus, which closes it).
    rig.right_press (middle);
    EXPECT_EQ (index(), 1);
    EXPECT_EQ (rig.undo().getUndoDescriptions().size(), steps_before);
    // Closes the menu and reports whether one was open, so the return value is the actual check.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu was open";
    rig.release (middle);
    // Lets messages run before the index is read again, so a late result of the closed menu would
    // still be seen.
    test::pump_for (50);
    EXPECT_EQ (index(), 1) << "dismissed: nothing chosen";

    // Its items in index order; choosing one is one edit.
    juce::StringArray texts;
    auto menu = choice.make_menu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().text);
        // Runs the item's callback directly, with no menu on screen. The count at the end is taken
        // against the value from before the right press, so it also shows that the dismissed menu
        // added no step.
        if (it.getItem().text == "C")
            it.getItem().action();
    }
    EXPECT_EQ (texts, juce::StringArray ({ "A", "B", "C" }));
    EXPECT_EQ (index(), 2);
    EXPECT_EQ (rig.undo().getUndoDescriptions().size(), steps_before + 1);
}

TEST_F (ChoiceTest, PressesIgnoredUnboundOrWithoutNames)
{
    if (! rig.open_window())
        GTEST_SKIP() << "no display";
    // A value inside the range 0 to 4, so that a step up or a wrap to 0 would both show as a
    // change.
    no_names->set_value (3.0f);
    const auto steps_before = rig.undo().getUndoDescriptions().size();
    // The first click reaches the widget before any sync(), the second after it is bound to a
    // parameter that has a range but no choice names.
    rig.click (middle);
    choice.sync (no_names, &rig.undo());
    rig.click (middle);
    EXPECT_EQ (no_names->get_value(), 3.0f);
    EXPECT_EQ (rig.undo().getUndoDescriptions().size(), steps_before);
    EXPECT_EQ (choice.make_menu().getNumItems(), 0);
}

TEST (ValueWidgetKinds, TheEditorMakesChoicesAndAttenuverters)
{
    test::ValueWidgetRig rig;
    std::unique_ptr<juce::AudioProcessorEditor> editor (create_plugin_editor (rig.processor, rig.editor->services));
    auto* ui = dynamic_cast<PluginUi*> (editor.get());
    // The deeper indent makes both widgets children of root, and the name after each equals sign
    // is what kit.find() looks up below.
    LayoutReader reader (ui, "NL=root\r\n"
                             "    Choice=mode dot_size=0.25 zero_is_off=1\r\n"
                             "    ATVSlider=depth dot=0.2 symb_clr=\"shade2\"\r\n");
    UiKit kit ("root");
    kit.add ("root", new V_Layout (ui), true);
    reader.read (kit);
    auto* choice = dynamic_cast<ChoiceWidget*> (kit.find ("mode"));
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (choice->dot_size, 0.25f);
    EXPECT_EQ (choice->zero_is_off, 1.0f) << "accepted, without effect";
    auto* knob = dynamic_cast<ATVSlider*> (kit.find ("depth"));
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->dot, 0.2f);
    // The layout key symb_clr ends up in the member disabled_clr, as a colour name and not as a
    // colour.
    EXPECT_EQ (knob->disabled_clr.name, "shade2");
}

} // namespace
} // namespace vlmk
