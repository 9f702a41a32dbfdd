#include "engine/recorder.h"

#include "core/file_utils.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "core/user_folders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>

namespace vlmk {

namespace {

// Samples are shared between the audio thread and an export that copies
// them; atomic access keeps that defined and costs a plain move on x86. The
// release store and acquire load carry the phrase count: a copy that reads a
// sample of a new phrase also reads that phrase's count after it.
inline void store_sample (float& slot, float value) noexcept
{
    std::atomic_ref<float> (slot).store (value, std::memory_order_release);
}

inline float load_sample (float& slot) noexcept
{
    return std::atomic_ref<float> (slot).load (std::memory_order_acquire);
}

constexpr float silence_level = 1.0e-5f;
constexpr int copy_attempts = 4;

} // namespace

//==============================================================================
RecordBuffer::RecordBuffer (int capacity, double rate, int resident)
    : storage (std::make_shared<RecordStorage> (std::max (0, capacity), std::clamp (resident, 0, std::max (0, capacity)))),
      sample_rate (rate)
{
}

RecordBuffer::RecordBuffer (const RecordBuffer& other)
    : storage (other.storage),
      sample_rate (other.sample_rate),
      write_index (other.write_index.load (std::memory_order_acquire)),
      phrase (other.phrase)
{
}

RecordBuffer& RecordBuffer::operator= (const RecordBuffer& other)
{
    storage = other.storage;
    sample_rate = other.sample_rate;
    write_index.store (other.write_index.load (std::memory_order_acquire), std::memory_order_relaxed);
    phrase = other.phrase;
    return *this;
}

RecordBuffer RecordBuffer::snapshot_of (const RecordBuffer& live)
{
    RecordBuffer copy;
    copy.storage = live.storage;
    copy.sample_rate = live.sample_rate;
    // The phrase first: a restart resets the count before it counts the
    // phrase, so a count read after the phrase belongs to it or to a later one
    // (which the check in copy_samples then sees).
    if (live.storage != nullptr)
        copy.phrase = live.storage->phrase.load (std::memory_order_acquire);
    copy.write_index.store (live.write_index.load (std::memory_order_acquire), std::memory_order_relaxed);
    return copy;
}

int RecordBuffer::get_resident() const noexcept
{
    if (storage == nullptr)
        return 0;
    return (int) std::min ({ storage->left.get_resident(), storage->right.get_resident(), (std::size_t) get_capacity() });
}

void RecordBuffer::make_resident (int frames) noexcept
{
    if (storage == nullptr || frames <= 0)
        return;
    storage->left.make_resident ((std::size_t) frames);
    storage->right.make_resident ((std::size_t) frames);
}

bool RecordBuffer::append (const StereoBuffer& view, int n) noexcept
{
    const int capacity = get_capacity();
    const int start = write_index.load (std::memory_order_relaxed);
    const bool full = start < capacity && start + n >= capacity;
    const int count = std::clamp (capacity - start, 0, std::max (0, n));
    float* left = storage != nullptr ? storage->left.data() + start : nullptr;
    float* right = storage != nullptr ? storage->right.data() + start : nullptr;
    for (int i = 0; i < count; ++i)
    {
        store_sample (left[i], view.left.data[i]);
        store_sample (right[i], view.right.data[i]);
    }
    // Published after both channels are stored: a copy never sees half a frame.
    write_index.store (start + count, std::memory_order_release);
    return full;
}

void RecordBuffer::restart() noexcept
{
    if (storage == nullptr)
        return;
    write_index.store (0, std::memory_order_relaxed);
    // The new phrase's samples are stored after this (with release stores):
    // a copy that reads one of them also reads the new phrase count.
    storage->phrase.store (storage->phrase.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

bool RecordBuffer::copy_samples (juce::AudioBuffer<float>& out) const
{
    const int count = std::min (write_index.load (std::memory_order_relaxed), get_capacity());
    out.setSize (2, std::max (0, count));
    if (storage == nullptr || count <= 0)
        return storage != nullptr;
    float* left = storage->left.data();
    float* right = storage->right.data();
    float* out_left = out.getWritePointer (0);
    float* out_right = out.getWritePointer (1);
    for (int i = 0; i < count; ++i)
    {
        out_left[i] = load_sample (left[i]);
        out_right[i] = load_sample (right[i]);
    }
    if (storage->phrase.load (std::memory_order_relaxed) == phrase)
        return true;
    out.setSize (2, 0);
    return false;
}

bool RecordBuffer::can_reuse (int capacity, double rate) const noexcept
{
    return storage != nullptr && storage.use_count() == 1 && get_capacity() == std::max (0, capacity)
           && sample_rate == rate;
}

void RecordBuffer::discard() noexcept
{
    write_index.store (0, std::memory_order_relaxed);
    if (storage != nullptr)
        storage->phrase.store (storage->phrase.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

//==============================================================================
Recorder::Recorder (float seconds_) : seconds (seconds_)
{
    buffer_full._on_value.connect (this, [] (int) { log_static ("reached end of recording buffer"); });
    pages_wanted._on_value.connect (this, [this] (int) { keep_pages_ahead(); });
}

Recorder::~Recorder() = default;

void Recorder::prepare (double rate)
{
    const int capacity = (int) ((double) seconds * rate);
    ahead_frames = std::max (1, (int) ((double) resident_ahead_seconds * rate));
    const std::lock_guard<std::mutex> lock (buffers_lock);
    for (auto& buffer : buffers)
    {
        if (buffer.can_reuse (capacity, rate))
            buffer.discard();
        else
            buffer = RecordBuffer (capacity, rate, ahead_frames);
    }
    active.store (0, std::memory_order_relaxed);
    state.store (off, std::memory_order_relaxed);
    start_offset = -1;
    held_notes = 0;
}

void Recorder::scan_midi (const juce::MidiBuffer& midi) noexcept
{
    for (const auto event : midi)
    {
        if (event.numBytes < 3)
            continue;
        const int kind = event.data[0] & 0xf0;
        const bool note_on = kind == 0x90 && event.data[2] > 0;
        const bool note_off = kind == 0x80 || (kind == 0x90 && event.data[2] == 0);
        if (note_on)
        {
            if (held_notes == 0)
            {
                state.store (armed, std::memory_order_relaxed);
                start_offset = event.samplePosition;
            }
            ++held_notes;
        }
        else if (note_off)
        {
            held_notes = std::max (held_notes - 1, 0);
        }
    }
}

void Recorder::capture (StereoBuffer& output, int n) noexcept
{
    const int current = state.load (std::memory_order_relaxed);
    if (current == off || n <= 0)
        return;
    if (current == armed)
    {
        // The phrase goes into the buffer the last one did not use; the
        // switch happens here, once per sub-block, however many phrases
        // started in it.
        const int next = 1 - active.load (std::memory_order_relaxed);
        buffers[next].restart();
        active.store (next, std::memory_order_release);
        state.store (recording, std::memory_order_relaxed);
        const int start = std::clamp (start_offset, 0, n);
        const StereoBuffer view (output, start);
        buffers[next].append (view, n - start);
        ask_for_pages (buffers[next]);
        return;
    }
    auto& buffer = buffers[active.load (std::memory_order_relaxed)];
    if (buffer.append (output, n))
        buffer_full.post_from_audio (++full_count);
    ask_for_pages (buffer);
}

void Recorder::ask_for_pages (const RecordBuffer& buffer) noexcept
{
    // Asked for once an eighth of the lead is used (the relay folds the asks
    // of a tick into one): a message thread held up for most of the lead
    // still answers before the phrase reaches a page that is not resident.
    const int resident = buffer.get_resident();
    if (resident < buffer.get_capacity() && buffer.get_write_index() + ahead_frames - ahead_frames / 8 >= resident)
        pages_wanted.post_from_audio (++pages_count);
}

void Recorder::keep_pages_ahead()
{
    const std::lock_guard<std::mutex> lock (buffers_lock);
    for (auto& buffer : buffers)
        buffer.make_resident (buffer.get_write_index() + ahead_frames);
}

bool Recorder::can_drag() const noexcept
{
    const auto& buffer = buffers[active.load (std::memory_order_acquire)];
    return get_state() != off && buffer.has_samples() && buffer.get_write_index() > 0;
}

int Recorder::get_recording_position() const noexcept
{
    return buffers[active.load (std::memory_order_relaxed)].get_write_index();
}

RecordBuffer Recorder::get_last_recording() const
{
    return RecordBuffer::snapshot_of (buffers[active.load (std::memory_order_acquire)]);
}

bool Recorder::write_wav (const RecordBuffer& copy, const juce::File& target) const
{
    if (! copy.has_samples() || copy.get_write_index() <= 0)
    {
        log_static_error ("Cant write recording to file as there is no recording!");
        return false;
    }

    juce::AudioBuffer<float> audio;
    RecordBuffer source = copy;
    bool copied = source.copy_samples (audio);
    // Restarted while copying: the latest phrase is the last recording now.
    for (int attempt = 1; ! copied && attempt < copy_attempts; ++attempt)
    {
        source = get_last_recording();
        if (! source.has_samples() || source.get_write_index() <= 0)
            break;
        copied = source.copy_samples (audio);
    }
    if (! copied)
    {
        log_static_error ("Cant write recording to file as there is no recording!");
        return false;
    }

    int length = audio.getNumSamples();
    const float* left = audio.getReadPointer (0);
    const float* right = audio.getReadPointer (1);
    while (length > 0 && std::abs (left[length - 1]) <= silence_level && std::abs (right[length - 1]) <= silence_level)
        --length;
    // Silence is written as a short file of it; nothing past the recording
    // (an earlier phrase's samples) gets into it.
    if (length == 0)
        length = silence_frames;
    audio.setSize (2, length, true, true);

    // The writer owns the stream it is given and closes it; the file itself
    // is written beside the target and moved over it when whole.
    struct Forward : juce::OutputStream
    {
        explicit Forward (juce::OutputStream& to) : out (to) {}
        void flush() override { out.flush(); }
        bool setPosition (juce::int64 position) override { return out.setPosition (position); }
        juce::int64 getPosition() override { return out.getPosition(); }
        bool write (const void* data, size_t size) override { return out.write (data, size); }
        juce::OutputStream& out;
    };
    bool opened = false;
    const bool written = replace_file_with (target, [&] (juce::OutputStream& out)
    {
        juce::WavAudioFormat wav;
        auto forward = std::make_unique<Forward> (out);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (forward.get(), source.get_sample_rate(), juce::AudioChannelSet::stereo(), 24, {}, 0));
        if (writer == nullptr)
            return false;
        forward.release();   // the writer owns it now
        opened = true;
        const bool samples_written = writer->writeFromAudioSampleBuffer (audio, 0, length);
        writer.reset();   // writes the header's final sizes
        return samples_written;
    });
    if (! written)
    {
        if (! opened)
            log_static_error ("Cant open file to write the recorded audio " + target.getFullPathName());
        return false;
    }
    log_static ("Wrote last rendered sound to " + target.getFullPathName());
    return true;
}

juce::File Recorder::drag_last_recording (const RecordBuffer& copy, const juce::String& patch_name,
                                          const std::function<void (const juce::File&)>& start_drag)
{
    log_static ("Try to initiate wave-drag patch_name=" + make_loggable (patch_name));
    const auto folder = get_rendered_wavs_folder();
    const auto name = make_legal_file_name (patch_name, "PRESET");
    const auto file = folder.getNonexistentChildFile (name + "_", ".wav", false);
    if (file.getParentDirectory() != folder)
    {
        log_static_error ("Cant initiate drag as file does not exist " + make_loggable (file.getFullPathName()));
        return {};
    }

    // A file left half-written by a failed write is not handed on.
    if (! write_wav (copy, file) && file.exists())
        file.deleteFile();
    if (! file.existsAsFile())
    {
        log_static_error ("Cant initiate drag as file does not exist " + file.getFullPathName());
        return {};
    }
    if (start_drag)
        start_drag (file);
    return file;
}

} // namespace vlmk
