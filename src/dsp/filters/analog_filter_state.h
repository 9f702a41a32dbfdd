#pragma once
// AnalogFilterState: switches a stereo pair between alternative models
// without a click. A switch first runs the new model beside the old one for
// a hold time (the old one is heard while the new one warms up), then
// crossfades linearly to it; a further change waits until the switch is
// complete.
//
//     AnalogFilterState s;
//     s.add_model (a_left, a_right);  s.add_model (b_left, b_right);   // message thread
//     s.set_hold (5000);  s.set_fade_time (0.02f, rate);
//     s.request (index);                               // audio thread, per block
//     s.process (left, right, n);                      // n <= 32
//
// Both channels always switch together, so one switcher serves the pair
// and runs each pair of models through Model::process_pair (both channels
// in one loop). Models are referenced, not owned.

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
    void add_model (Model& left, Model& right) noexcept
    {
        if (count >= max_models)
            return;
        entries[(size_t) count++] = { &left, &right, [] (void* l, void* r, float* dl, float* dr, int n) noexcept {
                                         Model::process_pair (*static_cast<Model*> (l), *static_cast<Model*> (r), dl, dr, n);
                                     } };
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

    void process (float* left, float* right, int n) noexcept
    {
        if (count == 0)
            return;
        if (current == target)
        {
            run (current, left, right, n);
            return;
        }
        std::memcpy (scratch_l.data(), left, sizeof (float) * (size_t) n);
        std::memcpy (scratch_r.data(), right, sizeof (float) * (size_t) n);
        run (current, left, right, n);
        run (target, scratch_l.data(), scratch_r.data(), n);
        if (hold_countdown >= 1)
        {
            hold_countdown -= n;
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            const float w = fade.getNextValue();
            left[i] = (1.0f - w) * left[i] + w * scratch_l[(size_t) i];
            right[i] = (1.0f - w) * right[i] + w * scratch_r[(size_t) i];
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
        void* left = nullptr;
        void* right = nullptr;
        void (*call) (void*, void*, float*, float*, int) noexcept = nullptr;
    };

    int clamp_index (int i) const noexcept { return i < 0 ? 0 : (i >= count ? (count > 0 ? count - 1 : 0) : i); }
    void run (int i, float* left, float* right, int n) noexcept
    {
        const auto& e = entries[(size_t) i];
        e.call (e.left, e.right, left, right, n);
    }

    ParamRamp fade { 0.02f };
    std::array<Entry, max_models> entries {};
    int count = 0;
    std::array<float, max_block> scratch_l {}, scratch_r {};
    int current = 0, target = 0;
    int hold_length = 5000;
    int hold_countdown = -1;
};

} // namespace vlmk
