#include "strip_runner.h"

#include "blocks/time_fx_blocks.h"
#include "dsp/primitives/lcg48.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vlmk {
namespace {

// The effects strip with one Loophole at Decay 1 and Wet 1, at a low rate so
// that a minute of loops stays cheap.
struct EternalLoophole : test::StripRunner
{
    static constexpr double low_rate = 8000.0;

    EternalLoophole() : StripRunner ("fx1", low_rate)
    {
        auto block = insert ("Loophole_1");
        block->on_param->set_value01 (1.0f);
        rig.param ("z02_00_fx1_Loophole_1_Decay")->set_value (1.0f);
        rig.param ("z02_00_fx1_Loophole_1_Wet")->set_value (1.0f);
        looper = std::dynamic_pointer_cast<FxLoophole> (block)->get_engine();
    }

    // Peak and RMS of the left output over `seconds`.
    std::pair<double, double> play (double seconds)
    {
        std::vector<float> left, right;
        run ((int) (seconds * low_rate) / sub, left, right);
        double peak = 0.0, power = 0.0;
        for (const float x : left)
        {
            peak = std::max (peak, (double) std::abs (x));
            power += (double) x * x;
        }
        return { peak, std::sqrt (power / (double) left.size()) };
    }

    // The largest offset (mean) and the largest magnitude held in any
    // slot's line.
    std::pair<double, double> line_extremes() const
    {
        double offset = 0.0, peak = 0.0;
        for (int i = 0; i < looper->get_slot_count(); ++i)
            for (const auto* slot : { &looper->get_left_slot (i), &looper->get_right_slot (i) })
            {
                const auto& line = slot->line;
                double sum = 0.0;
                for (int k = 0; k < line.size; ++k)
                {
                    sum += line.samples[k];
                    peak = std::max (peak, (double) std::abs (line.samples[k]));
                }
                offset = std::max (offset, std::abs (sum / line.size));
            }
        return { offset, peak };
    }

    std::shared_ptr<MicroLooper> looper;
};

// Noise with an offset keeps feeding loops that never fade (about 50 turns
// of each line): what the lines hold stays within twice the limit's knee,
// and the offset in them is no more than the latest pass brought.
TEST (LoopholeFeedback, DecayOneStaysBoundedUnderSteadyInput)
{
    EternalLoophole s;
    Lcg48 random (77);
    constexpr float offset = 0.25f;
    s.input_left = s.input_right = [&random] (int) { return offset + 0.5f * (random.next_float() - 0.5f); };
    s.start();
    const auto early = s.play (10.0);
    double largest_peak = 0.0;
    for (int i = 0; i < 5; ++i)
    {
        const auto [offset_held, peak] = s.line_extremes();
        largest_peak = std::max (largest_peak, peak);
        ASSERT_LT (offset_held, 1.5 * offset) << "after " << (i + 1) * 10 << " s";
        s.play (10.0);
    }
    EXPECT_GT (early.first, 0.05);
    EXPECT_LE (largest_peak, 2.0 * LoopSlot::limit_knee);
    const auto late = s.play (10.0);
    EXPECT_TRUE (std::isfinite (late.first));
}

// A phrase and then silence: the loops keep sounding at nearly their level.
TEST (LoopholeFeedback, DecayOneHoldsALoopForAMinute)
{
    EternalLoophole s;
    Lcg48 random (78);
    s.input_left = s.input_right = [&random] (int k) {
        const float tone = (float) std::sin (2.0 * 3.141592653589793 * 220.0 * k / EternalLoophole::low_rate);
        return k < (int) (3.0 * EternalLoophole::low_rate) ? 0.3f * tone + 0.1f * (random.next_float() - 0.5f) : 0.0f;
    };
    s.start();
    s.play (3.0);
    const auto early = s.play (10.0);
    s.play (45.0);
    const auto late = s.play (10.0);
    EXPECT_GT (early.second, 0.01);
    EXPECT_GT (late.second, 0.7 * early.second);
}

} // namespace
} // namespace vlmk
