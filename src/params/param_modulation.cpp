/*
 * Sums a parameter's routes into offsets and hands new route sets from the message thread to the
 * audio thread. A store publishes a computer under the slot's lock and raises a serial; an audio
 * refresh tries that lock, sums through the computer and writes the results into atomic cells that
 * readers load without a lock. The routed flag decides whether those cells count at all, so its
 * order against publishing and zeroing matters. The cells come from a shared column store or from
 * the modulation itself.
 */
#include "params/param_modulation.h"

#include "params/voice.h"
#include "params/float_value.h"
#include "params/mod_value_source.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

ModValueOffsetComputer::ModValueOffsetComputer (const Sources& s, const Depths& d)
    : sources (s), depths (d)
{
    // Checked in debug builds only; the loops below therefore stop at the shorter array.
    jassert (sources.size() == depths.size());
}

float ModValueOffsetComputer::get_voice_offset (Voice* voice) const
{
    const int n = std::min (sources.size(), depths.size());
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // Float addition depends on its order, so the routes must be summed first to last to give
        // the same bits as the compiled matrix.
        const float v = sources.getReference (i)->get_value (voice);
        sum += v * limit_depth (depths.getReference (i)->get_value());
    }
    return sum;
}

void ModValueOffsetComputer::get_global_offsets (float& mono, float& display) const
{
    mono = 0.0f;
    display = 0.0f;
    const int n = std::min (sources.size(), depths.size());
    for (int i = 0; i < n; ++i)
    {
        const float depth = limit_depth (depths.getReference (i)->get_value());
        auto& source = *sources.getReference (i);
        mono += source.get_mono_value() * depth;
        display += source.get_display_value() * depth;
    }
}

//==============================================================================
void ModValueOffsetComputer::get_display_offsets (float& mono, float& display) const
{
    display = 0.0f;
    const int n = std::min (sources.size(), depths.size());
    for (int i = 0; i < n; ++i)
        display += sources.getReference (i)->get_display_value() * limit_depth (depths.getReference (i)->get_value());
    // Both results are the display sum, since asking a source for its mono value would run
    // audio-side code on this thread.
    mono = display;
}

void ParamModulation::ComputerSlot::publish (const ComputerPtr& value)
{
    // The pool takes its reference before the audio thread can see the computer, so the audio side
    // never holds the last one.
    ReleasePool::add (value);
    // Lives outside the locked scope: the swap leaves the old computer here, and its reference is
    // dropped after the lock is free.
    auto replaced = value;
    {
        const ScopedSpinWait sl (lock, "ParamModulation::store");
        std::swap (latest, replaced);
        // Raised under the same lock as the swap, so whoever copies the serial while holding the
        // lock gets the one that belongs to latest.
        latest_serial.store (latest_serial.load (std::memory_order_relaxed) + 1, std::memory_order_release);
    }
}

void ParamModulation::ComputerSlot::sync_snapshot()
{
    // Declared before the lock so that the old snapshot is let go only after unlocking.
    ComputerPtr dropped;
    {
        const ScopedSpinWait sl (lock, "ParamModulation::acknowledge_latest");
        dropped = std::move (snapshot);
        snapshot = latest;
        seen_serial.store (latest_serial.load (std::memory_order_relaxed), std::memory_order_release);
    }
}

//==============================================================================
ModulationCellStore::ModulationCellStore (int voice_count) : num_voices (std::max (0, voice_count)) {}

ModulationCellStore::~ModulationCellStore() = default;

ModVoiceCell* ModulationCellStore::acquire()
{
    const std::lock_guard<std::mutex> hold (lock);
    if (free_columns.empty())
    {
        // With 8 voices a chunk has 8 * 16 = 128 cells, and voice 3 of column 2 is cell 3 * 16 + 2
        // = 50. At least one row is allocated even for zero voices.
        chunks.push_back (std::make_unique<ModVoiceCell[]> ((size_t) std::max (1, num_voices) * chunk_width));
        auto* chunk = chunks.back().get();
        // Handed out first column first, so that parameters made one after
        // another sit side by side.
        for (int c = chunk_width; --c >= 0;)
            free_columns.push_back (chunk + c);
    }
    // A reused column still holds its former owner's numbers; the ParamModulation constructor
    // resets them.
    auto* column = free_columns.back();
    free_columns.pop_back();
    return column;
}

void ModulationCellStore::release (ModVoiceCell* column)
{
    if (column == nullptr)
        return;
    const std::lock_guard<std::mutex> hold (lock);
    free_columns.push_back (column);
}

//==============================================================================
ParamModulation::ParamModulation (int voice_count, std::shared_ptr<ModulationCellStore> store)
    : num_voices (std::max (0, voice_count)),
      computer (std::make_shared<const ModValueOffsetComputer>())
{
    // The voice counts must match because a column has exactly the store's number of rows; a
    // larger count here would index past the chunk.
    if (store != nullptr && store->get_num_voices() == num_voices && num_voices > 0)
    {
        cell_store = std::move (store);
        voice_cells = cell_store->acquire();
        cell_stride = ModulationCellStore::chunk_width;
    }
    else
    {
        own_cells = std::make_unique<ModVoiceCell[]> ((size_t) std::max (1, num_voices));
        voice_cells = own_cells.get();
    }
    // Fresh cells start at zero, which would pass for a computed value, so value and base need NaN
    // explicitly.
    for (int i = 0; i < num_voices; ++i)
    {
        cell (i).offset.store (0.0f);
        cell (i).value.store (std::numeric_limits<float>::quiet_NaN());
        cell (i).base.store (std::numeric_limits<float>::quiet_NaN());
    }
}

ParamModulation::~ParamModulation()
{
    // Own cells free themselves; a column goes back for reuse, and cell_store keeps its chunk
    // alive until then.
    if (cell_store != nullptr)
        cell_store->release (voice_cells);
}

void ParamModulation::zero_offsets() noexcept
{
    constexpr float none = std::numeric_limits<float>::quiet_NaN();
    mono_offset.store (0.0f);
    display_offset.store (0.0f);
    mono_value.store (none);
    for (int i = 0; i < num_voices; ++i)
    {
        cell (i).offset.store (0.0f);
        cell (i).value.store (none);
        cell (i).base.store (none);
    }
}

void ParamModulation::store (const ComputerPtr& next)
{
    const bool has_routes = next != nullptr && next->has_sources();

    if (! has_routes)
    {
        // Reads give 0 from here on, whatever a refresh still running writes.
        routed.store (false);
        computer.publish (next);
        // Zeroing comes after publish, which had to wait for the lock: a refresh through the old
        // computer has finished by now and cannot write its sum over the zeros.
        zero_offsets();
        return;
    }

    // A parameter that gains its first route starts from zero offsets, not
    // from whatever was left when its last route went.
    if (! routed.load())
        zero_offsets();

    computer.publish (next);
    // Set last: a refresh may already write sums after the publish, and they stay hidden until
    // this flag shows them.
    routed.store (true);
}

void ParamModulation::clear_sources()
{
    store (std::make_shared<const ModValueOffsetComputer>());
    // The store alone leaves the audio side's snapshot on the old computer until its next refresh,
    // which may not come while audio is stopped.
    computer.sync_snapshot();
}

bool ParamModulation::has_sources() const
{
    const auto latest = computer.load();
    return latest != nullptr && latest->has_sources();
}

bool ParamModulation::audio_has_seen_latest() const noexcept
{
    return computer.has_seen_latest();
}

void ParamModulation::acknowledge_latest()
{
    computer.sync_snapshot();
}

void ParamModulation::store_global_offsets (const ModValueOffsetComputer& c, bool from_display) noexcept
{
    float mono = 0.0f, display = 0.0f;
    if (from_display)
        c.get_display_offsets (mono, display);
    else
        c.get_global_offsets (mono, display);
    set_global_offsets (mono, display);
}

void ParamModulation::store_voice_offset (const Voice* voice, float offset) noexcept
{
    // As unsigned, an index of -1 becomes 4294967295, so one comparison rejects negative and too
    // large indices.
    const int index = voice->get_index();
    // The parameter's range is not known here, so NaN replaces the value of the previous offset
    // and makes readers convert for themselves.
    if (static_cast<unsigned> (index) < static_cast<unsigned> (num_voices))
        set_voice_offset (index, offset, std::numeric_limits<float>::quiet_NaN());
}

void ParamModulation::update_global_offsets()
{
    computer.try_use ([this] (const ModValueOffsetComputer& c) { store_global_offsets (c, false); });
}

void ParamModulation::update_voice_offset (Voice* voice)
{
    if (voice == nullptr)
        return;
    computer.try_use ([&] (const ModValueOffsetComputer& c) { store_voice_offset (voice, c.get_voice_offset (voice)); });
}

void ParamModulation::compute_global_offsets_now()
{
    // Works on its own reference and leaves snapshot and seen serial alone, so computing here does
    // not make audio_has_seen_latest() true.
    if (const auto latest = computer.load())
        store_global_offsets (*latest, true);
}

void ParamModulation::compute_voice_offset_now (Voice* voice)
{
    if (voice == nullptr)
        return;
    if (const auto latest = computer.load())
        store_voice_offset (voice, latest->get_voice_offset (voice));
}

} // namespace vlmk
