#pragma once
// MicroLooper: a grid of loop slots per channel. Each slot keeps
// recirculating what it heard through a 1200 ms feedback line and switches a
// 400 ms read tap on and off with a slow gate: fade in, play, fade out, stay
// silent, start again, with durations drawn per slot. In reverse mode a slot
// plays its material backwards during each cycle. The slots' sum is
// high-passed at 10 Hz, level-compensated for the density and mixed with
// the dry signal. What enters the loops is high-passed at 2 Hz, so that no
// offset piles up in them, and inside each loop a soft limit (transparent
// up to 2, never above 4) keeps the recirculating level finite even at a
// feedback of 1, which then holds a loop for minutes.
//
//     auto looper = std::make_shared<MicroLooper> (6, 1000.0f, 1000.0f); // message thread
//     looper->prepare (48000.0);                                         // allocates the lines
//     looper->set_params (decay, size_ms, pause_ms, wet, reverse);      // audio thread
//     looper->process (buffer, n);                                       // n <= 32, in place
//     auto where = looper->get_positions (100);                          // message thread
//
// The durations are drawn from fixed seeds each time size or pause change,
// so equal settings always give equal durations. The cycle positions a view
// shows are published once per call through atomics.

#include "dsp/effects/fx_holder.h"
#include "dsp/param_ramp.h"
#include "dsp/primitives/biquad.h"
#include "dsp/primitives/circular_buffer.h"
#include "dsp/primitives/shapers.h"
#include "dsp/stereo_buffer.h"

#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace vlmk {

// The slow on/off envelope of a loop slot and its cycle.
struct LoopGate
{
    double sample_rate = -1.0;
    LinearRamp gain;
    float ramp_seconds = 0.02f;
    float pause_a_ms = 320.0f;
    float on_ms = 120.0f;
    float pause_c_ms = 560.0f;
    float fade_ms = 500.0f;
    int countdown = -1;
    int hold_total = -1;
    int hold_count = 0;
    int state = 0;
    bool cycle_start = false;

    int to_samples (float ms) const noexcept { return (int) ((double) ms * sample_rate * 0.001); }
    float next_gain() noexcept;
};

// x up to +-knee, then bending smoothly toward +-2 knee (reached at 4.6 knee).
inline float loop_limit (float x, float knee) noexcept
{
    const float a = std::abs (x);
    if (a <= knee) [[likely]]
        return x;
    return std::copysign (knee + knee * fast_tanh ((a - knee) / knee), x);
}

// trunc(columns x position) for a position in 0..1 (1 gives columns);
// -1 for anything else, not a number included.
int loop_column (float position, int columns) noexcept;

struct LoopSlot
{
    static constexpr float read_ms = 400.0f;
    static constexpr float loop_ms = 1200.0f;
    // A reverse cycle starts this many samples behind the write position.
    static constexpr float reverse_start = 400.0f;
    // The level the loop's limit starts at.
    static constexpr float limit_knee = 2.0f;

    explicit LoopSlot (float max_length_ms_ = 1000.0f) : max_length_ms (max_length_ms_) {}

    void prepare (double rate);
    void reset() noexcept;
    void reset_except_line() noexcept;
    // n samples of `in` through the slot; the output goes to (or, with
    // `accumulate`, is added to) `out`.
    void process (const float* in, float* out, int n, bool accumulate) noexcept;
    // hold count / hold total (reversed while reverse is active), -1 outside
    // a cycle's hold phase.
    float position() const noexcept;

    double sample_rate = -1.0;
    LoopGate gate;
    CircularBuffer line { 4 };
    SlewedDelayTime read_tap { 0.0f };
    SlewedDelayTime loop_tap { 0.0f };
    float read_length_ms = read_ms;
    float loop_length_ms = loop_ms;
    float feedback = 0.9f;
    float max_length_ms;
    bool reverse_active = false;
    bool reverse_requested = false;
};

class MicroLooper
{
public:
    static constexpr int max_block = 32;
    static constexpr int max_slots = 16;
    static constexpr std::int64_t length_seed = 4831294;
    static constexpr std::int64_t on_seed = 4831294;
    static constexpr std::int64_t pause_seed = 437467289;
    static constexpr float ramp_seconds = 0.02f;
    static constexpr float highpass_hz = 10.0f;
    static constexpr double input_highpass_hz = 2.0;   // ahead of the loops

    // slot_count is limited to 1..max_slots.
    MicroLooper (int slot_count, float length_spread_ms, float base_size_ms);

    void prepare (double sample_rate);
    void reset() noexcept;
    // reset() in two parts: the slots' lines, as spans valid until the next
    // prepare (message thread), and everything else.
    void collect_lines (std::vector<ClearSpan>& spans) const;
    void reset_except_lines() noexcept;
    void set_params (float decay, float size_ms, float pause_ms, float wet, bool reverse) noexcept;
    void process (StereoBuffer& buffer, int n) noexcept;
    // Any thread: per left slot, loop_column of its cycle position.
    std::vector<int> get_positions (int scale) const;

    int get_slot_count() const noexcept { return slot_count; }
    const LoopSlot& get_left_slot (int i) const noexcept { return left_slots[(size_t) i]; }
    const LoopSlot& get_right_slot (int i) const noexcept { return right_slots[(size_t) i]; }
    float get_level_target() const noexcept { return level_ramp.getTargetValue(); }

private:
    double sample_rate = -1.0;
    int slot_count;
    float length_spread;
    float last_size = -1.0f;
    float last_pause = -1.0f;
    LinearRamp wet_ramp;
    bool wet_first = true;
    LinearRamp level_ramp;
    bool level_first = true;
    std::vector<LoopSlot> left_slots, right_slots;
    StereoBuffer dry { max_block };
    StereoBuffer sum { max_block };
    StereoBuffer loop_input { max_block };
    float input_pole = 0.0f;
    std::array<float, 4> input_state {};   // last input and output, left then right
    Biquad left_hp, right_hp;
    std::array<std::atomic<float>, max_slots> positions;
};

} // namespace vlmk
