/*
 * Plays IrisOsc notes with parameters set through a SynthRig, then checks the sound or the values
 * that reached the oscillator's player and stages. Most tests go through run, which starts a note
 * and renders it in blocks into an Output; difference and energy then reduce such outputs to one
 * number. A run begins with start_note, so one oscillator can play several settings in turn and be
 * compared with its own earlier output. The last test takes the split path instead: begin_render,
 * then run_modulators over a group, then finish_render, held against oscillators that call render
 * alone.
 */
#include <gtest/gtest.h>

#include "../engine/synth_rig.h"
#include "../support/allocation_guard.h"
#include "samples/iris_osc.h"
#include "samples/nmf_set.h"

#include <cmath>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 96000.0;

// Layers of different partials whose envelopes change over the sample (and
// not linearly between every 32nd value), so that position, layer weights,
// level and smoothing all change what is heard.
std::shared_ptr<const Wt4Sample> rich_sample()
{
    auto set = std::make_shared<NMFSet> (true);
    // The first argument of add_partial runs 5, 14, 23 in layer 0 and 10, 19, 28 in layer 1.
    // Modulo 9 the four layers leave 5, 1, 6 and 2, so no two layers share a number and a shift in
    // layer weights changes the spectrum.
    for (size_t k = 0; k < 4; ++k)
    {
        auto& spec = *set->spectra[k];
        for (int j = 0; j < 12; ++j)
            spec.add_partial (5 * (int) (k + 1) + 9 * j, 1.0f / (float) (j + 1), 0.0f);
        // In layer 0 the sine turns by 0.37 * 32 = 11.84 radians over 32 values, nearly two whole
        // turns, so a straight line across them misses the movement. The values stay within 0 and
        // 1.
        for (int i = 0; i < 256; ++i)
            set->envelopes[k]->values.add (0.5f + 0.5f * std::sin (0.37f * (float) (i * (k + 1))));
    }
    return std::make_shared<const Wt4Sample> (set);
}

struct Output
{
    std::vector<float> left, right;
};

// Renders straight into the output at an offset; std::min shortens the last block, so 100 samples
// would come as 64 and 36.
Output run (IrisOsc& osc, const std::shared_ptr<const Wt4Sample>& sample, float hz, int samples)
{
    Output out { std::vector<float> ((size_t) samples), std::vector<float> ((size_t) samples) };
    osc.start_note (sample, hz);
    for (int done = 0; done < samples; done += 64)
        osc.render (out.left.data() + done, out.right.data() + done, std::min (64, samples - done), hz);
    return out;
}

// Sums over both channels, so 0.0 means equal sample for sample. The length of a.left bounds all
// four reads, so b must be at least as long.
double difference (const Output& a, const Output& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.left.size(); ++i)
        d += std::abs (a.left[i] - b.left[i]) + std::abs (a.right[i] - b.right[i]);
    return d;
}

// Used to rule out silence, since comparing silent outputs would prove nothing.
double energy (const std::vector<float>& v)
{
    double e = 0.0;
    for (float x : v)
        e += (double) x * x;
    return e;
}

// GoogleTest builds a new fixture for each test, so parameters moved in one do not reach the next.
// The oscillators get the registry as a raw pointer; they are locals of the tests and so are
// destroyed before the rig.
class IrisOscTest : public ::testing::Test
{
protected:
    test::SynthRig rig { 2, 48000.0 };
    std::shared_ptr<const Wt4Sample> sample = rich_sample();

    std::unique_ptr<IrisOsc> make_osc (const char* prefix = "osc1_")
    {
        auto osc = std::make_unique<IrisOsc> (prefix, nullptr, rig.registry.get());
        osc->set_sample_rate (rate);
        return osc;
    }
};

TEST_F (IrisOscTest, FindsItsSixteenParameters)
{
    for (const char* prefix : { "osc1_", "osc2_" })
    {
        const auto osc = make_osc (prefix);
        static const char* const suffixes[] = { "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7",
                                                "p8", "pos", "pA", "pB", "wtf", "smooth", "brass" };
        // s indexes both the slots and the suffix table, so the table has to follow the order of
        // IrisOsc::Slot. The mode parameter, checked below, is the sixteenth.
        for (int s = 0; s < IrisOsc::num_slots; ++s)
            EXPECT_EQ (osc->get_param ((IrisOsc::Slot) s), rig.param (juce::String (prefix) + suffixes[s]))
                << prefix << suffixes[s];
        // The oscillator's digit sits at position 3 of the prefix.
        EXPECT_EQ (osc->get_mode_param(), rig.param (juce::String ("z08_iris") + prefix[3] + "_i2_mode"));
    }
    // The comparison above would also hold for two null pointers, so this one makes sure that the
    // parameter exists.
    EXPECT_NE (make_osc ("osc1_")->get_mode_param(), nullptr);
    {
    }
}

TEST_F (IrisOscTest, EveryParameterChangesTheSound)
{
    const auto osc = make_osc();
    const auto baseline = run (*osc, sample, 220.0f, 9600);
    ASSERT_GT (energy (baseline.left), 1e-6);

    for (const char* id : { "osc1_p0", "osc1_p1", "osc1_p2", "osc1_p3", "osc1_p4", "osc1_p5", "osc1_p6", "osc1_p7",
                            "osc1_p8", "osc1_pos", "osc1_pA", "osc1_pB", "osc1_wtf", "osc1_smooth", "osc1_brass" })
    {
        const auto param = rig.param (id);
        ASSERT_NE (param, nullptr) << id;
        const float before = param->get_value01();
        // Jumps to the other half of the range, which moves the value by at least 0.35 wherever
        // the default lies: 0.5 goes to 0.15, 0.4 to 0.85.
        param->set_value01 (before < 0.5f ? 0.85f : 0.15f);
        const auto changed = run (*osc, sample, 220.0f, 9600);
        // Put back before the checks, so that the next parameter is again the only one away from
        // the baseline.
        param->set_value01 (before);
        // The bound is relative: a thousandth of the baseline's distance from silence, plus 1e-3
        // so that it cannot shrink to zero.
        EXPECT_GT (difference (changed, baseline), 1e-3 * (1.0 + difference (baseline, Output { std::vector<float> (9600), std::vector<float> (9600) })))
            << id;
        for (float v : changed.left)
            ASSERT_TRUE (std::isfinite (v)) << id;
    }

    // Without a grain source the mode changes nothing: it plays as a wavetable.
    rig.param ("z08_iris1_i2_mode")->select_choice (2);
    // The oscillator has played fifteen altered notes by now. An exact match with the baseline
    // therefore also shows that none of them left anything audible behind.
    const auto grain_mode = run (*osc, sample, 220.0f, 9600);
    rig.param ("z08_iris1_i2_mode")->select_choice (0);
    EXPECT_FALSE (osc->is_grain_mode());
    EXPECT_EQ (difference (grain_mode, baseline), 0.0);
}

TEST_F (IrisOscTest, PlayerAndStagesGetTheirValues)
{
    rig.set ("osc1_pA", 0.6f);
    rig.set ("osc1_wtf", 0.3f);
    rig.set ("osc1_smooth", 0.7f);
    rig.set ("osc1_p0", 0.5f);
    rig.set ("osc1_p4", 0.2f);
    rig.set ("osc1_p7", 0.4f);
    rig.set ("osc1_p8", 0.5f);
    const auto osc = make_osc();
    run (*osc, sample, 220.0f, 64);

    const auto& player = osc->get_wavetable_player();
    EXPECT_FLOAT_EQ (player.get_crossfade().position.getCurrentValue(), 0.6f);   // jumps after start
    EXPECT_FLOAT_EQ (player.get_gains().weight_position.getCurrentValue(), 0.3f);
    EXPECT_FLOAT_EQ (player.get_gains().scan.getCurrentValue(), rig.param ("osc1_pos")->get_value());
    // The smoothing is read from the envelope of the sample, not from the player.
    EXPECT_FLOAT_EQ (sample->envelope->blend, 0.7f);
    // The carrier's shape is reduced by p4, giving 0.5 * 0.8 = 0.4, while the modulator takes p0
    // as it is.
    EXPECT_FLOAT_EQ (osc->get_carrier_stage().get_shaper().shape, 0.5f * (1.0f - 0.2f));
    EXPECT_FLOAT_EQ (osc->get_modulator_stage().get_shaper().shape, 0.5f);
    // The warp target is 20 times p7, here 20 * 0.4; the dispersion below is the square of p8, 0.5
    // * 0.5.
    EXPECT_FLOAT_EQ (osc->get_carrier_stage().get_warp().getTargetValue(), 8.0f);
    EXPECT_FLOAT_EQ (osc->get_carrier_stage().get_dispersion().getTargetValue(), 0.25f);
    EXPECT_FLOAT_EQ (osc->get_carrier_stage().oscillator.frequency, 100.0f * rig.param ("osc1_p2")->get_value());
}

TEST_F (IrisOscTest, ModulationDepthFadesAbove500Hz)
{
    // The depth is a sum of terms in p6, p4, p3 and brass. With the other three at zero, 7 * p4 =
    // 1.4 remains, well above the small floor that p5 sets.
    rig.set ("osc1_p4", 0.2f);
    rig.set ("osc1_p6", 0.0f);
    rig.set ("osc1_p3", 0.0f);
    rig.set ("osc1_brass", 0.0f);
    const auto osc = make_osc();
    struct Case { float hz; float share; };
    // Between 500 and 5000 Hz the share is (5000 - hz) / 4500, so 2750 Hz gives 0.5 and a depth of
    // 0.7. Both corner frequencies are included, since the branches change there.
    const Case cases[] = { { 300.0f, 1.0f }, { 500.0f, 1.0f }, { 2750.0f, 0.5f }, { 5000.0f, 0.0f }, { 8000.0f, 0.0f } };
    const float full = 7.0f * 0.2f;
    for (const auto& c : cases)
    {
        run (*osc, sample, c.hz, 64);
        EXPECT_NEAR (osc->get_depth_target(), full * c.share, 1e-5f) << c.hz;
    }
}

TEST_F (IrisOscTest, SpreadZeroIsMono)
{
    // pB scales the part that is added on the left and subtracted on the right. At zero both
    // channels carry the same sum.
    rig.set ("osc1_pB", 0.0f);
    const auto osc = make_osc();
    const auto out = run (*osc, sample, 330.0f, 4800);
    ASSERT_GT (energy (out.left), 1e-6);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_FLOAT_EQ (out.left[i], out.right[i]) << i;

    rig.set ("osc1_pB", 1.0f);
    const auto wide = run (*osc, sample, 330.0f, 4800);
    double side = 0.0;
    for (size_t i = 0; i < wide.left.size(); ++i)
        side += std::abs (wide.left[i] - wide.right[i]);
    EXPECT_GT (side, 1e-3);
}

TEST_F (IrisOscTest, RendersFiniteWithoutAllocating)
{
    const auto osc = make_osc();
    const auto other = std::make_shared<const Wt4Sample> (nullptr);
    std::vector<float> left (64), right (64);
    // Parameters and buffers are set up before the guard is armed, so that only start_note and
    // render are counted.
    for (const char* id : { "osc1_p1", "osc1_p3", "osc1_p4", "osc1_p8", "osc1_brass", "osc1_p7" })
        rig.set01 (id, 1.0f);
    test::AllocationGuard guard;
    for (int note = 0; note < 6; ++note)
    {
        // The pitch climbs 1.3 octaves a note, from 40 Hz to about 3620 Hz. Even notes sound and
        // odd ones have no wavetable, so both changeovers are covered.
        const float hz = 40.0f * (float) std::pow (2.0, note * 1.3);
        osc->start_note (note % 2 == 0 ? sample : other, hz);
        for (int block = 0; block < 200; ++block)
        {
            osc->render (left.data(), right.data(), 64, hz);
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]) && std::abs (left[(size_t) i]) < 100.0f)
                    << "note " << note << " block " << block;
        }
    }
    // Disarmed first, to keep the checks themselves out of the counts.
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}


TEST_F (IrisOscTest, SideBySideRendersEqualSingleRenders)
{
    // Feedback, brass and a moving modulator in play; the carrier dispersing
    // (its mix moving, then at rest) and not.
    const std::pair<const char*, float> settings[] = { { "osc1_p1", 0.4f }, { "osc1_p3", 0.6f }, { "osc1_brass", 0.5f },
                                                       { "osc1_p5", 0.3f }, { "osc1_p4", 0.2f } };
    // Changes while the notes sound: the ramps of every oscillator move,
    // then those of some (a depth change leaves the oscillators above 5 kHz
    // at rest), then all again.
    struct Change { int block; const char* id; float value; };
    const Change changes[] = { { 20, "osc1_p1", 0.7f }, { 60, "osc1_p6", 0.8f }, { 100, "osc1_brass", 0.2f },
                               { 100, "osc1_pB", 0.4f }, { 100, "osc1_p0", 0.5f } };
    const auto silent = std::make_shared<const Wt4Sample> (nullptr);
    struct Case { float hz; int length; bool sounding; bool in_pass; };
    // Nine of one length and a silent one among them (eight in two vectors
    // of lanes, then one alone), five of another length (a full vector and
    // one lane), one alone, one begun but left out of the pass.
    const Case cases[] = { { 110.0f, 64, true, true }, { 220.0f, 64, true, true }, { 330.0f, 64, true, true },
                           { 95.0f, 64, false, true }, { 440.0f, 64, true, true }, { 587.0f, 64, true, true },
                           { 6600.0f, 64, true, true }, { 77.0f, 64, true, true }, { 880.0f, 64, true, true },
                           { 1000.0f, 64, true, true }, { 150.0f, 32, true, true }, { 175.0f, 32, true, true },
                           { 5200.0f, 32, true, true }, { 233.0f, 32, true, true }, { 311.0f, 32, true, true },
                           { 123.0f, 64, true, true }, { 260.0f, 64, true, false } };
    constexpr int count = (int) std::size (cases);

    // The carrier dispersing and not; and with no saturation (p1 0) until
    // the first change, spread less than full.
    struct Run { float dispersion, saturation, spread; };
    const Run runs[] = { { 0.5f, 0.4f, 1.0f }, { 0.0f, 0.4f, 1.0f }, { 0.5f, 0.0f, 0.6f } };
    for (const auto& [dispersion, saturation, spread] : runs)
    {
        rig.set01 ("osc1_p8", dispersion);
        for (const auto& [id, value] : settings)
            rig.set01 (id, value);
        // Overrides the p1 from settings, so this has to follow the loop. Together these lines
        // also restore each parameter that changes moved in the run before, as all runs share one
        // rig.
        rig.set01 ("osc1_p1", saturation);
        rig.set01 ("osc1_p6", 0.3f);
        rig.set01 ("osc1_pB", spread);
        rig.set01 ("osc1_p0", 0.0f);
        std::vector<std::unique_ptr<IrisOsc>> side, single;
        for (const auto& c : cases)
        {
            side.push_back (make_osc());
            single.push_back (make_osc());
            side.back()->start_note (c.sounding ? sample : silent, c.hz);
            single.back()->start_note (c.sounding ? sample : silent, c.hz);
        }
        std::vector<std::vector<float>> left (count, std::vector<float> (64)), right = left;
        std::vector<float> l (64), r (64);
        double heard = 0.0;
        std::size_t allocations = 0, frees = 0;
        // Optional, so that the guard can be dropped for a parameter change and built anew. Its
        // counts are added to the totals before each reset.
        std::optional<test::AllocationGuard> guard;
        guard.emplace();
        for (int block = 0; block < 150; ++block)
        {
            for (const auto& change : changes)
                if (change.block == block)
                {
                    // A change on the message thread, outside the guard.
                    guard->disarm();
                    allocations += guard->allocations();
                    frees += guard->frees();
                    guard.reset();
                    rig.set01 (change.id, change.value);
                    guard.emplace();
                }
            // One entry more than there are oscillators, for the null pointer appended below. With
            // one case left out, 16 oscillators and the null fill 17 of the 18 entries.
            IrisOsc* pass[count + 1] = {};
            int in_pass = 0;
            for (size_t k = 0; k < (size_t) count; ++k)
            {
                const auto& c = cases[k];
                // begin_render reports whether there is a sounding render to finish. The silent
                // oscillator returns false and still joins the pass, so run_modulators meets it
                // too.
                ASSERT_EQ (side[k]->begin_render (left[k].data(), right[k].data(), c.length, c.hz), c.sounding) << k;
                if (c.in_pass)
                    pass[in_pass++] = side[k].get();
            }
            // A null entry in the list has to be tolerated by run_modulators.
            pass[in_pass++] = nullptr;
            IrisOsc::run_modulators (pass, in_pass);
            for (size_t k = 0; k < (size_t) count; ++k)
            {
                const auto& c = cases[k];
                // Whichever branch is taken, the block must equal the one from single, bit
                // grouping into lanes notwithstanding.
                if (side[k]->is_render_waiting())
                    side[k]->finish_render();
                else
                    side[k]->render (left[k].data(), right[k].data(), c.length, c.hz);
                single[k]->render (l.data(), r.data(), c.length, c.hz);
                for (size_t i = 0; i < (size_t) c.length; ++i)
                {
                    ASSERT_EQ (left[k][i], l[i]) << "dispersion " << dispersion << " osc " << k << " block " << block << " at " << i;
                    ASSERT_EQ (right[k][i], r[i]) << "dispersion " << dispersion << " osc " << k << " block " << block << " at " << i;
                    // Keeps the equality checks from passing on silence alone.
                    heard += std::abs (l[i]);
                }
            }
        }
        guard->disarm();
        EXPECT_GT (heard, 1.0);
        EXPECT_EQ (allocations + guard->allocations(), 0u);
        EXPECT_EQ (frees + guard->frees(), 0u);
    }
}

} // namespace
} // namespace vlmk
