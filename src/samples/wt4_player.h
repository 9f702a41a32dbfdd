#pragma once
// Wt4Player: plays a Wt4Sample in one voice as a re-synthesised wavetable.
//
// It mixes two neighbouring partial-limit levels of the sample (gliding
// through the eight levels one pair at a time), weights the four layers by
// their envelopes at a scan position and by the layer-weight curve, and
// picks each level's band-limited table from the playback speed (with
// hysteresis) so that partials do not alias.
//
//     Wt4Player player;
//     player.set_sample_rate (rate);                       // before use
//     player.start (sample, level_position, note_hz);     // note start, audio thread
//     player.set_params (scan, level, weight, blend);      // once per block
//     player.render (out, n, note_hz);                     // n mono samples
//
// Audio thread only; nothing allocates. The player holds the sample (and so
// everything it reads) until the next start.

#include "dsp/param_ramp.h"
#include "samples/wt4_sample.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace vlmk {

// The layer-weight curve: the layers fade in one after another over the
// first half (0 is silence, 0.5 all four at 1) and out in the same order
// over the second.
Wt4Gains iris_layer_weights (float position) noexcept;

// Four linear ramps side by side that share their length and jump flag
// (as four ParamRamps would), taking a new target every sample.
struct GainRamp4
{
    Wt4Gains current {}, target {}, step {};
    std::array<int, 4> countdown {};
    int steps = 0;
    float inverse_steps = 0.0f;
    bool jump = true;

    void size_for (double rate, float seconds) noexcept;
    Wt4Gains next (const Wt4Gains& targets) noexcept;
};

// The per-voice envelope and layer-weight state.
struct LayerGainReader
{
    ParamRamp scan { 0.01f };
    ParamRamp weight_position { 0.01f };
    const Wt4Env* envelope = nullptr;
    GainRamp4 layer_gain;

    void arm() noexcept;
    // The gains of the four layers for the next output sample.
    Wt4Gains next() noexcept
    {
        // Settled, the ramps give their targets and the same layer weights
        // leave the gain ramps where they are.
        if (at_rest && is_settled() && inputs() == rest_inputs)
            return layer_gain.current;
        return read();
    }
    // next() into g; true when the gains are settled after it.
    bool next (Wt4Gains& g) noexcept
    {
        if (at_rest && is_settled() && inputs() == rest_inputs)
        {
            g = layer_gain.current;
            return true;
        }
        g = read();
        return at_rest;
    }
    // True when next() would give the same gains again: nothing is ramping.
    bool is_settled() const noexcept
    {
        const auto& c = layer_gain.countdown;
        return ! layer_gain.jump && ! scan.isSmoothing() && ! weight_position.isSmoothing()
               && (c[0] | c[1] | c[2] | c[3]) == 0;
    }
    // Drops the remembered read (a new ramp length).
    void forget() noexcept { at_rest = false; }

private:
    // The inputs of the last read that left everything settled: while they
    // stay the same (bit for bit), next() gives layer_gain.current again.
    struct Inputs
    {
        std::uint32_t scan = 0, weight = 0, blend = 0;
        const Wt4Env* envelope = nullptr;
        bool operator== (const Inputs& o) const noexcept
        {
            return scan == o.scan && weight == o.weight && blend == o.blend && envelope == o.envelope;
        }
    };
    static std::uint32_t bits (float v) noexcept
    {
        std::uint32_t u;
        std::memcpy (&u, &v, sizeof u);
        return u;
    }
    Inputs inputs() const noexcept
    {
        return { bits (scan.getTargetValue()), bits (weight_position.getTargetValue()),
                 envelope != nullptr ? bits (envelope->blend) : 0u, envelope };
    }
    Wt4Gains read() noexcept;
    Inputs rest_inputs;
    bool at_rest = false;
};

// The band-limited table level for a playback speed: level l serves speeds
// up to 2^l (its partials then stay below the Nyquist frequency of the rate
// it plays at) and is kept down to 0.375 * 2^l.
struct BandLevelChooser
{
    int count = 8;
    double source_rate = 0.0;
    double output_rate = 0.0;
    double pitch = 0.0;
    double lower = 0.375;
    double upper = 1.0;
    int level = 0;

    void choose (double speed) noexcept;
    // Chooses again only when the speed left the current band.
    void follow (double speed) noexcept;
};

// The glide through the eight partial-limit levels.
struct TableCrossfade
{
    int last = 7;
    int index_a = 0;
    int index_b = 0;
    float t_a = 0.0f;
    float t_b = 0.0f;
    ParamRamp position { 0.02f };

    void start (float level_position) noexcept;
    void set_target (float level) noexcept;
    // Weight of table A at crossfade value p.
    float weight_a (float p) const noexcept;

private:
    void set_pair (int a, int b) noexcept;
};

class Wt4Player
{
public:
    void set_sample_rate (double rate) noexcept;
    void start (std::shared_ptr<const Wt4Sample> sample, float level_position, float frequency) noexcept;
    void set_params (float scan_position, float level_position, float weight_position, float blend) noexcept;
    void render (float* out, int n, float frequency) noexcept;
    // Moves phase, gains and crossfade on as render (n, frequency) would,
    // without the output: for a note whose sample reads as silence.
    void skip (int n, float frequency) noexcept;

    // Table samples per output sample at this frequency.
    double speed_for (float frequency) const noexcept;

    const BandLevelChooser& get_band() const noexcept { return band; }
    const TableCrossfade& get_crossfade() const noexcept { return crossfade; }
    const LayerGainReader& get_gains() const noexcept { return gains; }
    const std::shared_ptr<const Wt4Sample>& get_sample() const noexcept { return sample; }

private:
    // The block's tables (null when nothing plays), speed and crossfade.
    struct BlockSetup
    {
        const Wt4* a = nullptr;
        const Wt4* b = nullptr;
        double speed = 0.0;
        float weight = 1.0f;
    };
    BlockSetup begin_block (int n, float frequency) noexcept;
    // taps: 4 or 6 table samples per output sample.
    template <int taps>
    void render_block (float* out, int n, const BlockSetup& setup) noexcept;
    // One chunk of up to 32 samples (the scalar form).
    template <int taps>
    void render_chunk (float* out, int m, const Wt4* a, const Wt4* b, double speed, float weight) noexcept;
    // What render_chunk does besides the output.
    void skip_chunk (int m, double speed) noexcept;
    void wrap_phase() noexcept;

    double sample_rate = -1.0;
    double phase = 0.0;
    std::shared_ptr<const Wt4Sample> sample;
    // The last block's speed and the frequency it is for.
    double speed = 0.0;
    std::uint32_t speed_frequency = 0;
    bool speed_known = false;
    // The last block's tables and the crossfade pair and band they are for,
    // and table A's weight at a crossfade value of that pair.
    struct Tables
    {
        int index_a = -1, index_b = -1, level = -1;
        const Wt4* a = nullptr;
        const Wt4* b = nullptr;
        std::uint32_t position = 0;
        float weight = 1.0f;
        bool weight_known = false;
    };
    Tables tables;
    LayerGainReader gains;
    int table_length = 0;
    int mask = 0;
    BandLevelChooser band;
    TableCrossfade crossfade;
    bool first_params = true;
};

} // namespace vlmk
