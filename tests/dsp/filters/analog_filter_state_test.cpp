#include "dsp/filters/analog_filter_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace vlmk {
namespace {

// A model that scales by a constant: the switch's own behaviour in the open.
struct Scale
{
    float gain = 1.0f;
    void process (float* d, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            d[i] *= gain;
    }
    static void process_pair (Scale& l, Scale& r, float* dl, float* dr, int n) noexcept
    {
        l.process (dl, n);
        r.process (dr, n);
    }
};

TEST (AnalogFilterState, HoldsThenCrossfadesLinearlyAndWaitsForAPendingSwitch)
{
    constexpr double rate = 48000.0;
    constexpr int n = 32, hold = 5000;
    const int fade = (int) std::floor ((double) 0.02f * rate);   // 959 steps
    Scale a_l { 1.0f }, a_r { 1.0f }, b_l { 2.0f }, b_r { 2.0f }, c_l { 3.0f }, c_r { 3.0f };
    AnalogFilterState s;
    s.add_model (a_l, a_r);
    s.add_model (b_l, b_r);
    s.add_model (c_l, c_r);
    s.set_hold (hold);
    s.set_fade_time (0.02f, rate);
    s.snap_to (0);

    // The countdown runs in whole sub-blocks while it is at least 1.
    const int hold_blocks = (hold + n - 1) / n;
    std::vector<float> out;
    s.request (1);
    int block = 0;
    for (; s.is_switching() && block < 1000; ++block)
    {
        if (block == 5)
            s.request (2);   // waits for the pending switch
        float l[n], r[n];
        for (int i = 0; i < n; ++i)
            l[i] = r[i] = 1.0f;
        s.process (l, r, n);
        out.insert (out.end(), l, l + n);
        ASSERT_EQ (std::vector<float> (l, l + n), std::vector<float> (r, r + n));
    }
    ASSERT_EQ ((int) out.size(), hold_blocks * n + (fade + n - 1) / n * n);
    for (int k = 0; k < hold_blocks * n; ++k)
        ASSERT_EQ (out[(size_t) k], 1.0f) << k;                      // the old model alone
    for (int k = 0; k < fade; ++k)                                     // w = (k + 1) / fade
        ASSERT_NEAR (out[(size_t) (hold_blocks * n + k)], 1.0f + (float) (k + 1) / (float) fade, 1e-4f) << k;
    for (size_t k = (size_t) (hold_blocks * n + fade); k < out.size(); ++k)
        ASSERT_EQ (out[k], 2.0f) << k;
    EXPECT_EQ (s.get_current(), 1);

    // A request beyond the models is clamped to the last one.
    s.request (99);
    EXPECT_EQ (s.get_target(), 2);
    s.snap_to (-4);
    EXPECT_EQ (s.get_current(), 0);
    EXPECT_FALSE (s.is_switching());
}

} // namespace
} // namespace vlmk
