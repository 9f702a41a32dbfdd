// The labeled slider: its slider and label shares of the height, the label
// colours of selection and grey-out, binding to a real parameter, and styles
// set and replaced through its keys.
#include "value_widget_rig.h"

#include "ui/framework/layout_reader.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/slider_style.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// Every test gets a rig of its own. Sliders are locals of the test bodies, so they are destroyed
// before the rig whose editor they were given.
struct LabeledSliderTest : ::testing::Test
{
    test::ValueWidgetRig rig;
};

TEST_F (LabeledSliderTest, SliderAndLabelShareTheHeight)
{
    LabeledSlider s (rig.editor.get(), true);
    // Addresses are compared, not values: the key must lead to the label's own field, so that a
    // layout writing text_h reaches the label itself.
    EXPECT_EQ (s.find_float_param ("text_h"), &s.label->text_h);
    EXPECT_EQ (s.label->text_h, 0.8f);
    struct Case
    {
        float label_h, hide_label;
        int slider_h, label_h_px;
        bool label_visible;
    };
    // label_h is a share of the 200 px height: 0.25 gives the label 50 px and leaves 150, 0.3
    // gives 60 and leaves 140.
    const Case cases[] = {
        { 0.25f, 0.0f, 150, 50, true },
        { 0.3f, 0.0f, 140, 60, true },
        { 0.25f, 1.0f, 200, 0, false },   // the slider takes it all
        { 0.25f, 0.99f, 150, 50, true },   // only exactly 1 hides
        { 0.25f, 0.0f, 150, 50, true },    // and back
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.label_h) + " " + juce::String (c.hide_label));
        s.label_h = c.label_h;
        s.hide_label = c.hide_label;
        s.setBounds (0, 0, 100, 200);
        // From the second row on the bounds are the same as before, so JUCE does not call
        // resized() from setBounds. Without this call the new shares would never be laid out.
        s.resized();
        EXPECT_EQ (s.slider->getHeight(), c.slider_h);
        // A hidden label keeps the bounds it had: the layout stops at weight 0.
        if (c.label_visible)
        {
            EXPECT_EQ (s.label->getHeight(), c.label_h_px);
        }
        EXPECT_EQ (s.label->isVisible(), c.label_visible);
        EXPECT_EQ (s.slider->getY(), 0);
    }
}

TEST_F (LabeledSliderTest, LabelColourFollowsSelectionAndGreyOut)
{
    LabeledSlider s (rig.editor.get(), true);
    // Selection is exclusive within the group, so this second slider is the means of deselecting
    // the first.
    LabeledSlider other (rig.editor.get(), true);
    struct Case
    {
        bool selected, greyed;
        float ignore_sel;
        const char* colour;
    };
    // The columns show the precedence: ignore_sel 1 gives its own colour whether selected or not,
    // and grey-out takes the selected colour away while the slider still counts as selected.
    const Case cases[] = {
        { false, false, 0.0f, "slider_normal_text" },
        { true, false, 0.0f, "slider_selected_text" },
        { true, true, 0.0f, "slider_normal_text" },
        { true, false, 1.0f, "bar_slider_val" },
        { false, false, 1.0f, "bar_slider_val" },
        { false, false, 0.0f, "slider_normal_text" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.selected) + (c.greyed ? " greyed " : " ") + juce::String (c.ignore_sel));
        s.ignore_sel = c.ignore_sel;
        s.set_gray_out (c.greyed);
        if (c.selected)
        {
            // Moving the selection away first makes the next call a real change even when the row
            // before had left s selected, as happens between the second and third rows.
            other.select();
            s.select();
        }
        else
        {
            s.select();
            other.select();
        }
        EXPECT_EQ (s.is_selected, c.selected);
        EXPECT_EQ (s.slider->selected, c.selected);
        EXPECT_EQ (s.label->text_clr.name, c.colour);
    }

    // A resize takes the text colour again, selected or not.
    s.ignore_sel = 0.0f;
    s.set_gray_out (false);
    // This sets slider_selected_text, as in the second row of the table, so the normal colour
    // found below can only come from the resize.
    s.select();
    s.setBounds (0, 0, 50, 100);
    s.resized();
    EXPECT_EQ (s.label->text_clr.name, "slider_normal_text");
}

TEST_F (LabeledSliderTest, NonSelectableNeverJoinsTheGroup)
{
    if (! rig.open_window())
        GTEST_SKIP() << "no display";
    LabeledSlider plain (rig.editor.get(), false);
    LabeledSlider selectable (rig.editor.get(), true);
    for (auto* s : { &plain, &selectable })
        rig.editor->addAndMakeVisible (*s);
    // The two stand side by side with their labels at the bottom, so y 90 falls on a label and x
    // 50 or 150 picks the slider.
    plain.setBounds (0, 0, 100, 100);
    selectable.setBounds (100, 0, 100, 100);
    auto group = rig.editor->get_selection_group ("slider");
    // On the label: the slider part takes a press as the start of a drag.
    rig.click ({ 50.0f, 90.0f });
    EXPECT_EQ (group->get_selected(), nullptr);
    rig.click ({ 150.0f, 90.0f });
    EXPECT_EQ (group->get_selected(), static_cast<Selectable*> (&selectable));
    rig.editor->removeAllChildren();
}

TEST_F (LabeledSliderTest, BindingTakesTheParameterNameAndIds)
{
    LabeledSlider s (rig.editor.get(), true);
    s.set_label_text ("NAME");
    EXPECT_EQ (s.get_param_id(), "INVALID");
    const auto param = rig.param ("osc1_oct");
    // The label text set above must give way to the parameter's name, while the id moves from
    // INVALID to the real one.
    s.sync (param, &rig.undo());
    EXPECT_EQ (s.get_label_text(), "OCT") << "over the line's name";
    EXPECT_EQ (s.param_id, "osc1_oct");
    EXPECT_EQ (s.param_type_id, "osc1_oct");
    EXPECT_EQ (s.slider->param, param);
    EXPECT_EQ (s.get_tooltip(), param->get_spec().help_text);

    const auto binding = s.slider->syncer;
    s.sync (param, &rig.undo());
    EXPECT_EQ (s.slider->syncer, binding) << "the same parameter again changes nothing";
}

TEST_F (LabeledSliderTest, ReplacedStyleLeavesNoKeysBehind)
{
    LabeledSlider s (rig.editor.get(), true);
    s.style_name = "dial";
    // Setting style_name only stores the name; this call makes the style object and registers its
    // keys, which point straight into that object's fields.
    s.params_updated();
    auto* dial = dynamic_cast<DialSliderStyle*> (s.slider->get_style());
    ASSERT_NE (dial, nullptr);
    EXPECT_EQ (s.find_float_param ("dial_frac"), &dial->dial_frac);

    s.params_updated();
    EXPECT_EQ (s.slider->get_style(), dial) << "the same name keeps the style object";

    // Replacing the style destroys the dial, so from here on the pointer taken above must not be
    // dereferenced.
    s.style_name = "bar";
    s.params_updated();
    ASSERT_NE (dynamic_cast<FlatBarSliderStyle*> (s.slider->get_style()), nullptr);
    for (const char* key : { "dial_frac", "thick", "thick_back" })
        EXPECT_EQ (s.find_float_param (key), nullptr) << key;
    EXPECT_EQ (s.find_float_param ("grab_size"), &s.slider->grab_size) << "its own keys stay";

    // The reader now reports the old keys instead of writing into freed memory.
    rig.logs.clear();
    // The dead key stands first on the line, so label_h arriving as 0.4 also shows that an unknown
    // key does not stop the rest of the line from being read.
    LayoutReader reader (rig.editor.get(), "NL=root\r\n    it thick=0.3 label_h=0.4\r\n");
    UiKit kit ("root");
    kit.add ("root", new V_Layout (rig.editor.get()), true);
    kit.add ("it", &s, false);
    reader.read (kit);
    EXPECT_EQ (s.label_h, 0.4f);
    EXPECT_EQ (rig.logs.count ("invalid parameter: 'thick'"), 1);

    // An unknown name ends with no style at all, neither the bar kept nor a default chosen, and
    // painting has to cope with the null.
    s.style_name = "no_such_style";
    s.params_updated();
    EXPECT_EQ (s.slider->get_style(), nullptr);
    const auto image = test::render (*s.slider);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xFFFF0000)) << "no style: red";
}

} // namespace
} // namespace vlmk
