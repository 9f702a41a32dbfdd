#pragma once
// The six analog models behind one face, and the measurements the filter
// tests share.
#include "dsp/filters/analog_filters.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

namespace vlmk::test {

struct AnyModel
{
    const char* name = "";
    std::function<void (double)> prepare;
    std::function<void (float, float)> set_params;
    std::function<void()> reset;
    std::function<void (float*, int)> process;
};

template <typename M>
AnyModel wrap_model (const char* name)
{
    auto m = std::make_shared<M>();
    return { name, [m] (double r) { m->prepare (r); }, [m] (float c, float q) { m->set_params (c, q); },
             [m] { m->reset(); }, [m] (float* d, int n) { m->process (d, n); } };
}

inline std::vector<AnyModel> all_models()
{
    return { wrap_model<Oberheim1Filter> ("SIMPLE"), wrap_model<ValimakiLadder> ("LADDER"),
             wrap_model<SteinerParker1Filter> ("DIRTY"), wrap_model<SteinerParkerFilter24> ("DIRTY B"),
             wrap_model<DiodeFilter> ("ACID"), wrap_model<Korg1Filter> ("CREAM") };
}

// Runs x through the model in sub-blocks of 32, set_params before each.
inline void run_model (AnyModel& m, std::vector<float>& x, float cutoff, float reso)
{
    for (size_t start = 0; start < x.size(); start += 32)
    {
        const int n = (int) std::min<size_t> (32, x.size() - start);
        m.set_params (cutoff, reso);
        m.process (x.data() + start, n);
    }
}

inline double to_db (double g) { return 20.0 * std::log10 (g); }

// |H| of the DC blocker at the base rate (r = 0.995 at 44.1 kHz, the same
// corner at every rate).
inline double dc_blocker_gain (double f, double rate)
{
    const auto z1 = std::polar (1.0, -2.0 * 3.141592653589793 * f / rate);
    return std::abs ((1.0 - z1) / (1.0 - (1.0 - 0.005 * 44100.0 / rate) * z1));
}

// |H| of a trapezoidal one-pole low-pass with corner fc at `rate`.
inline double tpt_one_pole_gain (double fc, double f, double rate)
{
    const double t = std::tan (3.141592653589793 * fc / rate);
    const auto z1 = std::polar (1.0, -2.0 * 3.141592653589793 * f / rate);
    return std::abs (t * (1.0 + z1) / ((1.0 + t) - (1.0 - t) * z1));
}

} // namespace vlmk::test
