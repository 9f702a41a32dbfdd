#pragma once
// The stages of the cloud reverb, in double precision: a sparse random
// multi-tap diffuser, Schroeder allpasses (fixed or sine-modulated) and
// chains of eight of them, and the feedback delay stage (modulated delay +
// allpass chain in a loop that returns through a DC blocker and a fixed
// 8192-sample delay). Lengths, signs and spreads come from deterministic
// random tables; only the LFO start phases are random, drawn from the
// engine's own generator.
//
// Buffers are sized for a capacity rate (the highest rate the engine has
// been prepared for, at least 44100), so the longest delays the parameters
// allow never wrap; resize_for_rate allocates and runs on the message
// thread only. Processing allocates nothing; a stage processes at most
// max_block samples per call (its output blocks), longer requests are cut
// into chunks by the channel.

#include "dsp/effects/fx_holder.h"
#include "dsp/primitives/biquad.h"
#include "dsp/primitives/lcg48.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#if ! (defined(__GNUC__) || defined(__clang__))
 #include <xmmintrin.h>
#endif

namespace vlmk {

namespace clouds {
constexpr int construction_rate = 44100;
constexpr int max_block = 64;

// i modulo size, in [0, size) for negative i too.
inline int wrap_index (int i, int size) noexcept
{
    // Indices a ring's length or less outside it, the usual case, need no
    // division.
    if (i >= 0)
        return i < size ? i : (i - size < size ? i - size : i % size);
    if (i >= -size)
        return i + size;
    const int r = i % size;
    return r < 0 ? r + size : r;
}

// Asks for the cache line holding p ahead of its use, or with `load`
// loads it at once (a warm-up); changes no result.
inline void prefetch (const void* p, bool load = false) noexcept
{
    if (load)
    {
        (void) *static_cast<const volatile char*> (p);
        return;
    }
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch (p);
    // Keeps the compiler from dropping a caller whose only work this is.
    asm volatile ("" : : "r"(p));
#else
    _mm_prefetch (static_cast<const char*> (p), _MM_HINT_T0);
#endif
}

// Prefetches the bytes of an object or an array.
inline void prefetch_bytes (const void* p, std::size_t bytes, bool load = false) noexcept
{
    for (std::size_t k = 0; k < bytes; k += 64)
        prefetch (static_cast<const char*> (p) + k, load);
}

// Prefetches count doubles of a ring of `size` from index `from` on.
inline void prefetch_ring (const double* ring, int size, int from, int count, bool load = false) noexcept
{
    constexpr int per_line = 64 / (int) sizeof (double);
    int i = wrap_index (from, size);
    if (i + count < size)
    {
        // The usual case: the same lines without a wrap check per line.
        for (int k = i; k <= i + count; k += per_line)
            prefetch (ring + k, load);
        return;
    }
    for (int k = 0; k <= count; k += per_line)
    {
        prefetch (ring + i, load);
        if ((i += per_line) >= size)
            i -= size;
    }
}

// A start phase in [0.01, 0.99].
inline double start_phase (Lcg48& rng) noexcept { return 0.01 + 0.98 * rng.next_int (32768) / 32767.0; }
} // namespace clouds

// A float ring of a power-of-two size: a fixed delay of size samples for an
// owner that reads n values and then writes n values per block.
class FixedDelayLine
{
public:
    explicit FixedDelayLine (int n);
    float read_next() noexcept
    {
        const float v = samples[(std::size_t) read];
        read = (read + 1) & mask;   // wrapped, so hours of audio never overflow it
        return v;
    }
    void write_next (float v) noexcept
    {
        samples[(std::size_t) write] = v;
        write = (write + 1) & mask;
    }
    // read_next and write_next n times, a run of the ring at a time.
    void read_block (float* out, int n) noexcept
    {
        for (int done = 0; done < n;)
        {
            const int m = std::min (n - done, size - read);
            std::copy_n (samples.data() + read, m, out + done);
            done += m;
            read = (read + m) & mask;
        }
    }
    void write_block (const float* in, int n) noexcept
    {
        for (int done = 0; done < n;)
        {
            const int m = std::min (n - done, size - write);
            std::copy_n (in + done, m, samples.data() + write);
            done += m;
            write = (write + m) & mask;
        }
    }
    // Prefetches the next n values to be read (with `load`, loads them).
    void prefetch_next (int n, bool load = false) const noexcept
    {
        constexpr int per_line = 64 / (int) sizeof (float);
        for (int k = 0; k <= n; k += per_line)
            clouds::prefetch (samples.data() + ((read + k) & mask), load);
    }
    void clear() noexcept;
    void collect_lines (std::vector<ClearSpan>& spans) const;
    int get_size() const noexcept { return size; }

private:
    int size;
    int mask;
    std::vector<float> samples;
    int write = 0;
    int read = 0;
};

class CloudsAllpass
{
public:
    static constexpr int update_interval = 8;

    explicit CloudsAllpass (Lcg48& rng);
    // Room for the longest length (100 ms) plus the deepest modulation.
    static int capacity_for_rate (int rate) noexcept;
    // Where the ring wraps: the longest length the controls allow (100 ms)
    // plus the deepest modulation (2.5 ms, 1.15 x spread) and the second
    // read. Every read is a whole number of samples behind the write and
    // less than this, so a ring this long reads what the whole capacity
    // would, with a quarter of the memory traffic at 48 kHz.
    static int span_for_rate (int rate) noexcept;
    void resize_for_rate (int rate);

    void process (const double* in, int n) noexcept;
    void process_modulated (const double* in, int n) noexcept;
    // process_modulated in two steps: the read positions of the runs
    // between updates for the next n samples, then the samples.
    void plan_modulated (int n) noexcept;
    void run_modulated (const double* in, int n) noexcept;
    void update_modulation() noexcept;
    // Prefetches what the next n samples read and write (with `load`,
    // loads it).
    void prefetch_next (int n, bool load = false) const noexcept;
    // Asks for the lines the next n samples read and write, from the planned
    // read positions, just before they run.
    void prefetch_planned (int n) const noexcept;
    void clear() noexcept;
    // clear() in two parts: the line's span, and the rest.
    void collect_lines (std::vector<ClearSpan>& spans) const;
    void clear_except_lines() noexcept;

    const double* output() const noexcept { return out; }
    int get_capacity() const noexcept { return (int) samples.size(); }
    int get_span() const noexcept { return size; }

    int delay = 100;
    double g = 0.0;
    double depth = 0.0;
    double rate = 0.0;   // cycles per sample
    bool modulated = false;

private:
    // Advances the phase by one update and gives the read offset it sets.
    void next_modulation (int& new_offset, double& new_fraction) noexcept;

    int size;   // the span; the line holds get_capacity() samples
    std::vector<double> samples;
    double out[clouds::max_block] = {};
    int write_index;
    int update_counter = 0;
    double phase;
    int offset = 100;
    double fraction = 0.0;
    static constexpr int max_runs = clouds::max_block / update_interval + 1;
    int runs = 0;
    int run_length[max_runs] = {};
    int run_offset[max_runs] = {};
    double run_fraction[max_runs] = {};
};

class CloudsAllpassChain
{
public:
    static constexpr int stage_count = 8;

    explicit CloudsAllpassChain (Lcg48& rng);
    void resize_for_rate (int rate);

    void reseed();
    void set_lengths() noexcept;
    void set_mod_rate (double hz) noexcept;
    void set_mod_depth (double samples) noexcept;
    void set_feedback (double g) noexcept;
    void set_modulated (bool on) noexcept;
    void process (const double* in, int n) noexcept;
    // process() in two steps: every stage's read positions for the next n
    // samples, then the samples.
    void plan (int n) noexcept;
    void run (const double* in, int n) noexcept;
    void prefetch_next (int n, bool load = false) const noexcept;
    const double* output() const noexcept { return stages[(std::size_t) (active_stages - 1)].output(); }
    void clear() noexcept;
    void collect_lines (std::vector<ClearSpan>& spans) const;
    void clear_except_lines() noexcept;

    const CloudsAllpass& stage (int i) const noexcept { return stages[(std::size_t) i]; }
    // The summed lengths of the active stages.
    int total_length() const noexcept;

    int sample_rate = clouds::construction_rate;
    int size_scale = 0;
    double mod_rate = 0.0;
    std::int32_t seed = 23456;
    double blend = 0.0;
    int active_stages = 1;   // 1..8

private:
    std::vector<CloudsAllpass> stages;
    std::vector<double> table;
};

class CloudsDiffuser
{
public:
    static constexpr int table_size = 100;

    CloudsDiffuser();
    void resize_for_rate (int rate);

    void reseed();
    void rebuild();
    void process (const double* in, int n) noexcept;
    void prefetch_next (int n, bool load = false) const noexcept;
    const double* output() const noexcept { return out; }
    void clear() noexcept;
    void collect_lines (std::vector<ClearSpan>& spans) const;
    void clear_except_lines() noexcept;

    int tap_count() const noexcept { return (int) positions.size(); }
    const std::vector<double>& coefficients() const noexcept { return coeffs; }
    const std::vector<int>& tap_positions() const noexcept { return positions; }

    std::int32_t seed = 0;
    double blend = 0.0;
    int taps = 1;
    double length = 1.0;
    double gain = 1.0;
    double decay = 0.0;

private:
    int capacity = clouds::construction_rate;
    std::vector<double> buffer;
    double out[clouds::max_block] = {};
    int write_index = 0;
    std::vector<double> coeffs;
    std::vector<int> positions;
    std::vector<double> table;
};

class CloudsDelayStage
{
public:
    static constexpr int update_interval = 8;
    static constexpr int return_length = 8192;

    explicit CloudsDelayStage (Lcg48& rng);
    // Two seconds at the rate: the longest stage delay is 1.5 s plus depth.
    void resize_for_rate (int rate);

    void update_modulation() noexcept;
    // Prefetches what the next n samples read and write outside the chain,
    // whose stages ask for theirs as they run; with `load`, loads all of it.
    void prefetch_next (int n, bool load = false) const noexcept;
    // Samples per trip round the feedback loop for a delay of `delay_samples`.
    double loop_length (double delay_samples) const noexcept;
    void process (const double* in, int n) noexcept;
    // process() in three steps, so that a channel plans every stage before
    // it runs any and runs the DC blockers of its stages side by side: the
    // read positions of the next n samples, the loop up to the DC blocker,
    // then the rest for `count` stages at once.
    void plan (int n) noexcept;
    void run_loop (const double* in, int n) noexcept;
    static void finish_loops (CloudsDelayStage* stages, int count, int n) noexcept;
    const double* first_stage_output() const noexcept { return allpass_first ? chain.output() : out; }
    void clear() noexcept;
    void collect_lines (std::vector<ClearSpan>& spans) const;
    void clear_except_lines() noexcept;

    int get_capacity() const noexcept { return length; }
    const DcBlocker& get_dc_blocker() const noexcept { return dc_blocker; }

    CloudsAllpassChain chain;
    int delay = 10000;
    double depth = 0.0;
    double rate = 0.0;   // cycles per sample
    double feedback = 0.0;
    int sample_rate = clouds::construction_rate;
    bool allpass_first = true;

private:
    void run_delay (const double* in, int n) noexcept;
    // Advances the phase by one update and gives the delay it sets.
    void next_modulation (int& whole, double& new_fraction) noexcept;

    int length = 2 * clouds::construction_rate;
    std::vector<double> buffer;
    double out[clouds::max_block] = {};
    double loop_in[clouds::max_block] = {};
    float returned[clouds::max_block] = {};
    int write_index = 0;
    int read1 = 0;
    int read2 = 0;
    int whole_delay = 0;   // write index - read1, modulo the length
    // Samples written since the last clear, up to the length: a clear only
    // resets this, and older samples read as zero.
    int written = 0;
    int update_counter = 0;
    static constexpr int max_runs = clouds::max_block / update_interval + 1;
    int runs = 0;
    int run_length[max_runs] = {};
    int run_whole[max_runs] = {};
    double run_fraction[max_runs] = {};
    double phase;
    double fraction = 0.0;
    FixedDelayLine return_path { return_length };
    DcBlocker dc_blocker;
};

} // namespace vlmk
