/*
 * Loads one channel of a sample file and brings it into shape for analysis: resampled, trimmed or
 * padded, faded at its end and cut into frames. load comes first, as it sets both the samples and
 * the rate that the resampling methods start from and replace. A keep_at_most value tells how many
 * output samples are wanted, so that reading and converting can stop early; in the resampling
 * methods a negative value means no limit.
 */
#include "samples/resynth/analysis_sample.h"

#include "core/logging.h"
#include "dsp/resampler.h"
#include "samples/sample_file.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

namespace vlmk {

namespace {

// Input samples beyond the last one an output needs that a converter still
// looks at: the Lagrange interpolator reads 4 ahead, the filter of the rate
// converter well under this many.
constexpr int converter_margin = 8192;

// The first source samples that the first keep_at_most output samples of a
// conversion by ratio (output / input rate) depend on.
void cut_for_output (juce::Array<float>& samples, double ratio, int keep_at_most)
{
    if (keep_at_most < 0)
        return;
    // For 1000 outputs at a ratio of 2 this keeps 500 + 8192 = 8692 input samples. Kept as a
    // double until it is known to be below the current size, so the cast cannot overflow.
    const double needed = std::ceil ((double) keep_at_most / ratio) + converter_margin;
    if (needed < (double) samples.size())
        samples.resize ((int) needed);
}

juce::String fixed10 (double value) { return juce::String (value, 10); }

} // namespace

juce::String AnalysisSample::name_from_path (const juce::String& path)
{
    const int cut = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    return cut < 0 ? path : path.substring (cut + 1);
}

SampleReadLimit AnalysisSample::limit_for_upsampling (int keep_at_most)
{
    SampleReadLimit limit;
    // When upsampling, an output sample needs at most one new input sample, so the output count
    // also bounds the input.
    limit.frames = (juce::int64) juce::jmax (0, keep_at_most) + converter_margin + 1;
    return limit;
}

SampleReadLimit AnalysisSample::limit_for_rate (double rate, int keep_at_most)
{
    SampleReadLimit limit;
    limit.seconds = rate > 0.0 ? std::ceil (juce::jmax (0, keep_at_most) / rate) : 0.0;
    limit.extra_frames = converter_margin + 1;
    return limit;
}

bool AnalysisSample::load (const juce::String& path, int channel, SampleReadLimit limit)
{
    name = name_from_path (path);
    // Cleared before the file is opened, so a failed load leaves no samples and a rate of -1
    // instead of the previous content.
    samples.clear();
    sample_rate = -1.0;

    const SampleFile file (path, false, limit);
    if (! file.loaded)
        return false;
    sample_rate = file.sample_rate;
    samples = channel == 2 ? file.get_second (0, 0.0f) : file.get_left (0, 0.0f);
    return true;
}

AnalysisSample AnalysisSample::for_oscillator (const juce::String& path, int osc_index, SampleReadLimit limit)
{
    AnalysisSample sample;
    // The result of load is dropped here; callers recognise a failure by the empty samples.
    sample.load (path, osc_index == 1 ? 1 : 2, limit);
    return sample;
}

AnalysisSample::PitchGrid AnalysisSample::pitch_grid (double pitch, double rate)
{
    if (! std::isfinite (pitch) || ! std::isfinite (rate) || pitch < 20.0 || rate <= 0.0)
        return {};
    // Doubles until the grid reaches the current rate: 440 Hz at 44100 Hz goes from 880 up to
    // 56320 with a multiplier of 128, so one cycle spans exactly 128 samples. The cap on the
    // multiplier keeps it within an int.
    PitchGrid grid { pitch * 2.0, 2 };
    while (grid.rate < rate && grid.multiplier < (1 << 29))
    {
        grid.rate *= 2.0;
        grid.multiplier *= 2;
    }
    return grid;
}

bool AnalysisSample::resample_to_pitch_grid (double pitch, int keep_at_most)
{
    const auto grid = pitch_grid (pitch, sample_rate);
    if (grid.multiplier == 0 || samples.isEmpty())
        return true;

    const double ratio = grid.rate / sample_rate;
    // Taken before the cut, because the output length and the log refer to the uncut signal.
    const int old_size = samples.size();
    cut_for_output (samples, ratio, keep_at_most);

    double new_count = std::ceil ((double) old_size * grid.rate / sample_rate);
    if (keep_at_most >= 0)
        new_count = std::min (new_count, (double) keep_at_most);
    if (new_count > (double) std::numeric_limits<int>::max())
    {
        samples.clear();
        return false;
    }

    juce::Array<float> out;
    out.resize ((int) new_count);
    juce::LagrangeInterpolator interpolator;
    // The interpolator expects input samples per output sample, the inverse of `ratio`.
    interpolator.process (sample_rate / grid.rate, samples.getRawDataPointer(), out.getRawDataPointer(),
                          out.size(), samples.size(), 0);

    log_static ("Resampling to adjust to framesize:", "freq_mul=" + juce::String (grid.multiplier),
                "pitch=" + fixed10 (pitch), "old_sr=" + fixed10 (sample_rate), "new_sr=" + fixed10 (grid.rate),
                "old_size=" + juce::String (old_size), "new_size=" + juce::String (out.size()));
    samples.swapWith (out);
    sample_rate = grid.rate;
    return true;
}

bool AnalysisSample::resample_to_rate (double target, int keep_at_most)
{
    if (target == sample_rate)
        return true;

    log_text_with_two_values ("Resampling to target sampling rate:", "target_sr=" + fixed10 (target),
                              "_org_sr=" + fixed10 (sample_rate));
    cut_for_output (samples, target / sample_rate, keep_at_most);
    juce::Array<float> out;
    const bool ok = resample_whole (samples.getRawDataPointer(), samples.size(), sample_rate, target, out);
    // The margin left by cut_for_output also gets converted, so the surplus is dropped here.
    if (ok && keep_at_most >= 0 && out.size() > keep_at_most)
        out.resize (keep_at_most);
    samples.swapWith (out);
    if (! ok)
        return false;
    sample_rate = target;
    return true;
}

// Padding takes precedence: a signal shorter than at_least is filled with zeros and at_most is not
// looked at. A negative at_most means no upper limit.
void AnalysisSample::fit_length (int at_least, int at_most)
{
    if (samples.size() < at_least)
        samples.insertMultiple (samples.size(), 0.0f, at_least - samples.size());
    else if (at_most >= 0 && samples.size() > at_most)
        samples.resize (at_most);
}

void AnalysisSample::fade_before_silence (int fade_length, float level)
{
    const auto span = audible_span (level);
    if (span.last < 0 || fade_length <= 0)
        return;
    const int e = span.last;
    // With a fade length of 4 ending at sample 100, samples 96 to 100 get gains of 1, 0.92, 0.71,
    // 0.38 and 0. The last is set outright because the cosine of a float half pi is not exactly 0.
    // A fade longer than the sound before it starts partway down the curve.
    for (int k = 0; k <= fade_length; ++k)
    {
        const int i = e - fade_length + k;
        if (i < 0)
            continue;
        const float gain = std::cos ((float) k / (float) fade_length * juce::MathConstants<float>::halfPi);
        samples.getReference (i) *= k == fade_length ? 0.0f : gain;
    }
}

AnalysisSample::Span AnalysisSample::audible_span (float level) const
{
    // If nothing exceeds the level, first stays at the size and last at -1, which
    // fade_before_silence and frame_starts test for.
    int first = samples.size();
    int last = -1;
    for (int i = 0; i < samples.size(); ++i)
        if (std::abs (samples[i]) > level)
        {
            first = std::min (first, i);
            last = i;
        }
    return { first, last };
}

juce::Array<int> AnalysisSample::frame_starts (int frame_size, int count, float warp, int min_step) const
{
    // A step of 0 would never reach the end.
    min_step = std::max (1, min_step);
    count = std::max (1, count);

    const auto span_found = audible_span (1e-6f);
    int start = 0;
    int end = samples.size() - frame_size;
    // Silence or a single audible sample gives no usable span, so the whole signal is used
    // instead.
    if (span_found.first < span_found.last)
    {
        start = span_found.first;
        end = span_found.last - frame_size;
    }

    const int span = end - start;
    // A span of 1000 with count 4 gives c = 250 and step = 4. With min_step 100, warp 1 and start
    // 0, the positions become 0, 100, 250, 500, 750, 1000. A larger min_step raises c and so
    // lowers the number of steps.
    const int c = std::max (min_step, (int) std::ceil ((float) span / (float) count));
    const float step = (float) (span / c);

    juce::Array<int> positions;
    std::int64_t p = start;
    for (int k = 0;; ++k)
    {
        positions.add ((int) p);
        std::int64_t next = p + min_step;
        if (step > 0.0f)
        {
            // pow of a ratio at most a little above 1 times the span: bounded.
            const double along = std::pow ((double) ((float) k / step), (double) warp) * (double) span;
            if (std::isfinite (along) && along < (double) std::numeric_limits<int>::max())
                next = std::max<std::int64_t> (start + (std::int64_t) along, next);
        }
        // Never passes `end`. If the sound is shorter than a frame, `end` lies before `start`, the
        // loop stops at once and only `start` is returned.
        p = std::min<std::int64_t> (end, next);
        if (p >= end)
            break;
    }
    if (positions.getLast() < end)
        positions.add (end);
    return positions;
}

juce::Array<float> AnalysisSample::frame (int start) const
{
    juce::Array<float> f;
    f.resize (frame_length);
    for (int i = 0; i < frame_length; ++i)
    {
        // Positions outside the signal are skipped and keep the 0 that resize filled in, so a
        // frame may start before the signal or run past its end.
        const std::int64_t at = (std::int64_t) start + i;
        if (at >= 0 && at < samples.size())
            f.set (i, samples[(int) at]);
    }
    const int tail = frame_length - frame_wrap;
    for (int i = 0; i < frame_wrap; ++i)
    {
        // Fades the tail into the frame's own beginning: the first tail sample is unchanged and
        // the last equals f[frame_wrap - 1].
        const float w = (float) i / (float) (frame_wrap - 1);
        f.set (tail + i, f[tail + i] * (1.0f - w) + f[i] * w);
    }
    return f;
}

void AnalysisSample::pad_to_hop (int hop)
{
    if (hop <= 0)
        return;
    // 1000 samples with a hop of 256 leave 232, so 24 zeros bring the length to 1024. An exact
    // multiple, including an empty signal, stays as it is.
    const int rest = samples.size() % hop;
    if (rest != 0)
        samples.insertMultiple (samples.size(), 0.0f, hop - rest);
}

} // namespace vlmk
