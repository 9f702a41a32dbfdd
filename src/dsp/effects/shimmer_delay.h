#pragma once
// StereoDelay: the shimmer's small two-channel feedback delay. Each channel
// has its own output tap and feedback tap; in cross mode the feedback and
// the output taps swap channels, so an echo alternates sides. The feedback
// is subtracted (each pass inverts the echo). Delay times glide toward new
// targets by 0.3 samples per sample; mix and feedback ramp over 10 ms.
//
//     StereoDelay delay (1000);                 // message thread, maximum 1 s
//     delay.prepare (48000.0);                  // sizes the lines (allocates)
//     delay.cross = 1.0f;
//     delay.set_times (550, 930, 720, 811);     // output L/R, feedback L/R in ms
//     delay.set_mix_feedback (mix, feedback);   // audio thread, before each call
//     delay.process (in, out, n);               // in and out may be one buffer
//
// An output tap reads after this sample's write (a delay of exactly its
// time); a feedback tap reads before it (its time plus one sample).

#include "dsp/effects/fx_holder.h"
#include "dsp/primitives/circular_buffer.h"

namespace vlmk {

class StereoDelay : public IFx
{
public:
    static constexpr float min_delay_ms = 1.0f;
    static constexpr float ramp_seconds = 0.01f;

    explicit StereoDelay (int max_delay_ms);

    void process (StereoBuffer& in, StereoBuffer& out, int n) override;
    // Does nothing when the rate is the stored one; after a new rate the
    // next times jump.
    void prepare (double sample_rate) override;
    void reset() override;
    void collect_lines (std::vector<ClearSpan>& spans) const override;
    void reset_except_lines() override {}

    // Each time is held within 1 ms .. the maximum; a time never set before
    // jumps to its first target.
    void set_times (float out_left_ms, float out_right_ms, float feedback_left_ms, float feedback_right_ms) noexcept;
    void set_mix_feedback (float mix_value, float feedback) noexcept;
    void set_mix_feedbacks (float mix_value, float left, float right) noexcept;
    void set_cross (float x) noexcept { cross = x; }

    float cross = 0.0f;             // cross mode above 0.5
    float mix = 0.5f;
    float feedback_left = 0.0f;     // already scaled by 0.95
    float feedback_right = 0.0f;

    int get_line_size() const noexcept { return left_line.size; }
    const SlewedDelayTime& get_out_left_time() const noexcept { return out_left; }

private:
    static constexpr int max_block = 64;
    // process() for times and ramps at rest, all four taps at least n
    // samples long; false (and nothing done) otherwise.
    bool process_at_rest (const float* inl, const float* inr, float* outl, float* outr, int n, bool crossed) noexcept;

    double sample_rate = -1.0;
    float max_delay_ms;
    CircularBuffer left_line { 4 }, right_line { 4 };
    SlewedDelayTime out_left { -1.0f }, out_right { -1.0f }, feedback_left_time { -1.0f }, feedback_right_time { -1.0f };
    LinearRamp mix_ramp, feedback_left_ramp, feedback_right_ramp;
};

} // namespace vlmk
