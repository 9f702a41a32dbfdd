#pragma once
// BandlimitedWaveLookupTables: the single-cycle tables the wave generator's
// oscillators read, for one sample rate.
//
// Triangle, rising saw and falling saw come in 42 bands, band j built for the
// MIDI note 3.5 + 3j and holding only the harmonics below Nyquist for it; the
// sine is one table. Every table has 1024 points over the phase 0..1 (entry i
// holds the shape at i / 1023) plus a guard copy of the last entry, and is
// read with linear interpolation.
//
// A set takes tens of milliseconds to build, so sets are shared per rate:
//
//     WaveTablesRef tables;
//     tables.acquire (48000.0);                       // message thread
//     const float* saw = tables->rising_saw (band_index (hz));
//     float y = read_wave_table (saw, phase);         // audio thread, phase in [0, 1]
//
// Building, acquiring and releasing happen off the audio thread; the audio
// thread only reads tables of a set its owner already holds (never copies
// or drops the reference). Tables never change after construction.

#include <juce_core/juce_core.h>

#include <vector>

namespace vlmk {

class BandlimitedWaveLookupTables : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<BandlimitedWaveLookupTables>;

    static constexpr int num_bands = 42;
    static constexpr int band_step = 3;       // semitones
    static constexpr int table_points = 1024;
    static constexpr int table_size = table_points + 1;   // with the guard entry

    // Builds every table (logs the time taken) and registers the set.
    explicit BandlimitedWaveLookupTables (double sample_rate);
    ~BandlimitedWaveLookupTables() override;

    double get_sample_rate() const noexcept { return sample_rate; }

    // band in 0..41 (unchecked).
    const float* triangle (int band) const noexcept { return table (triangle_tables, band); }
    const float* rising_saw (int band) const noexcept { return table (rising_tables, band); }
    const float* falling_saw (int band) const noexcept { return table (falling_tables, band); }
    const float* sine() const noexcept { return storage.data(); }

    // The MIDI note band j is built for, and its fundamental in Hz.
    static double band_note (int band) noexcept { return band_step + 0.5 + band_step * band; }
    static double band_frequency (int band) noexcept;

    // Every live set, in creation order (message thread).
    static int count_live_sets();

private:
    enum Offsets { sine_table = 0, triangle_tables = 1, rising_tables = 1 + num_bands, falling_tables = 1 + 2 * num_bands };
    const float* table (int first, int band) const noexcept { return storage.data() + (first + band) * table_size; }
    float* table (int first, int band) noexcept { return storage.data() + (first + band) * table_size; }
    void build();

    const double sample_rate;
    std::vector<float> storage;   // sine, then the triangles, rising and falling saws band by band

    JUCE_DECLARE_NON_COPYABLE (BandlimitedWaveLookupTables)
};

// The band an oscillator at `hz` reads: the lowest band built for the note
// of |hz| or above it (integer notes 3j+1 .. 3j+3 read band j), limited to
// 0..41, so no stored harmonic reaches Nyquist. 0 Hz and NaN read band 0,
// infinity band 41.
int band_index (float hz) noexcept;

// An open range of |hz| strictly inside which band_index gives the band: a
// margin of a millionth on either side keeps rounding out of it. Band 0
// reaches down to 0, the last band up to the largest float.
struct BandRange { float low, high; };
BandRange band_range (int band) noexcept;

// Interpolated read of a table at x in [0, 1] (unchecked).
inline float read_wave_table (const float* table, float x) noexcept
{
    const float p = (float) (BandlimitedWaveLookupTables::table_points - 1) * x;
    const int i = (int) p;
    const float a = table[i];
    return a + (table[i + 1] - a) * (p - (float) i);
}

// Holds one reference to the shared set of a sample rate. acquire and
// release (and the destructor) run off the audio thread; they keep the
// process-wide list consistent when instances prepare on several threads.
class WaveTablesRef
{
public:
    WaveTablesRef() = default;
    ~WaveTablesRef() { release(); }

    // The first live set of exactly this rate, else a new one. A rate that
    // is not a positive finite number holds nothing.
    void acquire (double sample_rate);
    void release();

    const BandlimitedWaveLookupTables* get() const noexcept { return tables.get(); }
    const BandlimitedWaveLookupTables* operator->() const noexcept { return tables.get(); }
    explicit operator bool() const noexcept { return tables != nullptr; }

private:
    BandlimitedWaveLookupTables::Ptr tables;

    JUCE_DECLARE_NON_COPYABLE (WaveTablesRef)
};

// The shared set of the rate with one reference added (see WaveTablesRef).
BandlimitedWaveLookupTables::Ptr acquire_wave_tables (double sample_rate);

} // namespace vlmk
