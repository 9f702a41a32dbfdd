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
    int start = 0;
#if VLMK_SIMD_SSE
    for (; start + 4 <= n; start += 4)
    {
        const __m128 pv = _mm_loadu_ps (p_in + start), qv = _mm_loadu_ps (q_in + start);
        const __m128 p_low = _mm_unpacklo_ps (pv, pv), p_high = _mm_unpackhi_ps (pv, pv);   // p0 p0 p1 p1, p2 p2 p3 p3
        const __m128 q_low = _mm_unpacklo_ps (qv, qv), q_high = _mm_unpackhi_ps (qv, qv);
        float* const row = x + lanes * start;
        _mm_store_ps (row, _mm_movelh_ps (p_low, q_low));
        _mm_store_ps (row + 4, _mm_movehl_ps (q_low, p_low));
        _mm_store_ps (row + 8, _mm_movelh_ps (p_high, q_high));
        _mm_store_ps (row + 12, _mm_movehl_ps (q_high, p_high));
    }
#endif
    for (int i = start; i < n; ++i)
    {
        x[lanes * i] = x[lanes * i + 1] = p_in[i];
        x[lanes * i + 2] = x[lanes * i + 3] = q_in[i];
    }
    Section* lane[sections][lanes];
    for (int s = 0; s < sections; ++s)
    {
        lane[s][0] = &p.path_a[s];
        lane[s][1] = &p.path_b[s];
        lane[s][2] = &q.path_a[s];
        lane[s][3] = &q.path_b[s];
    }
#if VLMK_SIMD_SSE
    // A section's input history is the previous section's output history
    // (both start at zero and every form keeps them so). Then the four
    // sections run in one loop, each sample passing through all of them,
    // so that their recursions overlap instead of following one another.
    static_assert (sections == 4, "the chained loop is written for four sections");
    bool chained = true;
    for (int s = 1; s < sections; ++s)
        for (int k = 0; k < lanes; ++k)
            chained = chained && lane[s][k]->u1 == lane[s - 1][k]->v1 && lane[s][k]->u2 == lane[s - 1][k]->v2;
    if (chained)
    {
        const auto gather = [&] (int s, float Section::*field)
        { return _mm_setr_ps (lane[s][0]->*field, lane[s][1]->*field, lane[s][2]->*field, lane[s][3]->*field); };
        const auto scatter = [&] (int s, float Section::*field, __m128 v)
        {
            alignas (16) float f[lanes];
            _mm_store_ps (f, v);
            for (int k = 0; k < lanes; ++k)
                lane[s][k]->*field = f[k];
        };
        const __m128 c0 = gather (0, &Section::c), c1 = gather (1, &Section::c);
        const __m128 c2 = gather (2, &Section::c), c3 = gather (3, &Section::c);
        // x and each section's output, one and two samples back.
        __m128 x1 = gather (0, &Section::u1), x2 = gather (0, &Section::u2);
        __m128 a1 = gather (0, &Section::v1), a2 = gather (0, &Section::v2);
        __m128 b1 = gather (1, &Section::v1), b2 = gather (1, &Section::v2);
        __m128 d1 = gather (2, &Section::v1), d2 = gather (2, &Section::v2);
        __m128 e1 = gather (3, &Section::v1), e2 = gather (3, &Section::v2);
        for (int i = 0; i < n; ++i)
        {
            const __m128 u = _mm_load_ps (x + lanes * i);
            const __m128 a = _mm_sub_ps (_mm_mul_ps (c0, _mm_add_ps (u, a2)), x2);
            const __m128 b = _mm_sub_ps (_mm_mul_ps (c1, _mm_add_ps (a, b2)), a2);
            const __m128 d = _mm_sub_ps (_mm_mul_ps (c2, _mm_add_ps (b, d2)), b2);
            const __m128 e = _mm_sub_ps (_mm_mul_ps (c3, _mm_add_ps (d, e2)), d2);
            x2 = x1, x1 = u;
            a2 = a1, a1 = a;
            b2 = b1, b1 = b;
            d2 = d1, d1 = d;
            e2 = e1, e1 = e;
            _mm_store_ps (x + lanes * i, e);
        }
        const __m128 histories[sections + 1][2] = { { x1, x2 }, { a1, a2 }, { b1, b2 }, { d1, d2 }, { e1, e2 } };
        for (int s = 0; s < sections; ++s)
        {
            scatter (s, &Section::u1, histories[s][0]);
            scatter (s, &Section::u2, histories[s][1]);
            scatter (s, &Section::v1, histories[s + 1][0]);
            scatter (s, &Section::v2, histories[s + 1][1]);
        }
    }
    else
#endif
    for (int s = 0; s < sections; ++s)
    {
        float c[lanes], u1[lanes], u2[lanes], v1[lanes], v2[lanes];
        for (int k = 0; k < lanes; ++k)
        {
            c[k] = lane[s][k]->c;
            u1[k] = lane[s][k]->u1;
            u2[k] = lane[s][k]->u2;
            v1[k] = lane[s][k]->v1;
            v2[k] = lane[s][k]->v2;
        }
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
        for (int k = 0; k < lanes; ++k)
        {
            lane[s][k]->u1 = u1[k];
            lane[s][k]->u2 = u2[k];
            lane[s][k]->v1 = v1[k];
            lane[s][k]->v2 = v2[k];
        }
    }
    // Path A's outputs one sample later, B's as they are: the lanes
    // transposed four samples at a time.
    p_first[0] = p.delayed_a;
    q_first[0] = q.delayed_a;
    int i = 0;
#if VLMK_SIMD_SSE
    for (; i + 5 <= n; i += 4)
    {
        const float* const row = x + lanes * i;
        __m128 r0 = _mm_load_ps (row), r1 = _mm_load_ps (row + 4), r2 = _mm_load_ps (row + 8), r3 = _mm_load_ps (row + 12);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _mm_storeu_ps (p_first + i + 1, r0);
        _mm_storeu_ps (p_second + i, r1);
        _mm_storeu_ps (q_first + i + 1, r2);
        _mm_storeu_ps (q_second + i, r3);
    }
#endif
    for (; i < n; ++i)
    {
        if (i + 1 < n)
        {
            p_first[i + 1] = x[lanes * i];
            q_first[i + 1] = x[lanes * i + 2];
        }
        p_second[i] = x[lanes * i + 1];
        q_second[i] = x[lanes * i + 3];
    }
    p.delayed_a = x[lanes * (n - 1)];
    q.delayed_a = x[lanes * (n - 1) + 2];
}

} // namespace vlmk
