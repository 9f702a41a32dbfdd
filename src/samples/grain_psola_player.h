#pragma once
// Grain4PsolaPlayer: plays the grain source of a playable sample in one voice.
//
// Modes (the oscillator's mode choice): 0 "WAVE" PSOLA grains between the
// pitch marks around the scan position; 1 "SOFT" the phase vocoder;
// 2 "GRAIN" symmetric grains one (lifted) median period long; 3 "FLAT"
// grains between the marks whose halves all last one median period. Grains
// are cycle-long, triangle-windowed, overlapped by half, read from the four
// layer signals of two neighbouring partial-limit levels at the octave table
// that suits the note. The result is DC-blocked and mixed with an all-pass
// diffusion of itself.
//
//     Grain4PsolaPlayer player;                 // message thread (allocates)
//     player.set_sample_rate (48000.0);
//     player.start (view, 0.0f, 220.0f, 0.3f, 0.2f, 0.5f, 0);   // audio thread
//     player.set_params (0.3f, 0.0f, 0.2f);                    // per block
//     player.render (out, n, 220.0f, 0.5f);
//
// The player does not own its source: the voice's oscillator keeps the
// playable sample (and with it every table here) alive while it plays, so no
// reference is dropped on the audio thread. Nothing allocates after
// construction: the grain list has a fixed capacity and drops spawns when
// full (counted), and a median period of 0 never enters the factor loop.

#include "samples/mono_sample.h"
#include "samples/psola_index.h"
#include "samples/pv4_player.h"
#include "samples/wt4_player.h"

#include "dsp/effects/allpass_chain.h"
#include "dsp/primitives/biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace vlmk {

// What the grain player reads of a grain source: per partial-limit level
// (8) the octave sets of the four layers, the PSOLA index, the phase-vocoder
// source, and the source's rate and pitch. Plain pointers into data the
// caller keeps alive.
struct GrainSourceView
{
    static constexpr int num_levels = 8;
    static constexpr int num_layers = 4;

    std::array<std::array<const MultiMonoSample*, num_layers>, num_levels> levels {};
    const PsolaIndex* psola_index = nullptr;
    const Pv4Src* pv_source = nullptr;
    double sample_rate = -1.0;
    double base_pitch = -1.0;

    // Every level and layer present with at least one table, and an index.
    bool is_playable() const noexcept;

    // From any source with the fields levels (8 × 4 shared MultiMonoSample),
    // psola_index, pv_source, sample_rate and base_pitch.
    template <typename Source>
    static GrainSourceView of (const Source& source)
    {
        GrainSourceView v;
        for (size_t k = 0; k < (size_t) num_levels && k < (size_t) source.levels.size(); ++k)
            for (size_t l = 0; l < (size_t) num_layers && l < (size_t) source.levels[k].size(); ++l)
                v.levels[k][l] = source.levels[k][l].get();
        v.psola_index = source.psola_index.get();
        v.pv_source = source.pv_source.get();
        v.sample_rate = source.sample_rate;
        v.base_pitch = source.base_pitch;
        return v;
    }
};

class Grain4PsolaPlayer
{
public:
    enum Mode { wave = 0, soft = 1, grain = 2, flat = 3 };

    static constexpr int max_grains = 64;
    static constexpr int chunk = 32;
    // grain_factor lifts the median period to at least this many samples.
    static constexpr float min_grain_period = 768.0f;
    // The diffusion: two seeded allpass stages of 50 ms, a slow shallow sweep
    // and a little negative feedback.
    static constexpr int diffuser_stages = 2;
    static constexpr float diffuser_delay_ms = 50.0f;
    static constexpr int diffuser_seed = 2763812;
    static constexpr float diffuser_rate_hz = 0.25f;
    static constexpr float diffuser_depth = 0.1f;
    static constexpr float diffuser_feedback = -0.25f;

    struct Grain
    {
        float t = -2.0f;
        float rise_step = 0.0f;
        float fall_step = 0.0f;
        double read_pos = 0.0;
        double rise_speed = 0.0;
        double fall_speed = 0.0;
    };

    Grain4PsolaPlayer();

    // Sizes the diffusion for the rate: allocates only for a rate above any
    // reserved or set before, so a switch within reserve_rate() is safe on
    // the audio thread.
    void set_sample_rate (double rate);
    // Message thread: room for the diffusion up to this rate, taking memory
    // only for the rates in use; make_rate_resident makes the memory of a
    // rate resident beforehand (while the audio thread may run), so that a
    // switch to it faults no pages in.
    void reserve_rate (double highest_rate);
    void make_rate_resident (double rate) noexcept { diffuser.make_resident (rate); }
    // A source that is not playable (see GrainSourceView) plays silence in
    // the grain modes.
    void start (const GrainSourceView& source, float level_position, float frequency, float position,
                float smooth, float weight_position, int mode) noexcept;
    void set_params (float position, float level_position, float smooth) noexcept;
    void render (float* out, int n, float frequency, float weight_position) noexcept;

    int get_mode() const noexcept { return mode; }
    int get_octave() const noexcept { return octave; }
    float get_grain_factor() const noexcept { return grain_factor; }
    int get_grain_count() const noexcept { return grain_count; }
    int get_table_length() const noexcept { return table_length; }
    // Spawns dropped because the grain list was full.
    juce::uint64 get_dropped_grains() const noexcept { return dropped_grains.load (std::memory_order_relaxed); }
    const DcBlocker& get_dc_blocker() const noexcept { return dc_blocker; }

    // 1, or the power of two that lifts the median period to min_grain_period;
    // 1 for a period that is not positive or not finite.
    static float grain_factor_for (float median_period) noexcept;

private:
    void spawn (float offset, float frequency, bool first) noexcept;
    float read_layers (double x, const std::array<float, 4>& w) const noexcept;
    void render_grains (float* out, int n) noexcept;
    void post_stage (float* out, int n) noexcept;
    void diffuse (float* block, int n) noexcept;

    double sample_rate = -1.0;
    Pv4Player pv_player;
    GrainSourceView source;
    std::array<Grain, max_grains> grains {};
    int grain_count = -1;
    float position = 0.0f;
    int table_length = -1;
    int mode = 0;
    float grain_factor = 1.0f;
    float smooth = 0.0f;
    int warmup = 0;
    int warmup_left = 0;
    AllpassChain diffuser { diffuser_stages, diffuser_delay_ms, diffuser_seed };
    juce::SmoothedValue<float> mix;
    juce::SmoothedValue<float> gain_position;
    std::array<float, chunk> dry {};
    juce::SmoothedValue<float> fade_in;
    int octave = -1;
    std::array<std::array<const MonoSample*, GrainSourceView::num_levels>, 4> layer_tables {};
    std::array<const float*, 8> table_ptrs {};
    TableCrossfade crossfade;
    float weight_a = 1.0f;
    float weight_b = 0.0f;
    DcBlocker dc_blocker;
    juce::SmoothedValue<float> weight_position;
    bool first_params = true;
    bool first_render = true;
    float current_frequency = 0.0f;
    std::atomic<juce::uint64> dropped_grains { 0 };

    JUCE_DECLARE_NON_COPYABLE (Grain4PsolaPlayer)
};

} // namespace vlmk
