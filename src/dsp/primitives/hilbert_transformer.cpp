#include "dsp/primitives/hilbert_transformer.h"

#include "core/simd.h"

#include <cstddef>
#include <cstring>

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
    {
        // Section s of the four lanes: its histories (u1, u2, v1, v2), four
        // floats in a row in each lane's section, transposed into one
        // vector per history.
        static_assert (offsetof (Section, v2) == offsetof (Section, u1) + 3 * sizeof (float));
        const auto load = [&lane] (int s, __m128& u1, __m128& u2, __m128& v1, __m128& v2) noexcept
        {
            __m128 r[lanes];
            for (int k = 0; k < lanes; ++k)
            {
                float row[4];
                std::memcpy (row, reinterpret_cast<const char*> (lane[s][k]) + offsetof (Section, u1), sizeof (row));
                r[k] = _mm_loadu_ps (row);
            }
            _MM_TRANSPOSE4_PS (r[0], r[1], r[2], r[3]);
            u1 = r[0], u2 = r[1], v1 = r[2], v2 = r[3];
        };
        const auto store = [&lane] (int s, __m128 u1, __m128 u2, __m128 v1, __m128 v2) noexcept
        {
            _MM_TRANSPOSE4_PS (u1, u2, v1, v2);
            const __m128 r[lanes] = { u1, u2, v1, v2 };
            for (int k = 0; k < lanes; ++k)
            {
                float row[4];
                _mm_storeu_ps (row, r[k]);
                std::memcpy (reinterpret_cast<char*> (lane[s][k]) + offsetof (Section, u1), row, sizeof (row));
            }
        };
        // The coefficients are the same in every transformer.
        const __m128 c0 = _mm_setr_ps (path_a_coefficients[0], path_b_coefficients[0], path_a_coefficients[0], path_b_coefficients[0]);
        const __m128 c1 = _mm_setr_ps (path_a_coefficients[1], path_b_coefficients[1], path_a_coefficients[1], path_b_coefficients[1]);
        const __m128 c2 = _mm_setr_ps (path_a_coefficients[2], path_b_coefficients[2], path_a_coefficients[2], path_b_coefficients[2]);
        const __m128 c3 = _mm_setr_ps (path_a_coefficients[3], path_b_coefficients[3], path_a_coefficients[3], path_b_coefficients[3]);
        // x and each section's output, one and two samples back.
        __m128 x1, x2, a1, a2, b1, b2, d1, d2, e1, e2, unused1, unused2;
        load (0, x1, x2, a1, a2);
        load (1, unused1, unused2, b1, b2);
        load (2, unused1, unused2, d1, d2);
        load (3, unused1, unused2, e1, e2);
        // Two samples a step: after the first, the histories one and two
        // samples back have traded places, and the second trades them back.
        int i = 0;
        for (; i + 2 <= n; i += 2)
        {
            const __m128 u = _mm_load_ps (x + lanes * i);
            const __m128 a = _mm_sub_ps (_mm_mul_ps (c0, _mm_add_ps (u, a2)), x2);
            const __m128 b = _mm_sub_ps (_mm_mul_ps (c1, _mm_add_ps (a, b2)), a2);
            const __m128 d = _mm_sub_ps (_mm_mul_ps (c2, _mm_add_ps (b, d2)), b2);
            const __m128 e = _mm_sub_ps (_mm_mul_ps (c3, _mm_add_ps (d, e2)), d2);
            _mm_store_ps (x + lanes * i, e);
            x2 = u, a2 = a, b2 = b, d2 = d, e2 = e;
            const __m128 v = _mm_load_ps (x + lanes * (i + 1));
            const __m128 a_next = _mm_sub_ps (_mm_mul_ps (c0, _mm_add_ps (v, a1)), x1);
            const __m128 b_next = _mm_sub_ps (_mm_mul_ps (c1, _mm_add_ps (a_next, b1)), a1);
            const __m128 d_next = _mm_sub_ps (_mm_mul_ps (c2, _mm_add_ps (b_next, d1)), b1);
            const __m128 e_next = _mm_sub_ps (_mm_mul_ps (c3, _mm_add_ps (d_next, e1)), d1);
            _mm_store_ps (x + lanes * (i + 1), e_next);
            x1 = v, a1 = a_next, b1 = b_next, d1 = d_next, e1 = e_next;
        }
        for (; i < n; ++i)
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
        store (0, x1, x2, a1, a2);
        store (1, a1, a2, b1, b2);
        store (2, b1, b2, d1, d2);
        store (3, d1, d2, e1, e2);
    }
#else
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
#endif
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
