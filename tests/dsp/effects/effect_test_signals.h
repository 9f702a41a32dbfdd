#pragma once
// Steady-state measurements for effect engines: a sine or a constant run
// through a processor in 32-sample sub-blocks, levels read after settling.

#include <cmath>
#include <functional>
#include <vector>

namespace vlmk::test {

// Processes `left`/`right` in place, n samples.
using StereoProcess = std::function<void (float* left, float* right, int n)>;

// Output amplitude / input amplitude at `hz` (left channel): the output's
// projection on sine and cosine over the `measure` seconds that follow
// `settle` seconds (choose whole periods), for a sine of `amplitude`.
inline double sine_gain (const StereoProcess& process, double rate, double hz, double amplitude = 0.1,
                         double settle = 0.5, double measure = 0.2)
{
    const int start = (int) (settle * rate) / 32 * 32;
    const int count = (int) std::lround (measure * rate);
    double s = 0.0, c = 0.0;
    float left[32], right[32];
    for (int base = 0; base < start + count; base += 32)
    {
        for (int i = 0; i < 32; ++i)
            left[i] = right[i] = (float) (amplitude * std::sin (2.0 * M_PI * hz * (double) (base + i) / rate));
        process (left, right, 32);
        for (int i = 0; i < 32; ++i)
        {
            const int k = base + i - start;
            if (k < 0 || k >= count)
                continue;
            const double phase = 2.0 * M_PI * hz * (double) (base + i) / rate;
            s += left[i] * std::sin (phase);
            c += left[i] * std::cos (phase);
        }
    }
    return 2.0 * std::sqrt (s * s + c * c) / (double) count / amplitude;
}

inline double to_db (double gain) { return 20.0 * std::log10 (gain); }

} // namespace vlmk::test
