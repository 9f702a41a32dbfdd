/*
 * Sorts raw MIDI messages by their status byte and stores the newest pressure and slide per slot;
 * scan feeds take in buffer order, so the last value wins.
 */
#include "modulation/cc74_tracker.h"

namespace vlmk {

Cc74Tracker::Cc74Tracker() noexcept
{
    reset();
}

void Cc74Tracker::reset() noexcept
{
    for (auto& p : pressure)
        p.store (initial_pressure, std::memory_order_relaxed);
    for (auto& s : slide)
        s.store (initial_slide, std::memory_order_relaxed);
}

void Cc74Tracker::scan (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
        take (metadata.data, metadata.numBytes);
}

void Cc74Tracker::take (const juce::uint8* data, int size) noexcept
{
    if (data == nullptr || size < 2)
        return;

    const int status = data[0];
    if (status < 0x80)
        return;   // running status or stray data byte: not a message start
    // The low nibble counts channels from 0: status 0xB3 is a controller on channel 4 and gives
    // slot 3 + 1 = 4.
    const int slot = status >= 0xF0 ? 0 : (status & 0x0F) + 1;
    const int kind = status & 0xF0;
    const int first = data[1] & 0x7F;
    // -1 marks a missing third byte; the branches below then leave the stored value alone.
    const int second = size > 2 ? (data[2] & 0x7F) : -1;

    if (kind == 0xB0 && first == 74)
    {
        if (second >= 0)
            slide[(size_t) slot].store (second, std::memory_order_relaxed);
    }
    else if (kind == 0xD0)
    {
        pressure[(size_t) slot].store (first, std::memory_order_relaxed);
    }
    else if (kind == 0xA0 || (kind == 0xB0 && first == 70))
    {
        if (second >= 0)
            pressure[(size_t) slot].store (second, std::memory_order_relaxed);
    }
}

} // namespace vlmk
