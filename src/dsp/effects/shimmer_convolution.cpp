#include "dsp/effects/shimmer_convolution.h"

#include "core/simd.h"

#include <juce_core/juce_core.h>

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace vlmk {

struct ComplexFft::Plans
{
    int size = 0;
    fftwf_plan forward = nullptr, inverse = nullptr;                       // 16-byte aligned arrays
    fftwf_plan forward_unaligned = nullptr, inverse_unaligned = nullptr;   // any others
};

namespace {
constexpr int planned_sizes[] { 32, 64, 512, 4096 };

using PlanTable = std::array<ComplexFft::Plans, std::size (planned_sizes)>;

const PlanTable& plan_table()
{
    // Never destroyed: transforms may run while the process ends.
    static const PlanTable& table = *[]
    {
        auto* t = new PlanTable();
        for (std::size_t k = 0; k < t->size(); ++k)
        {
            auto& p = (*t)[k];
            p.size = planned_sizes[k];
            // FFTW's own allocator aligns the arrays the plans are made for.
            fftwf_complex* in = fftwf_alloc_complex ((std::size_t) p.size);
            fftwf_complex* out = fftwf_alloc_complex ((std::size_t) p.size);
            p.forward = fftwf_plan_dft_1d (p.size, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
            p.inverse = fftwf_plan_dft_1d (p.size, in, out, FFTW_BACKWARD, FFTW_ESTIMATE);
            p.forward_unaligned = fftwf_plan_dft_1d (p.size, in, out, FFTW_FORWARD, FFTW_ESTIMATE | FFTW_UNALIGNED);
            p.inverse_unaligned = fftwf_plan_dft_1d (p.size, in, out, FFTW_BACKWARD, FFTW_ESTIMATE | FFTW_UNALIGNED);
            fftwf_free (in);
            fftwf_free (out);
        }
        return t;
    }();
    return table;
}

// Eight 64-point transforms in one call, over columns (stride 64 in, rows
// of `mid` out) or rows (stride 64 in and out) of a 64 x 64 array.
struct BatchPlans
{
    fftwf_plan plan[2][2][2] {};   // [rows][inverse][unaligned]
};

constexpr int batch_points = 64, batch_count = 8;

const BatchPlans& batch_plans()
{
    static const BatchPlans& plans = *[]
    {
        auto* b = new BatchPlans();
        const int n = batch_points;
        fftwf_complex* in = fftwf_alloc_complex ((std::size_t) (n * n));
        fftwf_complex* out = fftwf_alloc_complex ((std::size_t) (n * n));
        for (int rows = 0; rows < 2; ++rows)
            for (int inverse = 0; inverse < 2; ++inverse)
                for (int unaligned = 0; unaligned < 2; ++unaligned)
                    b->plan[rows][inverse][unaligned] = fftwf_plan_many_dft (
                        1, &n, batch_count, in, nullptr, n, 1, out, nullptr, rows ? n : 1, rows ? 1 : n,
                        inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE | (unaligned ? FFTW_UNALIGNED : 0u));
        fftwf_free (in);
        fftwf_free (out);
        return b;
    }();
    return plans;
}

// Runs `aligned` where both arrays are aligned as its planning arrays were
// (so that it may use vector code), `unaligned` elsewhere. Complex values
// are two floats, as FFTW's are; an out-of-place complex transform leaves
// its input as it was.
void execute (fftwf_plan aligned, fftwf_plan unaligned, const std::complex<float>* in, std::complex<float>* out) noexcept
{
    auto* x = reinterpret_cast<fftwf_complex*> (const_cast<std::complex<float>*> (in));
    auto* y = reinterpret_cast<fftwf_complex*> (out);
    const bool both = fftwf_alignment_of (reinterpret_cast<float*> (x)) == 0
                   && fftwf_alignment_of (reinterpret_cast<float*> (y)) == 0;
    fftwf_execute_dft (both ? aligned : unaligned, x, y);
}

void run_batch (bool rows, bool inverse, const std::complex<float>* in, std::complex<float>* out) noexcept
{
    const auto& plans = batch_plans().plan[rows][inverse];
    execute (plans[0], plans[1], in, out);
}

// FFTW's planner is not thread-safe, and the framework plans under a lock
// of its own on whatever thread builds a transform: these plans are made
// while the library loads, before any thread of ours runs.
[[maybe_unused]] const bool plans_made_at_load = (plan_table(), batch_plans(), true);
} // namespace

ComplexFft::ComplexFft (int n) noexcept : plans (nullptr), size (n)
{
    for (const auto& p : plan_table())
        if (p.size == n)
            plans = &p;
    jassert (plans != nullptr);
}

void ComplexFft::perform (const std::complex<float>* in, std::complex<float>* out, bool inverse) const noexcept
{
    if (plans == nullptr)
    {
        std::fill (out, out + size, std::complex<float> {});
        return;
    }
    if (inverse)
    {
        execute (plans->inverse, plans->inverse_unaligned, in, out);
        // 1 / size is a power of two: the scaling is exact.
        const float scale = 1.0f / (float) size;
        float* v = reinterpret_cast<float*> (out);
        for (int i = 0; i < 2 * size; ++i)
            v[i] *= scale;
    }
    else
        execute (plans->forward, plans->forward_unaligned, in, out);
}

namespace {

// A real signal x of 2B points and the complex signal z[m] = x[2m] + i x[2m+1]
// of B points: bins 0..B of x's transform from z's (unpack), and the
// spectrum whose inverse is z from x's bins (pack), for bins [from, to).
// w holds exp (-2 pi i k / 2B) for k = 0..B.
void unpack_real (const std::complex<float>* z, int half, const float* wr, const float* wi, float* re, float* im,
                  int from, int to) noexcept
{
    const auto bin = [&] (int k)
    {
        const std::complex<float> a = z[k == half ? 0 : k];
        const std::complex<float> b = z[k == 0 ? 0 : half - k];
        const float er = 0.5f * (a.real() + b.real()), ei = 0.5f * (a.imag() - b.imag());
        // The odd part: -i (a - conj (b)) / 2.
        const float odd_re = 0.5f * (a.imag() + b.imag()), odd_im = -0.5f * (a.real() - b.real());
        re[k] = er + (wr[k] * odd_re - wi[k] * odd_im);
        im[k] = ei + (wr[k] * odd_im + wi[k] * odd_re);
    };
    int k = from;
#if VLMK_SIMD_SSE
    // Four bins at a time where both ends lie inside: the bins from k up,
    // their partners from half - k down.
    if (k == 0 && k < to)
        bin (k++);
    const float* zf = reinterpret_cast<const float*> (z);
    const __m128 h = _mm_set1_ps (0.5f), minus_h = _mm_set1_ps (-0.5f);
    for (; k + 4 <= std::min (to, half); k += 4)
    {
        const __m128 a0 = _mm_loadu_ps (zf + 2 * k), a1 = _mm_loadu_ps (zf + 2 * k + 4);
        const __m128 b0 = _mm_loadu_ps (zf + 2 * (half - k - 3)), b1 = _mm_loadu_ps (zf + 2 * (half - k - 1));
        const __m128 ar = _mm_shuffle_ps (a0, a1, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 ai = _mm_shuffle_ps (a0, a1, _MM_SHUFFLE (3, 1, 3, 1));
        const __m128 br = _mm_shuffle_ps (b1, b0, _MM_SHUFFLE (0, 2, 0, 2));
        const __m128 bi = _mm_shuffle_ps (b1, b0, _MM_SHUFFLE (1, 3, 1, 3));
        const __m128 er = _mm_mul_ps (h, _mm_add_ps (ar, br)), ei = _mm_mul_ps (h, _mm_sub_ps (ai, bi));
        const __m128 odd_re = _mm_mul_ps (h, _mm_add_ps (ai, bi)), odd_im = _mm_mul_ps (minus_h, _mm_sub_ps (ar, br));
        const __m128 c = _mm_loadu_ps (wr + k), d = _mm_loadu_ps (wi + k);
        _mm_storeu_ps (re + k, _mm_add_ps (er, _mm_sub_ps (_mm_mul_ps (c, odd_re), _mm_mul_ps (d, odd_im))));
        _mm_storeu_ps (im + k, _mm_add_ps (ei, _mm_add_ps (_mm_mul_ps (c, odd_im), _mm_mul_ps (d, odd_re))));
    }
#endif
    for (; k < to; ++k)
        bin (k);
}

void pack_real (const float* re, const float* im, int half, const float* wr, const float* wi, std::complex<float>* z,
                int from, int to) noexcept
{
    const auto bin = [&] (int k)
    {
        const float ar = re[k], ai = im[k];
        const float br = re[half - k], bi = -im[half - k];
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
        const float dr = 0.5f * (ar - br), di = 0.5f * (ai - bi);
        // The odd part: (a - conj (b)) / 2 turned back by the twiddle.
        const float c = wr[k], s = -wi[k];
        const float odd_re = dr * c - di * s, odd_im = dr * s + di * c;
        z[k] = { er - odd_im, ei + odd_re };
    };
    int k = from;
#if VLMK_SIMD_SSE
    if (k == 0 && k < to)
        bin (k++);
    float* zf = reinterpret_cast<float*> (z);
    const __m128 h = _mm_set1_ps (0.5f), sign = _mm_set1_ps (-0.0f);
    for (; k + 4 <= to; k += 4)
    {
        const __m128 ar = _mm_loadu_ps (re + k), ai = _mm_loadu_ps (im + k);
        // re and im of half - k - 3 .. half - k, turned round.
        const __m128 br = _mm_shuffle_ps (_mm_loadu_ps (re + half - k - 3), _mm_loadu_ps (re + half - k - 3), _MM_SHUFFLE (0, 1, 2, 3));
        const __m128 bi = _mm_xor_ps (sign, _mm_shuffle_ps (_mm_loadu_ps (im + half - k - 3), _mm_loadu_ps (im + half - k - 3),
                                                            _MM_SHUFFLE (0, 1, 2, 3)));
        const __m128 er = _mm_mul_ps (h, _mm_add_ps (ar, br)), ei = _mm_mul_ps (h, _mm_add_ps (ai, bi));
        const __m128 dr = _mm_mul_ps (h, _mm_sub_ps (ar, br)), di = _mm_mul_ps (h, _mm_sub_ps (ai, bi));
        const __m128 c = _mm_loadu_ps (wr + k), sn = _mm_xor_ps (sign, _mm_loadu_ps (wi + k));
        const __m128 odd_re = _mm_sub_ps (_mm_mul_ps (dr, c), _mm_mul_ps (di, sn));
        const __m128 odd_im = _mm_add_ps (_mm_mul_ps (dr, sn), _mm_mul_ps (di, c));
        const __m128 zr = _mm_sub_ps (er, odd_im), zi = _mm_add_ps (ei, odd_re);
        _mm_storeu_ps (zf + 2 * k, _mm_unpacklo_ps (zr, zi));
        _mm_storeu_ps (zf + 2 * k + 4, _mm_unpackhi_ps (zr, zi));
    }
#endif
    for (; k < to; ++k)
        bin (k);
}

void make_twiddles (int half, std::vector<float>& wr, std::vector<float>& wi)
{
    wr.resize ((size_t) half + 1);
    wi.resize ((size_t) half + 1);
    for (int k = 0; k <= half; ++k)
    {
        const double angle = -juce::MathConstants<double>::pi * (double) k / (double) half;
        wr[(size_t) k] = (float) std::cos (angle);
        wi[(size_t) k] = (float) std::sin (angle);
    }
}
} // namespace

PartitionedConvolution::PartitionedConvolution()
{
    load (nullptr, 0);
}

PartitionedConvolution::~PartitionedConvolution() = default;

void PartitionedConvolution::Stage::build (const float* taps, int count, int block_size, const ComplexFft& fft)
{
    block = block_size;
    bins = block + 1;
    partitions = (count + block - 1) / block;
    h_re.assign ((size_t) (partitions * bins), 0.0f);
    h_im.assign ((size_t) (partitions * bins), 0.0f);
    line_re.assign ((size_t) (partitions * bins), 0.0f);
    line_im.assign ((size_t) (partitions * bins), 0.0f);
    acc_re.assign ((size_t) bins, 0.0f);
    acc_im.assign ((size_t) bins, 0.0f);
    sum_re.assign ((size_t) bins, 0.0f);
    sum_im.assign ((size_t) bins, 0.0f);
    previous.assign ((size_t) block, 0.0f);
    current.assign ((size_t) block, 0.0f);
    time.assign ((size_t) block, {});
    freq.assign ((size_t) block, {});
    make_twiddles (block, twiddle_re, twiddle_im);
    for (int k = 0; k < partitions; ++k)
    {
        // The partition's taps, then as many zeros.
        for (int m = 0; m < block; ++m)
        {
            const int i = 2 * m;
            const auto tap = [&] (int j) { return j < block && k * block + j < count ? taps[k * block + j] : 0.0f; };
            time[(size_t) m] = { tap (i), tap (i + 1) };
        }
        fft.perform (time.data(), freq.data(), false);
        unpack_real (freq.data(), block, twiddle_re.data(), twiddle_im.data(), h_re.data() + k * bins,
                     h_im.data() + k * bins, 0, bins);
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

void PartitionedConvolution::Stage::transform_current (const ComplexFft& fft) noexcept
{
    const int half = block / 2;
    for (int m = 0; m < half; ++m)
    {
        time[(size_t) m] = { previous[(size_t) (2 * m)], previous[(size_t) (2 * m + 1)] };
        time[(size_t) (half + m)] = { current[(size_t) (2 * m)], current[(size_t) (2 * m + 1)] };
    }
    fft.perform (time.data(), freq.data(), false);
    unpack_real (freq.data(), block, twiddle_re.data(), twiddle_im.data(), line_re.data() + newest * bins,
                 line_im.data() + newest * bins, 0, bins);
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
#if VLMK_SIMD_SSE
    // The sums stay in vector registers: arrays of them went through the
    // stack, and each reload waited on four scalar stores.
    constexpr int vectors = run / 4;
    for (; b0 + run <= end_bin; b0 += run)
    {
        __m128 sr[vectors], si[vectors];
        for (int j = 0; j < vectors; ++j)
        {
            sr[j] = _mm_loadu_ps (ar + b0 + 4 * j);
            si[j] = _mm_loadu_ps (ai + b0 + 4 * j);
        }
        for (int k = from; k < to; ++k)
        {
            const int slot = newest - k < 0 ? newest - k + partitions : newest - k;
            const float* xr = line_re.data() + slot * bins + b0;
            const float* xi = line_im.data() + slot * bins + b0;
            const float* hr = h_re.data() + k * bins + b0;
            const float* hi = h_im.data() + k * bins + b0;
            for (int j = 0; j < vectors; ++j)
            {
                const __m128 a = _mm_loadu_ps (xr + 4 * j), b = _mm_loadu_ps (xi + 4 * j);
                const __m128 c = _mm_loadu_ps (hr + 4 * j), d = _mm_loadu_ps (hi + 4 * j);
                sr[j] = _mm_add_ps (sr[j], _mm_sub_ps (_mm_mul_ps (a, c), _mm_mul_ps (b, d)));
                si[j] = _mm_add_ps (si[j], _mm_add_ps (_mm_mul_ps (a, d), _mm_mul_ps (b, c)));
            }
        }
        for (int j = 0; j < vectors; ++j)
        {
            _mm_storeu_ps (ar + b0 + 4 * j, sr[j]);
            _mm_storeu_ps (ai + b0 + 4 * j, si[j]);
        }
    }
#else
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
#endif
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

void PartitionedConvolution::Stage::inverse (const ComplexFft& fft, bool with_first, float* out) noexcept
{
    const float* xr = line_re.data() + newest * bins;
    const float* xi = line_im.data() + newest * bins;
    const float* re = acc_re.data();
    const float* im = acc_im.data();
    if (with_first && partitions > 0)
    {
        for (int b = 0; b < bins; ++b)
        {
            sum_re[(size_t) b] = acc_re[(size_t) b] + (xr[b] * h_re[(size_t) b] - xi[b] * h_im[(size_t) b]);
            sum_im[(size_t) b] = acc_im[(size_t) b] + (xr[b] * h_im[(size_t) b] + xi[b] * h_re[(size_t) b]);
        }
        re = sum_re.data();
        im = sum_im.data();
    }
    pack_real (re, im, block, twiddle_re.data(), twiddle_im.data(), freq.data(), 0, block);
    fft.perform (freq.data(), time.data(), true);
    // The second half of the 2B points: samples 2m and 2m + 1 of m >= B / 2.
    for (int m = block / 2; m < block; ++m)
    {
        out[2 * m - block] = time[(size_t) m].real();
        out[2 * m + 1 - block] = time[(size_t) m].imag();
    }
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
    stage.build (taps, count, largest_block, fft);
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
void PartitionedConvolution::Spread::transform_columns (const std::complex<float>* in, int first, bool inverse) noexcept
{
    static_assert (columns == batch_points && rows == batch_points && group == batch_count);
    // Column n1 of `in` into row n1 of `mid`, then its twiddles, written out:
    // the library's complex product checks for NaN and calls out.
    run_batch (false, inverse, in + first, mid.data() + first * rows);
    const float sign = inverse ? -1.0f : 1.0f;
    for (int n1 = first; n1 < first + group; ++n1)
    {
        std::complex<float>* m = mid.data() + n1 * rows;
        for (int k2 = 0; k2 < rows; ++k2)
        {
            const auto w = twiddle[(size_t) (n1 * k2)];
            const float wr = w.real(), wi = sign * w.imag();
            const float re = m[k2].real(), im = m[k2].imag();
            m[k2] = { re * wr - im * wi, re * wi + im * wr };
        }
    }
}

void PartitionedConvolution::Spread::transform_rows (int first, bool inverse) noexcept
{
    if (! inverse)
    {
        run_batch (true, false, mid.data() + first, spectrum.data() + first);
        return;
    }
    // The spectrum is read by now: it holds the rows' results, of which only
    // the second half is output (samples 2k and 2k + 1 of k >= size / 2),
    // scaled as the framework's inverse transforms are.
    run_batch (true, true, mid.data() + first, spectrum.data() + first);
    const float scale = 1.0f / (float) (columns * rows);
    for (int k1 = columns / 2; k1 < columns; ++k1)
        for (int k2 = first; k2 < first + group; ++k2)
        {
            const int k = k2 + rows * k1;
            next[(size_t) (2 * k - largest_block)] = spectrum[(size_t) k].real() * scale;
            next[(size_t) (2 * k + 1 - largest_block)] = spectrum[(size_t) k].imag() * scale;
        }
}

void PartitionedConvolution::Spread::run_units (int to) noexcept
{
    const int products = stage.partitions * product_chunks;
    const int per_chunk = largest_block / spectrum_chunks;
    to = std::min (to, total_units());
    for (; done < to; ++done)
    {
        constexpr int column_units = columns / group, row_units = rows / group;
        int u = done;
        if (u < column_units)
        {
            transform_columns (input.data(), u * group, false);
            continue;
        }
        u -= column_units;
        if (u < row_units)
        {
            transform_rows (u * group, false);
            continue;
        }
        u -= row_units;
        if (u < spectrum_chunks)
        {
            // The newest slot's bins, a share at a time.
            const int end = u == spectrum_chunks - 1 ? stage.bins : (u + 1) * per_chunk;
            unpack_real (spectrum.data(), largest_block, stage.twiddle_re.data(), stage.twiddle_im.data(),
                         stage.line_re.data() + stage.newest * stage.bins, stage.line_im.data() + stage.newest * stage.bins,
                         u * per_chunk, end);
            continue;
        }
        u -= spectrum_chunks;
        if (u < products)
        {
            // A share of one partition's bins: every bin still sums its
            // partitions in order.
            const int k = u / product_chunks;
            const int chunk = u % product_chunks;
            const int per_product = largest_block / product_chunks;
            const int end = chunk == product_chunks - 1 ? stage.bins : (chunk + 1) * per_product;
            stage.accumulate_bins (k, k + 1, chunk * per_product, end);
            continue;
        }
        u -= products;
        if (u < spectrum_chunks)
        {
            pack_real (stage.acc_re.data(), stage.acc_im.data(), largest_block, stage.twiddle_re.data(),
                       stage.twiddle_im.data(), spectrum.data(), u * per_chunk, (u + 1) * per_chunk);
            continue;
        }
        u -= spectrum_chunks;
        if (u < column_units)
        {
            transform_columns (spectrum.data(), u * group, true);
            continue;
        }
        transform_rows ((u - column_units) * group, true);
    }
}

void PartitionedConvolution::Spread::next_block() noexcept
{
    run_units (total_units());
    std::swap (out, next);
    const int half = size / 2;
    for (int m = 0; m < half; ++m)
    {
        input[(size_t) m] = { stage.previous[(size_t) (2 * m)], stage.previous[(size_t) (2 * m + 1)] };
        input[(size_t) (half + m)] = { stage.current[(size_t) (2 * m)], stage.current[(size_t) (2 * m + 1)] };
    }
    stage.advance();
    done = 0;
}

void PartitionedConvolution::load (const float* response, int count)
{
    length = response != nullptr ? std::max (count, 0) : 0;
    // Each stage covers taps [start, end).
    const auto taps = [&] (int start, int end) { return std::max (0, std::min (length, end) - start); };
    head.build (response, taps (0, tail_blocks[0]), head_block, head_fft);
    const int n = taps (tail_blocks[0], largest_start);
    tails[0].stage.build (n > 0 ? response + tail_blocks[0] : nullptr, n, tail_blocks[0], tails[0].fft);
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
    head.transform_current (head_fft);
    head.inverse (head_fft, true, block_out);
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
            stage.transform_current (t.fft);
            stage.inverse (t.fft, true, t.out.data());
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
