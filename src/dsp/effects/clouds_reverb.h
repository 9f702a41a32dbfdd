#pragma once
// The cloud reverb: CloudsChannel runs one diffuser, one input allpass chain
// (its output is the early signal) and up to twelve parallel feedback delay
// stages (their normalised sum is the late signal), configured in engine
// units through ids 0..28. CloudsFX::RevCtrler maps normalised values onto
// those ids for both channels alike and runs the two channels side by side
// (they never exchange signal). CloudsReverb is the IFx the reverb block's
// holder runs: four controls (early, lush, space, size) applied only when
// they change.
//
// Memory: the buffers follow the highest rate the engine was prepared for
// (at least 44100): about 25 MB per channel at 44.1 kHz and 55 MB at
// 192 kHz. Construction and prepare allocate and run on the message thread;
// processing allocates nothing and cuts long requests into chunks.

#include "dsp/effects/clouds_stages.h"
#include "dsp/effects/fx_holder.h"

#include <array>
#include <memory>

namespace vlmk {

class CloudsChannel
{
public:
    static constexpr int param_count = 29;
    static constexpr int stage_count = 12;

    CloudsChannel (int construction_rate, int channel_index, Lcg48& rng);

    void set_param (int id, double value);
    void set_param_and_update (int id, double value);
    double get_param (int id) const noexcept { return id >= 0 && id < param_count ? params[(std::size_t) id] : 0.0; }
    // Message thread: buffers for the rate, then every rate-dependent value.
    void set_sample_rate (int rate);
    void update_stages() noexcept;
    void reseed_stage_chains();
    // n <= clouds::max_block; the result is in output().
    void process (const double* in, int n) noexcept;
    const double* output() const noexcept { return out; }
    const double* early_output() const noexcept { return early; }
    void clear() noexcept;
    void collect_lines (std::vector<ClearSpan>& spans) const;
    void clear_except_lines() noexcept;
    // Loads what the next n samples read and write, the state included.
    void warm_up (int n) const noexcept;

    const CloudsDiffuser& get_diffuser() const noexcept { return diffuser; }
    const CloudsAllpassChain& get_input_chain() const noexcept { return input_chain; }
    const CloudsDelayStage& stage (int i) const noexcept { return stages[(std::size_t) i]; }
    const std::vector<double>& get_stage_table() const noexcept { return stage_table; }
    int get_active_stages() const noexcept { return active_stages; }
    int get_sample_rate() const noexcept { return sample_rate; }
    std::size_t memory_bytes() const noexcept;

private:
    void apply (int id, double v);
    void regenerate_stage_table();

    std::array<double, param_count> params {};
    int sample_rate;
    CloudsDiffuser diffuser;
    CloudsAllpassChain input_chain;
    std::vector<CloudsDelayStage> stages;
    double mix[clouds::max_block] = {};
    double out[clouds::max_block] = {};
    const double* early = mix;
    std::int32_t stage_table_seed = 0;
    std::int32_t stage_chain_seed_base = 0;
    int active_stages = stage_count;
    double early_level = 0.0;
    double late_level = 0.0;
    double stage_blend = 0.0;
    int channel_index;
    std::vector<double> stage_table;
};

namespace CloudsFX {

class RevCtrler
{
public:
    // The seed of the LFO start phases; tests pass a fixed one.
    explicit RevCtrler (std::int64_t phase_seed);

    double map_param (int id) const noexcept;
    void set_param_deferred (int id, double v);
    void set_param (int id, double v);
    void process (const float* in_left, const float* in_right, float* out_left, float* out_right, int n) noexcept;

    CloudsChannel& left() noexcept { return left_channel; }
    CloudsChannel& right() noexcept { return right_channel; }
    double get_normalised (int id) const noexcept { return normalised[(std::size_t) id]; }
    void set_normalised (int id, double v) noexcept { normalised[(std::size_t) id] = v; }

    int sample_rate = clouds::construction_rate;

private:
    // The start phases of every modulated delay: this engine's own numbers.
    Lcg48 rng;
    CloudsChannel left_channel;
    CloudsChannel right_channel;
    double in_left_block[clouds::max_block] = {};
    double in_right_block[clouds::max_block] = {};
    std::array<double, CloudsChannel::param_count> normalised {};
};

} // namespace CloudsFX

class CloudsReverb : public IFx
{
public:
    explicit CloudsReverb (std::int64_t phase_seed = Lcg48::fresh_seed());

    void process (StereoBuffer& in, StereoBuffer& out, int n) override;
    void prepare (double sample_rate) override;
    void reset() override;
    void collect_lines (std::vector<ClearSpan>& spans) const override;
    void reset_except_lines() override;
    void warm_up() noexcept override;

    CloudsFX::RevCtrler& get_controller() noexcept { return *controller; }
    double get_sample_rate() const noexcept { return sample_rate; }
    std::size_t memory_bytes() const noexcept;

    float early = 0.5f;
    float lush = 0.5f;
    float space = 0.5f;
    float size = 0.5f;

private:
    void apply_controls() noexcept;

    float applied_early = -1.0f;
    float applied_lush = -1.0f;
    float applied_space = -1.0f;
    float applied_size = -1.0f;
    double sample_rate = -1.0;
    std::unique_ptr<CloudsFX::RevCtrler> controller;
};

} // namespace vlmk
