#pragma once
// Shimmer2: the shimmer reverb, a stereo feedback loop whose tail rises (or
// falls) in pitch with every pass. Each pass takes the input plus the other
// channel's returned output, removes DC and rumble, spreads it through a
// ping-pong delay, folds it to mono, darkens it, shifts its pitch, smears it
// by convolution with a 0.94 s noise burst (the right channel a 20 ms
// decorrelated copy) and diffuses it with modulated allpass chains. Clamped
// to +-1 it is the wet output (after two more chains) and, 32 samples later,
// returns into the loop with gain 0.3.
//
//     auto shimmer = std::make_shared<Shimmer2>();   // message thread: decodes the IR
//     shimmer->prepare (48000.0);                    // message thread: sizes everything
//     shimmer->size = 0.7f; shimmer->pitch = 12.0f;  // audio thread, before each block
//     shimmer->process (in, out, n);                 // n <= 32, 100 % wet
//
// Conv: the convolution stage. The impulse response is decoded at
// construction and, in prepare, resampled to the processing rate (first
// channel), normalised to an energy of 1/64 and partitioned; all of it on
// the message thread, so the audio thread only convolves.
//
// Every filter of the loop is designed below Nyquist whatever the rate; the
// loop's filters are double-precision sections that keep no lock.

#include "dsp/effects/allpass_chain.h"
#include "dsp/effects/clouds_stages.h"
#include "dsp/effects/fx_holder.h"
#include "dsp/effects/pitch_shifter.h"
#include "dsp/effects/shimmer_convolution.h"
#include "dsp/effects/shimmer_delay.h"
#include "dsp/effects/stereo_delay.h"
#include "dsp/primitives/biquad.h"
#include "dsp/primitives/circular_buffer.h"

#include <memory>

namespace vlmk {

// The embedded noise burst, decoded: all channels and frames at the file's
// own rate (an empty buffer and rate -1 when it cannot be decoded).
struct ShimmerImpulse
{
    juce::AudioBuffer<float> buffer;
    double sample_rate = -1.0;
};
ShimmerImpulse load_shimmer_impulse();

class Conv
{
public:
    static constexpr int max_block = 32;
    // sqrt of the normalised response's energy.
    static constexpr float response_norm = 0.125f;
    static constexpr int decorrelation_ms = 20;
    static constexpr float convolved_gain = 6.0f;

    Conv();

    // Does nothing when the rate is the stored one. Message thread.
    void prepare (double sample_rate);
    void clear() noexcept;
    // clear() in two parts: the decorrelation line, and the rest.
    void collect_lines (std::vector<ClearSpan>& spans) const;
    void clear_except_lines() noexcept { convolution.reset(); }
    // x may be out's left channel; n <= 32.
    void process (const float* x, StereoBuffer& out, int n) noexcept;

    float wet = 0.5f;      // 0..1 when used
    float width = 0.0f;    // 0..1 when used

    bool has_impulse() const noexcept { return impulse.sample_rate > 0.0; }
    // The response at the processing rate, as the convolution runs it.
    const std::vector<float>& get_response() const noexcept { return response; }
    const SlewedDelayTime& get_decorrelation() const noexcept { return decorrelation; }

private:
    double sample_rate = -1.0;
    CircularBuffer decorrelation_line { 4 };
    SlewedDelayTime decorrelation { 0.0f };
    ShimmerImpulse impulse;
    std::vector<float> response;
    PartitionedConvolution convolution;
    float work[max_block] {};
    bool prepared = false;
};

class Shimmer2 : public IFx
{
public:
    static constexpr int max_block = 32;
    static constexpr int max_delay_ms = 1000;
    static constexpr float rumble_hz = 30.0f;
    static constexpr float open_cutoff = 20000.0f;

    Shimmer2();

    void process (StereoBuffer& in, StereoBuffer& out, int n) override;
    // Does nothing when the rate is the stored one. Message thread.
    void prepare (double sample_rate) override;
    void reset() override;
    void collect_lines (std::vector<ClearSpan>& spans) const override;
    void reset_except_lines() override;

    float size = 0.5f;
    float cutoff = 10000.0f;   // Hz, the loop low-pass
    float pitch = 0.0f;        // semitones per pass
    float drunk = 0.0f;        // modulation depth of the diffusion chains
    float loop_feedback = 0.3f;

    const StereoDelay& get_delay() const noexcept { return *delay; }
    const PitchShift& get_shifter() const noexcept { return *shifter; }
    const Conv& get_conv() const noexcept { return *conv; }
    bool is_lowpass_active() const noexcept { return lowpass_active; }
    float get_lowpass_cutoff() const noexcept { return lowpass_cutoff; }
    const StereoDelay2::Section& get_lowpass() const noexcept { return lowpass; }
    const StereoDelay2::Section& get_rumble() const noexcept { return rumble_left; }
    const DcBlocker& get_dc_blocker() const noexcept { return dc_left; }

private:
    double sample_rate = -1.0;
    std::shared_ptr<Conv> conv;
    std::shared_ptr<PitchShift> shifter;
    std::shared_ptr<StereoDelay> delay;
    AllpassChain diffusion_left { 2, 50.0f, 7218371 };
    AllpassChain diffusion_right { 2, 50.0f, 7465497 };
    AllpassChain output_left { 2, 65.0f, 9321382 };
    AllpassChain output_right { 2, 65.0f, 9568508 };
    StereoDelay2::Section lowpass;
    bool lowpass_active = false;
    float lowpass_cutoff = open_cutoff;
    StereoBuffer work { max_block };
    FixedDelayLine return_left { max_block };
    FixedDelayLine return_right { max_block };
    DcBlocker dc_left, dc_right;
    StereoDelay2::Section rumble_left, rumble_right;
};

} // namespace vlmk
