#pragma once
// CombFilter: one channel of a feedback comb whose loop is one period of
// the tuned frequency (read before write: the loop is the interpolated
// delay plus one sample). The loop runs through a DC blocker (its corner
// that of r = 0.995 at 44.1 kHz at every rate), the cubic soft limiter, an
// optional second-order allpass (inharmonicity) and an optional low-pass
// (damping). Two modes:
//   CLASSIC  feedback sign(b) |b|^0.2, output scaled by 1 - 0.75 b^2; the
//            delay is one period less the loop's latency (the extra sample
//            and the phase delay of the allpass and the low-pass at the
//            tuned frequency, or at half of it with negative feedback), so
//            the comb recirculates at its tuning;
//   PHYSIS   the loop runs through a Hilbert pair: the feedback control
//            rotates the recirculated analytic signal by (b + 1)/2 turns,
//            scaled by the loop gain G (9.99988 samples of the delay are
//            left to the Hilbert transformer).
//
//     CombFilter comb;                     // 44.1 kHz, 100 Hz
//     comb.set_sample_rate (48000.0);      // message thread: sizes the ring
//     comb.set_frequency (hz);             // audio thread, per block
//     comb.set_feedback (fb, false);
//     comb.process (buf, buf, n);

#include "dsp/param_ramp.h"
#include "dsp/primitives/biquad.h"
#include "dsp/primitives/circular_buffer.h"
#include "dsp/primitives/hilbert_transformer.h"

#include <cmath>

namespace vlmk {

// A second-order section in the framework's coefficient layout (b0, b1, b2,
// a1, a2, normalised), state snapped to 0 below 1e-8.
struct LoopSection
{
    float c[5] {};
    float v1 = 0.0f, v2 = 0.0f;
    bool active = false;

    void set (const float* coefficients) noexcept;
    void reset() noexcept { v1 = v2 = 0.0f; }
    float process (float x) noexcept
    {
        const float y = c[0] * x + v1;
        v1 = c[1] * x - c[3] * y + v2;
        v2 = c[2] * x - c[4] * y;
        if (std::abs (v1) < 1e-8f) v1 = 0.0f;
        if (std::abs (v2) < 1e-8f) v2 = 0.0f;
        return y;
    }
};

class CombFilter
{
public:
    static constexpr float lowest_frequency = 20.0f;
    static constexpr float physis_delay_offset = 9.99988f;

    CombFilter();

    // Sizes the ring for the rate (message thread), in pages that take
    // memory only once make_resident is called or the ring is written.
    void set_sample_rate (double rate);
    // Message thread: the ring's pages resident, so that the audio thread
    // faults none in (safe while it runs the filter).
    void make_resident() noexcept { ring.make_resident (ring.size); }
    void set_frequency (float hz) noexcept;
    void set_feedback (float x, bool jump) noexcept;
    void set_allpass (float hz) noexcept;
    void set_damping (float cutoff) noexcept;
    void clear() noexcept;
    void forget_frequency() noexcept { last_frequency = -1.0f; }
    void process (const float* in, float* out, int n) noexcept;
    // The CLASSIC loop's latency besides the delay line at hz, in samples.
    double loop_latency (double hz) const noexcept;

    bool physis = false;
    bool lowpass_on = false;
    float loop_gain = 0.99f;

    float get_delay_target() const noexcept { return delay.target; }
    float get_feedback_target() const noexcept { return feedback_ramp.getTargetValue(); }
    float get_compensation_target() const noexcept { return compensation_ramp.getTargetValue(); }
    float get_damping_cutoff() const noexcept { return damping_cutoff; }
    int get_buffer_size() const noexcept { return ring.size; }
    const CircularBuffer& get_ring() const noexcept { return ring; }
    double get_sample_rate() const noexcept { return sample_rate; }

private:
    // The delay target for the frequency, mode, feedback sign and loop filters.
    void update_delay() noexcept;

    float feedback_value = 0.0f;
    float allpass_frequency = -1.0f;
    bool last_mode_physis = false;
    LoopSection allpass, lowpass;
    HilbertTransformer hilbert;
    CircularBuffer ring;
    bool ring_written = false;
    SlewedDelayTime delay;
    double sample_rate = -1.0;
    float last_frequency = -1.0f;
    float last_feedback = -666.0f;
    float compensation = 1.0f;
    float damping_cutoff = -1.0f;
    // What the delay target was computed for.
    bool delay_physis = false, delay_inverted = false, delay_lowpass = false;
    // A loop filter or the feedback sign changed since.
    bool delay_stale = false;
    LinearRamp feedback_ramp, compensation_ramp { 1.0f };
    DcBlocker loop_dc, physis_dc;
};

} // namespace vlmk
