/*
 * Walks a signal one pitch cycle at a time and condenses the resulting marks into a lookup table
 * for playback. pitch_marks tries each candidate in turn through pitch_marks_for_period, which
 * asks find_period for the cheapest lag at the current mark, steps on by that lag and passes it to
 * the next search as `previous`. That chaining makes sudden changes of period expensive.
 * PsolaIndex then does its sorting and table filling in the constructor, so that marks_at only has
 * to read.
 */
#include "samples/psola_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vlmk {

namespace {

inline float sample_at (const float* x, int n, juce::int64 i) noexcept
{
    return i >= 0 && i < n ? x[i] : 0.0f;
}

} // namespace

double period_cost (const float* x, int n, int start, int lag, int previous) noexcept
{
    if (lag <= 0)
        return 0.0;
    double c = 0.0;
    // The sum is 64-bit because start + 2 * lag can exceed an int. Once it holds, both stretches
    // of `lag` samples can be read without a bounds check.
    if (start >= 0 && (juce::int64) start + 2 * (juce::int64) lag <= n)
    {
        // Inside the signal: four running sums side by side, so the
        // additions do not wait on each other.
        const float* a = x + start;
        const float* b = a + lag;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int k = 0;
        for (; k + 4 <= lag; k += 4)
        {
            s0 += (double) std::abs (a[k] - b[k]);
            s1 += (double) std::abs (a[k + 1] - b[k + 1]);
            s2 += (double) std::abs (a[k + 2] - b[k + 2]);
            s3 += (double) std::abs (a[k + 3] - b[k + 3]);
        }
        for (; k < lag; ++k)
            s0 += (double) std::abs (a[k] - b[k]);
        c = (s0 + s1) + (s2 + s3);
    }
    else
    {
        for (juce::int64 k = 0; k < lag; ++k)
            c += (double) std::abs (sample_at (x, n, start + k) - sample_at (x, n, start + k + lag));
    }
    if (previous > 0)
    {
        // The ratio is symmetric, so halving and doubling cost the same: from 100 to either 50 or
        // 200, r is 2 and the cost grows 16-fold. A sum of 0 stays 0 whatever the jump.
        const float r = (float) juce::jmax (previous, lag) / (float) juce::jmin (previous, lag);
        c *= (double) (r * r * r * r);
    }
    return c;
}

PeriodChoice find_period (const float* x, int n, int start, int shortest, int longest, int previous) noexcept
{
    PeriodChoice best;
    for (int d = shortest; d <= longest; ++d)
    {
        const double c = period_cost (x, n, start, d, previous);
        if (best.lag < 0 || c < best.cost)
            best = { d, c };
        // Incrementing d past the largest int would overflow, so the loop leaves before its own
        // test could see it.
        if (d == std::numeric_limits<int>::max())
            break;
    }
    return best;
}

PitchMarks pitch_marks_for_period (const float* x, int n, int shortest, int longest, const SearchControl* control,
                                   double done, double share)
{
    PitchMarks result;
    result.marks.add (0);
    juce::int64 s = 0;
    int q = 0;
    // A lag of 0 or less would never move on.
    if (shortest >= 1 && longest >= shortest)
    {
        // Each step is at most `longest`, so s stays below n and the casts to int hold.
        while ((juce::int64) longest + s < n)
        {
            if (control != nullptr)
            {
                if (control->should_stop && control->should_stop())
                {
                    result.stopped = true;
                    return result;
                }
                if (control->progress)
                    control->progress (done + share * (double) s / (double) n);
            }
            const auto choice = find_period (x, n, (int) s, shortest, longest, q);
            q = choice.lag;
            s += choice.lag;
            result.total_cost += choice.cost;
            result.marks.add ((int) s);
        }
    }
    // Closes the last cycle with its own length again: steps of 300 give 0, 300, 600 and then 900.
    // If the loop never ran, q and the last mark are both 0 and the single mark 0 stays alone.
    if ((juce::int64) q + result.marks.getLast() != 0)
        result.marks.add (result.marks.getLast() + q);
    return result;
}

juce::Array<int> pitch_marks (const float* x, int n, const juce::Array<int>& candidates, const SearchControl* control)
{
    // The work of a candidate grows with its lag range: its share of the progress.
    double total_work = 0.0;
    for (int p : candidates)
        total_work += std::max (1.0, (double) p);
    double done = 0.0;

    PitchMarks best;
    bool have = false;
    for (int p : candidates)
    {
        const double share = std::max (1.0, (double) p) / total_work;
        // Doubled as a double and clamped, since 2 * p could overflow an int.
        auto marks = pitch_marks_for_period (x, n, p, (int) juce::jlimit (0.0, (double) std::numeric_limits<int>::max(), 2.0 * p),
                                             control, done, share);
        done += share;
        if (marks.stopped)
            return {};
        if (! have || marks.total_cost < best.total_cost)
        {
            best = std::move (marks);
            have = true;
        }
    }
    // With no candidates the result is the single mark 0, which keeps it distinct from the empty
    // array of a stopped search.
    if (! have)
        best.marks.add (0);
    return best.marks;
}

PsolaIndex::PsolaIndex (const juce::Array<int>& marks_, int length_)
    : marks (marks_), length (juce::jmax (0, length_))
{
    int current = 0;
    block_marks.ensureStorageAllocated ((length + 31) >> block_shift);
    for (juce::int64 b = 0; b < length; b += 32)
    {
        // Moves on by at most one mark per block, so the table relies on marks at least 32 samples
        // apart. With marks 0, 100, 200 the block at 96 holds 0, the one at 128 holds 1 and the
        // one at 224 holds 2.
        if (current + 1 < marks.size() && b >= marks[current + 1])
            ++current;
        block_marks.add (current);
    }

    std::vector<float> distances;
    for (int i = 1; i < marks.size(); ++i)
        distances.push_back ((float) marks[i] - (float) marks[i - 1]);
    if (! distances.empty())
    {
        // For an even count this is the upper of the two middle values: 100, 110, 120, 130 gives
        // 120.
        const auto rank = distances.begin() + (std::ptrdiff_t) (distances.size() / 2);
        std::nth_element (distances.begin(), rank, distances.end());
        median_period = *rank;
    }
}

std::array<int, 3> PsolaIndex::marks_at (float p) const noexcept
{
    if (! std::isfinite (p))
        p = 0.0f;
    if (p < 0.0f)
        p += 1.0f;
    const auto scaled = (juce::int64) ((double) length * (double) p);
    const auto block = scaled >> block_shift;
    int i = block >= 0 && block < block_marks.size() ? block_marks.getUnchecked ((int) block) : 0;
    // Keeps the triple inside the array near the end. With fewer than three marks i turns negative
    // and the missing ones read as 0: marks 0, 300 give { 0, 0, 300 }.
    i = juce::jmin (i, marks.size() - 3);
    auto mark = [this] (int k) { return k >= 0 && k < marks.size() ? marks.getUnchecked (k) : 0; };
    return { mark (i), mark (i + 1), mark (i + 2) };
}

} // namespace vlmk
