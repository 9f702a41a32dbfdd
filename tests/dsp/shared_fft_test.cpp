// One transform per size serves every caller: the same object for an order,
// and callers on several threads at once get what one caller alone gets.
#include "dsp/shared_fft.h"

#include <gtest/gtest.h>

#include <complex>
#include <thread>
#include <vector>

namespace vlmk {
namespace {

TEST (SharedFft, OneTransformPerSizeGivesTheSameResultsFromManyThreads)
{
    // Addresses are compared because two equal transforms would not show that an order shares one
    // object.
    EXPECT_EQ (&shared_fft (10), &shared_fft (10));
    EXPECT_NE (&shared_fft (9), &shared_fft (10));
    EXPECT_EQ (shared_fft (10).getSize(), 1024);
    // An order above the maximum is clamped: 99 gives the object of the largest order.
    EXPECT_EQ (&shared_fft (99), &shared_fft (max_shared_fft_order));

    using Complex = juce::dsp::Complex<float>;
    const auto& fft = shared_fft (10);
    std::vector<Complex> input (1024);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = Complex ((float) std::sin (0.01 * (double) i * (double) i), (float) std::cos (0.3 * (double) i));
    std::vector<Complex> alone (1024);
    // The reference comes from a single call made before any thread starts.
    fft.perform (input.data(), alone.data(), true);

    constexpr int threads = 4;
    std::vector<std::vector<Complex>> outputs (threads, std::vector<Complex> (1024));
    // Each thread writes its own output and its own counter and merely reads the rest, so the
    // counters need no lock and fft is the one object whose concurrent use is tested.
    std::vector<int> mismatches (threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back ([&, t]
        {
            for (int round = 0; round < 200; ++round)
            {
                fft.perform (input.data(), outputs[(size_t) t].data(), true);
                for (size_t i = 0; i < alone.size(); ++i)
                    if (outputs[(size_t) t][i] != alone[i])
                        ++mismatches[(size_t) t];
            }
        });
    for (auto& thread : pool)
        thread.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ (mismatches[(size_t) t], 0) << "thread " << t;
}

} // namespace
} // namespace vlmk
