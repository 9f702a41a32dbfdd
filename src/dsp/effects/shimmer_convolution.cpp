#include "dsp/effects/shimmer_convolution.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

namespace {
int order_of (int size)
{
    int order = 0;
    while ((1 << order) < size)
        ++order;
    return order;
}
} // namespace

PartitionedConvolution::PartitionedConvolution() : head_fft (std::make_unique<juce::dsp::FFT> (order_of (2 * head_block)))
{
    tails[0].fft = std::make_unique<juce::dsp::FFT> (order_of (2 * tail_blocks[0]));
    large.fft = std::make_unique<juce::dsp::FFT> (order_of (Spread::size));
    large.row_fft = std::make_unique<juce::dsp::FFT> (order_of (Spread::rows));
    large.column_fft = std::make_unique<juce::dsp::FFT> (order_of (Spread::columns));
    load (nullptr, 0);
}

PartitionedConvolution::~PartitionedConvolution() = default;

void PartitionedConvolution::Stage::build (const float* taps, int count, int block_size, juce::dsp::FFT& fft)
{
    block = block_size;
    bins = block + 1;
    partitions = (count + block - 1) / block;
    const int n = 2 * block;
    h_re.assign ((size_t) (partitions * bins), 0.0f);
    h_im.assign ((size_t) (partitions * bins), 0.0f);
    line_re.assign ((size_t) (partitions * bins), 0.0f);
    line_im.assign ((size_t) (partitions * bins), 0.0f);
    acc_re.assign ((size_t) bins, 0.0f);
    acc_im.assign ((size_t) bins, 0.0f);
    previous.assign ((size_t) block, 0.0f);
    current.assign ((size_t) block, 0.0f);
    time.assign ((size_t) n, {});
    freq.assign ((size_t) n, {});
    for (int k = 0; k < partitions; ++k)
    {
        std::fill (time.begin(), time.end(), std::complex<float>());
        for (int i = 0; i < block && k * block + i < count; ++i)
            time[(size_t) i] = taps[k * block + i];
        fft.perform (time.data(), freq.data(), false);
        for (int b = 0; b < bins; ++b)
        {
            h_re[(size_t) (k * bins + b)] = freq[(size_t) b].real();
            h_im[(size_t) (k * bins + b)] = freq[(size_t) b].imag();
        }
    }
    newest = 0;
}

void PartitionedConvolution::Stage::reset() noexcept
{
    valid = 1;
    std::fill (acc_re.begin(), acc_re.end(), 0.0f);
    std::fill (acc_im.begin(), acc_im.end(), 0.0f);
    std::fill (previous.begin(), previous.end(), 0.0f);
    std::fill (current.begin(), current.end(), 0.0f);
    newest = 0;
}

void PartitionedConvolution::Stage::transform_current (juce::dsp::FFT& fft) noexcept
{
    for (int i = 0; i < block; ++i)
    {
        time[(size_t) i] = previous[(size_t) i];
        time[(size_t) (block + i)] = current[(size_t) i];
    }
    fft.perform (time.data(), freq.data(), false);
    float* re = line_re.data() + newest * bins;
    float* im = line_im.data() + newest * bins;
    for (int b = 0; b < bins; ++b)
    {
        re[b] = freq[(size_t) b].real();
        im[b] = freq[(size_t) b].imag();
    }
}

void PartitionedConvolution::Stage::accumulate (int from, int to) noexcept
{
    accumulate_bins (from, to, 0, bins);
}

void PartitionedConvolution::Stage::accumulate_bins (int from, int to, int first_bin, int end_bin) noexcept
{
    to = std::min (to, valid);
    if (from >= to)
        return;
    // A run of bins at a time, summed over every partition in registers:
    // four loads per complex product instead of six loads and two stores.
    constexpr int run = 16;
    float* const ar = acc_re.data();
    float* const ai = acc_im.data();
    int b0 = first_bin;
    for (; b0 + run <= end_bin; b0 += run)
    {
        float sr[run], si[run];
        for (int j = 0; j < run; ++j)
        {
            sr[j] = ar[b0 + j];
            si[j] = ai[b0 + j];
        }
        for (int k = from; k < to; ++k)
        {
            const int slot = newest - k < 0 ? newest - k + partitions : newest - k;
            const float* __restrict xr = line_re.data() + slot * bins + b0;
            const float* __restrict xi = line_im.data() + slot * bins + b0;
            const float* __restrict hr = h_re.data() + k * bins + b0;
            const float* __restrict hi = h_im.data() + k * bins + b0;
            for (int j = 0; j < run; ++j)
            {
                sr[j] += xr[j] * hr[j] - xi[j] * hi[j];
                si[j] += xr[j] * hi[j] + xi[j] * hr[j];
            }
        }
        for (int j = 0; j < run; ++j)
        {
            ar[b0 + j] = sr[j];
            ai[b0 + j] = si[j];
        }
    }
    for (int k = from; k < to; ++k)
    {
        const int slot = newest - k < 0 ? newest - k + partitions : newest - k;
        const float* xr = line_re.data() + slot * bins;
        const float* xi = line_im.data() + slot * bins;
        const float* hr = h_re.data() + k * bins;
        const float* hi = h_im.data() + k * bins;
        for (int b = b0; b < end_bin; ++b)
        {
            ar[b] += xr[b] * hr[b] - xi[b] * hi[b];
            ai[b] += xr[b] * hi[b] + xi[b] * hr[b];
        }
    }
}

void PartitionedConvolution::Stage::inverse (juce::dsp::FFT& fft, bool with_first, float* out) noexcept
{
    const int n = 2 * block;
    const float* xr = line_re.data() + newest * bins;
    const float* xi = line_im.data() + newest * bins;
    for (int b = 0; b < bins; ++b)
    {
        float re = acc_re[(size_t) b], im = acc_im[(size_t) b];
        if (with_first && partitions > 0)
        {
            re += xr[b] * h_re[(size_t) b] - xi[b] * h_im[(size_t) b];
            im += xr[b] * h_im[(size_t) b] + xi[b] * h_re[(size_t) b];
        }
        freq[(size_t) b] = { re, im };
        if (b > 0 && b < block)
            freq[(size_t) (n - b)] = { re, -im };
    }
    fft.perform (freq.data(), time.data(), true);
    for (int i = 0; i < block; ++i)
        out[i] = time[(size_t) (block + i)].real();
}

void PartitionedConvolution::Stage::advance() noexcept
{
    std::swap (previous, current);
    newest = partitions > 0 ? (newest + 1) % partitions : 0;
    valid = std::min (valid + 1, partitions);
    std::fill (acc_re.begin(), acc_re.end(), 0.0f);
    std::fill (acc_im.begin(), acc_im.end(), 0.0f);
}

//==============================================================================
void PartitionedConvolution::Spread::build (const float* taps, int count)
{
    stage.build (taps, count, largest_block, *fft);
    twiddle.resize ((size_t) size);
    for (int m = 0; m < size; ++m)
    {
        const double angle = -2.0 * juce::MathConstants<double>::pi * (double) m / (double) size;
        twiddle[(size_t) m] = { (float) std::cos (angle), (float) std::sin (angle) };
    }
    input.assign ((size_t) size, {});
    spectrum.assign ((size_t) size, {});
    mid.assign ((size_t) size, {});
    out.assign ((size_t) largest_block, 0.0f);
    next.assign ((size_t) largest_block, 0.0f);
}

void PartitionedConvolution::Spread::reset() noexcept
{
    stage.reset();
    // The slot of the first block is written before it is read.
    stage.valid = 0;
    std::fill (out.begin(), out.end(), 0.0f);
    std::fill (next.begin(), next.end(), 0.0f);
    done = total_units();
}

// Index n = columns x n2 + n1 in, k = k2 + rows x k1 out.
void PartitionedConvolution::Spread::transform_column (const std::complex<float>* in, int n1, bool inverse) noexcept
{
    for (int n2 = 0; n2 < rows; ++n2)
        a[n2] = in[columns * n2 + n1];
    row_fft->perform (a, b, inverse);
    std::complex<float>* m = mid.data() + n1 * rows;
    // Written out: the library's complex product checks for NaN and calls out.
    const float sign = inverse ? -1.0f : 1.0f;
    for (int k2 = 0; k2 < rows; ++k2)
    {
        const auto w = twiddle[(size_t) (n1 * k2)];
        const float wr = w.real(), wi = sign * w.imag();
        m[k2] = { b[k2].real() * wr - b[k2].imag() * wi, b[k2].real() * wi + b[k2].imag() * wr };
    }
}

void PartitionedConvolution::Spread::transform_row (int k2, bool inverse) noexcept
{
    for (int n1 = 0; n1 < columns; ++n1)
        c[n1] = mid[(size_t) (n1 * rows + k2)];
    column_fft->perform (c, d, inverse);
    if (inverse)
    {
        // Only the second half is output.
        for (int k1 = columns / 2; k1 < columns; ++k1)
            next[(size_t) (k2 + rows * k1 - largest_block)] = d[k1].real();
        return;
    }
    float* re = stage.line_re.data() + stage.newest * stage.bins;
    float* im = stage.line_im.data() + stage.newest * stage.bins;
    for (int k1 = 0; k1 < columns; ++k1)
    {
        const int k = k2 + rows * k1;
        if (k < stage.bins)
        {
            re[k] = d[k1].real();
            im[k] = d[k1].imag();
        }
    }
}

void PartitionedConvolution::Spread::run_units (int to) noexcept
{
    const int products = stage.partitions * product_chunks;
    to = std::min (to, total_units());
    for (; done < to; ++done)
    {
        const int u = done;
        if (u < columns)
            transform_column (input.data(), u, false);
        else if (u < columns + rows)
            transform_row (u - columns, false);
        else if (u < columns + rows + products)
        {
            // A share of one partition's bins: every bin still sums its
            // partitions in order.
            const int v = u - columns - rows;
            const int k = v / product_chunks;
            const int chunk = v % product_chunks;
            const int per_chunk = largest_block / product_chunks;
            const int end = chunk == product_chunks - 1 ? stage.bins : (chunk + 1) * per_chunk;
            stage.accumulate_bins (k, k + 1, chunk * per_chunk, end);
        }
        else if (u < 2 * columns + rows + products)
        {
            const int n1 = u - columns - rows - products;
            if (n1 == 0)
                for (int bin = 0; bin < stage.bins; ++bin)
                {
                    const std::complex<float> v { stage.acc_re[(size_t) bin], stage.acc_im[(size_t) bin] };
                    spectrum[(size_t) bin] = v;
                    if (bin > 0 && bin < largest_block)
                        spectrum[(size_t) (size - bin)] = std::conj (v);
                }
            transform_column (spectrum.data(), n1, true);
        }
        else
            transform_row (u - 2 * columns - rows - products, true);
    }
}

void PartitionedConvolution::Spread::next_block() noexcept
{
    run_units (total_units());
    std::swap (out, next);
    for (int i = 0; i < largest_block; ++i)
    {
        input[(size_t) i] = stage.previous[(size_t) i];
        input[(size_t) (largest_block + i)] = stage.current[(size_t) i];
    }
    stage.advance();
    done = 0;
}

void PartitionedConvolution::load (const float* response, int count)
{
    length = response != nullptr ? std::max (count, 0) : 0;
    // Each stage covers taps [start, end).
    const auto taps = [&] (int start, int end) { return std::max (0, std::min (length, end) - start); };
    head.build (response, taps (0, tail_blocks[0]), head_block, *head_fft);
    const int n = taps (tail_blocks[0], largest_start);
    tails[0].stage.build (n > 0 ? response + tail_blocks[0] : nullptr, n, tail_blocks[0], *tails[0].fft);
    tails[0].out.assign ((size_t) tail_blocks[0], 0.0f);
    const int rest = taps (largest_start, length);
    large.build (rest > 0 ? response + largest_start : nullptr, rest);
    reset();
}

void PartitionedConvolution::reset() noexcept
{
    head.reset();
    for (auto& t : tails)
    {
        t.stage.reset();
        std::fill (t.out.begin(), t.out.end(), 0.0f);
        t.done = 1;
    }
    large.reset();
    position = 0;
}

void PartitionedConvolution::process (float* data, int n) noexcept
{
    while (n > 0)
    {
        const int m = std::min (n, head_block - position % head_block);
        process_chunk (data, m);
        data += m;
        n -= m;
    }
}

void PartitionedConvolution::process_chunk (float* data, int m) noexcept
{
    const int p = position % head_block;
    if (head.partitions == 0)
    {
        std::fill (data, data + m, 0.0f);
        position = (position + m) % largest_block;
        return;
    }
    std::copy (data, data + m, head.current.begin() + p);
    for (auto& t : tails)
        if (t.stage.partitions > 0)
            std::copy (data, data + m, t.stage.current.begin() + position % t.stage.block);
    if (large.stage.partitions > 0)
        std::copy (data, data + m, large.stage.current.begin() + position % largest_block);
    // The current partial block with zeros after it: its spectrum is exact
    // for every output sample up to the last one written.
    std::fill (head.current.begin() + p + m, head.current.end(), 0.0f);

    float block_out[head_block];
    head.transform_current (*head_fft);
    head.inverse (*head_fft, true, block_out);
    for (int i = 0; i < m; ++i)
        data[i] = block_out[p + i];
    for (auto& t : tails)
        if (t.stage.partitions > 0)
        {
            const float* out = t.out.data() + position % t.stage.block;
            for (int i = 0; i < m; ++i)
                data[i] += out[i];
        }
    if (large.stage.partitions > 0)
    {
        const float* out = large.out.data() + position % largest_block;
        for (int i = 0; i < m; ++i)
            data[i] += out[i];
    }

    position = (position + m) % largest_block;
    if (p + m == head_block)
    {
        head.advance();
        head.accumulate (1, head.partitions);
    }
    for (auto& t : tails)
    {
        auto& stage = t.stage;
        if (stage.partitions == 0)
            continue;
        const int q = position % stage.block;
        if (q == 0)
        {
            // Output of the next stretch: all older partitions plus the newest.
            stage.accumulate (t.done, stage.partitions);
            stage.transform_current (*t.fft);
            stage.inverse (*t.fft, true, t.out.data());
            stage.advance();
            t.done = 1;
        }
        else
        {
            // The share of the older partitions due by this point of the block.
            // They use spectra of finished blocks only, so they may run early.
            const int due = 1 + (int) ((long long) (stage.partitions - 1) * q / stage.block);
            stage.accumulate (t.done, due);
            t.done = std::max (t.done, due);
        }
    }
    if (large.stage.partitions > 0)
    {
        const int q = position % largest_block;
        if (q == 0)
            large.next_block();
        else
            large.run_units ((int) ((long long) large.total_units() * q / largest_block));
    }
}

} // namespace vlmk
