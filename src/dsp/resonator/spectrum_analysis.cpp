/*
 * Reduces a recording to one pitch in hertz by way of a single summed spectrum. Samples go through
 * average_windowed_frames into a frame of 2N floats, estimate_pitch_from_spectrum hands that to
 * real_spectrum_magnitudes, and the peaks of the result vote for a pitch class. The functions
 * share no state, and input without a usable peak ends in settings.default_pitch.
 */
#include "dsp/resonator/spectrum_analysis.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace vlmk {

juce::Array<float> real_spectrum_magnitudes (int fft_order, juce::Array<float>& frame)
{
    const int n = 1 << fft_order;
    frame.resize (2 * n);
    juce::dsp::FFT fft (fft_order);
    // The transform works in place and leaves interleaved real and imaginary parts, which is why
    // the frame needs 2N floats and bin k is read from 2k and 2k + 1.
    fft.performRealOnlyForwardTransform (frame.getRawDataPointer(), true);
    juce::Array<float> m;
    m.resize (n / 2 + 1);
    const float* data = frame.getRawDataPointer();
    for (int k = 0; k <= n / 2; ++k)
        m.setUnchecked (k, std::hypot (data[2 * k], data[2 * k + 1]));
    return m;
}

double estimate_sample_pitch (const juce::Array<float>& samples, double sample_rate)
{
    return estimate_pitch (PitchEstimatorSettings(), samples, sample_rate);
}

double estimate_pitch (const PitchEstimatorSettings& settings, const juce::Array<float>& samples, double sample_rate)
{
    return estimate_pitch_from_spectrum (settings, average_windowed_frames (settings, samples), sample_rate);
}

juce::Array<float> average_windowed_frames (const PitchEstimatorSettings& settings, const juce::Array<float>& samples)
{
    const int n = 1 << settings.fft_order;
    juce::Array<float> result;
    result.insertMultiple (0, 0.0f, 2 * n);
    const auto window = make_hann_window (n);
    const int len = samples.size();
    // Roughly two frames per N samples: 44100 samples at N = 8192 give 5 * 2 + 2 = 12 frames, 3675
    // apart. The lower bound of 1 keeps the division for the hop valid.
    const int frames = juce::jmax (1, juce::jmin (settings.max_frames, (len / n) * 2 + 2));
    const int hop = len / frames;
    const float* s = samples.begin();
    float* out = result.getRawDataPointer();
    for (int f = 0; f < frames; ++f)
    {
        const int start = f * hop;
        // Frames near the end run past the samples; only the part that exists is added, so an
        // empty input leaves all zeros.
        const int available = juce::jlimit (0, n, len - start);
        for (int j = 0; j < available; ++j)
            out[j] += s[start + j] * window.getUnchecked (j);
    }
    return result;
}

double estimate_pitch_from_spectrum (const PitchEstimatorSettings& settings, juce::Array<float> frame, double rate)
{
    const auto m = real_spectrum_magnitudes (settings.fft_order, frame);
    frame.clear();
    const auto peaks = find_peak_indices (m);

    float strongest = 0.0f;
    for (auto p : peaks)
        strongest = juce::jmax (strongest, m[p]);
    if (peaks.isEmpty() || ! (strongest > 0.0f))
        return settings.default_pitch;

    juce::Array<int> selected;
    for (auto p : peaks)
    {
        // The cap below keeps the first peaks in list order, not the strongest ones.
        if (m[p] > settings.peak_threshold * strongest)
            selected.add (p);
        if ((float) selected.size() == settings.max_peaks)
            break;
    }
    if (selected.isEmpty())
        return settings.default_pitch;

    // The bin-to-Hz divisor is the bin count N/2 + 1, as the stored analyses
    // were made with it.
    const double bins = (double) m.size();
    auto frequency_of = [&] (int p) { return p * (rate / 2.0) / bins; };
    auto class_of = [&] (int p)
    {
        const double c = frequency_of (p);
        // The range test also catches NaN, so log2 sees only positive, finite values. Bin 82 at
        // 44.1 kHz is note 69.05, hence class 9.
        if (! (c > 20.0 && c < 5000.0))
            return 0;
        const double note = 12.0 * std::log2 (c / settings.reference_pitch) + 69.0;
        return ((int) (juce::jmin (note, 128.0) + 0.5)) % 12;
    };

    float histogram[12] = {};
    for (auto p : selected)
        histogram[class_of (p)] += m[p];

    int winner = -1;
    float best = 0.0f;
    for (int c = 0; c < 12; ++c)
    {
        // The strict comparison gives a tie to the lower class.
        if (histogram[c] > best)
        {
            best = histogram[c];
            winner = c;
        }
    }
    if (winner < 0)
        return settings.default_pitch;

    for (auto p : selected)
        if (class_of (p) == winner)
            return frequency_of (p);
    return settings.default_pitch;
}

} // namespace vlmk
