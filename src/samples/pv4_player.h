#pragma once
// The phase-vocoder player: re-synthesises the four layers of a grain set at
// any pitch and play position without changing its timbre.
//
// Pv4LayerSrc analyses one layer signal once (magnitude, unit phase and unit
// phase advance per bin and 256-sample frame); Pv4Src holds the four and the
// bins ordered weakest first. At play time Pv4Stft advances a running phase
// per bin, mixes the layers with gains, removes the weakest bins on demand
// and turns the spectrum into a windowed frame; Pv4Player overlap-adds the
// frames into a ring that it reads at a fractional rate. Transposing up by
// more than 1.2 renders smaller FFTs (one octave per halving) instead of
// reading faster.
//
//     auto src = std::make_shared<Pv4Src> (layers);       // off the audio thread
//     Pv4Player player;                                    // owns its FFTs and ring
//     player.set_sample_rate (48000.0);
//     player.start (src.get(), 44100.0, 220.0, 0.0f, 440.0f, 0.3f, 1, 1, 1, 1);   // audio thread
//     player.render (out, 32, 0.0f, 440.0f, 0.3f, 1, 1, 1, 1);
//
// The player does not own its source: the caller (the voice's oscillator,
// which holds the playable sample) keeps it alive while it plays, so no
// reference is dropped on the audio thread. start and render never allocate.

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>
#include <complex>
#include <memory>
#include <vector>

namespace vlmk {

using Complex32 = std::complex<float>;

// The analysis of one layer signal; matrices bins × frames, column-major:
// bin b of frame f at b + f × bins.
struct Pv4LayerSrc
{
    static constexpr int fft_order = 10;
    static constexpr int frame_size = 1 << fft_order;
    static constexpr int hop = 256;
    static constexpr int num_bins = frame_size / 2 + 1;

    Pv4LayerSrc (const float* signal, int count);

    // Frame of a position, position clamped to 0 .. 1.
    int frame_of (float position) const noexcept;

    int bins = num_bins;
    // At least 1.
    int frames = 1;
    // Unit rotation from the frame's phase to the next frame's (the last
    // frame wraps to frame 0).
    std::vector<Complex32> advance;
    std::vector<float> magnitude;
    std::vector<Complex32> phase;

private:
    void analyse (const float* signal, int count);
};

struct Pv4Src
{
    static constexpr int num_layers = 4;

    // Missing layers are analysed as empty signals. should_stop (when set) is
    // asked before each layer; once it says true the rest is left out (the
    // source is then incomplete and must not be played).
    explicit Pv4Src (const juce::Array<juce::Array<float>>& layer_signals, const std::function<bool()>& should_stop = {});

    std::array<std::unique_ptr<const Pv4LayerSrc>, num_layers> layers;
    // Bins 0 .. 512, weakest first by the sum over layers of each bin's
    // largest magnitude.
    std::vector<int> bin_order;
};

// One layer's running spectrum inside a Pv4Stft.
struct Pv4LayerSlot
{
    explicit Pv4LayerSlot (int capacity);

    void start (const Pv4LayerSrc* layer, float position, int bins) noexcept;
    void advance (float position) noexcept;

    const Pv4LayerSrc* source = nullptr;
    std::vector<Complex32> running;
    std::vector<Complex32> output;
    int capacity;
    int bins_in_use = 0;
};

// The four-layer spectral frame renderer.
class Pv4Stft
{
public:
    static constexpr int num_octaves = 7;

    explicit Pv4Stft (int max_bins);

    struct Frame
    {
        const float* data = nullptr;
        int size = 0;
    };

    // Binds the source (null plays silence) and renders the first frame.
    Frame start (const Pv4Src* source, float position, float thinning, int octave) noexcept;
    void set_gains (float g0, float g1, float g2, float g3) noexcept;
    void set_thinning (float t) noexcept { thinning = t; }
    void advance (float position) noexcept;
    Frame render_frame() noexcept;

    int get_bins_in_use() const noexcept { return bins_in_use; }
    int get_frame_size() const noexcept { return frame_size; }
    int get_octave() const noexcept { return octave; }
    // Bins that survive thinning t (keep + 1).
    static int kept_bins (float t) noexcept;

private:
    void add_layer (const Pv4LayerSlot& slot, float gain) noexcept;

    const Pv4Src* source = nullptr;
    std::vector<Pv4LayerSlot> slots;
    std::array<float, 4> gains { 1.0f, 1.0f, 1.0f, 1.0f };
    float thinning = 0.0f;
    int max_bins;
    int bins_in_use;
    int frame_size;
    // Shared by every player of the process: they only read them.
    std::array<const juce::dsp::FFT*, num_octaves> ffts {};
    std::array<const float*, num_octaves> windows {};
    int octave = -1;
    const juce::dsp::FFT* fft = nullptr;
    const float* window = nullptr;
    // The spectrum as 513 complex bins, then the frame's samples.
    std::vector<float> work;
    // The framework's real-only inverse copies its input on the heap for the
    // larger sizes; the full Hermitian spectrum through the complex inverse
    // does not.
    std::vector<Complex32> hermitian;
    std::vector<Complex32> frame_out;
};

// Octave choice, frame scheduling and the overlap-add ring of one voice.
class Pv4Player
{
public:
    static constexpr int base_order = 10;
    static constexpr int ring_size = 2048;
    static constexpr int ring_mask = ring_size - 1;
    static constexpr int overlap = 4;

    Pv4Player();

    void set_sample_rate (double rate) noexcept { output_rate = rate; }

    // source_rate and source_pitch: those of the grain source the analysis
    // came from. A null source, or a rate or pitch that is not positive,
    // plays silence.
    void start (const Pv4Src* source, double source_rate, double source_pitch,
                float thinning, float frequency, float position,
                float g0, float g1, float g2, float g3) noexcept;
    void render (float* out, int n, float thinning, float frequency, float position,
                 float g0, float g1, float g2, float g3) noexcept;

    int get_octave() const noexcept { return stft.get_octave(); }
    int get_frame_size() const noexcept { return frame_size; }
    int get_hop() const noexcept { return hop; }
    double get_increment() const noexcept { return increment; }

private:
    double increment_for (float frequency) const noexcept;
    void add_frame (float position) noexcept;

    Pv4Stft stft;
    std::vector<float> ring;
    int order = base_order;
    int frame_size = 1 << base_order;
    int hop = (1 << base_order) / overlap;
    // 64-bit: a 32-bit count of samples wraps within a long held note.
    juce::int64 frames_written = 0;
    juce::int64 next_frame_threshold = 0;
    double output_rate = -1.0;
    double source_rate = -1.0;
    double source_pitch = -1.0;
    double read_position = -1.0;
    double increment = -1.0;
    bool playing = false;
};

} // namespace vlmk
