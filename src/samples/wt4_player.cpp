#include "samples/wt4_player.h"

#include "core/simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace vlmk {

namespace {

float clamp01 (float v) noexcept
{
    return v < 0.0f ? 0.0f : std::min (1.0f, v);
}

// A phase past the table end brought back into it.
double wrapped_phase (double phase, int table_length, int mask) noexcept
{
    if (phase >= (double) table_length)
    {
        const double whole = std::floor (phase);
        phase = (phase - whole) + (double) (mask & (int) whole);
    }
    return phase;
}

} // namespace

Wt4Gains iris_layer_weights (float x) noexcept
{
    if (x < 0.5f)
    {
        const float y = 8.0f * x;
        return { clamp01 (y), clamp01 (y - 1.0f), clamp01 (y - 2.0f), clamp01 (y - 3.0f) };
    }
    const float y = 8.0f * (x - 0.5f);
    return { clamp01 (1.0f - y), clamp01 (2.0f - y), clamp01 (3.0f - y), clamp01 (4.0f - y) };
}

//==============================================================================
void GainRamp4::size_for (double rate, float seconds) noexcept
{
    steps = ramp_steps (seconds, rate);
    inverse_steps = steps > 0 ? 1.0f / (float) steps : 0.0f;
    countdown = {};
    current = target;
}

Wt4Gains GainRamp4::next (const Wt4Gains& targets) noexcept
{
    for (size_t k = 0; k < 4; ++k)
    {
        const float v = targets[k];
        if (jump || steps <= 0)
        {
            current[k] = target[k] = v;
            countdown[k] = 0;
        }
        else if (! approximately_equal_floats (v, target[k]))
        {
            target[k] = v;
            countdown[k] = steps;
            step[k] = (v - current[k]) * inverse_steps;
        }
        if (countdown[k] > 0)
        {
            --countdown[k];
            current[k] = countdown[k] > 0 ? current[k] + step[k] : target[k];
        }
    }
    jump = false;
    return current;
}

void LayerGainReader::arm() noexcept
{
    scan.arm();
    weight_position.arm();
    layer_gain.jump = true;
    at_rest = false;
}

Wt4Gains LayerGainReader::read() noexcept
{
    const float b = scan.getNextValue() + 2.0f;
    const auto env = envelope != nullptr ? envelope->read (b - std::floor (b)) : Wt4Gains {};
    auto w = iris_layer_weights (weight_position.getNextValue());
    for (size_t k = 0; k < 4; ++k)
        w[k] *= env[k];
    const auto g = layer_gain.next (w);
    at_rest = is_settled();
    if (at_rest)
        rest_inputs = inputs();
    return g;
}

//==============================================================================
void BandLevelChooser::choose (double s) noexcept
{
    // Level l keeps the partials below 1 / 2^(l+1) cycles per table sample:
    // at speeds up to 2^l they stay below the Nyquist frequency.
    lower = 0.375;
    upper = 1.0;
    level = 0;
    if (s <= upper)
        return;
    while (level < count - 1)
    {
        ++level;
        lower *= 2.0;
        upper *= 2.0;
        if (s <= upper)
            break;
    }
}

void BandLevelChooser::follow (double s) noexcept
{
    if ((s < lower && level > 0) || (s > upper && level < count - 1))
        choose (s);
}

//==============================================================================
void TableCrossfade::set_pair (int a, int b) noexcept
{
    index_a = a;
    index_b = b;
    t_a = last > 0 ? (float) index_a / (float) last : 0.0f;
    t_b = last > 0 ? (float) index_b / (float) last : 0.0f;
}

void TableCrossfade::start (float level_position) noexcept
{
    level_position = juce::jlimit (0.0f, 1.0f, std::isfinite (level_position) ? level_position : 0.0f);
    const int a = juce::jlimit (0, last, (int) (level_position * (float) last));
    set_pair (a, std::min (a + 1, last));
    position.setCurrentAndTargetValue (level_position);
    position.arm();
}

void TableCrossfade::set_target (float level) noexcept
{
    if (! std::isfinite (level))
        level = 0.0f;
    const float p = position.getCurrentValue();
    if (p == t_a && level < p && index_a > 0)
        set_pair (index_a - 1, index_a);
    else if (p == t_b && level > p && index_a < last)
        set_pair (index_a + 1, std::min (index_a + 2, last));
    position.assign (juce::jlimit (t_a, t_b, level));
}

float TableCrossfade::weight_a (float p) const noexcept
{
    if (index_a == index_b)
        return 1.0f;
    return (t_b - juce::jlimit (t_a, t_b, p)) / (t_b - t_a);
}

//==============================================================================
void Wt4Player::set_sample_rate (double rate) noexcept
{
    sample_rate = rate;
    speed_known = false;
    gains.scan.size_for (rate);
    gains.weight_position.size_for (rate);
    gains.layer_gain.size_for (rate, 0.001f);
    gains.forget();
    crossfade.position.size_for (rate);
}

double Wt4Player::speed_for (float frequency) const noexcept
{
    if (sample == nullptr || ! (sample_rate > 0.0))
        return 0.0;
    const double s = (double) frequency / sample->base_pitch * sample->sample_rate / sample_rate;
    // A speed of a table length or more skips whole cycles: nothing but aliasing.
    return std::isfinite (s) ? juce::jlimit (0.0, (double) table_length, s) : 0.0;
}

void Wt4Player::start (std::shared_ptr<const Wt4Sample> next, float level_position, float frequency) noexcept
{
    // The previous sample is never released here: the synth's slot or the
    // release pool still holds it.
    sample = std::move (next);
    table_length = 0;
    if (sample != nullptr && sample->levels != nullptr && ! sample->levels->mips.empty())
        table_length = sample->levels->mips[0]->table_length;
    mask = std::max (0, table_length - 1);
    speed_known = false;
    tables = {};

    band.count = sample != nullptr && sample->levels != nullptr ? (int) sample->levels->mips.size() : 0;
    band.source_rate = sample != nullptr ? sample->sample_rate : 0.0;
    band.output_rate = sample_rate;
    band.pitch = sample != nullptr ? sample->base_pitch : 0.0;
    band.choose (speed_for (frequency));

    gains.envelope = sample != nullptr ? sample->envelope.get() : nullptr;
    gains.arm();
    first_params = true;

    crossfade.last = std::max (0, band.count - 1);
    crossfade.start (level_position);
    phase = 0.0;
}

void Wt4Player::set_params (float scan, float level, float weight, float blend) noexcept
{
    if (sample == nullptr)
        return;
    gains.weight_position.assign (weight);
    if (sample->envelope != nullptr)
        sample->envelope->blend = blend;

    if (! first_params)
    {
        float c = gains.scan.getCurrentValue();
        if (std::abs (c - scan) > 0.5f)
        {
            if (std::abs (c - 1.0f - scan) <= 0.5f)
                c -= 1.0f;
            else if (std::abs (c + 1.0f - scan) <= 0.5f)
                c += 1.0f;
            gains.scan.put_at (c);
        }
    }
    gains.scan.assign (scan);
    first_params = false;

    crossfade.set_target (level);
}

forcedinline Wt4Player::BlockSetup Wt4Player::begin_block (int n, float frequency) noexcept
{
    if (sample == nullptr || table_length <= 0)
        return {};
    BlockSetup setup;
    // The same frequency (bit for bit) gives the same speed.
    std::uint32_t frequency_bits;
    std::memcpy (&frequency_bits, &frequency, sizeof frequency_bits);
    if (! speed_known || frequency_bits != speed_frequency)
    {
        speed = speed_for (frequency);
        speed_frequency = frequency_bits;
        speed_known = true;
    }
    setup.speed = speed;
    band.follow (setup.speed);

    const float p = crossfade.position.getCurrentValue();
    crossfade.position.skip (n);

    if (crossfade.index_a != tables.index_a || crossfade.index_b != tables.index_b || band.level != tables.level)
    {
        tables.index_a = crossfade.index_a;
        tables.index_b = crossfade.index_b;
        tables.level = band.level;
        tables.weight_known = false;
        tables.a = tables.b = nullptr;
        const auto& mips = sample->levels->mips;
        const auto& mip_a = *mips[(size_t) crossfade.index_a];
        const auto& mip_b = *mips[(size_t) crossfade.index_b];
        if (! mip_a.table_ptrs.empty() && ! mip_b.table_ptrs.empty())
        {
            // Small spectra have fewer tables than band levels: stay on the last.
            tables.a = mip_a.table_ptrs[(size_t) std::min (band.level, (int) mip_a.table_ptrs.size() - 1)];
            tables.b = mip_b.table_ptrs[(size_t) std::min (band.level, (int) mip_b.table_ptrs.size() - 1)];
        }
    }
    if (tables.a == nullptr)
        return {};
    // The same pair at the same crossfade value (bit for bit) has the same weight.
    std::uint32_t position_bits;
    std::memcpy (&position_bits, &p, sizeof position_bits);
    if (! tables.weight_known || position_bits != tables.position)
    {
        tables.weight = crossfade.weight_a (p);
        tables.position = position_bits;
        tables.weight_known = true;
    }
    setup.weight = tables.weight;
    setup.a = tables.a;
    setup.b = tables.b;
    return setup;
}

void Wt4Player::render (float* out, int n, float frequency) noexcept
{
    if (n <= 0)
        return;
    const auto setup = begin_block (n, frequency);
    if (setup.a == nullptr)
    {
        std::memset (out, 0, sizeof (float) * (size_t) n);
        return;
    }
    // Six taps for the band whose partials reach a quarter of the table rate.
    if (band.level == 1)
        render_block<6> (out, n, setup);
    else
        render_block<4> (out, n, setup);
}

void Wt4Player::skip (int n, float frequency) noexcept
{
    if (n <= 0)
        return;
    const auto setup = begin_block (n, frequency);
    if (setup.a == nullptr)
        return;
    for (int done = 0; done < n; done += 32)
        skip_chunk (std::min (32, n - done), setup.speed);
}

void Wt4Player::wrap_phase() noexcept
{
    phase = wrapped_phase (phase, table_length, mask);
}

void Wt4Player::skip_chunk (int m, double s) noexcept
{
    // The same steps as render_chunk: the gains are read until they settle.
    bool settled = false;
    for (int j = 0; j < m; ++j)
    {
        phase += s;
        if (! settled)
        {
            gains.next();
            settled = gains.is_settled();
        }
    }
    wrap_phase();
}

namespace {

// The interpolation weights of the samples i - 2 .. i + 3 around a phase of
// fraction f (the outer two unused with four taps): cubic Hermite for four
// taps, fifth-order Lagrange for six, whose images of partials below a
// quarter of the table rate stay far lower.
template <int taps>
void tap_weights (float f, float* c) noexcept
{
    if constexpr (taps == 4)
    {
        c[1] = f * (-0.5f + f * (1.0f - 0.5f * f));
        c[2] = 1.0f + f * f * (-2.5f + 1.5f * f);
        c[3] = f * (0.5f + f * (2.0f - 1.5f * f));
        c[4] = 0.5f * f * f * (f - 1.0f);
    }
    else
    {
        const float dm2 = f + 2.0f, dm1 = f + 1.0f, dp1 = f - 1.0f, dp2 = f - 2.0f, dp3 = f - 3.0f;
        const float low = dm2 * dm1, mid = f * dp1, high = dp2 * dp3;
        c[0] = (-1.0f / 120.0f) * dm1 * mid * high;
        c[1] = (1.0f / 24.0f) * dm2 * mid * high;
        c[2] = (-1.0f / 12.0f) * low * dp1 * high;
        c[3] = (1.0f / 12.0f) * low * f * high;
        c[4] = (-1.0f / 24.0f) * low * mid * dp3;
        c[5] = (1.0f / 120.0f) * low * mid * dp2;
    }
}

#if VLMK_SIMD_SSE
// tap_weights of four fractions, lane for lane the same operations or
// exact rewrites of them: r[q] is weight q of the four samples.
template <int taps>
void tap_weights4 (__m128 f, __m128* r) noexcept
{
    const auto k = [] (float v) noexcept { return _mm_set1_ps (v); };
    const auto mul = [] (__m128 x, __m128 y) noexcept { return _mm_mul_ps (x, y); };
    const auto add = [] (__m128 x, __m128 y) noexcept { return _mm_add_ps (x, y); };
    const auto sub = [] (__m128 x, __m128 y) noexcept { return _mm_sub_ps (x, y); };
    if constexpr (taps == 4)
    {
        // c - x taken as (-x) + c, which is exact, so that no constant
        // needs a register of its own.
        const __m128 sign = k (-0.0f);
        const __m128 half = mul (k (0.5f), f), three_halves = mul (k (1.5f), f);
        r[1] = mul (f, add (mul (f, add (_mm_xor_ps (half, sign), k (1.0f))), k (-0.5f)));
        r[2] = add (mul (mul (f, f), add (three_halves, k (-2.5f))), k (1.0f));
        r[3] = mul (f, add (mul (f, add (_mm_xor_ps (three_halves, sign), k (2.0f))), k (0.5f)));
        r[4] = mul (mul (half, f), sub (f, k (1.0f)));
    }
    else
    {
        const __m128 dm2 = add (f, k (2.0f)), dm1 = add (f, k (1.0f)), dp1 = sub (f, k (1.0f));
        const __m128 dp2 = sub (f, k (2.0f)), dp3 = sub (f, k (3.0f));
        const __m128 low = mul (dm2, dm1), mid = mul (f, dp1), high = mul (dp2, dp3);
        r[0] = mul (mul (mul (k (-1.0f / 120.0f), dm1), mid), high);
        r[1] = mul (mul (mul (k (1.0f / 24.0f), dm2), mid), high);
        r[2] = mul (mul (mul (k (-1.0f / 12.0f), low), dp1), high);
        r[3] = mul (mul (mul (k (1.0f / 12.0f), low), f), high);
        r[4] = mul (mul (mul (k (-1.0f / 24.0f), low), mid), dp3);
        r[5] = mul (mul (mul (k (1.0f / 120.0f), low), mid), dp2);
    }
}

static_assert (sizeof (Wt4Group) == 16);

template <int lane>
__m128 broadcast (__m128 v) noexcept
{
    return _mm_castsi128_ps (_mm_shuffle_epi32 (_mm_castps_si128 (v), lane * 0x55));
}

// The block's speed, table length and gains, for mix_chunk.
struct BlockState
{
    double speed;
    int mask;
    int table_length;
    LayerGainReader& gains;
};

// A chunk's output from `phase` on, and the phase after it: the four layers
// of table t0 (and, with `both`, of t1) side by side, each lane the scalar
// form's operations, weighted by w0 (w1) and the layer gains, which are
// read per sample until they settle; the layers are summed in the scalar
// order. Positions and tap weights are formed four samples at a time once
// the gains have settled.
template <int taps, bool both>
forcedinline double mix_chunk (float* out, int m, double phase, const BlockState& st, const Wt4Group* t0,
                         const Wt4Group* t1, __m128 w0, __m128 w1) noexcept
{
    constexpr int first = taps == 4 ? 1 : 0, last = taps == 4 ? 4 : 5;
    const int mask = st.mask;
    const double s = st.speed;
    LayerGainReader& gains = st.gains;
    __m128 g0 = _mm_setzero_ps(), g1 = _mm_setzero_ps();

    // The four layers at table index i, k[q] tap weight q across the lanes;
    // `inside`: no tap passes the table end, so no index needs the mask,
    // and i is given in bytes.
    const auto layers = [&] (unsigned i, const __m128* k, auto inside) noexcept
    {
        const auto read = [&] (const Wt4Group* t) noexcept
        {
            const Wt4Group* at[6];
            for (int q = first; q <= last; ++q)
            {
                if constexpr (decltype (inside)::value)
                    at[q] = (const Wt4Group*) ((const char*) t + i) + (q - 2);
                else
                    at[q] = q == 2 || q == 3 ? t + i + (q - 2) : t + (mask & ((int) i + q - 2));
            }
            __m128 r = _mm_add_ps (_mm_mul_ps (k[2], _mm_load_ps (at[2]->layer)),
                                   _mm_mul_ps (k[3], _mm_load_ps (at[3]->layer)));
            for (int q = first; q <= last; ++q)
                if (q != 2 && q != 3)
                    r = _mm_add_ps (r, _mm_mul_ps (k[q], _mm_load_ps (at[q]->layer)));
            return r;
        };
        if constexpr (both)
            return _mm_add_ps (_mm_mul_ps (g0, read (t0)), _mm_mul_ps (g1, read (t1)));
        else
            return _mm_mul_ps (g0, read (t0));
    };
    // One sample on its own (the phase is never negative: truncation is
    // its floor).
    const auto one = [&] (int j) noexcept
    {
        phase += s;
        const double whole = (double) (long long) phase;
        float c[6];
        tap_weights<taps> ((float) (phase - whole), c);
        __m128 k[6];
        for (int q = first; q <= last; ++q)
            k[q] = _mm_set1_ps (c[q]);
        alignas (16) float l[4];
        _mm_store_ps (l, layers ((unsigned) (mask & (int) whole), k, std::false_type()));
        out[j] = 0.0f + l[0] + l[1] + l[2] + l[3];
    };
    const auto read_gains = [&] () noexcept
    {
        Wt4Gains g;
        const bool settled = gains.next (g);
        const __m128 g4 = _mm_loadu_ps (g.data());
        g0 = _mm_mul_ps (w0, g4);
        if constexpr (both)
            g1 = _mm_mul_ps (w1, g4);
        return settled;
    };

    int j = 0;
    if (m > 0 && ! read_gains())
    {
        one (j++);
        while (j < m)
        {
            const bool settled = read_gains();
            one (j++);
            if (settled)
                break;
        }
    }

    const __m128i mask4 = _mm_set1_epi32 (mask);
    // A group's taps lie inside the table when its first sample's lowest
    // and its last sample's highest do (the phase only grows in a chunk);
    // then every index is below the table length and needs no mask.
    const double start = (double) (2 - first), end = (double) (st.table_length - (last - 2));
    for (; j + 4 <= m; j += 4)
    {
        const double p0 = phase + s, p1 = p0 + s, p2 = p1 + s, p3 = p2 + s;
        phase = p3;
        const __m128d low = _mm_set_pd (p1, p0), high = _mm_set_pd (p3, p2);
        const __m128i whole_low = _mm_cvttpd_epi32 (low), whole_high = _mm_cvttpd_epi32 (high);
        const __m128 f = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (low, _mm_cvtepi32_pd (whole_low))),
                                        _mm_cvtpd_ps (_mm_sub_pd (high, _mm_cvtepi32_pd (whole_high))));
        const __m128i whole = _mm_unpacklo_epi64 (whole_low, whole_high);
        __m128 r[6];
        tap_weights4<taps> (f, r);
        const auto group = [&] (__m128i index, auto inside) noexcept
        {
            alignas (16) unsigned at[4];
            _mm_store_si128 ((__m128i*) at, index);
            const auto sample = [&] (auto lane) noexcept
            {
                constexpr int n = decltype (lane)::value;
                __m128 k[6];
                for (int q = first; q <= last; ++q)
                    k[q] = broadcast<n> (r[q]);
                return layers (at[n], k, inside);
            };
            __m128 l0 = sample (std::integral_constant<int, 0>()), l1 = sample (std::integral_constant<int, 1>());
            __m128 l2 = sample (std::integral_constant<int, 2>()), l3 = sample (std::integral_constant<int, 3>());
            _MM_TRANSPOSE4_PS (l0, l1, l2, l3);
            _mm_storeu_ps (out + j, _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_setzero_ps(), l0), l1), l2), l3));
        };
        if (p3 < end && p0 >= start)
            group (_mm_slli_epi32 (whole, 4), std::true_type());
        else
            group (_mm_and_si128 (mask4, whole), std::false_type());
    }
    for (; j < m; ++j)
        one (j);
    return phase;
}

// A block in chunks of 32, whose gains are read again at each start; the
// phase is wrapped after each chunk.
template <int taps, bool both>
double mix_block (float* out, int n, double phase, const BlockState& st, const Wt4Group* t0, const Wt4Group* t1,
                  __m128 w0, __m128 w1) noexcept
{
    for (int done = 0; done < n; done += 32)
    {
        phase = mix_chunk<taps, both> (out + done, std::min (32, n - done), phase, st, t0, t1, w0, w1);
        phase = wrapped_phase (phase, st.table_length, st.mask);
    }
    return phase;
}
#endif

} // namespace

template <int taps>
void Wt4Player::render_block (float* out, int n, const BlockSetup& setup) noexcept
{
    static_assert (taps == 4 || taps == 6);
#if VLMK_SIMD_SSE
    const Wt4Group* ga = setup.a->groups.data();
    const Wt4Group* gb = setup.b->groups.data();
    const float w = setup.weight, wb = 1.0f - w;
    const BlockState st { setup.speed, mask, table_length, gains };
    const __m128 w4 = _mm_set1_ps (w), wb4 = _mm_set1_ps (wb);
    // A table of weight 0 adds only zeros (its samples are finite): a
    // crossfade at rest on one table reads that one alone.
    if (wb == 0.0f)
        phase = mix_block<taps, false> (out, n, phase, st, ga, ga, w4, w4);
    else if (w == 0.0f)
        phase = mix_block<taps, false> (out, n, phase, st, gb, gb, wb4, wb4);
    else
        phase = mix_block<taps, true> (out, n, phase, st, ga, gb, w4, wb4);
#else
    for (int done = 0; done < n; done += 32)
        render_chunk<taps> (out + done, std::min (32, n - done), setup.a, setup.b, setup.speed, setup.weight);
#endif
}

#if ! VLMK_SIMD_SSE
template <int taps>
void Wt4Player::render_chunk (float* out, int m, const Wt4* a, const Wt4* b, double s, float w) noexcept
{
    const Wt4Group* ga = a->groups.data();
    const Wt4Group* gb = b->groups.data();
    const float wb = 1.0f - w;

    // The chunk's positions first: each sample's table index and tap
    // weights (the phase is never negative: truncation is its floor).
    alignas (16) int at[32];
    alignas (16) float weights[32][8];
    for (int j = 0; j < m; ++j)
    {
        phase += s;
        const double whole = (double) (long long) phase;
        at[j] = mask & (int) whole;
        // The rows are read whole: the places these taps leave are zeros.
        std::fill (weights[j], weights[j] + 8, 0.0f);
        tap_weights<taps> ((float) (phase - whole), weights[j]);
    }

    Wt4Gains g {};
    bool settled = false;
    constexpr int first = taps == 4 ? 1 : 0, last = taps == 4 ? 4 : 5;
    for (int j = 0; j < m; ++j)
    {
        if (! settled)
        {
            g = gains.next();
            settled = gains.is_settled();
        }
        const int i = at[j];
        const int idx[6] = { mask & (i - 2), mask & (i - 1), i, i + 1, mask & (i + 2), mask & (i + 3) };
        const float* const c = weights[j];
        float sum = 0.0f;
        for (int l = 0; l < 4; ++l)
        {
            const auto read = [&] (const Wt4Group* t) noexcept
            {
                float r = c[2] * t[idx[2]].layer[l] + c[3] * t[idx[3]].layer[l];
                for (int q = first; q <= last; ++q)
                    if (q != 2 && q != 3)
                        r += c[q] * t[idx[q]].layer[l];
                return r;
            };
            sum += w * g[(size_t) l] * read (ga) + wb * g[(size_t) l] * read (gb);
        }
        out[j] = sum;
    }
    wrap_phase();
}
#endif

} // namespace vlmk
