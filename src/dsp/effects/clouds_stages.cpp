/*
 * Delays sound through ring buffers in three shapes: a many-tap diffuser, a chain of allpasses,
 * and a recirculating delay stage that holds such a chain inside its loop. Modulated lines handle
 * a block in two steps. A plan step advances the LFO and records runs of constant read position,
 * then a run step moves the samples by those records, so each block needs one plan for the same n
 * before its run. A delay stage adds a third step, finish_loops, which filters and stores the
 * feedback that later blocks read back. Clearing splits in two: collect_lines hands out the large
 * memory to be zeroed and clear_except_lines resets the rest, while clear does both at once.
 */
#include "dsp/effects/clouds_stages.h"

#include "core/simd.h"
#include "dsp/effects/random_tables.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vlmk {

using clouds::wrap_index;

FixedDelayLine::FixedDelayLine (int n)
{
    // Rounds up to a power of two so that mask can fold an index with a single AND: n = 1000 gives
    // size 1024 and mask 1023. An n of 1 or less gives one sample and mask 0.
    size = 1;
    while (size < n)
        size *= 2;
    mask = size - 1;
    samples.assign ((std::size_t) size, 0.0f);
}

void FixedDelayLine::clear() noexcept { std::fill (samples.begin(), samples.end(), 0.0f); }

// Hands out the raw memory instead of zeroing it here. The const_cast lets a const method give a
// writable span, and the span stays valid only while the vector keeps its storage.
void FixedDelayLine::collect_lines (std::vector<ClearSpan>& spans) const
{
    spans.push_back ({ const_cast<float*> (samples.data()), samples.size() * sizeof (float) });
}

namespace {

template <typename T>
void add_span (std::vector<ClearSpan>& spans, const std::vector<T>& v)
{
    spans.push_back ({ const_cast<T*> (v.data()), v.size() * sizeof (T) });
}

} // namespace

//==============================================================================
CloudsAllpass::CloudsAllpass (Lcg48& rng)
    : size (span_for_rate (clouds::construction_rate)),
      samples ((std::size_t) capacity_for_rate (clouds::construction_rate), 0.0),
      write_index (size - 1),
      phase (clouds::start_phase (rng))
{
    // Sets offset and fraction from the random start phase, so that the first block already has a
    // valid read position.
    update_modulation();
}

int CloudsAllpass::capacity_for_rate (int rate) noexcept
{
    // The floor of 19200 covers the span up to a rate of about 184.5 kHz, so rate changes below
    // that reuse the same allocation and alter only the span.
    return std::max (19200, span_for_rate (rate));
}

// The ring's used length, 104 ms and a few samples more: at 44100 it is ceil(4586.4) + 4 = 4591.
int CloudsAllpass::span_for_rate (int rate) noexcept { return (int) std::ceil (0.104 * rate) + 4; }

// The allocation follows the capacity but the ring wraps at the span, so the two are checked
// apart. Capacity depends on the rate only through the span, so an unchanged span means nothing
// was reallocated and the signal may stay.
void CloudsAllpass::resize_for_rate (int rate)
{
    const int wanted = capacity_for_rate (rate);
    if (wanted != get_capacity())
        samples.assign ((std::size_t) wanted, 0.0);
    const int span = span_for_rate (rate);
    if (span == size)
        return;
    // What the line held is no longer where the new span reads it.
    size = span;
    std::fill (samples.begin(), samples.end(), 0.0);
    write_index = size - 1;
}

// The allpass at a fixed delay. An impulse of 1 with g = 0.5 stores 1 and puts out -0.5; one delay
// later d = 1 stores 0.5 and puts out 0.75, then 0.375, each further echo half the last. The old
// sample is read before the slot at w is overwritten.
void CloudsAllpass::process (const double* in, int n) noexcept
{
    int w = write_index;
    int r = wrap_index (w - delay, size);
    double* buf = samples.data();
    for (int i = 0; i < n; ++i)
    {
        const double d = buf[r];
        const double v = in[i] + g * d;
        buf[w] = v;
        out[i] = d - g * v;
        if (++w == size)
            w = 0;
        if (++r == size)
            r = 0;
    }
    write_index = w;
    // The interval is counted on even though nothing is modulated here, so if modulation is
    // switched on after the interval has run out, the next plan renews the read position at once.
    update_counter += n;
}

// Moves the LFO on by one interval and turns it into a whole offset and a fraction. The rate is in
// cycles per sample, so the phase counts cycles and is folded back once it passes 1.
inline void CloudsAllpass::next_modulation (int& new_offset, double& new_fraction) noexcept
{
    phase += update_interval * rate;
    if (phase > 1.0)
        phase = std::fmod (phase, 1.0);
    // Keeps the sweep shorter than the delay, so that the read position does not reach the write:
    // a delay of 100 with a depth of 150 continues with 99. The member itself is changed, so a
    // longer delay later does not bring the old depth back; set_mod_depth does.
    if (depth >= delay)
        depth = delay - 1;
    double m = depth * lfo_sine (phase) + delay;
    if (m <= 0.0)
        m = 1.0;
    // A delay of 250.25 gives offset 250 and fraction 0.25, read as 0.75 of the sample 250 back
    // plus 0.25 of the one 251 back. The cap keeps the offset inside the ring, so a reader has to
    // add size at most once.
    new_offset = std::min ((int) m, size - 1);
    new_fraction = m - (int) m;
}

void CloudsAllpass::update_modulation() noexcept
{
    next_modulation (offset, fraction);
    // Zero means a full interval lies ahead with this position, whereas a counter equal to
    // update_interval means an update is due before the next sample.
    update_counter = 0;
}

void CloudsAllpass::process_modulated (const double* in, int n) noexcept
{
    plan_modulated (n);
    run_modulated (in, n);
}

// Splits the next n samples into runs that share one read position, without touching the audio. It
// advances the phase and the counter as if the samples had already passed, so a second plan for
// the same block would skip part of the LFO's course.
void CloudsAllpass::plan_modulated (int n) noexcept
{
    // The first block after update_modulation starts with the counter at 0 and takes the general
    // loop below. If it is made of whole intervals it leaves the counter at update_interval, and
    // equal blocks after it come in here.
    if (update_counter == update_interval && n > 0 && n % update_interval == 0 && n <= clouds::max_block)
    {
        // Whole intervals from an update, the usual block: an update and a
        // full run per interval, as below; the counter ends where it began.
        // next_modulation written out with the state in locals (the run
        // arrays could otherwise alias it); the depth clamp holds for the
        // whole block once it is done.
        runs = n / update_interval;
        if (depth >= delay)
            depth = delay - 1;
        const double step = update_interval * rate, d = depth, length = delay;
        const int last = size - 1;
        double ph = phase;
        for (int j = 0; j < runs; ++j)
        {
            ph += step;
            if (ph > 1.0)
                ph = std::fmod (ph, 1.0);
            double m = d * lfo_sine (ph) + length;
            if (m <= 0.0)
                m = 1.0;
            run_length[j] = update_interval;
            run_offset[j] = std::min ((int) m, last);
            run_fraction[j] = m - (int) m;
        }
        phase = ph;
        offset = run_offset[runs - 1];
        fraction = run_fraction[runs - 1];
        return;
    }
    runs = 0;
    for (int i = 0, counter = update_counter; i < n; ++runs)
    {
        if (counter >= update_interval)
        {
            next_modulation (offset, fraction);
            counter = 0;
        }
        // A run ends at the next update or at the end of the block, whichever is nearer. If the
        // interval were 32, a counter of 10 and n = 64 would give runs of 22, 32 and 10 with two
        // updates, and leave the counter at 10 again.
        const int run = std::min (n - i, update_interval - counter);
        run_length[runs] = run;
        run_offset[runs] = offset;
        run_fraction[runs] = fraction;
        counter += run;
        i += run;
        update_counter = counter;
    }
}

namespace {

// A run of the modulated allpass that does not wrap and reads only samples
// written before it; Length > 0 fixes the length at compile time. Reads,
// writes, input and output never overlap, so no pointer aliases another.
template <int Length>
inline void allpass_run (const double* __restrict read, double* __restrict write, const double* __restrict in,
                         double* __restrict out, double f, double f1, double gain, int run) noexcept
{
    const int count = Length > 0 ? Length : run;
    for (int k = 0; k < count; ++k)
    {
        // The older neighbour read[k - 1] takes the fraction as its weight, so read must not point
        // at the ring's first slot; the caller checks that r1 is at least 1.
        const double d = f1 * read[k] + f * read[k - 1];
        const double v = d * gain + in[k];
        write[k] = v;
        out[k] = d - v * gain;
    }
}

// The same for the stage's delay: the sample is written before it is read.
template <int Length>
inline void delay_run (const double* __restrict read, double* __restrict write, const double* __restrict in,
                       double* __restrict out, double f, double f1, int run) noexcept
{
    const int count = Length > 0 ? Length : run;
    for (int k = 0; k < count; ++k)
        write[k] = in[k];
    // All writes may come before all reads only because the caller has made sure that the two
    // ranges do not overlap.
    for (int k = 0; k < count; ++k)
        out[k] = read[k - 1] * f + read[k] * f1;
}

} // namespace

// Carries out the runs of the last plan_modulated, which must have been made for the same n. Only
// the write index moves here; phase and counter were already advanced by the plan.
void CloudsAllpass::run_modulated (const double* in, int n) noexcept
{
    jassert (n == std::accumulate (run_length, run_length + runs, 0));
    juce::ignoreUnused (n);
    int w = write_index;
    double* const buf = samples.data();
    const double gain = g;
    for (int j = 0, i = 0; j < runs; ++j)
    {
        const int run = run_length[j];
        const double f = run_fraction[j];
        const double f1 = 1.0 - f;
        int r1 = w - run_offset[j];
        if (r1 < 0)
            r1 += size;
        // The reads cover r1 - 1 to r1 + run - 1. With w = 1000 and a run of 32, an offset of 200
        // reads 799 to 831, clear of the writes at 1000 to 1031. An offset of 20 reads up to 1011,
        // samples this very run produces, so it must go one by one below.
        if (r1 >= 1 && r1 + run <= size && w + run <= size && (r1 + run <= w || r1 - 1 >= w + run))
        {
            // No wrap, and no read falls on the run's writes (it reads older
            // samples, before them or from the lap before).
            if (run == update_interval)
                allpass_run<update_interval> (buf + r1, buf + w, in + i, out + i, f, f1, gain, run);
            else
                allpass_run<0> (buf + r1, buf + w, in + i, out + i, f, f1, gain, run);
            w += run;
            if (w == size)
                w = 0;
            i += run;
            continue;
        }
        for (int k = 0; k < run; ++k, ++i)
        {
            // The older neighbour of slot 0 is the last slot of the ring, which the block path
            // above cannot reach.
            const int r2 = r1 == 0 ? size - 1 : r1 - 1;
            const double d = f1 * buf[r1] + f * buf[r2];
            const double v = d * gain + in[i];
            buf[w] = v;
            out[i] = d - v * gain;
            if (++w == size)
                w = 0;
            if (++r1 == size)
                r1 = 0;
        }
    }
    write_index = w;
}

// Estimates where the next block will read and write and asks for that memory early. It changes no
// state, so the sound does not depend on the estimate.
void CloudsAllpass::prefetch_next (int n, bool load) const noexcept
{
    const double* buf = samples.data();
    if (modulated)
    {
        // The sine table's entries of the next updates.
        const double next = phase + update_interval * rate;
        const double last = phase + n * rate;
        for (double p : { next, last })
            clouds::prefetch (&lfo_sine_table[(int) ((p > 1.0 ? p - 1.0 : p) * 32767.99999) & (lfo_sine_points - 1)], load);
    }
    clouds::prefetch_ring (buf, size, write_index, n, load);
    // Interpolation also reads the sample before the first one, hence one slot further back and
    // one sample more.
    if (modulated)
        clouds::prefetch_ring (buf, size, write_index - offset - 1, n + 1, load);
    else
        clouds::prefetch_ring (buf, size, write_index - delay, n, load);
}

void CloudsAllpass::prefetch_planned (int n) const noexcept
{
    const double* buf = samples.data();
    // After a plan the first run's real offset is known, so this request is closer than the
    // estimate in prefetch_next. The extra 1 takes in the older neighbour.
    const int reach = modulated && runs > 0 ? run_offset[0] + 1 : delay;
    clouds::prefetch_ring (buf, size, write_index - reach, n, false);
    clouds::prefetch_ring (buf, size, write_index, n, false);
}

// Phase, counter and write index stay as they are, so the LFO goes on from where it was and only
// the sound is removed.
void CloudsAllpass::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0);
    clear_except_lines();
}

void CloudsAllpass::collect_lines (std::vector<ClearSpan>& spans) const
{
    // Beyond the span the line is never read.
    spans.push_back ({ const_cast<double*> (samples.data()), (std::size_t) size * sizeof (double) });
}

void CloudsAllpass::clear_except_lines() noexcept { std::fill (std::begin (out), std::end (out), 0.0); }

//==============================================================================
CloudsAllpassChain::CloudsAllpassChain (Lcg48& rng)
{
    // Each stage draws its start phase from rng in turn, so the order of construction decides
    // which stage gets which phase for a given seed.
    stages.reserve (stage_count);
    for (int i = 0; i < stage_count; ++i)
        stages.emplace_back (rng);
    // The table must be filled before set_mod_rate, which reads its last eight entries.
    reseed();
    set_mod_rate (0.0);
}

// Only the memory follows the rate here. Delays and LFO rates keep their values until their own
// setters run again.
void CloudsAllpassChain::resize_for_rate (int rate)
{
    for (auto& s : stages)
        s.resize_for_rate (rate);
}

// One table of 24 values serves three uses: entries from 0 set lengths, from 8 depths and from 16
// rates, which limits the chain to eight stages. Only the lengths are renewed here; depths and
// rates take up the new values at the next set_mod_depth and set_mod_rate.
void CloudsAllpassChain::reseed()
{
    table = blended_random_table (widen_seed (seed), 24, blend);
    set_lengths();
}

void CloudsAllpassChain::set_lengths() noexcept
{
    // Entries from 0 to 1 spread the delays evenly in ratio between a tenth of size_scale and all
    // of it: with a scale of 1000, an entry of 0.5 gives 10^0.5 * 0.1 * 1000, cut to 316 samples.
    for (int i = 0; i < stage_count; ++i)
        stages[(std::size_t) i].delay = (int) (std::pow (10.0, table[(std::size_t) i]) * 0.1 * size_scale);
}

void CloudsAllpassChain::set_mod_rate (double hz) noexcept
{
    mod_rate = hz;
    // Converts Hz to cycles per sample, with a factor of 0.85 to 1.15 for entries from 0 to 1, so
    // that the stages drift against each other instead of sweeping together.
    for (int i = 0; i < stage_count; ++i)
        stages[(std::size_t) i].rate = (0.85 + 0.3 * table[(std::size_t) (16 + i)]) * hz / sample_rate;
}

void CloudsAllpassChain::set_mod_depth (double samples) noexcept
{
    for (int i = 0; i < stage_count; ++i)
        stages[(std::size_t) i].depth = (0.85 + 0.3 * table[(std::size_t) (8 + i)]) * samples;
}

void CloudsAllpassChain::set_feedback (double g) noexcept
{
    // Inactive stages are set too, so a stage that joins later already has the current gain.
    for (auto& s : stages)
        s.g = g;
}

void CloudsAllpassChain::set_modulated (bool on) noexcept
{
    for (auto& s : stages)
        s.modulated = on;
}

void CloudsAllpassChain::process (const double* in, int n) noexcept
{
    plan (n);
    run (in, n);
}

void CloudsAllpassChain::plan (int n) noexcept
{
    // Every stage's read positions first: they do not depend on the
    // samples, so their table reads overlap instead of waiting in turn.
    for (int k = 0; k < active_stages; ++k)
        if (auto& s = stages[(std::size_t) k]; s.modulated)
            s.plan_modulated (n);
}

// Each stage reads the previous stage's output buffer, and the next stage's memory is requested
// while the current one computes. The requests use planned offsets, so plan must have run first.
void CloudsAllpassChain::run (const double* in, int n) noexcept
{
    const double* src = in;
    stages[0].prefetch_planned (n);
    for (int k = 0; k < active_stages; ++k)
    {
        auto& s = stages[(std::size_t) k];
        if (k + 1 < active_stages)
            stages[(std::size_t) (k + 1)].prefetch_planned (n);
        if (s.modulated)
            s.run_modulated (src, n);
        else
            s.process (src, n);
        src = s.output();
    }
}

void CloudsAllpassChain::prefetch_next (int n, bool load) const noexcept
{
    for (int k = 0; k < active_stages; ++k)
        stages[(std::size_t) k].prefetch_next (n, load);
}

// Sums the nominal delays of the active stages; the modulation around them is not counted.
int CloudsAllpassChain::total_length() const noexcept
{
    int sum = 0;
    for (int k = 0; k < active_stages; ++k)
        sum += stages[(std::size_t) k].delay;
    return sum;
}

void CloudsAllpassChain::clear() noexcept
{
    // Inactive stages are emptied as well, so none of them brings back old sound when it is
    // activated later.
    for (auto& s : stages)
        s.clear();
}

void CloudsAllpassChain::collect_lines (std::vector<ClearSpan>& spans) const
{
    for (const auto& s : stages)
        s.collect_lines (spans);
}

void CloudsAllpassChain::clear_except_lines() noexcept
{
    for (auto& s : stages)
        s.clear_except_lines();
}

//==============================================================================
CloudsDiffuser::CloudsDiffuser() : buffer ((std::size_t) capacity, 0.0)
{
    reseed();
}

// The taps are not recomputed here. Since process folds an index only once, positions must stay
// below capacity, and rebuild is what bounds them, so call it after the capacity shrinks.
void CloudsDiffuser::resize_for_rate (int rate)
{
    const int wanted = std::max (clouds::construction_rate, rate);
    if (wanted == capacity)
        return;
    capacity = wanted;
    buffer.assign ((std::size_t) capacity, 0.0);
    write_index = 0;
}

void CloudsDiffuser::reseed()
{
    table = blended_random_table (widen_seed (seed), table_size, blend);
    rebuild();
}

// Turns the table into tap positions and gains: the first taps entries set the gaps and the next
// taps entries the signs and sizes, which is why at most half the table can be taps.
void CloudsDiffuser::rebuild()
{
    // The table serves 50 taps (signs come from table[n + k]).
    taps = std::clamp (taps, 1, table_size / 2);
    if (length < taps)
        length = taps;
    length = std::min (length, (double) (capacity - 1));
    const int q = taps / 50;
    // The division is whole, so up to 49 taps give q = 0 and norm 1, while 50 taps give q = 1 and
    // norm 0.5.
    const double norm = 1.0 / (1.0 + std::sqrt ((double) q));
    double sum = 0.0;
    for (int k = 0; k < taps; ++k)
        sum += table[(std::size_t) k] + 0.1;

    positions.assign ((std::size_t) taps, 0);
    // Gaps are shares of length, and the added 0.1 keeps a zero entry from giving an empty share.
    // With length 1000 and entries 0.4, 0.1 and 0.9 the sum is 1.7, the gaps are cut to 117 and
    // 588, and the taps lie at 0, 117 and 705. Positions never fall, so the last is the largest,
    // which process relies on.
    for (int k = 1; k < taps; ++k)
        positions[(std::size_t) k] = (int) (length / sum * (table[(std::size_t) k] + 0.1)) + positions[(std::size_t) (k - 1)];
    // The extra 1 keeps the division below valid for a single tap at position 0.
    const double extent = positions.back() + 1.0;

    coeffs.assign ((std::size_t) taps, 0.0);
    // An entry from 0 to 1 becomes a factor from -1 to 1, then fades with position: at decay 1 a
    // tap halfway along is scaled by 10^-1 = 0.1, and one near the end by almost 0.01.
    for (int k = 0; k < taps; ++k)
        coeffs[(std::size_t) k] = (2.0 * table[(std::size_t) (taps + k)] - 1.0) * norm
                                * std::pow (10.0, -2.0 * decay * positions[(std::size_t) k] / extent) * gain;
    // Tap 0 sits at position 0 and so carries the input itself. With gain 0 the other taps vanish
    // and this one is 1, which passes the signal unchanged.
    coeffs[0] = 1.0 - gain;
}

// The ring is written downwards, so the sample from p steps ago lies at w + p and the taps can be
// read at rising addresses.
void CloudsDiffuser::process (const double* in, int n) noexcept
{
    const int count = (int) positions.size();
    const double* c = coeffs.data();
    const int* p = positions.data();
    double* buf = buffer.data();
    int w = write_index;
    // Every tap of a sample then lies at or above its own write and below
    // the writes of the three samples after it, so writing four first
    // changes no read.
    const bool in_fours = count > 0 && p[count - 1] < capacity - 3;
    for (int i = 0; i < n; ++i)
    {
        // The index can be -1 here, after a step down from 0 or after four steps from 3, and also
        // at the start of a block, because it is stored without being folded.
        if (w < 0)
            w += capacity;
        // Four writes at w down to w - 3 must not wrap. The bound on the last tap matters too: a
        // position of capacity - 1 would read slot w - 1, where the following input has already
        // been stored.
        if (in_fours && n - i >= 4 && w >= 3)
        {
            // Four samples side by side, each summing its taps in order.
            for (int j = 0; j < 4; ++j)
                buf[w - j] = in[i + j];
            // A tap's four reads end at `top` and run down from it; at most
            // a few taps of a block have them straddle the ring's end.
            const auto reads = [&] (int k, double* four)
            {
                const int top = w + p[k];
                for (int j = 0; j < 4; ++j)
                    four[j] = buf[top - j >= capacity ? top - j - capacity : top - j];
            };
#if VLMK_SIMD_SSE
            // Lanes: (y1, y0) and (y3, y2).
            __m128d y10 = _mm_setzero_pd(), y32 = _mm_setzero_pd();
            for (int k = 0; k < count; ++k)
            {
                const __m128d ck = _mm_set1_pd (c[k]);
                int top = w + p[k];
                // From capacity + 3 on all four reads have wrapped, and below capacity none has.
                // Only the three values between split them over the ring's end, so those are
                // gathered one at a time.
                if (top >= capacity + 3)
                    top -= capacity;
                else if (top >= capacity)
                {
                    double four[4];
                    reads (k, four);
                    y10 = _mm_add_pd (y10, _mm_mul_pd (ck, _mm_setr_pd (four[1], four[0])));
                    y32 = _mm_add_pd (y32, _mm_mul_pd (ck, _mm_setr_pd (four[3], four[2])));
                    continue;
                }
                // The higher address is the earlier of two outputs, so the upper lane holds y0 and
                // the lower y1. This is why the stores below take the high lane first.
                y10 = _mm_add_pd (y10, _mm_mul_pd (ck, _mm_loadu_pd (buf + top - 1)));
                y32 = _mm_add_pd (y32, _mm_mul_pd (ck, _mm_loadu_pd (buf + top - 3)));
            }
            _mm_storeh_pd (out + i, y10);
            _mm_storel_pd (out + i + 1, y10);
            _mm_storeh_pd (out + i + 2, y32);
            _mm_storel_pd (out + i + 3, y32);
#else
            double y[4] = {};
            for (int k = 0; k < count; ++k)
            {
                double four[4];
                reads (k, four);
                for (int j = 0; j < 4; ++j)
                    y[j] += c[k] * four[j];
            }
            std::copy (y, y + 4, out + i);
#endif
            w -= 4;
            // The loop's own increment adds the fourth sample.
            i += 3;
            continue;
        }
        buf[w] = in[i];
        double y = 0.0;
        for (int k = 0; k < count; ++k)
        {
            // w < capacity and every position is below capacity.
            const int j = w + p[k];
            y += c[k] * buf[j >= capacity ? j - capacity : j];
        }
        out[i] = y;
        --w;
    }
    write_index = w;
}

void CloudsDiffuser::prefetch_next (int n, bool load) const noexcept
{
    const double* buf = buffer.data();
    // The next n samples of a tap end at write_index + p and start n - 1 below, since the ring
    // runs downwards. Tap 0 has position 0, so its request also covers the slots to be written.
    for (int p : positions)
        clouds::prefetch_ring (buf, capacity, write_index - n + 1 + p, n, load);
}

void CloudsDiffuser::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0);
    clear_except_lines();
}

void CloudsDiffuser::collect_lines (std::vector<ClearSpan>& spans) const { add_span (spans, buffer); }

void CloudsDiffuser::clear_except_lines() noexcept { std::fill (std::begin (out), std::end (out), 0.0); }

//==============================================================================
CloudsDelayStage::CloudsDelayStage (Lcg48& rng)
    : chain (rng), buffer ((std::size_t) length, 0.0), phase (clouds::start_phase (rng))
{
    // The chain has already built a table from its default seed, so a new seed takes effect only
    // through another reseed.
    chain.seed = 1;
    chain.reseed();
    // The buffer was just filled with zeros, so all of it counts as valid and the slower path in
    // run_delay is not needed.
    written = length;
    update_modulation();
}

// The chain and the DC blocker depend on the rate even when the line's length does not change, so
// they come before the early return. The line holds two seconds; when it is replaced, the read
// positions have to be worked out again from the new write index.
void CloudsDelayStage::resize_for_rate (int rate)
{
    chain.resize_for_rate (rate);
    dc_blocker.set_sample_rate (rate);
    const int wanted = 2 * std::max (clouds::construction_rate, rate);
    if (wanted == length)
        return;
    length = wanted;
    buffer.assign ((std::size_t) length, 0.0);
    written = length;
    write_index = 0;
    update_modulation();
}

inline void CloudsDelayStage::next_modulation (int& whole, double& new_fraction) noexcept
{
    phase += update_interval * rate;
    if (phase > 1.0)
        phase = std::fmod (phase, 1.0);
    // A delay of 1000 swung to 1010.24 gives 1010 whole samples and a fraction of 0.24, the weight
    // of the sample one older.
    const double m = lfo_sine (phase) * depth + delay;
    whole = (int) m;
    new_fraction = m - whole;
}

void CloudsDelayStage::update_modulation() noexcept
{
    next_modulation (whole_delay, fraction);
    read1 = wrap_index (write_index - whole_delay, length);
    read2 = wrap_index (read1 - 1, length);
    update_counter = 0;
}

// Adds up what a signal passes in one trip round the loop: the given delay, the return path and
// the chain at its nominal lengths.
double CloudsDelayStage::loop_length (double delay_samples) const noexcept
{
    return delay_samples + return_path.get_size() + chain.total_length();
}

// Plans the chain and the stage's own delay together, once per block and before run_loop.
// Afterwards whole_delay holds the last run's value, from which run_delay sets the positions for
// the next prefetch.
void CloudsDelayStage::plan (int n) noexcept
{
    chain.plan (n);
    // The delays of every run between updates first: their table reads do
    // not wait on the samples.
    if (update_counter == update_interval && n % update_interval == 0 && n <= clouds::max_block)
    {
        // Whole intervals from an update, as in the general loop below.
        runs = n / update_interval;
        for (int j = 0; j < runs; ++j)
        {
            next_modulation (whole_delay, fraction);
            run_length[j] = update_interval;
            run_whole[j] = whole_delay;
            run_fraction[j] = fraction;
        }
        return;
    }
    runs = 0;
    for (int i = 0, counter = update_counter; i < n; ++runs)
    {
        if (counter == update_interval)
        {
            next_modulation (whole_delay, fraction);
            counter = 0;
        }
        // A counter past the interval (never the case from an update) keeps
        // its delay for good, as a per-sample check would.
        const int run = counter < update_interval ? std::min (n - i, update_interval - counter) : n - i;
        run_length[runs] = run;
        run_whole[runs] = whole_delay;
        run_fraction[runs] = fraction;
        counter += run;
        i += run;
        update_counter = counter;
    }
}

void CloudsDelayStage::run_delay (const double* in, int n) noexcept
{
    jassert (n == std::accumulate (run_length, run_length + runs, 0));
    juce::ignoreUnused (n);
    double* const buf = buffer.data();
    int w = write_index;
    // This lets clear skip a buffer of two seconds: validity is judged by a sample's age instead
    // of its content. The path is used until a full length has been written since the clear, then
    // the faster one below takes over.
    if (written < length)
    {
        // Since the last clear only the newest `written` samples hold
        // signal; older ones read as the zeros a clear would have left.
        for (int j = 0, i = 0; j < runs; ++j)
        {
            const double f = run_fraction[j];
            const double f1 = 1.0 - f;
            const int age1 = wrap_index (run_whole[j], length);
            // With age1 at length - 1, the slot one older is the one just written, whose age is 0.
            const int age2 = age1 + 1 == length ? 0 : age1 + 1;
            int r1 = wrap_index (w - age1, length);
            int r2 = wrap_index (r1 - 1, length);
            for (int k = 0; k < run_length[j]; ++k, ++i)
            {
                buf[w] = in[i];
                // The new sample is counted before the test, so a delay of 0 reads it at once.
                // With a delay of 3 the first sample after a clear is heard at the fourth, when
                // written is 4 and age 3 passes.
                written = std::min (written + 1, length);
                const double d2 = age2 < written ? buf[r2] : 0.0;
                const double d1 = age1 < written ? buf[r1] : 0.0;
                out[i] = d2 * f + d1 * f1;
                if (++w == length)
                    w = 0;
                if (++r1 == length)
                    r1 = 0;
                if (++r2 == length)
                    r2 = 0;
            }
        }
        write_index = w;
        read1 = wrap_index (w - whole_delay, length);
        read2 = wrap_index (read1 - 1, length);
        return;
    }
    for (int j = 0, i = 0; j < runs; ++j)
    {
        const int run = run_length[j];
        const double f = run_fraction[j];
        const double f1 = 1.0 - f;
        int r1 = wrap_index (w - run_whole[j], length);
        // For a run of 32 at w = 5000, a delay of 32 reads from 4968 up to 4999 and just fits,
        // while a delay of 31 would need slot 5000 from this run and takes the loop below.
        if (r1 >= 1 && r1 + run <= length && w + run <= length && (r1 + run <= w || r1 - 1 >= w + run))
        {
            // No wrap, and no read falls on the run's writes (it reads older
            // samples, before them or from the lap before).
            if (run == update_interval)
                delay_run<update_interval> (buf + r1, buf + w, in + i, out + i, f, f1, run);
            else
                delay_run<0> (buf + r1, buf + w, in + i, out + i, f, f1, run);
            w += run;
            if (w == length)
                w = 0;
            i += run;
            continue;
        }
        int r2 = wrap_index (r1 - 1, length);
        for (int k = 0; k < run; ++k, ++i)
        {
            // Writing comes first so that a delay of 0 returns the current input and not the
            // sample from a whole lap ago.
            buf[w] = in[i];
            out[i] = buf[r2] * f + buf[r1] * f1;
            if (++w == length)
                w = 0;
            if (++r1 == length)
                r1 = 0;
            if (++r2 == length)
                r2 = 0;
        }
    }
    write_index = w;
    read1 = wrap_index (w - whole_delay, length);
    read2 = wrap_index (read1 - 1, length);
}

void CloudsDelayStage::prefetch_next (int n, bool load) const noexcept
{
    const double* buf = buffer.data();
    const double next = phase + update_interval * rate;
    const double last = phase + n * rate;
    for (double p : { next, last })
        clouds::prefetch (&lfo_sine_table[(int) ((p > 1.0 ? p - 1.0 : p) * 32767.99999) & (lfo_sine_points - 1)], load);
    clouds::prefetch_ring (buf, length, write_index, n, load);
    // Starts at read2, one slot before read1, so n + 1 samples cover both reads of the
    // interpolation.
    clouds::prefetch_ring (buf, length, read2, n + 1, load);
    // The chain's lines are asked for as it runs (a block ahead, they only
    // crowded out the requests due sooner); a warm-up loads them.
    if (load)
        chain.prefetch_next (n, load);
    return_path.prefetch_next (n, load);
}

void CloudsDelayStage::process (const double* in, int n) noexcept
{
    plan (n);
    run_loop (in, n);
    finish_loops (this, 1, n);
}

// The feedback for the whole block is read before finish_loops writes the block's own, so it comes
// from earlier blocks only. It is subtracted: an input of 1 with 0.4 returned and a feedback of
// 0.5 enters the loop as 0.8.
void CloudsDelayStage::run_loop (const double* in, int n) noexcept
{
    float back[clouds::max_block];
    return_path.read_block (back, n);
    for (int i = 0; i < n; ++i)
        loop_in[i] = in[i] - back[i] * feedback;

    const double* loop_source;
    // Either order keeps both the chain and the delay inside the loop; loop_source is whichever
    // comes last.
    if (allpass_first)
    {
        chain.run (loop_in, n);
        run_delay (chain.output(), n);
        loop_source = out;
    }
    else
    {
        run_delay (loop_in, n);
        chain.run (out, n);
        loop_source = chain.output();
    }

    for (int i = 0; i < n; ++i)
        returned[i] = (float) loop_source[i];
}

// Closes the loops of count neighbouring stages, each of which must have finished run_loop for the
// same n. It filters returned in place, stores it for later blocks and requests the memory of the
// next block.
void CloudsDelayStage::finish_loops (CloudsDelayStage* stages, int count, int n) noexcept
{
    // Four blockers' recursions at a time: each waits on its own last
    // sample only, so they overlap.
    int k = 0;
    for (; k + 4 <= count; k += 4)
    {
        DcBlocker* dc[4];
        float* x[4];
        float px[4], py[4], r[4];
        for (int j = 0; j < 4; ++j)
        {
            dc[j] = &stages[k + j].dc_blocker;
            x[j] = stages[k + j].returned;
            px[j] = dc[j]->x1;
            py[j] = dc[j]->y1;
            r[j] = dc[j]->r;
        }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < 4; ++j)
            {
                const float v = x[j][i];
                // Removes a constant offset that would otherwise keep circulating: with r = 0.99 a
                // steady input of 1 gives 1, 0.99, 0.9801 and so on towards 0.
                py[j] = r[j] * py[j] + v - px[j];
                px[j] = v;
                x[j][i] = py[j];
            }
        for (int j = 0; j < 4; ++j)
        {
            dc[j]->x1 = px[j];
            dc[j]->y1 = py[j];
        }
    }
    // Takes what is left after the groups of four: five stages leave one here, twelve leave none.
    for (; k < count; ++k)
        stages[k].dc_blocker.process (stages[k].returned, n);

    for (k = 0; k < count; ++k)
    {
        auto& s = stages[k];
        // The write has to follow the filtering, since returned holds the blocked signal only from
        // then on.
        s.return_path.write_block (s.returned, n);
        s.prefetch_next (n);
    }
}

void CloudsDelayStage::clear() noexcept
{
    chain.clear();
    return_path.clear();
    clear_except_lines();
}

void CloudsDelayStage::collect_lines (std::vector<ClearSpan>& spans) const
{
    // The delay line needs no clearing: what it held before reads as zero.
    chain.collect_lines (spans);
    return_path.collect_lines (spans);
}

void CloudsDelayStage::clear_except_lines() noexcept
{
    std::fill (std::begin (out), std::end (out), 0.0);
    std::fill (std::begin (loop_in), std::end (loop_in), 0.0);
    // This alone empties the delay line: no stored sample counts as valid until new ones are
    // written.
    written = 0;
    chain.clear_except_lines();
    // The blocker remembers its last input and output, which would otherwise carry a trace of the
    // old loop into the silence.
    dc_blocker.reset();
}

} // namespace vlmk
