#pragma once
// Six mono virtual-analog low-pass models. Each runs its zero-delay-feedback
// (trapezoidal) kernel in double precision (LADDER: in float, both channels
// in vector lanes) at an oversampled rate behind a DC blocker:
//
//     Oberheim1Filter      SIMPLE   four-pole cascade with per-stage taps, 2x
//     ValimakiLadder       LADDER   improved transistor ladder, 4x (2x, 1x at 88.2, 176.4 kHz up)
//     SteinerParker1Filter DIRTY    two-pole Steiner-Parker section, 2x
//     SteinerParkerFilter24 DIRTY B two detuned sections in series, 2x each
//     DiodeFilter          ACID     diode ladder with ramped feedback, 2x
//     Korg1Filter          CREAM    Korg-35 low-pass, 2x
//
//     Korg1Filter f;              // message thread: builds the oversampler
//     f.prepare (48000.0);        // message thread, nothing processing
//     f.set_params (hz, reso);    // audio thread, before every block
//     f.process (samples, n);     // audio thread, n <= 32, in place
//     Korg1Filter::process_pair (left_model, right_model, l, r, n);   // both channels at once
//     f.reset();                  // audio thread, at a note start
//
// process_pair gives each channel exactly what its own process() would;
// running the two independent recursions in one loop lets the processor
// overlap them (each is bound by the latency of its feedback path).
//
// The DC blocker's pole is 0.995 at 48 kHz and keeps its corner in Hz at
// other rates; LADDER and CREAM also keep the resonance they have at 48 kHz.
//
// Every cutoff is clamped to [10 Hz, a limit below the oversampled Nyquist
// frequency] (LADDER: 22000 Hz, which stays below it from 44.1 kHz up), so
// no setting makes a model unstable.

#include "dsp/oversampler.h"
#include "dsp/param_ramp.h"
#include "dsp/primitives/biquad.h"
#include "dsp/primitives/half_band_oversampler.h"

namespace vlmk {

// A one-pole trapezoidal section: lp = z + (w - z) alpha, z = lp + (w - z) alpha.
struct OnePoleTpt
{
    double alpha = 0.0, beta = 0.0, z = 0.0, epsilon = 0.0;

    double lowpass (double w) noexcept
    {
        const double v = (w - z) * alpha;
        const double lp = z + v;
        z = lp + v;
        return lp;
    }
};

// What every model shares: its DC blocker, its oversampler and both rates.
class AnalogFilterBase
{
public:
    double get_sample_rate() const noexcept { return base_rate; }
    double get_rate() const noexcept { return rate; }

protected:
    explicit AnalogFilterBase (int exponent);
    void prepare_rates (double sample_rate);
    void reset_base() noexcept;

    // DC blocker, up, tick of the kernel on every oversampled sample, down.
    template <typename Kernel>
    void run (Kernel& kernel, float* data, int n) noexcept
    {
        dc.process (data, n);
        auto up = oversampler.up (data, n);
        for (int i = 0; i < up.size; ++i)
            up.data[i] = (float) kernel.tick ((double) up.data[i]);
        oversampler.down (data, n);
    }

    // The same for two models (left and right) in one loop. A kernel held
    // in a local copy keeps its state in registers across the loop.
    template <typename Kernel>
    static void run_pair (AnalogFilterBase& l, AnalogFilterBase& r, Kernel& kl, Kernel& kr, float* left, float* right,
                          int n) noexcept
    {
        process_stereo (l.dc, r.dc, left, right, n);
        auto up_l = l.oversampler.up (left, n);
        auto up_r = r.oversampler.up (right, n);
        for (int i = 0; i < up_l.size; ++i)
        {
            up_l.data[i] = (float) kl.tick ((double) up_l.data[i]);
            up_r.data[i] = (float) kr.tick ((double) up_r.data[i]);
        }
        l.oversampler.down (left, n);
        r.oversampler.down (right, n);
    }

    DcBlocker dc;
    Oversampler oversampler;
    double base_rate = 44100.0;
    double rate = 88200.0;
};

class Oberheim1Filter : public AnalogFilterBase
{
public:
    Oberheim1Filter();
    void prepare (double sample_rate);
    void set_params (float cutoff_hz, float resonance) noexcept;
    void reset() noexcept;
    void process (float* data, int n) noexcept;
    static void process_pair (Oberheim1Filter& l, Oberheim1Filter& r, float* left, float* right, int n) noexcept;
    // One oversampled sample of the kernel.
    double tick (double x) noexcept;

    double get_cutoff() const noexcept { return cutoff; }

private:
    OnePoleTpt stages[4];
    double cutoff = 350.0;
    double drive = 1.0;
    double g4 = 0.0, alpha0 = 1.0, k = 0.0;
    double gain_in = 1.0, gain_fb = 0.0;   // (1 + K) alpha0 drive, K alpha0 drive
    float output_gain = 1.0f;
};

class ValimakiLadder : public AnalogFilterBase
{
public:
    // The kernel rate whose resonance every other rate reproduces (48 kHz
    // at 4x). From 88.2 kHz up the oversampling factor drops (2x, then 1x)
    // to stay near it.
    static constexpr double reference_rate = 192000.0;

    ValimakiLadder();
    void prepare (double sample_rate);
    void set_params (float cutoff_hz, float resonance) noexcept;
    void reset() noexcept;
    void process (float* data, int n) noexcept;
    static void process_pair (ValimakiLadder& l, ValimakiLadder& r, float* left, float* right, int n) noexcept;

    double get_cutoff() const noexcept { return cutoff; }
    double get_feedback() const noexcept { return core.k; }
    // The small-signal feedback at which the kernel starts to oscillate, for
    // x = pi cutoff / kernel rate (4 as x goes to 0).
    static double critical_feedback (double x) noexcept;
    float get_output_gain() const noexcept { return output_gain; }

    // The stages and what one oversampled sample needs. The kernel runs in
    // float on both channels at once (one vector lane each), with the
    // stages' voltages kept scaled by 1 / (2 Vt): u = v / (2 Vt), and
    // e = h dv / (2 Vt) their last slopes' share of the next step.
    struct Core
    {
        float u[4] {}, e[4] {}, tv[4] {};
        double g = 0.0, k = 0.0, drive = 1.0, h = 0.0, output_gain = 1.0;
    };

private:
    // The kernel over n oversampled samples of both channels (r may be l's
    // own core with a copy of its input, for one channel alone).
    static void run_lanes (Core& l, Core& r, float* left, float* right, int n) noexcept;

    // Its own oversampling: both channels' half-band filters in one loop.
    HalfBandOversampler half_band;
    Core core;
    double cutoff = 1000.0;
    double x = 0.0;
    double scaled_cutoff = -1.0, feedback_scale = 1.0;   // the last feedback scale and its cutoff
    float output_gain = 1.0f;
};

class SteinerParker1Filter : public AnalogFilterBase
{
public:
    SteinerParker1Filter();
    void prepare (double sample_rate);
    void set_params (float cutoff_hz, float resonance) noexcept;
    void reset() noexcept;
    void process (float* data, int n) noexcept;
    static void process_pair (SteinerParker1Filter& l, SteinerParker1Filter& r, float* left, float* right, int n) noexcept;
    // One oversampled sample of the kernel.
    double tick (double x) noexcept;

    double get_cutoff() const noexcept { return cutoff; }

private:
    double cutoff = 350.0;
    double drive = 4.0;
    double k = 0.0, s1 = 0.0, s2 = 0.0;
    double c1 = 0.0, c2 = 0.0, c3 = 0.0, c4 = 0.0, c5 = 0.0;
};

class SteinerParkerFilter24
{
public:
    static constexpr float upper_offset_hz = 2.172187f;
    static constexpr float lower_offset_hz = 2.32837f;

    void prepare (double sample_rate);
    void set_params (float cutoff_hz, float resonance) noexcept;
    void reset() noexcept;
    void process (float* data, int n) noexcept;
    static void process_pair (SteinerParkerFilter24& l, SteinerParkerFilter24& r, float* left, float* right, int n) noexcept;

    SteinerParker1Filter stage_one, stage_two;
};

class DiodeFilter : public AnalogFilterBase
{
public:
    DiodeFilter();
    void prepare (double sample_rate);
    void set_params (float cutoff_hz, float resonance) noexcept;
    void reset() noexcept;
    void process (float* data, int n) noexcept;
    static void process_pair (DiodeFilter& l, DiodeFilter& r, float* left, float* right, int n) noexcept;
    // One oversampled sample of the kernel.
    double tick (double x) noexcept;

    double get_cutoff() const noexcept { return cutoff; }
    float get_feedback_target() const noexcept { return k_ramp.getTargetValue(); }
    bool is_gliding() const noexcept { return k_ramp.isSmoothing() || alpha0_ramp.isSmoothing(); }

private:
    struct Stage
    {
        double alpha = 0.0, beta = 0.0, gamma = 0.0, delta = 0.0, epsilon = 0.0, a0 = 1.0, feedback = 0.0, z = 0.0;
    };
    Stage stages[4];
    ParamRamp alpha0_ramp, passband_ramp, k_ramp;
    double sg[4] {};
    double cutoff = 350.0;
    double saturation = 4.0;
    double gamma_all = 0.0, k = 1.0;
    float makeup = 1.0f;
};

class Korg1Filter : public AnalogFilterBase
{
public:
    // The kernel rate (48 kHz at 2x) whose resonance every other rate
    // reproduces.
    static constexpr double reference_rate = 96000.0;

    Korg1Filter();
    void prepare (double sample_rate);
    void set_params (float cutoff_hz, float resonance) noexcept;
    void reset() noexcept;
    void process (float* data, int n) noexcept;
    static void process_pair (Korg1Filter& l, Korg1Filter& r, float* left, float* right, int n) noexcept;
    // One oversampled sample of the kernel.
    double tick (double x) noexcept;

    double get_cutoff() const noexcept { return cutoff; }

private:
    struct Section
    {
        double cutoff = 350.0, alpha = 1.0, beta = 1.0, z = 0.0;
    };
    // Away from the reference rate: moves the loop's coefficients so that
    // its poles sit where the reference rate has them.
    void match_reference_loop (double t) noexcept;
    // The last match, kept while cutoff and K stay.
    struct Matched
    {
        double cutoff = -1.0, k = 0.0;
        bool found = false;
        double alpha = 0.0, beta_lp = 0.0, beta_hp = 0.0, drive = 0.0, output_gain = 0.0;
    };
    void apply (const Matched& m) noexcept;
    Matched matched;

    Section lpf1, lpf2, hpf1;
    double cutoff = 350.0;
    double saturation = 3.2;
    double k = 0.1, alpha0 = 1.0;
    double drive = 3.2, output_gain = 0.0;   // alpha0 saturation, 4 K / (8 K + 0.5)
};

} // namespace vlmk
