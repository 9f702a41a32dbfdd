#pragma once
// PartitionedConvolution: a long mono FIR without latency, in three
// uniformly partitioned stages: taps 0..511 as 32-tap partitions (a
// 64-point transform every block), taps 512..4095 as 512-tap partitions and
// the rest as 4096-tap partitions. A later stage of partition size B starts
// at tap B, so its output for the next B samples is due only when the
// current B input samples are in; the older partitions' share of it is
// spread over the sub-blocks, so no block carries a whole stage's work.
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
    static constexpr int tail_blocks[] { 512, 4096 };
    static constexpr int largest_block = 4096;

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

    struct Tail
    {
        Stage stage;
        std::unique_ptr<juce::dsp::FFT> fft;
        std::vector<float> out;   // this stage's output for the current block
        int done = 1;             // older partitions accumulated so far
    };

    void process_chunk (float* data, int m) noexcept;

    std::unique_ptr<juce::dsp::FFT> head_fft;
    Stage head;
    Tail tails[2];
    int position = 0;        // within the largest block
    int length = 0;
};

} // namespace vlmk
