/*
 * Derives a left and a right ModalBank from an audio file, taking the strongest spectral peaks of
 * one windowed frame per channel as modes. train_modal_bank reads and normalises the file,
 * estimates a pitch from the mono mix and then fits the channels one after the other. The stop
 * check is polled between stages, so a running stage finishes first. Failure raises no error here:
 * an unreadable file, a stop or a spectrum without peaks leaves default-constructed banks in the
 * result.
 */
#include "dsp/resonator/modal_trainer.h"

#include "core/logging.h"
#include "dsp/resonator/spectrum_analysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vlmk {

namespace {

// Must not exceed ModalBank::max_modes, or is_valid_var would refuse the stored form of a trained
// bank.
constexpr int max_accepted_peaks = 32;
constexpr int min_training_length = 4096;

bool stopped (const StopCheck& should_stop)
{
    return should_stop != nullptr && should_stop();
}

bool is_regular_file (const juce::File& file)
{
    std::error_code error;
    // The error_code overload answers false for a missing file instead of throwing.
    return std::filesystem::is_regular_file (std::filesystem::path (file.getFullPathName().toStdString()), error);
}

} // namespace

float adjust_training_octave (float hz)
{
    float h = hz;
    // Moves the pitch by one octave at most: 100 becomes 200 and 440 becomes 220, while 50 only
    // reaches 100 and 1000 only 500. A doubled value stays below 364, so the second test never
    // undoes the first.
    if (hz < 182.0f)
        h = 2.0f * hz;
    if (h > 364.0f)
        h = h * 0.5f;
    return h;
}

TrainingAudio read_training_audio (const juce::File& file, int max_samples)
{
    TrainingAudio audio;
    if (file == juce::File() || ! is_regular_file (file))
        return audio;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->numChannels < 1)
        return audio;
    const double rate = reader->sampleRate;
    if (! (std::isfinite (rate) && rate > 0.0))
        return audio;

    // Limits the length while it is still 64-bit, so the narrowing to int cannot overflow; a
    // negative max_samples counts as 0.
    const auto frames = (int) juce::jlimit ((juce::int64) 0, (juce::int64) juce::jmax (0, max_samples), reader->lengthInSamples);
    const int channels = reader->numChannels >= 2 ? 2 : 1;
    audio.channels.setSize (channels, frames);
    audio.channels.clear();
    if (frames > 0 && ! reader->read (&audio.channels, 0, frames, 0, true, channels > 1))
        return {};

    // Non-finite samples would poison every spectrum: treat them as silence.
    for (int c = 0; c < channels; ++c)
    {
        auto* data = audio.channels.getWritePointer (c);
        for (int i = 0; i < frames; ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
    const float peak = audio.channels.getMagnitude (0, frames);
    // One gain for both channels keeps their balance: peaks of 0.25 and 0.5 become 0.5 and 1.
    // Silence is left alone, which avoids a division by zero.
    if (peak > 0.0f)
        audio.channels.applyGain (1.0f / peak);

    audio.read = true;
    audio.stereo = channels > 1;
    audio.sample_rate = rate;
    return audio;
}

ModalBankPair train_modal_bank (const juce::String& path, const StopCheck& should_stop)
{
    // A relative path becomes the empty File, which read_training_audio turns down.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    auto audio = read_training_audio (file);
    const int length = audio.length();

    juce::Array<float> mono;
    if (audio.read)
    {
        mono.resize (length);
        const float* l = audio.channels.getReadPointer (0);
        const float* r = audio.channels.getReadPointer (audio.stereo ? 1 : 0);
        for (int i = 0; i < length; ++i)
            mono.setUnchecked (i, audio.stereo ? (l[i] + r[i]) * 0.5f : l[i]);
    }
    // Runs even when nothing was read, with an empty mono; the check for that comes after the log
    // lines.
    const auto pitch = (float) estimate_sample_pitch (mono, audio.sample_rate);
    mono.clear();
    log_static ("Modal bank trainer - estimated pitch: " + juce::String (pitch));
    const float adjusted = adjust_training_octave (pitch);
    log_static ("Modal bank trainer - octave adjusted pitch: " + juce::String (adjusted));

    ModalBankPair pair;
    if (! audio.read || stopped (should_stop))
        return pair;

    // A short channel is padded to the training length; a long one is kept whole.
    const int training_length = juce::jmin (juce::jmax (length, min_training_length), (int) (2.0 * audio.sample_rate));
    auto buffer_of = [&] (int channel)
    {
        juce::Array<float> b (audio.channels.getReadPointer (channel), length);
        // The two-second limit matters only for padding: 500 samples at 1000 Hz grow to 2000
        // rather than 4096, while a longer recording is not cut.
        if (b.size() < training_length)
            b.insertMultiple (b.size(), 0.0f, training_length - b.size());
        return b;
    };
    const auto name = file.getFileNameWithoutExtension();
    pair.left = fit_modal_bank (buffer_of (0), audio.sample_rate, name, adjusted, should_stop);
    // A stop here leaves pair.right as it was constructed, and pair.left may be a default bank if
    // the stop came during its fit.
    if (stopped (should_stop))
        return pair;
    pair.right = fit_modal_bank (buffer_of (audio.stereo ? 1 : 0), audio.sample_rate, name, adjusted, should_stop);
    return pair;
}

ModalBank fit_modal_bank (const juce::Array<float>& s, double rate, const juce::String& name, float pitch_hz,
                          const StopCheck& should_stop)
{
    constexpr int n = modal_frame_size;
    log_static ("compute modal filter with fame_size=" + juce::String (n));
    if (! (std::isfinite (rate) && rate > 0.0))
        return {};

    const auto window = make_hann_window (n);
    const int u = s.size();
    const int offset = u / 5 + n >= u ? u / 5 : 0;

    juce::Array<float> frame;
    frame.insertMultiple (0, 0.0f, 2 * n);
    float* b = frame.getRawDataPointer();
    float largest = 0.0f;
    for (int i = 0; i < n && offset + i < u; ++i)
    {
        b[i] = s.getUnchecked (offset + i) * window.getUnchecked (i);
        largest = juce::jmax (largest, std::abs (b[i]));
    }
    if (largest > 0.0f)
        for (int i = 0; i < n; ++i)
            b[i] /= largest;
    if (stopped (should_stop))
        return {};

    auto m = real_spectrum_magnitudes (modal_frame_order, frame);
    frame.clear();
    float top = 0.0f;
    for (auto v : m)
        top = juce::jmax (top, v);
    // Brings the magnitudes into 0..1, the range is_valid_var demands of the gains taken from them
    // below.
    if (top > 0.0f)
        for (auto& v : m)
            v /= top;

    auto peaks = find_peak_indices (m);
    // Strongest first decides both which of two close peaks survives and the order of the modes;
    // equal peaks keep their order.
    std::stable_sort (peaks.begin(), peaks.end(), [&] (int x, int y) { return m[x] > m[y]; });

    // About 2 Hz in the bin-to-Hz mapping below.
    const int spacing = (int) (262148.0 / rate + 0.5);
    const int bins = m.size();   // N/2 + 1: the divisor the stored banks were trained with
    juce::Array<int> accepted;
    juce::Array<float> frequencies, gains;
    for (auto p : peaks)
    {
        bool near = false;
        for (auto a : accepted)
            near = near || std::abs (a - p) <= spacing;
        // At 48000 Hz spacing is 5: once bin 1000 is accepted, 1005 is dropped and 1006 may stay.
        if (near)
            continue;
        accepted.add (p);
        gains.add (m[p]);
        frequencies.add ((float) p / (float) bins * (float) rate * 0.5f);
        if (accepted.size() == max_accepted_peaks)
            break;
    }

    // The strongest peak becomes ratio 1. pitch_hz takes over only if that peak lies in bin 0,
    // since without any peak the function returns just below.
    const float reference = ! frequencies.isEmpty() && frequencies[0] > 0.0f ? frequencies[0] : pitch_hz;
    log_static ("Modal bank trainer - second pitch adjustment: " + juce::String (reference));
    if (accepted.isEmpty())
        return {};

    juce::Array<float> ratios;
    // Relative to the strongest peak the bin-to-Hz factor cancels out: bins 200 and 500, with 200
    // the stronger, give ratios 1 and 2.5.
    for (auto f : frequencies)
        ratios.add (f / reference);
    return ModalBank (ratios, gains, name);
}

} // namespace vlmk
