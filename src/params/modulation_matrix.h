#pragma once
// ModulationMatrix: every route of an instance compiled into flat arrays, and
// the slot through which the message thread publishes it to the audio thread.
//
// Built on the message thread from the modulated parameters' latest offset
// computers whenever routes change, then never changed. It holds the sources
// once each (in order of first use), and per destination its routes as
// (source index, depth) in route order. The audio side works in two steps
// per refresh:
//
//   1. every source is asked once for its values for all the voices of the
//      refresh (or its mono and display values), into a dense source x voice
//      array;
//   2. every destination sums its routes from that array for all those
//      voices side by side, each voice in route order (sum = 0; sum += value
//      * limit_depth (depth) — the operations and the order of
//      ModValueOffsetComputer, so the sums are the same bits), and stores the
//      offset and the modulated value each voice's sum gives.
//
// Order within a refresh: all sources are read before any destination is
// written. A source that itself reads a modulated parameter (an envelope
// time, an LFO rate, an LFO phase offset) therefore sees that parameter's
// value of the previous refresh, whatever the order of the parameters.
//
//     matrix.store (ModulationMatrix::build (modulated_params, voice_count));   // message thread
//     matrix.try_use ([&] (ModulationMatrix& m) { m.refresh_voices (voices, n); });   // audio thread
//
// A destination whose parameter got a computer after the build (its
// publication count moved on) is refreshed through its own computer until
// the next build. The count is looked at where the depths are read, so a
// computer published within a sub-block takes over from the next one.

#include "core/release_pool.h"
#include "params/param_range.h"
#include "params/plugin_param.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vlmk {

class ModValueSource;
class FloatValue;
class Voice;

class ModulationMatrix
{
public:
    using ParamList = juce::Array<std::shared_ptr<PluginParam>>;

    struct Route
    {
        int source;                 // index into the sources
        const FloatValue* depth;    // read at every refresh: depth edits need no build
        // The depth's stored value when it is a route's depth parameter
        // (what its get_value() loads), else null.
        const std::atomic<float>* depth_cell;

        float get_depth() const noexcept
        {
            return depth_cell != nullptr ? depth_cell->load (std::memory_order_relaxed) : depth->get_value();
        }
    };

    struct Destination
    {
        PluginParam* param;
        ParamModulation* modulation;
        std::uint32_t publication;  // of the computer the routes come from
        int first_route;
        int num_routes;
    };

    // An empty matrix.
    ModulationMatrix() = default;

    // Message thread: from the latest computers of the parameters, in list
    // order; parameters without routes are left out.
    static std::shared_ptr<ModulationMatrix> build (const ParamList& params, int voice_count);

    int get_num_sources() const noexcept { return (int) sources.size(); }
    int get_num_destinations() const noexcept { return (int) destinations.size(); }
    int get_num_voices() const noexcept { return num_voices; }
    const std::vector<Route>& get_routes() const noexcept { return routes; }
    const std::vector<Destination>& get_destinations() const noexcept { return destinations; }
    ModValueSource* get_source (int index) const noexcept { return sources[(size_t) index]; }

    // Audio thread (the slot's lock held). Voices that are null or outside
    // the matrix's count are left out; one voice is a refresh of one.
    void refresh_voices (Voice* const* voices, int count) noexcept;
    void refresh_voice (Voice* voice) noexcept { refresh_voices (&voice, 1); }
    void refresh_global() noexcept;

    // The mono values the last global refresh read; 0 before any.
    float get_source_mono_value (int source) const noexcept { return mono_values[(size_t) source]; }

private:
    // Keeps sources, depths and parameters alive while the matrix is.
    std::vector<std::shared_ptr<const ModValueOffsetComputer>> computers;
    std::vector<std::shared_ptr<PluginParam>> owners;

    std::vector<ModValueSource*> sources;
    std::vector<Route> routes;
    std::vector<Destination> destinations;
    int num_voices = 0;

    // Scratch of the audio side, sized here. A refresh's voices take lanes
    // 0..n-1 of every row; rows are a multiple of 8 lanes long, so the sums
    // run over whole vectors (the lanes past n hold finite leftovers that no
    // one reads).
    static constexpr int lane_block = 8;
    int lanes = 0;
    std::vector<Voice*> batch;
    std::vector<int> batch_index;
    std::vector<float> voice_values;   // [source * lanes + lane]
    std::vector<float> sums;           // [lane]
    std::vector<float> converted;      // [lane]: a linear destination's values
    std::vector<float> mono_values;
    std::vector<float> display_values;

    // The routes again as contiguous arrays for the sums: the source index,
    // and the limited depth read once per sub-block into depth_values (depths
    // change only between sub-blocks). refresh_global reads them; a voice
    // refresh reads them again only when its voice was refreshed since the
    // last read, so every sub-block sees the depths as they are at its start.
    // The destinations' normalised plain values are read with the depths,
    // into base_values: a voice's conversions start from them; and so is
    // whether a destination got a computer after the build (stale).
    void load_depths() noexcept;
    std::vector<int> route_sources;
    std::vector<float> depth_values;
    std::vector<float> base_values;
    std::vector<unsigned char> stale;
    // Each destination's range and modulation scale, copied at the build
    // (both are fixed for a parameter's life), so that a voice's values are
    // converted from this array rather than from the parameters.
    //
    // A skewed conversion also remembers its last input and result: voices
    // driven by the same values (a shared LFO, an envelope holding its
    // sustain) ask for the same proportion, and the result is the same bits.
    struct Conversion
    {
        ParamRange range;
        float scale;
        std::uint32_t last_proportion;   // NaN until the first skewed conversion
        float last_value;

        // The plain value for a non-zero offset, as PluginParam::convert gives it.
        float modulated (float offset, float base01) noexcept
        {
            const float x = ParamRange::modulated01 (offset, scale, base01);
            // x is within 0..1 already: the linear mapping needs no clamp.
            if (range.is_cheap())
                return range.snap (range.start + (range.end - range.start) * x);
            return skewed (x);
        }
        float skewed (float proportion) noexcept;

        // A cheap range without snapping interval: modulated for many lanes
        // in a loop that vectorises.
        bool is_linear() const noexcept { return range.is_cheap() && ! (range.interval > 0.0f); }
        void linear_lanes (const float* offsets, float base01, float* out, size_t count) const noexcept;
    };
    std::vector<Conversion> conversions;
    // What each stored value was last computed from, so that a value whose
    // sum and plain value are the same bits as then is neither converted nor
    // stored again (most sources hold still for a voice's whole note): per
    // destination and voice ([destination * voices + voice]: a refresh walks
    // the voices of one destination) and per destination for the global
    // sums. The plain values are read with the depths. A new matrix starts
    // with NaN sums, and a sum that is not a number is never taken as
    // unchanged, so every value is written at least once.
    struct VoiceKey
    {
        std::uint32_t sum;
        std::uint32_t plain;
    };
    struct GlobalKey
    {
        std::uint32_t mono;
        std::uint32_t display;
        std::uint32_t plain;
    };
    std::vector<float> plain_values;
    std::vector<VoiceKey> voice_keys;
    std::vector<GlobalKey> global_keys;
    std::vector<std::uint32_t> voice_depth_round;
    std::uint32_t depth_round = 0;

    JUCE_DECLARE_NON_COPYABLE (ModulationMatrix)
};

// The copy-on-write slot of the matrix. The audio side uses the latest matrix
// only while it holds the slot's lock, for one whole refresh, so once a store
// has returned no refresh of an older matrix is running or can start. The
// lock is taken with one compare-exchange and released with a plain store.
class ModulationMatrixSlot
{
public:
    explicit ModulationMatrixSlot (std::shared_ptr<ModulationMatrix> initial);
    ~ModulationMatrixSlot();

    // Message thread: publishes the matrix (waits for a refresh that runs).
    void store (std::shared_ptr<ModulationMatrix> next);
    // Message thread.
    std::shared_ptr<const ModulationMatrix> load() const;

    // Audio thread: one attempt at the lock; false (and use not called) when
    // it is busy.
    template <typename Use>
    bool try_use (Use&& use) noexcept
    {
        bool expected = false;
        if (! locked.compare_exchange_strong (expected, true, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        if (current != nullptr)
            use (*current);
        locked.store (false, std::memory_order_release);
        return true;
    }

private:
    void enter_waiting() const noexcept;

    std::shared_ptr<ModulationMatrix> latest;
    ModulationMatrix* current = nullptr;   // latest.get(), read under the lock
    mutable std::atomic<bool> locked { false };

    JUCE_DECLARE_NON_COPYABLE (ModulationMatrixSlot)
};

} // namespace vlmk
