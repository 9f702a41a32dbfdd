#include "dsp/primitives/hilbert_transformer.h"

#include "core/simd.h"

namespace vlmk {

// The squares of 0.6923878, 0.9360654, 0.9882295, 0.9987488 (path A) and
// 0.4021921, 0.8561711, 0.9722909, 0.9952885 (path B): the published
// polyphase IIR 90-degree phase-difference network.
const float HilbertTransformer::path_a_coefficients[sections] = { 0.47940090f, 0.87621850f, 0.97659755f, 0.99749923f };
const float HilbertTransformer::path_b_coefficients[sections] = { 0.16175850f, 0.73302889f, 0.94534963f, 0.99059916f };

HilbertTransformer::HilbertTransformer() noexcept
{
    for (int i = 0; i < sections; ++i)
    {
        path_a[i].c = path_a_coefficients[i];
        path_b[i].c = path_b_coefficients[i];
    }
}

void HilbertTransformer::reset() noexcept
{
    for (int i = 0; i < sections; ++i)
    {
        path_a[i] = { path_a_coefficients[i] };
        path_b[i] = { path_b_coefficients[i] };
    }
    delayed_a = 0.0f;
}

void HilbertTransformer::process_two_blocks (HilbertTransformer& p, const float* p_in, float* p_first, float* p_second,
                                             HilbertTransformer& q, const float* q_in, float* q_first, float* q_second,
                                             int n) noexcept
{
    for (; n > max_block; n -= max_block)
    {
        process_two_blocks (p, p_in, p_first, p_second, q, q_in, q_first, q_second, max_block);
        p_in += max_block, p_first += max_block, p_second += max_block;
        q_in += max_block, q_first += max_block, q_second += max_block;
    }
    if (n <= 0)
        return;
    // Four lanes per sample: p's paths A and B, then q's. Each lane's steps
    // are those of run_block, so the results are the same to the bit.
    constexpr int lanes = 4;
    alignas (16) float x[max_block * lanes];
    for (int i = 0; i < n; ++i)
    {
        x[lanes * i] = x[lanes * i + 1] = p_in[i];
        x[lanes * i + 2] = x[lanes * i + 3] = q_in[i];
    }
    for (int s = 0; s < sections; ++s)
    {
        Section* const lane[lanes] = { &p.path_a[s], &p.path_b[s], &q.path_a[s], &q.path_b[s] };
        float c[lanes], u1[lanes], u2[lanes], v1[lanes], v2[lanes];
        for (int k = 0; k < lanes; ++k)
        {
            c[k] = lane[k]->c;
            u1[k] = lane[k]->u1;
            u2[k] = lane[k]->u2;
            v1[k] = lane[k]->v1;
            v2[k] = lane[k]->v2;
        }
#if VLMK_SIMD_SSE
        // Written out for SSE: left to the compiler, the twenty states spill.
        const __m128 c4 = _mm_loadu_ps (c);
        __m128 u1_4 = _mm_loadu_ps (u1), u2_4 = _mm_loadu_ps (u2), v1_4 = _mm_loadu_ps (v1), v2_4 = _mm_loadu_ps (v2);
        for (int i = 0; i < n; ++i)
        {
            const __m128 u = _mm_load_ps (x + lanes * i);
            const __m128 v = _mm_sub_ps (_mm_mul_ps (c4, _mm_add_ps (u, v2_4)), u2_4);
            u2_4 = u1_4;
            u1_4 = u;
            v2_4 = v1_4;
            v1_4 = v;
            _mm_store_ps (x + lanes * i, v);
        }
        _mm_storeu_ps (u1, u1_4);
        _mm_storeu_ps (u2, u2_4);
        _mm_storeu_ps (v1, v1_4);
        _mm_storeu_ps (v2, v2_4);
#else
        for (int i = 0; i < n; ++i)
        {
            float* xi = x + lanes * i;
            for (int k = 0; k < lanes; ++k)
            {
                const float u = xi[k];
                const float v = c[k] * (u + v2[k]) - u2[k];
                u2[k] = u1[k];
                u1[k] = u;
                v2[k] = v1[k];
                v1[k] = v;
                xi[k] = v;
            }
        }
#endif
        for (int k = 0; k < lanes; ++k)
        {
            lane[k]->u1 = u1[k];
            lane[k]->u2 = u2[k];
            lane[k]->v1 = v1[k];
            lane[k]->v2 = v2[k];
        }
    }
    const auto deliver = [&] (HilbertTransformer& h, int a, float* first, float* second)
    {
        first[0] = h.delayed_a;
        for (int i = 1; i < n; ++i)
            first[i] = x[lanes * (i - 1) + a];
        h.delayed_a = x[lanes * (n - 1) + a];
        for (int i = 0; i < n; ++i)
            second[i] = x[lanes * i + a + 1];
    };
    deliver (p, 0, p_first, p_second);
    deliver (q, 2, q_first, q_second);
}

} // namespace vlmk
