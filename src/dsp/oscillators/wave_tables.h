#pragma once
// BandlimitedWaveLookupTables: the single-cycle tables the wave generator's
// oscillators read, for one sample rate.
//
// Triangle and saw come in 42 bands, band j built for the MIDI note 3.5 + 3j
// and holding only the harmonics below Nyquist for it; the sine is one table.
// The falling saw is the rising one read negated (negating a read is exact,
// so a table of its own would hold the same values with their signs turned). Tables are read with linear interpolation, which makes
// images of every harmonic h of a table of n points at (m·n ± h) times the
// note's frequency, far above Nyquist, from where they fold back into the
// audible range. So each table is as long as its harmonics need for those
// images to stay 100 dB under the wave: 1024 points for the top bands, up to
// 2^17 for a saw in the lowest bands at 48 kHz (a triangle's harmonics fall
// faster, its tables are shorter). The entries raise each harmonic by what
// the interpolation takes from it, so that a read carries it at its level.
//
// At 48 kHz a set holds about 4.5 MB, at 96 kHz 7 MB.
//
// A set takes tens of milliseconds to build, so sets are shared per rate:
//
//     WaveTablesRef tables;
//     tables.acquire (48000.0);                       // message thread
//     const auto& saw = tables->rising_saw (band_index (hz));
//     float y = read_wave_table (saw, phase);         // audio thread, phase in [0, 1]
//
// Building, acquiring and releasing happen off the audio thread; the audio
// thread only reads tables of a set its owner already holds (never copies
// or drops the reference). Tables never change after construction.

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace vlmk {

// One cycle of a wave: `points` entries (a power of two), entry i at the
// phase i / points, and behind them two entries that repeat the first two,
// so that a read at any phase in [0, 1] finds both its neighbours.
struct WaveTable
{
    const float* cycle = nullptr;   // entry 0
    float points = 0.0f;            // entries per cycle, the phase's scale
};

class BandlimitedWaveLookupTables : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<BandlimitedWaveLookupTables>;

    static constexpr int num_bands = 42;
    static constexpr int band_step = 3;       // semitones

    // Builds every table (logs the time taken) and registers the set.
    explicit BandlimitedWaveLookupTables (double sample_rate);
    ~BandlimitedWaveLookupTables() override;

    double get_sample_rate() const noexcept { return sample_rate; }

    // band in 0..41 (unchecked).
    const WaveTable& triangle (int band) const noexcept { return triangles[(size_t) band]; }
    const WaveTable& rising_saw (int band) const noexcept { return rising_saws[(size_t) band]; }
    const WaveTable& sine() const noexcept { return sine_table; }

    // The MIDI note band j is built for, and its fundamental in Hz.
    static double band_note (int band) noexcept { return band_step + 0.5 + band_step * band; }
    static double band_frequency (int band) noexcept;

    // The harmonics 1..n that band j holds at this rate (0: its fundamental
    // lies at or above Nyquist, and its tables are silent).
    int harmonic_count (int band) const noexcept;

    // Every live set, in creation order (message thread).
    static int count_live_sets();

private:
    void build();

    const double sample_rate;
    std::vector<float> storage;   // every table's entries, guard entries included
    WaveTable sine_table;
    std::array<WaveTable, num_bands> triangles, rising_saws;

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

// The wave at the phase x in [0, 1] (unchecked).
inline float read_wave_table (const WaveTable& table, float x) noexcept
{
    const float p = table.points * x;
    const int i = (int) p;
    const float a = table.cycle[i];
    return a + (table.cycle[i + 1] - a) * (p - (float) i);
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
