#pragma once
// AnalogFilterState: switches one channel between alternative models
// without a click. A switch first runs the new model beside the old one for
// a hold time (the old one is heard while the new one warms up), then
// crossfades linearly to it; a further change waits until the switch is
// complete.
//
//     AnalogFilterState s;
//     s.add_model (model_a);  s.add_model (model_b);   // message thread
//     s.set_hold (5000);  s.set_fade_time (0.02f, rate);
//     s.request (index);                               // audio thread, per block
//     s.process (samples, n);                          // n <= 32
//
// Models are referenced, not owned: each needs process (float*, int).

#include "dsp/param_ramp.h"

#include <array>
#include <cstring>

namespace vlmk {

class AnalogFilterState
{
public:
    static constexpr int max_models = 8;
    static constexpr int max_block = 32;

    template <typename Model>
    void add_model (Model& model) noexcept
    {
        if (count >= max_models)
            return;
        entries[(size_t) count++] = { &model, [] (void* m, float* d, int n) noexcept { static_cast<Model*> (m)->process (d, n); } };
    }

    void set_hold (int samples) noexcept { hold_length = samples; }
    // The fade's length; at rest on its target, the jump raised.
    void set_fade_time (float seconds, double rate) noexcept
    {
        fade.reset_for (rate, seconds);
    }
    // Current and target at once (a voice starting on a model).
    void snap_to (int index) noexcept
    {
        current = target = clamp_index (index);
        hold_countdown = -1;
    }
    // Starts a switch unless one is pending.
    void request (int index) noexcept
    {
        index = clamp_index (index);
        if (index == current || current != target)
            return;
        target = index;
        fade.put_at (0.0f);
        fade.setTargetValue (1.0f);
        hold_countdown = hold_length;
    }

    void process (float* data, int n) noexcept
    {
        if (count == 0)
            return;
        if (current == target)
        {
            run (current, data, n);
            return;
        }
        std::memcpy (scratch.data(), data, sizeof (float) * (size_t) n);
        run (current, data, n);
        run (target, scratch.data(), n);
        if (hold_countdown >= 1)
        {
            hold_countdown -= n;
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            const float w = fade.getNextValue();
            data[i] = (1.0f - w) * data[i] + w * scratch[(size_t) i];
        }
        if (! fade.isSmoothing())
            current = target;
    }

    int get_current() const noexcept { return current; }
    int get_target() const noexcept { return target; }
    bool is_switching() const noexcept { return current != target; }

private:
    struct Entry
    {
        void* model = nullptr;
        void (*call) (void*, float*, int) noexcept = nullptr;
    };

    int clamp_index (int i) const noexcept { return i < 0 ? 0 : (i >= count ? (count > 0 ? count - 1 : 0) : i); }
    void run (int i, float* data, int n) noexcept { entries[(size_t) i].call (entries[(size_t) i].model, data, n); }

    ParamRamp fade { 0.02f };
    std::array<Entry, max_models> entries {};
    int count = 0;
    std::array<float, max_block> scratch {};
    int current = 0, target = 0;
    int hold_length = 5000;
    int hold_countdown = -1;
};

} // namespace vlmk
