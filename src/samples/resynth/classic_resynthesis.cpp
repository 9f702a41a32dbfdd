// Classic re-synthesis: spectra of frames spread over the audible span of a
// sample resampled to its pitch grid, factorised into four layers, become
// four partial spectra and four envelopes.
#include "samples/resynth/decomposer.h"

#include "core/logging.h"
#include "dsp/resonator/spectrum_analysis.h"
#include "samples/spectrum_colour.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace vlmk {

namespace {

// A NaN fails the comparison as well, so it gets the fallback just as 0 and negative values do.
double pitch_or_fallback (double hz) { return hz > 0.0 ? hz : Decomposer::fallback_pitch; }

} // namespace

double fold_into_octave (double hz)
{
    // Doubling never lifts 0 or a negative value to 182, and halving never brings infinity down to
    // 364, so either loop would run forever on them.
    if (! std::isfinite (hz) || hz <= 0.0)
        return hz;   // no octave to fold into
    while (hz < 182.0)
        hz *= 2.0;
    // 364 is twice 182, so a value doubled above ends below 364 and is not halved again. 1000
    // becomes 500, then 250.
    while (hz > 364.0)
        hz *= 0.5;
    return hz;
}

std::shared_ptr<NMFSet> Decomposer::resynthesize_classic (const juce::String& path, int osc_index)
{
    // The pitch grid is never below the file's rate.
    return resynthesize_classic (AnalysisSample::for_oscillator (path, osc_index, AnalysisSample::limit_for_upsampling (max_samples)),
                                 path);
}

std::shared_ptr<NMFSet> Decomposer::resynthesize_classic (AnalysisSample sample, const juce::String& source)
{
    auto set = make_nmf_set();
    if (! has_usable_settings())
    {
        log ("Resynthesizer: settings out of range, nothing analysed.");
        return set;
    }
    if (! sample.is_readable()
        || ! sample.resample_to_pitch_grid (pitch_or_fallback (estimate_sample_pitch (sample.samples, sample.sample_rate)),
                                            max_samples))
    {
        log ("Re-synthesizer: " + source + " cant be read as audio file.");
        return set;
    }

    // Both limits count samples at the grid rate, so the length is fitted only after resampling.
    sample.fit_length (min_samples, max_samples);
    sample.fade_before_silence (fade_samples, silence_level);

    // These fields are filled before the factorisation, so a cancelled job returns them without
    // the layers made further down.
    set->sample_rate = sample.sample_rate;
    // Provisional: estimate_pitch_from_spectra replaces this when a layer has a positive bin above
    // bin 0.
    set->base_pitch = fold_into_octave (pitch_or_fallback (estimate_sample_pitch (sample.samples, sample.sample_rate)));
    set->duration = sample.samples.size() > 0 && sample.sample_rate > 0.0 ? sample.samples.size() / sample.sample_rate : 0.0;
    set->name = sample.name;
    log ("Re-synthesizer: estimated pitch: " + juce::String (set->base_pitch));

    const auto positions = sample.frame_starts (frame_size, frame_count, frame_warp, min_frame_step);
    if (positions.size() < 2)
        log ("Re-synthesizer: " + source + " cant create frames for analysis.");

    NmfMatrix V (frame_size / 2, positions.size());
    fill_spectra (V, sample, positions);
    if (nullify_spectra_first)
        nullify_spectra (V);

    NmfMatrix W (V.rows(), components), H (components, V.cols());
    if (! factorise (W, H, V))
        return set;

    // The order matters. Sharpening compares values across layers, so the columns need a common
    // scale first; it can also move a peak to the next bin, so the sort by strongest row follows
    // it. The sort reorders W and H together, which keeps spectrum k and envelope k the same
    // layer.
    normalise_factors (W, H);
    sharpen_spectra (W);
    sort_components (W, H);
    estimate_pitch_from_spectra (*set, W);
    make_layer_spectra (*set, W, set->sample_rate);
    make_layer_envelopes (*set, sample, H, positions);
    return set;
}

void Decomposer::fill_spectra (NmfMatrix& V, const AnalysisSample& sample, const juce::Array<int>& positions) const
{
    const int bins = frame_size / 2;
    V.resize (bins, positions.size());
    juce::dsp::FFT fft ((int) std::floor (std::log2 ((double) frame_size)));
    // The transform works in place and needs twice frame_size floats: real input in the first
    // half, interleaved real and imaginary parts on return.
    std::vector<float> buffer ((size_t) frame_size * 2);

    for (int column = 0; column < positions.size(); ++column)
    {
        const auto frame = sample.frame (positions[column]);
        // The buffer still holds the previous column's spectrum, and a frame shorter than
        // frame_size must be followed by zeros.
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        std::copy_n (frame.begin(), std::min (frame.size(), frame_size), buffer.begin());
        fft.performRealOnlyForwardTransform (buffer.data(), true);
        for (int j = 0; j < bins; ++j)
        {
            const float m = std::hypot (buffer[(size_t) 2 * j], buffer[(size_t) 2 * j + 1]);
            // A NaN left in V would spread through the matrix products of the factorisation.
            V (j, column) = std::isnan (m) ? 0.0f : m;
        }
    }
}

void Decomposer::nullify_spectra (NmfMatrix& V) const
{
    // Eigen's maxCoeff must not be called on an empty matrix.
    if (V.size() == 0)
        return;
    // With a level of 0.01 and a largest magnitude of 50, values under 0.5 are cleared. At the
    // default level of 0 nothing is, since magnitudes are not negative.
    const float threshold = nullify_level * V.maxCoeff();
    int count = 0;
    for (Eigen::Index i = 0; i < V.size(); ++i)
        if (V.data()[i] < threshold)
        {
            V.data()[i] = 0.0f;
            ++count;
        }
    log_static ("Nullified", count, "freq slots (thresh=", nullify_level, ") in X");
}

// Thins W in three passes: weak bins per layer, then bins beside a larger one, then neighbouring
// bins across all layers. H is left alone, so W · H no longer approximates V afterwards.
void Decomposer::sharpen_spectra (NmfMatrix& W) const
{
    const int rows = (int) W.rows();
    const int layers = (int) W.cols();

    int nullified = 0;
    for (int k = 0; k < layers; ++k)
    {
        const float threshold = nullify_level * std::max (0.0f, rows > 0 ? W.col (k).maxCoeff() : 0.0f);
        for (int r = 0; r < rows; ++r)
            if (W (r, k) < threshold)
            {
                W (r, k) = 0.0f;
                ++nullified;
            }
    }
    log_static ("Nullified", nullified, "freq slots (thresh=", nullify_level, ")");

    // Only a bin at least as large as its four nearest neighbours survives.
    std::vector<char> marked ((size_t) std::max (rows, 0));
    // Marking is finished before anything is cleared, so each comparison sees the untouched
    // column. Equal neighbours both survive: 0, 3, 5, 5, 2, 0 becomes 0, 0, 5, 5, 0, 0. The first
    // and last bins are never marked.
    for (int k = 0; k < layers; ++k)
    {
        std::fill (marked.begin(), marked.end(), 0);
        for (int b = 1; b <= rows - 2; ++b)
            for (int d : { -2, -1, 1, 2 })
                if (W (juce::jlimit (0, rows - 1, b + d), k) > W (b, k))
                    marked[(size_t) b] = 1;
        for (int b = 1; b <= rows - 2; ++b)
            if (marked[(size_t) b])
                W (b, k) = 0.0f;
    }

    // Two neighbouring bins hold one partial: move it into the stronger bin.
    int moved = 0;
    // One winning bin is chosen for all layers together: with 0.4 in bin 10 of one layer and 0.6
    // in bin 11 of another, both end up in bin 11. Column sums stay the same, and since pairs are
    // visited upwards, a moved value can be carried on by the next pair.
    for (int i = 0; i + 1 < rows; ++i)
    {
        float best = -1.0f;
        int winner = -1;
        for (int k = 0; k < layers; ++k)
            for (int b : { i, i + 1 })
                if (W (b, k) > best)
                {
                    best = W (b, k);
                    winner = b;
                }
        if (winner < 0 || ! (best > 0.0f))
            continue;
        const int other = winner == i ? i + 1 : i;
        for (int k = 0; k < layers; ++k)
        {
            if (W (other, k) != 0.0f)
                ++moved;
            W (winner, k) += W (other, k);
            W (other, k) = 0.0f;
        }
    }
    log_static ("De-raspyfier adjusted", moved, "many atoms");
}

void Decomposer::estimate_pitch_from_spectra (NMFSet& set, const NmfMatrix& W) const
{
    // Starting from 0 with a strict comparison leaves bin at 0 when no element is positive, and
    // base_pitch is then kept. Bin 0, the constant part, is not searched.
    float best = 0.0f;
    int bin = 0;
    for (Eigen::Index k = 0; k < W.cols(); ++k)
        for (Eigen::Index b = 1; b < W.rows(); ++b)
            if (W (b, k) > best)
            {
                best = W (b, k);
                bin = (int) b;
            }
    if (bin <= 0)
        return;
    // At 48000 Hz and a frame size of 2048, bin 40 lies at 937.5 Hz, which folds to 234.375 Hz.
    const double f = fold_into_octave ((double) ((float) bin / (float) frame_size) * set.sample_rate);
    log ("freq estimation: f0=" + juce::String (set.base_pitch) + "    adjusted_f0=" + juce::String (f));
    set.base_pitch = f;
}

void make_layer_spectra (NMFSet& set, const NmfMatrix& M, double sample_rate)
{
    for (int i = 0; i < NMFSet::num_layers && i < (int) M.cols(); ++i)
    {
        // NmfMatrix is column-major, so a column's values are contiguous and can be copied from
        // one pointer.
        juce::Array<float> magnitudes (M.col (i).data(), (int) M.rows());
        // Taken before the magnitudes are moved away on the next line.
        const auto colour = spectrum_colour (magnitudes, sample_rate).getARGB();
        set.spectra[(size_t) i] = std::shared_ptr<WtSpec> (WtSpec::from_magnitudes (std::move (magnitudes), 1e-5f));
        set.spectra[(size_t) i]->colour = colour;
    }
}

// Turns each row of H into an envelope by drawing straight lines between breakpoints: one per
// frame start, plus zeros around the audible span.
void Decomposer::make_layer_envelopes (NMFSet& set, const AnalysisSample& sample, const NmfMatrix& H,
                                       const juce::Array<int>& positions) const
{
    log_static ("Decomposer: frames=", positions.size());

    const auto span = sample.audible_span (1e-6f);
    const int first = span.first;
    const int last = span.last;
    const int length = sample.samples.size();

    struct Breakpoint
    {
        int position;
        int frame;   // -1: none (the value 0)
    };
    std::vector<Breakpoint> points;
    // Zeros at the start and just before the first audible sample keep the envelope from ramping
    // up through leading silence.
    if (first >= 1)
    {
        points.push_back ({ 0, -1 });
        points.push_back ({ first - 1, -1 });
    }
    for (int k = 0; k < positions.size(); ++k)
        points.push_back ({ positions[k], k });
    // The last frame's value is held to the last audible sample and drops to 0 one sample later.
    if (! points.empty() && points.back().position < last)
    {
        const int frame = points.back().frame;
        points.push_back ({ last, frame });
        points.push_back ({ last + 1, -1 });
    }
    // Closes the list far beyond the default max_samples, so that late positions still fall
    // between two breakpoints.
    points.push_back ({ 536870912, -1 });

    const int P = envelope_points;
    for (int k = 0; k < NMFSet::num_layers; ++k)
    {
        set_progress ((double) (max_iterations + 2 * k) / (double) (max_iterations + 8));
        auto envelope = std::make_shared<WtEnv>();
        const auto value_of = [&] (const Breakpoint& b)
        { return b.frame >= 0 && b.frame < H.cols() && k < H.rows() ? H (k, b.frame) : 0.0f; };

        // t never falls as m grows, so each search resumes at the pair found last.
        size_t pair = 0;
        for (int m = 0; m < P; ++m)
        {
            // The last point has t equal to length, one past the final sample. has_usable_settings
            // keeps P at 2 or more, so the divisor is not 0.
            const int t = (int) ((float) m / (float) (P - 1) * (float) length);
            size_t search = pair;
            // The half-open test passes over pairs at the same position, which keeps the divisor
            // of w above 0.
            while (search + 1 < points.size() && ! (points[search].position <= t && t < points[search + 1].position))
                ++search;
            if (search + 1 >= points.size())
            {
                envelope->values.add (0.0f);
                continue;
            }
            pair = search;
            const auto& b = points[pair];
            const auto& b2 = points[pair + 1];
            // Between breakpoints at 100 and 300, t = 150 gives w = 0.25: three quarters of the
            // first value and one quarter of the second.
            const float w = (float) (t - b.position) / (float) (b2.position - b.position);
            envelope->values.add ((1.0f - w) * value_of (b) + w * value_of (b2));
        }
        set.envelopes[(size_t) k] = envelope;
    }
}

} // namespace vlmk
