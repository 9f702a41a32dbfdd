#pragma once
// IFx: a stereo effect engine that turns its input into a 100 % wet output.
// FxHolder: what an effect block's audio slots talk to. It copies parameter
// values into the engine once per sub-block, fades the effect in and out with
// the power switch, mixes the wet signal with the dry input, stops running the
// engine once input and wet signal have been silent for longer than the
// effect's tail, and performs resets that other threads request.
//
// A reset clears the engine's long lines a share at a time (LineEraser,
// at most clear_bytes_per_second of audio time), so that no sub-block pays
// for tens of megabytes at once, and loads the engine's memory back in one
// sub-block after. While a requested reset clears, the engine does not run
// and the output is the dry input; the wet part then fades in over 10 ms.
// An engine that has not run since its last clear is not cleared again.
// A non-finite output sample zeroes the sub-block and resets the engine.
//
//     auto engine = std::make_shared<Chorus>();                  // message thread
//     auto holder = std::make_shared<FxHolder> (engine);
//     holder->get_connections().add_connection (&holder->get_params().mix, wet_param);
//     holder->get_connections().add_connection (&holder->get_params().on, power_param);
//     holder->set_tail_seconds (2.0);
//     holder->set_silence_gate (1e-7f);
//     holder->prepare (48000.0);                                 // sample-rate change
//     holder->process_in_place (buffer, n);                      // audio thread, n <= 32
//
// The holder never processes more than 32 samples per call (its wet buffer's
// size). request_reset may be called from any thread; everything else is
// written by the audio thread while processing, or before the block takes
// part in processing (connections, configuration) and by prepare.

#include "dsp/param_ramp.h"
#include "dsp/stereo_buffer.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace vlmk {

class PluginParam;

// An output gain in dB as a factor: 10^(dB / 20) above -100 dB, else 0.
float gain_from_db (float db) noexcept;

// Whether none of the n samples is infinite or NaN.
bool all_finite (const float* x, int n) noexcept;

// A stretch of an engine's memory that its reset fills with zero bytes.
struct ClearSpan
{
    void* data = nullptr;
    std::size_t bytes = 0;
};

class IFx
{
public:
    virtual ~IFx() = default;
    // n samples of wet signal into `out`; `in` and `out` may be one buffer.
    virtual void process (StereoBuffer& in, StereoBuffer& out, int n) = 0;
    // Sizes delay lines, coefficients and ramps for the rate.
    virtual void prepare (double sample_rate) = 0;
    // Clears delay lines, filter states and ramps.
    virtual void reset() = 0;
    // reset() in two parts: the long lines, as spans that stay valid until
    // the next prepare (message thread), and everything else. An engine
    // without long lines keeps both defaults.
    virtual void collect_lines (std::vector<ClearSpan>& /*spans*/) const {}
    virtual void reset_except_lines() { reset(); }
    // Loads the memory the next process call reads and writes, so that the
    // first call after a clear does not wait for it (audio thread, while the
    // engine does not run); changes no result.
    virtual void warm_up() noexcept {}
};

// Clears a list of spans a budget of bytes at a time (audio thread); the
// list is collected on the message thread.
class LineEraser
{
public:
    template <typename Engine>
    void collect (const Engine& engine)
    {
        spans.clear();
        engine.collect_lines (spans);
        total = 0;
        for (const auto& s : spans)
            total += s.bytes;
        index = spans.size();
        offset = 0;
    }
    // The next steps clear every span from the first.
    void start() noexcept
    {
        index = 0;
        offset = 0;
    }
    bool busy() const noexcept { return index < spans.size(); }
    // Clears up to `budget` bytes (at least one byte); true once all is clear.
    bool step (std::size_t budget) noexcept;
    // All of it at once.
    void clear_all() noexcept;
    std::size_t total_bytes() const noexcept { return total; }

private:
    std::vector<ClearSpan> spans;
    std::size_t total = 0;
    std::size_t index = 0;
    std::size_t offset = 0;
};

// Copies parameters' plain modulated values into floats, in the order the
// connections were added. Complete before processing starts.
class ConnectionGroup
{
public:
    // A null address (or a null parameter) adds nothing.
    void add_connection (float* address, std::shared_ptr<PluginParam> param);
    void run_all() const noexcept;
    int size() const noexcept { return (int) connections.size(); }

private:
    struct Connection
    {
        float* address;
        std::shared_ptr<PluginParam> param;
    };
    std::vector<Connection> connections;
};

class FxHolder
{
public:
    static constexpr int max_block = 32;
    // The clearing speed, in bytes per second of audio.
    static constexpr double clear_bytes_per_second = 1.0e9;
    // Bytes a sub-block of n samples may clear at the rate.
    static std::size_t clear_budget (int n, double sample_rate) noexcept;

    struct HolderParams
    {
        float gain_db = 0.0f;            // at or below -100 dB the gain is 0
        float mix = 0.0f;                // wet proportion 0..1
        float on = 1.0f;                 // on when at least 0.5
        bool skip_when_silent = false;
        double tail_seconds = 2.0;
        int input_silent_samples = 100000;
        int wet_silent_samples = 100000;
        int tail_samples = 100000;
        bool gate_on = false;
        float gate_threshold = 1e-7f;
        LinearRamp on_ramp;              // floor(rate) steps
        LinearRamp gain_ramp;            // 10 ms
        LinearRamp mix_ramp;             // 10 ms
        LinearRamp resume_ramp;          // 10 ms, the wet part after a clear
    };

    explicit FxHolder (std::shared_ptr<IFx> engine);

    void set_tail_seconds (double seconds);
    void update_tail_samples();
    void set_silence_gate (float threshold);
    // Any thread: the audio thread resets the engine at its next process call.
    void request_reset() noexcept { reset_requested.store (true); }

    // Does nothing when the rate is the stored one.
    void prepare (double sample_rate);
    // n <= 32; `in` and `out` may be one buffer. When the engine is not run,
    // the first n wet samples are cleared, so stale or non-finite wet samples
    // never reach the output; a non-finite output sample silences the
    // sub-block and starts a clear.
    void process (StereoBuffer& in, StereoBuffer& wet, StereoBuffer& out, int n) noexcept;
    void process_in_place (StereoBuffer& buffer, int n) noexcept;

    IFx& get_engine() const noexcept { return *engine; }
    const std::shared_ptr<IFx>& get_engine_ptr() const noexcept { return engine; }
    ConnectionGroup& get_connections() noexcept { return *connections; }
    HolderParams& get_params() noexcept { return *params; }
    const std::shared_ptr<HolderParams>& get_params_ptr() const noexcept { return params; }
    StereoBuffer& get_wet_buffer() noexcept { return *wet_buffer; }
    double get_sample_rate() const noexcept { return sample_rate; }
    // Whether the engine has not run since its lines were last cleared.
    bool is_engine_idle() const noexcept { return engine_idle; }
    bool is_reset_requested() const noexcept { return reset_requested.load(); }
    // Whether a clear keeps the engine from running: its lines are being
    // cleared, or its memory is loaded back in the next sub-block.
    bool is_clearing() const noexcept { return eraser.busy() || warm_up_pending; }
    std::size_t line_bytes() const noexcept { return eraser.total_bytes(); }

private:
    static float on_target (float on) noexcept { return on >= 0.5f ? 1.0f : 0.0f; }
    // Resets what is small at once and starts clearing the lines; nothing
    // when the engine has not run since it was last cleared.
    void start_clear (bool dry_meanwhile) noexcept;

    std::shared_ptr<IFx> engine;
    std::shared_ptr<ConnectionGroup> connections;
    double sample_rate = -1.0;
    std::shared_ptr<StereoBuffer> wet_buffer;
    std::atomic<bool> reset_requested { false };
    bool engine_idle = true;
    LineEraser eraser;
    bool warm_up_pending = false;
    std::shared_ptr<HolderParams> params;

    JUCE_DECLARE_NON_COPYABLE (FxHolder)
};

} // namespace vlmk
