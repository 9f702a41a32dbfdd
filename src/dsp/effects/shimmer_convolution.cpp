#include "dsp/effects/shimmer_convolution.h"

#include <algorithm>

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

PartitionedConvolution::PartitionedConvolution()
    : head_fft (std::make_unique<juce::dsp::FFT> (order_of (2 * head_block))),
      tail_fft (std::make_unique<juce::dsp::FFT> (order_of (2 * tail_block)))
{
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
    std::fill (line_re.begin(), line_re.end(), 0.0f);
    std::fill (line_im.begin(), line_im.end(), 0.0f);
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
    float* ar = acc_re.data();
    float* ai = acc_im.data();
    for (int k = from; k < std::min (to, partitions); ++k)
    {
        const int slot = (newest - k + partitions) % partitions;
        const float* xr = line_re.data() + slot * bins;
        const float* xi = line_im.data() + slot * bins;
        const float* hr = h_re.data() + k * bins;
        const float* hi = h_im.data() + k * bins;
        for (int b = 0; b < bins; ++b)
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
    std::fill (acc_re.begin(), acc_re.end(), 0.0f);
    std::fill (acc_im.begin(), acc_im.end(), 0.0f);
}

void PartitionedConvolution::load (const float* response, int count)
{
    length = response != nullptr ? std::max (count, 0) : 0;
    const int head_count = std::min (length, tail_block);
    head.build (response, head_count, head_block, *head_fft);
    tail.build (response != nullptr ? response + head_count : nullptr, length - head_count, tail_block, *tail_fft);
    tail_out.assign ((size_t) tail_block, 0.0f);
    reset();
}

void PartitionedConvolution::reset() noexcept
{
    head.reset();
    tail.reset();
    std::fill (tail_out.begin(), tail_out.end(), 0.0f);
    position = 0;
    tail_done = 1;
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
        position = (position + m) % tail_block;
        return;
    }
    std::copy (data, data + m, head.current.begin() + p);
    std::copy (data, data + m, tail.current.begin() + position);
    // The current partial block with zeros after it: its spectrum is exact
    // for every output sample up to the last one written.
    std::fill (head.current.begin() + p + m, head.current.end(), 0.0f);

    float block_out[head_block];
    head.transform_current (*head_fft);
    head.inverse (*head_fft, true, block_out);
    for (int i = 0; i < m; ++i)
        data[i] = block_out[p + i] + tail_out[(size_t) (position + i)];

    position += m;
    if (p + m == head_block)
    {
        head.advance();
        head.accumulate (1, head.partitions);
    }
    if (tail.partitions == 0)
    {
        position %= tail_block;
        return;
    }
    if (position == tail_block)
    {
        // Output of the next stretch: all older partitions plus the newest.
        tail.accumulate (tail_done, tail.partitions);
        tail.transform_current (*tail_fft);
        tail.inverse (*tail_fft, true, tail_out.data());
        tail.advance();
        position = 0;
        tail_done = 1;
    }
    else
    {
        // The share of the older partitions due by this point of the block.
        // They use spectra of finished blocks only, so they may run early.
        const int due = 1 + (int) ((long long) (tail.partitions - 1) * position / tail_block);
        tail.accumulate (tail_done, due);
        tail_done = std::max (tail_done, due);
    }
}

} // namespace vlmk
