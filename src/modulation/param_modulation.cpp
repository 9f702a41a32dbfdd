/*
 * Turns a parameter's modulation routes into offsets: each source's value times its depth, summed,
 * once per voice and once for the mono and display values. ParamModulation publishes an immutable
 * computer through store, and the update methods pick it up with a try-lock and write the results
 * to atomics. When the lock is busy an update is skipped and the previous offsets stand. The
 * compute_..._now methods do the same sums on the computer that load() returns, without that skip.
 */
#include "modulation/param_modulation.h"

#include "engine/voice.h"
#include "modulation/mod_src.h"
#include "plugin/float_value.h"

#include <algorithm>

namespace vlmk {

//==============================================================================
ModValueOffsetComputer::ModValueOffsetComputer (const Sources& s, const Depths& d)
    : sources (s), depths (d)
{
    jassert (sources.size() == depths.size());
}

float ModValueOffsetComputer::get_voice_offset (Voice* voice) const
{
    // The constructor's assertion is gone in release builds, so the shorter array sets the bound
    // and an unpaired source or depth adds nothing. Values 0.5 and -1.0 with depths 0.4 and 0.1
    // give 0.2 - 0.1 = 0.1; no routes give 0.
    const int n = std::min (sources.size(), depths.size());
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float v = sources.getUnchecked (i)->get_value (voice);
        sum += v * depths.getUnchecked (i)->get_value();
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
        const float depth = depths.getUnchecked (i)->get_value();
        auto& source = *sources.getUnchecked (i);
        mono += source.get_mono_value() * depth;
        display += source.get_display_value() * depth;
    }
}

//==============================================================================
bool ParamModulation::ComputerSlot::try_refresh (ComputerPtr& out) noexcept
{
    // Never waits: if another thread holds the lock, out stays untouched and the caller must not
    // use it.
    if (! lock.tryEnter())
        return false;

    // Whatever the snapshot lets go of is still held by the release pool.
    ComputerPtr dropped;
    if (snapshot != latest)
    {
        dropped = std::move (snapshot);
        snapshot = latest;
    }
    out = snapshot;
    lock.exit();
    return true;
}

void ParamModulation::ComputerSlot::sync_snapshot()
{
    // Declared outside the locked scope so that the old computer, if this was its last reference,
    // is destroyed after the spin lock is released.
    ComputerPtr dropped;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        dropped = std::move (snapshot);
        snapshot = latest;
    }
}

//==============================================================================
ParamModulation::ParamModulation (int voice_count)
    : computer (std::make_shared<const ModValueOffsetComputer>()),
      num_voices (std::max (0, voice_count)),
      voice_offsets (new std::atomic<float>[(size_t) std::max (1, num_voices)])
{
    for (int i = 0; i < num_voices; ++i)
        voice_offsets[(size_t) i].store (0.0f);
}

ParamModulation::~ParamModulation() = default;

void ParamModulation::store (const ComputerPtr& next)
{
    const bool has_routes = next != nullptr && next->has_sources();

    // A parameter that gains its first route starts from zero offsets, not
    // from whatever was left when its last route went.
    if (has_routes && ! routed.load())
    {
        mono_offset.store (0.0f);
        display_offset.store (0.0f);
        for (int i = 0; i < num_voices; ++i)
            voice_offsets[(size_t) i].store (0.0f);
    }

    // routed changes last, so it turns true only after the offsets are zeroed and the computer is
    // in place. Replacing one routed computer with another keeps the current offsets.
    computer.store (next);
    routed.store (has_routes);
}

void ParamModulation::clear_sources()
{
    // An empty computer rather than null. The sync then makes the snapshot let go of the old one
    // without waiting for the next update.
    store (std::make_shared<const ModValueOffsetComputer>());
    computer.sync_snapshot();
}

bool ParamModulation::has_sources() const
{
    const auto latest = computer.load();
    return latest != nullptr && latest->has_sources();
}

void ParamModulation::store_global_offsets (const ModValueOffsetComputer& c) noexcept
{
    float mono = 0.0f, display = 0.0f;
    c.get_global_offsets (mono, display);
    mono_offset.exchange (mono);
    display_offset.exchange (display);
}

void ParamModulation::store_voice_offset (const Voice* voice, float offset) noexcept
{
    const int index = voice->get_index();
    // The unsigned cast rejects negative indices in the same comparison: -1 becomes 4294967295,
    // which is not below num_voices. Callers have already ruled out a null voice.
    if (static_cast<unsigned> (index) < static_cast<unsigned> (num_voices))
        voice_offsets[(size_t) index].exchange (offset);
}

void ParamModulation::update_global_offsets()
{
    ComputerPtr current;
    if (computer.try_refresh (current) && current != nullptr)
        store_global_offsets (*current);
}

void ParamModulation::update_voice_offset (Voice* voice)
{
    if (voice == nullptr)
        return;
    ComputerPtr current;
    if (computer.try_refresh (current) && current != nullptr)
        store_voice_offset (voice, current->get_voice_offset (voice));
}

void ParamModulation::compute_global_offsets_now()
{
    if (const auto latest = computer.load())
        store_global_offsets (*latest);
}

void ParamModulation::compute_voice_offset_now (Voice* voice)
{
    if (voice == nullptr)
        return;
    if (const auto latest = computer.load())
        store_voice_offset (voice, latest->get_voice_offset (voice));
}

} // namespace vlmk
