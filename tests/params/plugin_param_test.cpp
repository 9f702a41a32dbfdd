/*
 * Tests PluginParam, a parameter kept in a ValueTree node, described by the spec its type id names
 * and shifted by modulation. The specs are registered once for the suite, before a test makes a
 * parameter from them. make() builds the node and the parameter, and modulate() installs one
 * source with one depth and then refreshes the offsets that the modulated getters are checked
 * against. Edits are watched through the gesture signal of the parameter's FloatValue.
 */
#include "fixed_depth.h"
#include "params/plugin_param.h"

#include "allocation_guard.h"
#include "params/voice.h"
#include "modulation/mod_src.h"
#include "core/ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace vlmk;

const juce::Identifier value_id ("value");

// Definitions for these tests only; not host parameters, so no host layout
// built from the process-wide table sees them.
void register_test_specs()
{
    // The definition is taken by value, so the flag is changed on a copy. It must be cleared
    // before the registration, which stores the spec.
    auto local = [] (ParamDef d)
    {
        d.is_host_param = false;
        d.register_global();
    };
    // The centre of 1000 puts the default of 0.5 at 1000 rather than halfway through the range,
    // and the modulation scale of 0.5 halves each offset.
    local (ParamDef ("tpp_cutoff", "CUT", "Test Cutoff").with_range (20.0f, 20000.0f).with_centre (1000.0f)
               .with_default01 (0.5f).with_decimals (1).with_mod_scale (0.5f));
    local (ParamDef ("tpp_mode", "MODE", "Test Mode").with_choices ({ "A", "B", "C", "D" }, 1));
    local (ParamDef ("tpp_lin", "LIN", "Test Linear").with_range (0.0f, 1.0f).with_default01 (0.25f));
}

// A source whose output the test sets by hand. It gives the same value per voice and in mono, so
// the modulated value of a covered voice and the global one should agree.
class ConstantSource : public IModSrc
{
public:
    float value = 0.0f;
    float get_value (Voice*) override { return value; }
    float get_mono_value() override { return value; }
};

// Records each gesture signal, true for a begin and false for an end. Edits made before the log
// exists are not in it, and the connected lambda captures this, so the log must stay where it was
// built.
struct GestureLog : Receiver
{
    explicit GestureLog (FloatValue& v)
    {
        v._on_gesture_changed.connect (this, [this] (bool g) { gestures.push_back (g); });
    }
    std::vector<bool> gestures;
};

class PluginParamTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { register_test_specs(); }

    PluginParamTest()
    {
        for (int i = 0; i < 3; ++i)
            voices[(size_t) i].set_index (i);
        // This replaces the index 2 from the loop. make() asks for 24 slots, numbered 0 to 23, so
        // 24 is the first index without one.
        voices[2].set_index (24);   // past the per-voice slots
    }

    // Each call adds a further node to the state. The parameter keeps a pointer to the fixture's
    // undo manager and so must not outlive the fixture.
    std::shared_ptr<PluginParam> make (const juce::String& type)
    {
        auto node = make_dyn_param_node (type);
        state.appendChild (node, nullptr);
        return std::make_shared<PluginParam> (node, &undo, 24);
    }

    // Routes `source` to the parameter with the given depth and refreshes.
    void modulate (PluginParam& p, float depth)
    {
        auto d = std::make_shared<test::FixedDepth>();
        d->depth = depth;
        ModValueOffsetComputer::Sources s { source };
        ModValueOffsetComputer::Depths ds { d };
        // The routing is stored before the offsets are refreshed, so that they are computed from
        // the new source and depth. voices[1] is not refreshed here, so a test that needs its
        // modulated value has to do that itself.
        p.get_modulation().store (std::make_shared<const ModValueOffsetComputer> (s, ds));
        p.update_global_offsets();
        p.update_voice_offset (&voices[0]);
        p.update_voice_offset (&voices[2]);
    }

    // Declared first so that this hold on the shared pool is released last, after the source, the
    // state and the undo manager.
    juce::SharedResourcePointer<ReleasePool> pool;
    juce::UndoManager undo;
    juce::ValueTree state { "STATE" };
    std::array<Voice, 3> voices;
    std::shared_ptr<ConstantSource> source = std::make_shared<ConstantSource>();
};

// The modulated plain value computed independently: skewed range in double.
double expected_plain (double min, double max, double centre, double x01)
{
    // The skew is chosen so that 0.5 maps to the centre. For 20..20000 with centre 1000 it is log
    // (0.5) / log (980 / 19980), about 0.23, and putting 0.5 back in gives 20 + 980 = 1000. x01
    // must be above 0 because of the logarithm.
    const double skew = std::log (0.5) / std::log ((centre - min) / (max - min));
    return min + (max - min) * std::exp (std::log (x01) / skew);
}

TEST_F (PluginParamTest, DynamicParameterTakesItsSpecFromTheTypeId)
{
    auto p = make ("tpp_cutoff");
    EXPECT_EQ (p->get_spec().id, "tpp_cutoff");
    EXPECT_EQ (p->get_float_value().undo_name, "Change Param CUT");
    EXPECT_NEAR (p->get_value(), 1000.0f, 0.05f);
    EXPECT_NEAR (p->get_value01(), 0.5f, 1e-6f);

    // An unknown type id still gives a working parameter, on the invalid spec's range.
    auto unknown = make ("tpp_no_such_id");
    EXPECT_EQ (unknown->get_spec().id, "*** INVALID ***");
    EXPECT_EQ (unknown->get_value(), 0.5f);   // invalid spec: 0..1, default 0.5
}

TEST_F (PluginParamTest, ModulatedValueFormula)
{
    auto p = make ("tpp_cutoff");   // modulation scale 0.5
    // The expected normalised value is value01 + source * depth * 0.5, limited to 0..1. The third
    // row gives 0.3 - 0.25 = 0.05; the fourth gives 1.4, limited to 1.
    struct Case { float value01; float source; float depth; };
    const Case cases[] = {
        { 0.5f, 0.0f, 1.0f },
        { 0.5f, 0.4f, 1.0f },
        { 0.3f, 1.0f, -0.5f },
        { 0.9f, 1.0f, 1.0f },    // above 1: the maximum
        { 0.1f, -1.0f, 1.0f },   // below 0: the minimum
        { 0.6f, 0.5f, 0.5f },
    };
    for (const auto& c : cases)
    {
        p->set_value01 (c.value01);
        source->value = c.source;
        modulate (*p, c.depth);

        // The base value is read back instead of using c.value01, so rounding in the setter does
        // not count as an error of the formula.
        const double x = juce::jlimit (0.0, 1.0, (double) c.source * c.depth * 0.5 + p->get_value01());
        const double plain = x <= 0.0 ? 20.0 : expected_plain (20.0, 20000.0, 1000.0, x);
        // The tolerance is relative because the range spans three decades: 2 at 20000 but only
        // 0.002 at 20.
        const double tol = plain * 1e-4;

        EXPECT_NEAR (p->get_modulated_value01(), x, 1e-6) << c.value01 << " " << c.source;
        EXPECT_NEAR (p->get_modulated_value(), plain, tol);
        EXPECT_NEAR (p->get_modulated_value_for (&voices[0]), plain, tol);
        // Without a voice the getter gives the global modulated value, and exactly that one.
        EXPECT_EQ (p->get_modulated_value_for (nullptr), p->get_modulated_value());
        // A voice past the per-voice slots gets no offset.
        EXPECT_NEAR (p->get_modulated_value_for (&voices[2]), p->get_value(), p->get_value() * 1e-4);
    }

    // The loop above allows a tolerance, but at the ends the result must be the exact limit: 0.9 +
    // 0.5 gives 20000 and 0.2 - 0.5 gives 20, with no rounding left from the skew.
    source->value = 1.0f;
    p->set_value01 (0.9f);
    modulate (*p, 1.0f);
    EXPECT_EQ (p->get_modulated_value(), 20000.0f);
    source->value = -1.0f;
    p->set_value01 (0.2f);
    modulate (*p, 1.0f);
    EXPECT_EQ (p->get_modulated_value_for (&voices[0]), 20.0f);
}

TEST_F (PluginParamTest, WithoutRoutesModulatedEqualsPlain)
{
    auto p = make ("tpp_lin");
    p->set_value (0.8f);
    EXPECT_FLOAT_EQ (p->get_modulated_value(), 0.8f);
    EXPECT_FLOAT_EQ (p->get_modulated_value_for (&voices[1]), 0.8f);
    EXPECT_FLOAT_EQ (p->get_value_with_local_offset(), 0.8f);
    EXPECT_FLOAT_EQ (p->get_display_modulated_value01(), 0.8f);
    EXPECT_FALSE (p->has_modulation());
}

TEST_F (PluginParamTest, NaNOffsetNeverReachesTheValue)
{
    auto p = make ("tpp_lin");
    source->value = std::numeric_limits<float>::quiet_NaN();
    modulate (*p, 1.0f);
    // Comparisons with NaN are false, so a plain limit to 0..1 can let it through. The expected
    // result is the range minimum, not the parameter's own 0.25.
    EXPECT_EQ (p->get_modulated_value_for (&voices[0]), 0.0f);
}

TEST_F (PluginParamTest, ModulatedReadsAllocateNothing)
{
    auto p = make ("tpp_cutoff");
    source->value = 0.25f;
    // Building the routing allocates, so it is done before the guard starts to count.
    modulate (*p, 1.0f);

    test::AllocationGuard guard;
    float sum = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        sum += p->get_modulated_value_for (&voices[0]);
        sum += p->get_modulated_value();
        sum += p->get_value_with_local_offset();
        p->update_voice_offset (&voices[0]);
    }
    // The guard is disarmed before the checks, so that allocations by the test framework are not
    // counted.
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    EXPECT_GT (sum, 0.0f);
}

TEST_F (PluginParamTest, EditsAreWholeGestures)
{
    auto p = make ("tpp_lin");
    GestureLog log (p->get_float_value());

    // Both setters limit their input: 1.7 ends at 1 and the plain value -3 at the range minimum of
    // 0.
    p->set_value01 (1.7f);
    EXPECT_EQ (p->get_value01(), 1.0f);
    p->set_value (-3.0f);
    EXPECT_EQ (p->get_value(), 0.0f);
    p->reset_to_default();
    EXPECT_EQ (p->get_value01(), 0.25f);
    p->reset_to_default();   // already at the default: still one gesture
    // Four edits give four begin and end pairs, including the last one, which changed nothing.
    EXPECT_EQ (log.gestures, (std::vector<bool> { true, false, true, false, true, false, true, false }));

    EXPECT_TRUE (undo.canUndo());
}

TEST_F (PluginParamTest, ChoiceStepsAndNames)
{
    auto p = make ("tpp_mode");
    EXPECT_EQ (p->get_num_choices(), 4);
    EXPECT_TRUE (p->has_choices());
    EXPECT_FALSE (p->has_two_choices());
    EXPECT_EQ (p->get_int_value(), 1);
    EXPECT_EQ (p->get_choice_name(), "B");

    p->select_choice (3);
    EXPECT_EQ (p->get_int_value(), 3);
    EXPECT_EQ (p->get_choice_name(), "D");
    EXPECT_TRUE (p->is_on());

    // From index 3 the next would be 4, past the last choice, so it goes back to 0.
    p->select_next_choice();   // wraps
    EXPECT_EQ (p->get_int_value(), 0);
    EXPECT_TRUE (p->is_off());
    p->select_next_choice();
    EXPECT_EQ (p->get_choice_name(), "B");

    auto lin = make ("tpp_lin");
    const float before = lin->get_value();
    lin->select_next_choice();   // no choices: nothing
    EXPECT_EQ (lin->get_value(), before);
    EXPECT_EQ (lin->get_choice_name(), "");
}

TEST_F (PluginParamTest, Randomize)
{
    auto choice = make ("tpp_mode");
    // The lookup in the set is exact, so randomize must land on the same float as index / 3, not
    // merely near it.
    const std::set<float> legal { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f };
    for (int i = 0; i < 50; ++i)
    {
        // An amount of 0.1 is smaller than the step of 1 / 3 between choices; the result must
        // still be a choice and not a value in between.
        choice->randomize (0.1f);
        EXPECT_EQ (legal.count (choice->get_value01()), 1u) << choice->get_value01();
    }

    auto p = make ("tpp_lin");
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        p->randomize (0.5f);
        lowest = std::min (lowest, p->get_value01());
        highest = std::max (highest, p->get_value01());
    }
    EXPECT_GE (lowest, 0.0f);
    EXPECT_LE (highest, 1.0f);
    // These two bounds rest on chance: each of the 200 draws starts from the previous result, so
    // the value wanders and is expected to pass both 0.2 and 0.8.
    EXPECT_LT (lowest, 0.2f);
    EXPECT_GT (highest, 0.8f);

    for (int i = 0; i < 100; ++i)
    {
        // The value is reset before each draw so that the distance is measured from 0.5. With 0.49
        // the result stays within 0.01..0.99, so limiting to 0..1 cannot hide a step that is too
        // long.
        p->set_value01 (0.5f);
        p->randomize (0.49f);
        EXPECT_LT (std::abs (p->get_value01() - 0.5f), 0.49f);
    }

    p->set_value01 (0.3f);
    GestureLog log (p->get_float_value());
    // An amount of 0 keeps the value but is still one complete gesture.
    p->randomize (0.0f);
    EXPECT_FLOAT_EQ (p->get_value01(), 0.3f);
    EXPECT_EQ (log.gestures, (std::vector<bool> { true, false }));
}

TEST_F (PluginParamTest, DynParamNodes)
{
    auto node = make_dyn_param_node ("A");
    EXPECT_TRUE (node.hasType (DYN_PARAM));
    EXPECT_EQ (get_node_type_id (node), "A");
    EXPECT_EQ (get_object_id (node).length(), 32);
    // Two nodes of the same type must differ in their object id, since the type alone cannot tell
    // them apart.
    EXPECT_NE (get_object_id (node), get_object_id (make_dyn_param_node ("A")));
    EXPECT_EQ (get_node_type_id (juce::ValueTree ("X")), "");

    juce::ValueTree parent ("ADSR");
    undo.clearUndoHistory();
    // This child has the wanted type id but another node type, and it comes first, so a search
    // that looked only at the type id would stop here.
    parent.appendChild (juce::ValueTree ("OTHER").setProperty (type_id, "D", nullptr), nullptr);
    auto a = add_dyn_param_node (parent, "A");
    auto d = add_dyn_param_node (parent, "D");
    add_dyn_param_node (parent, "D");
    EXPECT_EQ (parent.getNumChildren(), 4);
    EXPECT_EQ (parent.getChild (1), a);
    EXPECT_FALSE (undo.canUndo());

    EXPECT_EQ (find_dyn_param_object_id (parent, "D"), get_object_id (d));   // first DYN_PARAM of that type
    EXPECT_EQ (find_dyn_param_object_id (parent, "d"), "");                  // exact comparison
    EXPECT_EQ (find_dyn_param_object_id (parent, "S"), "");
}

} // namespace
