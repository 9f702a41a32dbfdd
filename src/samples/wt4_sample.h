#pragma once
// Wt4Sample: the playable form of one NMFSet, built once off the audio
// thread and then shared, read-only, by every voice's oscillator.
//
// It holds the four layer envelopes as one interleaved table (Wt4Env), eight
// wavetable sets of decreasing partial count (Wt4MipSet of Wt4Mip, each a
// stack of band-limited four-layer cycles Wt4), and, for a set from grain
// analysis, the grain source. Four-layer data is interleaved one group of
// four floats per sample, 16-byte aligned, with a guard group at the end so
// that a read of the following sample never tests for the wrap.
//
//     auto sample = std::make_shared<const Wt4Sample> (nmf_set);   // any thread but audio
//     auto gains = sample->envelope->read (0.3f);                 // audio thread
//
// A missing or unusable set builds the default set (silence), so a sample
// always has eight wavetable sets.

#include <juce_core/juce_core.h>

#include <array>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

namespace vlmk {

struct NMFSet;
struct Grain4Src;

// Sample i of the four layers.
struct alignas (16) Wt4Group
{
    float layer[4];
};

using Wt4Gains = std::array<float, 4>;

// The partial limits of the eight levels: a fraction of the partials up to
// 1, a count above (1.0001 keeps only the strongest).
inline constexpr std::array<float, 8> wt4_partial_limits { 1.0f, 0.2f, 0.1f, 0.05f, 4.0f, 3.0f, 2.0f, 1.0001f };

// The four layer envelopes.
struct Wt4Env
{
    // count + 1 groups; the guard holds each layer's last value.
    std::vector<Wt4Group> groups;
    int count = 0;
    // Mix of the envelope smoothed through every 32nd value (1) and the
    // envelope itself (0). Written once per block by the playing voices.
    mutable float blend = 1.0f;
    float step = 0.03125f;

    // Gains at a position in 0 .. 1 (a value above 1 is reduced by 1);
    // zeros for an empty envelope.
    Wt4Gains read (float position) const noexcept;
};

// One band-limited cycle of the four layers: count + 1 groups, the guard
// repeats group 0.
struct Wt4
{
    std::vector<Wt4Group> groups;
    int count = 0;
};

// One wavetable set: band-limited tables, widest band first.
struct Wt4Mip
{
    using Spectrum = std::vector<std::complex<float>>;

    // One spectrum per layer, all of the same length.
    explicit Wt4Mip (const std::array<Spectrum, 4>& spectra);

    std::vector<std::shared_ptr<Wt4>> tables;
    std::vector<const Wt4*> table_ptrs;
    int bins = 0;
    int table_length = 0;
    int order = 0;
};

struct Wt4MipSet
{
    std::vector<std::shared_ptr<Wt4Mip>> mips;
};

class Wt4Sample
{
public:
    // From the set, or from the default set when it is null or not valid.
    // should_stop (when set) is asked between the steps of building a grain
    // source; once it says true the build ends early without one and
    // `stopped` is true.
    explicit Wt4Sample (std::shared_ptr<const NMFSet> set, const std::function<bool()>& should_stop = {});
    ~Wt4Sample();

    // The length value the editor shows: that of the grain source when the
    // sample has one, else its own duration in seconds.
    double get_length() const noexcept;

    std::shared_ptr<Wt4Env> envelope;
    std::shared_ptr<Wt4MipSet> levels;
    std::shared_ptr<const Grain4Src> grain_source;
    double sample_rate = -1.0;
    double base_pitch = 220.0;
    double duration = 0.0;
    juce::String name;
    bool stopped = false;

private:
    void load_nmf_set (const NMFSet& set, const std::function<bool()>& should_stop);

    JUCE_DECLARE_NON_COPYABLE (Wt4Sample)
};

// The sample built from the default set, one per process while anyone holds
// it: it depends on nothing but the embedded set. Off the audio thread.
std::shared_ptr<const Wt4Sample> shared_default_wt4_sample();

// Whether a set has everything a Wt4Sample is built from (all four
// spectra and envelopes, of equal sizes).
bool is_playable (const NMFSet& set);

// The heap bytes a Wt4Sample built from the set takes, reckoned from the
// set's sizes alone (nothing is built): the eight stacks of tables, the
// envelope and, with valid grain data, its levels and phase-vocoder frames.
juce::int64 estimated_built_bytes (const NMFSet& set);
// What the grain part takes (measured): per sample of the layer signals
// (all four layers together), and once for its analysis frames.
inline constexpr juce::int64 grain_bytes_per_sample = 420;
inline constexpr juce::int64 grain_fixed_bytes = 4 * 1024 * 1024;

} // namespace vlmk
