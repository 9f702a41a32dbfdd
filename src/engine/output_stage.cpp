/*
 * Brings a stereo signal to its output level in place, through an optional half gain, the master
 * gain with a soft ceiling, an optional limiter and a second optional half gain, then meters it.
 * TheOut::process runs that order and switches the optional parts through CrossfadeStage, which
 * blends the processed signal with the dry one. The limiter is a compressor that takes one gain
 * curve from the louder channel, shapes it with a look-ahead ramp and multiplies it onto equally
 * delayed audio. Prepare comes before process, since it sizes the side chain and the delay rings.
 * Levels and counters are relaxed atomics, so the getters can read them while audio runs.
 */
#include "engine/output_stage.h"

#include "core/simd.h"
#include "dsp/primitives/block_ops.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vlmk {

namespace {

// 10^(0.05 dB) as exp (dB ln(10) / 20), and 0 at or below -100 dB.
inline float db_to_gain (float db) noexcept
{
    return db > -100.0f ? std::exp (db * 0.11512925f) : 0.0f;
}

// 20 log10 (x) as ln (x) 20 / ln(10).
inline float gain_to_db (float x) noexcept
{
    // Zero gives minus infinity, so callers either test for small levels first or accept that
    // value as silence.
    return std::log (x) * 8.6858896f;
}

// The assertion acts in debug builds only; otherwise an unknown id yields a null pointer, which
// TheOut::process treats as a switch that is off or a gain of 0 dB.
std::shared_ptr<PluginParam> find_param (const ParamRegistry& registry, const char* id)
{
    auto param = registry.get_param (id);
    jassert (param != nullptr);
    return param;
}

} // namespace

//==============================================================================
PeakMeter::PeakMeter (float response_)
    : decay ((1.0f - response_) * 0.99992f + response_ * 0.992f), response (response_)
{
    // A response of exactly 2 is a marker, not a point on the scale: it selects a decay of 0.9 per
    // sample and, through response 1, the shortest clip hold of 0.1 s.
    if (response_ == 2.0f)
    {
        response = 1.0f;
        decay = 0.9f;
    }
    set_sample_rate (sample_rate);
}

void PeakMeter::set_sample_rate (double rate)
{
    sample_rate = rate;
    // The hold shrinks from 0.5 s at response 0 to 0.1 s at response 1. The output meters use
    // 0.03, which gives 0.488 s, about 23424 samples at 48 kHz.
    clip_hold = (int) (((1.0 - (double) response) * 0.4 + 0.1) * rate);
}

// Follows the peaks in chunks that fit the scratch array of follow_chunk, carrying the follower in
// a local and publishing it once at the end.
void PeakMeter::process (const float* samples, int n) noexcept
{
    float a = level.load (std::memory_order_relaxed);
    float block_max = 0.0f;
    for (int done = 0; done < n; done += chunk)
        a = follow_chunk (samples + done, std::min (chunk, n - done), a, block_max);
    // The follower never exceeds the largest value: kept without a condition.
    peak_max = std::max (peak_max, block_max);

    // A block that clips again restarts the hold, so the flag stays up while clipping goes on.
    if (block_max > 1.0f)
    {
        clip.store (true, std::memory_order_relaxed);
        clip_countdown = clip_hold;
    }
    if (clip.load (std::memory_order_relaxed))
    {
        // This also counts the block that has just set the flag. The flag drops once more than
        // clip_hold samples have passed since the start of the last clipping block.
        clip_countdown -= n;
        if (clip_countdown < 0)
            clip.store (false, std::memory_order_relaxed);
    }
    level.store (a, std::memory_order_relaxed);
}

// Returns the follower after n samples and raises block_max to the largest magnitude seen; n may
// be at most chunk, the size of met.
float PeakMeter::follow_chunk (const float* samples, int n, float a, float& block_max) const noexcept
{
    // Until the first sample above it the follower is its decay alone: the
    // decay is the one value carried from sample to sample, and the samples
    // are compared with it (and their largest taken) four at a time. From a
    // rise on, the plain step.
    alignas (16) float met[chunk];
    // met[i] is the follower just before sample i, supposing that no earlier sample of the chunk
    // rose above it; x ends as the value after the last one.
    float x = a;
    {
        // While every value is above 0.001 the decay is the plain product;
        // with a decay of at least 0 the values run one way, so the first
        // and the last tell.
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            met[i] = x;
            met[i + 1] = x * decay;
            met[i + 2] = met[i + 1] * decay;
            met[i + 3] = met[i + 2] * decay;
            x = met[i + 3] * decay;
        }
        for (; i < n; ++i)
        {
            met[i] = x;
            x *= decay;
        }
    }
    // Written as a negated test so that a comparison that fails for whatever reason also takes the
    // exact path below, where a value at or under 0.001 drops to 0 on the next step.
    if (n > 0 && ! (decay >= 0.0f && met[0] > 0.001f && met[n - 1] > 0.001f))
    {
        x = a;
        for (int i = 0; i < n; ++i)
        {
            met[i] = x;
            x = x > 0.001f ? x * decay : 0.0f;
        }
    }

    // n stands for "no rise found". Once a rise is found, met no longer describes the follower
    // beyond it, so only the first one is kept while the search for the largest goes on.
    int first = n;
    float largest = block_max;
    int i = 0;
#if VLMK_SIMD_SSE
    // maxps gives its second operand when either is a NaN: a NaN sample
    // never enters the largest, as with std::max.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 largest4 = _mm_set1_ps (largest);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 m = _mm_and_ps (_mm_loadu_ps (samples + i), magnitude);
        largest4 = _mm_max_ps (m, largest4);
        // Bit k of the mask belongs to sample i + k, so the lowest set bit is the earliest rise of
        // the four.
        const int rises = _mm_movemask_ps (_mm_cmpgt_ps (m, _mm_load_ps (met + i)));
        if (rises != 0 && first == n)
            first = i + ((rises & 1) != 0 ? 0 : (rises & 2) != 0 ? 1 : (rises & 4) != 0 ? 2 : 3);
    }
    // Folds the four lanes into one: the upper pair onto the lower, then the second lane onto the
    // first.
    largest4 = _mm_max_ps (largest4, _mm_movehl_ps (largest4, largest4));
    largest4 = _mm_max_ss (largest4, _mm_shuffle_ps (largest4, largest4, 1));
    largest = _mm_cvtss_f32 (largest4);
#endif
    for (; i < n; ++i)
    {
        const float m = std::abs (samples[i]);
        largest = std::max (largest, m);
        if (first == n && m > met[i])
            first = i;
    }
    block_max = largest;
    if (first == n)
        return x;

    // The follower jumps to the rising sample at once; the attack has no smoothing.
    a = std::abs (samples[first]);
    for (int k = first + 1; k < n; ++k)
    {
        const float m = std::abs (samples[k]);
        const float decayed = a > 0.001f ? a * decay : 0.0f;
        // The sample is compared with the value before its decay. With a = 0.5, a decay of 0.9 and
        // m = 0.47 the result is 0.45, and only a later sample above 0.45 lifts it again.
        a = m > a ? m : decayed;
    }
    return a;
}

float PeakMeter::get_level_db() const noexcept
{
    const float l = get_level();
    // The floor keeps the logarithm away from zero and makes silence read as the bottom of the
    // meter's range.
    if (l <= 1.0e-6f)
        return -range_db;
    // The offset makes a peak level of 1 read about +3.01 dB.
    return 20.0f * std::log10 (l) + 3.0103f;
}

float PeakMeter::get_display_level() const noexcept
{
    // Maps -range_db to 0 and +12 dB to 1, linear in dB; louder levels stay at 1.
    return juce::jlimit (0.0f, 1.0f, (range_db + get_level_db()) / (range_db + 12.0f));
}

//==============================================================================
void Gainer::process (float* left, float* right, int n) const noexcept
{
    for (int i = 0; i < n; ++i)
    {
        left[i] *= gain;
        right[i] *= gain;
    }
}

//==============================================================================
CrossfadeStage::CrossfadeStage (Step step) : step_fn (std::move (step)) {}

void CrossfadeStage::set_sample_rate (double rate) noexcept
{
    mix_ramp.reset (ramp_steps (0.05f, rate));
    sample_rate = rate;
}

// The end points of the ramp need no mixing: fully off leaves the buffers alone and does not call
// the step, so whatever state the step keeps stands still, and fully on calls it without a dry
// copy. Both current value and target are tested, because a ramp about to leave an end point still
// has that current value.
void CrossfadeStage::process (float* left, float* right, int n) noexcept
{
    const float current = mix_ramp.getCurrentValue();
    const float target = mix_ramp.getTargetValue();
    if (current == 0.0f && target == 0.0f)
        return;
    if (current == 1.0f && target == 1.0f)
    {
        step_fn (left, right, n);
        return;
    }
    // The dry copies hold a single chunk, so a longer block is mixed piece by piece.
    for (int done = 0; done < n; done += max_block)
        process_chunk (left + done, right + done, std::min (max_block, n - done));
}

void CrossfadeStage::process_chunk (float* left, float* right, int n) noexcept
{
    // The step overwrites its input, so the dry signal has to be saved before it runs.
    std::copy (left, left + n, dry_left.data);
    std::copy (right, right + n, dry_right.data);
    step_fn (left, right, n);
    for (int i = 0; i < n; ++i)
    {
        const float g = mix_ramp.getNextValue();
        left[i] = (1.0f - g) * dry_left[i] + g * left[i];
        right[i] = (1.0f - g) * dry_right[i] + g * right[i];
    }
}

//==============================================================================
float SimpleCompressor::GainComputer::coefficient (double rate, float seconds) noexcept
{
    // One-pole smoothing factor per sample: 0.01 s at 48 kHz is 480 samples and gives about
    // 0.00208. A time of 0 gives 1, which reaches the target in one step and avoids the division.
    const double samples = rate * (double) seconds;
    return samples == 0.0 ? 1.0f : (float) (1.0 - std::exp (-1.0 / samples));
}

// Derives both factors again from the stored times, so attack and release may be set before the
// rate is known.
void SimpleCompressor::GainComputer::prepare (double rate) noexcept
{
    sample_rate = rate;
    attack_coeff = coefficient (rate, attack);
    release_coeff = coefficient (rate, release);
}

void SimpleCompressor::GainComputer::set_attack (float seconds) noexcept
{
    attack = seconds;
    attack_coeff = coefficient (sample_rate, attack);
}

void SimpleCompressor::GainComputer::set_release (float seconds) noexcept
{
    release = seconds;
    release_coeff = coefficient (sample_rate, release);
}

// The result is in dB, to be added to the signal's level. With a knee of 12 and a knee_half of 6,
// a level at the threshold gives 1.5 times the slope, and one 6 dB above it gives 6 times the
// slope by either formula, so the curve has no jump. With both at 0 the quadratic is never
// reached, nor its division.
float SimpleCompressor::GainComputer::reduction_for (float level_db) const noexcept
{
    const float overshoot = level_db - threshold;
    if (overshoot <= -knee_half)
        return 0.0f;
    if (overshoot <= knee_half)
        return slope * (overshoot + knee_half) * (overshoot + knee_half) * 0.5f / knee;
    return slope * overshoot;
}

void SimpleCompressor::GainComputer::process (const float* magnitudes, float* reductions, int n) noexcept
{
    // Below the knee the reduction is 0; the logarithm is taken only for
    // levels that may reach it (with a margin for rounding at the boundary).
    const float quiet = db_to_gain (threshold - knee_half) * 0.999f;
    float s = state.load (std::memory_order_relaxed);
    float largest = 0.0f;
    float lowest_state = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // A side chain that is not finite would stick the state; bounded here.
        float x = magnitudes[i];
        // NaN counts as silence, and infinity becomes 1e6, which is 120 dB.
        x = x == x ? std::min (x, 1.0e6f) : 0.0f;
        largest = std::max (largest, x);
        const float reduction = x <= quiet ? 0.0f : reduction_for (gain_to_db (x));
        const float diff = reduction - s;
        // Reductions are negative, so a falling target means more reduction and takes the attack
        // factor; a rising one takes the release.
        s += diff * (diff < 0.0f ? attack_coeff : release_coeff);
        reductions[i] = s;
        lowest_state = std::min (lowest_state, s);
    }
    // The release decays towards 0 without reaching it; subnormals are slow.
    if (std::abs (s) <= 1.0e-8f)
        s = 0.0f;
    state.store (s, std::memory_order_relaxed);
    // An empty call and a silent one both publish minus infinity.
    max_input_level.store (n > 0 ? gain_to_db (largest) : -std::numeric_limits<float>::infinity(),
                           std::memory_order_relaxed);
    // The deepest smoothed reduction of this call, 0 when there was none; the next call replaces
    // it.
    max_gain_reduction.store (lowest_state, std::memory_order_relaxed);
}

//==============================================================================
void SimpleCompressor::LookAheadRamp::prepare (double rate, int block) noexcept
{
    sample_rate = rate;
    block_size = block;
    // Truncated in the same way as in Delay::prepare. Equal times and rates therefore give equal
    // sample counts, which keeps the gain aligned with the audio.
    delay_samples = (int) ((double) delay * rate);
    // Room for one block plus the history that read still has to hand out. This may allocate.
    buffer.assign ((size_t) (block_size + delay_samples), 0.0f);
    write_pos = 0;
    last_pushed = 0;
}

void SimpleCompressor::LookAheadRamp::set_delay (float seconds) noexcept
{
    // A change after prepare rebuilds the ring, which discards its contents and may allocate.
    delay = std::max (0.0f, seconds);
    if (sample_rate > 0.0)
        prepare (sample_rate, block_size);
}

void SimpleCompressor::LookAheadRamp::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    write_pos = 0;
    last_pushed = 0;
}

// At most block_size values may be pushed at a time; more would overwrite history that has not
// been read yet.
void SimpleCompressor::LookAheadRamp::push (const float* reductions, int n) noexcept
{
    const int length = (int) buffer.size();
    for (int i = 0; i < n; ++i)
    {
        buffer[(size_t) write_pos] = reductions[i];
        if (++write_pos == length)
            write_pos = 0;
    }
    last_pushed = n;
}

// Walks backwards in time from the newest value and lays a straight line in front of each
// reduction, so that the gain has come down by the time the peak arrives. With a delay of 4
// samples, the values 0, 0, 0, 0, -8 become 0, -2, -4, -6, -8.
void SimpleCompressor::LookAheadRamp::process() noexcept
{
    // Without a delay there is nothing to ramp over, and the step below would divide by zero.
    if (delay_samples <= 0)
        return;
    const int length = (int) buffer.size();
    float next = 0.0f;
    float step = 0.0f;
    int index = write_pos - 1 < 0 ? length - 1 : write_pos - 1;
    const auto back = [&] { index = index == 0 ? length - 1 : index - 1; };

    for (int i = 0; i < last_pushed; ++i, back())
    {
        const float v = buffer[(size_t) index];
        // This value reduces less than the line leading to a later peak, so the line replaces it.
        if (v > next)
        {
            buffer[(size_t) index] = next;
            next += step;
        }
        else
        {
            // A deeper value starts a line of its own, which climbs back to 0 dB within
            // delay_samples steps. A value of 0 gives a step of 0, which ends the line.
            step = -v / (float) delay_samples;
            next = v + step;
        }
    }
    // The line may reach into earlier pushes, but no further than delay_samples. It ends at the
    // first value that is already as deep, since the earlier pass has shaped what precedes it.
    for (int i = 0; i < delay_samples; ++i, back())
    {
        const float v = buffer[(size_t) index];
        if (v <= next)
            break;
        buffer[(size_t) index] = next;
        next += step;
    }
}

void SimpleCompressor::LookAheadRamp::read (float* reductions, int n) const noexcept
{
    const int length = (int) buffer.size();
    // Starts delay_samples before the last push. The values handed out are final, because a later
    // peak can only reach delay_samples back. n is meant to equal the count last pushed.
    int index = write_pos - last_pushed - delay_samples;
    while (index < 0)
        index += length;
    for (int i = 0; i < n; ++i)
    {
        reductions[i] = buffer[(size_t) index];
        if (++index == length)
            index = 0;
    }
}

//==============================================================================
void SimpleCompressor::Delay::prepare (const juce::dsp::ProcessSpec& new_spec)
{
    spec = new_spec;
    delay_samples = (int) ((double) delay * spec.sampleRate);
    bypassed = delay <= 0.0f;
    // A full block can be written while the delay_samples before it are still intact, which lets
    // process write first and read afterwards.
    buffer.setSize ((int) spec.numChannels, delay_samples + (int) spec.maximumBlockSize);
    buffer.clear();
    write_pos = 0;
}

void SimpleCompressor::Delay::reset()
{
    buffer.clear();
    write_pos = 0;
}

void SimpleCompressor::Delay::set_delay_time (float seconds)
{
    delay = std::max (0.0f, seconds);
    bypassed = delay <= 0.0f;
    if (spec.sampleRate > 0.0)
        prepare (spec);
}

void SimpleCompressor::Delay::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (bypassed || context.isBypassed)
        return;
    const auto& block = context.getOutputBlock();
    const int length = buffer.getNumSamples();
    const int chunk = std::max (1, (int) spec.maximumBlockSize);
    // Channels beyond those prepared pass through without delay.
    const int channels = std::min ((int) block.getNumChannels(), buffer.getNumChannels());
    const int total = (int) block.getNumSamples();

    for (int done = 0; done < total; done += chunk)
    {
        const int n = std::min (chunk, total - done);
        for (int c = 0; c < channels; ++c)
        {
            float* io = block.getChannelPointer ((size_t) c) + done;
            float* line = buffer.getWritePointer (c);
            // Each channel starts from the same position; write_pos moves on only after the last
            // one.
            int w = write_pos;
            for (int i = 0; i < n; ++i)
            {
                line[w] = io[i];
                if (++w == length)
                    w = 0;
            }
            // Reads from delay_samples behind the start of this chunk, so a delay shorter than the
            // chunk picks up samples written just above.
            int r = write_pos - delay_samples;
            if (r < 0)
                r += length;
            for (int i = 0; i < n; ++i)
            {
                io[i] = line[r];
                if (++r == length)
                    r = 0;
            }
        }
        write_pos = (write_pos + n) % length;
    }
}

//==============================================================================
SimpleCompressor::SimpleCompressor() = default;

void SimpleCompressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    gain_computer.prepare (spec.sampleRate);
    look_ahead.prepare (spec.sampleRate, (int) spec.maximumBlockSize);
    delay_line.prepare (spec);
    side_chain.setSize (2, (int) spec.maximumBlockSize);
    side_chain.clear();
    sample_rate = spec.sampleRate;
    max_block = (int) spec.maximumBlockSize;
}

void SimpleCompressor::reset()
{
    gain_computer.reset_state();
    look_ahead.clear();
    delay_line.reset();
}

// Both parts have to get the same time: the ramp delays the gain by as much as the line delays the
// audio.
void SimpleCompressor::set_look_ahead (float seconds)
{
    look_ahead.set_delay (seconds);
    delay_line.set_delay_time (seconds);
}

// Splits the block because the side chain and the rings are sized for max_block samples at a time.
void SimpleCompressor::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (context.isBypassed || max_block <= 0)
        return;
    const auto& block = context.getOutputBlock();
    const auto total = block.getNumSamples();
    for (size_t done = 0; done < total; done += (size_t) max_block)
        process_chunk (block.getSubBlock (done, std::min ((size_t) max_block, total - done)));
}

void SimpleCompressor::process_chunk (juce::dsp::AudioBlock<float> block) noexcept
{
    const int n = (int) block.getNumSamples();
    const int channels = (int) block.getNumChannels();
    if (channels == 0)
        return;
    float* level = side_chain.getWritePointer (0);
    float* gain = side_chain.getWritePointer (1);

    const float* first = block.getChannelPointer (0);
    for (int i = 0; i < n; ++i)
        level[i] = std::abs (first[i]);
    // The larger magnitude of the channels drives one gain for all of them, which keeps their
    // balance. The gain row serves as scratch space here until the computer fills it.
    for (int c = 1; c < channels; ++c)
    {
        const float* other = block.getChannelPointer ((size_t) c);
        for (int i = 0; i < n; ++i)
        {
            gain[i] = std::abs (other[i]);
            level[i] = std::max (level[i], gain[i]);
        }
    }

    gain_computer.process (level, gain, n);
    // The levels are taken before this line, which replaces the block with its delayed version.
    delay_line.process (juce::dsp::ProcessContextReplacing<float> (block));

    look_ahead.push (gain, n);
    look_ahead.process();
    look_ahead.read (gain, n);

    const float makeup = gain_computer.get_makeup();
    const float makeup_gain = db_to_gain (makeup);
    // No reduction is the common case and needs no exponential; otherwise reduction and make-up
    // are added in dB.
    for (int i = 0; i < n; ++i)
        gain[i] = gain[i] == 0.0f ? makeup_gain : db_to_gain (gain[i] + makeup);

    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::multiply (block.getChannelPointer ((size_t) c), gain, n);
}

// An attack of 0 makes the reduction follow a peak within the same sample, so no look-ahead is set
// here. The make-up of -0.2 dB scales the result by about 0.977.
SimpleLimiter::SimpleLimiter()
{
    auto& computer = get_gain_computer();
    computer.set_attack (0.0f);
    computer.set_release (0.01f);
    computer.set_knee (12.0f);
    computer.set_threshold (0.0f);
    computer.set_ratio (1000.0f);
    computer.set_makeup (-0.2f);
}

//==============================================================================
TheOut::TheOut (const ParamRegistry& registry)
    : TheOut (find_param (registry, "master_gain"), find_param (registry, "minus_6db"),
              find_param (registry, "limiter_on"))
{
}

// The stages capture raw pointers to the gainers and the limiter. These have to be declared ahead
// of the stages, since members are built in declaration order, and must remain the same objects.
TheOut::TheOut (std::shared_ptr<PluginParam> master_gain_, std::shared_ptr<PluginParam> minus_6db_,
                std::shared_ptr<PluginParam> limiter_on_)
    : left_meter (std::make_shared<PeakMeter> (0.03f)),
      right_meter (std::make_shared<PeakMeter> (0.03f)),
      master_gain (std::move (master_gain_)),
      minus_6db (std::move (minus_6db_)),
      limiter_on (std::move (limiter_on_)),
      pre_gainer (std::make_shared<Gainer> (0.5f)),
      post_gainer (std::make_shared<Gainer> (0.5f)),
      limiter (std::make_shared<SimpleLimiter>()),
      pre_stage ([g = pre_gainer.get()] (float* l, float* r, int n) { g->process (l, r, n); }),
      post_stage ([g = post_gainer.get()] (float* l, float* r, int n) { g->process (l, r, n); }),
      limiter_stage ([lim = limiter.get()] (float* l, float* r, int n)
                     {
                         float* channels[] = { l, r };
                         juce::dsp::AudioBlock<float> block (channels, 2, (size_t) n);
                         lim->process (juce::dsp::ProcessContextReplacing<float> (block));
                     })
{
}

void TheOut::prepare (double rate)
{
    left_meter->set_sample_rate (rate);
    right_meter->set_sample_rate (rate);
    gain_ramp.reset (ramp_steps (0.02f, rate));
    // Two channels and the crossfade's chunk size, matching the block that the limiter stage
    // builds.
    limiter->prepare ({ rate, (juce::uint32) CrossfadeStage::max_block, 2 });
    sample_rate = rate;
    pre_stage.set_sample_rate (rate);
    post_stage.set_sample_rate (rate);
    limiter_stage.set_sample_rate (rate);
}

// The soft ceiling: unchanged within +-1, the cubic knee (1 - a/3) a^2 + 1/3
// between 1 and 2 (slope 1 at 1, 0 at 2), 5/3 beyond; NaN gives 0. The knee
// is written as a - t^3/3 with t = a - 1 clamped to 0..1, the same curve
// without branches.
float TheOut::Ceiling::apply (float x) const noexcept
{
    // NaN is the one value unequal to itself.
    x = x == x ? x : 0.0f;
    const float a = std::abs (x);
    const float t = std::min (std::max (a - knee_start, 0.0f), knee_width);
    // With the knee from 1 to 2, an x of 1.5 has t = 0.5 and gives 1.5 - 0.125 / 3 = 1.458, and an
    // x of -3 gives -(2 - 1/3) = -1.667.
    return std::copysign (std::min (a, knee_end) - t * t * t * cubic, x);
}

void TheOut::apply_gain_and_ceiling (StereoBuffer& buffer, int n) noexcept
{
    // The ramp's values first, so that the per-sample loop is one vector loop.
    alignas (16) float gains[CrossfadeStage::max_block];
    const Ceiling curve = ceiling;
    bool clipped = false;
    for (int done = 0; done < n; done += CrossfadeStage::max_block)
    {
        const int count = std::min (CrossfadeStage::max_block, n - done);
        render_ramp (gain_ramp, gains, count);

        float* left = buffer.left.data + done;
        float* right = buffer.right.data + done;
        int over = 0;
        int i = 0;
#if VLMK_SIMD_SSE
        // The gain four samples at a time. Within +-1 the ceiling gives x
        // itself (t is 0, so x's magnitude and sign come back), so only a
        // sub-block with a larger magnitude or a NaN runs it.
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 one = _mm_set1_ps (1.0f);
        __m128 outside = _mm_setzero_ps();
        for (; i + 4 <= count; i += 4)
        {
            const __m128 g = _mm_load_ps (gains + i);
            const __m128 l = _mm_mul_ps (_mm_loadu_ps (left + i), g);
            const __m128 r = _mm_mul_ps (_mm_loadu_ps (right + i), g);
            // "Not less or equal" is also true for NaN, which a plain "greater" would miss.
            outside = _mm_or_ps (outside, _mm_cmpnle_ps (_mm_and_ps (l, magnitude), one));
            outside = _mm_or_ps (outside, _mm_cmpnle_ps (_mm_and_ps (r, magnitude), one));
            _mm_storeu_ps (left + i, l);
            _mm_storeu_ps (right + i, r);
        }
        // The samples already carry their gain here, so this pass applies only the curve, and only
        // to the i samples handled in fours.
        if (_mm_movemask_ps (outside) != 0 || ! curve.is_identity_within_one())
            for (int k = 0; k < i; ++k)
            {
                const float l = left[k];
                const float r = right[k];
                // Clipping is judged before the curve. A NaN is turned into 0 but does not count
                // as clipping.
                over |= (int) (std::abs (l) > 1.0f) | (int) (std::abs (r) > 1.0f);
                left[k] = curve.apply (l);
                right[k] = curve.apply (r);
            }
#endif
        for (; i < count; ++i)
        {
            const float l = left[i] * gains[i];
            const float r = right[i] * gains[i];
            over |= (int) (std::abs (l) > 1.0f) | (int) (std::abs (r) > 1.0f);
            left[i] = curve.apply (l);
            right[i] = curve.apply (r);
        }
        clipped = clipped || over != 0;
    }
    // The counter holds the samples processed since the last block that clipped.
    if (clipped)
        clip_counter.store (0, std::memory_order_relaxed);
    else
        clip_counter.store (clip_counter.load (std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

void TheOut::process (StereoBuffer& buffer, int n) noexcept
{
    if (n <= 0)
        return;
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    const bool limit = limiter_on != nullptr && limiter_on->is_on();
    const bool minus = minus_6db != nullptr && minus_6db->is_on();

    // The half gain acts in one of two places: ahead of the ceiling without the limiter, behind
    // the limiter with it. Switching the limiter moves it by crossfading both stages.
    pre_stage.set_on (minus && ! limit);
    pre_stage.process (left, right, n);

    // The limiter has not run yet in this call, so this is the reduction of its previous run. The
    // switch is tested as well because that value stays behind when the limiter goes off.
    if (limit && limiter->get_gain_computer().get_max_gain_reduction() < -0.01f)
        limit_counter.store (0, std::memory_order_relaxed);
    else
        limit_counter.store (limit_counter.load (std::memory_order_relaxed) + n, std::memory_order_relaxed);

    const float db = master_gain != nullptr ? master_gain->get_value() : 0.0f;
    // The exponential is computed only when the setting changes; the ramp then smooths the step.
    if (db != gain_db)
    {
        gain_db = db;
        gain_target = db_to_gain (db);
    }
    gain_ramp.setTargetValue (gain_target);
    apply_gain_and_ceiling (buffer, n);

    // The ceiling comes first, so the limiter sees magnitudes of at most 5/3, about 4.4 dB.
    limiter_stage.set_on (limit);
    limiter_stage.process (left, right, n);
    post_stage.set_on (limit && minus);
    post_stage.process (left, right, n);

    // Runs ahead of the meters so that they measure the samples that leave this stage.
    sanitize_channel (buffer.left, n);
    sanitize_channel (buffer.right, n);
    left_meter->process (left, n);
    right_meter->process (right, n);
}

// Clipping outranks limiting when both happened within the last indicator_window samples.
int TheOut::get_indicator_state() const noexcept
{
    if (clip_counter.load (std::memory_order_relaxed) < indicator_window)
        return 2;
    if (limit_counter.load (std::memory_order_relaxed) < indicator_window)
        return 1;
    return 0;
}

} // namespace vlmk
