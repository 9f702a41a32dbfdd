// Grain analysis: the short-time spectrogram of a sample at 44.1 kHz is
// factorised into four layers, each layer's soft-masked share of it is
// turned back into a signal with the measured phases, and the pitch comes
// from the cycle length of the pitch marks.
#include "samples/resynth/grain_analysis.h"

#include "core/logging.h"
#include "dsp/resonator/spectrum_analysis.h"
#include "samples/psola_index.h"

#include <cmath>

namespace vlmk {

namespace {

constexpr double grain_rate = 44100.0;
constexpr int grain_min_length = 8192;
constexpr int grain_max_length = 882000;   // 20 s
// A median cycle this long or longer is taken for one wavetable cycle.
constexpr float wavetable_cycle = 2040.0f;
// Shortest cycle the period search considers.
constexpr int shortest_cycle = 64;

} // namespace

double snap_to_semitone (double hz)
{
    const float n = std::round (12.0f * std::log2 ((float) hz / 440.0f) + 69.01f) - 69.0f;
    return (double) (440.0f * std::pow (2.0f, n / 12.0f));
}

Spectrogram polar_to_complex (const NmfMatrix& magnitudes, const NmfMatrix& phases)
{
    Spectrogram result ((int) magnitudes.rows(), (int) magnitudes.cols());
    for (int b = 0; b < result.rows; ++b)
        for (int t = 0; t < result.cols; ++t)
        {
            const float m = magnitudes (b, t);
            const float phi = phases (b, t);
            result.at (b, t) = { m * std::cos (phi), m * std::sin (phi) };
        }
    return result;
}

float fundamental_period (const juce::Array<float>& x, float median_period)
{
    // The search keeps the first candidate period on equal cost, longest
    // first, so an exactly periodic signal can come out with marks a whole
    // multiple of its period apart (period 100: marks every 1100). The
    // shortest whole fraction of the median that repeats the signal as well
    // as the median does is its cycle.
    const int n = x.size();
    const int longest = (int) std::ceil (median_period) + 1;
    if (median_period < 2.0f * shortest_cycle || n <= longest)
        return median_period;

    const int window = std::min (n - longest, 32768);
    const float* data = x.getRawDataPointer();
    const auto cost = [&] (int lag)
    {
        double sum = 0.0;
        for (int k = 0; k < window; ++k)
            sum += std::abs (data[k] - data[k + lag]);
        return sum / window;
    };
    const auto cost_near = [&] (double lag)
    {
        const int centre = (int) std::lround (lag);
        return std::min ({ cost (centre - 1), cost (centre), cost (std::min (centre + 1, longest)) });
    };

    double level = 0.0;
    for (int k = 0; k < window; ++k)
        level += std::abs (data[k]);
    level /= window;

    // Only a signal that the median repeats closely has a cycle to find.
    const double reference = cost_near (median_period);
    if (! (reference <= 0.25 * level))
        return median_period;
    for (int divisor = (int) (median_period / shortest_cycle); divisor >= 2; --divisor)
    {
        const double lag = (double) median_period / divisor;
        if (cost_near (lag) <= reference * 1.1 + level * 1e-4)
            return (float) lag;
    }
    return median_period;
}

std::shared_ptr<NMFSet> Decomposer::analyse_grains (const juce::String& path, int osc_index)
{
    return analyse_grains (AnalysisSample::for_oscillator (path, osc_index), path);
}

std::shared_ptr<NMFSet> Decomposer::analyse_grains (AnalysisSample sample, const juce::String& source)
{
    auto set = make_nmf_set();
    auto grains = std::make_shared<Grain4Set>();
    if (! has_usable_settings())
    {
        log ("Resynthesizer: settings out of range, nothing analysed.");
        return set;
    }
    // Only what the 20 seconds kept need is converted.
    if (! sample.is_readable() || ! sample.resample_to_rate (grain_rate, grain_max_length))
    {
        log ("Grain4Nmf: " + source + " cant be read as audio file.");
        return set;
    }
    sample.fit_length (grain_min_length, grain_max_length);
    const int length = sample.samples.size();

    double pitch = estimate_sample_pitch (sample.samples, grain_rate);
    pitch = snap_to_semitone (fold_into_octave (pitch > 0.0 ? pitch : fallback_pitch));
    set->sample_rate = grains->sample_rate = grain_rate;
    set->base_pitch = grains->base_pitch = pitch;
    set->duration = grains->duration = length / grain_rate;
    set->name = grains->name = sample.name;

    StftAnalyser stft (grain_fft_order, grain_overlap);
    const int frame = stft.get_frame_size();
    juce::Array<float> padded;
    {
        AnalysisSample copy;
        copy.samples = sample.samples;
        copy.pad_to_hop (stft.get_hop());
        padded.insertMultiple (0, 0.0f, 2 * frame);
        padded.addArray (copy.samples);
        padded.insertMultiple (padded.size(), 0.0f, 2 * frame);
    }
    const auto X = stft.forward (padded.getRawDataPointer(), padded.size());
    padded.clear();

    NmfMatrix V (X.rows, X.cols), phases (X.rows, X.cols);
    for (int b = 0; b < X.rows; ++b)
        for (int t = 0; t < X.cols; ++t)
        {
            const auto& z = X.at (b, t);
            V (b, t) = std::hypot (z.real(), z.imag());
            phases (b, t) = std::atan2 (z.imag(), z.real());
        }

    NmfMatrix W (V.rows(), components), H (components, V.cols());
    if (! factorise (W, H, V))
        return set;
    normalise_factors (W, H);
    sort_components (W, H);

    const NmfMatrix R = W * H;
    for (int k = 0; k < components; ++k)
    {
        set_progress ((double) (max_iterations + 2 * k) / (double) (max_iterations + 15));
        if (is_aborted())
            return set;

        const NmfMatrix share = ((W.col (k) * H.row (k)).array() / (R.array() + 1e-5f) * V.array()).matrix();
        const auto y = stft.inverse (polar_to_complex (share, phases));

        juce::Array<float> layer;
        const int pad = 2 * frame;
        if ((int) y.size() >= 2 * pad)
            layer.addArray (y.data() + pad, (int) y.size() - 2 * pad);
        layer.resize (length);
        grains->layers.add (std::move (layer));
    }

    set->grains = grains;
    grains->duration = grains->layers.getReference (0).size() / grains->sample_rate;
    grains->marks = pitch_marks (sample.samples.getRawDataPointer(), length,
                                 { 1024, 768, 512, 384, 256, 192, 128, 96, 64 });
    make_layer_spectra (*set, W, set->sample_rate);
    make_signal_envelopes (*set);

    const float median = PsolaIndex (grains->marks, length).get_median_period();
    log ("Median-tau:" + juce::String (median));
    if (median > 0.0f)
    {
        const float cycle = fundamental_period (sample.samples, median);
        if (cycle != median)
            log ("Cycle length within the median one:" + juce::String (cycle));
        pitch = grain_rate / cycle;
        if (cycle < wavetable_cycle)
        {
            pitch = fold_into_octave (pitch);
            log ("Estimated pitch based on detected median cycle length and with octave adjustment:" + juce::String (pitch));
        }
        else
            log ("Detected wavetable - skipped octave adjustment, pitch estimate:" + juce::String (pitch));
        set->set_pitch (pitch);
    }
    return set;
}

void Decomposer::make_signal_envelopes (NMFSet& set) const
{
    if (set.grains == nullptr)
        return;
    for (int k = 0; k < NMFSet::num_layers && k < set.grains->layers.size(); ++k)
    {
        set_progress ((double) (max_iterations + 2 * k) / (double) (max_iterations + 8));
        const auto& layer = set.grains->layers.getReference (k);
        auto envelope = std::make_shared<WtEnv>();
        const int block = layer.size() / envelope_points;
        for (int j = 0; j < envelope_points; ++j)
        {
            float peak = 0.0f;
            for (int i = j * block; i < j * block + block; ++i)
                peak = std::max (peak, std::abs (layer[i]));
            envelope->values.add (peak);
        }
        set.envelopes[(size_t) k] = envelope;
    }
}

} // namespace vlmk
