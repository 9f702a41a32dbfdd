#pragma once
// Cc74Tracker: the last MPE pressure and slide (controller 74) value of every
// MIDI channel, as the MIDI modulation sources read them.
//
// Slot c (1..16) holds MIDI channel c; slot 0 takes messages without a
// channel. Pressure comes from channel pressure, polyphonic key pressure and
// controller 70; slide from controller 74.
//
//     tracker.scan (midi);                          // audio thread, per sub-block
//     int p = tracker.get_pressure (channel);      // any thread
//
// The entries are atomics: the audio thread writes them, the audio thread and
// the editor read them. Nothing allocates or locks.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace vlmk {

class Cc74Tracker
{
public:
    static constexpr int num_slots = 17;
    static constexpr int initial_pressure = 0;
    static constexpr int initial_slide = 64;

    Cc74Tracker() noexcept;

    // Audio thread: takes pressure and slide values from every message in order.
    void scan (const juce::MidiBuffer& midi) noexcept;
    // One message; what scan does for each event.
    void take (const juce::uint8* data, int size) noexcept;

    // The stored value of a slot; the initial value for a slot outside 0..16.
    int get_pressure (int slot) const noexcept
    {
        if (slot < 0 || slot >= num_slots)
            return initial_pressure;
        return pressure[(size_t) slot].load (std::memory_order_relaxed);
    }
    int get_slide (int slot) const noexcept
    {
        if (slot < 0 || slot >= num_slots)
            return initial_slide;
        return slide[(size_t) slot].load (std::memory_order_relaxed);
    }

    // Restores the initial values.
    void reset() noexcept;

private:
    std::array<std::atomic<int>, num_slots> pressure;
    std::array<std::atomic<int>, num_slots> slide;

    JUCE_DECLARE_NON_COPYABLE (Cc74Tracker)
};

} // namespace vlmk
