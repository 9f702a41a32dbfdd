#pragma once
// HalfBandOversampler: one channel of the framework's polyphase IIR
// half-band oversampling (2x per stage, maximum quality, no latency
// compensation), with its filters run on two channels at once: each channel
// gets the same values, to the bit, as from juce::dsp::Oversampling<float>
// built with filterHalfBandPolyphaseIIR, true, false.
//
//     HalfBandOversampler l, r;
//     l.set_exponent (2);                       // message thread: 4x
//     float* up_l = l.up_data(), * up_r = r.up_data();
//     HalfBandOversampler::up_pair (l, r, left, right, n);      // n <= 32
//     ... n << 2 samples in up_l and up_r ...
//     HalfBandOversampler::down_pair (l, r, left, right, n);
//
// The filter coefficients depend on the stage alone and are designed once
// per process. Exponent 0 passes the samples through (up_data() is then
// unused: the caller works on its own samples).

namespace vlmk {

class HalfBandOversampler
{
public:
    static constexpr int max_exponent = 2;
    static constexpr int max_block = 32;
    static constexpr int max_allpasses = 16;

    // Clamps to 0..2 and clears the state. Message thread.
    void set_exponent (int exponent) noexcept;
    int get_exponent() const noexcept { return exponent; }
    int get_factor() const noexcept { return 1 << exponent; }
    void reset() noexcept;

    // The oversampled block that up_pair wrote and down_pair reads.
    float* up_data() noexcept { return exponent == 0 ? nullptr : stage_output[exponent - 1]; }

    // Both channels must have the same exponent; l and r may be one object
    // (then the right channel's samples must equal the left's).
    static void up_pair (HalfBandOversampler& l, HalfBandOversampler& r, const float* left, const float* right,
                         int n) noexcept;
    static void down_pair (HalfBandOversampler& l, HalfBandOversampler& r, float* left, float* right, int n) noexcept;

    // The allpass coefficients of a stage (0 the first, at the base rate):
    // the direct path's first, then the delayed path's.
    struct Design
    {
        int up_count = 0, down_count = 0;
        float up[max_allpasses] {}, down[max_allpasses] {};
    };
    static const Design& design (int stage);

private:
    struct State
    {
        float up[max_allpasses] {}, down[max_allpasses] {};
        float delay = 0.0f;
    };

    int exponent = 0;
    State state[max_exponent];
    float stage_output[max_exponent][max_block << max_exponent] {};
};

} // namespace vlmk
