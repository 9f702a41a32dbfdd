/*
 * Checks the modulation matrix that ParamRegistry builds from the routes of its parameters, and
 * the offsets and values its refreshes store. A test makes parameters with add_param, gives each a
 * ModValueOffsetComputer through route, and runs the global refresh followed by one refresh per
 * voice. It then compares what the parameter has stored with that computer's own sums and with
 * expected_value, a second version of the conversion. Stored results move only at a refresh, so
 * the order of edit, refresh and read is the substance of most tests. The last test compares
 * ParamRange with the juce range it is made from.
 */
#include "fixed_depth.h"
#include "bare_processor.h"
#include "allocation_guard.h"
#include "params/modulation_matrix.h"
#include "params/param_range.h"
#include "params/param_registry.h"

#include "params/global_params.h"
#include "params/host_layout.h"
#include "params/mod_sys.h"
#include "params/mod_value_source.h"
#include "params/param_def.h"
#include "params/voice.h"
#include "core/ids.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace vlmk;

// A value per voice that changes with every refresh; counts its reads.
class StepSource : public ModValueSource
{
public:
    // The seed keeps the sources apart, and the voice index keeps the voices apart, so a mix-up of
    // either changes the sums. A value depends on base, step and voice alone, which lets a test
    // read the source again after a refresh and get the same number.
    explicit StepSource (float seed) : base (seed) {}
    float base;
    float step = 0.0f;
    int voice_reads = 0;
    int mono_reads = 0;
    float get_value (Voice* voice) override
    {
        ++voice_reads;
        return std::sin (base + 0.37f * step + 0.11f * (float) voice->get_index());
    }
    // Mono and display use different formulas, so storing one in the other's place would show even
    // at step 0, where display is half of mono.
    float get_mono_value() override { ++mono_reads; return std::cos (base + step); }
    float get_display_value() override { return 0.5f * std::cos (base - step); }
};

// Reads a modulated parameter, as an envelope reads its times or an LFO its
// phase offset.
class ParamReadingSource : public ModValueSource
{
public:
    // Has to be set before the first refresh that reaches this source, since the getters use it
    // unchecked. It shares ownership of the parameter it reads.
    std::shared_ptr<PluginParam> read;
    float get_value (Voice* voice) override { return read->get_modulated_value_for (voice); }
    float get_mono_value() override { return read->get_modulated_value(); }
    float get_display_value() override { return 0.0f; }
};

class ModulationMatrixTest : public ::testing::Test
{
protected:
    static constexpr int num_voices = 4;

    static void SetUpTestSuite()
    {
        // Clearing is_host_param keeps these types out of the host layout; tests create their
        // parameters as nodes through add_param instead.
        auto local = [] (ParamDef d) { d.is_host_param = false; d.register_global(); };
        // The two types cover both conversions. The first is skewed and halves each offset through
        // its mod scale; the second has its centre at the midpoint 2, which makes it linear.
        local (ParamDef ("tmm_skew", "SKEW", "Skewed").with_range (20.0f, 20000.0f).with_centre (1000.0f)
                   .with_default01 (0.4f).with_mod_scale (0.5f));
        local (ParamDef ("tmm_lin", "LIN", "Linear").with_range (-2.0f, 6.0f).with_default01 (0.3f));
    }

    ModulationMatrixTest()
    {
        // The global definitions come before build_parameter_layout. A new fixture is built for
        // each test, so this call is repeated within one run of the program.
        define_global_params();
        host_params = std::make_unique<juce::AudioProcessorValueTreeState> (
            processor, &undo, "Sarn_Plugin", build_parameter_layout (nullptr));
        for (int i = 0; i < num_voices; ++i)
        {
            voices[(size_t) i].set_index (i);
            voice_list.add (&voices[(size_t) i]);
        }
        // The hub gets a raw pointer to voice_list, which therefore has to outlive it; the member
        // order below sees to that.
        hub->voices = &voice_list;
        registry = std::make_unique<ParamRegistry> (*host_params, &undo, num_voices, hub);
    }

    // Each call makes a new parameter, even for a type used before, so one test can hold several
    // of "tmm_lin". The holder is a tree of its own, and the direct child_added call is what tells
    // the registry about the new node, after which the parameter can be looked up by its object
    // id.
    std::shared_ptr<PluginParam> add_param (const char* type)
    {
        juce::ValueTree holder ("HOLDER");
        auto node = add_dyn_param_node (holder, type);
        registry->child_added ({}, holder);
        return registry->get_param (get_object_id (node));
    }

    struct RouteSpec { std::shared_ptr<ModValueSource> source; float depth; };

    // Sources and depths are parallel lists: entry i of one belongs to entry i of the other. The
    // computer is const once made, so changing a route means storing a new one.
    void route (const std::shared_ptr<PluginParam>& p, const std::vector<RouteSpec>& routes)
    {
        ModValueOffsetComputer::Sources s;
        ModValueOffsetComputer::Depths d;
        for (const auto& r : routes)
        {
            s.add (r.source);
            d.add (std::make_shared<test::FixedDepth> (r.depth));
        }
        p->get_modulation().store (std::make_shared<const ModValueOffsetComputer> (s, d));
        // Comes after the store, because listing the parameter is what brings its routes into the
        // matrix. A computer stored later stays out of the matrix until the next build.
        registry->add_modulated_param (p);
    }

    void refresh_all()
    {
        registry->update_global_modulation();
        for (auto& v : voices)
            registry->update_voice_modulation (&v);
    }

    // Declared first, so it is destroyed last: the pool stays alive while the registry, the hub
    // and the parameters they hold are torn down.
    juce::SharedResourcePointer<ReleasePool> pool;
    test::BareProcessor processor;
    juce::UndoManager undo;
    std::unique_ptr<juce::AudioProcessorValueTreeState> host_params;
    std::array<Voice, num_voices> voices;
    juce::Array<Voice*> voice_list;
    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    // Declared last and so destroyed first, while the host parameters, the undo manager and the
    // hub it was built with still exist.
    std::unique_ptr<ParamRegistry> registry;
};

// The modulated plain value from the parameter's own juce range, in the
// documented formula.
float expected_value (const PluginParam& p, float offset)
{
    const auto& range = p.get_float_value().get_range();
    // A zero offset skips the trip through 0..1, which could change the last bits of the plain
    // value.
    if (offset == 0.0f)
        return range.snapToLegalValue (p.get_value());
    // The offset is added in normalised units, after scaling. For "tmm_lin" at 0.3 an offset of
    // 0.25 gives 0.55 and so -2 + 8 * 0.55 = 2.4, while 0.9 gives 1.2, which is clamped to 1 and
    // so to 6.
    const float x = offset * p.get_spec().modulation_scale + p.get_value01();
    // The negated comparison is true for NaN as well, so a NaN sum ends at the start of the range.
    const float clamped = ! (x >= 0.0f) ? 0.0f : (x < 1.0f ? x : 1.0f);
    return range.snapToLegalValue (range.convertFrom0to1 (clamped));
}

TEST_F (ModulationMatrixTest, BuildListsEachSourceOnceAndRoutesInOrder)
{
    auto a = std::make_shared<StepSource> (0.1f);
    auto b = std::make_shared<StepSource> (0.2f);
    auto c = std::make_shared<StepSource> (0.3f);
    auto p = add_param ("tmm_skew");
    auto q = add_param ("tmm_lin");
    auto unrouted = add_param ("tmm_lin");
    route (p, { { b, 0.5f }, { a, -0.25f } });
    route (q, { { c, 1.0f }, { b, 0.75f }, { b, 0.1f } });
    registry->add_modulated_param (unrouted);   // listed, but no route

    const auto m = registry->get_modulation_matrix();
    // Sources are numbered by first appearance: p brings b and a as 0 and 1, q adds c as 2 and
    // then uses b's number 0 again.
    ASSERT_EQ (m->get_num_sources(), 3);
    EXPECT_EQ (m->get_source (0), b.get());
    EXPECT_EQ (m->get_source (1), a.get());
    EXPECT_EQ (m->get_source (2), c.get());

    ASSERT_EQ (m->get_num_destinations(), 2);
    const auto& d = m->get_destinations();
    EXPECT_EQ (d[0].param, p.get());
    EXPECT_EQ (d[1].param, q.get());
    struct Case { int route; int source; float depth; };
    // Routes stay in the order they were given, and the two routes from b to q are kept apart with
    // their own depths.
    const Case cases[] = { { 0, 0, 0.5f }, { 1, 1, -0.25f }, { 2, 2, 1.0f }, { 3, 0, 0.75f }, { 4, 0, 0.1f } };
    ASSERT_EQ (m->get_routes().size(), 5u);
    for (const auto& k : cases)
    {
        EXPECT_EQ (m->get_routes()[(size_t) k.route].source, k.source) << k.route;
        EXPECT_EQ (m->get_routes()[(size_t) k.route].depth->get_value(), k.depth) << k.route;
    }
    // The routes of a destination are contiguous: p has 0 and 1, q has 2 to 4. The unrouted
    // parameter takes up no entry.
    EXPECT_EQ (d[0].first_route, 0);
    EXPECT_EQ (d[0].num_routes, 2);
    EXPECT_EQ (d[1].first_route, 2);
    EXPECT_EQ (d[1].num_routes, 3);
}

// The sums are those of each parameter's own computer, to the bit, and the
// stored values those of the juce range, over random patches and refreshes.
TEST_F (ModulationMatrixTest, OffsetsAndValuesMatchThePerRouteSumsBitForBit)
{
    // The fixed seed gives the same patches on each run, so a failure can be repeated.
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> depth_of (-1.3f, 1.3f);   // beyond -1..1 too: limited
    std::vector<std::shared_ptr<StepSource>> sources;
    for (int i = 0; i < 5; ++i)
        sources.push_back (std::make_shared<StepSource> (0.7f * (float) i));

    std::vector<std::shared_ptr<PluginParam>> params;
    for (int i = 0; i < 12; ++i)
    {
        auto p = add_param (i % 3 == 0 ? "tmm_lin" : "tmm_skew");
        p->set_value01 (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
        std::vector<RouteSpec> routes;
        // One to six routes drawn from five sources: a parameter with six routes has at least one
        // source twice.
        const int n = 1 + (int) (rng() % 6);
        for (int r = 0; r < n; ++r)
            routes.push_back ({ sources[rng() % sources.size()], depth_of (rng) });
        route (p, routes);
        params.push_back (p);
    }

    for (int step = 0; step < 6; ++step)
    {
        for (auto& s : sources)
            s->step = (float) step;
        refresh_all();
        for (const auto& p : params)
        {
            // This computer sums its routes afresh on each call. The comparison holds because the
            // steps do not move between the refresh and these calls.
            const auto computer = p->get_modulation().get_latest();
            float mono = 0.0f, display = 0.0f;
            computer->get_global_offsets (mono, display);
            // Comparing bits is stricter than comparing floats: it tells 0.0 from -0.0, and it
            // shows a sum added up in another order.
            EXPECT_EQ (std::bit_cast<std::uint32_t> (p->get_modulation().get_mono_offset()), std::bit_cast<std::uint32_t> (mono));
            EXPECT_EQ (std::bit_cast<std::uint32_t> (p->get_modulation().get_display_offset()), std::bit_cast<std::uint32_t> (display));
            EXPECT_EQ (p->get_modulated_value(), expected_value (*p, mono));
            for (auto& v : voices)
            {
                const float offset = computer->get_voice_offset (&v);
                EXPECT_EQ (std::bit_cast<std::uint32_t> (p->get_modulation().get_voice_offset (&v)),
                           std::bit_cast<std::uint32_t> (offset));
                EXPECT_EQ (p->get_modulated_value_for (&v), expected_value (*p, offset)) << step;
            }
        }
    }
}

TEST_F (ModulationMatrixTest, EachSourceIsReadOncePerRefresh)
{
    auto a = std::make_shared<StepSource> (0.1f);
    // Six parameters with two routes each make twelve uses of one source, so a read per route or
    // per parameter would count 12 or 6 instead of 1.
    for (int i = 0; i < 6; ++i)
        route (add_param ("tmm_skew"), { { a, 0.5f }, { a, 0.25f } });

    registry->update_global_modulation();
    EXPECT_EQ (a->mono_reads, 1);
    registry->update_voice_modulation (&voices[2]);
    EXPECT_EQ (a->voice_reads, 1);
}

// Depths are read once per sub-block; an edit between sub-blocks shows in
// the next one, whether the sub-block starts with a global refresh or runs
// voice refreshes only.
TEST_F (ModulationMatrixTest, DepthEditsShowAtTheNextSubBlock)
{
    struct Case { const char* name; bool with_global; };
    for (const auto& c : { Case { "global and voices", true }, Case { "voices only", false } })
    {
        // A fresh registry gives each case an empty matrix; add_param and the refreshes below then
        // work on that one.
        registry = std::make_unique<ParamRegistry> (*host_params, &undo, num_voices, hub);
        auto a = std::make_shared<StepSource> (0.3f);
        auto depth = std::make_shared<test::FixedDepth> (0.5f);
        auto p = add_param ("tmm_lin");
        ModValueOffsetComputer::Sources s;
        ModValueOffsetComputer::Depths d;
        s.add (a);
        // The route is put together by hand here because the test needs to keep the depth object
        // and edit it in place, without storing a new computer.
        d.add (depth);
        p->get_modulation().store (std::make_shared<const ModValueOffsetComputer> (s, d));
        registry->add_modulated_param (p);

        // The first pass leaves the depth as it was built; the next ones change its sign, raise it
        // to full and end at 0, where an old sum would stand out.
        for (const float next : { 0.5f, -0.25f, 1.0f, 0.0f })
        {
            depth->depth = next;
            if (c.with_global)
                registry->update_global_modulation();
            for (auto& v : voices)
                registry->update_voice_modulation (&v);
            const auto computer = p->get_modulation().get_latest();
            for (auto& v : voices)
                EXPECT_EQ (std::bit_cast<std::uint32_t> (p->get_modulation().get_voice_offset (&v)),
                           std::bit_cast<std::uint32_t> (computer->get_voice_offset (&v)))
                    << c.name << " depth " << next << " voice " << v.get_index();
            // The mono and display sums are refreshed by the global pass, so after a pass with
            // voices alone there is nothing current to compare.
            if (c.with_global)
            {
                float mono = 0.0f, display = 0.0f;
                computer->get_global_offsets (mono, display);
                EXPECT_EQ (std::bit_cast<std::uint32_t> (p->get_modulation().get_mono_offset()),
                           std::bit_cast<std::uint32_t> (mono)) << c.name << " depth " << next;
            }
        }
    }
}

// Sources that read modulated parameters see the previous refresh's values,
// whether the parameter they read comes before or after their destination.
TEST_F (ModulationMatrixTest, SourcesReadTheValuesOfThePreviousRefresh)
{
    for (const bool reader_first : { false, true })
    {
        registry = std::make_unique<ParamRegistry> (*host_params, &undo, num_voices, hub);
        auto driver = std::make_shared<StepSource> (0.4f);
        auto reader = std::make_shared<ParamReadingSource>();
        auto p = add_param ("tmm_lin");
        auto q = add_param ("tmm_lin");
        reader->read = p;
        if (reader_first)
            route (q, { { reader, 0.125f } });
        // Depending on reader_first, p becomes the second or the first destination. If values were
        // written while sources were still being read, q would see the new p in one of the two
        // orders.
        route (p, { { driver, 1.0f } });
        if (! reader_first)
            route (q, { { reader, 0.125f } });

        // Read before any refresh, so the first step is compared with the unmodulated value of p.
        float previous_mono = p->get_modulated_value();
        std::array<float, num_voices> previous {};
        for (int i = 0; i < num_voices; ++i)
            previous[(size_t) i] = p->get_modulated_value_for (&voices[(size_t) i]);
        for (int step = 0; step < 4; ++step)
        {
            driver->step = (float) step;
            refresh_all();
            // If p read 0.4 before the refresh, q's offset is 0.4 * 0.125 = 0.05. The depth is a
            // power of two, so the product is exact and can be compared without a tolerance.
            EXPECT_EQ (q->get_modulation().get_mono_offset(), previous_mono * 0.125f) << reader_first << step;
            for (int i = 0; i < num_voices; ++i)
            {
                auto* v = &voices[(size_t) i];
                EXPECT_EQ (q->get_modulation().get_voice_offset (v), previous[(size_t) i] * 0.125f) << reader_first << step;
                // Overwritten only after the check above, which needs the value from before this
                // refresh.
                previous[(size_t) i] = p->get_modulated_value_for (v);
            }
            previous_mono = p->get_modulated_value();
        }
    }
}

// A computer stored into a listed parameter without a rebuild is still
// refreshed, through the parameter's own computer, until the next build.
TEST_F (ModulationMatrixTest, DestinationStoredAfterTheBuildIsStillRefreshed)
{
    auto a = std::make_shared<StepSource> (0.1f);
    auto b = std::make_shared<StepSource> (0.9f);
    auto p = add_param ("tmm_skew");
    route (p, { { a, 0.5f } });
    ModValueOffsetComputer::Sources s { b };
    ModValueOffsetComputer::Depths d { std::make_shared<test::FixedDepth> (-0.5f) };
    // Goes around route on purpose, so the matrix still lists source a while the parameter already
    // holds the computer with b.
    p->get_modulation().store (std::make_shared<const ModValueOffsetComputer> (s, d));

    refresh_all();
    // Voice 1 reads sin (0.9 + 0.11) = 0.847 from b, so the offset is about -0.423. A refresh
    // through the old matrix would use a with depth 0.5.
    EXPECT_EQ (p->get_modulation().get_voice_offset (&voices[1]), b->get_value (&voices[1]) * -0.5f);
    EXPECT_EQ (p->get_modulated_value_for (&voices[1]), expected_value (*p, p->get_modulation().get_voice_offset (&voices[1])));
    registry->rebuild_modulation_matrix();
    EXPECT_EQ (registry->get_modulation_matrix()->get_source (0), b.get());
}

// Until a refresh computed it, a routed value is converted at the read; a
// change of the plain value shows from the next refresh on.
TEST_F (ModulationMatrixTest, StoredValuesFollowTheRefreshes)
{
    auto a = std::make_shared<StepSource> (0.1f);
    auto p = add_param ("tmm_skew");
    p->set_value01 (0.5f);
    route (p, { { a, 0.5f } });
    // The route exists but has no sum yet, so the read equals the plain value with offset 0.
    EXPECT_EQ (p->get_modulated_value_for (&voices[0]), expected_value (*p, 0.0f));

    refresh_all();
    const float offset = p->get_modulation().get_voice_offset (&voices[0]);
    const float before = p->get_modulated_value_for (&voices[0]);
    EXPECT_EQ (before, expected_value (*p, offset));
    p->set_value01 (0.8f);
    // The edit alone does not reach the stored value; the same number is read until the next
    // refresh.
    EXPECT_EQ (p->get_modulated_value_for (&voices[0]), before);
    refresh_all();
    // The source's step has not moved, so the earlier offset still holds and the difference comes
    // from the plain value alone.
    EXPECT_EQ (p->get_modulated_value_for (&voices[0]), expected_value (*p, offset));
}

// A refresh whose sums and plain value are as before keeps the stored
// values; any change of either, or of the voice's source alone, converts
// again. Checked for the global and the voice values of both kinds of range.
TEST_F (ModulationMatrixTest, StoredValuesFollowSumAndPlainValueChanges)
{
    struct Case { const char* type; float first01; float second01; };
    const Case cases[] = { { "tmm_skew", 0.5f, 0.8f }, { "tmm_lin", 0.3f, 0.7f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto a = std::make_shared<StepSource> (0.4f);
        auto p = add_param (c.type);
        p->set_value01 (c.first01);
        route (p, { { a, 0.5f } });

        // Takes the stored sums as given and checks that the stored values belong to them and to
        // the current plain value, for the global value and for each voice.
        auto expect_current = [&] (const char* when)
        {
            SCOPED_TRACE (when);
            EXPECT_EQ (p->get_modulated_value(), expected_value (*p, p->get_modulation().get_mono_offset()));
            for (auto& v : voices)
                EXPECT_EQ (p->get_modulated_value_for (&v), expected_value (*p, p->get_modulation().get_voice_offset (&v)));
        };
        refresh_all();
        expect_current ("first refresh");
        refresh_all();
        expect_current ("nothing changed");
        p->set_value01 (c.second01);
        refresh_all();
        expect_current ("plain value changed");
        a->step = 1.0f;
        refresh_all();
        expect_current ("sums changed");
        // Both inputs return to their first state, so the values must be converted again although
        // the same pair was seen before.
        p->set_value01 (c.first01);
        a->step = 0.0f;
        refresh_all();
        expect_current ("both back");
        // Moves the value by a single float step: a check for changes that allowed a tolerance
        // would miss it.
        p->set_value01 (std::nextafter (c.first01, 1.0f));
        refresh_all();
        expect_current ("the smallest edit");
    }
}

TEST_F (ModulationMatrixTest, RefreshesAllocateNothing)
{
    auto a = std::make_shared<StepSource> (0.1f);
    auto b = std::make_shared<StepSource> (0.2f);
    std::vector<std::shared_ptr<PluginParam>> params;
    for (int i = 0; i < 10; ++i)
    {
        params.push_back (add_param (i % 2 ? "tmm_lin" : "tmm_skew"));
        route (params.back(), { { a, 0.3f }, { b, -0.6f } });
    }
    // Created after the parameters and routes, whose setup allocates, so the guard counts the
    // ticks and reads alone.
    test::AllocationGuard guard;
    float sum = 0.0f;
    for (int block = 0; block < 4; ++block)
    {
        registry->tick_global_modulation (32);
        for (auto& v : voices)
        {
            registry->tick_voice_modulation (&v, 32);
            for (const auto& p : params)
                sum += p->get_modulated_value_for (&v);
        }
    }
    // Disarmed before the checks, so that allocations made by the test framework are not counted.
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}

TEST (ParamRange, ConvertsToTheSameBitsAsTheJuceRange)
{
    struct Case { juce::NormalisableRange<float> range; bool linear; };
    const Case cases[] = {
        { make_param_range (0.0f, 1.0f, 0.5f), true },
        { make_param_range (-2.0f, 6.0f, 2.0f), true },
        { make_param_range (20.0f, 20000.0f, 1000.0f), false },
        { make_param_range (0.001f, 10.0f, 0.5f), false },
        { juce::NormalisableRange<float> (0.0f, 10.0f, 0.5f), true },
        { juce::NormalisableRange<float> (1.0f, 100.0f, 1.0f, 0.3f), false },
    };
    for (const auto& c : cases)
    {
        const auto fast = ParamRange::from (c.range);
        EXPECT_EQ (fast.fallback, nullptr);
        EXPECT_EQ (fast.linear, c.linear);
        // Runs from -0.02 to 1.02 in steps of 0.001, so positions just outside both ends have to
        // match the juce range too.
        for (int i = -20; i <= 1020; ++i)
        {
            const float p = (float) i / 1000.0f;
            EXPECT_EQ (fast.snap (fast.from01 (p)), c.range.snapToLegalValue (c.range.convertFrom0to1 (p))) << p;
        }
    }

    // Remap functions cannot be copied as numbers: the original converts.
    const juce::NormalisableRange<float> remapped (
        0.0f, 8.0f, [] (float s, float e, float p) { return s + (e - s) * p * p; },
        [] (float s, float e, float v) { return std::sqrt ((v - s) / (e - s)); });
    const auto fast = ParamRange::from (remapped);
    // The fallback is the address of the range passed in, not a copy, so that range has to outlive
    // the ParamRange.
    EXPECT_EQ (fast.fallback, &remapped);
    // The remap squares the position: 0 + 8 * 0.5 * 0.5 = 2. A linear conversion would give 4.
    EXPECT_EQ (fast.from01 (0.5f), 2.0f);
}

} // namespace
