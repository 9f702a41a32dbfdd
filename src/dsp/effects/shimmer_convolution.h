#pragma once
// PartitionedConvolution: a long mono FIR without latency, in three
// uniformly partitioned stages: taps 0..511 as 32-tap partitions (a
// 64-point transform every block), taps 512..8191 as 512-tap partitions and
// the rest as 4096-tap partitions. The 512-tap stage starts at tap 512, so
// its output for the next 512 samples is due only when the current 512
// input samples are in; the older partitions' share of it is spread over
// the sub-blocks. The 4096-tap stage starts at tap 8192: its output for a
// block is due one whole block after that block's input is in, so all of its
// work (transforms included, each split into calls of eight 64-point ones)
// is spread evenly over the following block.
//
//     PartitionedConvolution conv;
//     conv.load (ir, length);        // message thread: allocates
//     conv.process (data, n);        // audio thread, in place, any n
//
// The transforms are complex-to-complex: the framework's real-only ones
// allocate inside FFTW from 256 points up, which the audio thread must not.
// A real transform of 2B points runs as a complex one of B points (even
// samples as real, odd samples as imaginary parts) and a pass of twiddles.

#include <complex>
#include <vector>

namespace vlmk {

// A complex transform of 32, 64, 512 or 4096 points with the framework's
// conventions: forward unscaled, inverse scaled by 1 / size.
// It runs on FFTW plans made once per process, when the library loads, for
// 16-byte aligned arrays, so that FFTW uses its vector code (the framework
// plans for unaligned arrays, which rules it out); unaligned arrays take
// plans made for them. Planning at load keeps it off every thread the
// framework may plan on. perform allocates nothing; in and out differ.
//
//     const ComplexFft fft (64);
//     fft.perform (time, freq, false);
class ComplexFft
{
public:
    explicit ComplexFft (int size) noexcept;
    void perform (const std::complex<float>* in, std::complex<float>* out, bool inverse) const noexcept;
    int get_size() const noexcept { return size; }

    struct Plans;

private:
    const Plans* plans;
    int size;
};

class PartitionedConvolution
{
public:
    static constexpr int head_block = 32;
    static constexpr int tail_blocks[] { 512, 4096 };
    static constexpr int largest_block = 4096;
    static constexpr int largest_start = 2 * largest_block;

    PartitionedConvolution();
    ~PartitionedConvolution();

    // Replaces the response (and clears the state); an empty one gives silence.
    void load (const float* response, int length);
    void reset() noexcept;
    void process (float* data, int n) noexcept;

    int get_length() const noexcept { return length; }

private:
    // One uniformly partitioned stage: partitions of `block` taps, overlap-save
    // with real transforms of 2 x block points (complex ones of `block`
    // points); spectra keep bins 0..block.
    struct Stage
    {
        void build (const float* taps, int count, int block_size, const ComplexFft& fft);
        void reset() noexcept;
        // Spectrum of [previous block, current block] into the delay line's newest slot.
        void transform_current (const ComplexFft& fft) noexcept;
        // acc += sum over partitions [from, to) of line(newest - k) x H_k.
        void accumulate (int from, int to) noexcept;
        // accumulate for bins [first_bin, end_bin) only.
        void accumulate_bins (int from, int to, int first_bin, int end_bin) noexcept;
        // IFFT of acc + newest x H_0 (when with_first), second half into `out`.
        void inverse (const ComplexFft& fft, bool with_first, float* out) noexcept;
        void advance() noexcept;

        int block = 0;
        int bins = 0;
        int partitions = 0;
        std::vector<float> h_re, h_im;        // partitions x bins
        std::vector<float> line_re, line_im;  // partitions x bins, a ring
        int newest = 0;
        // Partitions 0..valid-1 read slots written since the reset: the
        // others are skipped, so a reset needs not clear the ring.
        int valid = 1;
        std::vector<float> acc_re, acc_im;
        std::vector<float> sum_re, sum_im;            // acc plus the newest product
        std::vector<float> twiddle_re, twiddle_im;    // exp (-2 pi i k / 2 block), k = 0..block
        std::vector<float> previous, current;
        std::vector<std::complex<float>> time, freq;
    };

    struct Tail
    {
        Stage stage;
        ComplexFft fft { tail_blocks[0] };
        std::vector<float> out;   // this stage's output for the current block
        int done = 1;             // older partitions accumulated so far
    };

    // The 4096-tap stage. Its complex transform of 64 x 64 points runs as 64
    // transforms of 64 points, twiddles, then 64 more, eight transforms to a
    // call; each such call, each eighth of the pass between the complex and
    // the real spectrum, and each eighth of a partition's product is one
    // unit of work (units of about the same cost).
    struct Spread
    {
        static constexpr int columns = 64, rows = 64;
        static constexpr int size = columns * rows;
        static constexpr int group = 8;   // transforms per unit
        static constexpr int product_chunks = 8;
        static constexpr int spectrum_chunks = 8;

        void build (const float* taps, int count);
        void reset() noexcept;
        int total_units() const noexcept
        {
            return 2 * ((columns + rows) / group + spectrum_chunks) + stage.partitions * product_chunks;
        }
        void run_units (int to) noexcept;
        // Block boundary: finish the pending work, publish its output and take
        // the block just completed.
        void next_block() noexcept;

        // Split transform of `in` into `mid`, then of `mid` into `spectrum`
        // (forward) or `next` (inverse), `group` columns or rows at a time
        // from the first one given.
        void transform_columns (const std::complex<float>* in, int first, bool inverse) noexcept;
        void transform_rows (int first, bool inverse) noexcept;

        Stage stage;
        ComplexFft fft { size };
        std::vector<std::complex<float>> twiddle;   // exp (-2 pi i m / size)
        std::vector<std::complex<float>> input, spectrum, mid;
        std::vector<float> out;   // this stage's output for the current block
        std::vector<float> next;  // ... for the next one, being computed
        int done = 0;
    };

    void process_chunk (float* data, int m) noexcept;

    ComplexFft head_fft { head_block };
    Stage head;
    Tail tails[1];
    Spread large;
    int position = 0;        // within the largest block
    int length = 0;
};

} // namespace vlmk
