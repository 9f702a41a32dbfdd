// Sync-rate names, rate labels and the label bindings of labeled sliders,
// on the parameters of a real instance.
#include "value_widget_rig.h"

#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/rate_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vlmk {
namespace {

juce::StringArray names_in_choice_order (const SyncRateTable& table)
{
    juce::StringArray names;
    for (int i = 0; i < table.map.size(); ++i)
        names.add (table.map[i] >= 0 ? table.names[table.map[i]] : juce::String ("<none>"));
    return names;
}

TEST (SyncRates, TableInChoiceOrder)
{
    const auto table = make_sync_rates();
    ASSERT_EQ (table.names.size(), 27);
    ASSERT_EQ (table.rates.size(), 27);
    EXPECT_EQ (names_in_choice_order (table).joinIntoString (","),
               "1 bar,1.5 bars,2 bar,3 bars,4 bars,6 bars,8 bars,12 bars,16 bars,24 bars,32 bars,64 bars,"
               "1/2,1/4,1/8,1/16,1/32,1/2d,1/4d,1/8d,1/16d,1/32d,1/2t,1/4t,1/8t,1/16t,1/32t");
    // Rates count cycles per bar: "1 bar" is 1, "1/4" is 4, "2 bar" is 0.5. The strict order also
    // rules out duplicates, and it differs from the choice order, which is why map exists.
    for (int i = 1; i < table.rates.size(); ++i)
        EXPECT_GT (table.rates[i - 1], table.rates[i]) << "fastest first, at " << i;
    // Each rate is the double nearest to its fraction.
    EXPECT_EQ (table.rates[table.map[18]], 8.0 / 3.0);
    EXPECT_EQ (table.rates[table.map[1]], 2.0 / 3.0);
}

TEST (SyncRates, LabelForValue)
{
    const auto table = make_sync_rates();
    struct Case
    {
        double x;
        const char* label;
    };
    // The label is the nearest rate's name, with "+" when the value is slower and "-" when it is
    // faster. For 3.5, midway between 4 (1/4) and 3 (1/2t), the faster one wins, giving "1/4 +".
    const Case cases[] = {
        { 4.0, "1/4" },
        { 8.0 / 3.0, "1/4d" },
        { 1.0 / 64.0, "64 bars" },
        { 0.5, "2 bar" },
        { 3.5, "1/4 +" },
        { 4.0 * 1.0005, "1/4" },       // 0.05 % off: still the rate
        { 4.0 * 0.998, "1/4 +" },      // 0.2 % slower
        { 4.0 * 1.002, "1/4 -" },      // 0.2 % faster
        { 40.0, "1/32t +" },           // halfway between 48 and 32: the faster
        { 28.0, "1/32 +" },            // halfway between 32 and 24
        { 100.0, "1/32t -" },
        { 0.0, "64 bars +" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (table.label_for_value (static_cast<float> (c.x)), c.label) << c.x;

    // 1.0e6 is finite but too far from the rates to get a name, whereas 100 above is still
    // labelled from the fastest one, 48.
    const float nowhere[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e6f };
    for (float x : nowhere)
    {
        EXPECT_EQ (table.nearest_index (x), -1) << x;
        EXPECT_EQ (table.label_for_value (x), "") << x;
    }
    const SyncRateTable empty;
    EXPECT_EQ (empty.nearest_index (4.0f), -1);
    EXPECT_EQ (empty.label_for_value (4.0f), "");
}

TEST (SyncRates, FormatRateNumber)
{
    struct Case
    {
        float x;
        int decimals;
        const char* text;
    };
    // Halves round away from zero, a result that rounds to zero has no minus sign, -1 decimals
    // gives up to six significant digits, and a value that is not finite prints as zero.
    const Case cases[] = {
        { 2.5f, 0, "3" },       { -2.5f, 0, "-3" },      { 2.4f, 0, "2" },
        { -0.3f, 0, "0" },      { 1.23456f, 2, "1.23" }, { 0.5f, 3, "0.500" },
        { 0.1234567f, -1, "0.123457" }, { 120.0f, -1, "120" },
        { std::numeric_limits<float>::quiet_NaN(), 2, "0.00" },
        { std::numeric_limits<float>::infinity(), 0, "0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (format_rate_number (c.x, c.decimals), c.text) << c.x << " " << c.decimals;
}

//==============================================================================
struct LabelTest : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so parameter values set in one don't carry
    // over to the next.
    test::ValueWidgetRig rig;
};

TEST_F (LabelTest, RateLabelSyncedOrFree)
{
    const auto table = make_sync_rates();
    RateLabel label;
    // The label needs one parameter for the rate and one for the switch, so an ordinary mix and an
    // on/off parameter will do.
    label.rate_param = rig.param ("osc1_chain_mix");
    label.sync_param = rig.param ("osc1_active");
    EXPECT_EQ (label.names, names_in_choice_order (table)) << "names by choice index";
    label.decimals = 2;
    ASSERT_NE (label.rate_param, nullptr);
    ASSERT_NE (label.sync_param, nullptr);

    label.sync_param->set_value01 (1.0f);
    ASSERT_TRUE (label.is_synced());
    struct Case
    {
        float rate01;
        const char* text;
    };
    // 27 choices share the range 0 to 1. (12 / 27 + 0.001) * 27 is about 12.03, just inside choice
    // 12, clear of rounding at its edge. 1.0 must give the last name, index 26, not 27.
    for (const auto& c : { Case { 0.0f, "1 bar" }, Case { 12.0f / 27.0f + 0.001f, "1/2" }, Case { 1.0f, "1/32t" } })
    {
        label.rate_param->set_value01 (c.rate01);
        EXPECT_EQ (label.get_text(), c.text) << c.rate01;
    }

    label.sync_param->set_value01 (0.0f);
    ASSERT_FALSE (label.is_synced());
    // Unsynced, the label shows the parameter's own value with the given decimals; no rate name is
    // looked up.
    label.rate_param->set_value (0.5f);
    EXPECT_EQ (label.get_text(), "0.50");
    label.rate_param = rig.param ("legato_time");
    label.decimals = 0;
    label.rate_param->set_value (2.5f);
    EXPECT_EQ (label.get_text(), "3");
}

TEST_F (LabelTest, SliderTextWithPrefixAndSign)
{
    LabeledSlider oct (rig.editor.get(), false);
    // The suffix is dropped as well when there is no parameter.
    EXPECT_EQ (make_slider_text (&oct, "OCT ", " x"), "OCT ") << "unbound: the prefix alone";
    oct.sync (rig.param ("osc1_oct"), &rig.undo());
    LabeledSlider wet (rig.editor.get(), false);
    wet.sync (rig.param ("osc1_chain_mix"), &rig.undo());

    struct Case
    {
        LabeledSlider* slider;
        float value;
        const char* text;
    };
    // Zero leaves the prefix alone, with no number. The "+" appears for a range that also goes
    // below zero, where the sign tells something.
    const Case cases[] = {
        { &oct, 2.0f, "OCT +2" }, { &oct, -1.0f, "OCT -1" }, { &oct, 0.0f, "OCT " },
        { &wet, 0.5f, "OCT 0.5" },   // a range from 0 shows no "+"
    };
    for (const auto& c : cases)
    {
        c.slider->param->set_value (c.value);
        EXPECT_EQ (make_slider_text (c.slider, "OCT ", ""), c.text);
    }
}

TEST_F (LabelTest, FormatterFollowsDragsAndValueChanges)
{
    auto slider = std::make_unique<LabeledSlider> (rig.editor.get(), false);
    const auto param = rig.param ("osc1_oct");
    slider->sync (param, &rig.undo());
    param->set_value (1.0f);

    auto controller = std::make_unique<Receiver>();
    connect_slider_prefix_suffix_text (controller.get(), slider.get(), "OCT ", "");
    EXPECT_EQ (slider->get_label_text(), "OCT +1") << "written at once";

    param->set_value (-2.0f);
    // A value change reaches the text through the message loop, so the test pumps until it arrives
    // or 1000 ms pass; the check that follows then reports the real text.
    test::pump_messages ([&] { return slider->get_label_text() == "OCT -2"; }, 1000);
    EXPECT_EQ (slider->get_label_text(), "OCT -2") << "a value change";

    // Overwriting the text first proves that the drag writes it again, and at once, without
    // pumping messages.
    slider->set_label_text ("x");
    slider->observer._on_mouse_drag.emit();
    EXPECT_EQ (slider->get_label_text(), "OCT -2") << "a drag";

    // The slider goes first; the binding stays with its controller and idles.
    slider.reset();
    // The value changes while the binding still exists but its slider is gone. Pumping gives a
    // pending update the chance to run, and it must not touch the slider.
    param->set_value (2.0f);
    test::pump_for (50);
    controller.reset();
}

TEST_F (LabelTest, DragTextWhileDraggedRestTextAfter)
{
    LabeledSlider unbound (rig.editor.get(), false);
    Receiver controller;
    connect_default_drag_text (&controller, &unbound);
    unbound.set_label_text ("before");
    unbound.observer._on_mouse_drag.emit();
    EXPECT_EQ (unbound.get_label_text(), "before") << "nothing while dragged without a parameter";
    unbound.observer._on_mouse_up.emit();
    EXPECT_EQ (unbound.get_label_text(), "unsynced");

    LabeledSlider oct (rig.editor.get(), false);
    oct.sync (rig.param ("osc1_oct"), &rig.undo());
    oct.param->set_value (-1.0f);
    connect_default_drag_text (&controller, &oct);
    oct.observer._on_mouse_drag.emit();
    // The expected text comes from the formatter itself, so this checks that the drag uses it with
    // the current value, not how it formats.
    EXPECT_EQ (oct.get_label_text(), format_param_value ("osc1_oct", &rig.model(), -1.0f, 0, {}));
    oct.observer._on_mouse_up.emit();
    EXPECT_EQ (oct.get_label_text(), "OCT");

    // The default bindings must go first. Otherwise two handlers would write the same label on
    // each drag and release, and the result would depend on their order.
    controller.disconnect_all();

    Receiver other;
    connect_drag_value_text (&other, &oct, [] (float x) { return "at " + juce::String (x, 1); });
    oct.observer._on_mouse_drag.emit();
    EXPECT_EQ (oct.get_label_text(), "at -1.0");
    oct.observer._on_mouse_up.emit();
    EXPECT_EQ (oct.get_label_text(), "OCT");
    connect_drag_value_text (&other, &unbound, [] (float) { return juce::String ("dragged"); });
    unbound.observer._on_mouse_drag.emit();
    unbound.observer._on_mouse_up.emit();
    // Differs from the default binding, which writes "unsynced" on release when there is no
    // parameter.
    EXPECT_EQ (unbound.get_label_text(), "") << "no parameter: no name";
}

} // namespace
} // namespace vlmk
