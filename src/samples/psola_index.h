#pragma once
// Pitch marks and their playback index.
//
// The period search cuts a signal into pitch periods: each mark is where a
// cycle starts, each cycle's length chosen by the average-magnitude
// difference of the signal with itself (an analysis-thread job; quadratic in
// the lag range). A PsolaIndex is the playback view of the marks: the three
// marks around any play position in constant time, and the median cycle.
//
//     auto marks = pitch_marks (x, n, { 1024, 768, 512, 384, 256, 192, 128, 96, 64 });
//     PsolaIndex index (marks, n);                  // off the audio thread
//     auto around = index.marks_at (0.25f);         // audio thread
//
// Samples beyond the end of the signal count as 0.

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

namespace vlmk {

struct PeriodChoice
{
    int lag = -1;
    double cost = -1.0;
};

struct PitchMarks
{
    juce::Array<int> marks;
    double total_cost = 0.0;
    bool stopped = false;
};

// Sum over k < lag of |x[s + k] - x[s + k + lag]|, times (max/min of lag and
// previous)^4 when previous > 0. Lags of 0 or less cost 0.
double period_cost (const float* x, int n, int start, int lag, int previous) noexcept;
// The cheapest lag in shortest .. longest (ties keep the shorter); lag -1 and
// cost -1 when the range is empty.
PeriodChoice find_period (const float* x, int n, int start, int shortest, int longest, int previous) noexcept;
// What a long search checks between cycles: a stop request (the search then
// returns what it has, flagged stopped) and where it is (0 .. 1).
struct SearchControl
{
    std::function<bool()> should_stop;
    std::function<void (double)> progress;
};

// Marks from 0 while a whole longest lag fits, ending one cycle beyond.
// `done` and `share` place this search within a longer one for the progress.
PitchMarks pitch_marks_for_period (const float* x, int n, int shortest, int longest, const SearchControl* control = nullptr,
                                   double done = 0.0, double share = 1.0);
// The marks of the candidate period (lags P .. 2P) with the lowest total
// cost. Empty when the control asked it to stop.
juce::Array<int> pitch_marks (const float* x, int n, const juce::Array<int>& candidates, const SearchControl* control = nullptr);

class PsolaIndex
{
public:
    static constexpr int block_shift = 5;

    PsolaIndex (const juce::Array<int>& marks, int length);

    // The three consecutive marks around position p (0 .. 1, negative
    // positions wrap by +1); 0 for a mark that does not exist. Audio thread.
    std::array<int, 3> marks_at (float p) const noexcept;

    float get_median_period() const noexcept { return median_period; }
    int get_length() const noexcept { return length; }
    const juce::Array<int>& get_marks() const noexcept { return marks; }
    const juce::Array<int>& get_block_marks() const noexcept { return block_marks; }

private:
    juce::Array<int> marks;
    float median_period = 0.0f;
    int length = 0;
    // Per 32-sample block: the index of the mark the block belongs to.
    juce::Array<int> block_marks;
};

} // namespace vlmk
