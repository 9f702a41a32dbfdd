#include <gtest/gtest.h>

#include "../engine/synth_rig.h"
#include "../support/allocation_guard.h"
#include "../support/pump_messages.h"
#include "../support/resident_memory.h"
#include "dsp/array_helpers.h"
#include "samples/nmf_set.h"
#include "samples/psola_index.h"
#include "samples/sample_file.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace vlmk {
namespace {

constexpr double file_rate = 44100.0;

// A one-second WAV of a decaying harmonic tone at 196 Hz, written with the
// framework's writer.
juce::File write_tone (const juce::File& folder)
{
    auto file = folder.getChildFile ("tone.wav");
    juce::AudioBuffer<float> tone (1, (int) file_rate);
    for (int i = 0; i < tone.getNumSamples(); ++i)
    {
        const double t = i / file_rate;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin (6.283185307179586 * 196.0 * h * t) / h;
        tone.setSample (0, i, (float) (0.3 * v * std::exp (-2.0 * t)));
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), file_rate, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    return file;
}

// A set of the file's audio: the peaks of one magnitude spectrum as every
// layer's partials, the signal as four layers of falling level, pitch marks
// from the period search.
std::shared_ptr<NMFSet> set_from_file (const SampleFile& file)
{
    const auto mono = file.get_mono (0.0f);
    auto set = std::make_shared<NMFSet> (true);
    set->name = file.name;
    set->sample_rate = file.sample_rate;
    set->base_pitch = 196.0;
    set->duration = mono.size() / file.sample_rate;

    juce::dsp::FFT fft (11);
    std::vector<float> frame (4096, 0.0f);
    const auto window = make_hann_window (2048);
    for (int i = 0; i < 2048; ++i)
        frame[(size_t) i] = mono[4096 + i] * window[i];
    fft.performFrequencyOnlyForwardTransform (frame.data());
    juce::Array<float> magnitudes (frame.data(), 1025);
    for (size_t k = 0; k < 4; ++k)
    {
        auto copy = magnitudes;
        set->spectra[k] = WtSpec::from_magnitudes (std::move (copy), 1.0f);
        set->envelopes[k]->values.insertMultiple (0, 1.0f - 0.2f * (float) k, 128);
    }

    auto grains = std::make_shared<Grain4Set>();
    grains->sample_rate = set->sample_rate;
    grains->base_pitch = set->base_pitch;
    grains->duration = set->duration;
    grains->name = set->name;
    for (int k = 0; k < 4; ++k)
    {
        auto layer = mono;
        for (auto& v : layer)
            v *= 1.0f / (float) (k + 1);
        grains->layers.add (layer);
    }
    grains->marks = pitch_marks (mono.begin(), mono.size(), { 512, 384, 256, 192, 128 });
    set->grains = grains;
    return set;
}

TEST (IrisVoice, PlaysAnImportedFileInEveryModeWithoutAllocating)
{
    const auto folder = juce::File::createTempFile ("iris_voice");
    ASSERT_TRUE (folder.createDirectory());
    const SampleFile file (write_tone (folder).getFullPathName(), true);
    ASSERT_TRUE (file.loaded);
    const auto set = set_from_file (file);
    ASSERT_TRUE (set->is_valid());
    ASSERT_TRUE (set->grains->is_valid());
    // The set travels in its stored form, grain data and all.
    const auto stored = NMFSet::from_var (set->to_var());
    ASSERT_NE (stored, nullptr);
    ASSERT_NE (stored->grains, nullptr);
    EXPECT_EQ (stored->grains->marks, set->grains->marks);
    EXPECT_EQ (stored->grains->layers.size(), 4);
    EXPECT_DOUBLE_EQ (stored->grains->duration, set->grains->duration);
    ASSERT_TRUE (stored->grains->is_valid());
    ASSERT_GT (set->spectra[0]->partials.size(), 3);

    test::SynthRig rig (4, 48000.0);
    rig.open_envelope();
    const auto mode = rig.param ("z08_iris1_i2_mode");
    ASSERT_NE (mode, nullptr);

    for (int choice = 0; choice < 4; ++choice)
    {
        // A new playable sample for every mode: the notes still sounding
        // with the old one let go of it on the audio thread, where it must
        // not be freed.
        const auto before = rig.synth->take_osc_sample();
        rig.synth->set_osc_sample (NMFSet::from_var (set->to_var()));
        // A set with grain data is built off the message thread.
        ASSERT_TRUE (test::pump_messages ([&] { return rig.synth->take_osc_sample() != before; }, 20000));
        ASSERT_NE (rig.synth->take_osc_sample()->grain_source, nullptr);
        mode->select_choice (choice);
        rig.clear_output();
        rig.reserve_output (24000);

        const std::vector<test::TimedEvent> first { test::note_on (1, 55 + choice) };
        const std::vector<test::TimedEvent> second { test::note_off (1, 55 + choice), test::note_on (1, 62) };
        test::AllocationGuard guard;
        rig.play (first, 12000);
        rig.play (second, 12000);
        guard.disarm();
        EXPECT_EQ (guard.allocations(), 0u) << choice;
        EXPECT_EQ (guard.frees(), 0u) << choice;

        double energy = 0.0;
        for (size_t i = 0; i < rig.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (rig.left[i]) && std::isfinite (rig.right[i])) << choice << " at " << i;
            energy += (double) rig.left[i] * rig.left[i];
        }
        EXPECT_GT (energy, 1e-3) << "mode " << choice;
    }
    folder.deleteRecursively();
}


TEST (IrisVoice, EveryCpuModeFindsItsMemoryResidentAtEveryRate)
{
    // The oscillator's memory for a higher CPU mode becomes resident when
    // the mode is chosen, not before: then the switch at the next note start
    // and the notes at that mode fault no page in on the audio thread, at
    // every rate and after a prepare at a higher rate than the first.
    const auto folder = juce::File::createTempFile ("iris_modes");
    ASSERT_TRUE (folder.createDirectory());
    const SampleFile file (write_tone (folder).getFullPathName(), true);
    ASSERT_TRUE (file.loaded);
    const auto set = set_from_file (file);

    struct Case { double rate; double later_rate; bool measured; };
    // The first run only brings the code in (its pages fault in once per process).
    const Case cases[] { { 48000.0, 0.0, false }, { 44100.0, 0.0, true }, { 48000.0, 0.0, true },
                         { 96000.0, 0.0, true }, { 192000.0, 0.0, true }, { 44100.0, 192000.0, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " then " + juce::String (c.later_rate));
        test::SynthRig rig (2, c.rate);
        rig.open_envelope();
        const double rate = c.later_rate > 0.0 ? c.later_rate : c.rate;
        if (c.later_rate > 0.0)
            rig.synth->prepare (c.later_rate);
        const auto before = rig.synth->take_osc_sample();
        rig.synth->set_osc_sample (NMFSet::from_var (set->to_var()));
        ASSERT_TRUE (test::pump_messages ([&] { return rig.synth->take_osc_sample() != before; }, 20000));
        auto& osc = rig.synth->get_the_voice (0)->get_osc();
        // A note at mode 0 first, so that the framework's note list has its room.
        const int length = (int) (0.25 * rate);
        rig.play ({ test::note_on (1, 60) }, length);
        rig.play ({ test::note_off (1, 60) }, length);
        ASSERT_EQ (rig.synth->get_sounding_count(), 0);
        EXPECT_EQ (osc.get_resident_exponent(), 0);

        for (const int cpu_mode : { 4, 0, 2, 1, 3 })
        {
            SCOPED_TRACE (cpu_mode);
            rig.synth->set_cpu_mode (cpu_mode);
            // The output's own pages written beforehand: only the render's count.
            rig.clear_output();
            rig.left.resize ((size_t) (2 * length));
            rig.right.resize ((size_t) (2 * length));
            rig.clear_output();
            const long faults_before = test::thread_page_faults();
            rig.play ({ test::note_on (1, 57 + cpu_mode) }, length);
            rig.play ({ test::note_off (1, 57 + cpu_mode) }, length);
            const long faults = test::thread_page_faults() - faults_before;
            if (c.measured && test::page_faults_are_exact())
            {
                EXPECT_EQ (faults, 0);
            }
            EXPECT_EQ (osc.get_os_exponent(), cpu_mode);
            EXPECT_DOUBLE_EQ (osc.get_iris().get_sample_rate(), rate * (1 << cpu_mode));
            // The note played through the grain player (the level itself is
            // not this test's: some modes' rates are not stable here).
            EXPECT_TRUE (std::any_of (rig.left.begin(), rig.left.end(), [] (float v) { return std::abs (v) > 1e-3f; }));
        }
        EXPECT_EQ (osc.get_resident_exponent(), 4);
    }
    folder.deleteRecursively();
}

} // namespace
} // namespace vlmk
