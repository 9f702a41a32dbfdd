#pragma once
// Diffusion from delay-modulated Schroeder allpass stages.
//
// ModulatedAllpass: one stage, a power-of-two ring read at a fractional delay
// that a slow sine LFO sweeps around the middle of the ring (not around the
// nominal delay). AllpassChain: a mono signal through a few stages whose LFO
// rates, depths and start phases come from a seeded 48-bit generator, so two
// chains with one seed behave identically. StereoDiffuser: a left and a right
// chain, the right seeded `right_seed_offset` higher.
//
//     StereoDiffuser sweet (2, 50.0f, 27893172);   // message thread
//     sweet.prepare (48000.0);                     // sample-rate change
//     sweet.set_params (0.25f, depth, -0.25f);     // audio thread, per sub-block
//     sweet.process (left, right, n);
//
// The LFO and the rate and depth ramps move once per block (n + 1 ramp steps);
// the delay ramp moves per sample, so the read position glides linearly
// between block-rate LFO points. Only prepare and reserve allocate, prepare
// not within the rate reserved.

#include "dsp/param_ramp.h"
#include "dsp/primitives/circular_buffer.h"

#include <memory>
#include <vector>

namespace vlmk {

class ModulatedAllpass
{
public:
    // Blocks up to this length run their samples side by side.
    static constexpr int max_block = 64;

    explicit ModulatedAllpass (float delay_ms);

    void prepare (double sample_rate);
    // Message thread: room for prepare up to this rate without allocating,
    // taking memory only once in use; make_resident makes what prepare at a
    // rate uses resident beforehand, while the audio thread may run.
    void reserve (double highest_rate);
    void make_resident (double sample_rate) noexcept;
    void reset() noexcept;
    void process (float* data, int n) noexcept;

    float feedback = 0.0f;
    float target_rate = 0.0f;     // Hz
    float target_depth = 0.0f;    // 0..1 of the sweep range
    double start_phase = 0.0;     // turns; where reset puts the LFO

    int get_size() const noexcept { return ring.size; }
    const CircularBuffer& get_ring() const noexcept { return ring; }
    double get_phase() const noexcept { return phase; }

private:
    friend class AllpassChain;
    // process() in steps, so that a chain can run two stages' delay ramps
    // side by side: the block's controls, the delays of a block of at most
    // max_block samples from a copy of the delay ramp, then the samples
    // (vd null: none planned).
    void start_block (int n) noexcept;
    static void fill_delays (LinearRamp& ramp, float* vd, int n) noexcept;
    void finish_block (float* data, int n, const float* vd, const LinearRamp& ramp) noexcept;
    int ring_length (double rate) const noexcept;

    CircularBuffer ring;
    bool ring_written = false;
    float delay_value = 0.0f;
    float delay_fraction = 0.0f;
    int delay_whole = 0;
    double sample_rate = -1.0;
    float delay_ms;
    double phase = 0.0;
    double increment = 0.0;
    float cached_rate = 0.0f;
    ParamRamp rate_ramp { 0.02f };
    ParamRamp depth_ramp { 0.1f };
    ParamRamp delay_ramp { 0.02f };
};

class AllpassChain
{
public:
    // stage_count <= 0 builds a chain that passes audio through.
    AllpassChain (int stage_count, float delay_ms, int seed);

    void prepare (double sample_rate);
    // The stages' reserve and make_resident.
    void reserve (double highest_rate);
    void make_resident (double sample_rate) noexcept;
    void reset() noexcept;
    // Nothing happens when all three equal the values last applied.
    void set_params (float rate_hz, float depth, float feedback) noexcept;
    void process (float* data, int n) noexcept;
    // left.process (left_data, n) and right.process (right_data, n), with
    // the delay ramps of two chains of two stages all side by side.
    static void process_pair (AllpassChain& left, float* left_data, AllpassChain& right, float* right_data,
                              int n) noexcept;

    int get_num_stages() const noexcept { return (int) stages.size(); }
    const ModulatedAllpass& get_stage (int i) const noexcept { return *stages[(size_t) i]; }
    float get_depth_factor (int i) const noexcept { return depth_factors[(size_t) i]; }
    float get_rate_factor (int i) const noexcept { return rate_factors[(size_t) i]; }

private:
    std::vector<std::shared_ptr<ModulatedAllpass>> stages;
    std::vector<float> depth_factors;
    std::vector<float> rate_factors;
    float applied_feedback = -1.0f;
    float applied_rate = -1.0f;
    float applied_depth = -1.0f;
};

class StereoDiffuser
{
public:
    static constexpr int right_seed_offset = 247126;

    StereoDiffuser (int stage_count, float delay_ms, int seed);

    void prepare (double sample_rate);
    // The chains' reserve and make_resident.
    void reserve (double highest_rate);
    void make_resident (double sample_rate) noexcept;
    void reset() noexcept;
    void set_params (float rate_hz, float depth, float feedback) noexcept;
    void process (float* left, float* right, int n) noexcept;

    const AllpassChain& get_left() const noexcept { return left_chain; }
    const AllpassChain& get_right() const noexcept { return right_chain; }

private:
    AllpassChain left_chain;
    AllpassChain right_chain;
};

} // namespace vlmk
