#pragma once
// NMFSet: the decomposition of one audio sample into four spectral layers
// (a spectrum of partials and a gain envelope each), plus the grain data of a
// sample analysed in grain mode, and its stored form.
//
// The stored form is a var holding an array of vars; it travels in the state
// tree (the preset metadata's NMF set properties), so it is outside input:
// from_var rejects what does not match the form, non-finite numbers and
// oversized spectra, and never trusts a count that the array does not hold.
//
//     auto set = std::make_shared<NMFSet> (true);   // the default set
//     juce::var stored = set->to_var();
//     auto back = NMFSet::from_var (stored);        // empty when rejected
//
// Plain data: no locks, no signals. Sets are shared by shared pointer.

#include <juce_core/juce_core.h>

#include <array>
#include <complex>
#include <memory>
#include <vector>

namespace vlmk {

// One layer's spectrum: at most one partial per bin.
struct WtSpec
{
    struct Partial
    {
        int bin = 0;
        float re = 0.0f;
        float im = 0.0f;

        float magnitude() const noexcept;
    };

    static constexpr int tag = 72367789;
    // Largest bin count a stored spectrum may claim. The producers make
    // 1024; every playable set builds eight stacks of tables from it, so
    // this bounds what a stored set can make the synth allocate.
    static constexpr int max_size = 8192;

    explicit WtSpec (int size_) : size (size_) {}

    // Peak picking of one magnitude spectrum (consumed): a bin becomes a
    // partial (its magnitude, phase 0) when it is above the threshold and
    // above its two neighbours on either side.
    static std::unique_ptr<WtSpec> from_magnitudes (juce::Array<float>&& magnitudes, float threshold);

    // Replaces the values of the partial with the same bin, else appends.
    void add_partial (int bin, float re, float im);
    // Descending magnitude.
    void sort_partials();
    // The strongest partials as `size` complex bins (a partial at or beyond
    // `size` is appended). A limit of at most 1 is a fraction of the
    // partials, a larger one a count; at least one is kept.
    std::vector<std::complex<float>> limited_spectrum (float limit);

    juce::var to_var() const;
    // Null when the var is not a spectrum of the stored form.
    static std::unique_ptr<WtSpec> from_var (const juce::var& v);

    int size = 0;
    juce::Array<Partial> partials;
    bool sorted = true;
    juce::uint32 colour = 0;
};

// One layer's gain envelope, one value per envelope step.
struct WtEnv
{
    static constexpr int tag = 525354;

    juce::var to_var() const;
    // Null when the var is not an envelope of the stored form.
    static std::unique_ptr<WtEnv> from_var (const juce::var& v);

    juce::Array<float> values;
    // Longest envelope a stored set may claim.
    static constexpr int max_count = 1 << 20;
};

// The grain analysis data: the four layer signals and their pitch marks.
struct Grain4Set
{
    static constexpr int grain_tag = 2466621;
    // Longest layer signal a stored set may claim: the 20 s at 44.1 kHz the
    // analysis keeps. Its playable form (eight partial-limited octave sets
    // of four layers and their phase-vocoder frames, about 420 bytes per
    // layer sample) then stays under 380 MB per set.
    static constexpr int max_layer_length = 882000;
    // Ranges a stored set's numbers are read in (else they keep their
    // initial values and the set is not valid): the analysis writes 44.1 kHz
    // and a pitch from its cycle search, which a reference pitch (a note
    // from C-1 to G9) may replace.
    static constexpr double min_sample_rate = 8000.0;
    static constexpr double max_sample_rate = 192000.0;
    static constexpr double min_pitch = 8.0;
    static constexpr double max_pitch = 13000.0;

    Grain4Set() = default;
    // Fills what it can read and leaves the rest at the initial values.
    explicit Grain4Set (const juce::var& v);

    bool is_valid() const;
    // A void var when the set is not valid.
    juce::var to_var() const;

    juce::Array<juce::Array<float>> layers;
    double sample_rate = -1.0;
    double base_pitch = -1.0;
    double duration = -1.0;
    juce::String name;
    int tag = grain_tag;
    // Ascending sample positions of the starts of the signal's cycles.
    juce::Array<int> marks;
};

// One grain layer signal: [387598237, count, 44100.0, 32-bit floats].
juce::var layer_array_to_var (const float* samples, int count);
// Empty when the var does not hold that many finite samples.
juce::Array<float> layer_array_from_var (const juce::var& v);

struct IrisInfo;

struct NMFSet
{
    static constexpr int tag = 555666;
    static constexpr int num_layers = 4;
    // Bounds of the stored numbers (in magnitude); beyond them a stored set
    // is rejected.
    static constexpr double max_sample_rate = 1.0e6;
    static constexpr double max_pitch = 1.0e5;
    static constexpr double max_duration = 86400.0;

    // Without defaults: the three numbers -1.0, no name, no parts. With
    // defaults: 44100 Hz, base pitch 110 Hz, 0.2 s, "empty", four empty
    // spectra of 1024 bins and four empty envelopes.
    explicit NMFSet (bool with_defaults);

    bool is_valid() const;
    // 2 with grain data, else 1.
    int get_kind() const;
    double get_duration() const;
    void set_pitch (double hz);
    // Empty when the set is not valid.
    std::shared_ptr<IrisInfo> make_iris_info() const;

    juce::var to_var() const;
    // Empty when the var is not a set of the stored form.
    static std::shared_ptr<NMFSet> from_var (const juce::var& v);

    double sample_rate = -1.0;
    double base_pitch = -1.0;
    double duration = -1.0;
    juce::String name;
    std::array<std::shared_ptr<WtSpec>, num_layers> spectra;
    std::array<std::shared_ptr<WtEnv>, num_layers> envelopes;
    std::shared_ptr<Grain4Set> grains;
};

// Display data of a valid set.
struct IrisInfo
{
    struct Layer
    {
        int colour = 0;
        juce::Array<float> envelope;
        // Piecewise linear through every 32nd envelope value (wrapping).
        juce::Array<float> smoothed;
    };

    juce::Array<Layer> layers;
    juce::String name;
    int kind = -1;
};

// A new set without defaults.
std::shared_ptr<NMFSet> make_nmf_set();

} // namespace vlmk
