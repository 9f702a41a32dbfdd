#pragma once
// The summed modulation offset of one parameter.
//
// ModValueOffsetComputer holds the routes to one parameter as (source, depth)
// pairs and computes the sums; it is immutable once published.
// ParamModulation, embedded in every parameter, publishes the current
// computer to the audio thread and keeps the computed offsets as atomics:
//
//     modulation.store (std::make_shared<const ModValueOffsetComputer> (sources, depths));
//     modulation.update_voice_offset (voice);          // audio thread, every 32 samples
//     float o = modulation.get_voice_offset (voice);   // any thread, lock-free
//
// Offsets are added to the parameter's normalised value (times its
// modulation scale). The audio thread only ever tries the computer's lock
// once and never frees a computer: every stored computer is parked in the
// ReleasePool, which deletes it on the message thread.
//
// A parameter whose last route goes must not leave the modulated list while
// an audio-side refresh of the old computer may still write an old sum.
// audio_has_seen_latest() tells when a refresh that began after the last
// store has completed; acknowledge_latest() settles it on the message thread
// at once, whether audio runs or not: every audio-side refresh holds the
// computer's lock for its whole run, so once the message thread has held the
// lock no refresh of an older computer is running or can start.
//
// Beside the offsets, ParamModulation keeps the modulated value each offset
// gives (per voice and without a voice), written by whoever computed the
// offset and knows the parameter's range (PluginParam, the compiled
// modulation matrix of the parameter registry). A value that is not a number
// means "not computed for the current offset": a reader then converts itself.
//
// The per-voice cells of the parameters of one registry live side by side in
// a ModulationCellStore, voice-major: a voice's cells of neighbouring
// parameters share cache lines, so that refreshing or reading one voice of
// many parameters touches few of them.

#include "core/release_pool.h"
#include "params/voice.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace vlmk {

class FloatValue;
class ModValueSource;

// A voice's offset, the modulated value it gives and the normalised plain
// value that was computed from, side by side: a refresh that checks and
// stores them touches one place.
struct ModVoiceCell
{
    std::atomic<float> offset;
    std::atomic<float> value;
    std::atomic<float> base;

    // Relaxed stores: the readers take each field on its own.
    void store (float offset_value, float modulated, float base01) noexcept
    {
        offset.store (offset_value, std::memory_order_relaxed);
        value.store (modulated, std::memory_order_relaxed);
        base.store (base01, std::memory_order_relaxed);
    }
};

// Voice cells for many parameters, in chunks of `chunk_width` columns laid
// out voice-major: voice v of a column is column[v * chunk_width]. A column is
// handed to a parameter's modulation for its life and taken back when it
// goes; chunks stay until the store goes (parameters hold the store).
class ModulationCellStore
{
public:
    static constexpr int chunk_width = 16;

    explicit ModulationCellStore (int voice_count);
    ~ModulationCellStore();

    int get_num_voices() const noexcept { return num_voices; }

    // Not the audio thread: a free column, or one more chunk's first.
    ModVoiceCell* acquire();
    void release (ModVoiceCell* column);

private:
    const int num_voices;
    std::mutex lock;
    std::vector<std::unique_ptr<ModVoiceCell[]>> chunks;
    std::vector<ModVoiceCell*> free_columns;

    JUCE_DECLARE_NON_COPYABLE (ModulationCellStore)
};

class ModValueOffsetComputer
{
public:
    using Sources = juce::Array<std::shared_ptr<ModValueSource>>;
    using Depths = juce::Array<std::shared_ptr<FloatValue>>;

    ModValueOffsetComputer() = default;
    // The arrays are parallel: route i is sources[i] times depths[i].
    ModValueOffsetComputer (const Sources& sources, const Depths& depths);

    bool has_sources() const noexcept { return ! sources.isEmpty(); }
    int get_num_routes() const noexcept { return sources.size(); }
    const Sources& get_sources() const noexcept { return sources; }
    const Depths& get_depths() const noexcept { return depths; }

    // Sum over the routes of the source's value for the voice times the
    // depth's plain value, in route order. Depths are limited to -1..1 (one
    // that is not a number counts as 0).
    float get_voice_offset (Voice* voice) const;

    // The same sums with the voice-less and the display values.
    void get_global_offsets (float& mono, float& display) const;

    // Message thread: both sums from the sources' stored display values, so
    // that no source runs its audio-thread code off the audio thread.
    void get_display_offsets (float& mono, float& display) const;

private:
    Sources sources;
    Depths depths;

    JUCE_DECLARE_NON_COPYABLE (ModValueOffsetComputer)
};

class ParamModulation
{
public:
    using ComputerPtr = std::shared_ptr<const ModValueOffsetComputer>;

    // One offset slot per voice, all 0; an empty computer is published. The
    // slots are a column of the store when one is given for the same number
    // of voices, else the modulation's own.
    explicit ParamModulation (int voice_count, std::shared_ptr<ModulationCellStore> store = nullptr);
    ~ParamModulation();

    // Message thread: publishes a new computer; the audio thread picks it up
    // at its next refresh.
    void store (const ComputerPtr& computer);

    // Message thread: publishes an empty computer and lets the audio side
    // drop the old one at once, so no route refers to a source any more.
    void clear_sources();

    // Message thread: whether the latest computer has a route.
    bool has_sources() const;

    // Message thread: whether an audio-side refresh that started after the
    // latest store has completed (or acknowledge_latest ran since). From then
    // on no sum of an older computer can be written any more.
    bool audio_has_seen_latest() const noexcept;

    // Message thread: waits for a refresh that is running to finish and
    // makes the latest computer the one the audio side reads; afterwards
    // audio_has_seen_latest() holds.
    void acknowledge_latest();

    // Audio thread: one attempt at the lock to take the latest computer,
    // then the sums are computed and stored while the lock is held. While a
    // writer holds the lock the offsets keep the values of the previous
    // refresh.
    void update_global_offsets();
    void update_voice_offset (Voice* voice);

    // Message thread: the same from the latest computer, waiting for the lock.
    // The global sums use the sources' display values: no source runs its
    // audio-thread code here.
    void compute_global_offsets_now();
    void compute_voice_offset_now (Voice* voice);

    // Lock-free reads. A voice whose index is not below the slot count reads 0;
    // so does every offset of a parameter without routes.
    float get_voice_offset (const Voice* voice) const noexcept
    {
        if (voice == nullptr || ! routed.load (std::memory_order_relaxed))
            return 0.0f;
        const int index = voice->get_index();
        if (static_cast<unsigned> (index) >= static_cast<unsigned> (num_voices))
            return 0.0f;
        return cell (index).offset.load (std::memory_order_relaxed);
    }

    float get_mono_offset() const noexcept
    {
        return routed.load (std::memory_order_relaxed) ? mono_offset.load (std::memory_order_relaxed) : 0.0f;
    }

    float get_display_offset() const noexcept
    {
        return routed.load (std::memory_order_relaxed) ? display_offset.load (std::memory_order_relaxed) : 0.0f;
    }

    int get_num_voices() const noexcept { return num_voices; }

    // Whether the latest computer has a route; while not, every offset reads
    // 0 and every stored value NaN.
    bool is_routed() const noexcept { return routed.load (std::memory_order_relaxed); }

    // The modulated values stored beside the offsets; NaN while none was
    // computed for the current offset or while the parameter has no route.
    float get_voice_value (int index) const noexcept
    {
        if (! routed.load (std::memory_order_relaxed) || static_cast<unsigned> (index) >= static_cast<unsigned> (num_voices))
            return std::numeric_limits<float>::quiet_NaN();
        return cell (index).value.load (std::memory_order_relaxed);
    }
    // The same without the routed check, for a reader that made it.
    float load_voice_value (int index) const noexcept
    {
        if (static_cast<unsigned> (index) >= static_cast<unsigned> (num_voices))
            return std::numeric_limits<float>::quiet_NaN();
        return cell (index).value.load (std::memory_order_relaxed);
    }
    float load_mono_value() const noexcept { return mono_value.load (std::memory_order_relaxed); }
    float get_mono_value() const noexcept
    {
        return routed.load (std::memory_order_relaxed) ? mono_value.load (std::memory_order_relaxed)
                                                       : std::numeric_limits<float>::quiet_NaN();
    }

    // Audio side of a compiled matrix: stores computed offsets and the values
    // they give. Relaxed stores; an index outside the slots is ignored.
    // `base01` is the normalised plain value the value was computed from; NaN
    // when it was not computed from one.
    void set_voice_offset (int index, float offset, float value,
                           float base01 = std::numeric_limits<float>::quiet_NaN()) noexcept
    {
        if (static_cast<unsigned> (index) >= static_cast<unsigned> (num_voices))
            return;
        cell (index).store (offset, value, base01);
    }
    // Voice i's cell is get_voice_cells()[i * get_cell_stride()], for a
    // writer that stores many voices of the parameter at once. Both are
    // fixed for the modulation's life.
    ModVoiceCell* get_voice_cells() const noexcept { return voice_cells; }
    std::size_t get_cell_stride() const noexcept { return cell_stride; }
    void set_voice_value (int index, float value) noexcept
    {
        if (static_cast<unsigned> (index) >= static_cast<unsigned> (num_voices))
            return;
        cell (index).value.store (value, std::memory_order_relaxed);
        cell (index).base.store (std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
    }
    // Whether the stored value of the voice was computed from this offset and
    // this normalised plain value (then it need not be converted again).
    bool holds_value_for (int index, float offset, float base01) const noexcept
    {
        if (static_cast<unsigned> (index) >= static_cast<unsigned> (num_voices))
            return false;
        const float v = cell (index).value.load (std::memory_order_relaxed);
        return cell (index).offset.load (std::memory_order_relaxed) == offset
            && cell (index).base.load (std::memory_order_relaxed) == base01 && v == v;
    }
    void set_global_offsets (float mono, float display) noexcept
    {
        mono_offset.store (mono, std::memory_order_relaxed);
        display_offset.store (display, std::memory_order_relaxed);
        mono_value.store (std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
    }
    void set_mono_value (float value) noexcept { mono_value.store (value, std::memory_order_relaxed); }

    // Counts the stores; a compiled matrix built from an older count is stale
    // for this parameter.
    std::uint32_t get_publication() const noexcept { return computer.get_publication(); }
    // Message thread: the latest computer (waits for its lock).
    ComputerPtr get_latest() const { return computer.load(); }

private:
    // The copy-on-write slot of the computer. Unlike a plain slot, the
    // message thread may also move the audio side's snapshot (under the
    // lock), so the audio side uses it only while holding the lock.
    class ComputerSlot : public LockedSharedRef<const ModValueOffsetComputer>
    {
    public:
        using LockedSharedRef::LockedSharedRef;

        // Message thread: like store(), and counts the publication.
        void publish (const ComputerPtr& value);

        // Audio thread: one attempt at the lock; false when it is busy.
        // Otherwise the snapshot moves to the latest computer, use (computer)
        // runs while the lock is held (not called when there is no computer)
        // and the publication counts as seen.
        template <typename Use>
        bool try_use (Use&& use) noexcept
        {
            if (! lock.tryEnter())
                return false;
            // Whatever the snapshot lets go of is still held by the release pool.
            ComputerPtr dropped;
            if (snapshot != latest)
            {
                dropped = std::move (snapshot);
                snapshot = latest;
            }
            if (snapshot != nullptr)
                use (*snapshot);
            seen_serial.store (latest_serial.load (std::memory_order_relaxed), std::memory_order_release);
            lock.exit();
            return true;
        }

        // Message thread: the snapshot becomes the latest computer, and the
        // publication counts as seen (no refresh runs while the lock is held).
        void sync_snapshot();

        std::uint32_t get_publication() const noexcept { return latest_serial.load (std::memory_order_acquire); }

        bool has_seen_latest() const noexcept
        {
            return seen_serial.load (std::memory_order_acquire) == latest_serial.load (std::memory_order_acquire);
        }

    private:
        std::atomic<std::uint32_t> latest_serial { 0 };
        // The publication the snapshot held at the last refresh or sync.
        std::atomic<std::uint32_t> seen_serial { 0 };
    };

    void store_voice_offset (const Voice* voice, float offset) noexcept;
    void store_global_offsets (const ModValueOffsetComputer& computer, bool from_display) noexcept;
    void zero_offsets() noexcept;

    // What the reads use first, side by side.
    // False while the latest computer has no route: the offsets then read 0,
    // whatever a refresh that raced with the removal of the last route wrote.
    std::atomic<bool> routed { false };
    const int num_voices;
    // The voice cells: voice i at voice_cells[i * cell_stride], in a column
    // of the store or in own_cells.
    ModVoiceCell* voice_cells = nullptr;
    std::size_t cell_stride = 1;
    ModVoiceCell& cell (int index) const noexcept { return voice_cells[(std::size_t) index * cell_stride]; }
    std::shared_ptr<ModulationCellStore> cell_store;
    std::unique_ptr<ModVoiceCell[]> own_cells;
    std::atomic<float> mono_value { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> mono_offset { 0.0f };
    std::atomic<float> display_offset { 0.0f };
    ComputerSlot computer;

    JUCE_DECLARE_NON_COPYABLE (ParamModulation)
};

} // namespace vlmk
