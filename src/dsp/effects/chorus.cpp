/*
 * Turns a stereo block into a wet chorus by summing swinging delay voices, each of which reads one
 * input side and feeds the other. Chorus::process first hands the current settings to the active
 * voices and sets gain targets. Voices at a steady gain then go through
 * ChorusDelayLine::process_groups, which works out delays four lanes at a time before it touches
 * the rings, while fading voices run one sample at a time. Both routes use the same stored phase,
 * ring and write position, so a voice can change route between blocks. prepare must come before
 * process, since it sizes the rings and derives the per-sample rates.
 */
#include "dsp/effects/chorus.h"

#include "core/simd.h"
#include "dsp/primitives/lcg48.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlmk {

// The swing is scaled by base_ms alone and total_ms is its centre, so an offset moves the delay
// without widening it.
ChorusDelayLine::ChorusDelayLine (const SineTable* table_, float base_ms_, float offset_ms_) noexcept
    : table (table_), base_ms (base_ms_), offset_ms (offset_ms_), total_ms (base_ms_ + offset_ms_)
{
}

// The longest delay at depth_scale 1 is base + base + offset, which sets the ring length along
// with 32 spare samples. A base of 5.2 ms at 48000 Hz gives 499.2 + 32, so 531 samples are asked
// for. A depth_scale above 1 would swing further than this length allows for. The LFO phase is
// kept, and only the ring is emptied.
void ChorusDelayLine::prepare (double rate)
{
    sample_rate = rate;
    increment = (float) (lfo_rate / rate);
    ring.set_size ((int) ((2.0 * base_ms + offset_ms) * rate * 0.001 + 32.0));
    ring.clear();
    samples_per_ms = (float) (rate / 1000.0);
}

void ChorusDelayLine::set_lfo_rate (float hz) noexcept
{
    lfo_rate = hz;
    // sample_rate is -1 until prepare has run. Until then the rate is only stored, and prepare
    // derives the increment from it.
    if (sample_rate > 0.0)
        increment = (float) (hz / sample_rate);
}

void ChorusDelayLine::process_four (ChorusDelayLine* const* lines, const float* const* x, float* const* y, int n) noexcept
{
    process_groups (lines, x, y, 1, n);
}

// Gives the values of process() for up to 20 lines. The vector path loads the state of all lanes,
// works out ring positions and fractions for a chunk, runs each distinct ring over that chunk and
// stores the state back at the end. Lines with differing tables, or a build without SSE, take the
// plain loop at the bottom.
void ChorusDelayLine::process_groups (ChorusDelayLine* const* lines, const float* const* x, float* const* y, int groups,
                                      int n) noexcept
{
    constexpr int lanes = 4;
    // The arrays below are sized by max_groups, so groups beyond it are dropped and their outputs
    // stay untouched.
    groups = std::clamp (groups, 0, max_groups);
    const int count_lines = groups * lanes;
    // With no lines there is no lines[0] to read.
    const SineTable* shared_table = count_lines > 0 ? lines[0]->table : nullptr;
    bool one_table = true;
    for (int l = 1; l < count_lines; ++l)
        one_table = one_table && lines[l]->table == shared_table;
    // Running a repeated line again would read its own fresh writes and advance its ring twice, so
    // only its first entry touches the ring.
    const auto seen_before = [&] (int l)
    {
        for (int m = 0; m < l; ++m)
            if (lines[m] == lines[l])
                return true;
        return false;
    };
#if VLMK_SIMD_SSE
    if (one_table && count_lines > 0)
    {
        // Each table point beside the next: one load gives both ends of a step.
        const float* table = shared_table->values.data();
        // Entry 99 pairs the last point with the guard point, so a phase of exactly 1 still has
        // two ends to read.
        alignas (16) double pairs[SineTable::points];   // two floats in each
        for (int i = 0; i < SineTable::points; ++i)
            std::memcpy (&pairs[i], table + i, sizeof (double));
        struct Group
        {
            __m128 ph, inc, scale, base, centre, per_ms, d;
            __m128i mask, write, whole;
        };
        Group g[max_groups];
        for (int j = 0; j < groups; ++j)
        {
            ChorusDelayLine* const* gl = lines + j * lanes;
            const auto gather = [&] (float ChorusDelayLine::*field)
            { return _mm_setr_ps (gl[0]->*field, gl[1]->*field, gl[2]->*field, gl[3]->*field); };
            g[j].ph = gather (&ChorusDelayLine::phase);
            g[j].inc = gather (&ChorusDelayLine::increment);
            g[j].scale = gather (&ChorusDelayLine::depth_scale);
            g[j].base = gather (&ChorusDelayLine::base_ms);
            g[j].centre = gather (&ChorusDelayLine::total_ms);
            g[j].per_ms = gather (&ChorusDelayLine::samples_per_ms);
            g[j].d = _mm_setzero_ps();
            g[j].mask = _mm_setr_epi32 (gl[0]->ring.mask, gl[1]->ring.mask, gl[2]->ring.mask, gl[3]->ring.mask);
            g[j].write = _mm_setr_epi32 (gl[0]->ring.write_index, gl[1]->ring.write_index, gl[2]->ring.write_index,
                                         gl[3]->ring.write_index);
            g[j].whole = _mm_setzero_si128();
        }
        const __m128 one = _mm_set1_ps (1.0f), last_point = _mm_set1_ps ((float) (SineTable::points - 1));
        const __m128 abs_mask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128i one_i = _mm_set1_epi32 (1);
        // First the LFOs and delays of the whole block, four lanes at once
        // (the groups' phase recursions side by side, the rest with no
        // sample waiting for another), then each ring on its own: a read may
        // fetch what an earlier sample of the block wrote.
        constexpr int chunk = 32;
        // Per group, sample and lane: the two ring positions read and the
        // fraction (first the table index and its fraction).
        alignas (16) int first[max_groups][chunk][lanes], second[max_groups][chunk][lanes];
        alignas (16) float frac[max_groups][chunk][lanes];
        for (int start = 0; start < n; start += chunk)
        {
            // The last chunk may be short: 40 samples run as 32 and 8.
            const int count = std::min (chunk, n - start);
            for (int k = 0; k < count; ++k)
                for (int j = 0; j < groups; ++j)
                {
                    __m128 ph = _mm_add_ps (g[j].ph, g[j].inc);
                    // The comparison is strict, as in process(): a phase of exactly 1 stays and
                    // reads index 99, while 1.25 becomes 0.25.
                    const __m128 wrapped = _mm_cmpgt_ps (ph, one);
                    ph = _mm_or_ps (_mm_and_ps (wrapped, _mm_sub_ps (ph, one)), _mm_andnot_ps (wrapped, ph));
                    g[j].ph = ph;
                    const __m128 position = _mm_mul_ps (ph, last_point);
                    // Truncation matches the (int) cast of the table lookup. A phase of 0.255
                    // gives position 25.245, so index 25 and fraction 0.245.
                    const __m128i i = _mm_cvttps_epi32 (position);
                    _mm_store_si128 (reinterpret_cast<__m128i*> (first[j][k]), i);
                    _mm_store_ps (frac[j][k], _mm_sub_ps (position, _mm_cvtepi32_ps (i)));
                }
            alignas (16) float shortest[max_groups][lanes];
            alignas (16) int moving[max_groups][lanes];
            for (int j = 0; j < groups; ++j)
            {
                auto& gj = g[j];
                __m128 least = _mm_set1_ps (3.0f);
                // A lane's table step changes every hundred samples or so:
                // its two ends are fetched again only then.
                __m128i index_now = _mm_set1_epi32 (-1);
                __m128 v0 = _mm_setzero_ps(), v1 = _mm_setzero_ps();
                // Lanes whose whole delay moves within the chunk.
                __m128i moved = _mm_setzero_si128(), whole_before = _mm_setzero_si128();
                for (int k = 0; k < count; ++k)
                {
                    const __m128i index_k = _mm_load_si128 (reinterpret_cast<const __m128i*> (first[j][k]));
                    // One lane with a new index makes all four load again. The starting value -1
                    // equals no table index, so the first sample of a chunk does load.
                    if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (index_k, index_now)) != 0xffff)
                    {
                        index_now = index_k;
                        const int* index = first[j][k];
                        const auto pair_at = [&] (int lane)
                        { return _mm_castpd_ps (_mm_load_sd (pairs + index[lane])); };
                        const __m128 ab = _mm_unpacklo_ps (pair_at (0), pair_at (1));   // a0 b0 a1 b1
                        const __m128 cd = _mm_unpacklo_ps (pair_at (2), pair_at (3));
                        v0 = _mm_movelh_ps (ab, cd);
                        // The low half of this result comes from the second argument, so cd goes
                        // first to give a1 b1 c1 d1, in lane order with v0.
                        v1 = _mm_movehl_ps (cd, ab);
                    }
                    const __m128 f = _mm_load_ps (frac[j][k]);
                    const __m128 s = _mm_add_ps (v0, _mm_mul_ps (f, _mm_sub_ps (v1, v0)));
                    // With base and centre 4 ms, scale 0.5, a sine of 1 and 48 samples per ms, the
                    // delay is (2 + 4) * 48 = 288 samples. Clearing the sign bit is the std::abs
                    // of the scalar loop.
                    gj.d = _mm_and_ps (
                        _mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_mul_ps (s, gj.scale), gj.base), gj.centre), gj.per_ms),
                        abs_mask);
                    gj.whole = _mm_cvttps_epi32 (gj.d);
                    // The first sample has nothing before it in this chunk, so it is compared with
                    // itself and counts as no move.
                    if (k == 0)
                        whole_before = gj.whole;
                    // Differing bits pile up here, so a lane ends at zero only if its whole delay
                    // kept one value through the chunk.
                    moved = _mm_or_si128 (moved, _mm_xor_si128 (gj.whole, whole_before));
                    whole_before = gj.whole;
                    least = _mm_min_ps (least, gj.d);
                    // The slots of frac and first are used twice. The table fraction and index of
                    // this sample have been read by now, so the ring fraction and position can
                    // take their place.
                    _mm_store_ps (frac[j][k], _mm_sub_ps (gj.d, _mm_cvtepi32_ps (gj.whole)));
                    // (w - whole - 1) & mask and one further back, w this sample's write position
                    const __m128i back = _mm_sub_epi32 (_mm_sub_epi32 (gj.write, gj.whole), one_i);
                    // The mask also brings negative positions back into the ring. With mask 1023,
                    // write 0 and whole 5, back is -6, which gives 1018, and the second read falls
                    // on 1017.
                    _mm_store_si128 (reinterpret_cast<__m128i*> (first[j][k]), _mm_and_si128 (back, gj.mask));
                    _mm_store_si128 (reinterpret_cast<__m128i*> (second[j][k]),
                                     _mm_and_si128 (_mm_sub_epi32 (back, one_i), gj.mask));
                    // This copy of the write position moves in step with w in the ring loop below,
                    // so the two agree again at the start of the next chunk.
                    gj.write = _mm_and_si128 (_mm_add_epi32 (gj.write, one_i), gj.mask);
                }
                _mm_store_ps (shortest[j], least);
                _mm_store_si128 (reinterpret_cast<__m128i*> (moving[j]), moved);
            }
            for (int l = 0; l < count_lines; ++l)
            {
                if (seen_before (l))
                    continue;
                const int j = l / lanes, lane = l % lanes;
                auto& line = *lines[l];
                float* samples = line.ring.samples.getRawDataPointer();
                const int mask = line.ring.mask;
                const float feedback_l = line.feedback;
                const float* in = x[l] + start;
                float* out = y[l] + start;
                int w = line.ring.write_index;
                // k is shared by the runs of four and the single-sample loop after them, which
                // picks up where they stop.
                int k = 0;
                // With every delay of the block at 3 samples or more, no sample
                // of a run of four reads what an earlier one of the run writes:
                // the four go at once.
                if (shortest[j][lane] >= 3.0f)
                {
                    // At a whole delay of 3, the last sample of a run writes at w + 3 and reads w
                    // - 1 and w - 2, both older than the run. At 2 it would read w, which the
                    // first sample of the same run has yet to write.
                    const __m128 fb = _mm_set1_ps (feedback_l);
                    // One whole delay for the chunk and no wrap: both reads
                    // are runs of the ring.
                    const int at = first[j][0][lane];
                    // The second read starts one place lower, hence at >= 1. With mask 1023 and 32
                    // samples, at may be 1 to 992, as 992 + 31 is the last slot.
                    const bool straight = moving[j][lane] == 0 && at >= 1 && at + count - 1 <= mask;
                    const auto four = [&] (__m128 s1, __m128 s2)
                    {
                        const __m128 f = _mm_setr_ps (frac[j][k][lane], frac[j][k + 1][lane], frac[j][k + 2][lane], frac[j][k + 3][lane]);
                        const __m128 o = _mm_add_ps (s1, _mm_mul_ps (f, _mm_sub_ps (s2, s1)));
                        const __m128 v = _mm_sub_ps (_mm_loadu_ps (in + k), _mm_mul_ps (fb, o));
                        // A run that crosses the end is stored one value at a time: from 1022 with
                        // mask 1023 it fills 1022, 1023, 0 and 1.
                        if (w + 3 <= mask)
                            _mm_storeu_ps (samples + w, v);
                        else
                        {
                            alignas (16) float written[lanes];
                            _mm_store_ps (written, v);
                            for (int m = 0; m < 4; ++m)
                                samples[(w + m) & mask] = written[m];
                        }
                        w = (w + 4) & mask;
                        _mm_storeu_ps (out + k, o);
                    };
                    // The reads stay inside the loop because a later run may need what an earlier
                    // run of this chunk wrote.
                    if (straight)
                        for (; k + 4 <= count; k += 4)
                            four (_mm_loadu_ps (samples + at + k), _mm_loadu_ps (samples + at + k - 1));
                    else
                        for (; k + 4 <= count; k += 4)
                        {
                            const auto ring_at = [&] (int (*positions)[lanes])
                            {
                                return _mm_setr_ps (samples[positions[k][lane]], samples[positions[k + 1][lane]],
                                                    samples[positions[k + 2][lane]], samples[positions[k + 3][lane]]);
                            };
                            four (ring_at (first[j]), ring_at (second[j]));
                        }
                }
                // Takes the last one to three samples, or the whole chunk when a delay is below 3.
                // Each sample is written before the next is read, so a whole delay of 0 can fetch
                // the value just stored.
                for (; k < count; ++k)
                {
                    const float s1 = samples[first[j][k][lane]];
                    const float s2 = samples[second[j][k][lane]];
                    const float o = s1 + frac[j][k][lane] * (s2 - s1);
                    samples[w] = in[k] - feedback_l * o;
                    w = (w + 1) & mask;
                    out[k] = o;
                }
                line.ring.write_index = w;
            }
        }
        // Without a sample there is no new phase or delay, and storing would replace the line's
        // delay with the zeros set above.
        if (n > 0)
        {
            // The fractions of the last chunk are still in frac. For 40 samples the last one sits
            // at 39 % 32 = 7.
            const int last = (n - 1) % chunk;
            for (int j = 0; j < groups; ++j)
            {
                alignas (16) float ph_lanes[lanes], d_lanes[lanes];
                alignas (16) int whole_lanes[lanes];
                _mm_store_ps (ph_lanes, g[j].ph);
                _mm_store_ps (d_lanes, g[j].d);
                _mm_store_si128 (reinterpret_cast<__m128i*> (whole_lanes), g[j].whole);
                for (int lane = 0; lane < lanes; ++lane)
                {
                    // Copies of a line hold equal lane values, so storing them more than once
                    // changes nothing.
                    auto& line = *lines[j * lanes + lane];
                    line.phase = ph_lanes[lane];
                    line.delay = d_lanes[lane];
                    line.delay_whole = whole_lanes[lane];
                    line.delay_fraction = frac[j][last][lane];
                }
            }
        }
        return;
    }
#endif
    for (int l = 0; l < count_lines; ++l)
        if (! seen_before (l))
            lines[l]->process (x[l], y[l], n);
}

//==============================================================================
Chorus::Chorus()
{
    // Each voice draws its base delay first and its rate factor second. Swapping or adding draws
    // would change the spread of the voices that follow. A draw of 0.5 gives 2.7 ms and a factor
    // of 5.02.
    Lcg48 random { seed };
    for (int i = 0; i < num_voices; ++i)
    {
        const float base_ms = 5.0f * random.next_float() + 0.2f;
        voices[(size_t) i] = std::make_unique<ChorusDelayLine> (&lfo_table, base_ms, 0.0f);
        // process() compares the pan with exactly 1, so other values would count as the right
        // side.
        pans[(size_t) i] = i % 2 == 0 ? 1.0f : 0.0f;
        rate_factors[(size_t) i] = 10.0f * random.next_float() + 0.02f;
    }
}

int Chorus::active_voices (float thickness) noexcept
{
    int count = (int) (20.0f * thickness) & ~1;
    if (count <= 0)
        count = 2;
    return std::min (count, num_voices);
}

// Two voices give 1, ten about 0.49 and twenty about 0.35. The count must be at least 2, as a
// negative base with this power gives NaN; active_voices keeps to that.
float Chorus::output_scale (int count) noexcept
{
    return 1.0f / (2.0f * std::pow ((float) (count - 2) / 20.0f, 0.7f) + 1.0f);
}

void Chorus::prepare (double rate)
{
    sample_rate = rate;
    for (auto& v : voices)
        v->prepare (rate);
    const int steps = ramp_steps (ramp_seconds, rate);
    for (auto& g : voice_gains)
        g.reset (steps);
    depth_ramp.reset (steps);
}

// Restarts the ramps and empties the rings, but leaves the LFO phases where they are.
void Chorus::reset() noexcept
{
    const int steps = ramp_steps (ramp_seconds, sample_rate);
    for (auto& g : voice_gains)
        g.reset (steps);
    depth_ramp.reset (steps);
    for (auto& v : voices)
        v->clear();
}

// Works in place or between two buffers: the input is copied to the output first and the voices
// read copies of that. The local arrays hold 32 samples, which limits n.
void Chorus::process (StereoBuffer& input, StereoBuffer& output, int n) noexcept
{
    if (input.left.data != output.left.data)
        copy_channel (output.left, input.left, n);
    if (input.right.data != output.right.data)
        copy_channel (output.right, input.right, n);

    depth_ramp.setTargetValue (depth);
    const int active = active_voices (thickness);
    for (int i = 0; i < num_voices; ++i)
    {
        auto& v = *voices[(size_t) i];
        if (i < active)
        {
            // The factor keeps the loop gain below one at a feedback of 1. Voices outside the
            // active set are skipped here, so they fade out with their last feedback, rate and
            // depth.
            v.feedback = feedback * 0.999f;
            v.set_lfo_rate (rate * rate_factors[(size_t) i]);
            v.depth_scale = depth_ramp.getNextValue();
            voice_gains[(size_t) i].setTargetValue (1.0f);
        }
        else
        {
            voice_gains[(size_t) i].setTargetValue (0.0f);
        }
    }
    const float scale = output_scale (active);

    // Voices are independent, so each runs over the whole sub-block in turn;
    // every output sample still sums the voices in index order.
    float* left = output.left.data;
    float* right = output.right.data;
    float dry_left[32], dry_right[32], sum_left[32] {}, sum_right[32] {};
    std::copy (left, left + n, dry_left);
    std::copy (right, right + n, dry_right);
    // Voices at rest at a gain above zero run four at a time (the last
    // group padded with copies of its last voice).
    float voice_out[num_voices][32];
    int resting[num_voices];
    int resting_count = 0;
    // This must follow the gain targets set above, since a voice that has just been switched
    // starts to ramp and belongs to the per-sample path.
    for (int j = 0; j < num_voices; ++j)
        if (! voice_gains[(size_t) j].isSmoothing() && voice_gains[(size_t) j].getTargetValue() != 0.0f)
            resting[resting_count++] = j;
    ChorusDelayLine* lines[num_voices];
    const float* inputs[num_voices];
    float* outputs[num_voices];
    // Rounds up to full groups: 6 resting voices give 2 groups, with lanes 6 and 7 repeating the
    // sixth voice. Twenty give 5, which is max_groups. With none resting the loop is skipped, so
    // index -1 is not read.
    const int groups = (resting_count + 3) / 4;
    for (int l = 0; l < groups * 4; ++l)
    {
        const int j = resting[std::min (l, resting_count - 1)];
        lines[l] = voices[(size_t) j].get();
        inputs[l] = j % 2 == 1 ? dry_left : dry_right;
        outputs[l] = voice_out[j];
    }
    ChorusDelayLine::process_groups (lines, inputs, outputs, groups, n);

    for (int j = 0; j < num_voices; ++j)
    {
        auto& gain = voice_gains[(size_t) j];
        auto& v = *voices[(size_t) j];
        const float* x = j % 2 == 1 ? dry_left : dry_right;
        const float pan = pans[(size_t) j];
        if (! gain.isSmoothing())
        {
            // Its ring and LFO do not move either, so on its return it carries on from the
            // contents and phase it stopped with.
            if (gain.getTargetValue() == 0.0f)
                continue;   // a silent voice stands still
            // At rest at g: the same products as the per-sample path.
            const float g = gain.getTargetValue();
            const float* y = voice_out[j];
            // A voice feeds one side (its pan is 1 or 0): the other side's
            // product is a zero, and a zero added to a sum that starts at +0
            // changes no bit of it.
            float* sum = pan == 1.0f ? sum_left : sum_right;
            for (int k = 0; k < n; ++k)
                sum[k] += y[k] * g;
            continue;
        }
        float* sum = pan == 1.0f ? sum_left : sum_right;
        for (int k = 0; k < n; ++k)
        {
            const float g = gain.getNextValue();
            // A zero gain also leaves the voice unprocessed for that sample, so its ring does not
            // advance.
            if (g == 0.0f)
                continue;
            sum[k] += v.process (x[k]) * g;
        }
    }
    for (int k = 0; k < n; ++k)
    {
        left[k] = sum_left[k] * scale;
        right[k] = sum_right[k] * scale;
    }
}

} // namespace vlmk
