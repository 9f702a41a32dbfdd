#pragma once
// Lcg48: a 48-bit linear congruential generator with the constants of
// drand48 (multiplier 25214903917, increment 11), giving the same sequence
// as the framework's juce::Random for the same seed. Each object that draws
// on the audio thread owns one, so no two users share (or race on) a
// process-wide generator.
//
//     Lcg48 random { Lcg48::fresh_seed() };   // message thread
//     float r = random.next_float();          // audio thread: 0 <= r < 1

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

namespace vlmk {

class Lcg48
{
public:
    explicit Lcg48 (std::int64_t seed_value = 0) noexcept : seed (seed_value) {}

    // A seed from the process-wide generator (message thread only).
    static std::int64_t fresh_seed() { return juce::Random::getSystemRandom().nextInt64(); }

    void set_seed (std::int64_t s) noexcept { seed = s; }

    int next_int() noexcept
    {
        seed = (std::int64_t) ((((std::uint64_t) seed) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
        return (int) (seed >> 16);
    }

    // 0 .. max_value - 1 (0 when max_value is not above 0).
    int next_int (int max_value) noexcept
    {
        if (max_value <= 0)
            return 0;
        return (int) ((((std::uint64_t) (std::uint32_t) next_int()) * (std::uint64_t) max_value) >> 32);
    }

    // The top 32 state bits / 2^32; a result of 1 becomes 1 - epsilon.
    float next_float() noexcept
    {
        const float r = (float) (std::uint32_t) next_int() / ((float) std::numeric_limits<std::uint32_t>::max() + 1.0f);
        return r == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : r;
    }

private:
    std::int64_t seed;
};

} // namespace vlmk
