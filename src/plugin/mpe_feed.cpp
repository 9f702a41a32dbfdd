/*
 * Copies a block's short MIDI messages into a ring of fixed slots on the audio thread, then posts
 * a relay whose handler empties the ring into the MPE instrument. The fifo allows one writer and
 * one reader, so push_block and drain must each stay on their own thread.
 */
#include "plugin/mpe_feed.h"

namespace vlmk {

MpeFeed::MpeFeed()
{
    queued._on_value.connect (this, [this] (int)
    {
        if (instrument != nullptr)
            drain();
    });
}

MpeFeed::~MpeFeed()
{
    disconnect_all();
}

void MpeFeed::set_instrument (std::shared_ptr<juce::MPEInstrument> new_instrument)
{
    instrument = std::move (new_instrument);
    // Posts for messages queued without an instrument were ignored, so they are announced again
    // here rather than left until new MIDI comes.
    if (instrument != nullptr && pending() > 0)
        queued.post (pending());
}

void MpeFeed::push_block (const juce::MidiBuffer& midi) noexcept
{
    bool pushed = false;
    for (const auto meta : midi)
    {
        const auto* data = meta.data;
        const int size = meta.numBytes;
        if (size <= 0 || size > 3)
            continue;
        if ((data[0] & 0xf0) == 0xb0 && size == 3)
        {
            juce::MidiRPNMessage rpn;
            if (rpn_detector.parseControllerMessage ((data[0] & 0x0f) + 1, data[1], data[2], rpn))
                continue;
        }
        push (data, size);
        pushed = true;
    }
    if (pushed)
        queued.post_from_audio (fifo.getNumReady());
}

void MpeFeed::push (const juce::uint8* data, int size) noexcept
{
    // The slot is published when this scope ends, after it has been filled. The fifo keeps one
    // slot free, so 4095 waiting messages make it full.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 < 1)
    {
        dropped_count.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    auto& slot = slots[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    for (int i = 0; i < size; ++i)
        slot.bytes[i] = data[i];
    slot.size = size;
}

void MpeFeed::drain()
{
    const int ready = fifo.getNumReady();
    if (ready <= 0)
        return;
    const auto scope = fifo.read (ready);
    auto feed = [this] (int start, int count)
    {
        for (int i = start; i < start + count; ++i)
        {
            const auto& slot = slots[(size_t) i];
            if (instrument != nullptr && slot.size > 0)
                instrument->processNextMidiEvent (juce::MidiMessage (slot.bytes, slot.size));
        }
    };
    // A read that wraps comes in two runs: 10 messages from slot 4090 are 6 up to the end, then 4
    // from slot 0.
    feed (scope.startIndex1, scope.blockSize1);
    feed (scope.startIndex2, scope.blockSize2);
}

} // namespace vlmk
