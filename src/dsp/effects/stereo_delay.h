#pragma once
// StereoDelay2: two delay lines with negative feedback, a low-pass and a
// high-pass inside each feedback loop and a delay time that glides toward
// its target by at most 0.3 samples per sample. In ping-pong mode a mono sum
// enters the left line and the feedback crosses between the lines; the
// symmetric switch gives each left/right echo pair the same level.
//
//     StereoDelay2 delay (5000.0f);      // message thread, maximum 5 s
//     delay.prepare (48000.0);           // sizes the lines (allocates)
//     delay.delay_ms = 500.0f;           // audio thread, before each call
//     delay.process (in, out, n);        // n <= 32, 100 % wet
//
// Every pass through a line inverts the echo. Both cutoffs are held below
// Nyquist at every rate: the low-pass default of 20 kHz would put the
// bilinear design's pole outside the unit circle at 32 kHz.

#include "dsp/effects/fx_holder.h"
#include "dsp/primitives/circular_buffer.h"

namespace vlmk {

// The interpolated read `time` samples behind the next write position, one
// sample of write-to-read latency included. Negative positions wrap through
// the mask (two's complement).
inline float read_behind_writer (const CircularBuffer& line, const SlewedDelayTime& time) noexcept
{
    const float* s = line.samples.begin();
    const float a = s[(line.write_index - 1 - time.whole) & line.mask];
    const float b = s[(line.write_index - 2 - time.whole) & line.mask];
    return a + (b - a) * time.fraction;
}

class StereoDelay2 : public IFx
{
public:
    // Section of a feedback loop: transposed direct form II with tiny
    // outputs flushed to zero before the state update. Coefficients and
    // state are double: the 20 Hz high-pass at high rates has its poles so
    // close to 1 that float rounding can push them outside the unit circle.
    struct Section
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double s1 = 0.0, s2 = 0.0;

        float next (float input) noexcept
        {
            const double x = input;
            double y = b0 * x + s1;
            if (std::abs (y) <= 1e-8)
                y = 0.0;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return (float) y;
        }
        void copy_coefficients (const Section& from) noexcept
        {
            b0 = from.b0; b1 = from.b1; b2 = from.b2; a1 = from.a1; a2 = from.a2;
        }
    };

    static constexpr float min_delay_ms = 1.0f;
    static constexpr float feedback_ramp_seconds = 0.01f;
    // The highest cutoff as a fraction of the sample rate.
    static constexpr double max_cutoff_ratio = 0.49;

    explicit StereoDelay2 (float max_delay_ms);

    void process (StereoBuffer& in, StereoBuffer& out, int n) override;
    void prepare (double sample_rate) override;
    void reset() override;
    void collect_lines (std::vector<ClearSpan>& spans) const override;
    void reset_except_lines() override;

    // Second-order Butterworth designs, cutoff held within 1 Hz .. 0.49 x rate.
    static Section make_highpass (double cutoff, double rate) noexcept;
    static Section make_lowpass (double cutoff, double rate) noexcept;
    static double limit_cutoff (double cutoff, double rate) noexcept;

    float ping_pong = 0.0f;
    float ping_pong_symmetric = 0.0f;
    float feedback = 0.0f;
    float delay_ms = 200.0f;
    float lowpass_hz = 20000.0f;
    float highpass_hz = 10.0f;

    double get_sample_rate() const noexcept { return sample_rate; }
    int get_line_size() const noexcept { return left_line.size; }
    const Section& get_left_lowpass() const noexcept { return left_lp; }
    const Section& get_left_highpass() const noexcept { return left_hp; }
    float get_left_delay_samples() const noexcept { return left_time.current; }

private:
    LinearRamp feedback_ramp;
    double sample_rate = -1.0;
    float max_delay_ms;
    SlewedDelayTime left_time { -1.0f }, right_time { -1.0f };
    CircularBuffer left_line { 4 }, right_line { 4 };
    Section left_lp, left_hp, right_lp, right_hp;
    float last_highpass_hz = -1.0f;
    float last_lowpass_hz = -1.0f;
};

} // namespace vlmk
