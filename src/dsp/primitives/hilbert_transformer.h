#pragma once
// HilbertTransformer: two cascades of four second-order allpass sections
// (each in z^-2) whose outputs stay 90 degrees apart over most of the audio
// band at equal magnitude: the real and imaginary part of an analytic signal.
//
//     HilbertTransformer h;
//     auto [re, im] = h.process (x);           // per sample, audio thread
//     float turns = fast_atan2_turns (re, im); // instantaneous phase
//     h.process_block (in, re_out, im_out, n); // the same for a block of n
//
// Path A is delayed by one sample (the first output is path A's result of
// the previous call). The second output leads the first by 90 degrees
// (within 0.75 degrees from 30 Hz to 22 kHz at 48 kHz), so the phase of
// (first, second) turns backwards as time goes on. Coefficients are fixed
// at construction.

#include <utility>

namespace vlmk {

class HilbertTransformer
{
public:
    static constexpr int sections = 4;
    // The coefficient of section i of path A and of path B.
    static const float path_a_coefficients[sections];
    static const float path_b_coefficients[sections];

    HilbertTransformer() noexcept;

    static constexpr int max_block = 128;

    // Clears every history and the delay; the coefficients stay.
    void reset() noexcept;

    std::pair<float, float> process (float x) noexcept
    {
        const float a = run (path_a, x);
        const float b = run (path_b, x);
        const float first = delayed_a;
        delayed_a = a;
        return { first, b };
    }

    // n calls of process() at once: each section runs over the whole block
    // with its history in registers. The outputs may be the input array.
    void process_block (const float* in, float* first, float* second, int n) noexcept
    {
        for (; n > max_block; n -= max_block, in += max_block, first += max_block, second += max_block)
            process_block (in, first, second, max_block);
        if (n <= 0)
            return;
        float a[max_block], b[max_block];
        for (int i = 0; i < n; ++i)
            a[i] = b[i] = in[i];
        for (int s = 0; s < sections; ++s)
        {
            run_block (path_a[s], a, n);
            run_block (path_b[s], b, n);
        }
        first[0] = delayed_a;
        for (int i = 1; i < n; ++i)
            first[i] = a[i - 1];
        delayed_a = a[n - 1];
        for (int i = 0; i < n; ++i)
            second[i] = b[i];
    }

    // process_block of two transformers at once: the same values, each
    // one's two paths run side by side two samples a step. Each output may
    // be its own input array.
    static void process_two_blocks (HilbertTransformer& p, const float* p_in, float* p_first, float* p_second,
                                    HilbertTransformer& q, const float* q_in, float* q_first, float* q_second,
                                    int n) noexcept;

private:
    // v = c (u + v[n-2]) - u[n-2]
    struct Section
    {
        float c = 0.0f;
        float u1 = 0.0f, u2 = 0.0f, v1 = 0.0f, v2 = 0.0f;
    };

    static float run (Section* path, float x) noexcept
    {
        for (int i = 0; i < sections; ++i)
        {
            auto& s = path[i];
            const float v = s.c * (x + s.v2) - s.u2;
            s.u2 = s.u1;
            s.u1 = x;
            s.v2 = s.v1;
            s.v1 = v;
            x = v;
        }
        return x;
    }

    static void run_block (Section& s, float* x, int n) noexcept
    {
        const float c = s.c;
        float u1 = s.u1, u2 = s.u2, v1 = s.v1, v2 = s.v2;
        for (int i = 0; i < n; ++i)
        {
            const float u = x[i];
            const float v = c * (u + v2) - u2;
            u2 = u1;
            u1 = u;
            v2 = v1;
            v1 = v;
            x[i] = v;
        }
        s.u1 = u1;
        s.u2 = u2;
        s.v1 = v1;
        s.v2 = v2;
    }

    Section path_a[sections];
    Section path_b[sections];
    float delayed_a = 0.0f;
};

} // namespace vlmk
