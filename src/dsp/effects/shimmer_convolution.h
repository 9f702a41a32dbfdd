#pragma once
// PartitionedConvolution: a long mono FIR without latency. The first 512
// taps run as 32-sample partitions (64-point transforms every block), the
// rest as 512-sample partitions whose sum for the next stretch is spread
// over the sub-blocks of the current one, so no block carries the whole
// tail's work.
//
//     PartitionedConvolution conv;
//     conv.load (ir, length);        // message thread: allocates
//     conv.process (data, n);        // audio thread, in place, any n
//
// The transforms are complex-to-complex: the framework's real-only ones
// allocate inside FFTW from 256 points up, which the audio thread must not.

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <vector>

namespace vlmk {

class PartitionedConvolution
{
public:
    static constexpr int head_block = 32;
    static constexpr int tail_block = 512;

    PartitionedConvolution();
    ~PartitionedConvolution();

    // Replaces the response (and clears the state); an empty one gives silence.
    void load (const float* response, int length);
    void reset() noexcept;
    void process (float* data, int n) noexcept;

    int get_length() const noexcept { return length; }

private:
    // One uniformly partitioned stage: partitions of `block` taps, overlap-save
    // with transforms of 2 x block points; spectra keep bins 0..block.
    struct Stage
    {
        void build (const float* taps, int count, int block_size, juce::dsp::FFT& fft);
        void reset() noexcept;
        // Spectrum of [previous block, current block] into the delay line's newest slot.
        void transform_current (juce::dsp::FFT& fft) noexcept;
        // acc += sum over partitions [from, to) of line(newest - k) x H_k.
        void accumulate (int from, int to) noexcept;
        // IFFT of acc + newest x H_0 (when with_first), second half into `out`.
        void inverse (juce::dsp::FFT& fft, bool with_first, float* out) noexcept;
        void advance() noexcept;

        int block = 0;
        int bins = 0;
        int partitions = 0;
        std::vector<float> h_re, h_im;        // partitions x bins
        std::vector<float> line_re, line_im;  // partitions x bins, a ring
        int newest = 0;
        std::vector<float> acc_re, acc_im;
        std::vector<float> previous, current;
        std::vector<std::complex<float>> time, freq;
    };

    void process_chunk (float* data, int m) noexcept;

    std::unique_ptr<juce::dsp::FFT> head_fft, tail_fft;
    Stage head, tail;
    std::vector<float> tail_out;
    int position = 0;        // within the current tail block
    int tail_done = 1;       // partitions of the tail already accumulated
    int length = 0;
};

} // namespace vlmk
