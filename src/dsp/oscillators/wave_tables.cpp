#include "dsp/oscillators/wave_tables.h"

#include "core/logging.h"

#include <juce_core/juce_core.h>

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace vlmk {

namespace {

// Highest usable rate: above it a set would take seconds to build.
constexpr double max_sample_rate = 768000.0;

struct SetList
{
    std::recursive_mutex mutex;
    juce::Array<BandlimitedWaveLookupTables*> sets;
};

SetList& set_list()
{
    static SetList list;
    return list;
}

// Harmonics 1..n with n·f below Nyquist; 0 when the fundamental is not.
int count_harmonics (double fundamental, double sample_rate)
{
    const double nyquist = sample_rate / 2.0;
    if (fundamental >= nyquist)
        return 0;
    int k = 1;
    while ((double) (k + 1) * fundamental < nyquist)
        ++k;
    return k;
}

constexpr int guard_after = 2;
constexpr int min_cycle_order = 10, max_cycle_order = 18;

// What linear interpolation keeps of a harmonic at x cycles per entry:
// sinc² (the transform of its triangular kernel). Its images at m ± x come
// out at sinc² (m ± x), (x / (m ± x))² of the harmonic.
double interpolation_gain (double x)
{
    if (x == 0.0)
        return 1.0;
    const double s = std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
    return s * s;
}

// The shortest cycle whose images of a wave with these harmonics (level (h)
// each) stay 100 dB under it: in all, against the harmonics' energy, and
// each alone, against the fundamental. Any image may fold below 16 kHz.
int cycle_order (int harmonics, double (*level) (int))
{
    constexpr double limit = 1.0e-5;   // -100 dB
    const double fundamental = std::abs (level (1));
    for (int order = min_cycle_order; order < max_cycle_order; ++order)
    {
        const double points = (double) (1 << order);
        if (2.0 * harmonics >= points)
            continue;
        double energy = 0.0, images = 0.0, largest = 0.0;
        for (int h = 1; h <= harmonics; ++h)
        {
            const double amplitude = std::abs (level (h)) / fundamental, x = h / points;
            energy += amplitude * amplitude;
            for (int m = 1; m <= 3; ++m)
                for (const double ratio : { x / (m - x), x / (m + x) })
                {
                    const double image = amplitude * ratio * ratio;
                    images += image * image;
                    largest = std::max (largest, image);
                }
        }
        if (images <= limit * limit * energy && largest <= limit)
            return order;
    }
    return max_cycle_order;
}

double saw_level (int h)
{
    return (h % 2 == 1 ? 2.0 : -2.0) / (juce::MathConstants<double>::pi * h);
}

double triangle_level (int h)
{
    const double scale = 8.0 / (juce::MathConstants<double>::pi * juce::MathConstants<double>::pi);
    return h % 2 == 0 ? 0.0 : ((h - 1) / 2 % 2 == 0 ? scale : -scale) / ((double) h * h);
}

double sine_level (int h)
{
    return h == 1 ? 1.0 : 0.0;
}

} // namespace

double BandlimitedWaveLookupTables::band_frequency (int band) noexcept
{
    return 440.0 * std::pow (2.0, (band_note (band) - 69.0) / 12.0);
}

int BandlimitedWaveLookupTables::harmonic_count (int band) const noexcept
{
    return count_harmonics (band_frequency (band), sample_rate);
}

BandlimitedWaveLookupTables::BandlimitedWaveLookupTables (double rate)
    : sample_rate (rate)
{
    const auto start = juce::Time::getMillisecondCounter();
    build();
    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - start);
    log_static ("Generated synth waves:", elapsed, "ms");

    const std::lock_guard<std::recursive_mutex> lock (set_list().mutex);
    set_list().sets.add (this);
}

BandlimitedWaveLookupTables::~BandlimitedWaveLookupTables()
{
    const std::lock_guard<std::recursive_mutex> lock (set_list().mutex);
    set_list().sets.removeFirstMatchingValue (this);
}

int BandlimitedWaveLookupTables::count_live_sets()
{
    const std::lock_guard<std::recursive_mutex> lock (set_list().mutex);
    return set_list().sets.size();
}

void BandlimitedWaveLookupTables::build()
{
    // Every table's length first, then one block of storage for all.
    struct Layout { int order; size_t offset; };
    const auto size_of = [] (int order) { return (size_t) ((1 << order) + guard_after); };
    size_t total = 0;
    const auto place = [&] (int order)
    {
        const Layout layout { order, total };
        total += size_of (order);
        return layout;
    };
    const Layout sine_layout = place (cycle_order (1, sine_level));
    std::array<Layout, num_bands> triangle_layouts, rising_layouts;
    for (int band = 0; band < num_bands; ++band)
    {
        const int harmonics = harmonic_count (band);
        triangle_layouts[(size_t) band] = place (cycle_order (harmonics, triangle_level));
        rising_layouts[(size_t) band] = place (cycle_order (harmonics, saw_level));
    }
    storage.assign (total, 0.0f);

    // A cycle from its harmonics by an inverse real transform: bin h holds
    // -i a / 2 for the sine a sin (2π h i / points), each level (h) raised by
    // what the interpolation takes from it. One plan per length, for the
    // inverse real transform alone (a planner's work dwarfs the transforms).
    struct InversePlan
    {
        explicit InversePlan (int points)
            : bins (fftwf_alloc_complex ((size_t) points / 2 + 1)),
              cycle (fftwf_alloc_real ((size_t) points)),
              plan (fftwf_plan_dft_c2r_1d (points, bins, cycle, FFTW_ESTIMATE))
        {
        }
        ~InversePlan()
        {
            fftwf_destroy_plan (plan);
            fftwf_free (cycle);
            fftwf_free (bins);
        }
        fftwf_complex* bins;
        float* cycle;
        fftwf_plan plan;
    };
    std::array<std::unique_ptr<InversePlan>, max_cycle_order + 1> plans;
    const auto fill = [&] (WaveTable& table, const Layout& layout, int harmonics, double (*level) (int))
    {
        const int points = 1 << layout.order;
        float* cycle = storage.data() + layout.offset;
        table = { cycle, (float) points };
        // No accepted rate asks for more than the longest cycle holds; kept within it all the same.
        harmonics = std::min (harmonics, points / 2 - 1);
        if (harmonics > 0)
        {
            auto& inverse = plans[(size_t) layout.order];
            if (inverse == nullptr)
                inverse = std::make_unique<InversePlan> (points);
            std::fill_n (&inverse->bins[0][0], 2 * (points / 2 + 1), 0.0f);
            for (int h = 1; h <= harmonics; ++h)
                inverse->bins[h][1] = (float) (-0.5 * level (h) / interpolation_gain ((double) h / points));
            fftwf_execute (inverse->plan);
            std::copy_n (inverse->cycle, points, cycle);
        }
        for (int i = 0; i < guard_after; ++i)
            cycle[points + i] = cycle[i];
    };
    fill (sine_table, sine_layout, 1, sine_level);
    for (int band = 0; band < num_bands; ++band)
    {
        const int harmonics = harmonic_count (band);
        fill (triangles[(size_t) band], triangle_layouts[(size_t) band], harmonics, triangle_level);
        fill (rising_saws[(size_t) band], rising_layouts[(size_t) band], harmonics, saw_level);
    }
}

int band_index (float hz) noexcept
{
    const double magnitude = std::abs ((double) hz);
    if (std::isnan (magnitude) || magnitude == 0.0)
        return 0;
    if (std::isinf (magnitude))
        return BandlimitedWaveLookupTables::num_bands - 1;
    // The lowest band built for this note or above it. Truncating the note
    // first would let a note bent into the top half-semitone of a band (or an
    // integer note a rounding step flat) read the band below, whose top
    // harmonics lie above Nyquist for it; integer notes read the same band
    // either way.
    const double note = juce::jmin (128.0, 12.0 * std::log2 (magnitude / 440.0) + 69.0);
    const double position = (note - (BandlimitedWaveLookupTables::band_step + 0.5)) / BandlimitedWaveLookupTables::band_step;
    const int band = (int) std::ceil (juce::jlimit (-1.0, 100.0, position));
    return juce::jlimit (0, BandlimitedWaveLookupTables::num_bands - 1, band);
}

BandRange band_range (int band) noexcept
{
    // Band b serves the notes above the one band b - 1 is built for, up to its own.
    constexpr int last = BandlimitedWaveLookupTables::num_bands - 1;
    band = juce::jlimit (0, last, band);
    const float low = band == 0 ? 0.0f : (float) (BandlimitedWaveLookupTables::band_frequency (band - 1) * (1.0 + 1.0e-6));
    const float high = band == last ? std::numeric_limits<float>::max()
                                    : (float) (BandlimitedWaveLookupTables::band_frequency (band) * (1.0 - 1.0e-6));
    return { low, high };
}

//==============================================================================
BandlimitedWaveLookupTables::Ptr acquire_wave_tables (double sample_rate)
{
    if (! (sample_rate > 0.0 && sample_rate <= max_sample_rate))
        return {};
    auto& list = set_list();
    const std::lock_guard<std::recursive_mutex> lock (list.mutex);
    for (auto* set : list.sets)
        if (set->get_sample_rate() == sample_rate)
            return BandlimitedWaveLookupTables::Ptr (set);
    return BandlimitedWaveLookupTables::Ptr (new BandlimitedWaveLookupTables (sample_rate));
}

void WaveTablesRef::acquire (double sample_rate)
{
    if (tables != nullptr && tables->get_sample_rate() == sample_rate)
        return;
    // The new set first: preparing again at the rate of the only holder
    // would otherwise build it anew.
    auto next = acquire_wave_tables (sample_rate);
    const std::lock_guard<std::recursive_mutex> lock (set_list().mutex);
    // Both references change under the lock (a move would swap the old set
    // into `next` and drop it after the lock is gone).
    tables = next;
    next = nullptr;
}

void WaveTablesRef::release()
{
    // The last reference goes under the list's lock, so that no acquire can
    // pick up a set whose count has reached zero.
    const std::lock_guard<std::recursive_mutex> lock (set_list().mutex);
    tables = nullptr;
}

} // namespace vlmk
