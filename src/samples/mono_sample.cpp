/*
 * Turns a mono signal into padded tables, one per octave. The constructors copy the input into a
 * work buffer; build() wraps it as level 0, then filters and halves that same buffer in place for
 * each further level. table_for_frequency() returns a reference into the table list, so build()
 * must not run while a reader still uses it.
 */
#include "samples/mono_sample.h"

#include "core/release_pool.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace vlmk {

MonoSample::MonoSample (const float* input, int count, double speed_rate_, double pitch_, double sample_rate_, int guard_)
    : speed_rate (speed_rate_), sample_rate (sample_rate_), pitch (pitch_), guard ((juce::uint8) juce::jlimit (0, 255, guard_))
{
    count = input != nullptr ? juce::jmax (0, count) : 0;
    const int length = juce::jmax (count, min_length);
    const int tail = 2 * (int) guard + 1;
    samples.assign ((size_t) (length + tail), 0.0f);
    std::copy (input, input + count, samples.begin());
    const float last = samples[(size_t) length - 1];
    std::fill (samples.begin() + length, samples.end(), last);
    // With 5000 samples and guard 1 the tail is 3, so samples holds 5003 values and end_index is
    // 4997. With 100 samples the length is 1024 and the repeated last value is a padding zero.
    end_index = length - tail;
    data = samples.data();
}

MultiMonoSample::MultiMonoSample (const juce::Array<float>& input, double rate, double pitch_, int levels, bool park)
    : MultiMonoSample (input.begin(), input.size(), rate, pitch_, levels, park)
{
}

MultiMonoSample::MultiMonoSample (const float* input, int count, double rate, double pitch_, int levels, bool park)
{
    std::vector<float> work;
    if (input != nullptr && count > 0)
        work.assign (input, input + count);
    build (work, rate, pitch_, levels, park);
}

void MultiMonoSample::build (std::vector<float>& work, double rate, double pitch_, int levels, bool park)
{
    levels = juce::jmax (1, levels);
    duration = rate > 0.0 ? (double) work.size() / rate : 0.0;
    pitch = pitch_;
    tables.assign ((size_t) levels, nullptr);
    tables[0] = std::make_shared<const MonoSample> (work.data(), (int) work.size(), rate, pitch_, rate, 1);

    if (levels > 1)
    {
        auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (0.18f, -25.0f);
        juce::dsp::FIR::Filter<float> filter (coefficients);
        double level_pitch = pitch_;
        double level_rate = rate;

        for (int k = 1; k < levels; ++k)
        {
            filter.reset();
            for (int i = 0; i < 100; ++i)
                filter.processSample (0.0f);

            const size_t n = work.size();
            // Both samples of a pair pass the filter and the second output is kept. The write at i
            // / 2 stays at or behind the reads, so one buffer is enough. An odd length is
            // completed with a zero and its extra output is cut by the resize: 5 samples leave 2.
            for (size_t i = 0; i < n; i += 2)
            {
                filter.processSample (work[i]);
                work[i / 2] = filter.processSample (i + 1 < n ? work[i + 1] : 0.0f);
            }
            work.resize (n / 2);

            level_pitch *= 2.0;
            level_rate *= 0.5;
            auto table = std::make_shared<const MonoSample> (work.data(), (int) work.size(), rate, level_pitch, level_rate, 0);
            if (park)
                ReleasePool::add (table);
            tables[(size_t) k] = std::move (table);
        }
    }
    work.clear();
    work.shrink_to_fit();
}

int MultiMonoSample::level_for_frequency (double f) const noexcept
{
    const int top = num_levels() - 1;
    const double base = level_factor * (tables.empty() || tables[0] == nullptr ? pitch : tables[0]->pitch);
    // The negated comparisons also send NaN to level 0.
    if (! (f > 0.0) || ! (base > 0.0) || top <= 0)
        return 0;
    // With pitch 220 and factor 1.4 the base is 308 Hz: 880 Hz gives log2 (2.86) = 1.51, so level
    // 2.
    const double level = std::ceil (std::log (f / base) / std::log (2.0));
    if (! (level > 0.0))
        return 0;
    // Compared as double first, so an infinite level becomes top without an int conversion.
    return level >= (double) top ? top : (int) level;
}

const std::shared_ptr<const MonoSample>& MultiMonoSample::table_for_frequency (double f) const noexcept
{
    return tables[(size_t) level_for_frequency (f)];
}

} // namespace vlmk
