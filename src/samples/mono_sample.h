#pragma once
// MonoSample: one playable table of a mono signal. MultiMonoSample: the same
// signal as an octave set of tables, each level band-limited and decimated by
// 2 from the one before, so that a player reading at a fixed rate picks the
// level whose pitch suits the note and does not alias.
//
//     MultiMonoSample set (samples, 48000.0, 220.0, 10, true);   // off the audio thread
//     const auto& table = set.table_for_frequency (880.0);       // audio thread
//     float s = table->data[i];
//
// Built once off the audio thread, then only read and shared by shared
// pointer. With `park` set, every decimated table is also handed to the
// release pool, so its last release happens on the message thread.

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace vlmk {

struct MonoSample
{
    // Shortest table; shorter inputs are followed by zeros.
    static constexpr int min_length = 1024;

    // The table of the input (at least min_length samples) followed by
    // 2 × guard + 1 copies of its last sample.
    MonoSample (const float* input, int count, double speed_rate, double pitch, double sample_rate, int guard);

    std::vector<float> samples;
    const float* data = nullptr;
    // The rate the table is read at (the input rate, the same for every level).
    double speed_rate = 0.0;
    // The true rate of this table's samples.
    double sample_rate = 0.0;
    // The pitch heard when read at speed_rate.
    double pitch = 0.0;
    // Table length minus (2 × guard + 1); a wrapping reader uses end_index + 1.
    int end_index = 0;
    juce::uint8 guard = 0;
};

class MultiMonoSample
{
public:
    // levels below 1 are built as 1.
    MultiMonoSample (const juce::Array<float>& samples, double rate, double pitch, int levels, bool park);
    MultiMonoSample (const float* samples, int count, double rate, double pitch, int levels, bool park);

    // Empties `samples`.
    void build (std::vector<float>& samples, double rate, double pitch, int levels, bool park);

    // ceil (log2 (f / (level_factor × pitch))), limited to the levels built.
    int level_for_frequency (double f) const noexcept;
    const std::shared_ptr<const MonoSample>& table_for_frequency (double f) const noexcept;

    int num_levels() const noexcept { return (int) tables.size(); }

    std::vector<std::shared_ptr<const MonoSample>> tables;
    double level_factor = 1.4;
    double duration = 0.0;
    double pitch = 0.0;
};

} // namespace vlmk
