// Text switches rendered and clicked: their texts and tooltips, the colour
// of each state, the circle and underline geometry, radio groups, the
// starting state, and the pill look.
#include "ui/widgets/text_toggle_button.h"

#include <gtest/gtest.h>

#include "button_rig.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/layout_reader.h"
#include "ui/widgets/action_buttons.h"
#include "widget_rig.h"

namespace vlmk {
namespace {

using test::ButtonColours;

// The names pair up with the constants of ButtonColours (t_on with on, t_fixed with fixed), and
// each test that calls this also holds a ButtonColours object. Distinct colours let a pixel tell
// which of the four settings painted it.
void use_test_colours (TextToggleButton& b)
{
    b.on_clr.name = "t_on";
    b.off_clr.name = "t_off";
    b.disabled_clr.name = "t_disabled";
    b.text_clr.name = "t_fixed";
}

// The point is taken from the button's current size, so the button must have its bounds before it
// is clicked. Both halves are needed, because a JUCE button by default acts on the release, not on
// the press.
void click (juce::Button& b)
{
    const juce::Point<float> centre (b.getWidth() / 2.0f, b.getHeight() / 2.0f);
    test::press (b, centre);
    test::release (b, centre);
}

TEST (TextToggleButton, TextsFollowTheState)
{
    const ButtonColours colours;
    struct Case { juce::String text; bool on; juce::String shown; juce::String colour; };
    // An empty text is replaced by OFF or ON according to the state, while a text of its own stays
    // the same in both states and only the colour changes.
    const Case cases[] = {
        { "", false, "OFF", "text_off" },
        { "", true, "ON", "text_on" },
        { "LIM", false, "LIM", "text_off" },
        { "LIM", true, "LIM", "text_on" },
    };
    for (const auto& c : cases)
    {
        TextToggleButton button (nullptr);
        button.text = c.text;
        button.params_updated();
        button.setToggleState (c.on, juce::sendNotificationSync);
        button.setBounds (0, 0, 120, 60);
        EXPECT_EQ (button.getButtonText(), c.shown);
        // Comparing with a set of one colour means that nothing else, such as a frame or a
        // background, may leave an opaque pixel.
        EXPECT_EQ (test::opaque_colours (test::render (button)),
                   (std::set<juce::uint32> { get_named_colour (c.colour).getARGB() }))
            << c.shown << " " << c.on;
    }
}

TEST (TextToggleButton, TooltipFallsBackToTheState)
{
    struct Case { juce::String tooltip, tooltip_off; bool on; juce::String shown; };
    // While off, a non-empty tooltip_off wins over tooltip. Otherwise tooltip is shown, and if
    // that is empty, the generated sentence. The last case is on, so its tooltip_off is passed
    // over and the sentence appears.
    const Case cases[] = {
        { "", "", false, "Button state is set to: OFF" },
        { "", "", true, "Button state is set to: ON" },
        { "Limiter", "", false, "Limiter" },
        { "Limiter", "Switch on", false, "Switch on" },
        { "", "Switch on", true, "Button state is set to: ON" },
    };
    for (const auto& c : cases)
    {
        TextToggleButton button (nullptr);
        button.set_tooltip (c.tooltip);
        button.tooltip_off = c.tooltip_off;
        button.setToggleState (c.on, juce::sendNotificationSync);
        EXPECT_EQ (button.get_tooltip(), c.shown);
    }
}

TEST (TextToggleButton, StateColoursPressedShowsTheComingState)
{
    const ButtonColours colours;
    constexpr auto on = ButtonColours::on, off = ButtonColours::off;
    struct Case { bool toggled; juce::Button::ButtonState state; bool enabled; juce::uint32 colour; };
    // A held button takes the brightened colour of the state that the release would bring: off and
    // pressed gives brighter (on), on and pressed gives brighter (off). The last case shows that
    // being disabled overrides both the toggle state and the press.
    const Case cases[] = {
        { false, juce::Button::buttonNormal, true, off },
        { false, juce::Button::buttonOver, true, test::brighter (off) },
        { false, juce::Button::buttonDown, true, test::brighter (on) },
        { true, juce::Button::buttonNormal, true, on },
        { true, juce::Button::buttonOver, true, test::brighter (on) },
        { true, juce::Button::buttonDown, true, test::brighter (off) },
        { true, juce::Button::buttonDown, false, ButtonColours::disabled },
    };
    for (const auto& c : cases)
    {
        TextToggleButton button (nullptr);
        use_test_colours (button);
        button.text = "MW";
        // Border and underline are switched on so that the checks below also catch either of them
        // being painted in a different colour from the text.
        button.draw_border = 1.0f;
        button.underline = 1.0f;
        button.params_updated();
        button.setBounds (0, 0, 120, 60);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setState (c.state);
        button.setEnabled (c.enabled);
        const auto image = test::render (button);
        EXPECT_EQ (test::dominant_colour (image).first, c.colour) << c.toggled << " " << c.state;
        EXPECT_TRUE (test::opaque_near (image, c.colour)) << c.toggled << " " << c.state;
        // Column 1 at half of the 60 px height is on the left border, well away from the text.
        EXPECT_EQ (test::argb_at (image, 1, 30), c.colour) << "border";
    }
}

TEST (TextToggleButton, CircleModeGeometry)
{
    const ButtonColours colours;
    TextToggleButton button (nullptr);
    use_test_colours (button);
    button.draw_circle = 1.0f;
    button.setBounds (0, 0, 100, 20);

    // 20 high: ring thickness 1 around radius 9 at (10, 10), dot radius 6.3.
    for (const bool on : { false, true })
    {
        button.setToggleState (on, juce::sendNotificationSync);
        const auto image = test::render (button);
        const auto what = on ? "on" : "off";
        const auto dot = on ? ButtonColours::on : ButtonColours::off;
        // The dot spans 10 - 6.3 = 3.7 to 16.3, so rows 4 to 15 are fully covered and must have
        // the exact colour.
        for (int y = 4; y <= 15; ++y)
            EXPECT_EQ (test::argb_at (image, 10, y), dot) << what << " dot row " << y;
        // These rows are covered for only 0.3 of their height, which gives an alpha of about 0.3 x
        // 255 = 77; the limits of 30 and 130 leave room for the renderer's smoothing.
        for (const int y : { 3, 16 })
        {
            EXPECT_GT (test::alpha_at (image, 10, y), 30) << what << " dot edge row " << y;
            EXPECT_LT (test::alpha_at (image, 10, y), 130) << what << " dot edge row " << y;
        }
        for (const int y : { 2, 17 })
            EXPECT_EQ (test::alpha_at (image, 10, y), 0) << what << " gap row " << y;
        // A ring 1 px thick around radius 9 reaches from 8.5 to 9.5, that is from y = 0.5 to 1.5
        // at the top. It half covers two rows there and two at the bottom, so no full alpha can be
        // expected.
        for (const int y : { 0, 1, 18, 19 })
        {
            EXPECT_GT (test::alpha_at (image, 10, y), 60) << what << " ring row " << y;
            // Alpha is set aside and the green byte alone is compared, within 2 steps, since a
            // half transparent pixel loses some precision. The ring is expected in off_clr even
            // while the switch is on.
            const auto ring = image.getPixelAt (10, y).withAlpha (1.0f).getARGB();
            EXPECT_NEAR ((ring >> 8) & 0xFF, (ButtonColours::off >> 8) & 0xFF, 2) << what << " ring in off_clr";
        }

        // The text starts at x = 22 and stays left.
        EXPECT_FALSE (test::any_painted (image, { 20, 0, 2, 20 })) << what;
        // Stays -1 if no column is painted, and then the lower bound below fails.
        int first = -1;
        for (int x = 22; x < 100 && first < 0; ++x)
            if (test::any_painted (image, { x, 0, 1, 20 }))
                first = x;
        EXPECT_GE (first, 22) << what;
        // The 3 px of slack allow for the blank margin that a glyph may have on its left.
        EXPECT_LE (first, 25) << what;
        // Text centred in the space from 22 to 100 would sit around x = 61 and so reach into this
        // area.
        EXPECT_FALSE (test::any_painted (image, { 60, 0, 40, 20 })) << what << ": left-justified";
    }

    // A fixed text colour leaves dot and ring in the state's colours.
    button.fix_text_clr = 1.0f;
    // The loop left the switch on. With the text in its fixed colour, the pixels in the on colour
    // must come from the circle drawing.
    const auto fixed = test::opaque_colours (test::render (button));
    EXPECT_EQ (fixed.count (ButtonColours::fixed), 1u);
    EXPECT_EQ (fixed.count (ButtonColours::on), 1u);
}

TEST (TextToggleButton, UnderlineOnlyWhileOn)
{
    const ButtonColours colours;
    TextToggleButton button (nullptr);
    use_test_colours (button);
    button.underline = 1.0f;
    // Without text the underline is the only thing left to paint, so the whole area must be blank
    // while the switch is off.
    button.draw_text = 0.0f;
    button.setBounds (0, 0, 120, 30);
    EXPECT_FALSE (test::any_painted (test::render (button), { 0, 0, 120, 30 }));
    button.setToggleState (true, juce::sendNotificationSync);
    const auto image = test::render (button);
    // 0.1 of 30: the rows 27, 28 and 29.
    for (const int y : { 27, 28, 29 })
        EXPECT_EQ (test::argb_at (image, 60, y), ButtonColours::on) << y;
    EXPECT_FALSE (test::any_painted (image, { 0, 0, 120, 27 }));
}

TEST (TextToggleButton, RadioGroupSwitchesPartnersOff)
{
    juce::Component parent;
    parent.setBounds (0, 0, 200, 30);
    struct Case { float group_a, group_b; bool b_stays_on; };
    // The fraction of a group id is dropped: 3.7 joins group 3, where rounding would have made it
    // 4. An id of 0 means no group, so two such switches do not affect each other, and neither do
    // ids 3 and 4.
    const Case cases[] = { { 3.0f, 3.0f, false }, { 3.7f, 3.0f, false }, { 0.0f, 0.0f, true }, { 3.0f, 4.0f, true } };
    for (const auto& c : cases)
    {
        TextToggleButton a (nullptr), b (nullptr);
        a.group_id = c.group_a;
        b.group_id = c.group_b;
        // JUCE looks for the partners of a radio button among the children of its parent, so both
        // buttons need the same one.
        for (auto* button : { &a, &b })
            parent.addAndMakeVisible (button);
        a.setBounds (0, 0, 100, 30);
        b.setBounds (100, 0, 100, 30);
        b.setToggleState (true, juce::sendNotificationSync);

        click (a);
        EXPECT_TRUE (a.getToggleState()) << c.group_a << " " << c.group_b;
        EXPECT_EQ (b.getToggleState(), c.b_stays_on) << c.group_a << " " << c.group_b;
        // The text of b must follow a change made by its partner, not just one made by a click on
        // b itself.
        EXPECT_EQ (b.getButtonText(), c.b_stays_on ? "ON" : "OFF");
        parent.removeAllChildren();
    }
}

// Switches as a layout script makes them: keys applied, then sized.
TEST (TextToggleButton, ScriptLinesMakeSwitchesThatGroupAndStartOn)
{
    // The reader can create TextButton and TextActionBtn lines only once these kinds are
    // registered.
    register_button_kinds();
    test::EditorRig rig;
    test::TestEditor editor (rig);
    LayoutReader reader (&editor, "NL=root\r\n"
                                  "    HL=row\r\n"
                                  "        TextButton=a group_id=3 state=\"on\"\r\n"
                                  "        TextButton=b group_id=3 on_text=\"YES\"\r\n"
                                  "        TextActionBtn=panic text=\"PANIC!\"\r\n"
                                  "        TextActionBtn=plain\r\n");
    UiKit kit ("root");
    auto* root = new V_Layout (&editor);
    kit.add ("root", root, true);
    reader.read (kit);
    // The buttons get their sizes from this layout pass, and click() below needs them to find the
    // centre.
    root->setBounds (0, 0, 400, 30);
    root->relayout();

    auto* a = dynamic_cast<TextToggleButton*> (kit.find ("a"));
    auto* b = dynamic_cast<TextToggleButton*> (kit.find ("b"));
    auto* panic = dynamic_cast<TextActionButton*> (kit.find ("panic"));
    auto* plain = dynamic_cast<TextActionButton*> (kit.find ("plain"));
    ASSERT_TRUE (a != nullptr && b != nullptr && panic != nullptr && plain != nullptr);
    EXPECT_EQ (panic->getButtonText(), "PANIC!");
    // A line without a text key leaves the action button with its default label.
    EXPECT_EQ (plain->getButtonText(), "text");
    EXPECT_TRUE (a->getToggleState());
    // The state key alone switched a on, before any click. It has no on_text and so shows ON,
    // whereas b shows its YES once it is on.
    EXPECT_EQ (a->getButtonText(), "ON");
    EXPECT_FALSE (b->getToggleState());

    click (*b);
    EXPECT_TRUE (b->getToggleState());
    EXPECT_EQ (b->getButtonText(), "YES");
    EXPECT_FALSE (a->getToggleState()) << "one group: switching b on switched a off";
    EXPECT_EQ (a->getButtonText(), "OFF");
}

TEST (TextToggleButton, StateOnStartsOnlyAnUnboundSwitch)
{
    struct Case { juce::String state; bool on; };
    // Only the exact lower-case word starts the switch on; "ON" is treated like an empty state.
    const Case cases[] = { { "on", true }, { "ON", false }, { "", false } };
    for (const auto& c : cases)
    {
        TextToggleButton button (nullptr);
        juce::Array<bool> reported;
        // Declared after the button and the array, so it is destroyed first and disconnects while
        // both still exist.
        struct Listener : Receiver { ~Listener() override { disconnect_all(); } } listener;
        // Connected before params_updated, because the starting state is applied and reported
        // during that call.
        button.on_new_state.connect (&listener, [&] (bool on) { reported.add (on); });
        button.state = c.state;
        button.params_updated();
        EXPECT_EQ (button.getToggleState(), c.on) << c.state;
        EXPECT_EQ (button.getButtonText(), c.on ? "ON" : "OFF");
        // Looks for a report of true instead of comparing the whole list, so additional reports of
        // false do not matter.
        EXPECT_EQ (reported.contains (true), c.on) << c.state;
    }

    // A bound switch keeps showing its value, and the value is not written.
    test::ProductRig rig;
    auto param = rig.param ("osc1_pan");
    auto& value = param->get_float_value();
    // The value is put at its off end before the binding, so a switch that is on afterwards could
    // only have got that from the state key.
    value.set_value01 (0.0f);
    TextToggleButton bound (nullptr);
    bound.sync (param, rig.undo());
    bound.state = "on";
    bound.params_updated();
    EXPECT_FALSE (bound.getToggleState());
    EXPECT_FLOAT_EQ (value.get_value01(), 0.0f);
}

TEST (TextToggleButton, SignalsOfHoverPressAndToggle)
{
    TextToggleButton button (nullptr);
    juce::StringArray events;
    struct Listener : Receiver { ~Listener() override { disconnect_all(); } } listener;
    button.on_state_changed.connect (&listener, [&] { events.add ("changed"); });
    button.on_new_state.connect (&listener, [&] (bool on) { events.add (on ? "new 1" : "new 0"); });
    button._on_toggle_state.connect (&listener, [&] (bool on) { events.add (on ? "toggle 1" : "toggle 0"); });

    button.setState (juce::Button::buttonOver);
    EXPECT_EQ (events.joinIntoString (", "), "changed, new 0") << "hover: no toggle-state message";
    events.clear();
    button.setState (juce::Button::buttonDown);
    button.setToggleState (true, juce::sendNotificationSync);
    // The press reports the still unchanged state as three events ending in 0, then the toggle
    // brings the same three with 1. Unlike hovering, a press does send the toggle-state message.
    EXPECT_EQ (events.joinIntoString (", "), "changed, new 0, toggle 0, changed, new 1, toggle 1");
}

TEST (RoundedTextButton, FillsAPillOnlyWhileOn)
{
    const ButtonColours colours;
    RoundedTextButton pill (nullptr);
    use_test_colours (pill);
    pill.text = "MW";
    pill.params_updated();
    pill.setBounds (0, 0, 120, 40);
    // Off: only the text, in off_clr; no disabled colour either.
    pill.setEnabled (false);
    EXPECT_EQ (test::opaque_colours (test::render (pill)), (std::set<juce::uint32> { ButtonColours::off }));
    pill.setEnabled (true);

    struct Case { juce::Button::ButtonState state; juce::uint32 fill, text; };
    // Pressing keeps the brightened on colour here, whereas TextToggleButton shows the colour of
    // the coming state. The text is brightened along with the fill.
    const Case cases[] = {
        { juce::Button::buttonNormal, ButtonColours::on, ButtonColours::fixed },
        { juce::Button::buttonOver, test::brighter (ButtonColours::on), test::brighter (ButtonColours::fixed) },
        { juce::Button::buttonDown, test::brighter (ButtonColours::on), test::brighter (ButtonColours::fixed) },
    };
    // Set without notification, since only the painting is checked here.
    pill.setToggleState (true, juce::dontSendNotification);
    for (const auto& c : cases)
    {
        pill.setState (c.state);
        const auto image = test::render (pill);
        EXPECT_EQ (test::argb_at (image, 20, 20), c.fill) << c.state;
        EXPECT_EQ (test::alpha_at (image, 1, 1), 0) << "rounded corner";
        EXPECT_EQ (test::dominant_colour (image).first, c.fill) << c.state;
        // Passing the fill leaves it out of the count, so the most frequent remaining colour is
        // that of the text. More than 50 such pixels show that real glyphs were drawn, not a few
        // stray dots.
        EXPECT_GT (test::dominant_colour (image, c.fill).second, 50) << c.state;
        EXPECT_EQ (test::dominant_colour (image, c.fill).first, c.text) << c.state;
    }
}

} // namespace
} // namespace vlmk
