/*
 * Checks the chorus, phaser and reverb blocks inside a running effects strip: their parameter
 * tables, the copying of parameter values into the engines, rendering without allocation, and how
 * a discarded engine is finally freed. One static table of expected entries drives three of the
 * tests, while the field test lists its own cases. Each test builds its own strips, so parameter
 * writes do not carry over from one test to another. Within a test, a parameter is set between
 * runs and at least one sub-block must render before the engine or the output is read.
 */
#include "fx_strip_rig.h"

#include "blocks/effect_blocks.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

using test::FxStripRig;

// at0 and at1 are the plain values expected at normalised 0 and 1, so together they pin both ends
// of the parameter's range.
struct ParamCase { const char* leaf; float plain_default; float at0; float at1; const char* help; };
// The order of params matters: the catalogue test compares entry i with the block's definition i,
// and the number of entries with the block's generic count.
struct TypeCase
{
    const char* type_id;
    const char* widget;
    double fx_seconds;
    std::vector<ParamCase> params;
};

const std::vector<TypeCase>& type_cases()
{
    // Built once on first use and then shared read-only by the tests that loop over it.
    static const std::vector<TypeCase> cases {
        { "ChorusFx", "GenericFxBlockWidget", 0.0,
          { { "Rate", 0.3f, 0.0f, 1.0f, "The speed of the CHORUS effect." },
            { "Depth", 0.3f, 0.0f, 1.0f, "The depth of the CHORUS effect." },
            { "Feedback", 0.5f, 0.0f, 1.0f, "The feedback for the chorus." },
            { "Thick", 0.4f, 0.0f, 1.0f, "The amount of CHORUS lines determines the thickness of the effect." },
            { "Wet", 0.5f, 0.0f, 1.0f, "The dry/wet of the CHORUS effect." } } },
        { "PhaserFx", "GenericFxBlockWidget", 0.0,
          { { "Rate", 0.1f, 0.0001f, 99.0f, "The speed of the PHASER effect." },
            { "Depth", 0.5f, 0.0f, 1.0f, "The depth of the PHASER effect." },
            { "Feedback", 0.0f, -0.99f, 0.99f, "The feedback can be negative or positive." },
            { "Freq", 500.0f, 20.0f, 20000.0f, "The center frequency of the PHASER effect." },
            { "Wet", 0.5f, 0.0f, 1.0f, "The dry/wet of the PHASER effect." } } },
        { "ReverbFx", "GenericFxBlockWidget3", 120.0,
          { { "Width", 0.5f, 0.0f, 1.0f, "The width of the REVERB effect." },
            { "Damp", 0.5f, 0.0f, 1.0f, "How much the reverb tail gets damped." },
            { "Size", 0.5f, 0.0f, 1.0f, "The size of the REVERB effect. High values lead to long tails." },
            { "Wet", 0.5f, 0.0f, 1.0f, "The dry/wet of the REVERB effect." } } },
    };
    return cases;
}

TEST (EffectBlocks, ParametersAndCatalogueEntries)
{
    FxStripRig strip ("fx1");
    for (const auto& c : type_cases())
    {
        // Both instances are looked up without an insert, so the chain has to hold them from the
        // start.
        for (const char* instance : { "_1", "_2" })
        {
            const juce::String iid = juce::String (c.type_id) + instance;
            auto block = strip.chain->find_block (iid);
            ASSERT_NE (block, nullptr) << iid;
            EXPECT_EQ (block->get_widget_type(), c.widget);
            EXPECT_EQ (block->get_fx_seconds(), c.fx_seconds);
            EXPECT_EQ (block->get_generic_count(), (int) c.params.size());
        }
        const juce::String iid = juce::String (c.type_id) + "_1";
        auto defs = strip.chain->find_block (iid)->get_param_defs();
        for (std::size_t i = 0; i < c.params.size(); ++i)
        {
            const auto& p = c.params[i];
            EXPECT_EQ (defs[(int) i].id, p.leaf);
            EXPECT_EQ (defs[(int) i].help, p.help) << p.leaf;
            auto param = strip.param (iid, p.leaf);
            ASSERT_NE (param, nullptr) << iid << " " << p.leaf;
            // The tolerance is absolute up to a default of 1 and relative above it: 1e-5 for a
            // Depth of 0.3, but 0.005 for the phaser's Freq of 500.
            EXPECT_NEAR (param->get_value(), p.plain_default, 1e-5f * std::max (1.0f, p.plain_default)) << iid << " " << p.leaf;
            // Writing comes after the default check because it overwrites the value; the parameter
            // is then left at its upper end.
            param->set_value01 (0.0f);
            EXPECT_NEAR (param->get_value(), p.at0, 1e-5f) << iid << " " << p.leaf;
            param->set_value01 (1.0f);
            // Near 20000 neighbouring floats lie about 0.002 apart, so for the phaser's Freq this
            // tolerance accepts only the exact value.
            EXPECT_NEAR (param->get_value(), p.at1, 1e-3f) << iid << " " << p.leaf;
        }
        // Index 2 is Feedback for the chorus and phaser and Size for the reverb. Only the phaser's
        // entry has a range on both sides of zero, -0.99 to 0.99.
        EXPECT_TRUE (defs[2].is_bipolar == (juce::String (c.type_id) == "PhaserFx")) << c.type_id;
    }
    // The effects strip only.
    for (const char* strip_id : { "osc1", "fil" })
    {
        FxStripRig other (strip_id);
        for (const auto& c : type_cases())
            EXPECT_EQ (other.chain->find_block (juce::String (c.type_id) + "_1"), nullptr) << strip_id;
    }
}

// Each sub-block the holder copies the parameters' modulated values into
// the engine's fields.
TEST (EffectBlocks, ParametersReachTheirEngineFields)
{
    FxStripRig strip ("fx1");
    auto chorus = std::dynamic_pointer_cast<FxChorusBlock> (strip.insert ("ChorusFx_1"));
    auto phaser = std::dynamic_pointer_cast<FxPhaserBlock> (strip.insert ("PhaserFx_2"));
    auto reverb = std::dynamic_pointer_cast<FxReverbBlock> (strip.insert ("ReverbFx_1"));
    ASSERT_TRUE (chorus && phaser && reverb);
    // field is a function and not a stored number because the engine has to be read after the run
    // that updates it.
    struct Case { const char* iid; const char* leaf; float value; std::function<float()> field; };
    const Case cases[] = {
        { "ChorusFx_1", "Rate", 0.7f, [&] { return chorus->get_engine()->rate; } },
        { "ChorusFx_1", "Depth", 0.2f, [&] { return chorus->get_engine()->depth; } },
        { "ChorusFx_1", "Feedback", 0.9f, [&] { return chorus->get_engine()->feedback; } },
        { "ChorusFx_1", "Thick", 0.65f, [&] { return chorus->get_engine()->thickness; } },
        { "ChorusFx_1", "Wet", 0.35f, [&] { return chorus->get_holder()->get_params().mix; } },
        { "PhaserFx_2", "Rate", 3.5f, [&] { return phaser->get_engine()->rate; } },
        { "PhaserFx_2", "Depth", 0.8f, [&] { return phaser->get_engine()->depth; } },
        { "PhaserFx_2", "Feedback", -0.4f, [&] { return phaser->get_engine()->feedback; } },
        { "PhaserFx_2", "Freq", 1500.0f, [&] { return phaser->get_engine()->centre_hz; } },
        { "PhaserFx_2", "Wet", 0.9f, [&] { return phaser->get_holder()->get_params().mix; } },
        { "ReverbFx_1", "Size", 0.8f, [&] { return reverb->get_engine()->room_size; } },
        { "ReverbFx_1", "Width", 0.1f, [&] { return reverb->get_engine()->width; } },
        { "ReverbFx_1", "Damp", 0.3f, [&] { return reverb->get_engine()->damping; } },
        { "ReverbFx_1", "Wet", 0.6f, [&] { return reverb->get_holder()->get_params().mix; } },
    };
    for (const auto& c : cases)
    {
        // Earlier settings stay in place, so each case also runs with the values of the cases
        // before it.
        strip.set (c.iid, c.leaf, c.value);
        std::vector<float> l, r;
        // One sub-block is enough for the holder to copy the value; without it the field would
        // still hold the old one.
        strip.run (1, l, r);
        // The margin is 1e-4 for values up to 100 and grows with the value beyond that, to 0.0015
        // for the 1500 Hz centre.
        EXPECT_NEAR (c.field(), c.value, 1e-6f * std::max (100.0f, c.value)) << c.iid << " " << c.leaf;
    }
    // The reverb's output gain has no parameter in the table, so it is checked as a constant after
    // the other fields have been driven.
    EXPECT_EQ (reverb->get_engine()->output_gain, 0.7f);
    strip.set ("ReverbFx_1", "IsOn", 0.0f);
    std::vector<float> l, r;
    strip.run (1, l, r);
    EXPECT_EQ (reverb->get_holder()->get_params().on, 0.0f);
}

// In the effects strip every block renders on, through its power fades and
// on again without allocating or freeing; at Wet 0 it passes the input
// bit-exact.
TEST (EffectBlocks, RenderInTheEffectsStripWithoutAllocatingAndPassTheInputAtWetZero)
{
    for (const auto& c : type_cases())
    {
        FxStripRig strip ("fx1");
        const juce::String iid = juce::String (c.type_id) + "_1";
        ASSERT_NE (strip.insert (iid), nullptr);
        std::vector<float> left, right;
        // The three guarded runs cover rendering while on, the fade to off and the fade back on.
        // The switches are written between them, outside the guard.
        strip.guarded_run (100, left, right);
        strip.set (iid, "IsOn", 0.0f);
        strip.guarded_run (100, left, right);
        strip.set (iid, "IsOn", 1.0f);
        strip.guarded_run (100, left, right);
        EXPECT_EQ (strip.allocations, 0u) << iid;
        EXPECT_EQ (strip.frees, 0u) << iid;
        double difference = 0.0;
        for (std::size_t k = 0; k < left.size(); ++k)
        {
            ASSERT_TRUE (std::isfinite (left[k]) && std::isfinite (right[k])) << iid << " " << k;
            // Output sample k is compared with input sample k + sub, since the rendered output
            // lines up with the input one sub-block on.
            difference += std::abs (left[k] - strip.input_left ((int) k + FxStripRig::sub));
        }
        // Guards against an effect that does nothing, which would pass the allocation and
        // finiteness checks.
        EXPECT_GT (difference, 1.0) << iid;

        // Wet changes through a ramp, so the comparison with the input starts only after these
        // blocks have let it settle; -1 stands for no changed sample.
        strip.set (iid, "Wet", 0.0f);
        std::vector<float> l, r;
        strip.run (20, l, r);   // the 10 ms mix ramp
        EXPECT_EQ (strip.first_change_of_input (40), -1) << iid;
    }
}

// The engine a block lets go is parked in the release pool: it outlives the
// block until a sweep finds nobody else holding it, so an audio thread
// still running the old holder never runs into freed memory.
TEST (EffectBlocks, AReleasedEngineIsFreedByTheReleasePool)
{
    for (const auto& c : type_cases())
    {
        const juce::String iid = juce::String (c.type_id) + "_1";
        // Holding the shared pool here keeps it alive after the strip is gone, so the parked
        // engine can still be observed and swept below.
        juce::SharedResourcePointer<ReleasePool> pool;
        // Weak pointers watch the engines without owning them; a shared pointer kept here would
        // stop the sweep from freeing anything.
        std::weak_ptr<IFx> replaced, destroyed;
        {
            FxStripRig strip ("fx1");
            auto block = strip.insert (iid);
            auto* holder_block = block.get();
            // Asks the block for its current engine at each call, so it gives a different one
            // after init_block. The returned owner is a temporary and is gone when the statement
            // ends.
            auto engine_of = [&] {
                if (auto* b = dynamic_cast<FxChorusBlock*> (holder_block)) return b->get_holder()->get_engine_ptr();
                if (auto* b = dynamic_cast<FxPhaserBlock*> (holder_block)) return b->get_holder()->get_engine_ptr();
                return dynamic_cast<FxReverbBlock*> (holder_block)->get_holder()->get_engine_ptr();
            };
            replaced = engine_of();
            // Swaps in a new engine. The old one must still be alive right after this, before a
            // sweep has had the chance to drop it.
            block->init_block();
            EXPECT_FALSE (replaced.expired()) << iid;
            EXPECT_NE (engine_of(), replaced.lock());
            std::vector<float> l, r;
            // Rendering comes before the sweep so that the strip moves to the new holder and
            // nothing but the pool still owns the old engine.
            strip.run (4, l, r);   // the new holder, prepared at the chain's rate
            destroyed = engine_of();
            pool->sweep();
            EXPECT_TRUE (replaced.expired()) << iid;
        }
        // The rig's chain has destroyed its blocks.
        EXPECT_FALSE (destroyed.expired()) << iid;
        pool->sweep();
        EXPECT_TRUE (destroyed.expired()) << iid;
    }
}

} // namespace
} // namespace vlmk
