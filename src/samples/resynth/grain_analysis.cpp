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
// Shortest cycle the fundamental search considers (2205 Hz).
constexpr int shortest_fundamental = 20;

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

namespace {

// Mean squared difference of x with itself `lag` samples later.
double squared_difference (const float* x, int window, int lag)
{
    double sum = 0.0;
    for (int k = 0; k < window; ++k)
    {
        const double d = (double) x[k] - (double) x[k + lag];
        sum += d * d;
    }
    return sum / window;
}

struct Dip
{
    double lag = 0.0;
    double value = 0.0;
};

// The least squared difference at whole lags within `reach` of `around`,
// moved to a fraction of a sample by the parabola through it and its two
// neighbours (near its minimum the difference of a periodic signal grows
// with the square of the lag error).
Dip dip_near (const float* x, int window, double around, int reach, int longest)
{
    const int centre = (int) std::lround (around);
    const int first = std::max (1, centre - reach), last = std::min (longest - 1, centre + reach);
    int best = first;
    double best_value = squared_difference (x, window, first);
    for (int lag = first + 1; lag <= last; ++lag)
    {
        const double value = squared_difference (x, window, lag);
        if (value < best_value)
        {
            best = lag;
            best_value = value;
        }
    }
    if (best <= 1 || best >= longest)
        return { (double) best, best_value };
    const double before = squared_difference (x, window, best - 1);
    const double after = squared_difference (x, window, best + 1);
    const double curve = before - 2.0 * best_value + after;
    if (! (curve > 0.0))
        return { (double) best, best_value };
    const double offset = juce::jlimit (-0.5, 0.5, 0.5 * (before - after) / curve);
    return { best + offset, std::max (0.0, best_value - 0.25 * (before - after) * offset) };
}

} // namespace

float fundamental_period (const juce::Array<float>& x, float median_period)
{
    // The marks lie whole samples apart and the search keeps the first
    // candidate period on equal cost, longest first, so the median is a
    // whole number of samples near some multiple of the cycle (period 100:
    // marks every 1100). The lag where the signal repeats best near the
    // median, to a fraction of a sample, divided by the largest whole
    // divisor whose fraction repeats the signal as well, is its cycle.
    const int n = x.size();
    const int reach = 3;
    const int longest = (int) std::ceil (median_period) + reach + 2;
    if (! (median_period >= 2.0f) || n <= longest + 1)
        return median_period;

    const int window = std::min (n - longest - 1, 32768);
    const float* data = x.getRawDataPointer();
    double power = 0.0;
    for (int k = 0; k < window; ++k)
        power += (double) data[k] * data[k];
    power /= window;
    if (! (power > 0.0))
        return median_period;

    // Only a signal that the median repeats closely has a cycle to find
    // (noise differs by twice its power at every lag).
    const auto reference = dip_near (data, window, median_period, reach, longest);
    if (! (reference.value <= 0.2 * power))
        return median_period;
    // The cycle may be shorter than the shortest mark distance: a median of
    // 25 cycles of 50.1 samples holds no whole number of 100.2-sample ones.
    for (int divisor = (int) (reference.lag / shortest_fundamental); divisor >= 2; --divisor)
    {
        // The dip must lie at the fraction itself: next to it may be the cycle
        // of a neighbouring divisor.
        const double lag = reference.lag / divisor;
        const auto dip = dip_near (data, window, lag, 1, longest);
        if (std::abs (dip.lag - lag) <= 0.2 && dip.value <= reference.value * 1.5 + power * 1e-3)
            return (float) lag;
    }
    return (float) reference.lag;
}

std::shared_ptr<NMFSet> Decomposer::analyse_grains (const juce::String& path, int osc_index)
{
    return analyse_grains (AnalysisSample::for_oscillator (path, osc_index, AnalysisSample::limit_for_rate (grain_rate, grain_max_length)),
                           path);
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

    // The marks depend on the sample alone; the search is the longest stage,
    // so it runs first, with its own progress, and stops on a cancel.
    SearchControl search;
    search.should_stop = [this] { return is_aborted(); };
    search.progress = [this] (double done)
    {
        if (search_progress_hook)
            search_progress_hook (done);
    };
    auto marks = pitch_marks (sample.samples.getRawDataPointer(), length, { 1024, 768, 512, 384, 256, 192, 128, 96, 64 },
                              &search);
    if (is_aborted())
        return set;
    search.progress (1.0);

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
    grains->marks = std::move (marks);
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
