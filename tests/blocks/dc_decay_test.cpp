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

// One part, prepared for a rate and started on a 220 Hz note, as a stereo
// process of 32-sample blocks.
using StereoProcess = std::function<void (float*, float*, int)>;

template <typename Engine>
std::shared_ptr<Engine> prepared (double rate)
{
    auto engine = std::make_shared<Engine>();
    engine->prepare (rate);
    engine->reset();
    return engine;
}

struct RunCase
{
    const char* name;
    std::function<StereoProcess (double)> make;
};

const RunCase run_cases[] = {
    { "AM",
      [] (double rate)
      {
          auto am = prepared<AmplitudeModulator> (rate);
          return StereoProcess ([am] (float* l, float* r, int n) { am->set (0.6f, 0.5f, 0.0f, 220.0f, 0.0f); am->process (l, r, n); });
      } },
    { "Crush",
      [] (double rate)
      {
          auto l = prepared<CrushState> (rate), r = prepared<CrushState> (rate);
          return StereoProcess (
              [l, r] (float* left, float* right, int n)
              {
                  for (auto* c : { l.get(), r.get() })
                  {
                      c->amplitude = c->phase = 0.5f;
                      c->set_wet (1.0f);
                  }
                  l->process (left, n);
                  r->process (right, n);
              });
      } },
    { "RM",
      [] (double rate)
      {
          auto rm = prepared<RingModulator> (rate);
          return StereoProcess ([rm] (float* l, float* r, int n) { rm->set (0.8f, 1.0f, 220.0f, 0.0f); rm->process (l, r, n); });
      } },
    { "Orbit",
      [] (double rate)
      {
          auto orbit = prepared<OrbitModulator> (rate);
          return StereoProcess ([orbit] (float* l, float* r, int n) { orbit->set (0.5f, 0.25f, 220.0f, 0.0f, 0.0f); orbit->process (l, r, n); });
      } },
    { "AsymDrive",
      [] (double rate)
      {
          // The drive stage lives in the block: its strip, biased by Asym.
          auto strip = std::make_shared<test::StripRunner> ("fil", rate);
          strip->insert ("AsymDrive_1");
          strip->set ("AsymDrive_1", "Drive", 4.0f);
          strip->set ("AsymDrive_1", "Asym", 0.4f);
          strip->start (220.0f);
          return StereoProcess ([strip] (float* l, float* r, int n) { strip->process (l, r, n); });
      } },
    { "modal bank",
      [] (double rate)
      {
          // Fast modes (no damping, 880 Hz up) so that only the DC path can linger.
          auto l = prepared<ModalBank> (rate), r = prepared<ModalBank> (rate);
          return StereoProcess (
              [l, r] (float* left, float* right, int n)
              {
                  l->set_params (880.0f, 0.0f, 0.0f, 1.0f);
                  r->set_params (880.0f, 0.0f, 0.0f, 1.0f);
                  ModalBank::process_pair (*l, *r, left, right, n);
              });
      } },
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

// Saw plus noise (biased) into the part for `seconds`, then a second of
// silence: the largest |output| over the last 0.1 s of it.
float residue_after (const StereoProcess& process, double rate, double seconds)
{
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
        process (left, right, 32);
    }
    const int quiet = (int) rate;
    float largest = 0.0f;
    for (int done = 0; done < quiet; done += 32)
    {
        std::fill (left, left + 32, 0.0f);
        std::fill (right, right + 32, 0.0f);
        process (left, right, 32);
        if (done >= quiet - (int) (0.1 * rate))
            for (int i = 0; i < 32; ++i)
                largest = std::max ({ largest, std::abs (left[i]), std::abs (right[i]) });
    }
    return largest;
}

TEST (DcDecay, LoudBiasedInputThenSilenceLeavesNothing)
{
    for (const auto& c : run_cases)
        for (const double rate : rates)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (rate));
            EXPECT_LT (residue_after (c.make (rate), rate, loud_seconds), 1.0e-4f);
        }
}

} // namespace
} // namespace vlmk
