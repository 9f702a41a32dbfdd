#pragma once
// Linear ramps that smooth a control value over a fixed number of samples.
//
// `LinearRamp` behaves as `juce::SmoothedValue<float, Linear>` (same fields,
// same operations and names), as a plain value that the audio thread reads
// without indirection. `ParamRamp` adds the jump rule of block parameters:
// the first value after arming is taken at once, later values ramp.
//
//     ParamRamp gain;                      // 0.02 s, jump armed
//     gain.size_for (48000.0);             // 959 steps
//     gain.assign (target);                // once per sub-block
//     for (int i = 0; i < n; ++i) out[i] = in[i] * gain.getNextValue();
//
// Every ramp length of the engine goes through ramp_steps().

#include <cfloat>
#include <cmath>

namespace vlmk {

// Steps of a ramp of `seconds` at `sample_rate`: the product is formed in
// double precision from the seconds as a 32-bit float, so 0.02 s at 48 kHz
// is 959 steps (the float nearest 0.02 lies below it).
inline int ramp_steps (float seconds, double sample_rate) noexcept
{
    return (int) std::floor ((double) seconds * sample_rate);
}

// The framework's approximate equality of floats (its default tolerance).
inline bool approximately_equal_floats (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;
    const float diff = std::abs (a - b);
    return diff <= FLT_MIN || diff <= FLT_EPSILON * std::fmax (std::abs (a), std::abs (b));
}

class LinearRamp
{
public:
    LinearRamp() = default;
    explicit LinearRamp (float initial) noexcept : current (initial), target (initial) {}

    // Sized to ramp_steps (seconds, rate); put at rest on the target.
    void reset (double sample_rate, double seconds) noexcept
    {
        steps_to_target = ramp_steps ((float) seconds, sample_rate);
        countdown = 0;
        current = target;
    }
    void reset (int num_steps) noexcept
    {
        steps_to_target = num_steps;
        countdown = 0;
        current = target;
    }

    void setTargetValue (float v) noexcept
    {
        // The same target, the common case once per sub-block, needs no
        // tolerance test.
        if (v == target || approximately_equal_floats (v, target))
            return;
        if (steps_to_target <= 0)
        {
            setCurrentAndTargetValue (v);
            return;
        }
        target = v;
        countdown = steps_to_target;
        step = (target - current) / (float) countdown;
    }

    void setCurrentAndTargetValue (float v) noexcept
    {
        current = target = v;
        countdown = 0;
    }

    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;
        --countdown;
        if (countdown > 0)
            current += step;
        else
            current = target;
        return current;
    }

    float skip (int n) noexcept
    {
        if (n >= countdown)
        {
            current = target;
            countdown = 0;
            return target;
        }
        current += (float) n * step;
        countdown -= n;
        return current;
    }

    bool isSmoothing() const noexcept { return countdown > 0; }
    // Not moving, and on v.
    bool at_rest_on (float v) const noexcept { return countdown <= 0 && current == v; }
    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return target; }
    int get_countdown() const noexcept { return countdown; }
    int get_steps_to_target() const noexcept { return steps_to_target; }

protected:
    float current = 0.0f;
    float target = 0.0f;
    int countdown = 0;
    float step = 0.0f;
    int steps_to_target = 0;
};

class ParamRamp : public LinearRamp
{
public:
    explicit ParamRamp (float seconds_ = 0.02f) noexcept : seconds (seconds_) {}

    // The jump rule: an armed ramp takes the value at once (and disarms);
    // otherwise setTargetValue.
    void assign (float v) noexcept
    {
        if (jump)
        {
            setCurrentAndTargetValue (v);
            jump = false;
        }
        else
        {
            setTargetValue (v);
        }
    }

    // Sized for the rate; the jump flag keeps its state.
    void size_for (double rate) noexcept
    {
        steps_to_target = ramp_steps (seconds, rate);
        countdown = 0;
        current = target;
        sample_rate = rate;
    }

    // A new length: sized for the stored rate (when one is known) and armed.
    void set_seconds (float new_seconds) noexcept
    {
        seconds = new_seconds;
        if (sample_rate > 0.0)
        {
            size_for (sample_rate);
            jump = true;
        }
    }

    // Stores rate and length, sizes, and arms the jump.
    void reset_for (double rate, float new_seconds) noexcept
    {
        seconds = new_seconds;
        size_for (rate);
        jump = true;
    }

    // At rest at v with the jump cleared (a block entering a playing chain).
    void put_at (float v) noexcept
    {
        setCurrentAndTargetValue (v);
        jump = false;
    }

    void arm() noexcept { jump = true; }
    bool is_armed() const noexcept { return jump; }
    float get_seconds() const noexcept { return seconds; }
    double get_sample_rate() const noexcept { return sample_rate; }

private:
    bool jump = true;
    float seconds;
    double sample_rate = -1.0;
};

} // namespace vlmk
