// Effect blocks of the effects strip after one non-finite input sample: the
// output is finite again within 0.1 s and the effect sounds again. Played
// through the strip's chain the way the synth drives it.
#include "block_rig.h"

#include "core/audio_thread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vlmk {
namespace {

constexpr int sub = 32;

class FxChainRig
{
public:
    explicit FxChainRig (double rate_) : rate (rate_)
    {
        rig.set01 ("fx1_on", 1.0f);
        chain->set_sample_rate (rate);
    }

    VoiceBlock* insert (const juce::String& iid)
    {
        return rig.insert_at_defaults (*chain, iid);
    }

    // One sub-block of `input` (left, right) through the chain.
    template <typename Input>
    void process_block (Input input, std::vector<float>& left, std::vector<float>& right)
    {
        const AudioThread::Scope audio;
        for (int i = 0; i < sub; ++i)
        {
            const auto [l, r] = input (samples + i);
            buffer.left[i] = l;
            buffer.right[i] = r;
        }
        samples += sub;
        chain->process (buffer, sub, 1.0f);
        for (int i = 0; i < sub; ++i)
        {
            left.push_back (buffer.left[i]);
            right.push_back (buffer.right[i]);
        }
    }

    double rate;
    test::BlockRig rig;
    BlockStripState strip { "fx1", rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> chain = test::block_defs().get_fx_def()->make_chain (&strip, nullptr, &rig);
    StereoBuffer buffer { sub };
    int samples = 0;
};

// The squared difference between output and input over [from, to) samples.
double deviation (const std::vector<float>& out, const std::vector<double>& in, int from, int to)
{
    double e = 0.0;
    for (int k = from; k < to; ++k)
        e += (out[(size_t) k] - in[(size_t) k]) * (out[(size_t) k] - in[(size_t) k]);
    return e;
}

TEST (FxRecovery, OneNonFiniteInputSampleDoesNotSilenceTheEffect)
{
    const char* blocks[] = { "CloudsFx_1", "DelayFx_1", "PhaserFx_1", "ReverbFx_1", "ChorusFx_1",
                             "OttBlock_1", "J60Chorus_1", "Loophole_1", "GrainFx_1", "ShimmerFx_1" };
    struct Case { float bad; float wet; };
    const Case cases[] = { { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                           { std::numeric_limits<float>::quiet_NaN(), 1.0f } };
    constexpr double rate = 48000.0;
    const int bad_at = (int) rate;
    const int total = (int) (2.0 * rate) / sub * sub;

    for (const char* iid : blocks)
    {
        // One strip per block; each case inserts the block anew.
        FxChainRig strip (rate);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (iid) + " wet " + juce::String (c.wet) + " " + juce::String (c.bad));
            if (strip.chain->active_count() > 0)
                strip.chain->remove_block (0);
            strip.samples = 0;
            auto* block = strip.insert (iid);
            ASSERT_NE (block, nullptr);
            std::shared_ptr<PluginParam> wet;
            for (const auto& leaf : block->get_param_ids())
                if (leaf.endsWith ("_Wet"))
                    wet = strip.rig.param (leaf);
            ASSERT_NE (wet, nullptr);
            wet->set_value01 (c.wet);
            // The loops come back soon after a reset only when dense.
            for (const auto& leaf : block->get_param_ids())
                if (leaf.endsWith ("Loophole_1_Dense"))
                    strip.rig.param (leaf)->set_value01 (1.0f);

            // A decaying tone every 0.37 s (no delay time of the blocks), left and right apart.
            std::vector<double> in_left ((size_t) total), in_right ((size_t) total);
            for (int k = 0; k < total; ++k)
            {
                const double t = (k % (int) (0.37 * rate)) / rate;
                in_left[(size_t) k] = 0.4 * std::exp (-t * 8.0) * std::sin (2 * juce::MathConstants<double>::pi * 220.0 * k / rate);
                in_right[(size_t) k] = 0.3 * std::exp (-t * 8.0) * std::sin (2 * juce::MathConstants<double>::pi * 330.0 * k / rate);
            }
            const auto input = [&] (int k) {
                if (k == bad_at)
                    return std::pair<float, float> (c.bad, c.bad);
                return std::pair<float, float> ((float) in_left[(size_t) k], (float) in_right[(size_t) k]);
            };
            std::vector<float> left, right;
            while (strip.samples < total)
                strip.process_block (input, left, right);

            int non_finite = 0;
            for (int k = (int) (1.1 * rate); k < total; ++k)
                if (! std::isfinite (left[(size_t) k]) || ! std::isfinite (right[(size_t) k]))
                    ++non_finite;
            EXPECT_EQ (non_finite, 0);

            // Before and after, the same input over the same span of its
            // cycle: the output sounds, and with Wet at 1 it is not the input.
            const int span = (int) (0.4 * rate);
            for (const int end : { bad_at, total })
            {
                double energy = 0.0, input = 0.0;
                for (int k = end - span; k < end; ++k)
                {
                    energy += (double) left[(size_t) k] * left[(size_t) k] + (double) right[(size_t) k] * right[(size_t) k];
                    input += in_left[(size_t) k] * in_left[(size_t) k] + in_right[(size_t) k] * in_right[(size_t) k];
                }
                const double changed = deviation (left, in_left, end - span, end) + deviation (right, in_right, end - span, end);
                // Not silent: a latched effect gives exact zeros. The grains
                // are seeded afresh for each engine and may play sparsely in
                // one span, so the bound is far below any level they reach.
                EXPECT_GT (energy, 1e-4 * input) << end;
                if (c.wet == 0.0f)
                    EXPECT_LT (changed, 1e-6 * input) << end << ": dry when Wet is 0";
                else
                    EXPECT_GT (changed, 0.01 * input) << end;
            }
        }
    }
}

} // namespace
} // namespace vlmk
