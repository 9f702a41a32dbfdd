// reset() of the note-tied modulators forgets everything they carried: a
// block that took a NaN plays on, after its reset, exactly as a fresh one.
#include "strip_runner.h"

#include "core/audio_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vlmk {
namespace {

using Values = std::vector<std::pair<const char*, float>>;

// Two runners get the same setup, and only one of them is fed a NaN. Both are then reset and given
// the same input, so any difference in output comes from state that survived the reset.
TEST (NoteModBlocks, ResetAfterANanPlaysAsAFreshBlock)
{
    struct Case
    {
        const char* iid;
        int mode;   // -1: the block has none
        Values values;
    };
    const Case cases[] = {
        { "AmpMod_1", -1, { { "Amt", 0.6f }, { "Ratio", 0.5f }, { "Inharm", 0.1f } } },
        { "RingMod_1", 0, { { "Amt", 0.8f }, { "Ratio", 1.0f } } },
        { "RingMod_1", 1, { { "Amt", 0.5f }, { "Ratio", -0.5f } } },
        { "OrbMod_1", 0, { { "Amt", 0.5f }, { "Ratio", 0.25f } } },
        { "OrbMod_1", 1, { { "Amt", 0.4f }, { "Ratio", -1.0f } } },
        { "OrbMod_1", 2, { { "Amt", 0.8f }, { "Ratio", 2.0f }, { "Inharm", 0.3f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.iid) + " mode " + juce::String (c.mode));
        // Setting up both strips through one function keeps their parameters, mode, frequency and
        // note start identical, which the exact comparison at the end relies on.
        auto prepare = [&] (test::StripRunner& strip)
        {
            auto block = strip.insert (c.iid);
            for (const auto& [leaf, value] : c.values)
                strip.set (c.iid, leaf, value);
            if (c.mode >= 0)
                strip.param (c.iid, "Mode")->set_value ((float) c.mode);
            strip.set_frequency (261.6f);
            strip.start (261.6f);
            return block;
        };
        test::StripRunner hit ("osc1"), fresh ("osc1");
        auto hit_block = prepare (hit);
        auto fresh_block = prepare (fresh);
        ASSERT_NE (hit_block, nullptr);
        ASSERT_NE (fresh_block, nullptr);

        const auto sine = hit.input_left;
        hit.input_left = [sine] (int k) { return k == 200 ? std::numeric_limits<float>::quiet_NaN() : sine (k); };
        std::vector<float> left, right;
        hit.run (20, left, right);
        {
            const AudioThread::Scope audio;
            hit_block->reset();
            fresh_block->reset();
        }
        // The clean input has to be back before the second run; with the sample counts at 0 again,
        // the replaced function could deliver its NaN a second time.
        hit.input_left = sine;
        hit.samples = fresh.samples = 0;
        std::vector<float> hit_left, hit_right, fresh_left, fresh_right;
        hit.run (40, hit_left, hit_right);
        fresh.run (40, fresh_left, fresh_right);
        float loudest = 0.0f;
        for (float v : fresh_left)
            loudest = std::max (loudest, std::abs (v));
        // Two silent strips would compare equal, so the fresh one must be audible for the
        // comparison to mean anything.
        ASSERT_GT (loudest, 1.0e-3f);
        for (size_t k = 0; k < hit_left.size(); ++k)
        {
            // Equality alone would accept the same infinity on both sides, hence the separate
            // check.
            ASSERT_TRUE (std::isfinite (hit_left[k]) && std::isfinite (hit_right[k])) << k;
            // No tolerance is allowed: identical state and input must give identical samples, so
            // even a tiny leftover shows.
            ASSERT_EQ (hit_left[k], fresh_left[k]) << k;
            ASSERT_EQ (hit_right[k], fresh_right[k]) << k;
        }
    }
}

} // namespace
} // namespace vlmk
