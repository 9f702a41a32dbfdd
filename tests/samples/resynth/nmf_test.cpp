// The factorisation V ≈ W · H of the re-synthesis job and the fixed form its
// factors are put into.
#include "samples/resynth/decomposer.h"

#include "resynth_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vlmk {
namespace {

// A non-negative V = W0 · H0 of four harmonic layers plus noise, drawn from
// a generator of the test's own.
NmfMatrix planted_spectrogram (int rows, int cols, float noise)
{
    // The fixed seed makes each call with the same arguments return the same matrix, so separate
    // runs can be compared with each other.
    std::uint32_t state = 12345;
    const auto next = [&]
    {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so dividing by 2^24
        // gives a value in [0, 1) that never rounds up to 1.
        return (float) (state >> 8) / 16777216.0f;
    };
    NmfMatrix W0 = NmfMatrix::Zero (rows, 4), H0 (4, cols);
    // Layer k gets peaks of height 1/h at the multiples of bin k + 2. With 12 rows, layer 3 has 1
    // in row 5 and 0.5 in row 10; h = 3 would be row 15 and ends the loop.
    for (int k = 0; k < 4; ++k)
        for (int h = 1; (k + 2) * h < rows; ++h)
            W0 ((k + 2) * h, k) = 1.0f / (float) h;
    for (int i = 0; i < H0.size(); ++i)
        H0.data()[i] = next();
    NmfMatrix V = W0 * H0;
    // The noise is added as values of zero or more, so V stays non-negative. With noise 0, V
    // remains an exact product of four layers.
    for (int i = 0; i < V.size(); ++i)
        V.data()[i] += noise * next();
    return V;
}

// The Frobenius norm of the error, in the units of V.
float residual (const NmfMatrix& V, const NmfMatrix& W, const NmfMatrix& H) { return std::sqrt ((V - W * H).squaredNorm()); }

struct Factors
{
    NmfMatrix W, H;
    bool ok = false;
    std::vector<double> progress;
};

// Each call uses a new Decomposer, so no state passes from one run to the next. A negative
// tolerance is how the tests get exactly the requested number of iterations.
Factors factorise_with (const NmfMatrix& V, int iterations, float tolerance = 1e-8f, std::function<bool()> abort = {})
{
    Decomposer job (nullptr);
    job.max_iterations = iterations;
    job.tolerance = tolerance;
    job.aborted_hook = std::move (abort);
    Factors f;
    job.progress_hook = [&f] (double p) { f.progress.push_back (p); };
    // Eigen's resize leaves the coefficients uninitialised. The factors must therefore take their
    // start values inside factorise, or the repeat and start-value tests could not hold.
    f.W.resize (V.rows(), 4);
    f.H.resize (4, V.cols());
    f.ok = job.factorise (f.W, f.H, V);
    return f;
}

TEST (Factorisation, ErrorNeverGrowsFromOneIterationToTheNext)
{
    struct Case
    {
        const char* name;
        int rows, cols;
        float noise;
    };
    const Case cases[] = {
        { "exact four layers", 48, 30, 0.0f },
        { "with noise", 40, 25, 0.3f },
        { "more frames than bins", 12, 60, 0.1f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto V = planted_spectrogram (c.rows, c.cols, c.noise);
        // The start is fixed, so a run of k iterations shows the state after k.
        float previous = std::numeric_limits<float>::max();
        // Each k starts again from the beginning, so one case costs 1 + 2 + ... + 80 = 3240
        // iterations before the long run.
        for (int k = 1; k <= 80; ++k)
        {
            const auto f = factorise_with (V, k, -1.0f);
            const float e = residual (V, f.W, f.H);
            // The factor 1 + 1e-5 leaves room for float rounding near convergence. At k = 1 the
            // bound overflows to infinity, so any finite first error passes.
            EXPECT_LE (e, previous * (1.0f + 1e-5f)) << "iteration " << k;
            previous = e;
        }
        const auto f = factorise_with (V, 2000);
        EXPECT_LT (residual (V, f.W, f.H), previous);
        // Only a V without noise is exactly a product of four non-negative layers, so only there
        // can the error be required to fall under 2 % of the norm of V.
        if (c.noise == 0.0f)
        {
            EXPECT_LT (residual (V, f.W, f.H), 0.02f * std::sqrt (V.squaredNorm()));
        }
    }
}

TEST (Factorisation, ReRunsGiveBitIdenticalFactors)
{
    const auto V = planted_spectrogram (64, 40, 0.2f);
    const auto a = factorise_with (V, 300);
    const auto b = factorise_with (V, 300);
    ASSERT_TRUE (a.ok && b.ok);
    // The bytes are compared because == would accept 0.0 against -0.0. Both runs size their
    // factors from the same V, so the byte count fits both buffers.
    EXPECT_EQ (std::memcmp (a.W.data(), b.W.data(), sizeof (float) * (size_t) a.W.size()), 0);
    EXPECT_EQ (std::memcmp (a.H.data(), b.H.data(), sizeof (float) * (size_t) a.H.size()), 0);
}

TEST (Factorisation, StartsFromTheDrand48SequenceOfItsFixedState)
{
    // Zero iterations leave H at its start values: the 48-bit sequence from
    // 0x142B71B28BF4, upper 32 bits as a fraction, mapped to |2u - 1| + 1e-5.
    const NmfMatrix V = NmfMatrix::Constant (5, 7, 1.0f);
    const auto f = factorise_with (V, 0);
    ASSERT_TRUE (f.ok);
    std::uint64_t s = 0x142B71B28BF4ULL;
    for (int i = 0; i < f.H.size(); ++i)
    {
        // The unsigned product wraps modulo 2^64, which leaves the low 48 bits correct; the mask
        // then reduces the state modulo 2^48.
        s = (s * 25214903917ULL + 11ULL) & ((1ULL << 48) - 1);
        const double u = (double) (s >> 16) / 4294967296.0;
        // The cap keeps 2u - 1 just under 1. For example, u = 0.25 gives |-0.5| + 1e-5 = 0.50001,
        // and u = 0.5 gives the smallest start value, 1e-5, so no activation starts at zero.
        const float expected = std::abs ((float) (2.0 * std::min (u, 0.99999988) - 1.0)) + 1e-5f;
        // Equality is exact, so the double and float steps above must keep their order. Eigen
        // stores columns first, so the sequence fills H column by column: i = 0 to 3 is the first
        // frame.
        EXPECT_EQ (f.H.data()[i], expected) << i;
    }
    // W takes nothing from the sequence: each of its elements starts at the same small constant.
    EXPECT_TRUE ((f.W.array() == 1e-5f).all());
}

TEST (Factorisation, ZeroInputGoesToZeroAndStopsAfterTwelveIterations)
{
    const NmfMatrix V = NmfMatrix::Zero (16, 9);
    const auto f = factorise_with (V, 2000);
    EXPECT_TRUE (f.ok);
    // The default tolerance ends this run long before the 2000 iterations allowed; progress is
    // reported once for each iteration begun.
    EXPECT_EQ (f.progress.size(), 12u);
    // Comparing with exact zero also rules out NaN, which a 0 / 0 in an update would leave behind.
    EXPECT_TRUE ((f.W.array() == 0.0f).all());
    EXPECT_TRUE ((f.H.array() == 0.0f).all());
}

TEST (Factorisation, ProgressStaysBelowOneAndCancelKeepsTheLastFinishedIteration)
{
    const auto V = planted_spectrogram (10, 8, 0.5f);
    const auto full = factorise_with (V, 2000, -1.0f);
    ASSERT_EQ (full.progress.size(), 2000u);
    EXPECT_EQ (full.progress.front(), 0.0);
    // The last iteration has index 1999 and the divisor is the limit plus 15, so the factorisation
    // ends at about 0.992 and does not report 1 itself.
    EXPECT_DOUBLE_EQ (full.progress.back(), 1999.0 / 2015.0);
    for (size_t i = 1; i < full.progress.size(); ++i)
        EXPECT_GT (full.progress[i], full.progress[i - 1]);

    test::CapturedLog log;
    int asked = 0;
    // The hook answers false five times and true the sixth time. Six progress values but only five
    // finished iterations show that an iteration reports its progress before it asks whether to
    // stop.
    const auto cancelled = factorise_with (V, 2000, -1.0f, [&] { return ++asked > 5; });
    EXPECT_FALSE (cancelled.ok);
    EXPECT_EQ (cancelled.progress.size(), 6u);
    // An uninterrupted run limited to five iterations is the reference; exact equality shows that
    // the cancelled sixth left no partial update in either factor.
    const auto five = factorise_with (V, 5, -1.0f);
    EXPECT_EQ (cancelled.W, five.W);
    EXPECT_EQ (cancelled.H, five.H);
    EXPECT_TRUE (log.has ("Re-synthesizer has been aborted."));
}

TEST (Factorisation, LogsItsShapeAndEveryFiftiethIteration)
{
    test::CapturedLog log;
    const int instance = 7;
    Decomposer job (&instance);
    job.tolerance = -1.0f;
    // Iterations count from 0, so 101 is the smallest limit that still reaches the line for
    // iteration 100.
    job.max_iterations = 101;
    const auto V = planted_spectrogram (20, 11, 0.1f);
    NmfMatrix W (20, 4), H (4, 11);
    ASSERT_TRUE (job.factorise (W, H, V));

    // b and c are the row count of V and the number of layers. f is not the column count, which is
    // 11 here.
    EXPECT_TRUE (log.has ("Re-synthesize:  f=512  b=20  c=4"));
    juce::StringArray iterations;
    // Only the iteration lines contain a colon, a space and a tab; the text before it is the
    // iteration number padded to three digits.
    for (auto& t : log.texts())
        if (t.contains (": \t"))
            iterations.add (t.upToFirstOccurrenceOf (": \t", false, false));
    EXPECT_EQ (iterations, juce::StringArray ({ "000", "050", "100" }));
    // Iteration 0 compares with -1: its change is (e + 1) / e.
    for (auto& t : log.texts())
        if (t.startsWith ("000: \t"))
        {
            const auto rest = t.fromFirstOccurrenceOf (": \t", false, false);
            const auto e_text = rest.upToFirstOccurrenceOf ("\t   ", false, false);
            const auto c_text = rest.fromFirstOccurrenceOf ("\t   ", false, false);
            ASSERT_FALSE (c_text.isEmpty());
            const double e = e_text.getDoubleValue();
            // With a previous error of -1, an error of e = 4 gives (4 + 1) / 4 = 1.25. The
            // tolerance is relative because the size of e depends on V.
            EXPECT_NEAR (c_text.getDoubleValue(), (e + 1.0) / e, 1e-3 * (e + 1.0) / e);
        }
}

TEST (FactorForm, NormalisingKeepsTheProductAndScalesSpectraAndActivations)
{
    struct Case
    {
        const char* name;
        std::vector<float> w;   // 3 x 4, column-major
        std::vector<float> h;   // 4 x 2, column-major
        int small_column;       // sums to at most 1e-5, or -1
    };
    // In the first case the columns of W sum to 6, 12, 0.5 and 11. Moving these sums into the rows
    // of H makes its largest value 11 * 8 = 88, so H is divided by 88 and each spectrum then sums
    // to 88. In the second case layer 1 sums to only 3e-6 and is not normalised; the largest
    // activation is 5 * 8 = 40.
    const Case cases[] = {
        { "all positive", { 1, 2, 3, 4, 4, 4, 0.5f, 0, 0, 9, 1, 1 }, { 1, 2, 3, 4, 0.5f, 0.25f, 2, 8 }, -1 },
        { "a column summing to under 1e-5", { 1, 2, 3, 1e-6f, 2e-6f, 0, 1, 1, 1, 5, 0, 0 }, { 1, 2, 3, 4, 5, 6, 7, 8 }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NmfMatrix W = Eigen::Map<const NmfMatrix> (c.w.data(), 3, 4);
        NmfMatrix H = Eigen::Map<const NmfMatrix> (c.h.data(), 4, 2);
        const NmfMatrix W0 = W;
        const NmfMatrix product = W * H;
        // Both factors change in place, so the product and the original W are copied before this
        // call.
        normalise_factors (W, H);
        EXPECT_TRUE ((W * H).isApprox (product, 1e-5f));
        EXPECT_FLOAT_EQ (H.maxCoeff(), 1.0f);
        // Every normalised spectrum sums to the one scale that H was divided by.
        const float scale = W.col (0).sum();
        // The small column is only multiplied by the common scale. Its row of H was divided by
        // that scale, so its share of the product is kept as well.
        for (int k = 0; k < 4; ++k)
            if (k == c.small_column)
                EXPECT_TRUE (W.col (k).isApprox (W0.col (k) * scale, 1e-5f));
            else
                EXPECT_NEAR (W.col (k).sum(), scale, scale * 1e-5f);
    }

    // Without a positive activation only the spectra are scaled to sum 1.
    NmfMatrix W = NmfMatrix::Constant (3, 4, 2.0f), H = NmfMatrix::Zero (4, 2);
    // Each column sums to 6 and becomes three values of 1/3. H has a maximum of zero, so dividing
    // by it would give NaN.
    normalise_factors (W, H);
    EXPECT_TRUE (H.isZero());
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ (W.col (k).sum(), 1.0f);
}

TEST (FactorForm, SortingOrdersLayersByTheirStrongestBin)
{
    struct Case
    {
        const char* name;
        std::vector<float> w;              // 4 x 4, column-major
        std::vector<int> expected_order;   // source layer of each result layer
    };
    // The columns of the first case peak in rows 3, 0, 2 and 1, so ascending rows give the source
    // layers 1, 3, 2, 0. In the third case layer 0 has 4 in rows 1 and 3; counting row 3 would
    // place it behind layers 1 and 3.
    const Case cases[] = {
        { "strongest rows 3, 0, 2, 1", { 0, 1, 2, 9, 7, 1, 0, 0, 0, 1, 5, 2, 0, 8, 1, 0 }, { 1, 3, 2, 0 } },
        { "equal rows keep layer order", { 0, 5, 0, 0, 0, 5, 0, 0, 9, 0, 0, 0, 0, 0, 0, 1 }, { 2, 0, 1, 3 } },
        { "first of equal maxima in a column wins", { 0, 4, 0, 4, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 2, 0 }, { 0, 1, 3, 2 } },
        { "a column without a positive element comes first", { 0, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 3 }, { 1, 2, 0, 3 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NmfMatrix W = Eigen::Map<const NmfMatrix> (c.w.data(), 4, 4);
        NmfMatrix H (4, 3);
        // The rows of H hold 1, 11, 21 and 31, so each activation row shows which layer it came
        // from and must move together with its spectrum.
        for (int k = 0; k < 4; ++k)
            H.row (k).setConstant ((float) (10 * k + 1));
        const NmfMatrix W0 = W, H0 = H;
        sort_components (W, H);
        for (int j = 0; j < 4; ++j)
        {
            // Sorting only moves values, so the comparison needs no tolerance.
            EXPECT_EQ (W.col (j), W0.col (c.expected_order[(size_t) j])) << j;
            EXPECT_EQ (H.row (j), H0.row (c.expected_order[(size_t) j])) << j;
        }
    }
}

TEST (FactorForm, TheBuiltInMatrixTestPassesInBothPrecisions)
{
    juce::UnitTest* test = nullptr;
    for (auto* t : juce::UnitTest::getAllTests())
        if (t->getName() == "EigenTest")
            test = t;
    // This must stop the test, because the lines below use the pointer.
    ASSERT_NE (test, nullptr);
    EXPECT_EQ (test->getCategory(), "vlmk");

    juce::UnitTestRunner runner;
    // A failed expectation is then counted in the results and does not trigger JUCE's debug
    // assertion.
    runner.setAssertOnFailure (false);
    runner.runTests ({ test });
    juce::StringArray cases;
    for (int i = 0; i < runner.getNumResults(); ++i)
    {
        cases.add (runner.getResult (i)->subcategoryName);
        EXPECT_EQ (runner.getResult (i)->failures, 0) << runner.getResult (i)->subcategoryName;
        // A case without a single check would also show zero failures, so at least one pass is
        // required.
        EXPECT_GT (runner.getResult (i)->passes, 0);
    }
    EXPECT_EQ (cases, juce::StringArray ({ "EigenTest - double", "EigenTest - float" }));
}

} // namespace
} // namespace vlmk
