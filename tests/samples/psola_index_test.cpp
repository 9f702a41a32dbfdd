#include "samples/psola_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

const juce::Array<int> analysis_candidates { 1024, 768, 512, 384, 256, 192, 128, 96, 64 };

// A waveform with exactly `period` samples per cycle and no shorter repeat.
std::vector<float> periodic (int period, int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double ph = 2.0 * juce::MathConstants<double>::pi * (i % period) / period;
        x[(size_t) i] = (float) (0.6 * std::sin (ph) + 0.3 * std::sin (3.0 * ph + 0.4));
    }
    return x;
}

TEST (PeriodSearch, CostOfALagIsTheDifferenceSumWeightedByTheLagChange)
{
    const auto x = periodic (50, 400);
    // The signal repeats after 50, so lag 50 costs nothing; lag 25 does not.
    EXPECT_EQ (period_cost (x.data(), 400, 10, 50, 0), 0.0);
    EXPECT_EQ (period_cost (x.data(), 400, 10, 0, 0), 0.0);

    double direct = 0.0;
    for (int k = 0; k < 25; ++k)
        direct += std::abs ((double) x[(size_t) (10 + k)] - (double) x[(size_t) (35 + k)]);
    const double plain = period_cost (x.data(), 400, 10, 25, 0);
    EXPECT_NEAR (plain, direct, 1e-5);

    struct Case
    {
        int previous;
        double factor;
    };
    const Case cases[] = { { 25, 1.0 }, { 50, 16.0 }, { 5, 625.0 }, { -4, 1.0 } };
    for (const auto& c : cases)
        EXPECT_NEAR (period_cost (x.data(), 400, 10, 25, c.previous), plain * c.factor, plain * c.factor * 1e-6) << c.previous;

    // Samples beyond the end count as 0: a lag reaching past it compares with 0.
    const std::vector<float> ones (10, 1.0f);
    EXPECT_DOUBLE_EQ (period_cost (ones.data(), 10, 5, 5, 0), 5.0);
}

TEST (PeriodSearch, FindPeriodTakesTheCheapestLagAndTheShorterOnTies)
{
    const auto x = periodic (60, 1000);
    const auto choice = find_period (x.data(), 1000, 0, 40, 100, 0);
    EXPECT_EQ (choice.lag, 60);
    EXPECT_EQ (choice.cost, 0.0);

    const std::vector<float> flat (1000, 0.25f);
    EXPECT_EQ (find_period (flat.data(), 1000, 0, 40, 100, 0).lag, 40);

    const auto none = find_period (x.data(), 1000, 0, 100, 40, 0);
    EXPECT_EQ (none.lag, -1);
    EXPECT_EQ (none.cost, -1.0);
}

TEST (PeriodSearch, MarksOfAPeriodicSignalFallOnItsCycles)
{
    struct Case
    {
        int period;
        // The smallest multiple of the period inside the first candidate
        // range (1024 .. 2048) that reaches total cost 0.
        int spacing;
    };
    const Case cases[] = { { 100, 1100 }, { 70, 1050 }, { 64, 1024 }, { 300, 1200 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.period);
        // The last searched cycle compares with the one after it; past the
        // end the signal is 0, so the length is a whole number of spacings.
        const int n = 10 * c.spacing;
        const auto x = periodic (c.period, n);
        const auto marks = pitch_marks (x.data(), n, analysis_candidates);
        ASSERT_GE (marks.size(), 3);
        EXPECT_EQ (marks[0], 0);
        for (int i = 1; i < marks.size(); ++i)
            EXPECT_EQ (marks[i] - marks[i - 1], c.spacing) << i;
        // Searched while a whole longest lag fits, then one more cycle.
        const int searched = marks.size() - 2;
        EXPECT_LT (2048 + marks[searched - 1], n);
        EXPECT_GE (2048 + marks[searched], n);
    }

    // One candidate only: the marks follow the true period.
    const auto x = periodic (100, 4000);
    const auto only = pitch_marks_for_period (x.data(), 4000, 64, 128);
    EXPECT_EQ (only.total_cost, 0.0);
    for (int i = 1; i < only.marks.size(); ++i)
        EXPECT_EQ (only.marks[i], 100 * i);
}

TEST (PeriodSearch, ShortOrDegenerateSignalsGiveTheSingleMark)
{
    const auto x = periodic (100, 2000);
    struct Case
    {
        int n;
        juce::Array<int> candidates;
    };
    const Case cases[] = {
        { 2000, analysis_candidates },   // shorter than 2 × 1024: no search
        { 0, analysis_candidates },
        { 2000, { 0 } },                 // a lag of 0 would never advance
        { 2000, { -7 } },
        { 2000, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.n);
        const auto marks = pitch_marks (x.data(), c.n, c.candidates);
        ASSERT_EQ (marks.size(), 1);
        EXPECT_EQ (marks[0], 0);
    }
}

TEST (PsolaIndex, FindsTheMarksAroundAPosition)
{
    PsolaIndex index ({ 0, 100, 200, 300 }, 400);
    EXPECT_EQ (index.get_median_period(), 100.0f);
    EXPECT_EQ (index.get_block_marks(), juce::Array<int> ({ 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3 }));

    struct Case
    {
        float position;
        std::array<int, 3> marks;
    };
    const Case cases[] = {
        { 0.0f, { 0, 100, 200 } },
        { 0.5f, { 100, 200, 300 } },
        { 0.9f, { 100, 200, 300 } },  // the last usable triple
        { -0.5f, { 100, 200, 300 } },
        { -0.75f, { 0, 100, 200 } },
        { 5.0f, { 0, 100, 200 } },    // beyond the blocks
        { std::nanf (""), { 0, 100, 200 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (index.marks_at (c.position), c.marks) << c.position;
}

TEST (PsolaIndex, MedianAndMissingMarks)
{
    struct Case
    {
        juce::Array<int> marks;
        float median;
        std::array<int, 3> at_half;
    };
    const Case cases[] = {
        { { 0, 10, 30, 60, 100 }, 30.0f, { 10, 30, 60 } },  // upper median of 10, 20, 30, 40
        { { 0, 50, 60 }, 50.0f, { 0, 50, 60 } },
        { { 0, 100 }, 100.0f, { 0, 0, 100 } },
        { { 0 }, 0.0f, { 0, 0, 0 } },
        { {}, 0.0f, { 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.marks.size());
        PsolaIndex index (c.marks, 100);
        EXPECT_EQ (index.get_median_period(), c.median);
        EXPECT_EQ (index.marks_at (0.5f), c.at_half);
    }
    PsolaIndex empty ({ 0, 10 }, 0);
    EXPECT_EQ (empty.marks_at (0.5f), (std::array<int, 3> { 0, 0, 10 }));
}

} // namespace
} // namespace vlmk
