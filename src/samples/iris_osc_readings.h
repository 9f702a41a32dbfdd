#pragma once
// SharedReadings: values of parameters that every voice reads alike, read
// once per pass of voices instead of once per voice.
//
// Each voice part registers the parameters it reads (the same parameter and
// kind get the same slot for every voice). Within a pass (between take and
// release) the first voice to ask reads the parameter; one without a
// modulation route keeps that value for the other voices of the pass. A
// routed parameter is read by each voice itself, and so is every parameter
// outside a pass.
//
// A watched slot is read at the start of every pass instead, and its group
// counts generations: one that changes whenever a value of the group does,
// so that a voice part that kept what it formed from a generation's values
// knows them unchanged while the generation is.
//
//     slot = shared->add (param.get(), SharedReadings::modulated);   // message thread
//     shared->watch (param.get(), slot, SharedReadings::pitch_group);
//     shared->take();  ...  shared->release();                       // audio thread, one pass
//     float v = shared->modulated_for (slot, param, voice);          // audio thread
//     auto g = shared->generation (SharedReadings::pitch_group);
//
// Audio thread only, besides add: nothing here is safe to read elsewhere.

#include "params/plugin_param.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>

namespace vlmk {

class SharedReadings
{
public:
    static constexpr int capacity = 32;
    enum Kind { modulated, normalised };
    // The watched groups: the readings of a pitch, of a silent note's
    // block, and the sections' switches and strip mix.
    enum Group { pitch_group, silent_group, switch_group, num_groups };

    // Message thread. The parameter's slot for that kind of read, the same
    // one for every call with them; a slot that never shares for a null
    // parameter or when all are taken. The caller keeps the parameter alive
    // for as long as this object lives.
    int add (const PluginParam* param, Kind kind) noexcept
    {
        if (param == nullptr)
            return capacity;
        const int n = count.load (std::memory_order_acquire);
        for (int i = 0; i < n; ++i)
            if (entries[(size_t) i].param == param && entries[(size_t) i].kind == kind)
                return i;
        if (n >= capacity)
            return capacity;
        entries[(size_t) n] = { param, kind };
        count.store (n + 1, std::memory_order_release);
        return n;
    }

    // Message thread, after add gave slot for param: take() reads it for
    // the pass, in the group. A null parameter reads 0 in every pass and
    // needs no watching; one without a slot leaves its group without
    // generations.
    void watch (const PluginParam* param, int slot, Group group) noexcept
    {
        if (param == nullptr)
            return;
        if (slot >= capacity || entries[(size_t) slot].param != param)
        {
            unwatchable[(size_t) group] = true;
            return;
        }
        const int n = watched_count.load (std::memory_order_acquire);
        for (int i = 0; i < n; ++i)
            if (watched[(size_t) i].slot == slot && watched[(size_t) i].group == group)
                return;
        if (n >= capacity)
        {
            unwatchable[(size_t) group] = true;
            return;
        }
        watched[(size_t) n] = { slot, group };
        watched_count.store (n + 1, std::memory_order_release);
    }

    // Audio thread, at the start and the end of a pass.
    void take() noexcept
    {
        if (++last_pass == never)
            last_pass = 1;
        pass = last_pass;
        read_watched();
    }
    void release() noexcept
    {
        pass = 0;
        current.fill (0);
    }
    // The group's generation in this pass: 0 outside a pass and while one of
    // its parameters is routed (its value may then differ per voice); else
    // one that changes whenever a value of the group does.
    std::uint32_t generation (Group group) const noexcept { return current[(size_t) group]; }

    // What param->get_modulated_value_for (voice) gives (0 for a null
    // parameter); slot is the one add gave for param and modulated. The
    // parameter is taken by reference and looked at only when the slot is
    // read: a kept value touches none of the caller's pointers.
    float modulated_for (int slot, const std::shared_ptr<PluginParam>& param, const Voice* voice) const noexcept
    {
        if (stamps[(size_t) slot] == pass) [[likely]]
            return values[(size_t) slot];
        return read_modulated (slot, param.get(), voice);
    }
    // What param->get_value01() gives (0 for a null parameter); slot is the
    // one add gave for param and normalised.
    float value01 (int slot, const std::shared_ptr<PluginParam>& param) const noexcept
    {
        if (stamps[(size_t) slot] == pass) [[likely]]
            return values[(size_t) slot];
        return read_value01 (slot, param.get());
    }

private:
    static constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();

    [[gnu::noinline]] float read_modulated (int slot, const PluginParam* param, const Voice* voice) const noexcept
    {
        if (param == nullptr)
            return 0.0f;
        if (pass == 0 || param->get_modulation().is_routed())
            return param->get_modulated_value_for (voice);
        return keep (slot, param->unmodulated_plain());
    }
    [[gnu::noinline]] float read_value01 (int slot, const PluginParam* param) const noexcept
    {
        if (param == nullptr)
            return 0.0f;
        const float v = param->get_value01();
        return pass == 0 ? v : keep (slot, v);
    }
    void read_watched() noexcept
    {
        std::array<bool, num_groups> routed {}, changed {};
        const int n = watched_count.load (std::memory_order_acquire);
        for (int i = 0; i < n; ++i)
        {
            auto& w = watched[(size_t) i];
            const auto& entry = entries[(size_t) w.slot];
            // A normalised read is the same for every voice, routed or not.
            const bool normalised_read = entry.kind == normalised;
            if (! normalised_read && entry.param->get_modulation().is_routed())
            {
                routed[(size_t) w.group] = true;
                continue;
            }
            const float v = normalised_read ? entry.param->get_value01() : entry.param->unmodulated_plain();
            if (std::bit_cast<std::uint32_t> (v) != std::bit_cast<std::uint32_t> (w.value))
            {
                w.value = v;
                changed[(size_t) w.group] = true;
            }
            keep (w.slot, v);
        }
        for (size_t g = 0; g < (size_t) num_groups; ++g)
        {
            if (routed[g] || unwatchable[g])
            {
                counted[g] = false;
                current[g] = 0;
                continue;
            }
            // A group that had no generation (or a value that changed)
            // starts a new one.
            if (changed[g] || ! counted[g])
            {
                if (++counters[g] == 0)
                    counters[g] = 1;
                counted[g] = true;
            }
            current[g] = counters[g];
        }
    }
    float keep (int slot, float v) const noexcept
    {
        if (slot >= capacity)
            return v;
        values[(size_t) slot] = v;
        stamps[(size_t) slot] = pass;
        return v;
    }

    struct Entry
    {
        const PluginParam* param = nullptr;
        Kind kind = modulated;
    };
    std::array<Entry, capacity> entries {};
    std::atomic<int> count { 0 };
    struct Watched
    {
        int slot = 0;
        Group group = pitch_group;
        // The value the last pass read (unrouted).
        float value = 0.0f;
    };
    std::array<Watched, capacity> watched {};
    std::atomic<int> watched_count { 0 };
    std::array<bool, num_groups> unwatchable {};
    // Per group: the last generation, whether the last pass counted one (it
    // read every value unrouted), and the current pass's (0: none).
    std::array<std::uint32_t, num_groups> counters {}, current {};
    std::array<bool, num_groups> counted {};
    // The current pass (0 outside one) and the pass each value was read in;
    // the slot past the last never holds one.
    std::uint64_t pass = 0, last_pass = 0;
    mutable std::array<std::uint64_t, capacity + 1> stamps = filled (never);
    mutable std::array<float, capacity + 1> values {};

    static std::array<std::uint64_t, capacity + 1> filled (std::uint64_t v) noexcept
    {
        std::array<std::uint64_t, capacity + 1> a {};
        a.fill (v);
        return a;
    }
};

} // namespace vlmk
