/*
 * Compares the oversampler with JUCE's own, sample for sample, by running one signal through both
 * with the same nonlinear kernel at the high rate and the same block sizes. Further tests check
 * that changing the factor clears the filter history and that processing and reset leave the heap
 * alone. In each block up() comes first, the kernel rewrites the samples it returned, and down()
 * then writes the result over the input.
 */
#include "dsp/oversampler.h"

#include "allocation_guard.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

// A kernel that makes harmonics, so the down filters have work to do.
float kernel (float x) { return std::tanh (3.0f * x) + 0.1f * x * x; }

std::vector<float> test_signal (int length)
{
    // The fixed seed gives every call the same noise, so runs can be compared exactly.
    juce::Random random (7);
    std::vector<float> signal ((size_t) length);
    for (int i = 0; i < length; ++i)
        signal[(size_t) i] = 0.6f * std::sin (0.05f * (float) i) + 0.2f * (random.nextFloat() - 0.5f);
    return signal;
}

// Runs the signal through the framework's oversampling, the kernel applied at
// the high rate, in blocks of the given sizes.
std::vector<float> reference (int exponent, const std::vector<float>& signal, const std::vector<int>& blocks)
{
    // One channel and exponent halfband stages, with the maximum quality flag on and integer
    // latency off. Exact equality depends on these settings.
    juce::dsp::Oversampling<float> os (1, (size_t) exponent, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                       true, false);
    os.initProcessing ((size_t) Oversampler::max_block);
    auto out = signal;
    size_t start = 0;
    for (size_t b = 0; start < out.size(); ++b)
    {
        // The size list repeats until the signal ends, and the last block is cut to what is left:
        // 2000 samples in the 91-sample pattern below end with 17 instead of 19.
        const int n = std::min (blocks[b % blocks.size()], (int) (out.size() - start));
        float* channels[] = { out.data() + start };
        juce::dsp::AudioBlock<float> block (channels, 1, (size_t) n);
        auto up = os.processSamplesUp (block);
        for (size_t i = 0; i < up.getNumSamples(); ++i)
            up.getChannelPointer (0)[i] = kernel (up.getChannelPointer (0)[i]);
        os.processSamplesDown (block);
        start += (size_t) n;
    }
    return out;
}

std::vector<float> ours (Oversampler& os, const std::vector<float>& signal, const std::vector<int>& blocks)
{
    auto out = signal;
    size_t start = 0;
    for (size_t b = 0; start < out.size(); ++b)
    {
        const int n = std::min (blocks[b % blocks.size()], (int) (out.size() - start));
        auto up = os.up (out.data() + start, n);
        // Each exponent step doubles the length, so 7 samples at exponent 3 become 56.
        EXPECT_EQ (up.size, n << os.get_exponent());
        for (int i = 0; i < up.size; ++i)
            up[i] = kernel (up[i]);
        os.down (out.data() + start, n);
        start += (size_t) n;
    }
    return out;
}

TEST (Oversampler, EqualsTheFrameworksOversamplingSampleForSample)
{
    const auto signal = test_signal (2000);
    // Uneven sizes, down to a single sample, show that filter state carries across block borders.
    const std::vector<int> blocks { 32, 7, 1, 32, 19 };
    for (int exponent = 1; exponent <= Oversampler::max_exponent; ++exponent)
    {
        SCOPED_TRACE (exponent);
        Oversampler os;
        os.set_factor (exponent);
        os.set_sample_rate (48000.0);
        EXPECT_EQ (os.get_oversampled_rate(), 48000.0 * (1 << exponent));
        const auto expected = reference (exponent, signal, blocks);
        const auto got = ours (os, signal, blocks);
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_EQ (got[i], expected[i]) << "sample " << i;

        // A reset starts from silence again, as a new oversampler does.
        os.reset();
        const auto again = ours (os, signal, blocks);
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_EQ (again[i], expected[i]) << "after reset, sample " << i;
    }
}

TEST (Oversampler, AnotherFactorStartsFromSilence)
{
    const auto signal = test_signal (500);
    const std::vector<int> blocks { 32 };
    Oversampler os;
    os.set_sample_rate (44100.0);
    os.set_factor (2);
    const auto first = ours (os, signal, blocks);
    // The first run leaves history in the filters. Going to another factor and back must drop it,
    // or the second output would differ from the first.
    os.set_factor (1);
    os.set_factor (2);
    EXPECT_EQ (ours (os, signal, blocks), first);
}

TEST (Oversampler, RunsWithoutAllocating)
{
    Oversampler os;
    os.set_factor (4);
    os.set_sample_rate (48000.0);
    // Allocated before the guard exists, so the vector's own memory is not counted.
    std::vector<float> samples (32, 0.25f);
    test::AllocationGuard guard;

    for (int block = 0; block < 8; ++block)
    {
        auto up = os.up (samples.data(), 32);
        for (int i = 0; i < up.size; ++i)
            up[i] = kernel (up[i]);
        os.down (samples.data(), 32);
    }
    os.reset();
    // Disarmed before the checks, which keeps the test framework's own allocations out of the
    // counts.
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}

} // namespace
} // namespace vlmk
