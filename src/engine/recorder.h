#pragma once
// Recorder: keeps the audio of the most recent phrase and writes it as a
// stereo 24-bit WAV file.
//
// A phrase starts at the first note-on after all keys were released and is
// recorded from that note's sample on, after the output stage, for up to
// `seconds` (30 s). Releasing the keys does not stop it: tails and silence
// are recorded until the next phrase or until the buffer is full; the export
// trims the trailing silence.
//
//     Recorder recorder;                       // model constructor
//     recorder.prepare (48000.0);              // message thread, audio stopped
//     recorder.scan_midi (midi);               // audio thread, before the MIDI strip
//     recorder.capture (output, n);            // audio thread, after the output stage
//     if (recorder.can_drag())                 // editor
//         recorder.drag_last_recording (recorder.get_last_recording(), patch_name, start_drag);
//
// Two buffers take turns: each phrase records into the one the previous
// phrase did not use, so a copy the message thread is reading is not
// overwritten by the next phrase. A copy remembers which phrase it saw and
// the export checks, after copying the samples, that the buffer was not
// restarted meanwhile (which takes two new phrases); if it was, the export
// takes the latest phrase instead. The audio thread only stores: no lock,
// allocation or log line (the full-buffer line is relayed to the message
// thread).
//
// A buffer takes resident memory only as far as phrases reach: its first
// second is resident from the start, and while a phrase records, the message
// thread keeps the pages a second ahead of it resident (asked for through a
// relay), so that the audio thread writes into resident pages.

#include "core/async_relay.h"
#include "core/linkable.h"
#include "dsp/stereo_buffer.h"
#include "platform/zeroed_pages.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace vlmk {

// The samples of one recording buffer and the count of phrases started in it.
// The channels read as zeros; the pages of the first `resident` frames are
// resident from the start.
struct RecordStorage
{
    RecordStorage (int capacity, int resident)
        : left ((std::size_t) capacity, (std::size_t) resident), right ((std::size_t) capacity, (std::size_t) resident)
    {
    }

    int get_capacity() const noexcept { return (int) left.size(); }

    ZeroedPages left, right;
    std::atomic<std::uint32_t> phrase { 0 };
};

// One recording buffer, or a copy of one. A copy shares the samples and keeps
// the sample rate, the count of recorded samples and the phrase it saw.
class RecordBuffer
{
public:
    RecordBuffer() = default;
    // Message thread: a zero-filled buffer of `capacity` samples per channel,
    // the first `resident` of them resident.
    RecordBuffer (int capacity, double rate, int resident);
    RecordBuffer (const RecordBuffer& other);
    RecordBuffer& operator= (const RecordBuffer& other);

    // Message thread: a copy of a buffer the audio thread is recording into,
    // with the phrase and the count as they are now.
    static RecordBuffer snapshot_of (const RecordBuffer& live);

    // Audio thread: appends the first n samples of the view while room is
    // left; true when this call filled the buffer.
    bool append (const StereoBuffer& view, int n) noexcept;
    // Audio thread: starts a new phrase at index 0.
    void restart() noexcept;

    int get_capacity() const noexcept { return storage != nullptr ? storage->get_capacity() : 0; }
    int get_write_index() const noexcept { return write_index.load (std::memory_order_acquire); }
    double get_sample_rate() const noexcept { return sample_rate; }
    bool has_samples() const noexcept { return storage != nullptr; }
    // Frames from the start whose pages are resident (any thread), and making
    // more of them resident (not on the audio thread; safe while it records).
    int get_resident() const noexcept;
    void make_resident (int frames) noexcept;

    // The recorded samples of this copy in a new buffer (message thread).
    // False, with `out` empty, when the shared buffer was restarted since the
    // copy was taken, so the samples may belong to a later phrase.
    bool copy_samples (juce::AudioBuffer<float>& out) const;

    // Message thread while audio is stopped: whether prepare can keep this
    // buffer for the rate (same size and rate, no copy shares it), and
    // forgetting what it recorded.
    bool can_reuse (int capacity, double rate) const noexcept;
    void discard() noexcept;

private:
    std::shared_ptr<RecordStorage> storage;
    double sample_rate = -1.0;
    std::atomic<int> write_index { 0 };
    std::uint32_t phrase = 0;   // of a copy: the phrase it saw
};

class Recorder : public Receiver
{
public:
    // How far ahead of a recording phrase the buffer is resident.
    static constexpr float resident_ahead_seconds = 1.0f;

    explicit Recorder (float seconds = 30.0f);
    ~Recorder() override;

    // Message thread while audio is stopped: makes two new buffers of
    // trunc(seconds x rate) samples (those of earlier copies live on with the
    // copies) and discards the recording. At the rate of the buffers it has,
    // buffers no copy shares are kept and only emptied.
    void prepare (double rate);
    // Message thread: makes the pages up to resident_ahead_seconds past each
    // buffer's write position resident (what the relay asks for).
    void keep_pages_ahead();

    // Audio thread.
    void scan_midi (const juce::MidiBuffer& midi) noexcept;
    void capture (StereoBuffer& output, int n) noexcept;
    // Forgets the held keys, so that the next note starts a phrase.
    void clear_held_notes() noexcept { held_notes = 0; }

    // Message thread.
    bool can_drag() const noexcept;
    // A copy of the buffer of the latest phrase.
    RecordBuffer get_last_recording() const;
    // Writes the copy to a new file named after the patch in "RENDERED WAVS"
    // and hands it to start_drag (the editor's external file drag). Returns
    // the file, or an empty one when nothing was written.
    juce::File drag_last_recording (const RecordBuffer& copy, const juce::String& patch_name,
                                    const std::function<void (const juce::File&)>& start_drag);
    // Writes the copy as a stereo 24-bit WAV file; true when it did.
    bool write_wav (const RecordBuffer& copy, const juce::File& target) const;

    // Any thread (relaxed reads of what the audio thread writes).
    int get_state() const noexcept { return state.load (std::memory_order_relaxed); }
    int get_recording_position() const noexcept;
    int get_capacity() const noexcept { return buffers[0].get_capacity(); }

    static constexpr int off = 0;
    static constexpr int armed = 1;
    static constexpr int recording = 2;
    // Frames written for a recording of silence.
    static constexpr int silence_frames = 1000;

private:
    // Audio thread: asks the message thread for pages once the phrase has
    // used an eighth of the lead.
    void ask_for_pages (const RecordBuffer& buffer) noexcept;

    float seconds;
    std::atomic<int> state { off };
    int start_offset = -1;
    int held_notes = 0;
    RecordBuffer buffers[2];
    std::atomic<int> active { 0 };
    // prepare may run on a host's thread while the relay is delivered (the
    // relays go first, waiting for a delivery that runs).
    std::mutex buffers_lock;
    AsyncRelay<int> buffer_full { "Recorder::buffer_full" };
    int full_count = 0;
    // Frames kept resident ahead of a phrase (set by prepare).
    int ahead_frames = 0;
    AsyncRelay<int> pages_wanted { "Recorder::pages_wanted" };
    int pages_count = 0;

    JUCE_DECLARE_NON_COPYABLE (Recorder)
};

} // namespace vlmk
