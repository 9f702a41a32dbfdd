#include "dsp/oscillators/wave_tables.h"

#include "core/logging.h"

#include <cmath>
#include <limits>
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
int harmonic_count (double fundamental, double sample_rate)
{
    const double nyquist = sample_rate / 2.0;
    if (fundamental >= nyquist)
        return 0;
    int k = 1;
    while ((double) (k + 1) * fundamental < nyquist)
        ++k;
    return k;
}

} // namespace

double BandlimitedWaveLookupTables::band_frequency (int band) noexcept
{
    return 440.0 * std::pow (2.0, (band_note (band) - 69.0) / 12.0);
}

BandlimitedWaveLookupTables::BandlimitedWaveLookupTables (double rate)
    : sample_rate (rate),
      storage ((size_t) (1 + 3 * num_bands) * (size_t) table_size, 0.0f)
{
    auto* sine_entries = table (sine_table, 0);
    for (int i = 0; i < table_points; ++i)
        sine_entries[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) ((float) i / 1023.0f));
    sine_entries[table_points] = sine_entries[table_points - 1];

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
    // Every band is a partial sum of the same two series, so each table point
    // runs the series once, up to the lowest band's harmonic count, and
    // hands each band its sum when the band's count is reached. sin (kθ)
    // comes from the Chebyshev recurrence in double precision.
    int counts[num_bands];
    for (int band = 0; band < num_bands; ++band)
        counts[band] = harmonic_count (band_frequency (band), sample_rate);
    const int most = counts[0];

    const double saw_scale = 2.0 / juce::MathConstants<double>::pi;
    const double triangle_scale = 8.0 / (juce::MathConstants<double>::pi * juce::MathConstants<double>::pi);

    for (int i = 0; i < table_points; ++i)
    {
        const double theta = 2.0 * juce::MathConstants<double>::pi * (double) ((float) i / 1023.0f);
        const double two_cos = 2.0 * std::cos (theta);
        double previous = 0.0;              // sin (0θ)
        double current = std::sin (theta);  // sin (1θ)
        double saw_sum = 0.0;               // Σ (−1)^(k+1) sin (kθ) / k
        double triangle_sum = 0.0;          // Σ odd k of (−1)^((k−1)/2) sin (kθ) / k²

        int band = num_bands - 1;           // bands in rising harmonic count
        auto store = [&] (int b)
        {
            table (rising_tables, b)[i] = (float) (saw_scale * saw_sum);
            table (falling_tables, b)[i] = (float) (-saw_scale * saw_sum);
            table (triangle_tables, b)[i] = (float) (triangle_scale * triangle_sum);
        };
        while (band >= 0 && counts[band] == 0)
            store (band--);

        for (int k = 1; k <= most && band >= 0; ++k)
        {
            saw_sum += ((k & 1) != 0 ? current : -current) / (double) k;
            if ((k & 1) != 0)
                triangle_sum += (((k - 1) / 2) % 2 == 0 ? current : -current) / ((double) k * (double) k);
            while (band >= 0 && counts[band] == k)
                store (band--);
            const double next = two_cos * current - previous;
            previous = current;
            current = next;
        }
    }

    for (int t = 1; t < 1 + 3 * num_bands; ++t)
    {
        auto* entries = storage.data() + t * table_size;
        entries[table_points] = entries[table_points - 1];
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
