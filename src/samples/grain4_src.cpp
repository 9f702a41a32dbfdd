/*
 * Turns four layer signals into eight partial-limit levels, each held as an octave set, for grain
 * playback. A level is made by transforming the one before it, clearing the bins outside its mask
 * and transforming back, so levels must be built in ascending order. Stop checks sit between the
 * building steps, and make_grain_source hands out only a source that ran to the end.
 */
#include "samples/grain4_src.h"

#include "samples/nmf_set.h"
#include "samples/stft_analyser.h"
#include "samples/wt4_sample.h"

#include <cmath>

namespace vlmk {

namespace {

constexpr int octave_levels = 10;

// 1 at the bins of the strongest partials a level keeps, 0 elsewhere.
std::vector<float> partial_mask (const WtSpec* spectrum, float limit)
{
    if (spectrum == nullptr)
        return {};
    // limited_spectrum works on a copy, so the spectrum held by the set is left as it was.
    auto spec = *spectrum;
    const auto bins = spec.limited_spectrum (limit);
    std::vector<float> mask (bins.size());
    for (size_t b = 0; b < bins.size(); ++b)
        mask[b] = std::abs (bins[b]) != 0.0f ? 1.0f : 0.0f;
    return mask;
}

} // namespace

Grain4Src::Grain4Src (const Grain4Set& grains, const NMFSet& set, const std::function<bool()>& should_stop)
    : sample_rate (grains.sample_rate),
      base_pitch (grains.base_pitch),
      duration (grains.duration),
      name (grains.name)
{
    // An empty std::function throws when called, so it is tested first. Once should_stop has said
    // true it must go on doing so: Pv4Src is given it too, and a stop during that step shows here
    // only at the next check.
    const auto stopped = [&should_stop] { return should_stop && should_stop(); };
    pv_source = std::make_shared<const Pv4Src> (grains.layers, should_stop);
    psola_index = std::make_shared<const PsolaIndex> (grains.marks, grains.layers.getReference (0).size());

    StftAnalyser stft (11, 2);
    for (int layer = 0; layer < num_layers; ++layer)
    {
        if (stopped())
            return;
        const auto& signal = grains.layers.getReference (layer);
        levels[0][(size_t) layer] = std::make_shared<const MultiMonoSample> (signal, sample_rate, base_pitch,
                                                                               octave_levels, true);
        for (int level = 1; level < num_levels; ++level)
        {
            if (stopped())
                return;
            // The whole full-rate storage of the level before, guard samples included.
            const auto& previous = levels[(size_t) level - 1][(size_t) layer]->tables[0]->samples;
            auto spectrogram = stft.forward (previous.data(), (int) previous.size());
            const auto mask = partial_mask (set.spectra[(size_t) layer].get(), wt4_partial_limits[(size_t) level]);
            const int masked_bins = std::min (spectrogram.rows - 1, stft.get_bins() - 1);
            for (int b = 0; b < masked_bins; ++b)
            {
                // Rows past the end of the mask count as 0. A layer without a spectrum has an
                // empty mask and loses every bin this loop visits.
                const float m = b < (int) mask.size() ? mask[(size_t) b] : 0.0f;
                if (m == 1.0f)
                    continue;
                for (int t = 0; t < spectrogram.cols; ++t)
                    spectrogram.at (b, t) *= m;
            }
            if (stopped())
                return;
            auto filtered = stft.inverse (spectrogram);
            if (stopped())
                return;
            levels[(size_t) level][(size_t) layer] = std::make_shared<const MultiMonoSample> (
                filtered.data(), (int) filtered.size(), sample_rate, base_pitch, octave_levels, true);
        }
    }
    // Reached only when all 32 sets are built; an early return leaves null entries in levels.
    complete = true;
}

std::shared_ptr<const Grain4Src> make_grain_source (const NMFSet& set, const std::function<bool()>& should_stop)
{
    if (set.grains == nullptr || ! set.grains->is_valid())
        return {};
    // Built from a copy made through the stored form, as a reload would see it.
    const Grain4Set grains (set.grains->to_var());
    // The copy needs its own check because the constructor reads the layers without testing them.
    if (! grains.is_valid())
        return {};
    auto source = std::make_shared<const Grain4Src> (grains, set, should_stop);
    if (! source->complete)
        return {};
    return source;
}

} // namespace vlmk
