// The attenuverter on a real instance: a source knob following the selected
// labeled slider, creating a routing by a drag (one undo step, then the rest
// of the drag in "Change mod-depth"), double-click and alt+click to 0, and a
// matrix knob bound straight to a depth. Mouse tests need a display.
#include "value_widget_rig.h"

#include "ui/widgets/attenuverter.h"
#include "ui/widgets/labeled_slider.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// The rig is declared first so that it is destroyed last, after the sliders and the knob built on
// its editor. The knob sits at the editor's origin, which makes knob and editor coordinates the
// same for the mouse positions.
struct AttenuverterTest : ::testing::Test
{
    void SetUp() override
    {
        source = rig.first_source();
        ASSERT_TRUE (source.isNotEmpty());
        for (auto* s : { &first, &second })
            rig.editor->addAndMakeVisible (*s);
        first.setBounds (200, 0, 60, 60);
        second.setBounds (260, 0, 60, 60);
        first.sync (rig.param ("osc1_chain_mix"), &rig.undo());
        second.sync (rig.param ("fil_chain_mix"), &rig.undo());
        rig.editor->addAndMakeVisible (knob);
        knob.setBounds (0, 0, 100, 100);
        // The syncer ties the knob to one fixed source and to whatever the slider group has
        // selected. It gets the undo manager because turning the knob can create a routing.
        knob.syncer = std::make_shared<ATVSyncer> (source, rig.editor->get_selection_group ("slider")->_the_selected,
                                                   rig.model().get_modulation_registry(), &knob, &rig.undo());
        // Called once by hand to bring the knob into line with the selection as it stands, here
        // none; the first test checks that result.
        knob.syncer->update_target();
        // What the modulation tab does on a double-click.
        knob.on_double_click.connect (&tab, [this]
        {
            // Read before the removal, since removing the routing sends the knob to 0 as well and
            // would hide whether the double-click had done it.
            zero_before_removal = knob_value() == 0.0f;
            if (auto* selected = dynamic_cast<LabeledSlider*> (rig.editor->get_selection_group ("slider")->get_selected()))
                rig.routes().remove_modulation (source, selected->param_id);
        });
    }

    // The sliders and the knob belong to the fixture, not to the editor, so they are detached
    // while both sides still exist.
    void TearDown() override { rig.editor->removeAllChildren(); }

    // Gives null when the routing does not exist. Several checks dereference the result at once,
    // so they may call it only while the routing is there. A held result keeps the depth alive on
    // its own.
    std::shared_ptr<ModulationDepthParam> depth_of (const juce::String& destination) const
    {
        auto routing = rig.routes().get_modulation (source, destination);
        return routing != nullptr ? routing->depth : nullptr;
    }

    // The slider holds doubles; narrowing to float lets a depth such as 0.6f compare equal.
    float knob_value() const { return static_cast<float> (knob.getValue()); }

    test::ValueWidgetRig rig;
    juce::String source;
    LabeledSlider first { rig.editor.get(), true };
    LabeledSlider second { rig.editor.get(), true };
    ATVSlider knob { rig.editor.get() };
    Receiver tab;
    bool zero_before_removal = false;
    const juce::Point<float> centre { 50.0f, 50.0f };
};

TEST_F (AttenuverterTest, FollowsTheSelectedSlider)
{
    EXPECT_FALSE (knob.is_usable()) << "nothing selected";
    EXPECT_FALSE (knob.isEnabled());
    EXPECT_EQ (knob_value(), 0.0f);

    rig.routes().add_modulation (source, "osc1_chain_mix", -0.5f, false);
    EXPECT_FALSE (knob.is_usable()) << "a routing alone selects nothing";

    first.select();
    EXPECT_TRUE (knob.is_usable());
    EXPECT_EQ (knob.get_bound_object_id(), depth_of ("osc1_chain_mix")->registry_key);
    EXPECT_FLOAT_EQ (knob_value(), -0.5f);
    EXPECT_FLOAT_EQ (knob._value.property->value, -0.5f) << "published once the binding set the slider";

    // The second slider has no routing from this source: the knob lets go of the first depth but
    // stays usable at 0, the state from which a drag can create a routing.
    second.select();
    EXPECT_TRUE (knob.is_usable());
    EXPECT_TRUE (knob.get_bound_object_id().isEmpty());
    // Binding shows at once, as above, but the way back to 0 may need the message loop. The pump's
    // result is dropped because the next check states the expectation.
    test::pump_messages ([&] { return knob_value() == 0.0f; }, 1000);
    EXPECT_EQ (knob_value(), 0.0f);

    // A routing that comes and goes elsewhere binds and unbinds the knob.
    rig.routes().add_modulation (source, "fil_chain_mix", 0.25f, false);
    EXPECT_FLOAT_EQ (knob_value(), 0.25f);
    rig.routes().remove_modulation (source, "fil_chain_mix");
    EXPECT_TRUE (knob.get_bound_object_id().isEmpty());
    test::pump_messages ([&] { return knob_value() == 0.0f; }, 1000);
    EXPECT_EQ (knob_value(), 0.0f);
    EXPECT_TRUE (knob.is_usable());
}

TEST_F (AttenuverterTest, ADragCreatesTheRoutingThenChangesItsDepthInOneMoreStep)
{
    if (! rig.open_window())
        GTEST_SKIP() << "no display";
    first.select();
    ASSERT_TRUE (knob.is_usable());

    // The new depth's gesture: begun inside the drag that made it, ended
    // once, at the release.
    juce::Array<bool> gestures;
    Receiver watcher;
    // The depth does not exist before the drag, so its gesture signal can only be connected when
    // the routing is announced. The routing must already be found by its ids at that moment, and
    // the gesture must begin after this signal to be counted.
    rig.routes()._on_modulation_added.connect (&watcher, [&] (juce::String s, juce::String d)
    {
        rig.routes().get_modulation (s, d)->depth->_on_gesture_changed.connect (&watcher, [&] (bool on) { gestures.add (on); });
    });

    rig.press (centre);
    rig.drag_to (centre.translated (0.0f, -20.0f));
    ASSERT_TRUE (rig.routes().has_modulation (source, "osc1_chain_mix"));
    EXPECT_EQ (gestures, juce::Array<bool> ({ true }));
    // Kept as the value to which the first undo has to return. The later moves must raise the
    // depth of this same routing, hence the count of one after the release.
    const float created = depth_of ("osc1_chain_mix")->get_value();
    EXPECT_GT (created, 0.0f);
    EXPECT_EQ (rig.routes().get_num_modulations(), 1);
    rig.drag_to (centre.translated (0.0f, -60.0f));
    rig.drag_to (centre.translated (0.0f, -70.0f));
    rig.release (centre.translated (0.0f, -70.0f));

    EXPECT_EQ (gestures, juce::Array<bool> ({ true, false }));
    const auto depth = depth_of ("osc1_chain_mix");
    const float dragged = depth->get_value();
    EXPECT_GT (dragged, created);
    EXPECT_FLOAT_EQ (knob_value(), dragged);
    EXPECT_EQ (rig.undo().transaction_depth, 0) << "every transaction begun was ended";
    EXPECT_EQ (rig.routes().get_num_modulations(), 1);

    // Newest first: index 0 is the rest of the drag, index 1 the routing's creation with the depth
    // from the first movement. The size is asserted before either is read.
    const auto history = rig.undo().getUndoDescriptions();
    ASSERT_GE (history.size(), 2);
    EXPECT_EQ (history[0], "Change mod-depth");
    EXPECT_EQ (history[1], "Add modulation : " + source + " osc1_chain_mix");

    ASSERT_TRUE (rig.undo().undo());
    EXPECT_FLOAT_EQ (depth->get_value(), created) << "the depth goes back first";
    EXPECT_TRUE (rig.routes().has_modulation (source, "osc1_chain_mix"));
    ASSERT_TRUE (rig.undo().undo());
    EXPECT_FALSE (rig.routes().has_modulation (source, "osc1_chain_mix")) << "then the routing";
    test::pump_messages ([&] { return knob_value() == 0.0f; }, 1000);
    EXPECT_EQ (knob_value(), 0.0f);
    EXPECT_TRUE (knob.is_usable()) << "open, at 0";
    EXPECT_TRUE (knob.get_bound_object_id().isEmpty());
}

TEST_F (AttenuverterTest, TurningBackToZeroOrAnUnknownSourceCreatesNothing)
{
    if (! rig.open_window())
        GTEST_SKIP() << "no display";
    first.select();
    rig.press (centre);
    rig.drag_to (centre);
    rig.release (centre);
    EXPECT_EQ (rig.routes().get_num_modulations(), 0);

    // Cleared so that the exact count of 1 below covers only the syncer made here.
    rig.logs.clear();
    ATVSlider stray (rig.editor.get());
    rig.editor->addAndMakeVisible (stray);
    stray.setBounds (100, 100, 100, 100);
    // The first slider is still selected, so the target is in order and the unknown source alone
    // keeps the drag from creating a routing. The constructor reports that source once, and the
    // drag reports it at least once more.
    stray.syncer = std::make_shared<ATVSyncer> ("NO_SUCH_SOURCE", rig.editor->get_selection_group ("slider")->_the_selected,
                                                rig.model().get_modulation_registry(), &stray, &rig.undo());
    EXPECT_EQ (rig.logs.count ("ATVSyncer::ctor with non-xisting ModSrc NO_SUCH_SOURCE"), 1);
    rig.press ({ 150.0f, 150.0f });
    rig.drag_to ({ 150.0f, 120.0f });
    rig.release ({ 150.0f, 120.0f });
    EXPECT_EQ (rig.routes().get_num_modulations(), 0);
    EXPECT_GE (rig.logs.count ("ATVSyncer wants to create modulation for non-existing ModSrc=NO_SUCH_SOURCE"), 1);
    EXPECT_EQ (rig.undo().transaction_depth, 0);
    rig.editor->removeChildComponent (&stray);
}

// A double-click and an alt+click on a bound source knob: the knob writes
// nothing, the tab's removal is the only step, nothing lands later.
TEST_F (AttenuverterTest, DoubleAndAltClickOnASourceKnobLeaveOnlyTheRemoval)
{
    if (! rig.open_window())
        GTEST_SKIP() << "no display";
    first.select();
    struct Case
    {
        const char* name;
        bool alt;
    };
    for (const auto& c : { Case { "double-click", false }, Case { "alt+click", true } })
    {
        SCOPED_TRACE (c.name);
        rig.routes().add_modulation (source, "osc1_chain_mix", 0.6f, true);
        ASSERT_FLOAT_EQ (knob_value(), 0.6f);

        if (c.alt)
            rig.click (centre, juce::ModifierKeys (juce::ModifierKeys::altModifier));
        else
            rig.double_click (centre);
        // Gives a delayed write time to land, so that the checks below would see it.
        test::pump_for (100);

        EXPECT_TRUE (zero_before_removal) << "the knob is at 0 when the tab hears it";
        EXPECT_FALSE (rig.routes().has_modulation (source, "osc1_chain_mix"));
        EXPECT_EQ (knob_value(), 0.0f);
        EXPECT_EQ (rig.undo().getUndoDescription(), "Remove Modulation for osc1_chain_mix");
        EXPECT_EQ (rig.undo().transaction_depth, 0);
        // Undo brings the routing back with the depth it had when removed. Had the knob written
        // its 0 first, the restored depth would be 0 instead of 0.6.
        ASSERT_TRUE (rig.undo().undo());
        ASSERT_TRUE (rig.routes().has_modulation (source, "osc1_chain_mix"));
        EXPECT_FLOAT_EQ (depth_of ("osc1_chain_mix")->get_value(), 0.6f) << "the depth was never written";
        EXPECT_FLOAT_EQ (knob_value(), 0.6f);
        rig.routes().remove_modulation (source, "osc1_chain_mix");
    }
}

// A matrix knob: bound to the depth alone, a double-click or alt+click sets
// depth 0 (not the depth's default, -1) as one edit of its own.
TEST_F (AttenuverterTest, MatrixKnobGoesToZeroInOneEdit)
{
    if (! rig.open_window())
        GTEST_SKIP() << "no display";
    // The fixture's knob covers the same 100 x 100 pixels and would compete for the mouse.
    rig.editor->removeChildComponent (&knob);
    ATVSlider matrix_knob (rig.editor.get());
    rig.editor->addAndMakeVisible (matrix_knob);
    matrix_knob.setBounds (0, 0, 100, 100);
    matrix_knob.size_factor = 0.8f;

    struct Case
    {
        const char* name;
        bool alt;
    };
    for (const auto& c : { Case { "double-click", false }, Case { "alt+click", true } })
    {
        SCOPED_TRACE (c.name);
        rig.routes().add_modulation (source, "osc1_chain_mix", -0.4f, true);
        const auto depth = depth_of ("osc1_chain_mix");
        // Bound anew in each round, because each round adds its own routing and takes the depth
        // from that.
        matrix_knob.sync_to_value (depth, &rig.undo());
        ASSERT_FLOAT_EQ (static_cast<float> (matrix_knob.getValue()), -0.4f);
        EXPECT_FLOAT_EQ (matrix_knob._value.property->value, -0.4f) << "the bound depth is published";

        if (c.alt)
            rig.click (centre, juce::ModifierKeys (juce::ModifierKeys::altModifier));
        else
            rig.double_click (centre);
        test::pump_for (100);

        EXPECT_FLOAT_EQ (depth->get_value(), 0.0f);
        EXPECT_EQ (static_cast<float> (matrix_knob.getValue()), 0.0f);
        EXPECT_EQ (rig.undo().getUndoDescription(), depth->undo_name);
        EXPECT_EQ (rig.undo().transaction_depth, 0);
        // After one undo the depth is back at -0.4 and the addition is the newest entry again, so
        // the knob's edit was exactly one step.
        ASSERT_TRUE (rig.undo().undo());
        EXPECT_FLOAT_EQ (depth->get_value(), -0.4f) << "one step takes the 0 back";
        EXPECT_EQ (rig.undo().getUndoDescription(), "Add modulation : " + source + " osc1_chain_mix");
        rig.routes().remove_modulation (source, "osc1_chain_mix");
    }
    rig.editor->removeChildComponent (&matrix_knob);
}

//==============================================================================
// Paint: the pie is the depth's half of the disc, in the pie colour while
// usable; dot and ring in the symbol colour; nothing of the pie at 0.
TEST_F (AttenuverterTest, PaintsThePieOfTheDepth)
{
    first.select();
    knob.setBounds (0, 0, 100, 100);
    const auto pie = get_named_colour ("atv_pie_clr");
    const auto symbol = get_named_colour ("atv_zero_clr");
    const auto disabled = get_named_colour ("atv_disabled_clr");
    struct Case
    {
        float depth;
        bool right_filled, left_filled;
    };
    // The pie starts at the top and grows clockwise for positive depths, the other way for
    // negative ones: 0.5 fills the upper right quarter, 1 the right half, -1 the left half.
    const Case cases[] = { { 1.0f, true, false }, { -1.0f, false, true }, { 0.5f, true, false }, { 0.0f, false, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.depth);
        if (c.depth != 0.0f)
            rig.routes().add_modulation (source, "osc1_chain_mix", c.depth, false);
        const auto image = test::render (knob);
        // The dot is sampled 3 pixels from the centre on the side away from the pie, so the pie's
        // colour cannot cover it.
        EXPECT_EQ (image.getPixelAt (c.depth < 0.0f ? 53 : 47, 50), symbol) << "the dot beside the pie";
        EXPECT_EQ (image.getPixelAt (75, 30) == pie, c.right_filled);
        EXPECT_EQ (image.getPixelAt (25, 30) == pie, c.left_filled);
        if (c.depth == 0.5f)
        {
            EXPECT_NE (image.getPixelAt (75, 70), pie) << "half the depth: a quarter disc";
        }
        rig.routes().remove_modulation (source, "osc1_chain_mix");
    }

    // Writes null to the very property the syncer was given, which deselects without a click. The
    // knob must turn unusable, and its centre takes the disabled colour.
    rig.editor->get_selection_group ("slider")->_the_selected.property->set (nullptr);
    EXPECT_FALSE (knob.is_usable());
    const auto image = test::render (knob);
    EXPECT_EQ (image.getPixelAt (50, 50), disabled);
}

// A matrix knob whose destination has no widget on screen is drawn all in
// the disabled colour.
TEST_F (AttenuverterTest, MatrixKnobWithoutTargetIsDisabledColoured)
{
    rig.routes().add_modulation (source, "osc1_chain_mix", 1.0f, false);
    ATVSlider matrix_knob (rig.editor.get());
    matrix_knob.setBounds (0, 0, 100, 100);
    // With check_target on, the colours depend on whether a widget for target_param_id is found.
    // The binding does not decide it: the depth is bound at 1 in both renders.
    matrix_knob.check_target = true;
    matrix_knob.target_param_id = "osc1_chain_mix";
    matrix_knob.sync_to_value (depth_of ("osc1_chain_mix"), &rig.undo());
    const auto disabled = get_named_colour ("atv_disabled_clr");

    auto image = test::render (matrix_knob);
    EXPECT_EQ (image.getPixelAt (75, 30), disabled) << "the pie";
    EXPECT_EQ (image.getPixelAt (47, 50), disabled) << "the dot";

    // The slider added here is synced to osc1_chain_mix, the knob's target. Nothing is called on
    // the knob between the two renders, so it has to notice the new widget by itself.
    rig.editor->main_kit->add ("osc1_wet", &first, false);
    image = test::render (matrix_knob);
    EXPECT_EQ (image.getPixelAt (75, 30), get_named_colour ("atv_pie_clr"));
    EXPECT_EQ (image.getPixelAt (47, 50), get_named_colour ("atv_zero_clr"));
}

} // namespace
} // namespace vlmk
