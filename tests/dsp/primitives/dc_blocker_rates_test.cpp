// The DC blockers keep the corner they have at 44.1 kHz at every rate: the
// bass that the parts holding them pass at 50 Hz does not depend on the rate.
#include "dsp/filters/analog_filters.h"
#include "dsp/filters/comb_filter.h"
#include "dsp/oscillators/ring_modulator.h"
#include "dsp/primitives/biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace vlmk {
namespace {

constexpr double pi = 3.14159265358979323846;

using Process = std::function<void (float*, int)>;

// Steady-state amplitude of a unit sine at f through the process (32-sample
// blocks), by least squares over the last half second of one and a half.
double gain_at (const Process& process, double f, double rate)
{
    const int settle = (int) rate, total = settle + (int) (0.5 * rate);
    double ss = 0.0, sc = 0.0;
    std::vector<float> block (32);
    for (int start = 0; start < total; start += 32)
    {
        for (int i = 0; i < 32; ++i)
            block[(size_t) i] = (float) (0.25 * std::sin (2 * pi * f * (start + i) / rate));
        process (block.data(), 32);
        for (int i = 0; i < 32; ++i)
        {
            const int k = start + i;
            if (k < settle || k >= total)
                continue;
            ss += block[(size_t) i] * std::sin (2 * pi * f * k / rate);
            sc += block[(size_t) i] * std::cos (2 * pi * f * k / rate);
        }
    }
    return 2.0 * std::sqrt (ss * ss + sc * sc) / (total - settle) / 0.25;
}

// A part that holds DC blockers, built and prepared for a rate.
struct Part
{
    const char* name;
    std::function<Process (double)> make;
};

TEST (DcBlockerRates, GainAt50HzIsTheSameAtEveryRate)
{
    const Part parts[] = {
        { "DC blocker",
          [] (double rate)
          {
              auto dc = std::make_shared<DcBlocker>();
              dc->set_sample_rate (rate);
              return Process ([dc] (float* d, int n) { dc->process (d, n); });
          } },
        { "comb loop without feedback",
          [] (double rate)
          {
              auto comb = std::make_shared<CombFilter>();
              comb->set_sample_rate (rate);
              comb->clear();
              comb->set_frequency (1000.0f);
              comb->set_feedback (0.0f, true);
              return Process ([comb] (float* d, int n) { comb->process (d, d, n); });
          } },
        { "DIRTY B, cutoff far above",
          [] (double rate)
          {
              auto filter = std::make_shared<SteinerParkerFilter24>();
              filter->prepare (rate);
              filter->set_params (15000.0f, 0.0f);
              return Process ([filter] (float* d, int n) { filter->process (d, n); });
          } },
        { "ring modulator at depth 0",
          [] (double rate)
          {
              auto rm = std::make_shared<RingModulator>();
              rm->prepare (rate);
              rm->reset();
              return Process (
                  [rm] (float* d, int n)
                  {
                      float other[32] {};
                      rm->set (0.0f, 0.0f, 220.0f, 0.0f);
                      rm->process (d, other, n);
                  });
          } },
    };
    for (const auto& part : parts)
    {
        const double reference = gain_at (part.make (44100.0), 50.0, 44100.0);
        ASSERT_GT (reference, 0.1) << part.name;
        for (const double rate : { 48000.0, 96000.0, 192000.0 })
        {
            const double gain = gain_at (part.make (rate), 50.0, rate);
            EXPECT_NEAR (20.0 * std::log10 (gain / reference), 0.0, 0.05) << part.name << " at " << rate;
        }
    }
}

TEST (DcBlockerRates, CoefficientFollowsTheRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        DcBlocker dc;
        dc.set_sample_rate (rate);
        EXPECT_NEAR (dc.r, 1.0 - 0.005 * 44100.0 / rate, 1e-7) << rate;
    }
}

} // namespace
} // namespace vlmk
