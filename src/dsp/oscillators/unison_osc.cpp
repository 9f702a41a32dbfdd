#include "dsp/oscillators/unison_osc.h"

#include "core/simd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace vlmk {

namespace {

// x - floor (x) for the small |x| of phases (below 2^31): in [0, 1], where
// 1 can only come from rounding a tiny negative x and still reads the table.
inline float wrap_phase (float x) noexcept
{
    const float whole = (float) (int) x;
    return x - whole + (whole > x ? 1.0f : 0.0f);
}

// Four lanes of wrap_phase, the same operations lane for lane.
#if VLMK_SIMD_SSE
inline __m128 wrap_phase4 (__m128 x) noexcept
{
    const __m128 whole = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
    return _mm_add_ps (_mm_sub_ps (x, whole), _mm_and_ps (_mm_cmplt_ps (x, whole), _mm_set1_ps (1.0f)));
}
#endif

// Where generated samples go: added with a gain to one buffer, or with a
// gain each to two. A chunk at a time over restrict pointers (so it
// vectorises), or one value or four at a time straight from the wave.
struct MonoSink
{
    float* out;
    float gain;
    void add (int offset, const float* wave, int n) const noexcept
    {
        float* __restrict o = out + offset;
        const float g = gain;
        for (int i = 0; i < n; ++i)
            o[i] += wave[i] * g;
    }
    void add1 (int i, float y) const noexcept { out[i] += y * gain; }
#if VLMK_SIMD_SSE
    void add4 (int i, __m128 y) const noexcept
    {
        _mm_storeu_ps (out + i, _mm_add_ps (_mm_loadu_ps (out + i), _mm_mul_ps (y, _mm_set1_ps (gain))));
    }
#endif
};

// over: the buffers' old contents are dropped, as if they were cleared
// first (0 + x, so the same values, zeros' signs too).
template <bool over = false>
struct PairSink
{
    float* left;
    float* right;
    float gain_left;
    float gain_right;
    static float put (float old, float y) noexcept { return over ? y + 0.0f : old + y; }
    void add (int offset, const float* wave, int n) const noexcept
    {
        float* __restrict l = left + offset;
        float* __restrict r = right + offset;
        const float gl = gain_left, gr = gain_right;
        for (int i = 0; i < n; ++i)
        {
            l[i] = put (l[i], wave[i] * gl);
            r[i] = put (r[i], wave[i] * gr);
        }
    }
    void add1 (int i, float y) const noexcept
    {
        left[i] = put (left[i], y * gain_left);
        right[i] = put (right[i], y * gain_right);
    }
#if VLMK_SIMD_SSE
    static __m128 put (const float* old, __m128 y) noexcept
    {
        return over ? _mm_add_ps (y, _mm_setzero_ps()) : _mm_add_ps (_mm_loadu_ps (old), y);
    }
    void add4 (int i, __m128 y) const noexcept
    {
        _mm_storeu_ps (left + i, put (left + i, _mm_mul_ps (y, _mm_set1_ps (gain_left))));
        _mm_storeu_ps (right + i, put (right + i, _mm_mul_ps (y, _mm_set1_ps (gain_right))));
    }
#endif
};

// Samples per generate call; the ramped and bent waves go to a local array first.
constexpr int chunk = 32;
constexpr int phase_count = chunk + 4;   // the chunk's phases and the next one, in whole vectors

// The phases of the next n samples, phases[i] = frac (phase + i · increment),
// and the phase after them. Each is formed from the start, not by repeated
// steps: no chain of dependent additions, so the loop vectorises and the
// table reads after it overlap.
inline float fill_phases (float* __restrict phases, float phase, float increment, int n) noexcept
{
    // Always a whole number of vectors past the chunk: a fixed trip count
    // vectorises without a scalar remainder.
    for (int i = 0; i < phase_count; ++i)
        phases[i] = wrap_phase (phase + (float) i * increment);
    return phases[n];
}

#if VLMK_SIMD_SSE
// four_at (at) for each whole group of four of the n samples, in order; the
// samples done. The usual whole chunk is a fixed count the compiler lays out
// in full.
template <typename Four>
[[gnu::always_inline]] inline int in_fours (int n, Four& four_at) noexcept
{
    if (n == chunk)
    {
 #if defined(__GNUC__) && ! defined(__clang__)
  #pragma GCC unroll 8
 #endif
        for (int at = 0; at < chunk; at += 4)
            four_at (at);
        return chunk;
    }
    int i = 0;
    for (; i + 4 <= n; i += 4)
        four_at (i);
    return i;
}
#endif

// Hands sink the wave at the n phases frac (phase + i · increment), i < n,
// at offset + i, and returns the phase after them: the phases fill_phases
// forms, made four at a time and read straight away (wave reads one phase
// or, with SSE, four).
template <typename Sink, typename Wave>
inline float run_phases (Sink sink, int offset, float phase, float increment, int n, const Wave& wave) noexcept
{
    int i = 0;
#if VLMK_SIMD_SSE
    const __m128 start = _mm_set1_ps (phase), step = _mm_set1_ps (increment), four = _mm_set1_ps (4.0f);
    __m128 index = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);   // whole numbers: exact as they count up
    const auto four_at = [&] (int at) noexcept
    {
        sink.add4 (offset + at, wave (wrap_phase4 (_mm_add_ps (start, _mm_mul_ps (index, step)))));
        index = _mm_add_ps (index, four);
    };
    i = in_fours (n, four_at);
#endif
    for (; i < n; ++i)
        sink.add1 (offset + i, wave (wrap_phase (phase + (float) i * increment)));
    return wrap_phase (phase + (float) n * increment);
}

#if VLMK_SIMD_SSE
// read_wave_table at four phases: lane for lane its operations, so the same
// values. The two neighbours of each point are one 8-byte load.
inline __m128 read_wave_table4 (const WaveTable& table, __m128 x) noexcept
{
    const __m128 p = _mm_mul_ps (_mm_set1_ps (table.points), x);
    const __m128i whole = _mm_cvttps_epi32 (p);
    const __m128 fraction = _mm_sub_ps (p, _mm_cvtepi32_ps (whole));
    const float* cycle = table.cycle;
    const auto pairs = [cycle] (int i, int j) noexcept
    {
        const __m128 first = _mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) (cycle + i)));
        return _mm_loadh_pi (first, (const __m64*) (cycle + j));
    };
    const int i0 = _mm_cvtsi128_si32 (whole);
    const int i1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, _MM_SHUFFLE (1, 1, 1, 1)));
    const int i2 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, _MM_SHUFFLE (2, 2, 2, 2)));
    const int i3 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, _MM_SHUFFLE (3, 3, 3, 3)));
    const __m128 low_pairs = pairs (i0, i1);    // a0 b0 a1 b1
    const __m128 high_pairs = pairs (i2, i3);   // a2 b2 a3 b3
    const __m128 a = _mm_shuffle_ps (low_pairs, high_pairs, _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 b = _mm_shuffle_ps (low_pairs, high_pairs, _MM_SHUFFLE (3, 1, 3, 1));
    return _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), fraction));
}
#endif

// Longest noise hold, in samples: the counter still counts down exactly.
constexpr double max_noise_hold = 16777216.0;

// One table read at a phase, halved for the saws.
template <bool halved>
struct TableWave
{
    WaveTable table;
    float operator() (float x) const noexcept
    {
        const float y = read_wave_table (table, x);
        return halved ? y * 0.5f : y;
    }
#if VLMK_SIMD_SSE
    __m128 operator() (__m128 x) const noexcept
    {
        const __m128 y = read_wave_table4 (table, x);
        return halved ? _mm_mul_ps (y, _mm_set1_ps (0.5f)) : y;
    }
#endif
};

// The pulse at a phase: a rising and a falling saw half a width apart (the
// falling one is the rising one's read negated).
struct PulseWave
{
    WaveTable rising;
    float half_width;
    float operator() (float at) const noexcept
    {
        float a = at + half_width;
        a = a > 1.0f ? a - 1.0f : a;
        float b = at - half_width;
        b = b < 0.0f ? b + 1.0f : b;
        return (read_wave_table (rising, a) - read_wave_table (rising, b)) * 0.5f;
    }
#if VLMK_SIMD_SSE
    __m128 operator() (__m128 at) const noexcept
    {
        const __m128 h = _mm_set1_ps (half_width), one = _mm_set1_ps (1.0f);
        __m128 a = _mm_add_ps (at, h);
        a = _mm_sub_ps (a, _mm_and_ps (_mm_cmpgt_ps (a, one), one));
        __m128 b = _mm_sub_ps (at, h);
        b = _mm_add_ps (b, _mm_and_ps (_mm_cmplt_ps (b, _mm_setzero_ps()), one));
        const __m128 y = _mm_sub_ps (read_wave_table4 (rising, a), read_wave_table4 (rising, b));
        return _mm_mul_ps (y, _mm_set1_ps (0.5f));
    }
#endif
};

// The voices of a bank for one pass: lane v plays its wave from phase[v] on
// and goes into both buffers with its gains. The wave reads table[v] (the
// pulse: read again half_width[v] apart).
struct Lanes
{
    static constexpr int max_lanes = 5;
    int count = 0;
    float phase[max_lanes];
    float increment[max_lanes];
    float gain_left[max_lanes];
    float gain_right[max_lanes];
    WaveTable table[max_lanes];
    float half_width[max_lanes];
};

template <bool halved>
TableWave<halved> lane_wave (const Lanes& lanes, int v, TableWave<halved>) noexcept { return { lanes.table[v] }; }
PulseWave lane_wave (const Lanes& lanes, int v, PulseWave) noexcept
{
    return { lanes.table[v], lanes.half_width[v] };
}

// The lanes' waves at frac (phase + i · increment) summed into the buffers
// lane by lane (over: into zeros): per sample the sums and products of one
// run per lane, each adding into the buffers in turn, in the same order.
template <bool over, int count, typename Wave>
void run_lanes (float* left, float* right, int n, const Lanes& lanes) noexcept
{
    Wave wave[count];
    for (int v = 0; v < count; ++v)
        wave[v] = lane_wave (lanes, v, Wave {});
    int i = 0;
#if VLMK_SIMD_SSE
    __m128 start[count], step[count], gain_left[count], gain_right[count];
    for (int v = 0; v < count; ++v)
    {
        start[v] = _mm_set1_ps (lanes.phase[v]);
        step[v] = _mm_set1_ps (lanes.increment[v]);
        gain_left[v] = _mm_set1_ps (lanes.gain_left[v]);
        gain_right[v] = _mm_set1_ps (lanes.gain_right[v]);
    }
    const __m128 four = _mm_set1_ps (4.0f);
    __m128 index = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);   // whole numbers: exact as they count up
    const auto four_at = [&] (int at) noexcept
    {
        __m128 l = over ? _mm_setzero_ps() : _mm_loadu_ps (left + at);
        __m128 r = over ? _mm_setzero_ps() : _mm_loadu_ps (right + at);
        for (int v = 0; v < count; ++v)
        {
            const __m128 y = wave[v] (wrap_phase4 (_mm_add_ps (start[v], _mm_mul_ps (index, step[v]))));
            l = _mm_add_ps (l, _mm_mul_ps (y, gain_left[v]));
            r = _mm_add_ps (r, _mm_mul_ps (y, gain_right[v]));
        }
        _mm_storeu_ps (left + at, l);
        _mm_storeu_ps (right + at, r);
        index = _mm_add_ps (index, four);
    };
    i = in_fours (n, four_at);
#endif
    for (; i < n; ++i)
    {
        float l = over ? 0.0f : left[i];
        float r = over ? 0.0f : right[i];
        for (int v = 0; v < count; ++v)
        {
            const float y = wave[v] (wrap_phase (lanes.phase[v] + (float) i * lanes.increment[v]));
            l = l + y * lanes.gain_left[v];
            r = r + y * lanes.gain_right[v];
        }
        left[i] = l;
        right[i] = r;
    }
}

template <bool over, typename Wave>
void run_lanes (float* left, float* right, int n, const Lanes& lanes) noexcept
{
    switch (lanes.count)
    {
        case 1: run_lanes<over, 1, Wave> (left, right, n, lanes); break;
        case 2: run_lanes<over, 2, Wave> (left, right, n, lanes); break;
        case 3: run_lanes<over, 3, Wave> (left, right, n, lanes); break;
        case 4: run_lanes<over, 4, Wave> (left, right, n, lanes); break;
        case 5: run_lanes<over, 5, Wave> (left, right, n, lanes); break;
        default:
            if (over)
            {
                std::fill_n (left, n, 0.0f);
                std::fill_n (right, n, 0.0f);
            }
            break;
    }
}

// The phase bend of sine and triangle: x^e, skipped while e rests at 1.
template <typename Sink>
float bent_table_loop (Sink& sink, int offset, int n, const WaveTable& table, float phase, float increment,
                       ParamRamp& exponent) noexcept
{
    if (! exponent.isSmoothing() && exponent.getCurrentValue() == 1.0f)
        return run_phases (sink, offset, phase, increment, n, TableWave<false> { table });
    float phases[phase_count];
    float wave[chunk];
    const float next = fill_phases (phases, phase, increment, n);
    if (! exponent.isSmoothing())
    {
        const float e = exponent.getCurrentValue();
        for (int i = 0; i < n; ++i)
            wave[i] = read_wave_table (table, std::pow (phases[i], e));
    }
    else
    {
        for (int i = 0; i < n; ++i)
            wave[i] = read_wave_table (table, std::pow (phases[i], exponent.getNextValue()));
    }
    sink.add (offset, wave, n);
    return next;
}

} // namespace

struct UnisonOsc::Setup
{
    float increment = 0.0f;
    int band = 0;
};

void UnisonOsc::set_sample_rate (double rate)
{
    sample_rate = rate;
    band_frequency = std::numeric_limits<float>::quiet_NaN();   // the increment is the rate's
    tables.acquire (rate);
    if (rate > 0.0)
    {
        shape_exponent.size_for (rate);
        pulse_width.size_for (rate);
    }
}

void UnisonOsc::reset_phase (float start) noexcept
{
    phase = std::isfinite (start) ? start - std::floor (start) : 0.0f;
    phase = phase < 1.0f ? phase : 0.0f;
    shape_exponent.arm();
    pulse_width.arm();
    // Seeding the generator rewrites its whole state: a note start leaves
    // that to the first draw, so that waves without noise never pay for it.
    const auto seed = std::isfinite (start) ? (std::int64_t) (start * 3.7248238e9f) : 0;
    noise_seed = (std::uint32_t) (std::uint64_t) seed;
    noise_seed_pending = true;
}

void UnisonOsc::follow (const UnisonOsc& leader) noexcept
{
    phase = leader.phase;
    noise_counter = leader.noise_counter;
    frequency = leader.frequency;
    // Only the ramp of the mode moves while the leader renders; the other
    // one was armed and sized alike on both and so still matches.
    if (leader.mode == pulse)
        pulse_width = leader.pulse_width;
    else if (leader.mode == sine || leader.mode == triangle)
        shape_exponent = leader.shape_exponent;
}

forcedinline bool UnisonOsc::prepare_call (Setup& setup) noexcept
{
    if (tables.get() == nullptr || ! std::isfinite (frequency))
        return false;
    if (mode == pulse && frequency <= 0.0f)
        frequency = 1e-6f;
    if (frequency != band_frequency)
    {
        band_frequency = frequency;
        const float step = 1.0f / ((1.0f / frequency) * (float) sample_rate);
        increment = juce::jlimit (-0.5f, 0.5f, step == step ? step : 0.0f);
        // A frequency that moves every call (a modulated detune) mostly
        // stays inside its band's range: no logarithm then.
        const float magnitude = std::abs (frequency);
        if (! (magnitude > band_low && magnitude < band_high))
        {
            band = band_index (frequency);
            const auto range = band_range (band);
            band_low = range.low;
            band_high = range.high;
        }
    }
    setup.increment = increment;
    setup.band = band;
    return true;
}

template <typename Sink>
bool UnisonOsc::run (Sink& sink, int n) noexcept
{
    Setup setup;
    if (n <= 0 || ! prepare_call (setup))
        return false;
    if (mode == sine && std::abs (frequency) > 0.49f * (float) sample_rate)
        return false;
    for (int done = 0; done < n; done += chunk)
        generate (sink, done, juce::jmin (chunk, n - done), setup);
    return true;
}

template <typename Sink>
void UnisonOsc::generate (Sink& sink, int offset, int n, const Setup& setup) noexcept
{
    const auto& set = *tables.get();

    switch (mode)
    {
        case saw:
            phase = run_phases (sink, offset, phase, setup.increment, n, TableWave<true> { set.rising_saw (setup.band) });
            break;
        case pulse:
        {
            PulseWave wave { set.rising_saw (setup.band), 0.0f };
            pulse_width.assign (0.5f - 0.49998999f * shape);
            if (! pulse_width.isSmoothing())
            {
                wave.half_width = pulse_width.getCurrentValue() * 0.5f;
                phase = run_phases (sink, offset, phase, setup.increment, n, wave);
                break;
            }
            float phases[phase_count];
            float out[chunk];
            phase = fill_phases (phases, phase, setup.increment, n);
            for (int i = 0; i < n; ++i)
            {
                wave.half_width = pulse_width.getNextValue() * 0.5f;
                out[i] = wave (phases[i]);
            }
            sink.add (offset, out, n);
            break;
        }
        case sine:
        {
            const float magnitude = std::abs (frequency);
            float s = shape;
            if (magnitude > 2000.0f)
            {
                const float c = juce::jlimit (0.0f, 1.0f, (magnitude - 10000.0f) / -8000.0f);
                s *= c * c;
            }
            shape_exponent.assign (std::exp2 (2.5f * s));
            phase = bent_table_loop (sink, offset, n, set.sine(), phase, setup.increment, shape_exponent);
            break;
        }
        case triangle:
        {
            shape_exponent.assign (std::exp2 (-2.5f * shape));
            phase = bent_table_loop (sink, offset, n, set.triangle (setup.band), phase, setup.increment, shape_exponent);
            break;
        }
        default:
        {
            float out[chunk];
            for (int i = 0; i < n; ++i)
                out[i] = 0.0f;
            sink.add (offset, out, n);
            break;
        }
    }
}

// The pair's right oscillator draws the same values as the left one (same
// seed, same draws), so one draw serves both; each side holds it with its
// own gain.
template <bool pair>
void UnisonOsc::run_noise (float* left, float* right, UnisonOsc* partner, int n) noexcept
{
    Setup setup;
    if (n <= 0 || ! prepare_call (setup))
        return;
    const double magnitude = std::abs ((double) frequency);
    const double hold = magnitude > 0.0 ? (double) shape * (double) shape * sample_rate / magnitude * 0.5 : max_noise_hold;
    const float hold_samples = (float) juce::jmin (hold, max_noise_hold);
    const float gain_right = pair ? partner->gain : 0.0f;
    float held_right = pair ? partner->held_noise : 0.0f;
    if (noise_seed_pending)
    {
        noise_engine->seed (noise_seed);
        noise_seed_pending = false;
    }
    for (int i = 0; i < n; ++i)
    {
        const float v = noise_distribution (*noise_engine);
        noise_counter -= 1.0f;
        if (noise_counter <= 0.0f)
        {
            // Never below 0: a hold under one sample would otherwise let the
            // counter drift down and delay the holds that follow.
            noise_counter = juce::jmax (0.0f, noise_counter + hold_samples);
            held_noise = v * gain;
            if constexpr (pair)
                held_right = v * gain_right;
        }
        left[i] += held_noise;
        if constexpr (pair)
            right[i] += held_right;
    }
    phase = wrap_phase (phase + (float) n * setup.increment);
    if constexpr (pair)
    {
        partner->held_noise = held_right;
        partner->noise_counter = noise_counter;
    }
}

void UnisonOsc::render (float* out, int n) noexcept
{
    if (mode == noise)
    {
        run_noise<false> (out, nullptr, nullptr, n);
        return;
    }
    MonoSink sink { out, gain };
    run (sink, n);
}

void UnisonOsc::render_noise_pair (float* left, float* right, UnisonOsc& partner, int n) noexcept
{
    run_noise<true> (left, right, &partner, n);
    partner.follow (*this);
}

void UnisonOsc::render_pair (float* left, float* right, float gain_left, float gain_right, int n) noexcept
{
    PairSink<> sink { left, right, gain_left, gain_right };
    run (sink, n);
}

bool UnisonOsc::write_pair (float* left, float* right, float gain_left, float gain_right, int n) noexcept
{
    PairSink<true> sink { left, right, gain_left, gain_right };
    return mode != noise && run (sink, n);
}

//==============================================================================
UnisonOscBank::UnisonOscBank() = default;

void UnisonOscBank::set_sample_rate (double rate)
{
    for (auto& oscillator : oscillators)
        oscillator.set_sample_rate (rate);
}

void UnisonOscBank::set_mode (int mode, bool force)
{
    if (mode == current_mode && ! force)
        return;
    for (auto& oscillator : oscillators)
        oscillator.set_mode (mode);
    current_mode = mode;
}

void UnisonOscBank::set_shape (float s) noexcept
{
    const float shape = std::isfinite (s) ? juce::jlimit (0.0f, 1.0f, s) : 0.0f;
    if (shape == held_shape)
        return;
    held_shape = shape;
    for (auto& oscillator : oscillators)
        oscillator.set_shape (shape);
}

UnisonOscBank::Spacing UnisonOscBank::spacing() const noexcept
{
    const int n = voice_count;
    if (n == 1)
        return {};
    // 1 + spread · (±1) and 1 - spread · (±1) are 1 ± spread exactly.
    return { base_frequency - 5.0f * detune, 10.0f * detune / (float) (n - 1),
             (1.0f + spread) / (float) n * 0.5f, (1.0f - spread) / (float) n * 0.5f, 1.0f / (float) n * 0.5f };
}

UnisonOscBank::VoiceLayout UnisonOscBank::layout (const Spacing& spaced, int k) const noexcept
{
    const int n = voice_count;
    if (n == 1)
        return { base_frequency, 0.25f, 0.25f };
    float hz = spaced.low + (float) k * spaced.step;
    // Even voices lean left, odd ones right; an odd count centres the last.
    VoiceLayout voice { 0.0f, spaced.outer, spaced.inner };
    float octave = octave_factors[(size_t) k];
    if (n % 2 == 1 && k == n - 1)
    {
        voice.gain_left = voice.gain_right = spaced.centre;
        octave = 1.0f;
    }
    else if (k % 2 != 0)
    {
        std::swap (voice.gain_left, voice.gain_right);
    }
    if (octave_unison)
        hz *= octave;
    voice.hz = hz;
    return voice;
}

UnisonOscBank::VoiceLayout UnisonOscBank::place_voice (const Spacing& spaced, int k) noexcept
{
    const auto voice = layout (spaced, k);
    auto& leader = oscillators[(size_t) (2 * k)];
    auto& partner = oscillators[(size_t) (2 * k + 1)];
    leader.set_frequency (voice.hz);
    partner.set_frequency (voice.hz);
    leader.set_gain (voice.gain_left);
    partner.set_gain (voice.gain_right);
    return voice;
}

void UnisonOscBank::render (float* left, float* right, int n) noexcept
{
    if (! render_lanes<false> (left, right, n))
        render_voices<false> (left, right, n);
}

void UnisonOscBank::render_over (float* left, float* right, int n) noexcept
{
    if (! render_lanes<true> (left, right, n))
        render_voices<true> (left, right, n);
}

template <bool over>
void UnisonOscBank::render_voices (float* left, float* right, int n) noexcept
{
    // Until a voice has written the buffers, the next one writes instead of adding.
    bool written = ! over;
    if (over && current_mode == UnisonOsc::noise && n > 0)
    {
        std::fill_n (left, n, 0.0f);
        std::fill_n (right, n, 0.0f);
        written = true;
    }
    const auto spaced = spacing();
    for (int k = 0; k < voice_count; ++k)
    {
        const auto voice = place_voice (spaced, k);
        auto& leader = oscillators[(size_t) (2 * k)];
        auto& partner = oscillators[(size_t) (2 * k + 1)];
        if (current_mode == UnisonOsc::noise)
        {
            leader.render_noise_pair (left, right, partner, n);
        }
        else
        {
            if (written)
                leader.render_pair (left, right, voice.gain_left, voice.gain_right, n);
            else
                written = leader.write_pair (left, right, voice.gain_left, voice.gain_right, n);
            partner.follow (leader);
        }
    }
    if (! written && n > 0)
    {
        std::fill_n (left, n, 0.0f);
        std::fill_n (right, n, 0.0f);
    }
}

template <bool over>
bool UnisonOscBank::render_lanes (float* left, float* right, int n) noexcept
{
    const int mode = current_mode;
    if (n <= 0 || n > chunk || mode < UnisonOsc::saw || mode > UnisonOsc::triangle)
        return false;
    // A voice that finds its ramp moving or its phase bent leaves the whole
    // call to render_voices, which repeats the setup (the same targets
    // assigned again change nothing).
    Lanes lanes;
    UnisonOsc* leaders[Lanes::max_lanes];
    int count = 0;
    const auto spaced = spacing();
    for (int k = 0; k < voice_count; ++k)
    {
        const auto voice = place_voice (spaced, k);
        auto& leader = oscillators[(size_t) (2 * k)];
        if (leader.mode != mode)
            return false;
        UnisonOsc::Setup setup;
        if (! leader.prepare_call (setup))
            continue;
        const auto& set = *leader.tables.get();
        switch (mode)
        {
            case UnisonOsc::saw:
                lanes.table[count] = set.rising_saw (setup.band);
                break;
            case UnisonOsc::pulse:
                leader.pulse_width.assign (0.5f - 0.49998999f * leader.shape);
                if (leader.pulse_width.isSmoothing())
                    return false;
                lanes.table[count] = set.rising_saw (setup.band);
                lanes.half_width[count] = leader.pulse_width.getCurrentValue() * 0.5f;
                break;
            case UnisonOsc::sine:
            {
                const float magnitude = std::abs (leader.frequency);
                if (magnitude > 0.49f * (float) leader.sample_rate)
                    continue;
                float s = leader.shape;
                if (magnitude > 2000.0f)
                {
                    const float c = juce::jlimit (0.0f, 1.0f, (magnitude - 10000.0f) / -8000.0f);
                    s *= c * c;
                }
                leader.shape_exponent.assign (std::exp2 (2.5f * s));
                if (! leader.shape_exponent.at_rest_on (1.0f))
                    return false;
                lanes.table[count] = set.sine();
                break;
            }
            default:
                leader.shape_exponent.assign (std::exp2 (-2.5f * leader.shape));
                if (! leader.shape_exponent.at_rest_on (1.0f))
                    return false;
                lanes.table[count] = set.triangle (setup.band);
                break;
        }
        leaders[count] = &leader;
        lanes.phase[count] = leader.phase;
        lanes.increment[count] = setup.increment;
        lanes.gain_left[count] = voice.gain_left;
        lanes.gain_right[count] = voice.gain_right;
        ++count;
    }
    lanes.count = count;
    if (mode == UnisonOsc::saw)
        run_lanes<over, TableWave<true>> (left, right, n, lanes);
    else if (mode == UnisonOsc::pulse)
        run_lanes<over, PulseWave> (left, right, n, lanes);
    else
        run_lanes<over, TableWave<false>> (left, right, n, lanes);
    for (int v = 0; v < count; ++v)
        leaders[v]->phase = wrap_phase (lanes.phase[v] + (float) n * lanes.increment[v]);
    // Every pair's right oscillator follows, those that gave nothing too.
    for (int k = 0; k < voice_count; ++k)
        oscillators[(size_t) (2 * k + 1)].follow (oscillators[(size_t) (2 * k)]);
    return true;
}

void UnisonOscBank::restart_phases (bool random_start) noexcept
{
    for (int k = 0; k < max_voices; ++k)
    {
        const float start = random_start ? juce::jmin (random.nextFloat(), 0.9999999f) : 0.0f;
        oscillators[(size_t) (2 * k)].reset_phase (start);
        oscillators[(size_t) (2 * k + 1)].reset_phase (start);
    }
}

} // namespace vlmk
