/*
 * Builds windows, sums, peak lists, paddings and sort orders from juce arrays, with no state kept
 * between calls. Both windows come from one generator that hands a half-turn sine to a shape
 * function. Both sorts start from the same list 0, 1, 2 ... and reorder those indices, so the
 * values themselves never move. Loops that use unchecked access take their bounds from the array
 * sizes beforehand.
 */
#include "dsp/array_helpers.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vlmk {

namespace {

// The angle is the float product i / n * pi, as the windows are specified.
template <typename Shape>
juce::Array<float> make_window (int n, Shape shape)
{
    juce::Array<float> w;
    if (n <= 0)
        return w;
    w.resize (n);
    // Dividing by n rather than n - 1 leaves the closing zero out: for n = 4 the sines are 0,
    // 0.71, 1, 0.71 and the Hann values 0, 0.5, 1, 0.5.
    for (int i = 0; i < n; ++i)
        w.setUnchecked (i, shape (std::sin ((float) i / (float) n * 3.1415927f)));
    return w;
}

} // namespace

juce::Array<float> make_hann_window (int n)
{
    return make_window (n, [] (float s) { return s * s; });
}

juce::Array<float> make_sine_window (int n, float gain)
{
    return make_window (n, [gain] (float s) { return gain * s; });
}

float sum_floats (const juce::Array<float>& values)
{
    const int n = values.size();
    const float* v = values.begin();
    float s = 0.0f;
    int i = 0;
    // The additions run left to right, so they round as a one-by-one loop does; grouping the four
    // values first could change the last bits.
    for (; i + 4 <= n; i += 4)
        s = s + v[i] + v[i + 1] + v[i + 2] + v[i + 3];
    for (; i < n; ++i)
        s += v[i];
    return s;
}

juce::Array<int> find_peak_indices (const juce::Array<float>& values)
{
    juce::Array<int> peaks;
    const int n = values.size();
    int l = 1;
    while (l <= n - 2)
    {
        if (! (values[l - 1] < values[l]))
        {
            ++l;
            continue;
        }
        // Walks to the end of a plateau that starts at l. For 0 2 2 2 1, l = 1 and m stops at 4,
        // so the peak is (1 + 4 - 1) / 2 = 2; an even plateau gives the left of its two middles.
        int m = l + 1;
        while (m < n - 1 && values[m] == values[l])
            ++m;
        if (values[m] < values[l])
        {
            peaks.add ((l + m - 1) / 2);
            // The value at m has a higher left neighbour and cannot be a peak, so the search
            // resumes one past it.
            l = m + 1;
        }
        else
        {
            ++l;
        }
    }
    return peaks;
}

juce::Array<float> pad_floats (const juce::Array<float>& values, int k)
{
    k = std::max (0, k);
    juce::Array<float> result;
    result.insertMultiple (0, 0.0f, k);
    result.addArray (values);
    // An insert index of -1 appends in JUCE.
    result.insertMultiple (-1, 0.0f, k);
    return result;
}

juce::Array<int> pad_ints_at_end (const juce::Array<int>& values, int k)
{
    auto result = values;
    result.insertMultiple (-1, 0, std::max (0, k));
    return result;
}

juce::Array<float> add_floats (const juce::Array<float>& a, const juce::Array<float>& b)
{
    const int n = std::min (a.size(), b.size());
    juce::Array<float> result;
    result.resize (n);
    for (int i = 0; i < n; ++i)
        result.setUnchecked (i, a.getUnchecked (i) + b.getUnchecked (i));
    return result;
}

namespace {

juce::Array<int> indices_of (const juce::Array<float>& values)
{
    juce::Array<int> order;
    order.resize (values.size());
    std::iota (order.begin(), order.end(), 0);
    return order;
}

} // namespace

juce::Array<int> argsort_ascending (const juce::Array<float>& values)
{
    auto order = indices_of (values);
    std::stable_sort (order.begin(), order.end(),
                      [&] (int a, int b) { return values.getUnchecked (a) < values.getUnchecked (b); });
    return order;
}

juce::Array<int> argsort_descending (const juce::Array<float>& values)
{
    auto order = indices_of (values);
    // Unlike the ascending sort this one is not stable, so equal values may come out in any order.
    std::sort (order.begin(), order.end(),
               [&] (int a, int b) { return values.getUnchecked (a) > values.getUnchecked (b); });
    return order;
}

float float_distance (const juce::Array<float>& a, const juce::Array<float>& b)
{
    float sum = 0.0f;
    for (int i = 0; i < a.size(); ++i)
    {
        // Values of b beyond the length of a are ignored, so swapping the arguments can change the
        // result.
        const float d = a.getUnchecked (i) - (i < b.size() ? b.getUnchecked (i) : 0.0f);
        sum += d * d;
    }
    return std::sqrt (sum);
}

void normalise_peak (juce::Array<float>& values)
{
    if (values.isEmpty())
        return;
    const auto [lo, hi] = std::minmax_element (values.begin(), values.end());
    const float peak = std::max (std::abs (*lo), std::abs (*hi));
    // An all-zero array stays as it is instead of being divided by 0.
    if (! (peak > 0.0f))
        return;
    for (auto& v : values)
        v /= peak;
}

} // namespace vlmk
