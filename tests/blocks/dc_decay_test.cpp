// The DC paths of the blocks whose high-passes run far below their design
// rate: a long, loud, biased input and then silence must leave nothing
// behind, at every rate, and every high-pass they design must have its
// poles inside the unit circle by a margin that float rounding cannot eat.
#include "strip_runner.h"

#include "blocks/distortion_blocks.h"
#include "dsp/oscillators/amplitude_modulator.h"
#include "dsp/oscillators/orbit_modulator.h"
#include "dsp/oscillators/ring_modulator.h"
#include "dsp/resonator/modal_bank.h"
#include "core/audio_thread.h"
#include "dsp/primitives/lcg48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

namespace vlmk {
namespace {

using Values = std::vector<std::pair<const char*, float>>;

struct BlockCase
{
    const char* strip;
    const char* iid;
    Values values;
};

const BlockCase block_cases[] = {
    { "osc1", "AmpMod_1", { { "Amt", 0.6f }, { "Ratio", 0.5f } } },
    { "fil", "CrushBlock_1", { { "Wet", 1.0f }, { "Amplitude", 0.5f }, { "Phase", 0.5f } } },
    { "osc1", "RingMod_1", { { "Amt", 0.8f }, { "Ratio", 1.0f } } },
    { "osc1", "OrbMod_1", { { "Amt", 0.5f }, { "Ratio", 0.25f } } },
    { "fil", "AsymDrive_1", { { "Drive", 4.0f }, { "Asym", 0.4f } } },
    // Fast modes (Reso 0, two octaves up) so that only the DC path can linger.
    { "fil", "ResoBlock_1", { { "Amt", 1.0f }, { "Reso", 0.0f }, { "Pitch", 24.0f } } },
};

const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
// A minute and more shows it most; a quarter of a second already leaves an
// offset behind a float design (AM at 96 kHz, Crush at 192 kHz, AsymDrive at
// every rate), and the pole radii of every design catch the rest.
constexpr double loud_seconds = 0.25;

// The largest pole magnitude of 1 + a1 z^-1 + a2 z^-2, in double.
double pole_radius (double a1, double a2)
{
    const std::complex<double> d = std::sqrt (std::complex<double> (a1 * a1 - 4.0 * a2, 0.0));
    return std::max (std::abs ((-a1 + d) * 0.5), std::abs ((-a1 - d) * 0.5));
}

// The high-pass (left channel) that each part designs for a rate.
struct Design
{
    const char* name;
    std::function<Biquad (double)> highpass;
};

template <typename Engine>
Biquad engine_highpass (double rate)
{
    Engine engine;
    engine.prepare (rate);
    return engine.get_highpass();
}

const Design designs[] = {
    { "AM", engine_highpass<AmplitudeModulator> },
    { "Crush", engine_highpass<CrushState> },
    { "RM", engine_highpass<RingModulator> },
    { "Orbit", engine_highpass<OrbitModulator> },
    { "AsymDrive",
      [] (double rate)
      {
          test::StripRunner strip ("fil", rate);
          auto block = std::dynamic_pointer_cast<AsymDriveBlock> (strip.insert ("AsymDrive_1"));
          return block != nullptr ? block->get_highpass() : Biquad {};
      } },
    { "modal bank", engine_highpass<ModalBank> },
};

TEST (DcDecay, EveryHighpassDesignKeepsItsPolesInside)
{
    for (const auto& d : designs)
        for (const double rate : rates)
        {
            SCOPED_TRACE (juce::String (d.name) + " at " + juce::String (rate));
            const Biquad hp = d.highpass (rate);
            ASSERT_GT (hp.sample_rate, 0.0);
            EXPECT_LT (pole_radius ((double) hp.a1, (double) hp.a2), 1.0 - 1.0e-6);
        }
}

// Saw plus noise into the strip for `seconds`, then a second of silence:
// the largest |output| over the last 0.1 s of it.
float residue_after (const BlockCase& c, double rate, double seconds)
{
    test::StripRunner strip (c.strip, rate);
    auto block = strip.insert (c.iid);
    if (block == nullptr)
        return -1.0f;
    for (const auto& [leaf, value] : c.values)
        strip.set (c.iid, leaf, value);
    strip.set_frequency (220.0f);
    strip.start (220.0f);

    Lcg48 random (1234);
    const double saw_step = 97.0 / rate;
    double saw = 0.0;
    float left[32], right[32];
    const int loud = (int) (seconds * rate);
    for (int done = 0; done < loud; done += 32)
    {
        for (int i = 0; i < 32; ++i)
        {
            saw += saw_step;
            saw -= std::floor (saw);
            const float noise = (random.next_float() - 0.5f) * 0.5f;
            left[i] = (float) (0.6 * saw - 0.3) + noise + 0.1f;
            right[i] = (float) (0.3 - 0.6 * saw) + noise - 0.1f;
        }
        strip.process (left, right, 32);
    }
    const int quiet = (int) rate;
    float largest = 0.0f;
    for (int done = 0; done < quiet; done += 32)
    {
        std::fill (left, left + 32, 0.0f);
        std::fill (right, right + 32, 0.0f);
        strip.process (left, right, 32);
        if (done >= quiet - (int) (0.1 * rate))
            for (int i = 0; i < 32; ++i)
                largest = std::max ({ largest, std::abs (left[i]), std::abs (right[i]) });
    }
    return largest;
}

TEST (DcDecay, LoudBiasedInputThenSilenceLeavesNothing)
{
    for (const auto& c : block_cases)
        for (const double rate : rates)
        {
            SCOPED_TRACE (juce::String (c.iid) + " at " + juce::String (rate));
            const float residue = residue_after (c, rate, loud_seconds);
            ASSERT_GE (residue, 0.0f);
            EXPECT_LT (residue, 1.0e-4f);
        }
}

} // namespace
} // namespace vlmk
