// The nineteen slider styles as a slider paints them: a real SliderWidget
// bound to a real parameter of a real model (or unbound), painted into an
// image and read at the pixels the figures' formulas give.
#include "ui/framework/ui_rig.h"

#include "model/the_model.h"
#include "modulation/mod_src_provider.h"
#include "modulation/modulation_registry.h"
#include "params/plugin_param.h"
#include "pump_messages.h"
#include "plugin/the_processor.h"
#include "ui/framework/named_colours.h"
#include "ui/widgets/drawn_slider_styles.h"
#include "ui/widgets/slider_style.h"
#include "ui/widgets/slider_widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vlmk {
namespace {

// Colours the tests give the slider, far apart from each other.
constexpr juce::uint32 bar_argb = 0xff20c040;
// By the measure of distance() the closest pairs of these colours are 80 apart, for example green
// 192 in the bar against 112 in the back. The usual tolerance is 2, so a probe cannot take one for
// another.
constexpr juce::uint32 sel_argb = 0xffc040c0;
constexpr juce::uint32 grab_argb = 0xffe0e0e0;
constexpr juce::uint32 back_argb = 0xff707070;
// Used only by the test that draws its own frame after the slider. It is not registered as a named
// colour, so a style cannot pick it up by name.
constexpr juce::uint32 frame_argb = 0xff3050f0;

// Their disabled looks: darker by 0.4 (x 1/1.4, truncated), value colours
// desaturated first (grey at the brightness 0xc0).
constexpr juce::uint32 back_disabled_argb = 0xff505050;   // 112 / 1.4 = 80
// The largest channel of the bar colour is green at 0xc0 = 192. Desaturating keeps that brightness
// and makes all three channels 192, and the darkening then gives 137, which is 0x89.
constexpr juce::uint32 bar_disabled_argb = 0xff898989;    // 192 / 1.4 = 137
constexpr juce::uint32 grab_disabled_argb = 0xffa0a0a0;   // 224 / 1.4 = 160

// Because its alpha is 0, distance() compares only alpha against it: the probe asks whether
// anything was painted there, whatever its colour.
constexpr juce::uint32 clear_argb = 0x00000000;
constexpr juce::uint32 black_argb = 0xff000000;
constexpr juce::uint32 shade3_argb = 0xff3d3d3d;  // the moon's unlit disc
constexpr juce::uint32 shade4_argb = 0xff535353;  // the image fader's backs
constexpr juce::uint32 green_argb = 0xff59aa68;   // the gain column's bottom
constexpr juce::uint32 ring_argb = 0xffb2b7ff;    // "iris_pos_ring_clr"

// How bind() feeds the slider: with none it sets the slider's own value and no parameter is
// involved, the other two choose which parameter of the model is bound.
enum class Binding { none, unipolar, bipolar };

// A bipolar and a plain parameter of the real parameter table.
constexpr const char* bipolar_param_id = "osc1_pan";
constexpr const char* unipolar_param_id = "osc1_p4";
constexpr const char* tuning_param_id = "osc1_p5";  // -4..4, continuous

// One model for the whole suite: building it is the slow part.
class StyleRender : public ::testing::Test
{
public:
    // Runs once before the first test of the suite. The parameters therefore keep their state from
    // one test to the next, and reset_params() has to undo whatever a test did to them.
    static void SetUpTestSuite() { synth = new TheProcessor(); }
    static void TearDownTestSuite()
    {
        delete synth;
        synth = nullptr;
    }

    // The named colours are one shared table, so it is rebuilt from the defaults before the test
    // names are added. A slider refers to its colours by name, so the names must exist before it
    // paints.
    void SetUp() override
    {
        clear_named_colours();
        load_default_named_colours();
        set_named_colour ("test_bar", juce::Colour (bar_argb));
        set_named_colour ("test_sel", juce::Colour (sel_argb));
        set_named_colour ("test_grab", juce::Colour (grab_argb));
        set_named_colour ("test_back", juce::Colour (back_argb));
        editor = std::make_unique<test::TestEditor> (rig);
    }

    void TearDown() override
    {
        // Comes before the rest because the model outlives the test: a route left behind would
        // shift the modulated value in the next one. Reloading the colours at the end removes the
        // four test names for the tests of other suites.
        reset_params();
        editor.reset();
        clear_named_colours();
        load_default_named_colours();
    }

    // No routes, no offsets, default values.
    static void reset_params()
    {
        // Routes go first, then the offsets, then the value, so an existing route cannot act on
        // the cleared state. A parameter the model does not have is skipped.
        for (const auto* id : { bipolar_param_id, unipolar_param_id, tuning_param_id })
            if (auto p = param (id))
            {
                synth->get_model_root()->get_modulation_registry()->remove_modulations_of_param (id);
                // The parameter learns through the message loop that its last route is gone, so
                // messages are pumped until it reports itself unrouted.
                test::pump_messages ([&p] { return ! p->get_modulation().is_routed(); });
                p->apply_global_offsets (0.0f, 0.0f);
                p->reset_to_default();
            }
    }

    static std::shared_ptr<PluginParam> param (const juce::String& id)
    {
        return synth->get_model_root()->get_param (id);
    }

    // A slider with the test colours and the style made from the keyword.
    std::unique_ptr<SliderWidget> make_slider (const juce::String& style, int w, int h, bool test_colours = true)
    {
        auto slider = std::make_unique<SliderWidget> (editor.get(), nullptr);
        // Without the test colours the slider keeps its own default names, which is how the search
        // for the unknown colour sees the product's palette.
        if (test_colours)
        {
            slider->bar_clr.name = "test_bar";
            slider->selected_clr.name = "test_sel";
            slider->grab_clr.name = "test_grab";
            slider->back_clr.name = "test_back";
        }
        // A keyword the factory does not know leaves the style null, and the slider is still
        // returned. One test uses that on purpose; the others check the pointer or rely on a known
        // keyword.
        slider->set_style_by_name (style);
        // Puts the style's keys into the slider's tables. Until this has run, find_float_param()
        // and find_string_param() do not find them.
        if (slider->style != nullptr)
            slider->style->register_params (*slider);
        slider->setBounds (0, 0, w, h);
        return slider;
    }

    // Binds the slider and sets v and m: m through the parameter's
    // modulation offset (scale 1 for both parameters used).
    void bind (SliderWidget& slider, Binding binding, float v, float m)
    {
        // With a range of 0 to 1 the slider's proportion equals v. There is no modulated value
        // without a parameter, so m is ignored and the table gives both the same number.
        if (binding == Binding::none)
        {
            slider.setRange (0.0, 1.0);
            slider.setValue (v, juce::dontSendNotification);
            return;
        }
        const juce::String id = binding == Binding::bipolar ? bipolar_param_id : unipolar_param_id;
        auto p = param (id);
        ASSERT_NE (p, nullptr);
        // Cases share the two parameters, so a route and offset from the case before must be gone
        // first; otherwise a case with m equal to v would still be painted as modulated.
        reset_params();
        // Preconditions of the arithmetic below: the real parameter must have the expected
        // polarity, and only with a scale of 1 does an offset of m - v move the value from v to m.
        // For v 0.3 and m 0.8 the offset is 0.5.
        ASSERT_EQ (p->get_spec().is_bipolar, binding == Binding::bipolar);
        ASSERT_EQ (p->get_spec().modulation_scale, 1.0f);
        p->set_value01 (v);
        // When both are equal the parameter stays without a route, so such cases show the
        // unmodulated look. The exact comparison works because the table writes the same literal
        // for both.
        if (m != v)
            modulate (id, *p, m - v);
        slider.sync (p, synth->get_model_root()->get_undo_manager());
    }

    // A route from the model's first source makes the parameter modulated;
    // its display offset is then set as a refresh of the audio side would.
    void modulate (const juce::String& id, PluginParam& p, float offset)
    {
        // Any source will do, so the first one is taken. The amount 0.5 of the route only makes
        // the parameter count as routed; the position m comes from the offset applied at the end.
        auto model = synth->get_model_root();
        const auto sources = model->get_mod_src_provider()->get_mod_srcs();
        ASSERT_TRUE (sources != nullptr && ! sources->isEmpty());
        model->get_modulation_registry()->add_modulation ((*sources)[0]->get_name(), id, 0.5f, false);
        // Routing is reported through the message loop, so the offset waits until it has arrived;
        // set earlier, it could be replaced when the route takes effect.
        ASSERT_TRUE (test::pump_messages ([&p] { return p.get_modulation().is_routed(); }));
        p.apply_global_offsets (offset, offset);
    }

    // Owned by the suite: created and deleted by the two static functions above, and shared by its
    // tests.
    static inline TheProcessor* synth = nullptr;
    // Declared before the editor, which is built on it, so that the editor is destroyed first.
    test::EditorRig rig;
    std::unique_ptr<test::TestEditor> editor;
};

// One expected pixel. The tolerance is inclusive for a match and exclusive for a mismatch: with
// tolerance 10 and differs set, a distance of 10 still fails and 11 passes.
struct Probe
{
    int x, y;
    juce::uint32 argb;
    int tolerance = 2;
    bool differs = false;  // passes when the pixel is NOT this colour
};

// Channel distance; a transparent expectation compares alpha only.
int distance (juce::Colour pixel, juce::uint32 expected_argb)
{
    const juce::Colour e (expected_argb);
    if (e.getAlpha() == 0)
        return pixel.getAlpha();
    // The largest difference of any one channel, not their sum. A pixel 0xff22c03e against the bar
    // colour 0xff20c040 gives 2 and just passes the default tolerance.
    return std::max ({ std::abs (pixel.getAlpha() - e.getAlpha()), std::abs (pixel.getRed() - e.getRed()),
                       std::abs (pixel.getGreen() - e.getGreen()), std::abs (pixel.getBlue() - e.getBlue()) });
}

void expect_probes (const juce::Image& image, const std::vector<Probe>& probes)
{
    for (const auto& p : probes)
    {
        const auto pixel = image.getPixelAt (p.x, p.y);
        const int d = distance (pixel, p.argb);
        // The differs form suits gradients and blended areas, where the exact colour is hard to
        // state but one colour, such as that of the unlit disc, must not be there.
        if (p.differs)
            EXPECT_GT (d, p.tolerance) << "at " << p.x << "," << p.y << " pixel " << pixel.toDisplayString (true);
        else
            EXPECT_LE (d, p.tolerance) << "at " << p.x << "," << p.y << " pixel " << pixel.toDisplayString (true)
                                       << " expected " << juce::Colour (p.argb).toDisplayString (true);
    }
}

// Judges by alpha alone, so even the faintest trace of paint in any colour makes the image not
// blank.
bool blank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// One style key to set before painting. A text that is not null makes it a string key and the
// number is then ignored.
struct Key
{
    const char* name;
    float number;
    const char* text = nullptr;
};

// One painted slider and the pixels to read from it. v is the value of the parameter and m the
// value after modulation; most styles fill by m and place the grab or pointer by v, and giving
// them different numbers tells the two apart. The grab size comes last so that cases content with
// its default can leave it out.
struct RenderCase
{
    const char* what;
    const char* style;
    int w, h;
    Binding binding;
    float v, m;
    bool enabled, selected;
    std::vector<Key> keys;
    std::vector<Probe> probes;
    float grab_size = 0.02f;
};

// Square styles in 100 x 100: the frame is 95 wide at 2.5, centre (50, 50);
// the inner circle has radius 43.7.
const std::vector<RenderCase>& render_cases()
{
    // Short names for the two flags in each row, enabled first and selected second. One tilt case
    // has them as off, on: a disabled but selected slider, expected in the plain bar and grab
    // colours.
    const auto on = true, off = false;
    // Lightness x 0.7, 3 % of the way to the bar colour.
    const auto moon_dark = juce::Colour (bar_argb).withMultipliedLightness (0.7f).interpolatedWith (juce::Colour (bar_argb), 0.03f).getARGB();
    // Built on the first call and kept. The bar rows show how probes are chosen: at width 200 the
    // fill for m 0.8 ends at 160, so x 150 is bar and 170 is back, and the grab for v 0.3 lies
    // about x 60. In the square styles 0.95 x 100 leaves a margin of 2.5, and the inner radius is
    // 0.46 x 95 = 43.7. A mask with 0x66000000 or 0x80000000 is the same colour at an alpha of 0.4
    // or about a half.
    static const std::vector<RenderCase> cases = {
        // bar, 200 x 20: fill to m from the left, grab (4 px) at v.
        { "bar fills to m, grab at v", "bar", 200, 20, Binding::unipolar, 0.3f, 0.8f, on, off, {},
          { { 150, 10, bar_argb }, { 57, 10, bar_argb }, { 60, 10, grab_argb }, { 170, 10, back_argb } } },
        { "bar selected", "bar", 200, 20, Binding::unipolar, 0.3f, 0.8f, on, on, {},
          { { 150, 10, sel_argb }, { 60, 10, grab_argb } } },
        { "bar disabled, bound", "bar", 200, 20, Binding::unipolar, 0.3f, 0.8f, off, off, {},
          { { 170, 10, back_disabled_argb }, { 150, 10, bar_disabled_argb }, { 60, 10, grab_disabled_argb } } },
        { "bar disabled, unbound: darker by 2 and 3, no grab", "bar", 200, 20, Binding::none, 0.8f, 0.8f, off, off, {},
          { { 170, 10, 0xff252525 }, { 150, 10, 0xff303030 }, { 60, 10, 0xff303030 } } },
        { "bipolar bar at 0.25 fills from a quarter to the middle", "bar", 200, 20, Binding::bipolar, 0.25f, 0.25f, on, off, {},
          { { 75, 10, bar_argb }, { 25, 10, back_argb }, { 125, 10, back_argb } } },
        { "bipolar bar at 0.5 fills nothing", "bar", 200, 20, Binding::bipolar, 0.5f, 0.5f, on, off, {},
          { { 90, 10, back_argb }, { 110, 10, back_argb } } },
        { "vertical bar fills from the bottom", "bar", 20, 200, Binding::unipolar, 0.5f, 0.5f, on, off, {},
          { { 10, 150, bar_argb }, { 10, 50, back_argb } } },

        // dial, 100 x 100, R = 50: back ring R..0.7R, value arc 0.9R..0.81R.
        { "dial rings with thick_back 0.3", "dial", 100, 100, Binding::unipolar, 0.0f, 1.0f, on, off, { { "thick_back", 0.3f } },
          { { 50, 2, back_argb }, { 50, 7, bar_argb }, { 50, 12, back_argb }, { 50, 30, clear_argb } } },
        { "dial rings with thick_back at its default", "dial", 100, 100, Binding::unipolar, 0.0f, 1.0f, on, off, {},
          { { 50, 2, bar_argb }, { 50, 7, clear_argb } } },
        { "bipolar dial at m 0.5: empty arc", "dial", 100, 100, Binding::bipolar, 0.0f, 0.5f, on, off, {},
          { { 50, 2, back_argb }, { 4, 35, back_argb }, { 95, 35, back_argb } } },
        { "bipolar dial at m 0: anticlockwise from 12 o'clock", "dial", 100, 100, Binding::bipolar, 0.5f, 0.0f, on, off, {},
          { { 4, 35, bar_argb }, { 95, 35, back_argb } } },
        { "dial disabled", "dial", 100, 100, Binding::unipolar, 0.0f, 1.0f, off, off, {},
          { { 50, 2, bar_disabled_argb }, { 0, 50, bar_disabled_argb } } },

        // full_dial: the same whether or not selected.
        { "full_dial unselected", "full_dial", 100, 100, Binding::unipolar, 0.5f, 0.5f, on, off, {},
          { { 50, 97, bar_argb }, { 2, 50, bar_argb }, { 50, 50, clear_argb } } },
        { "full_dial selected", "full_dial", 100, 100, Binding::unipolar, 0.5f, 0.5f, on, on, {},
          { { 50, 97, bar_argb }, { 2, 50, bar_argb } } },

        // pelto: bar area x 20..100, grab line (2 px) at v, backs "shade4".
        { "pelto grab at v", "pelto", 100, 100, Binding::unipolar, 0.5f, 0.5f, on, off, {},
          { { 60, 50, grab_argb }, { 60, 20, shade4_argb }, { 10, 50, shade4_argb } } },
        { "pelto selected grab", "pelto", 100, 100, Binding::unipolar, 0.5f, 0.5f, on, on, {},
          { { 60, 50, sel_argb } } },

        // octopus, 100 x 100: orb line at y 3 at v 1, on the bottom edge at v 0.
        { "octopus at 1", "octopus", 100, 100, Binding::unipolar, 1.0f, 1.0f, on, off, {},
          { { 20, 3, bar_argb }, { 20, 50, black_argb, 60 } } },
        { "octopus at 0 fills nothing", "octopus", 100, 100, Binding::unipolar, 0.0f, 0.0f, on, off, {},
          { { 20, 3, clear_argb }, { 20, 50, clear_argb } } },

        // elegant_dial with grab_size 0.2: D = 90 at 5, ring radii 45..40.5,
        // knob radius 31.5, pointer dot (diameter 18) 42.75 from the centre.
        { "elegant_dial arc by m, pointer by v", "elegant_dial", 100, 100, Binding::unipolar, 0.0f, 0.3f, on, off, {},
          { { 50, 7, back_argb }, { 9, 64, bar_argb }, { 50, 50, (bar_argb & 0x00ffffff) | 0x66000000, 3 },
            { 24, 84, black_argb }, { 28, 84, grab_argb } },
          0.2f },
        { "elegant_dial pointer at 12 o'clock for v 0.5", "elegant_dial", 100, 100, Binding::unipolar, 0.5f, 0.8f, on, off, {},
          { { 50, 7, black_argb }, { 54, 7, grab_argb }, { 9, 64, bar_argb }, { 92, 53, back_argb }, { 50, 93, clear_argb } },
          0.2f },
        { "elegant_dial disabled", "elegant_dial", 100, 100, Binding::unipolar, 0.0f, 0.3f, off, off, {},
          { { 50, 7, back_disabled_argb }, { 9, 64, bar_disabled_argb },
            { 50, 50, (bar_disabled_argb & 0x00ffffff) | 0x66000000, 3 }, { 28, 84, grab_argb } },
          0.2f },
        { "elegant_dial selected", "elegant_dial", 100, 100, Binding::unipolar, 0.0f, 0.3f, on, on, {},
          { { 9, 64, sel_argb }, { 50, 50, (sel_argb & 0x00ffffff) | 0x66000000, 3 } },
          0.2f },
        { "bipolar elegant_dial at m 0.5: empty arc", "elegant_dial", 100, 100, Binding::bipolar, 0.0f, 0.5f, on, off, {},
          { { 50, 7, back_argb }, { 24, 15, back_argb }, { 75, 15, back_argb } },
          0.2f },
        { "bipolar elegant_dial at m 0.25: anticlockwise", "elegant_dial", 100, 100, Binding::bipolar, 0.0f, 0.25f, on, off, {},
          { { 24, 15, bar_argb }, { 75, 15, back_argb } },
          0.2f },
        { "elegant_dial unbound paints its proportion", "elegant_dial", 100, 100, Binding::none, 0.8f, 0.8f, on, off, {},
          { { 50, 7, bar_argb }, { 9, 64, bar_argb } },
          0.2f },

        // smooth: bar colour at the centre; at m 0 narrow bands, at 1 the circle.
        { "smooth at 0", "smooth", 100, 100, Binding::unipolar, 0.0f, 0.0f, on, off, {},
          { { 50, 50, bar_argb, 3 }, { 50, 25, clear_argb } } },
        { "smooth at 1", "smooth", 100, 100, Binding::unipolar, 1.0f, 1.0f, on, off, {},
          { { 50, 50, bar_argb, 3 }, { 50, 25, bar_argb, 30 }, { 1, 1, clear_argb } } },

        // moon: unlit disc "shade3"; lit left half at 0, all at 0.5, right at 1.
        { "moon at 0", "moon", 100, 100, Binding::unipolar, 0.0f, 0.0f, on, off, {},
          { { 75, 50, shade3_argb }, { 25, 50, shade3_argb, 10, true }, { 25, 12, shade3_argb, 10, true } } },
        { "moon at 0.5: from the darkened colour on the left", "moon", 100, 100, Binding::unipolar, 0.5f, 0.5f, on, off, {},
          { { 75, 50, shade3_argb, 10, true }, { 25, 50, shade3_argb, 10, true }, { 5, 50, moon_dark, 6 } } },
        { "moon at 1", "moon", 100, 100, Binding::unipolar, 1.0f, 1.0f, on, off, {},
          { { 25, 50, shade3_argb }, { 75, 50, shade3_argb, 10, true }, { 92, 50, bar_argb, 24 } } },
        { "moon selected", "moon", 100, 100, Binding::unipolar, 1.0f, 1.0f, on, on, {},
          { { 92, 50, sel_argb, 24 } } },
        { "moon with a negative excursion stays unlit", "moon", 100, 100, Binding::unipolar, 0.5f, 0.5f, on, off,
          { { "excursion", -0.5f } },
          { { 25, 50, shade3_argb }, { 75, 50, shade3_argb }, { 50, 50, shade3_argb } } },

        // gain: column 12..88, wedge tip (50, 88); stroke 4.5 px.
        { "gain fill by m, outline by v", "gain", 100, 100, Binding::unipolar, 0.5f, 1.0f, on, off, { { "back", 0, "test_back" } },
          { { 50, 80, green_argb }, { 50, 40, green_argb }, { 50, 50, bar_argb }, { 50, 16, green_argb, 10, true },
            { 10, 50, clear_argb } } },
        { "gain at 0 still draws a thin wedge", "gain", 100, 100, Binding::unipolar, 0.0f, 0.0f, on, off, {},
          { { 50, 86, bar_argb }, { 50, 60, clear_argb } } },
        { "gain fill at 0 as at 0.03", "gain", 100, 100, Binding::unipolar, 0.0f, 0.0f, on, off, { { "line_thick", 0.0f } },
          { { 50, 86, green_argb, 40 }, { 50, 60, clear_argb } } },

        // pan: rings of radius 33.25 about x 26.7 and 73.3.
        { "pan centre", "pan", 100, 100, Binding::bipolar, 0.5f, 0.5f, on, off, {},
          { { 26, 16, bar_argb }, { 73, 16, bar_argb }, { 50, 50, clear_argb } } },
        { "pan right shrinks the left ring", "pan", 100, 100, Binding::bipolar, 1.0f, 1.0f, on, off, {},
          { { 26, 16, clear_argb }, { 73, 16, bar_argb } } },
        { "pan left shrinks the right ring", "pan", 100, 100, Binding::bipolar, 0.0f, 0.0f, on, off, {},
          { { 26, 16, bar_argb }, { 73, 16, clear_argb } } },

        // spread: rings of radius 33.25, top 16.75, apart by 2 x 9.975 m.
        { "spread at 0: one ring", "spread", 100, 100, Binding::unipolar, 0.0f, 0.0f, on, off, {},
          { { 50, 16, bar_argb }, { 40, 16, bar_argb, 2, true } } },
        { "spread at 1: rings apart", "spread", 100, 100, Binding::unipolar, 1.0f, 1.0f, on, off, {},
          { { 50, 16, clear_argb }, { 40, 16, bar_argb }, { 59, 16, bar_argb } } },

        // tilt: half disc turned to 0.1 pi at 1 and 0.9 pi at 0.
        { "tilt at 1", "tilt", 100, 100, Binding::unipolar, 1.0f, 1.0f, on, off, {},
          { { 75, 50, bar_argb }, { 25, 50, clear_argb }, { 93, 50, grab_argb }, { 62, 22, bar_argb }, { 55, 20, clear_argb } } },
        { "tilt at 0", "tilt", 100, 100, Binding::unipolar, 0.0f, 0.0f, on, off, {},
          { { 25, 50, bar_argb }, { 75, 50, clear_argb }, { 93, 50, clear_argb }, { 6, 50, grab_argb } } },
        { "tilt fill by m, outline by v", "tilt", 100, 100, Binding::unipolar, 0.0f, 1.0f, off, on, {},
          { { 75, 50, bar_argb }, { 6, 50, grab_argb } } },

        // irispos: pie at half alpha, pointer turning twice over v.
        { "irispos m 0 fills the circle, pointer up", "irispos", 100, 100, Binding::unipolar, 0.0f, 0.0f, on, off, {},
          { { 70, 50, (ring_argb & 0x00ffffff) | 0x80000000, 3 }, { 50, 20, ring_argb }, { 55, 50, black_argb } } },
        { "irispos m 0.5 is empty, pointer up at v 0", "irispos", 100, 100, Binding::unipolar, 0.0f, 0.5f, on, off, {},
          { { 70, 50, clear_argb }, { 30, 50, clear_argb }, { 50, 20, ring_argb }, { 50, 75, clear_argb }, { 93, 50, ring_argb, 80 } } },
        { "irispos pointer down at v 0.25", "irispos", 100, 100, Binding::unipolar, 0.25f, 0.5f, on, off, {},
          { { 50, 75, ring_argb }, { 50, 20, clear_argb } } },
        { "irispos pointer up again at v 0.5", "irispos", 100, 100, Binding::unipolar, 0.5f, 0.5f, on, off, {},
          { { 50, 20, ring_argb }, { 50, 75, clear_argb } } },
        { "irispos m 1 fills again", "irispos", 100, 100, Binding::unipolar, 1.0f, 1.0f, on, off, {},
          { { 70, 50, (ring_argb & 0x00ffffff) | 0x80000000, 3 }, { 30, 50, (ring_argb & 0x00ffffff) | 0x80000000, 3 } } },

        // star (line 5.7 px): octagon at 0, plus sign at 0.5, turned by m x 3.14.
        { "star at 0: octagon", "star", 100, 100, Binding::unipolar, 0.0f, 0.0f, on, off, { { "line_thick", 0.06f } },
          { { 9, 33, bar_argb }, { 50, 50, clear_argb } } },
        { "star at 0.5: four points meeting in the centre", "star", 100, 100, Binding::unipolar, 0.5f, 0.5f, on, off, { { "line_thick", 0.06f } },
          { { 30, 50, bar_argb }, { 50, 30, bar_argb }, { 50, 50, bar_argb }, { 30, 30, clear_argb } } },
        { "star at 0.25 turned by 45 degrees", "star", 100, 100, Binding::unipolar, 0.25f, 0.25f, on, off, { { "line_thick", 0.06f } },
          { { 66, 21, bar_argb }, { 50, 4, clear_argb } } },

        // moire_lines at 0.5: no rotation, vertical lines 10.9 apart from 6.3.
        { "moire_lines at 0.5", "moire_lines", 100, 100, Binding::unipolar, 0.5f, 0.5f, on, off, {},
          { { 39, 50, clear_argb, 0, true }, { 44, 50, clear_argb } } },
        { "moire_lines at 1: turned by 2.57", "moire_lines", 100, 100, Binding::unipolar, 1.0f, 1.0f, on, off, {},
          { { 33, 24, clear_argb, 100, true }, { 66, 24, clear_argb } } },

        // clr_dot: F = 91.2; ring black while the dot covers it.
        { "clr_dot dot by m over ring by v", "clr_dot", 100, 100, Binding::unipolar, 0.3f, 0.8f, on, off, {},
          { { 50, 31, black_argb }, { 50, 20, bar_argb }, { 50, 8, clear_argb }, { 50, 11, clear_argb, 20 } } },
        { "clr_dot ring outside the dot in the dot colour", "clr_dot", 100, 100, Binding::unipolar, 0.8f, 0.3f, on, off, {},
          { { 50, 12, bar_argb }, { 50, 40, bar_argb }, { 50, 20, clear_argb } } },
        { "clr_dot in a wide slider: the square in the middle", "clr_dot", 200, 100, Binding::unipolar, 1.0f, 1.0f, on, off, {},
          { { 100, 10, bar_argb }, { 40, 50, clear_argb }, { 160, 50, clear_argb } } },
        { "gain in a wide slider: 0.95 of width and height", "gain", 200, 100, Binding::unipolar, 1.0f, 1.0f, on, off, {},
          { { 15, 13, bar_argb }, { 185, 13, bar_argb }, { 100, 80, green_argb } } },
        { "clr_dot opacity", "clr_dot", 100, 100, Binding::unipolar, 0.3f, 0.3f, on, off, { { "alpha0", 0.5f }, { "alpha1", 0.5f } },
          { { 50, 40, (bar_argb & 0x00ffffff) | 0x80000000, 3 } } },
    };
    return cases;
}

TEST_F (StyleRender, FiguresAtTheirFormulasPixels)
{
    // A fresh slider per row, so keys, flags and grab size do not carry over; the parameter is
    // shared, and bind() resets it.
    for (const auto& c : render_cases())
    {
        SCOPED_TRACE (juce::String (c.style) + ": " + c.what);
        auto slider = make_slider (c.style, c.w, c.h);
        ASSERT_NE (slider->style, nullptr);
        slider->grab_size = c.grab_size;
        // Keys are written through the slider's tables, as make_slider() has already registered
        // them. A misspelt key gives null and stops the test with its name.
        for (const auto& key : c.keys)
        {
            if (key.text != nullptr)
            {
                auto* text = slider->find_string_param (key.name);
                ASSERT_NE (text, nullptr) << key.name;
                *text = key.text;
            }
            else
            {
                auto* number = slider->find_float_param (key.name);
                ASSERT_NE (number, nullptr) << key.name;
                *number = key.number;
            }
        }
        slider->setEnabled (c.enabled);
        slider->selected = c.selected;
        // Binding comes after the flags and keys, and nothing changes the slider between it and
        // the rendering.
        bind (*slider, c.binding, c.v, c.m);
        const auto image = test::render (*slider);
        expect_probes (image, c.probes);
    }
}

//==============================================================================
// The curves against the same curves built here in double precision with
// the library cosine (fast_cos is within 0.002 of it) and stroked alike.
TEST_F (StyleRender, CurvesFollowTheirFormulas)
{
    constexpr double two_pi = 6.283185307179586;
    const double cx = 50.0, cy = 50.0, w = 95.0;
    // Turns start at 9 o'clock and run anticlockwise on screen, as y grows downwards: 0 turns is
    // (50 - r, 50), a quarter turn is (50, 50 + r) at the bottom and half a turn is on the right.
    const auto polar = [&] (double turns, double r) {
        return juce::Point<float> (static_cast<float> (cx - std::cos (two_pi * turns) * r),
                                   static_cast<float> (cy + std::sin (two_pi * turns) * r));
    };
    // rose: radius from u before the step, angle from u after it.
    const auto rose = [&] (float m) {
        juce::Path p;
        // A tenth of a turn per step, so the 101 points go round ten times; k sets how often the
        // radius swings per turn.
        const double k = 1.0 + m, step = 10.0 / 100.0;
        double u = 0.2;
        for (int i = 0; i <= 100; ++i)
        {
            // Must use u before it is advanced. At m 0 the first point has radius cos (0.2 turns)
            // x 43.7 = 13.5 but lies at 0.3 turns, which is about (54.2, 62.8). Swapping the two
            // lines would give a different figure.
            const double r = std::cos (two_pi * k * u) * w * 0.46;
            u += step;
            if (i == 0)
                p.startNewSubPath (polar (u, r));
            else
                p.lineTo (polar (u, r));
        }
        return p;
    };
    // spiral: from the centre, 30 + trunc (70 m) + 1 points, 8 turns per 100.
    const auto spiral = [&] (float m) {
        juce::Path p;
        p.startNewSubPath (static_cast<float> (cx), static_cast<float> (cy));
        // The fraction is cut off: m 0.75 gives 52 + 30 = 82. The loop includes its upper end, so
        // 83 points follow the centre and the last has the radius 0.82 x 47.5 = 38.95.
        const int count = static_cast<int> (70.0f * m) + 30;
        double phase = m;
        for (int i = 0; i <= count; ++i)
        {
            // Advanced before use, so the first point is already 0.08 turns past m. That point has
            // radius 0 and coincides with the centre.
            phase += 0.08;
            p.lineTo (polar (phase, i / 100.0 * w * 0.5));
        }
        return p;
    };

    for (const float m : { 0.0f, 0.3f, 0.75f, 1.0f })
        for (const bool is_rose : { true, false })
        {
            SCOPED_TRACE (juce::String (is_rose ? "rose" : "spiral") + " at " + juce::String (m));
            auto slider = make_slider (is_rose ? "rose" : "spiral", 100, 100);
            bind (*slider, Binding::unipolar, m, m);
            auto image = test::render (*slider);
            // The ring is not part of the reference curve, so only the middle 62 x 62 pixels are
            // compared. The reference is shifted by the same 19 pixels when it is drawn, which
            // keeps both images aligned.
            if (! is_rose)  // leave the spiral's ring out
                image = image.getClippedImage ({ 19, 19, 62, 62 }).createCopy();

            juce::Image expected (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
            {
                juce::Graphics g (expected);
                if (! is_rose)
                    g.setOrigin (-19, -19);
                g.setColour (juce::Colour (bar_argb));
                // The thickness is 0.02 x 95 = 1.9 pixels, the same for both curves.
                g.strokePath (is_rose ? rose (m) : spiral (m), juce::PathStrokeType (0.02f * static_cast<float> (w)));
            }
            // Edges may be antialiased differently, so only clear contradictions count: nearly
            // solid in one image and nearly empty in the other. One such pixel per hundred painted
            // ones is allowed, rounded down, so 350 painted pixels allow 3.
            int painted = 0, missing = 0, extra = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const int got = image.getPixelAt (x, y).getAlpha(), want = expected.getPixelAt (x, y).getAlpha();
                    painted += want > 128 ? 1 : 0;
                    missing += want > 200 && got < 30 ? 1 : 0;
                    extra += got > 200 && want < 30 ? 1 : 0;
                }
            // Guards the two checks below, which two empty images would also pass.
            EXPECT_GT (painted, 100);
            EXPECT_LE (missing, painted / 100);
            EXPECT_LE (extra, painted / 100);
        }
}

// Counts that would divide by zero or never end.
TEST_F (StyleRender, CountKeysAtTheirLimits)
{
    struct Case
    {
        const char* style;
        const char* key;
        float value;
        bool draws_curve;
    };
    // Zero and negative counts must leave the inside empty, and a count of a thousand million must
    // still finish and draw something. That the loop ends at all is part of the test.
    const Case cases[] = {
        { "rose", "n_points", 0.0f, false },
        { "rose", "n_points", -5.0f, false },
        { "rose", "n_points", 1.0e9f, true },
        { "spiral", "n_points", 0.0f, false },
        { "spiral", "n_points", 1.0e9f, true },
        { "moire_lines", "n_lines", 0.0f, false },
        { "moire_lines", "n_lines", 1.0e9f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.style) + " " + c.key + " " + juce::String (c.value));
        auto slider = make_slider (c.style, 100, 100);
        *slider->find_float_param (c.key) = c.value;
        // A middle value without modulation, as only the count matters here.
        bind (*slider, Binding::unipolar, 0.5f, 0.5f);
        const auto image = test::render (*slider);
        // The spiral's ring does not depend on the count: look inside it.
        juce::Image inside = image.getClippedImage ({ 20, 20, 60, 60 });
        // Both directions are checked at once: a curve where one is expected, and nothing where
        // the count allows none.
        EXPECT_EQ (! blank (inside), c.draws_curve);
    }
}

// The moire gratings stay inside the inner circle (radius 43.7) at every
// rotation.
TEST_F (StyleRender, MoireLinesClippedToTheInnerCircle)
{
    for (const float m : { 0.0f, 0.3f, 1.0f })
    {
        SCOPED_TRACE (m);
        auto slider = make_slider ("moire_lines", 100, 100);
        bind (*slider, Binding::unipolar, m, m);
        const auto image = test::render (*slider);
        int inside = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
            {
                // Measured from the middle of the pixel, hence the added 0.5, since the circle's
                // centre (50, 50) lies on a pixel corner.
                const float d = juce::Point<float> (x + 0.5f, y + 0.5f).getDistanceFrom ({ 50.0f, 50.0f });
                const int alpha = image.getPixelAt (x, y).getAlpha();
                // Half a pixel's diagonal is about 0.71, so a pixel whose middle is more than 43.7
                // + 0.71 = 44.41 away cannot touch the circle. Past 44.5 even an antialiased edge
                // must leave alpha at 0.
                if (d > 44.5f)
                {
                    ASSERT_EQ (alpha, 0) << x << "," << y;
                }
                inside += alpha > 0 ? 1 : 0;
            }
        // The circle holds about 6000 pixels, so more than 500 painted ones show that the lines
        // were drawn and not simply clipped away.
        EXPECT_GT (inside, 500);
    }
}

//==============================================================================
// The number: right-aligned, as high as the slider, selected or bar colour.
TEST (TuningText, SignedWholeNumbers)
{
    struct Case
    {
        float plain;
        const char* text;
    };
    // Halves round away from zero, so 2.5 becomes +3 and -0.5 becomes -1, while 0.49 becomes zero.
    // Zero carries both signs, and NaN and infinity are shown as zero too.
    const Case cases[] = { { 0.0f, "+-0" },  { 2.5f, "+3" },   { -2.5f, "-3" },  { 7.0f, "+7" },
                           { -12.0f, "-12" }, { 0.49f, "+-0" }, { -0.5f, "-1" }, { std::nanf (""), "+-0" },
                           { INFINITY, "+-0" } };
    for (const auto& c : cases)
        EXPECT_EQ (TuningStyle::text_for (c.plain), c.text) << c.plain;
}

TEST_F (StyleRender, TuningDrawsThePlainValue)
{
    auto p = param (tuning_param_id);
    ASSERT_NE (p, nullptr);
    struct Case
    {
        float plain;
        const char* text;
        bool selected;
    };
    // The halves check that the painted number is rounded like the text function, and the selected
    // case checks the other colour.
    const Case cases[] = { { 2.5f, "+3", false }, { -2.5f, "-3", true }, { 0.0f, "+-0", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto slider = make_slider ("tuning", 80, 20);
        slider->selected = c.selected;
        // Takes the value in the parameter's own units, not as a proportion from 0 to 1. The
        // assertion after it makes sure that 2.5 is stored unrounded, so any rounding seen in the
        // picture comes from the style.
        p->set_value (c.plain);
        ASSERT_FLOAT_EQ (p->get_value(), c.plain);
        slider->sync (p, synth->get_model_root()->get_undo_manager());

        // The reference uses the same font height, box and justification that the style is
        // expected to use, which is why the images can be compared pixel for pixel with no
        // tolerance.
        juce::Image expected (juce::Image::ARGB, 80, 20, true);
        {
            juce::Graphics g (expected);
            g.setColour (juce::Colour (c.selected ? sel_argb : bar_argb));
            g.setFont (juce::Font (20.0f));
            g.drawFittedText (c.text, 0, 0, 80, 20, juce::Justification::centredRight, 1, 0.0f);
        }
        const auto image = test::render (*slider);
        // Equality alone would also hold for two blank images, so painted pixels are counted as
        // well. The rightmost one must be in the last 5 of the 80 columns, which shows the right
        // alignment.
        int differing = 0, painted = 0, rightmost = -1;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 80; ++x)
            {
                differing += image.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    ++painted;
                    rightmost = std::max (rightmost, x);
                }
            }
        EXPECT_EQ (differing, 0);
        EXPECT_GT (painted, 20);
        EXPECT_GE (rightmost, 75);
    }
}

TEST_F (StyleRender, TuningWithoutAParameterDrawsNothing)
{
    auto slider = make_slider ("tuning", 80, 20);
    // The slider does have a value of 0.7 here, but the style shows a parameter's plain value and
    // there is no parameter to ask.
    bind (*slider, Binding::none, 0.7f, 0.7f);
    EXPECT_TRUE (blank (test::render (*slider)));
}

//==============================================================================
// The slider restores the graphics state after the style: a frame drawn
// after the slider's paint, in the same graphics context, stays upright and
// whole beside a turned or clipped figure.
TEST_F (StyleRender, FrameBesideATurnedOrClippedFigure)
{
    struct Case
    {
        const char* style;
        float m;
    };
    // The first two figures are turned and the other two are clipped, each at a value where that
    // shows.
    const Case cases[] = { { "star", 0.25f }, { "elegant_dial", 0.9f }, { "moon", 0.0f }, { "moire_lines", 0.2f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        auto slider = make_slider (c.style, 100, 100);
        bind (*slider, Binding::unipolar, c.m, c.m);
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        {
            // One graphics context serves the slider and the frame. Painting the slider through
            // test::render() and the frame separately would hide a transform or clip region left
            // behind.
            juce::Graphics g (image);
            slider->paint (g);
            g.setColour (juce::Colour (frame_argb));
            g.drawRect (0, 0, 100, 100, 1);
        }
        // A leftover rotation would carry the corners away and a leftover clip would cut them off,
        // so the four corners and two edge middles reveal both.
        expect_probes (image, { { 0, 0, frame_argb }, { 99, 0, frame_argb }, { 0, 99, frame_argb },
                                { 99, 99, frame_argb }, { 50, 0, frame_argb }, { 99, 50, frame_argb } });
    }
}

//==============================================================================
const char* const all_style_names[] = { "bar",  "dial", "elegant_dial", "full_dial", "pelto",   "octopus",
                                        "clr_dot", "moire_lines", "spiral", "star", "spread", "rose", "irispos",
                                        "tilt", "pan", "gain", "moon", "smooth", "tuning" };

TEST (SliderStyleFactory, NamesRoundTrip)
{
    for (const auto* name : all_style_names)
    {
        SCOPED_TRACE (name);
        // The factory hands over a plain pointer that the caller has to delete, so it goes
        // straight into a unique_ptr, as does the result of clone().
        std::unique_ptr<ISliderStyle> style (make_slider_style (name));
        ASSERT_NE (style, nullptr);
        EXPECT_EQ (style->get_name(), name);
        std::unique_ptr<ISliderStyle> again (make_slider_style (style->get_name()));
        ASSERT_NE (again, nullptr);
        EXPECT_EQ (again->get_name(), name);
        std::unique_ptr<ISliderStyle> copy (style->clone());
        EXPECT_EQ (copy->get_name(), name);
    }
    // The lookup wants the exact keyword: a capital letter, a trailing blank or an added digit
    // gives null and not a near match.
    for (const auto* unknown : { "Bar", "", "dial ", "Tuning", "moon2" })
        EXPECT_EQ (std::unique_ptr<ISliderStyle> (make_slider_style (unknown)), nullptr) << "'" << unknown << "'";
}

// The keys a style registers, in the labeled slider's tables.
TEST_F (StyleRender, StylesRegisterTheirKeys)
{
    struct Case
    {
        const char* style;
        std::vector<const char*> numbers, texts;
    };
    // Number keys and text keys live in separate tables, so a key must be found in the right one.
    // Two styles may use the same key, such as line_thick.
    const Case cases[] = {
        { "tuning", {}, {} },
        { "elegant_dial", { "dial_frac", "thick", "knob_size", "knob_alpha" }, {} },
        { "smooth", { "thick" }, { "back" } },
        { "moon", { "excursion", "darken" }, { "moon_back" } },
        { "gain", { "line_thick", "db0" }, { "top_clr", "bot_clr", "back" } },
        { "pan", { "line_thick", "radius", "dist" }, { "back" } },
        { "spread", { "line_thick", "radius" }, { "back" } },
        { "tilt", { "line_thick" }, { "back" } },
        { "irispos", { "line_thick", "radius" }, { "back" } },
        { "rose", { "n_points", "line_thick", "max_phi", "min_fact", "max_fact" }, { "back" } },
        { "star", { "line_thick" }, { "back" } },
        { "spiral", { "n_circles", "n_points", "line_thick" }, { "back" } },
        { "moire_lines", { "n_lines", "line_thick" }, { "back" } },
        { "clr_dot", { "ring_thick", "min_r", "alpha0", "alpha1" }, { "back" } },
    };
    // The number keys of all the rows above. A key added to a row belongs here as well, or its
    // absence from the other styles goes unchecked.
    const char* const foreign[] = { "dial_frac", "thick", "knob_size", "knob_alpha", "excursion", "darken", "line_thick",
                                    "db0", "radius", "dist", "n_points", "max_phi", "min_fact", "max_fact", "n_circles",
                                    "n_lines", "ring_thick", "min_r", "alpha0", "alpha1" };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        auto slider = make_slider (c.style, 50, 50);
        for (const auto* key : c.numbers)
            EXPECT_NE (slider->find_float_param (key), nullptr) << key;
        for (const auto* key : c.texts)
            EXPECT_NE (slider->find_string_param (key), nullptr) << key;
        for (const auto* key : foreign)
        {
            // The keys are separate character arrays, so they are compared by content through
            // juce::String and not by address.
            const bool own = std::find_if (c.numbers.begin(), c.numbers.end(),
                                           [key] (const char* k) { return juce::String (k) == key; })
                             != c.numbers.end();
            // Only number keys are checked for absence; for text keys the test asks just that the
            // style's own ones are there.
            if (! own)
            {
                EXPECT_EQ (slider->find_float_param (key), nullptr) << key;
            }
        }
    }
}

// A key set through the tables reaches the copy the slider paints with, and
// a clone keeps the keys.
TEST_F (StyleRender, KeysReachThePaintAndSurviveAClone)
{
    auto slider = make_slider ("clr_dot", 100, 100);
    *slider->find_string_param ("back") = "test_back";
    bind (*slider, Binding::unipolar, 0.0f, 0.0f);
    // Pixel (50, 4) lies near the top of the figure. At value 0 the dot is small, so the back
    // colour there can only come from the key set above.
    expect_probes (test::render (*slider), { { 50, 4, back_argb } });

    std::unique_ptr<ISliderStyle> copy (slider->style->clone());
    // A second slider that has not had the key set on it, so whatever it paints in the back colour
    // was carried by the cloned style.
    SliderWidget other (editor.get(), nullptr);
    other.bar_clr.name = "test_bar";
    // release() passes the clone to the slider, which owns it from here on; keeping it in the
    // unique_ptr as well would delete it twice.
    other.set_style (copy.release());
    // make_slider() is not used for this slider, so the style's settings are applied to it by hand
    // before painting.
    other.style->apply_to (other);
    other.setBounds (0, 0, 100, 100);
    other.setRange (0.0, 1.0);
    other.setValue (0.0);
    expect_probes (test::render (other), { { 50, 4, back_argb } });
}

// With the product's colours nothing paints in the default red of an unknown
// colour name, in any style, state or value.
TEST_F (StyleRender, NoStylePaintsTheUnknownColour)
{
    // Counts exact matches only, alpha included, with the colour that stands in for names missing
    // from the table.
    const auto red_pixels = [] (const juce::Image& image) {
        int red = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                red += image.getPixelAt (x, y).getARGB() == default_named_colour_argb ? 1 : 0;
        return red;
    };
    // Seen where it shows: a slider without a style, a style given an
    // unknown colour name.
    EXPECT_GT (red_pixels (test::render (*make_slider ("Bar", 60, 60, false))), 3000);
    {
        auto slider = make_slider ("clr_dot", 60, 60, false);
        // Replaces just the bar colour, so the red has to come from the figure that the style
        // paints.
        slider->bar_clr.name = "no_such_colour";
        bind (*slider, Binding::unipolar, 1.0f, 1.0f);
        EXPECT_GT (red_pixels (test::render (*slider)), 100);
    }

    // 19 styles, 2 enabled states, 2 selected states and 3 values make 228 pictures. The small
    // size of 60 x 60 keeps that affordable.
    for (const auto* name : all_style_names)
        for (const bool enabled : { true, false })
            for (const bool selected : { false, true })
                for (const float value : { 0.0f, 0.5f, 1.0f })
                {
                    SCOPED_TRACE (juce::String (name) + (enabled ? " enabled" : " disabled") + (selected ? " selected" : "")
                                  + " at " + juce::String (value));
                    auto slider = make_slider (name, 60, 60, false);
                    slider->setEnabled (enabled);
                    slider->selected = selected;
                    // Every style gets the bipolar parameter here, including those made for plain
                    // ones. Value and modulated value are equal, so no route is set up.
                    bind (*slider, Binding::bipolar, value, value);
                    EXPECT_EQ (red_pixels (test::render (*slider)), 0);
                }
}

} // namespace
} // namespace vlmk
