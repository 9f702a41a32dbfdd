#pragma once
// MpeFeed: carries the host's MIDI from the audio thread to the MPE instrument
// that the editor's note display listens to.
//
// The instrument takes its own lock and calls its listeners (editor code)
// from inside processNextMidiEvent, so the audio thread never calls it: the
// audio thread only filters the controller stream through the RPN detector and
// pushes short messages into a fixed-size queue and tells the message thread
// through a relay (core/async_relay.h), which drains the queue into the
// instrument; nothing wakes the message thread while no MIDI comes. A full
// queue drops messages and counts them.
//
//     MpeFeed feed;
//     feed.set_instrument (instrument);             // message thread
//     feed.push_block (midi);                       // audio thread, no allocation
//     feed.drain();                                 // message thread (also after each push)

#include <juce_audio_basics/juce_audio_basics.h>

#include "core/async_relay.h"
#include "core/linkable.h"

#include <array>
#include <atomic>
#include <memory>

namespace vlmk {

class MpeFeed : private Receiver
{
public:
    static constexpr int capacity = 4096;

    MpeFeed();
    ~MpeFeed() override;

    // Message thread. Queued messages are drained only while there is an
    // instrument.
    void set_instrument (std::shared_ptr<juce::MPEInstrument> instrument);
    std::shared_ptr<juce::MPEInstrument> get_instrument() const { return instrument; }

    // Audio thread: every event of the block in order. A controller message
    // that completes an RPN or NRPN is kept from the instrument; messages
    // longer than three bytes (system exclusive) never reach it.
    void push_block (const juce::MidiBuffer& midi) noexcept;

    // Message thread: hands every queued message to the instrument.
    void drain();

    int pending() const noexcept { return fifo.getNumReady(); }
    int dropped() const noexcept { return dropped_count.load (std::memory_order_relaxed); }

private:
    struct Short
    {
        juce::uint8 bytes[3] {};
        int size = 0;
    };

    void push (const juce::uint8* data, int size) noexcept;

    std::shared_ptr<juce::MPEInstrument> instrument;
    juce::MidiRPNDetector rpn_detector;
    juce::AbstractFifo fifo { capacity };
    std::array<Short, (size_t) capacity> slots {};
    std::atomic<int> dropped_count { 0 };
    AsyncRelay<int> queued { "MpeFeed::queued" };   // posted after a block that queued messages

    JUCE_DECLARE_NON_COPYABLE (MpeFeed)
};

} // namespace vlmk
