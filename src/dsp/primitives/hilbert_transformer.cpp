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

#if VLMK_SIMD_SSE
namespace {

// One transformer's eight sections two samples a step: a vector holds path
// A's values at samples n and n + 1, then path B's. The sections are in
// z^-2, so a value's history two samples back is the previous step's vector.
struct TwoSampleChain
{
    // The input and each section's output at the previous step.
    __m128 x, a, b, d, e;

    // A section's input history is the previous section's output history
    // (both start at zero and every form keeps them so): one vector each.
    static_assert (HilbertTransformer::sections == 4, "the chain is written for four sections");

    template <typename Section>
    void load (const Section* path_a, const Section* path_b) noexcept
    {
        // (u1, u2, v1, v2) of each path's section s, to (two back, one back)
        // of path A, then of path B.
        static_assert (offsetof (Section, v2) == offsetof (Section, u1) + 3 * sizeof (float));
        const auto row = [] (const Section& s) noexcept
        {
            float r[4];
            std::memcpy (r, reinterpret_cast<const char*> (&s) + offsetof (Section, u1), sizeof (r));
            return _mm_loadu_ps (r);
        };
        const __m128 a0 = row (path_a[0]), b0 = row (path_b[0]);
        x = _mm_shuffle_ps (a0, b0, _MM_SHUFFLE (0, 1, 0, 1));
        a = _mm_shuffle_ps (a0, b0, _MM_SHUFFLE (2, 3, 2, 3));
        b = _mm_shuffle_ps (row (path_a[1]), row (path_b[1]), _MM_SHUFFLE (2, 3, 2, 3));
        d = _mm_shuffle_ps (row (path_a[2]), row (path_b[2]), _MM_SHUFFLE (2, 3, 2, 3));
        e = _mm_shuffle_ps (row (path_a[3]), row (path_b[3]), _MM_SHUFFLE (2, 3, 2, 3));
    }

    template <typename Section>
    void store (Section* path_a, Section* path_b) const noexcept
    {
        const auto put = [] (Section& s, __m128 v) noexcept
        {
            float r[4];
            _mm_storeu_ps (r, v);
            std::memcpy (reinterpret_cast<char*> (&s) + offsetof (Section, u1), r, sizeof (r));
        };
        const __m128 in[4] = { x, a, b, d }, out[4] = { a, b, d, e };
        for (int s = 0; s < 4; ++s)
        {
            put (path_a[s], _mm_shuffle_ps (in[s], out[s], _MM_SHUFFLE (0, 1, 0, 1)));
            put (path_b[s], _mm_shuffle_ps (in[s], out[s], _MM_SHUFFLE (2, 3, 2, 3)));
        }
    }

    // v = c (u + v[n-2]) - u[n-2] through the four sections.
    __m128 step (__m128 u, __m128 c0, __m128 c1, __m128 c2, __m128 c3) noexcept
    {
        const __m128 a_now = _mm_sub_ps (_mm_mul_ps (c0, _mm_add_ps (u, a)), x);
        const __m128 b_now = _mm_sub_ps (_mm_mul_ps (c1, _mm_add_ps (a_now, b)), a);
        const __m128 d_now = _mm_sub_ps (_mm_mul_ps (c2, _mm_add_ps (b_now, d)), b);
        const __m128 e_now = _mm_sub_ps (_mm_mul_ps (c3, _mm_add_ps (d_now, e)), d);
        x = u, a = a_now, b = b_now, d = d_now, e = e_now;
        return e_now;
    }
};

} // namespace
#endif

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
#if VLMK_SIMD_SSE
    // Four samples of each at a time; the last n % 4 (or a shorter block) as
    // process() runs them. Each lane's steps are those of process(), so the
    // results are the same to the bit. An output may be its own input array:
    // the rest's inputs are read first, and each group's inputs before the
    // group before it writes its outputs (first[i + 4] may be in[i + 4]).
    const int m = n & ~3;
    const int rest = n - m;
    float p_rest[3], q_rest[3];
    for (int j = 0; j < rest; ++j)
    {
        p_rest[j] = p_in[m + j];
        q_rest[j] = q_in[m + j];
    }
    if (m > 0)
    {
        // The coefficients are the same in every transformer.
        const __m128 c0 = _mm_setr_ps (path_a_coefficients[0], path_a_coefficients[0], path_b_coefficients[0], path_b_coefficients[0]);
        const __m128 c1 = _mm_setr_ps (path_a_coefficients[1], path_a_coefficients[1], path_b_coefficients[1], path_b_coefficients[1]);
        const __m128 c2 = _mm_setr_ps (path_a_coefficients[2], path_a_coefficients[2], path_b_coefficients[2], path_b_coefficients[2]);
        const __m128 c3 = _mm_setr_ps (path_a_coefficients[3], path_a_coefficients[3], path_b_coefficients[3], path_b_coefficients[3]);
        TwoSampleChain pc, qc;
        pc.load (p.path_a, p.path_b);
        qc.load (q.path_a, q.path_b);
        __m128 p_next = _mm_loadu_ps (p_in), q_next = _mm_loadu_ps (q_in);
        p_first[0] = p.delayed_a;
        q_first[0] = q.delayed_a;
        // Path A's outputs go one sample later; the block's last is the delay.
        alignas (16) float p_end[4], q_end[4];
        __m128 p_a = _mm_setzero_ps(), q_a = _mm_setzero_ps();
        for (int i = 0; i < m; i += 4)
        {
            const __m128 pv = p_next, qv = q_next;
            if (i + 4 < m)
            {
                p_next = _mm_loadu_ps (p_in + i + 4);
                q_next = _mm_loadu_ps (q_in + i + 4);
            }
            // (x0, x1, x0, x1), then (x2, x3, x2, x3).
            const bool inside = i + 4 < n;
            const __m128 p0 = pc.step (_mm_movelh_ps (pv, pv), c0, c1, c2, c3);
            const __m128 p1 = pc.step (_mm_movehl_ps (pv, pv), c0, c1, c2, c3);
            _mm_storeu_ps (p_second + i, _mm_movehl_ps (p1, p0));
            p_a = _mm_movelh_ps (p0, p1);
            _mm_storeu_ps (inside ? p_first + i + 1 : p_end, p_a);
            const __m128 q0 = qc.step (_mm_movelh_ps (qv, qv), c0, c1, c2, c3);
            const __m128 q1 = qc.step (_mm_movehl_ps (qv, qv), c0, c1, c2, c3);
            _mm_storeu_ps (q_second + i, _mm_movehl_ps (q1, q0));
            q_a = _mm_movelh_ps (q0, q1);
            _mm_storeu_ps (inside ? q_first + i + 1 : q_end, q_a);
        }
        if (rest == 0)
        {
            for (int j = 0; j < 3; ++j)
            {
                p_first[m - 3 + j] = p_end[j];
                q_first[m - 3 + j] = q_end[j];
            }
        }
        p.delayed_a = _mm_cvtss_f32 (_mm_shuffle_ps (p_a, p_a, _MM_SHUFFLE (3, 3, 3, 3)));
        q.delayed_a = _mm_cvtss_f32 (_mm_shuffle_ps (q_a, q_a, _MM_SHUFFLE (3, 3, 3, 3)));
        pc.store (p.path_a, p.path_b);
        qc.store (q.path_a, q.path_b);
    }
    for (int j = 0; j < rest; ++j)
    {
        const auto [pa, pb] = p.process (p_rest[j]);
        const auto [qa, qb] = q.process (q_rest[j]);
        p_first[m + j] = pa;
        p_second[m + j] = pb;
        q_first[m + j] = qa;
        q_second[m + j] = qb;
    }
#else
    // Four lanes per sample: p's paths A and B, then q's. Each lane's steps
    // are those of run_block, so the results are the same to the bit.
    constexpr int lanes = 4;
    float x[max_block * lanes];
    for (int i = 0; i < n; ++i)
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
    // Path A's outputs one sample later, B's as they are.
    p_first[0] = p.delayed_a;
    q_first[0] = q.delayed_a;
    for (int i = 0; i < n; ++i)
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
#endif
}

} // namespace vlmk
