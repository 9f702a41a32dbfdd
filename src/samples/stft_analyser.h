#pragma once
// StftAnalyser: a whole mono signal as overlapping sine-windowed frames of
// non-negative-frequency spectra, and back by windowed overlap-add. With hop
// factor 2 an unchanged spectrogram gives the signal back.
//
//     StftAnalyser stft (11, 2);               // 2048-sample frames, hop 1024
//     auto frames = stft.forward (x, n);        // 1025 rows × frames
//     auto y = stft.inverse (frames);           // hop × frames samples
//
// Analysis-thread code: buffers, windows and the FFT are made at
// construction; forward and inverse allocate only their results. Not for
// use from two threads at once (one work buffer).

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <vector>

namespace vlmk {

// Complex bins × frames, row-major: bin b of frame t at t + b × cols.
struct Spectrogram
{
    Spectrogram() = default;
    Spectrogram (int rows_, int cols_) : rows (rows_), cols (cols_), values ((size_t) rows_ * (size_t) cols_) {}

    std::complex<float>& at (int bin, int frame) noexcept { return values[(size_t) frame + (size_t) bin * (size_t) cols]; }
    const std::complex<float>& at (int bin, int frame) const noexcept { return values[(size_t) frame + (size_t) bin * (size_t) cols]; }

    int rows = 0;
    int cols = 0;
    std::vector<std::complex<float>> values;
};

class StftAnalyser
{
public:
    StftAnalyser (int order, int hop_factor);

    // ceil ((n + N) / hop) frames; frame t starts at -N/2 + t × hop.
    Spectrogram forward (const float* x, int n);
    // hop × frames samples, not trimmed. A spectrogram whose row count is not
    // the analyser's bin count gives silence of that length.
    std::vector<float> inverse (const Spectrogram& spectrum);

    int get_order() const noexcept { return order; }
    int get_bins() const noexcept { return bins; }
    int get_frame_size() const noexcept { return frame_size; }
    int get_hop() const noexcept { return hop; }

private:
    int order;
    int bins;
    int frame_size;
    int hop;
    std::vector<float> work;
    juce::dsp::FFT fft;
    std::vector<float> window;
};

} // namespace vlmk
