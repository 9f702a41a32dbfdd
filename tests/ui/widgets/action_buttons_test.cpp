// Symbol and plain-drawn buttons, rendered and pressed as a user does: the
// state images of the SVG buttons (with and without an off symbol), the
// power symbol's geometry, the press order of a power switch, the symbol
// resources recoloured, and the burger, cross and text buttons.
#include "ui/widgets/action_buttons.h"

#include <gtest/gtest.h>

#include "button_rig.h"
#include "ui/framework/binary_resources.h"
#include "widget_rig.h"

namespace vlmk {
namespace {

using test::ButtonColours;

// Sets colour names, not values; the pixel checks expect them to resolve to the ButtonColours
// constants on, off and disabled. Both callers run this before setBounds, since the first sizing
// is what applies the names.
void use_test_colours (SvgActionButton& b)
{
    b.on_clr.name = "t_on";
    b.off_clr.name = "t_off";
    b.disabled_clr.name = "t_disabled";
}

// Solid over the whole 100 x 100 area, so a sample inside the symbol reads its colour, the centre
// included. The frame below has the same outline but an even-odd hole from 30 to 70, which lets
// the centre pixel tell the two symbols apart.
const char* full_square = "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"#FFFFFF\"/>";
// A frame whose middle is empty.
const char* square_frame = "<path d=\"M0,0 H100 V100 H0 Z M30,30 V70 H70 V30 Z\" fill=\"#FFFFFF\" fill-rule=\"evenodd\"/>";

TEST (SvgButtons, EachStateShowsItsSymbolInItsColour)
{
    const ButtonColours colours;
    constexpr auto on = ButtonColours::on, off = ButtonColours::off, dis = ButtonColours::disabled;
    enum Look { Normal, Over, Down, Disabled };
    struct Case
    {
        bool with_off_symbol;
        bool toggled;
        Look look;
        juce::uint32 colour;
        bool off_symbol_shown;
    };
    const Case cases[] = {
        // One symbol: pressed shows the colour of the state a click leads to.
        { false, false, Normal, off, false },
        { false, false, Over, test::brighter (off), false },
        { false, false, Down, test::brighter (on), false },
        { false, false, Disabled, dis, false },
        { false, true, Normal, on, false },
        { false, true, Over, test::brighter (on), false },
        { false, true, Down, test::brighter (off), false },
        { false, true, Disabled, dis, false },
        // With an off symbol: off states draw it, pressed keeps the state's colour.
        { true, false, Normal, off, true },
        { true, false, Over, test::brighter (off), true },
        { true, false, Down, test::brighter (off), true },
        { true, false, Disabled, dis, true },
        { true, true, Normal, on, false },
        { true, true, Over, test::brighter (on), false },
        { true, true, Down, test::brighter (on), false },
        { true, true, Disabled, dis, false },
    };
    for (const auto& c : cases)
    {
        const auto what = ::testing::Message() << "off symbol " << c.with_off_symbol << ", on " << c.toggled << ", look "
                                               << c.look;
        std::unique_ptr<SvgToggleButton> button;
        if (c.with_off_symbol)
            button = std::make_unique<SvgToggleButton> (nullptr, test::svg_symbol (full_square), test::svg_symbol (square_frame));
        else
            button = std::make_unique<SvgToggleButton> (nullptr, test::svg_symbol (full_square));
        use_test_colours (*button);
        // The colours set after construction take effect with the first size.
        button->setBounds (0, 0, 46, 46);
        button->setToggleState (c.toggled, juce::dontSendNotification);
        if (c.look == Over)
            button->setState (juce::Button::buttonOver);
        if (c.look == Down)
            button->setState (juce::Button::buttonDown);
        if (c.look == Disabled)
            button->setEnabled (false);

        // The 40 pixel symbol maps x = 8 to 12.5 of 100, inside the frame's 0 to 30 band, so both
        // symbols paint it. The frame's hole spans pixels 15 to 31, with the centre, 23, in its
        // middle. x = 1 lies in the indent and must stay clear.
        const auto image = test::render (*button);
        // Edge indent 3: the symbol fills 3..43.
        EXPECT_EQ (test::argb_at (image, 8, 23), c.colour) << what;
        EXPECT_EQ (test::alpha_at (image, 1, 23), 0) << what;
        if (c.off_symbol_shown)
            EXPECT_EQ (test::alpha_at (image, 23, 23), 0) << what;
        else
            EXPECT_EQ (test::argb_at (image, 23, 23), c.colour) << what;
    }
}

// A symbol text that fails to parse leaves a null pointer, and sizing and painting the button must
// still run through without drawing.
TEST (SvgButtons, UnparsableSymbolShowsNothing)
{
    const ButtonColours colours;
    // An array rather than a pointer, so sizeof gives its length; the minus one drops the
    // terminating zero from the byte count.
    const char text[] = "<svg this is not";
    SvgActionButton button (nullptr, text, sizeof (text) - 1);
    EXPECT_EQ (button.symbol, nullptr);
    button.setBounds (0, 0, 30, 30);
    EXPECT_FALSE (test::any_painted (test::render (button), { 0, 0, 30, 30 }));
}

// Along the horizontal through the centre (49.4, 50): disc to 30, gap to 40,
// ring to 46.5.
void expect_power_geometry (juce::Drawable& symbol, const char* what)
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    {
        // The inner scope ends the Graphics before pixels are read. No transform is set, so one
        // unit of the symbol is one pixel and the radii below are pixel distances.
        juce::Graphics g (image);
        symbol.draw (g, 1.0f);
    }
    struct Probe { float radius; bool white; };
    // Samples sit at least 1.5 from the edges at 30, 40 and 46.5, for example 28.5 and 31.5 around
    // the disc's edge, so antialiased pixels cannot upset the exact checks.
    const Probe probes[] = { { 0, true }, { 15, true }, { 28.5f, true }, { 31.5f, false }, { 35, false },
                             { 38.5f, false }, { 41.5f, true }, { 45, true }, { 48, false } };
    for (const auto& p : probes)
        for (const float side : { -1.0f, 1.0f })
        {
            // Probing both sides also catches an off-centre symbol. For radius 31.5 the columns
            // are floor(80.9) = 80 and floor(17.9) = 17, both in the gap.
            const int x = static_cast<int> (std::floor (49.4f + side * p.radius));
            const auto pixel = image.getPixelAt (x, 49);
            if (p.white)
                EXPECT_EQ (pixel.getARGB(), 0xFFFFFFFFu) << what << " r " << p.radius * side;
            else
                EXPECT_EQ (pixel.getAlpha(), 0) << what << " r " << p.radius * side;
        }
}

// The built-in drawing and the resource go through the same probes, so changing the geometry of
// one alone must not break these radii.
TEST (SvgButtons, PowerSymbolHasDiscGapAndRing)
{
    auto builtin = builtin_power_symbol();
    ASSERT_NE (builtin, nullptr);
    expect_power_geometry (*builtin, "built-in");
    auto resource = load_binary_svg ("power_svg");
    ASSERT_NE (resource, nullptr);
    expect_power_geometry (*resource, "power_svg");
}

TEST (SvgButtons, SymbolResourcesRecolourCompletely)
{
    const ButtonColours colours;
    for (const char* name : { "circle_svg", "rect_svg", "fav_on_svg", "fav_off_svg" })
    {
        auto symbol = load_binary_svg (name);
        ASSERT_NE (symbol, nullptr) << name;
        SvgToggleButton button (nullptr, symbol);
        use_test_colours (button);
        button.setBounds (0, 0, 106, 106);
        for (const bool on : { false, true })
        {
            button.setToggleState (on, juce::dontSendNotification);
            // Exactly one colour is demanded: a part of the drawing that kept its own fill would
            // add a second member to the set and fail.
            const auto painted = test::opaque_colours (test::render (button));
            EXPECT_EQ (painted, (std::set<juce::uint32> { on ? ButtonColours::on : ButtonColours::off }))
                << name << " on " << on;
        }
    }
}

// What a press of a switch reports, in order.
struct PressLog : Receiver, juce::Button::Listener
{
    // The three signals and the JUCE listener append to one array, so their order relative to each
    // other can be compared as a single string.
    explicit PressLog (SvgActionButton& b) : button (b)
    {
        b.on_click.connect (this, [this] (bool on, const juce::MouseEvent&) { add ("click", on); });
        b.on_toggle_state_change.connect (this, [this] (bool on) { add ("state", on); });
        b.after_click.connect (this, [this] (bool on) { add ("after", on); });
        b.addListener (this);
    }
    // The handlers capture this and the button holds a listener pointer, so both ties are cut
    // before the log goes. The button must still exist here, which holds because the test declares
    // the log after the button.
    ~PressLog() override
    {
        disconnect_all();
        button.removeListener (this);
    }
    void buttonClicked (juce::Button* b) override { add ("clicked", b->getToggleState()); }
    void add (const char* what, bool on) { events.add (juce::String (what) + (on ? " 1" : " 0")); }

    SvgActionButton& button;
    juce::StringArray events;
};

TEST (SvgButtons, PowerButtonTogglesOnPressInSignalOrder)
{
    test::ProductRig rig;
    auto param = rig.param ("osc1_pan");
    ASSERT_NE (param, nullptr);
    auto& value = param->get_float_value();
    value.set_value01 (0.0f);

    PowerButton power (nullptr);
    power.setBounds (0, 0, 30, 30);
    power.setVisible (true);
    power.sync (param, rig.undo());
    ASSERT_FALSE (power.getToggleState());

    // Created after sync, so that messages from binding the parameter do not enter the log.
    PressLog log (power);
    float value_at_new_state = -1.0f;
    power.on_toggle_state_change.connect (&log, [&] (bool on) { if (on) value_at_new_state = value.get_value(); });

    power.mouseDown (test::mouse_event (power, { 15, 15 }));
    // The whole sequence belongs to the press, with no release yet. The click signal and the first
    // state message still carry the old 0; by the time the listener runs the button reads 1, and
    // the second state message and after_click report that new state.
    EXPECT_EQ (log.events.joinIntoString (", "), "click 0, state 0, clicked 1, state 1, after 1");
    EXPECT_TRUE (power.getToggleState());
    EXPECT_FLOAT_EQ (value_at_new_state, 1.0f) << "the binding wrote the value before the state message";

    test::release (power, { 15, 15 });
    EXPECT_TRUE (power.getToggleState()) << "the release does not toggle again";
    EXPECT_FALSE (log.events.contains ("clicked 0"));
}

// Counterpart to the power switch: the base button clicks once, on release, and the click does not
// toggle it.
TEST (SvgButtons, PlainActionButtonClicksOnRelease)
{
    SvgActionButton button (nullptr, test::svg_symbol (full_square));
    button.setBounds (0, 0, 30, 30);
    button.setVisible (true);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    button.mouseDown (test::mouse_event (button, { 15, 15 }));
    EXPECT_EQ (clicks, 0);
    test::release (button, { 15, 15 });
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (button.getToggleState());
}

// A handler may destroy the button while its mouseDown is still on the stack, so after a
// notification the button must know whether it still exists before it touches a member or sends
// the next signal.
TEST (SvgButtons, ReceiverMayDeleteTheButtonOnPress)
{
    struct Owner : Receiver { ~Owner() override { disconnect_all(); } } owner;
    for (const bool in_on_click : { true, false })
    {
        auto power = std::make_unique<PowerButton> (nullptr);
        power->setBounds (0, 0, 30, 30);
        power->setVisible (true);
        bool after_seen = false;
        if (in_on_click)
        {
            power->on_click.connect (&owner, [&] (bool, const juce::MouseEvent&) { power.reset(); });
            power->after_click.connect (&owner, [&] (bool) { after_seen = true; });
        }
        else
            power->onClick = [&] { power.reset(); };
        // Needed only for the call: the pointer dangles once mouseDown returns, so the check
        // afterwards looks at the unique_ptr, which reset has made null.
        auto* raw = power.get();
        raw->mouseDown (test::mouse_event (*raw, { 15, 15 }));
        EXPECT_EQ (power, nullptr);
        EXPECT_FALSE (after_seen);
    }
}

TEST (SvgButtons, TooltipOffOnlyWhileOffAndSet)
{
    struct Case { juce::String tooltip_off; bool on; juce::String shown; };
    const Case cases[] = {
        { "Switch on", false, "Switch on" },
        { "Switch on", true, "Normal" },
        { "", false, "Normal" },
        { "", true, "Normal" },
    };
    for (const auto& c : cases)
    {
        PowerButton power (nullptr);
        power.set_tooltip ("Normal");
        power.tooltip_off = c.tooltip_off;
        // The first two rows share a tooltip_off and differ in the toggle alone: "Switch on" is
        // shown while off, "Normal" while on.
        power.setToggleState (c.on, juce::dontSendNotification);
        EXPECT_EQ (power.get_tooltip(), c.shown) << c.tooltip_off << " " << c.on;
    }
}

//==============================================================================
TEST (RemoveActionButton, CrossThicknessAndPlacement)
{
    const ButtonColours colours;
    RemoveActionButton cross (nullptr);
    cross.cross_clr.name = "t_on";
    cross.setBounds (0, 0, 30, 30);
    const auto image = test::render (cross);
    // A 45-degree line of thickness t is t * sqrt 2 wide along a row; the row
    // y = 6 is clear of the other diagonal below x = 15.
    double coverage = 0.0;
    // Summing alpha as a fraction of 255 measures the stroke's width including its partly covered
    // edge pixels: 6 times sqrt 2 is about 8.49, from roughly x = 2.3 to 10.7 in this row.
    for (int x = 0; x < 15; ++x)
        coverage += test::alpha_at (image, x, 6) / 255.0;
    EXPECT_NEAR (coverage, 6.0 * std::sqrt (2.0), 0.5) << "20 % of 30 is 6 pixels";
    EXPECT_EQ (test::argb_at (image, 6, 6), ButtonColours::on);
    EXPECT_EQ (test::argb_at (image, 23, 6), ButtonColours::on);
    EXPECT_EQ (test::alpha_at (image, 15, 2), 0);

    // Left-justified in a wide button: the cross keeps to the first 30 pixels.
    RemoveActionButton left (nullptr);
    left.cross_clr.name = "t_on";
    left.h_just = -1.0f;
    // The height limits the square to 30, so the arms end near 30 + 2.12 = 32.12 and x = 33 is the
    // first column that must be clear.
    left.setBounds (0, 0, 90, 30);
    const auto wide = test::render (left);
    EXPECT_EQ (test::argb_at (wide, 3, 3), ButtonColours::on);
    EXPECT_EQ (test::argb_at (wide, 26, 3), ButtonColours::on);
    // The butt ends reach 3 / sqrt 2 past the square.
    EXPECT_FALSE (test::any_painted (wide, { 33, 0, 57, 30 }));

    // Disabled means not drawn at all here, unlike the SVG buttons, which change to a disabled
    // colour.
    left.setEnabled (false);
    EXPECT_FALSE (test::any_painted (test::render (left), { 0, 0, 90, 30 }));
}

TEST (BurgerMenuButton, BarsFillACentredSquare)
{
    const ButtonColours colours;
    // The sample points follow from five equal slices of the square, bar and gap in turn. At 20
    // pixels each slice is 4 high, so in the wide case y = 2 falls in the first bar and y = 6 in
    // the first gap.
    struct Case { int w, h; juce::Point<int> bar, gap, outside; };
    const Case cases[] = {
        // Wide: the square is 20 x 20 from x = 20.
        { 60, 20, { 30, 2 }, { 30, 6 }, { 10, 2 } },
        // Tall: from y = 20; bars at 20..24, 28..32, 36..40.
        { 20, 60, { 10, 30 }, { 10, 26 }, { 10, 10 } },
    };
    for (const auto& c : cases)
    {
        BurgerMenuButton burger (nullptr);
        burger.normal_clr.name = "t_off";
        burger.hoovered_clr.name = "t_on";
        burger.clicked_clr.name = "t_fixed";
        burger.setBounds (0, 0, c.w, c.h);
        const auto image = test::render (burger);
        EXPECT_EQ (test::argb_at (image, c.bar.x, c.bar.y), ButtonColours::off) << c.w << "x" << c.h;
        EXPECT_EQ (test::alpha_at (image, c.gap.x, c.gap.y), 0) << c.w << "x" << c.h;
        EXPECT_EQ (test::alpha_at (image, c.outside.x, c.outside.y), 0) << c.w << "x" << c.h;

        burger.setState (juce::Button::buttonOver);
        EXPECT_EQ (test::argb_at (test::render (burger), c.bar.x, c.bar.y), ButtonColours::on);
        burger.setState (juce::Button::buttonDown);
        EXPECT_EQ (test::argb_at (test::render (burger), c.bar.x, c.bar.y), ButtonColours::fixed);
    }
    // The "hoover_clr" key names the same colour as "hoovered_clr".
    BurgerMenuButton burger (nullptr);
    // Compares addresses, not text: the alternative key must lead to the very string that
    // hoovered_clr uses, so writing through either key changes the same colour.
    EXPECT_EQ (burger.find_string_param ("hoover_clr"), &burger.hoovered_clr.name);
}

TEST (TextActionButton, TextColourBrightensOncePerHoverAndPress)
{
    const ButtonColours colours;
    struct Case { bool enabled; juce::Button::ButtonState state; juce::uint32 colour; };
    const Case cases[] = {
        { true, juce::Button::buttonNormal, ButtonColours::on },
        { true, juce::Button::buttonOver, test::brighter (ButtonColours::on) },
        // Down is over as well: brightened twice.
        { true, juce::Button::buttonDown, test::brighter (test::brighter (ButtonColours::on)) },
        { false, juce::Button::buttonDown, ButtonColours::disabled },
    };
    for (const auto& c : cases)
    {
        TextActionButton button (nullptr, "text");
        button.text = "MW";
        button.text_clr.name = "t_on";
        button.disabled_clr.name = "t_disabled";
        button.back_clr.name = "t_back";
        button.setBounds (0, 0, 120, 60);
        EXPECT_EQ (button.getButtonText(), "MW") << "the text key takes effect when sized";
        // The enabled flag goes first because in JUCE a change of it makes the button recompute
        // its state, which would undo a forced one. The last case is thus disabled and still down,
        // and the disabled colour has to win without brightening.
        button.setEnabled (c.enabled);
        button.setState (c.state);
        const auto image = test::render (button);
        EXPECT_EQ (test::argb_at (image, 2, 2), ButtonColours::back);
        // The most frequent colour besides the background is taken as the glyphs' interior, since
        // antialiased edges spread over many shades. More than 100 such pixels show that real text
        // was drawn.
        const auto [text, pixels] = test::dominant_colour (image, ButtonColours::back);
        EXPECT_EQ (text, c.colour) << c.enabled << " " << c.state;
        EXPECT_GT (pixels, 100) << c.enabled << " " << c.state;
    }
}

// The power switch is the contrast: it alone of the four accepts strip drags. None of the buttons
// is sized, shown or bound before it is asked.
TEST (ActionButtons, PlainButtonsRefuseStripDrags)
{
    TextActionButton text (nullptr, "text");
    BurgerMenuButton burger (nullptr);
    RemoveActionButton remove (nullptr);
    PowerButton power (nullptr);
    EXPECT_FALSE (text.allows_strip_drag());
    EXPECT_FALSE (burger.allows_strip_drag());
    EXPECT_FALSE (remove.allows_strip_drag());
    EXPECT_TRUE (power.allows_strip_drag());
}

} // namespace
} // namespace vlmk
