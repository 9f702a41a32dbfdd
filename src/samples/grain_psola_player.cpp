/*
 * Plays a note as overlapping grains cut around pitch marks, or through the phase vocoder in soft
 * mode, and sends either through the same DC blocker and diffuser. start picks the octave and
 * tables and launches the first grain; each grain then launches the next as its window reaches the
 * peak, so the rise sets the grain spacing and with it the pitch. The sample rate has to be set
 * before start. The sample must outlive the note, since its tables are kept as plain pointers.
 */
#include "samples/grain_psola_player.h"

#include "dsp/param_ramp.h"

#include <cmath>

namespace vlmk {

namespace {

float clamp01 (float v) noexcept
{
    return v < 0.0f ? 0.0f : juce::jmin (1.0f, v);
}

void jump (juce::SmoothedValue<float>& s, float v) noexcept
{
    s.setCurrentAndTargetValue (v);
}

} // namespace

bool GrainSourceView::is_playable() const noexcept
{
    if (psola_index == nullptr)
        return false;
    for (const auto& level : levels)
        for (const auto* set : level)
            if (set == nullptr || set->tables.empty())
                return false;
    return true;
}

float Grain4PsolaPlayer::grain_factor_for (float median_period) noexcept
{
    float factor = 1.0f;
    // Doubling a period of 0 never reaches the minimum.
    if (! (median_period > 0.0f) || ! std::isfinite (median_period))
        return factor;
    // A median of 0.3 times the minimum grows to 0.6 and then 1.2 times it, which gives a factor
    // of 4.
    while (factor * median_period < min_grain_period)
        factor *= 2.0f;
    return factor;
}

Grain4PsolaPlayer::Grain4PsolaPlayer() = default;

void Grain4PsolaPlayer::set_sample_rate (double rate)
{
    sample_rate = rate;
    const int steps = ramp_steps (0.02f, rate);
    weight_position.reset (steps);
    mix.reset (steps);
    gain_position.reset (steps);
    crossfade.position.size_for (rate);
    diffuser.prepare (rate);
    diffuser.set_params (diffuser_rate_hz, diffuser_depth, diffuser_feedback);
    // 50 ms in samples: 2400 at 48 kHz.
    warmup = (int) (50.0 * rate / 1000.0);
    fade_in.reset (ramp_steps (0.5f, rate));
    pv_player.set_sample_rate (rate);
    dc_blocker.set_sample_rate (rate);
}

void Grain4PsolaPlayer::reserve_rate (double highest_rate)
{
    if (! (highest_rate > 0.0))
        return;
    diffuser.reserve (highest_rate);
}

void Grain4PsolaPlayer::start (const GrainSourceView& source_, float level_position, float frequency, float position_,
                               float smooth_, float weight_position_, int mode_) noexcept
{
    jump (weight_position, weight_position_);
    mode = mode_;
    source = source_;
    grain_count = 0;

    if (mode == soft)
    {
        const auto w = iris_layer_weights (weight_position_);
        pv_player.start (source.pv_source, source.sample_rate, source.base_pitch,
                         level_position, frequency, position_, w[0], w[1], w[2], w[3]);
    }
    else if (source.is_playable() && source.levels[0][0]->tables[0] != nullptr)
    {
        octave = source.levels[0][0]->level_for_frequency (frequency);
        table_length = std::numeric_limits<int>::max();
        for (size_t k = 0; k < GrainSourceView::num_levels; ++k)
            for (size_t l = 0; l < GrainSourceView::num_layers; ++l)
            {
                const auto& tables = source.levels[k][l]->tables;
                const auto* table = tables[(size_t) juce::jmin (octave, (int) tables.size() - 1)].get();
                layer_tables[l][k] = table;
                // Every table is read at the same index: the shortest one bounds it.
                table_length = table != nullptr ? juce::jmin (table_length, table->end_index + 1) : -1;
                // The break leaves only the inner loop, but the minimum keeps the length from
                // rising above zero again, so one missing or empty table makes the whole note
                // silent.
                if (table_length <= 0)
                    break;
            }
        grain_factor = grain_factor_for (source.psola_index->get_median_period());
        // Zero becomes -1 as well, because render tests for a negative length.
        if (table_length <= 0)
            table_length = -1;
    }
    else
    {
        table_length = -1;
    }

    if (mode != soft && table_length < 0)
    {
        for (auto& layer : layer_tables)
            layer.fill (nullptr);
        octave = -1;
        grain_factor = 1.0f;
    }

    crossfade.start (level_position);

    // Set before set_params runs, so that mix and gain jump to this note's values and do not glide
    // from the last note's.
    first_params = true;
    first_render = true;
    set_params (position_, level_position, smooth_);
    diffuser.reset();
    warmup_left = warmup;
    fade_in.setCurrentAndTargetValue (0.0f);
    fade_in.setTargetValue (1.0f);
    dc_blocker.reset();

    // spawn reads position, so it has to follow set_params. An offset just below 0 puts the first
    // grain at its peak: its first step carries it past 0, which launches the second grain.
    if (mode != soft && table_length > 0)
        spawn (-1e-16f, frequency, true);
}

void Grain4PsolaPlayer::set_params (float position_, float level_position, float smooth_) noexcept
{
    position = std::isfinite (position_) ? juce::jlimit (-1.0f, 1.0f, position_) : 0.0f;
    crossfade.set_target (level_position);
    smooth = clamp01 (smooth_);
    if (first_params)
    {
        jump (mix, smooth_);
        jump (gain_position, level_position);
        first_params = false;
    }
    else
    {
        mix.setTargetValue (smooth_);
        gain_position.setTargetValue (level_position);
    }
}

void Grain4PsolaPlayer::spawn (float offset, float frequency, bool first) noexcept
{
    if (grain_count >= max_grains)
    {
        dropped_grains.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    const auto around = source.psola_index->marks_at (position);
    // Dividing by v moves the marks from full-rate positions to those of the octave's table: at
    // octave 2, v is 4 and a mark at 4800 becomes 1200.
    const double v = std::ldexp (1.0, juce::jmax (0, octave));
    const double c = around[1] / v;
    double s = around[0] / v;
    double e = around[2] / v;
    const double median = source.psola_index->get_median_period();

    if (mode == grain || ! (s < c) || ! (c < e))
    {
        // Without a median period (fewer than two marks) grains take the
        // shortest lifted period, so they never collapse to zero length;
        // marks out of order are played as symmetric grains too.
        const double half = median > 0.0 ? median / v * grain_factor : (double) min_grain_period / v;
        s = c - half;
        e = c + half;
    }

    const auto* table = layer_tables[0][0];
    // Table samples to advance per output sample: with speed_rate equal to the output rate, 220 Hz
    // from a table pitched at 110 gives 2.
    const double r = table != nullptr && table->pitch > 0.0 && sample_rate > 0.0
                         ? (double) frequency * table->speed_rate / (table->pitch * sample_rate)
                         : 0.0;
    double rise_speed = r, fall_speed = r;
    if (mode == flat && median > 0.0)
    {
        // Scaling the speed by the mark distance cancels that distance in the step, so uneven
        // marks still give evenly spaced grains. With median 100, v 1, r 1 and a rise of 80
        // samples, the speed is 0.8 and the step 0.01: the rise takes 100 output samples, where
        // speed 1 would take 80.
        rise_speed = r * (c - s) * v / median;
        fall_speed = r * (e - c) * v / median;
    }

    auto& g = grains[(size_t) grain_count++];
    g.t = offset;
    g.rise_step = (float) (rise_speed / (c - s));
    g.fall_step = (float) (fall_speed / (e - c));
    // An offset of -0.99 is 1% into the rise, so reading begins 1% of the way from s to c.
    g.read_pos = first ? s : s + ((double) offset + 1.0) * (c - s);
    g.rise_speed = rise_speed;
    g.fall_speed = fall_speed;
}

float Grain4PsolaPlayer::read_layers (double x, const std::array<float, 4>& w) const noexcept
{
    const int length = table_length;
    const double fb = std::floor (x);
    auto b = (juce::int64) fb;
    const auto frac = (float) (x - fb);
    // Grains run at most a little past either end: a division only when far out.
    if (b >= length)
    {
        b -= length;
        if (b >= length)
            b %= length;
    }
    else if (b < 0)
    {
        b += length;
        // With a length of 1000, -2 becomes 998 by the addition alone. -2000 becomes -1000, whose
        // remainder 0 plus the length is 1000, one past the last index; the check below turns that
        // into 0.
        if (b < 0)
            b = b % length + length;
        if (b >= length)
            b = 0;
    }
    const auto i = (size_t) b;

    float a_sum = 0.0f, b_sum = 0.0f;
    for (size_t l = 0; l < 4; ++l)
    {
        const float* ta = table_ptrs[l];
        const float* tb = table_ptrs[4 + l];
        // i + 1 can equal table_length, so each table needs a readable sample after end_index.
        a_sum += w[l] * (ta[i] + frac * (ta[i + 1] - ta[i]));
        b_sum += w[l] * (tb[i] + frac * (tb[i + 1] - tb[i]));
    }
    return a_sum * weight_a + b_sum * weight_b;
}

void Grain4PsolaPlayer::render_grains (float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto w = iris_layer_weights (weight_position.getNextValue());
        // Fixed before the loop, so a grain launched in this pass is not stepped until the next
        // sample.
        const int existing = grain_count;
        for (int k = 0; k < existing; ++k)
        {
            auto& g = grains[(size_t) k];
            if (g.t < 0.0f)
            {
                g.read_pos += g.rise_speed;
                // With a step of 0.01 the first grain moves from 0 to 0.01 and launches the next
                // at -0.99; their window weights, 0.99 and 0.01, add up to 1.
                g.t += g.rise_step;
                // A step longer than the rise (marks closer than the read
                // speed) still starts the next grain inside its window.
                if (g.t >= 0.0f)
                    spawn (juce::jlimit (-1.0f, -1e-16f, g.t - 1.0f), current_frequency, false);
            }
            else
            {
                g.read_pos += g.fall_speed;
                g.t += g.fall_step;
                // -2 lies outside the window's range and marks a finished grain. Removal waits
                // until after the sum, so indices stay valid in this loop.
                if (g.t >= 1.0f)
                    g.t = -2.0f;
            }
        }

        float sum = 0.0f;
        for (int k = 0; k < grain_count; ++k)
        {
            const auto& g = grains[(size_t) k];
            if (g.t == -2.0f)
                continue;
            const float gain = 1.0f + 4.0f * gain_position.getNextValue();
            // The window position can step past the window's end: its weight stays in 0 .. 1.
            sum += gain * (1.0f - std::abs (juce::jlimit (-1.0f, 1.0f, g.t))) * read_layers (g.read_pos, w);
        }
        out[i] += sum;

        for (int k = 0; k < grain_count;)
        {
            // The last grain fills the gap, so k stays put and that grain is checked next. The
            // order of grains is not kept.
            if (grains[(size_t) k].t == -2.0f)
                grains[(size_t) k] = grains[(size_t) --grain_count];
            else
                ++k;
        }
        // A chain broken by a full list starts again rather than falling silent.
        if (grain_count == 0)
            spawn (-1e-16f, current_frequency, true);
    }
}

void Grain4PsolaPlayer::post_stage (float* out, int n) noexcept
{
    n = juce::jlimit (0, chunk, n);
    dc_blocker.process (out, n);
    std::copy (out, out + n, dry.begin());
    // The diffuser is fed the copy while out stays dry, so it has signal in it before it is heard.
    // fade_in is not advanced here, so its ramp starts with the first block after the warm-up.
    if (warmup_left > 0)
    {
        diffuse (dry.data(), n);
        warmup_left -= n;
        return;
    }
    diffuse (out, n);
    for (int i = 0; i < n; ++i)
    {
        // At es 0.5 the output is 0.5 dry plus 0.35 diffused; at 1 it is 0.7 of the diffused
        // signal alone.
        const float es = fade_in.getNextValue() * mix.getNextValue();
        out[i] = (1.0f - es) * dry[(size_t) i] + 0.7f * es * out[i];
    }
}

void Grain4PsolaPlayer::diffuse (float* block, int n) noexcept
{
    diffuser.process (block, n);
}

void Grain4PsolaPlayer::render (float* out, int n, float frequency, float weight_position_) noexcept
{
    if (mode != soft && table_length < 0)
    {
        juce::FloatVectorOperations::clear (out, n);
        return;
    }
    if (first_render)
    {
        jump (weight_position, weight_position_);
        first_render = false;
    }
    else
    {
        weight_position.setTargetValue (weight_position_);
    }
    current_frequency = frequency;

    if (mode != soft)
    {
        // render_grains adds to the buffer, so it has to start at zero.
        juce::FloatVectorOperations::clear (out, n);
        for (size_t l = 0; l < 4; ++l)
        {
            table_ptrs[l] = layer_tables[l][(size_t) crossfade.index_a]->data;
            table_ptrs[4 + l] = layer_tables[l][(size_t) crossfade.index_b]->data;
        }
        // One skip covers the whole call, so all its chunks mix the two levels with the same
        // weights.
        weight_a = crossfade.weight_a (crossfade.position.skip (n));
        weight_b = 1.0f - weight_a;
    }

    for (int done = 0; done < n; done += chunk)
    {
        const int m = juce::jmin (chunk, n - done);
        float* block = out + done;
        if (mode == soft)
        {
            const auto w = iris_layer_weights (weight_position.skip (m));
            const float level = crossfade.position.skip (m);
            pv_player.render (block, m, level, frequency, position, w[0], w[1], w[2], w[3]);
        }
        else
        {
            render_grains (block, m);
        }
        post_stage (block, m);
    }
}

} // namespace vlmk
