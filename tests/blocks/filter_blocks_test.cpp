/*
 * Tests the analogue, multimode and comb filters and the saturation, asymmetric drive and crusher
 * blocks, both as pure formulas and as rendered audio. The formula tests call the blocks' static
 * functions with worked values. The audio tests insert a block into a fresh filter strip, set its
 * parameters, start a note and then run blocks of 32 samples, comparing the output with the
 * strip's input or with a second strip. Changes made after the start take effect through holds,
 * fades or ramps, so several tests skip or count blocks before they judge the output.
 */
#include "strip_runner.h"
#include "../dsp/oscillators/osc_test_signals.h"

#include "swing_modulation.h"
#include "blocks/analog_filter_block.h"
#include "blocks/comb_filter_block.h"
#include "blocks/distortion_blocks.h"
#include "blocks/mm_filter_block.h"
#include "core/audio_thread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

using test::pi;
// The tests turn block counts into time with these two, so they must agree with the strip, which
// gets no rate from FilStrip: 1500 blocks of 32 samples are one second.
constexpr double rate = 48000.0;
constexpr int sub = 32;

// The filter strip of voice 1.
struct FilStrip : test::StripRunner
{
    FilStrip() : StripRunner ("fil", test::block_defs().get_filter_def()) {}
};

using Values = std::vector<std::pair<const char*, float>>;

// Each case renders 40 blocks with its start values and 40 more after each choice step. The second
// instance of a filter often walks the choices in another order or walks another choice, so more
// transitions are covered.
TEST (FilterBlocks, EveryBlockRendersModulatedAndThroughChoiceChangesWithoutAllocating)
{
    struct Case { const char* iid; Values values; const char* choice; std::vector<float> choice_steps; };
    const Case cases[] = {
        { "AnalogFil_1", { { "Cutoff", 900.0f }, { "Reso", 0.9f }, { "Track", 0.5f } }, "Type", { 0, 1, 2, 3, 4, 5 } },
        { "AnalogFil_2", { { "Cutoff", 20000.0f }, { "Reso", 1.0f }, { "Track", 1.0f } }, "Type", { 5, 4, 3, 2, 1, 0 } },
        { "MultiFil_1", { { "Cutoff", 700.0f }, { "Reso", 0.9f }, { "Offset", 12.0f } }, "Mode", { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { "MultiFil_2", { { "Cutoff", 3000.0f }, { "Reso", 0.5f }, { "Offset", -24.0f } }, "Routing", { 0, 1, 2 } },
        { "CombFil_1", { { "Amt", 0.7f }, { "FB", 0.8f }, { "Harm", 300.0f }, { "Damp", 5000.0f } }, "Mode", { 0, 1 } },
        { "CombFil_2", { { "Amt", 1.0f }, { "FB", -1.0f }, { "Pitch", 24.0f } }, "Mode", { 1, 0 } },
        { "AsymDrive_1", { { "Drive", 8.0f }, { "Asym", 0.4f } }, nullptr, {} },
        { "Saturate_1", { { "Drive", 30.0f }, { "Wet", 0.7f }, { "Atten", 6.0f } }, "Type", { 0, 1, 2, 3, 4 } },
        { "CrushBlock_1", { { "Wet", 0.8f }, { "Amplitude", 0.9f }, { "Phase", 0.6f } }, nullptr, {} },
    };
    for (const auto& c : cases)
    {
        FilStrip strip;
        auto block = strip.insert (c.iid);
        ASSERT_NE (block, nullptr) << c.iid;
        for (const auto& [leaf, value] : c.values)
            strip.set (c.iid, leaf, value);
        // Modulation is attached before the note starts, so the guarded runs already render with
        // moving parameters.
        strip.modulate (*block, 0.3f);
        strip.start (261.6f);

        std::vector<float> left, right;
        // The longest case renders 40 + 8 x 40 = 360 blocks, so room for 400 means that collecting
        // the output need not grow the vectors.
        left.reserve (400 * sub);
        right.reserve (400 * sub);
        // Choice changes come from the message thread, between guarded runs.
        strip.guarded_run (40, left, right);
        for (const float step : c.choice_steps)
        {
            strip.param (c.iid, c.choice)->set_value (step);
            strip.guarded_run (40, left, right);
        }
        EXPECT_EQ (strip.allocations, 0u) << c.iid;
        EXPECT_EQ (strip.frees, 0u) << c.iid;
        float peak = 0.0f;
        for (size_t k = 0; k < left.size(); ++k)
        {
            ASSERT_TRUE (std::isfinite (left[k]) && std::isfinite (right[k])) << c.iid << " at " << k;
            peak = std::fmax (peak, std::fmax (std::abs (left[k]), std::abs (right[k])));
        }
        // The two bounds catch a block that has gone silent and a filter that has run away,
        // neither of which the finiteness check would notice.
        EXPECT_GT (peak, 1e-3f) << c.iid;
        EXPECT_LT (peak, 16.0f) << c.iid;
    }
}

TEST (FilterBlocks, AnalogTypeChangeHoldsTheOldModelThenCrossfades)
{
    // Two strips alike; in one the Type changes at block 10. Output stays
    // identical through the hold, then differs; the switch completes after
    // the hold plus the 20 ms fade, and a later change waits for it.
    FilStrip same, changed;
    // Both strips get the same settings and note, so any later difference comes from the Type
    // change alone.
    for (auto* s : { &same, &changed })
    {
        s->insert ("AnalogFil_1");
        s->set ("AnalogFil_1", "Cutoff", 600.0f);
        s->set ("AnalogFil_1", "Reso", 0.7f);
        s->start (220.0f);
    }
    std::vector<float> a, b, ignore;
    same.run (10, a, ignore);
    changed.run (10, b, ignore);
    changed.param ("AnalogFil_1", "Type")->set_value (4.0f);
    auto block = std::dynamic_pointer_cast<AnalogFilterBlock> (changed.chain->find_block ("AnalogFil_1"));
    ASSERT_NE (block, nullptr);
    // Rounds the hold up to whole blocks: 100 samples would take 4 blocks of 32. All of them are
    // compared for equality, so the fade must not begin inside the last one.
    const int hold_blocks = (AnalogFilterBlock::hold_samples + sub - 1) / sub;
    same.run (hold_blocks, a, ignore);
    changed.run (hold_blocks, b, ignore);
    ASSERT_EQ (a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k)
        ASSERT_EQ (a[k], b[k]) << k;
    // The switch is already pending during the hold, with the new model as its target, although
    // the old one is still all that is heard.
    EXPECT_TRUE (block->get_state().is_switching());
    EXPECT_EQ (block->get_state().get_target(), AnalogFilterBlock::acid);

    // Set while the first switch is still under way. The checks after the fade expect acid as the
    // current model, so this change must neither redirect nor shorten that fade.
    changed.param ("AnalogFil_1", "Type")->set_value (5.0f);   // waits
    // 0.02 x 48000 = 960 samples, which is exactly 30 blocks.
    const int fade_blocks = (int) std::ceil (std::floor (0.02 * rate) / sub);
    same.run (fade_blocks, a, ignore);
    changed.run (fade_blocks, b, ignore);
    EXPECT_NE (a, b);
    EXPECT_FALSE (block->get_state().is_switching());
    EXPECT_EQ (block->get_state().get_current(), AnalogFilterBlock::acid);
    // The waiting change is picked up in the next block, which makes cream the target of a new
    // switch.
    changed.run (1, b, ignore);
    EXPECT_EQ (block->get_state().get_target(), AnalogFilterBlock::cream);

    // A note start snaps to the selected model at once.
    changed.start (330.0f);
    // No block is rendered between the start and this check, so the start itself has to end the
    // switch that was under way.
    EXPECT_FALSE (block->get_state().is_switching());
    EXPECT_EQ (block->get_state().get_current(), AnalogFilterBlock::cream);
}

TEST (FilterBlocks, KeyTrackingAndTuningFormulas)
{
    struct Track { float cutoff, note, track, expected; };
    // The cutoff is scaled by (note / 260) to the power of track: 520 Hz doubles it at 1 and
    // halves it at -1. A negative note means that none has been played and leaves the cutoff
    // alone.
    const Track analog[] = {
        { 1000.0f, 520.0f, 1.0f, 2000.0f }, { 1000.0f, 520.0f, -1.0f, 500.0f }, { 1000.0f, 520.0f, 0.0f, 1000.0f },
        { 1000.0f, 130.0f, 1.0f, 500.0f },
        { 1000.0f, -1.0f, 1.0f, 1000.0f }, { 1000.0f, -1.0f, 0.5f, 1000.0f },   // before the first note
    };
    for (const auto& c : analog)
        EXPECT_NEAR (AnalogFilterBlock::tracked_cutoff (c.cutoff, c.note, c.track), c.expected, 1e-2f) << c.note;

    // The field order differs from Track above: the note comes last. Offset is in semitones and
    // moves only the second cutoff, so 24 turns 1000 Hz into 4000 Hz for b.
    struct Mm { float cutoff, offset, track, note; float a, b; };
    const Mm multi[] = {
        { 1000.0f, 0.0f, 1.0f, 520.0f, 2000.0f, 2000.0f },
        { 1000.0f, 24.0f, 0.0f, 520.0f, 1000.0f, 4000.0f },
        { 1000.0f, -24.0f, 0.0f, 520.0f, 1000.0f, 250.0f },
        { 1000.0f, 0.0f, 1.0f, 10.0f, 1000.0f, 1000.0f },       // outside: as 260 Hz
        { 1000.0f, 0.0f, 1.0f, 24000.0f, 1000.0f, 1000.0f },
        { 20000.0f, 24.0f, 1.0f, 1040.0f, 20500.0f, 20500.0f },
        { 25.0f, -24.0f, 0.0f, 260.0f, 25.0f, 25.0f },
    };
    for (const auto& c : multi)
    {
        const auto r = MmFilterBlock::cutoffs (c.cutoff, c.offset, c.track, c.note, rate);
        EXPECT_NEAR (r.a, c.a, 0.05f) << c.note << " " << c.offset;
        EXPECT_NEAR (r.b, c.b, 0.05f) << c.note << " " << c.offset;
    }

    struct Comb { float hz, pitch, expected; };
    // Pitch is in semitones and the result is limited to 25 to 10000 Hz: 3000 Hz up two octaves
    // would be 12000 and is held at 10000.
    const Comb comb[] = { { 3000.0f, 24.0f, 10000.0f }, { 440.0f, 12.0f, 880.0f }, { 20.0f, 0.0f, 25.0f }, { 200.0f, -12.0f, 100.0f } };
    for (const auto& c : comb)
        EXPECT_NEAR (CombFilterBlock::tuned_frequency (c.hz, c.pitch), c.expected, 1e-2f) << c.hz;

    // The PHYSIS knee: 4x inside, 1 + 0.4 tanh beyond, limited to 1.4.
    for (const float x : { -2.0f, -0.3f, -0.1f, 0.0f, 0.2f, 0.26f, 1.0f, 100.0f })
    {
        // The knee lies at |x| = 0.25. An input of 0.2 gives 0.8, while 0.26 is just past it and
        // gives 1 + 0.4 tanh (0.04) = 1.016.
        const double y = 4.0 * x;
        const double expected = y > 1.0 ? 1.0 + 0.4 * std::tanh (y - 1.0) : (y < -1.0 ? -1.0 - 0.4 * std::tanh (-1.0 - y) : y);
        EXPECT_NEAR (CombFilterBlock::physis_knee (x), expected, 1e-6) << x;
    }
}

TEST (FilterBlocks, MultimodeParallelHalvesAndSerialAppliesBoth)
{
    // With Offset 0 the two filters are alike: PARALLEL (A + B) / 2 equals
    // SINGLE; SERIAL runs A twice, which LP 12 makes quieter two octaves
    // above the cutoff.
    std::vector<float> outputs[3];
    // Routing 0 is SINGLE, 1 is PARALLEL and 2 is SERIAL, and the results are stored under the
    // same index.
    for (int routing = 0; routing < 3; ++routing)
    {
        FilStrip s;
        s.insert ("MultiFil_1");
        s.set ("MultiFil_1", "Cutoff", 50.0f);
        s.param ("MultiFil_1", "Routing")->set_value ((float) routing);
        // 260 Hz is the reference note of the tracking formula, so the cutoff stays at 50 Hz
        // whatever Track is.
        s.start (260.0f);
        std::vector<float> ignore;
        s.run (150, outputs[routing], ignore);
    }
    ASSERT_EQ (outputs[0].size(), outputs[1].size());
    for (size_t k = 0; k < outputs[0].size(); ++k)
        ASSERT_NEAR (outputs[0][k], outputs[1][k], 1e-6f) << k;
    // Skips the first 100 of the 150 blocks, about 67 ms, so the filters' onset does not enter the
    // measured amplitudes.
    const int settled = 100 * sub;
    EXPECT_LT (test::amplitude_at (outputs[2], 200.0, rate, settled), 0.9 * test::amplitude_at (outputs[0], 200.0, rate, settled));
}

TEST (FilterBlocks, CombMixesByAmountAndPassesTheInputAtZero)
{
    struct Case { float amt; bool dry_only; };
    for (const auto& c : { Case { 0.0f, true }, Case { 1.0f, false } })
    {
        FilStrip s;
        s.insert ("CombFil_1");
        // Amt is 0.5 by default, so both cases move the mix away from it.
        s.set ("CombFil_1", "Amt", c.amt);
        s.set ("CombFil_1", "FB", 0.7f);
        s.start (300.0f);
        std::vector<float> left, right;
        s.run (60, left, right);
        // The note start leaves the mix ramp where it was: it settles in 20 ms.
        double difference = 0.0;
        // Block 40 begins at 1280 samples, or 26.7 ms, safely past the 20 ms ramp. Before that,
        // even the dry case may still contain some comb.
        for (size_t k = 40 * sub; k < left.size(); ++k)
            difference = std::fmax (difference, std::abs (left[k] - s.input_left ((int) k + sub)));
        if (c.dry_only)
            EXPECT_LT (difference, 1e-6) << c.amt;
        else
            EXPECT_GT (difference, 0.05) << c.amt;
    }
}

TEST (Distortion, CurvesFollowTheirFormulas)
{
    // The step is 1/16, which a float holds exactly, so the loop visits 49 points without drift
    // and includes both ends and 0.
    for (float u = -1.5f; u <= 1.5f; u += 0.0625f)
    {
        // Used as a flag: below 2/3 the curve applies, beyond it the output is clipped. Both
        // curves reach 1 there, sin (pi / 2) and 1.5 - 0.5, so the clip joins without a jump.
        const float inner = std::abs (u) < 0.6666667f ? 1.0f : 0.0f;
        const double sine = inner > 0 ? std::sin (0.75 * pi * u) : (u > 0 ? 1.0 : -1.0);
        const double cubic = inner > 0 ? 2.25 * u - 1.6875 * (double) u * u * u : (u > 0 ? 1.0 : -1.0);
        EXPECT_NEAR (saturation_curve (SaturationCurve::sine_clip, u), sine, 1e-6) << u;
        EXPECT_NEAR (saturation_curve (SaturationCurve::cubic, u), cubic, 1e-6) << u;
        EXPECT_NEAR (saturation_curve (SaturationCurve::tanh_curve, u), std::tanh (u), 1e-4) << u;
        // The asymmetric drive against the library tanh.
        for (const float b : { 0.0f, 0.5f, -0.3f })
        {
            const double d = 3.0;
            // The divisor is the drive's largest value plus 0.1, so the output stays below 1: with
            // u = 1 and b = 0 it is 0.995 / 1.095 = 0.909.
            const double expected = std::tanh ((b + u) * d) / (std::tanh ((std::abs (b) + 1.0) * d) + 0.1);
            EXPECT_NEAR (AsymDriveBlock::drive_stage (u, (float) d, b), expected, 1e-3) << u << " " << b;
        }
    }
    // Every saturator type leaves full scale at exactly +-1.
    for (int kind = 0; kind < 5; ++kind)
        for (const float drive : { 0.1f, 1.902f, 10.0f, 100.0f })
        {
            const auto shape = SaturationBlock::shape_of (kind);
            // The user's drive is scaled by a factor that belongs to the type before it reaches
            // the curve, so the normalisation has to hold for the product.
            const float k = shape.factor * drive;
            EXPECT_NEAR (SaturationBlock::normalised (shape.curve, k, 1.0f), 1.0f, 1e-6f) << kind;
            EXPECT_NEAR (SaturationBlock::normalised (shape.curve, k, -1.0f), -1.0f, 1e-6f) << kind;
        }
}

TEST (Distortion, SaturatorWetAttenuationAndDigitalClip)
{
    struct Case { float wet, atten; int type; };
    // The three cases share one input and build on each other: dry, fully wet, and fully wet with
    // 36 dB of attenuation, which is compared with the second at the end.
    const Case cases[] = { { 0.0f, 0.0f, 4 }, { 1.0f, 0.0f, 4 }, { 1.0f, 36.0f, 4 } };
    std::vector<float> out[3];
    for (int i = 0; i < 3; ++i)
    {
        FilStrip s;
        s.input_left = [] (int k) { return (float) std::sin (2 * pi * 250.0 * k / rate); };
        s.insert ("Saturate_1");
        s.set ("Saturate_1", "Drive", 10.0f);
        s.set ("Saturate_1", "Wet", cases[i].wet);
        s.set ("Saturate_1", "Atten", cases[i].atten);
        s.param ("Saturate_1", "Type")->set_value ((float) cases[i].type);
        s.start (200.0f);
        std::vector<float> ignore;
        s.run (40, out[i], ignore);
        if (i == 0)
        {
            // The comparison starts at the first rendered sample, so the dry setting must already
            // be in force when the run begins.
            for (size_t k = 0; k < out[i].size(); ++k)
                ASSERT_FLOAT_EQ (out[i][k], s.input_left ((int) k + sub)) << k;
        }
        if (i == 1)
        {
            // k = 30: every |x| above 2 / (3 k) clips to exactly +-1.
            for (size_t k = 0; k < out[i].size(); ++k)
            {
                const float x = s.input_left ((int) k + sub);
                // The small margin above 2 / 90 = 0.0222 leaves out samples at the edge of the
                // clip, where rounding decides the result.
                if (std::abs (x) > 2.0f / 90.0f + 1e-4f)
                {
                    ASSERT_EQ (std::abs (out[i][k]), 1.0f) << k;
                }
            }
        }
    }
    // 36 dB down is 10 to the power of -36 / 20 = -1.8, a factor of about 0.0158.
    for (size_t k = 0; k < out[1].size(); ++k)
        ASSERT_NEAR (out[2][k], out[1][k] * std::pow (10.0f, -1.8f), 1e-6f) << k;
}

TEST (Distortion, AsymDriveSilenceAndBiasRemoval)
{
    for (const float asym : { 0.0f, 0.5f })
    {
        FilStrip s;
        s.input_left = s.input_right = [] (int) { return 0.0f; };
        s.insert ("AsymDrive_1");
        s.set ("AsymDrive_1", "Drive", 4.0f);
        s.set ("AsymDrive_1", "Asym", asym);
        s.start (200.0f);
        std::vector<float> left, right;
        s.run (1500, left, right);   // one second
        if (asym == 0.0f)
        {
            // With no bias, tanh (0) is exactly 0, so silence must stay exact zeros with no
            // residue from the filter.
            for (float v : left)
                ASSERT_EQ (v, 0.0f);
        }
        else
        {
            // The bias steps in as tanh (0.5 d) g and the 10 Hz high-pass removes it.
            EXPECT_GT (std::abs (left[2]), 0.3f);
            EXPECT_LT (std::abs (left.back()), 1e-3f);
        }
    }
}

TEST (Distortion, CrusherPassesAtWetZeroAndSquaresAtFullPhase)
{
    for (const float wet : { 0.0f, 1.0f })
    {
        FilStrip s;
        s.input_left = [] (int k) { return (float) (0.5 * std::sin (2 * pi * 300.0 * k / rate)); };
        s.insert ("CrushBlock_1");
        s.set ("CrushBlock_1", "Wet", wet);
        // Amplitude stays at its default of 0, the finest level steps, so the phase reduction is
        // what shapes the output.
        s.set ("CrushBlock_1", "Phase", 1.0f);
        s.start (200.0f);
        std::vector<float> left, right;
        s.run (150, left, right);
        if (wet == 0.0f)
        {
            for (size_t k = 0; k < left.size(); ++k)
                ASSERT_FLOAT_EQ (left[k], s.input_left ((int) k + sub)) << k;
            continue;
        }
        // Two phase levels: the 300 Hz fundamental stays, and the odd
        // harmonics of a square (1/3 of it at 900 Hz) appear.
        const int from = 50 * sub;
        const double f1 = test::amplitude_at (left, 300.0, rate, from);
        const double f3 = test::amplitude_at (left, 900.0, rate, from);
        EXPECT_GT (f1, 0.2);
        EXPECT_NEAR (f3 / f1, 1.0 / 3.0, 0.1);
    }
}

TEST (FilterBlocks, FreshTablesGiveTheirDefaultsAndPrefixedIds)
{
    FilStrip s;
    struct Case { const char* iid; const char* leaf; float plain; };
    const Case cases[] = {
        { "AnalogFil_1", "Cutoff", 20000.0f }, { "AnalogFil_1", "Reso", 0.0f }, { "AnalogFil_1", "Track", 0.0f },
        { "AnalogFil_1", "Type", 0.0f },
        { "MultiFil_1", "Cutoff", 20500.0f }, { "MultiFil_1", "Offset", 0.0f }, { "MultiFil_1", "Routing", 0.0f },
        { "CombFil_1", "Amt", 0.5f }, { "CombFil_1", "Harm", 1000.0f }, { "CombFil_1", "Damp", 20.0f },
        { "AsymDrive_1", "Drive", 0.1f }, { "AsymDrive_1", "Asym", 0.0f },
        { "CrushBlock_1", "Wet", 0.5f }, { "CrushBlock_1", "Amplitude", 0.0f },
        { "Saturate_1", "Drive", 1.902f }, { "Saturate_1", "Wet", 1.0f }, { "Saturate_1", "Atten", 0.0f },
    };
    for (const auto& c : cases)
    {
        auto p = s.param (c.iid, c.leaf);
        ASSERT_NE (p, nullptr) << c.iid << " " << c.leaf;
        // One percent of the default, but at least 0.01. For a Cutoff of 20500 that is 205, still
        // narrow enough to tell it from the analogue filter's 20000.
        EXPECT_NEAR (p->get_value(), c.plain, 0.01f * std::fmax (1.0f, c.plain)) << c.iid << " " << c.leaf;
    }
    // Some ids carry an ordering prefix in front of the strip name and others do not, so both
    // forms are looked up by their full text.
    EXPECT_NE (s.rig.param ("z06_02_fil_Saturate_1_Atten"), nullptr);
    EXPECT_NE (s.rig.param ("z03_01_fil_Saturate_1_Drive"), nullptr);
    EXPECT_NE (s.rig.param ("fil_AsymDrive_1_Drive"), nullptr);
    // Normalised 0.5 sits on the centre.
    s.rig.set01 ("fil_CrushBlock_1_Amplitude", 0.5f);
    // The middle of the control gives 0.97 and not the midpoint between the default of 0 and full
    // amplitude, so the mapping is strongly skewed.
    EXPECT_NEAR (s.rig.param ("fil_CrushBlock_1_Amplitude")->get_value(), 0.97f, 1e-4f);
}

} // namespace
} // namespace vlmk
