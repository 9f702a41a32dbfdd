#include "dsp/effects/shimmer_convolution.h"

#include "allocation_guard.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace vlmk {
namespace {

// Every size, both directions, on arrays aligned as the vector plans need
// and on arrays one value off (the plans for any alignment): against a DFT
// in double precision, with the inverse scaled by 1 / size, allocating
// nothing.
TEST (ComplexFft, MatchesTheDiscreteTransformOnAlignedAndUnalignedArrays)
{
    juce::Random random (5);
    for (int size : { 32, 64, 512, 4096 })
        for (int offset : { 0, 1 })
            for (bool inverse : { false, true })
            {
                const ComplexFft fft (size);
                EXPECT_EQ (fft.get_size(), size);
                std::vector<std::complex<float>> in ((size_t) (size + 1)), out ((size_t) (size + 1));
                for (auto& v : in)
                    v = { random.nextFloat() - 0.5f, random.nextFloat() - 0.5f };
                test::AllocationGuard guard;
                fft.perform (in.data() + offset, out.data() + offset, inverse);
                guard.disarm();
                EXPECT_EQ (guard.allocations(), 0u);

                const double sign = inverse ? 1.0 : -1.0;
                double worst = 0.0;
                for (int k = 0; k < size; ++k)
                {
                    std::complex<double> y;
                    for (int m = 0; m < size; ++m)
                    {
                        const double angle = sign * 2.0 * juce::MathConstants<double>::pi * (double) ((long long) k * m % size) / size;
                        y += std::complex<double> (in[(size_t) (m + offset)]) * std::polar (1.0, angle);
                    }
                    if (inverse)
                        y /= (double) size;
                    worst = std::max (worst, std::abs (y - std::complex<double> (out[(size_t) (k + offset)])));
                }
                EXPECT_LT (worst, (inverse ? 1.0 / size : 1.0) * 1e-5 * std::sqrt ((double) size))
                    << size << " " << offset << " " << inverse;
            }
}

// Against direct convolution in double precision, for response lengths
// around the partition sizes and calls of uneven length (as a host's last
// sub-block may be), with zero allocations while processing.
TEST (PartitionedConvolution, MatchesDirectConvolutionForAnyCallLength)
{
    juce::Random random (17);
    const int chunks[] { 32, 1, 7, 31, 32, 13, 19, 32, 32, 5 };
    for (int length : { 1, 2, 31, 100, 512, 513, 1100, 4096, 4097, 13000 })
    {
        std::vector<float> response ((size_t) length);
        for (auto& v : response)
            v = random.nextFloat() * 2.0f - 1.0f;
        PartitionedConvolution conv;
        conv.load (response.data(), length);
        EXPECT_EQ (conv.get_length(), length);

        const int total = std::max (8000, length + 5000);
        std::vector<float> input ((size_t) total);
        for (auto& v : input)
            v = random.nextFloat() - 0.5f;
        std::vector<float> output = input;
        test::AllocationGuard guard;
        for (int done = 0, c = 0; done < total; ++c)
        {
            const int m = std::min (chunks[c % 10], total - done);
            conv.process (output.data() + done, m);
            done += m;
        }
        guard.disarm();
        EXPECT_EQ (guard.allocations(), 0u) << length;
        EXPECT_EQ (guard.frees(), 0u) << length;

        double worst = 0.0;
        for (int t = 0; t < total; ++t)
        {
            double y = 0.0;
            for (int j = std::max (0, t - length + 1); j <= t; ++j)
                y += (double) input[(size_t) j] * response[(size_t) (t - j)];
            worst = std::max (worst, std::abs (y - output[(size_t) t]));
        }
        EXPECT_LT (worst, 2e-4 * std::sqrt ((double) length)) << length;
    }
}

// A response like the shimmer's (a 0.94 s noise burst at 48 kHz with an
// energy of 1/64) on noise of +-0.5: within 1e-5 of direct convolution in
// double precision, in every stage and across the block boundaries of each.
TEST (PartitionedConvolution, ShimmerSizedResponseWithinOneInTenToTheFifth)
{
    juce::Random random (23);
    const int length = 45120;
    std::vector<float> response ((size_t) length);
    double energy = 0.0;
    for (int i = 0; i < length; ++i)
    {
        response[(size_t) i] = (random.nextFloat() * 2.0f - 1.0f) * (float) std::exp (-2.0 * i / length);
        energy += (double) response[(size_t) i] * response[(size_t) i];
    }
    for (auto& v : response)
        v = (float) (v * 0.125 / std::sqrt (energy));
    PartitionedConvolution conv;
    conv.load (response.data(), length);

    const int total = length + 12000;
    std::vector<float> input ((size_t) total);
    for (auto& v : input)
        v = random.nextFloat() - 0.5f;
    std::vector<float> output = input;
    for (int done = 0; done < total; done += 32)
        conv.process (output.data() + done, std::min (32, total - done));

    double worst = 0.0;
    for (int t = 0; t < total; t += 11)
    {
        double y = 0.0;
        for (int j = std::max (0, t - length + 1); j <= t; ++j)
            y += (double) input[(size_t) j] * response[(size_t) (t - j)];
        worst = std::max (worst, std::abs (y - output[(size_t) t]));
    }
    EXPECT_LT (worst, 1e-5);
}

TEST (PartitionedConvolution, ResetClearsAndAnEmptyResponseIsSilent)
{
    // The longer responses reach every stage, played long enough to fill them.
    for (int length : { 2000, 30000 })
    {
        std::vector<float> response ((size_t) length, 0.01f);
        PartitionedConvolution conv;
        conv.load (response.data(), length);
        std::vector<float> data ((size_t) length, 1.0f);
        for (int done = 0; done < length; done += 32)
            conv.process (data.data() + done, std::min (32, length - done));
        conv.reset();
        const int after = length + 3000;
        std::vector<float> silence ((size_t) after, 0.0f);
        for (int done = 0; done < after; done += 32)
            conv.process (silence.data() + done, std::min (32, after - done));
        for (float v : silence)
            ASSERT_EQ (v, 0.0f) << length;
    }

    PartitionedConvolution empty;
    empty.load (nullptr, 0);
    std::vector<float> x (100, 0.5f);
    empty.process (x.data(), 100);
    for (float v : x)
        ASSERT_EQ (v, 0.0f);
}

} // namespace
} // namespace vlmk
