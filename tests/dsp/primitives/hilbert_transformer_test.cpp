/*
 * Checks a pair of all-pass paths whose outputs stay about 90 degrees apart, and that its block
 * forms match single-sample processing exactly. Coefficients are compared with known values first,
 * then sines across the band are measured for amplitude, phase difference and steady rotation. The
 * remaining tests feed equal input to separate transformers and compare outputs bit for bit. Since
 * each transformer carries state from sample to sample, both sides must take the same samples in
 * the same order, whatever the block lengths.
 */
#include "dsp/primitives/hilbert_transformer.h"
#include "dsp/primitives/shapers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double pi = 3.141592653589793;

TEST (HilbertTransformer, CoefficientsAreTheSquaresOfThePublishedNetwork)
{
    const double a[] = { 0.6923878, 0.9360654, 0.9882295, 0.9987488 };
    const double b[] = { 0.4021921, 0.8561711, 0.9722909, 0.9952885 };
    for (int i = 0; i < HilbertTransformer::sections; ++i)
    {
        // The network is given by its pole values while the sections store squares: 0.6923878
        // becomes about 0.4794.
        EXPECT_NEAR (HilbertTransformer::path_a_coefficients[i], a[i] * a[i], 1e-7) << i;
        EXPECT_NEAR (HilbertTransformer::path_b_coefficients[i], b[i] * b[i], 1e-7) << i;
    }
}

// Amplitude and phase (radians) of a sampled sinusoid at f by least squares.
struct Fit { double amplitude, phase; };

// 90 +- 0.75 degrees from 30 Hz to 22 kHz at 48 kHz, equal magnitudes.
TEST (HilbertTransformer, PairIsNinetyDegreesApartAcrossTheBand)
{
    const double rate = 48000.0;
    for (const double f : { 30.0, 60.0, 200.0, 1000.0, 5000.0, 12000.0, 18000.0, 22000.0 })
    {
        HilbertTransformer h;
        // One second to settle, then one second to measure; each whole-number frequency completes
        // full cycles in it, which keeps the sine and cosine sums independent.
        const int settle = 48000, measure = 48000;
        double s[2] = {}, c[2] = {};
        float previous_turns = 0.0f;
        double worst_step_error = 0.0;
        for (int k = 0; k < settle + measure; ++k)
        {
            const auto [re, im] = h.process ((float) std::sin (2 * pi * f * k / rate));
            if (k < settle)
                continue;
            const double out[2] = { re, im };
            for (int j = 0; j < 2; ++j)
            {
                s[j] += out[j] * std::sin (2 * pi * f * k / rate);
                c[j] += out[j] * std::cos (2 * pi * f * k / rate);
            }
            // The second output leads the first, so the phase of
            // (first, second) turns backwards by f / R per sample.
            const float turns = fast_atan2_turns (re, im);
            // The first measured sample has no earlier phase to compare with, so it is only
            // stored.
            if (k > settle)
            {
                double step = turns - previous_turns;
                // Brings the step into -0.5 to 0.5 turns, undoing the jump where the phase wraps.
                // At 12 kHz a raw step of 0.75 becomes -0.25, which is -f / R.
                step -= std::floor (step + 0.5);
                worst_step_error = std::fmax (worst_step_error, std::abs (step + f / rate));
            }
            previous_turns = turns;
        }
        Fit fit[2];
        // For A sin (wt + p) the sine sum is proportional to cos p and the cosine sum to sin p, so
        // atan2 (c, s) returns p.
        for (int j = 0; j < 2; ++j)
            fit[j] = { 2.0 * std::hypot (s[j], c[j]) / measure, std::atan2 (c[j], s[j]) };
        double lag = fit[0].phase - fit[1].phase;
        // The difference of two wrapped phases can be a full turn off: 170 - (-100) = 270 degrees
        // is brought back to -90.
        lag = std::remainder (lag, 2 * pi);
        EXPECT_NEAR (fit[0].amplitude, 1.0, 1e-3) << f;
        EXPECT_NEAR (fit[1].amplitude, 1.0, 1e-3) << f;
        EXPECT_NEAR (lag * 180.0 / pi, -90.0, 0.75) << f;
        EXPECT_LT (worst_step_error, 0.02 * f / rate + 2e-4) << f;
    }
}

TEST (HilbertTransformer, ImpulseAndReset)
{
    HilbertTransformer h;
    const auto first = h.process (1.0f);
    EXPECT_EQ (first.first, 0.0f);       // path A is one sample late
    EXPECT_NE (first.second, 0.0f);
    const auto second = h.process (0.0f);
    EXPECT_NE (second.first, 0.0f);

    // Fills the sections with history, so that a reset leaving any behind would differ from the
    // fresh transformer.
    for (int i = 0; i < 10; ++i)
        h.process (0.3f);
    h.reset();
    HilbertTransformer fresh;
    for (int i = 0; i < 64; ++i)
    {
        const float x = (float) std::sin (0.1 * i);
        EXPECT_EQ (h.process (x), fresh.process (x)) << i;
    }
}

TEST (HilbertTransformer, BlocksGiveWhatSamplesGive)
{
    // Blocks of several sizes, the outputs written over the input as the
    // orbit's partner does, against one sample at a time.
    HilbertTransformer by_sample, by_block;
    std::vector<float> in (700), re (700), im (700);
    for (size_t k = 0; k < in.size(); ++k)
        in[k] = (float) std::sin (0.05 * (double) k) + (k % 7 == 0 ? 0.3f : 0.0f);
    size_t start = 0;
    // The lengths add up to 700, the size of the input. The empty block must leave the state
    // alone, or the block of 31 after it would differ.
    for (const int n : { 1, 32, 5, 128, 0, 31, 2, 100, 128, 128, 145 })
    {
        const int m = std::min (n, (int) (in.size() - start));
        std::vector<float> block (in.begin() + (long) start, in.begin() + (long) start + m);
        std::vector<float> second ((size_t) m);
        // A single call takes at most max_block samples, so the length is capped here. The
        // position advances by the same capped count, which keeps both transformers on the same
        // sample.
        by_block.process_block (block.data(), block.data(), second.data(), std::min (m, HilbertTransformer::max_block));
        for (int i = 0; i < std::min (m, HilbertTransformer::max_block); ++i)
        {
            const auto [a, b] = by_sample.process (in[start + (size_t) i]);
            ASSERT_EQ (block[(size_t) i], a) << start + (size_t) i;
            ASSERT_EQ (second[(size_t) i], b) << start + (size_t) i;
        }
        start += (size_t) std::min (m, HilbertTransformer::max_block);
    }
}

TEST (HilbertTransformer, TwoAtOnceGiveWhatEachGivesAlone)
{
    // Two transformers on different signals, one written over its input, in
    // blocks longer and shorter than the block limit, against one sample at
    // a time each.
    HilbertTransformer p, q, p_alone, q_alone;
    const int total = 900;
    std::vector<float> p_in ((size_t) total), q_in ((size_t) total);
    for (size_t k = 0; k < p_in.size(); ++k)
    {
        p_in[k] = (float) std::sin (0.05 * (double) k) + (k % 7 == 0 ? 0.3f : 0.0f);
        // A different signal for q, with sign flips and larger peaks, makes state leaking between
        // the two visible.
        q_in[k] = (float) std::cos (0.31 * (double) k) * (k % 11 == 0 ? -2.0f : 0.5f);
    }
    int start = 0;
    for (const int n : { 1, 32, 5, 128, 0, 31, 2, 100, 300, 64, 237 })
    {
        const int m = std::min (n, total - start);
        std::vector<float> p_block (p_in.begin() + start, p_in.begin() + start + m);
        std::vector<float> p_second ((size_t) m), q_first ((size_t) m), q_second ((size_t) m);
        // The length is passed uncapped here, so the call itself has to split the 300 and 237
        // sample blocks. p writes its first output over its input, while q reads from a separate
        // buffer.
        HilbertTransformer::process_two_blocks (p, p_block.data(), p_block.data(), p_second.data(), q,
                                                q_in.data() + start, q_first.data(), q_second.data(), m);
        for (int i = 0; i < m; ++i)
        {
            const auto [pa, pb] = p_alone.process (p_in[(size_t) (start + i)]);
            const auto [qa, qb] = q_alone.process (q_in[(size_t) (start + i)]);
            ASSERT_EQ (p_block[(size_t) i], pa) << start + i;
            ASSERT_EQ (p_second[(size_t) i], pb) << start + i;
            ASSERT_EQ (q_first[(size_t) i], qa) << start + i;
            ASSERT_EQ (q_second[(size_t) i], qb) << start + i;
        }
        start += m;
    }
    // Guards the list of lengths: they must add up to 900, or part of the signal would go
    // untested.
    EXPECT_EQ (start, total);
}

} // namespace
} // namespace vlmk
