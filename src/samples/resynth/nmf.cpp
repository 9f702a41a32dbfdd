// The factorisation V ≈ W · H of the re-synthesis job and the two steps that
// put its factors into a fixed form.
#include "samples/resynth/decomposer.h"

#include "core/to_string.h"
#include "dsp/primitives/lcg48.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vlmk {

namespace {

// Start value of every element of W, also added to H's random start and to both update
// denominators. The updates only multiply, so an element that started at exactly zero could never
// move again.
constexpr float nmf_epsilon = 1e-5f;
// The start state of H's generator: every factorisation starts alike.
constexpr std::int64_t h_start_state = 0x142B71B28BF4LL;

} // namespace

bool Decomposer::factorise (NmfMatrix& W, NmfMatrix& H, const NmfMatrix& V) const
{
    const float eps = nmf_epsilon;
    W.setConstant (eps);

    // Uniform values in -1 .. 1 drawn in storage order, then made positive.
    Lcg48 generator (h_start_state);
    float* h = H.data();
    for (Eigen::Index i = 0; i < H.size(); ++i)
    {
        // The unsigned cast maps negative draws to the upper half of the range: -1 becomes
        // 4294967295, u is capped at 0.99999988 and h[i] comes out just under 1.
        const double u = (double) (std::uint32_t) generator.next_int() * (1.0 / 4294967296.0);
        h[i] = (float) (2.0 * std::min (u, 0.99999988) - 1.0);
    }
    H = H.cwiseAbs().array() + eps;

    log ("Re-synthesize:  f=" + juce::String (frame_count) + "  b=" + juce::String ((int) W.rows()) + "  c="
         + juce::String ((int) W.cols()));

    NmfMatrix R = W * H;
    NmfMatrix numerator_w (W.rows(), W.cols()), denominator_w (W.rows(), W.cols());
    NmfMatrix numerator_h (H.rows(), H.cols()), denominator_h (H.rows(), H.cols());
    NmfMatrix gram (W.cols(), W.cols()), gram_h (H.rows(), H.rows());
    float prev = -1.0f;

    for (int i = 0; i < max_iterations; ++i)
    {
        // The 15 extra steps keep this value below 1 for the whole loop; with 185 iterations the
        // last pass reports 184 / 200 = 0.92.
        set_progress ((double) i / (double) (max_iterations + 15));
        if (is_aborted())
        {
            log ("Re-synthesizer has been aborted.");
            return false;
        }

        // R · Hᵀ as W · (H · Hᵀ): a 4 × 4 product in place of one over every frame.
        numerator_w.noalias() = V * H.transpose();
        // noalias writes straight into the target, which is correct only because no target appears
        // in its own product.
        gram_h.noalias() = H * H.transpose();
        denominator_w.noalias() = W * gram_h;
        W.array() *= numerator_w.array() / (denominator_w.array() + eps);

        // H's update works with the W just changed above, so these products cannot be formed
        // before that step.
        numerator_h.noalias() = W.transpose() * V;
        gram.noalias() = W.transpose() * W;
        denominator_h.noalias() = gram * H;
        H.array() *= numerator_h.array() / (denominator_h.array() + eps);

        R.noalias() = W * H;

        const float e = V.size() == 0 ? 0.0f : std::sqrt ((V - R).squaredNorm());
        // Relative change of the error in either direction: from 10.1 to 10 it is 0.01. A perfect
        // fit or an empty V gives 0.
        const float c = e > 0.0f ? std::abs (e - prev) / e : 0.0f;
        if (i % 50 == 0)
            log (zero_padded (i, 3) + ": \t" + juce::String (e) + "\t   " + juce::String (c));
        if (i > 10 && c < tolerance)
            return true;
        prev = e;
    }
    // Running out of iterations still counts as success; false means aborted, with W and H left
    // partly updated.
    return true;
}

// Rescales the factors without changing W · H: each column of W is brought to sum 1, then the
// largest element of H to 1. Column (1, 3) with row (2, 5) becomes (0.25, 0.75) with (8, 20), then
// (5, 15) with (0.4, 1), so the final columns of W no longer sum to 1.
void normalise_factors (NmfMatrix& W, NmfMatrix& H)
{
    for (Eigen::Index k = 0; k < W.cols(); ++k)
    {
        const float s = W.col (k).sum();
        if (s > 1e-5f)
        {
            W.col (k) /= s;
            H.row (k) *= s;
        }
    }
    // maxCoeff needs at least one element.
    if (H.size() == 0)
        return;
    const float m = H.maxCoeff();
    if (m > 0.0f)
    {
        H /= m;
        W *= m;
    }
}

// Orders the layers by the row of their strongest element, equal rows by old layer index. A column
// without a positive element keeps row -1 and comes first.
void sort_components (NmfMatrix& W, NmfMatrix& H)
{
    std::vector<std::pair<int, int>> order;   // (row of the strongest element, layer)
    for (Eigen::Index k = 0; k < W.cols(); ++k)
    {
        int best_row = -1;
        float best = 0.0f;
        for (Eigen::Index r = 0; r < W.rows(); ++r)
            if (W (r, k) > best)
            {
                best = W (r, k);
                best_row = (int) r;
            }
        order.emplace_back (best_row, (int) k);
    }
    std::sort (order.begin(), order.end());

    // Full copies, because the loop overwrites columns and rows that later steps still read.
    const NmfMatrix w = W, h = H;
    for (size_t j = 0; j < order.size(); ++j)
    {
        W.col ((Eigen::Index) j) = w.col (order[j].second);
        H.row ((Eigen::Index) j) = h.row (order[j].second);
    }
}

// The dense matrix type keeps column-major element access in both precisions.
class EigenTest : public juce::UnitTest
{
public:
    EigenTest() : juce::UnitTest ("EigenTest", "vlmk") {}

    void runTest() override
    {
        check<Eigen::MatrixXd> ("EigenTest - double");
        check<Eigen::MatrixXf> ("EigenTest - float");
    }

private:
    template <typename Matrix>
    void check (const juce::String& name)
    {
        beginTest (name);
        Matrix m (2, 2);
        m (0, 0) = 3;
        m (1, 0) = 2.5;
        m (0, 1) = -1;
        m (1, 1) = m (1, 0) + m (0, 1);
        expectEquals ((double) m (0, 0), 3.0);
        expectEquals ((double) m (1, 0), 2.5);
        expectEquals ((double) m (0, 1), -1.0);
        expectEquals ((double) m (1, 1), 1.5);
        // Row-major storage would give -1 here.
        expectEquals ((double) m.data()[1], 2.5, "column-major storage");
    }
};

static EigenTest eigen_test;

} // namespace vlmk
