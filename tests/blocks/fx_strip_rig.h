#pragma once
// The strip runner with the effects tests' input: on the left a tone with a
// weaker one far above it, on the right a third.
#include "strip_runner.h"

#include "dsp/effects/fx_holder.h"
#include "dsp/stereo_buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vlmk::test {

struct FxStripRig : StripRunner
{
    explicit FxStripRig (const juce::String& strip_id, double sample_rate_ = rate) : StripRunner (strip_id, sample_rate_)
    {
        input_left = [this] (int k) {
            return (float) (0.4 * std::sin (2 * 3.14159265358979 * 220.0 * k / sample_rate)
                            + 0.1 * std::sin (2 * 3.14159265358979 * 1870.0 * k / sample_rate));
        };
        input_right = [this] (int k) { return (float) (0.3 * std::sin (2 * 3.14159265358979 * 330.0 * k / sample_rate)); };
    }

    // With the block's Wet at 0, once its 10 ms mix ramp has run, the output
    // is the input to the bit.
    void expect_dry_when_wet_off (const juce::String& iid)
    {
        set (iid, "Wet", 0.0f);
        std::vector<float> l, r;
        run ((int) (0.02 * sample_rate) / sub, l, r);
        const int start = samples;
        std::vector<float> dry_left, dry_right;
        run (40, dry_left, dry_right);
        for (int k = 0; k < 40 * sub; ++k)
        {
            ASSERT_EQ (dry_left[(size_t) k], input_left (start + k)) << sample_rate << " " << k;
            ASSERT_EQ (dry_right[(size_t) k], input_right (start + k)) << sample_rate << " " << k;
        }
    }
};

// One row of a generic effect block's parameter table.
struct FxParamRow
{
    const char* leaf;
    const char* short_name;
    float plain_default;
    const char* help;
};

// An effects-strip-only block with the generic widget and two instances:
// per instance, the table's ids, short names, help texts and plain defaults;
// more checks of a definition go through extra (definition, row index).
inline void expect_generic_fx_block (const juce::String& type_id, const std::vector<FxParamRow>& rows, float tolerance,
                                     const std::function<void (const ParamDef&, int)>& extra = {})
{
    FxStripRig strip ("fx1");
    for (int instance = 1; instance <= 2; ++instance)
    {
        const auto iid = type_id + "_" + juce::String (instance);
        auto block = strip.chain->find_block (iid);
        ASSERT_NE (block, nullptr) << iid;
        EXPECT_EQ (block->get_widget_type(), "GenericFxBlockWidget");
        EXPECT_EQ (block->get_fx_seconds(), 120.0);
        EXPECT_EQ (block->get_module_prop_defs().size(), 0);
        const auto defs = block->get_param_defs();
        ASSERT_EQ (defs.size(), rows.size());
        for (int i = 0; i < (int) rows.size(); ++i)
        {
            const auto& row = rows[(size_t) i];
            EXPECT_EQ (defs[i].id, row.leaf);
            EXPECT_EQ (defs[i].short_name, row.short_name);
            EXPECT_EQ (defs[i].help, row.help);
            if (extra)
                extra (defs[i], i);
            auto param = strip.param (iid, row.leaf);
            ASSERT_NE (param, nullptr) << iid << " " << row.leaf;
            EXPECT_NEAR (param->get_value(), row.plain_default, tolerance) << row.leaf;
        }
    }
    EXPECT_EQ (strip.chain->find_block (type_id + "_3"), nullptr);
    for (const char* other : { "osc1", "fil" })
    {
        FxStripRig rig (other);
        EXPECT_EQ (rig.chain->find_block (type_id + "_1"), nullptr) << other;
    }
}

// Before insertion an effect block has no engine: prepare and reset leave it
// so, and it passes audio unchanged.
template <typename Block>
void expect_no_engine_before_insertion (Block& block)
{
    EXPECT_EQ (block.get_holder(), nullptr);
    block.prepare (48000.0);
    block.reset();
    EXPECT_EQ (block.get_holder(), nullptr);
    StereoBuffer buffer (32);
    for (int i = 0; i < 32; ++i)
        buffer.left[i] = buffer.right[i] = 0.1f * (float) i;
    block.process (buffer, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (buffer.left[i], 0.1f * (float) i);
}

// The block at the strip's first position lets its engine go on removal; the
// engine waits in the release pool until the audio thread has run a sequence
// without the block and a sweep has found the pool its only holder.
template <typename Block>
void expect_engine_released_on_removal (FxStripRig& strip, Block& block)
{
    ASSERT_NE (block.get_holder(), nullptr);
    std::weak_ptr<IFx> released = block.get_holder()->get_engine_ptr();
    strip.chain->remove_block (0);
    EXPECT_EQ (block.get_holder(), nullptr);
    EXPECT_FALSE (released.expired());
    std::vector<float> left, right;
    strip.run (1, left, right);
    strip.rig.pool->sweep();
    strip.rig.pool->sweep();
    EXPECT_TRUE (released.expired());
}

} // namespace vlmk::test
