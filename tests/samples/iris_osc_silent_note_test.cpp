#include <gtest/gtest.h>

#include "../engine/synth_rig.h"
#include "samples/iris_osc.h"
#include "samples/nmf_set.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 96000.0;
constexpr int block = 64;

std::shared_ptr<const Wt4Sample> tone_sample()
{
    auto set = std::make_shared<NMFSet> (true);
    for (size_t k = 0; k < 4; ++k)
    {
        auto& spec = *set->spectra[k];
        for (int j = 0; j < 8; ++j)
            spec.add_partial (3 * (int) (k + 1) + 7 * j, 1.0f / (float) (j + 1), 0.0f);
        for (int i = 0; i < 64; ++i)
            set->envelopes[k]->values.add (0.6f + 0.3f * std::sin (0.21f * (float) (i * (k + 1))));
    }
    return std::make_shared<const Wt4Sample> (set);
}

struct Change
{
    const char* id;
    float plain;
    int at;   // sample of the first note
};

// A first note (silent or not) with changes along it, then a second note
// with the sample; returns the second note's output. shared: every render
// in a pass of shared readings, as a synthesiser's voices render.
std::vector<float> second_note (test::SynthRig& rig, const std::shared_ptr<const Wt4Sample>& first,
                                const std::shared_ptr<const Wt4Sample>& second, const std::vector<Change>& changes,
                                bool shared = false)
{
    IrisOsc osc ("osc1_", nullptr, rig.registry.get());
    SharedReadings readings;
    if (shared)
        osc.share_readings (readings);
    osc.set_sample_rate (rate);
    std::vector<float> l (block), r (block), out;
    constexpr int first_length = 4800, second_length = 4800;
    osc.start_note (first, 220.0f);
    for (int done = 0; done < first_length; done += block)
    {
        for (const auto& c : changes)
            if (c.at >= done && c.at < done + block)
                rig.set (c.id, c.plain);
        readings.take();
        osc.render (l.data(), r.data(), block, 220.0f);
        readings.release();
    }
    osc.start_note (second, 330.0f);
    for (int done = 0; done < second_length; done += block)
    {
        osc.render (l.data(), r.data(), block, 330.0f);
        out.insert (out.end(), l.begin(), l.end());
        out.insert (out.end(), r.begin(), r.end());
    }
    return out;
}

TEST (IrisOscSilentNote, LeavesTheNextNoteAsASoundingNoteWould)
{
    // What the stages carry into the next note (ramps still moving when it
    // starts) is the same after a note without a sample as after one with.
    struct Case
    {
        const char* name;
        std::vector<Change> changes;
    };
    const Case cases[] {
        { "no change", {} },
        { "shape, its slopes still moving", { { "osc1_p0", 0.6f, 2200 } } },
        { "shape with tilt", { { "osc1_p0", 0.4f, 1000 }, { "osc1_p4", 0.3f, 2300 } } },
        { "warp still moving", { { "osc1_p7", 0.7f, 4300 } } },
        { "dispersion", { { "osc1_p8", 0.5f, 640 }, { "osc1_p8", 0.8f, 4500 } } },
        { "everything", { { "osc1_p0", 0.3f, 2000 }, { "osc1_p7", 0.5f, 4200 }, { "osc1_p8", 0.6f, 4400 } } },
        // Moved again once every ramp came to rest, the shape staying.
        { "tilt again after rest", { { "osc1_p0", 0.5f, 0 }, { "osc1_p4", 0.3f, 640 }, { "osc1_p4", 0.6f, 4300 } } },
        { "warp again after rest", { { "osc1_p7", 0.3f, 640 }, { "osc1_p7", 0.7f, 4300 } } },
    };
    const auto sample = tone_sample();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::SynthRig rig_sounding { 2, 48000.0 };
        const auto expected = second_note (rig_sounding, sample, sample, c.changes);
        double energy = 0.0;
        for (float v : expected)
            energy += (double) v * v;
        ASSERT_GT (energy, 1.0e-3);
        for (const bool shared : { false, true })
        {
            SCOPED_TRACE (shared ? "in passes of shared readings" : "alone");
            test::SynthRig rig_silent { 2, 48000.0 };
            const auto after_silence = second_note (rig_silent, nullptr, sample, c.changes, shared);
            ASSERT_EQ (after_silence.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ (std::bit_cast<std::uint32_t> (after_silence[i]), std::bit_cast<std::uint32_t> (expected[i]))
                    << "value " << i;
        }
    }
}

} // namespace
} // namespace vlmk
