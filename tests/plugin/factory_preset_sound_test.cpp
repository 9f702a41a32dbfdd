// The shipped factory presets, as the build writes them, loaded by the real
// processor: "THE TOLVAR" lets its re-synthesis oscillator be heard, "INIT"
// plays a plain saw at the note's pitch, and its waves carry no aliases.
#include <gtest/gtest.h>

#include "allocation_guard.h"
#include "harmonic_energy.h"
#include "pump_messages.h"
#include "resident_memory.h"
#include "temp_data_roots.h"

#include "blocks/block_strip_state.h"
#include "core/user_folders.h"
#include "engine/the_synth.h"
#include "model/factory_presets.h"
#include "model/the_model.h"
#include "params/plugin_param.h"
#include "plugin/the_processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace vlmk {
namespace {

// Runs the build's preset writer with a data root of its own; its presets
// land in `out`.
bool run_factory_writer (const juce::File& out)
{
    juce::TemporaryFile scratch;
    const auto root = scratch.getFile();
    root.createDirectory();
    const char* old_home = std::getenv ("XDG_DATA_HOME");
    const juce::String saved = old_home != nullptr ? juce::String (old_home) : juce::String();
    setenv ("XDG_DATA_HOME", root.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess writer;
    const bool started = writer.start (juce::StringArray { TOLVAR_FACTORY_WRITER, out.getFullPathName() });
    const bool finished = started && writer.waitForProcessToFinish (120000);
    if (old_home != nullptr)
        setenv ("XDG_DATA_HOME", saved.toRawUTF8(), 1);
    else
        unsetenv ("XDG_DATA_HOME");
    root.deleteRecursively();
    return finished && writer.getExitCode() == 0;
}

// Each test gets the presets the writer wrote (once for the suite) in its
// own factory folder.
class FactoryPresetSound : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        written_folder().createDirectory();
        written = run_factory_writer (written_folder().getChildFile ("out"));
    }

    static void TearDownTestSuite() { written_folder().deleteRecursively(); }

    void SetUp() override
    {
        ASSERT_TRUE (written);
        get_factory_folder().createDirectory();
        for (const auto* name : { init_preset_file_name, main_preset_file_name })
            ASSERT_TRUE (written_folder().getChildFile ("out").getChildFile (name).copyFileTo (
                get_factory_folder().getChildFile (name)));
    }

    static juce::File written_folder()
    {
        static const juce::File folder = juce::File::createTempFile ("factory_presets");
        return folder;
    }

    static inline bool written = false;
    test::TempDataRoots roots;
};

struct Stereo
{
    std::vector<float> left, right;
};

// One held note from a fresh start, then its release for tail_blocks (into
// `tail` when given).
Stereo play_note (TheProcessor& processor, int blocks, int note = 57, int tail_blocks = 400, Stereo* tail = nullptr)
{
    constexpr int block = 512;
    processor.reset();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    Stereo out;
    // A few empty blocks first: a note in the very first block after the
    // load is not played.
    for (int b = 0; b < 4; ++b)
        processor.processBlock (buffer, midi);
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
        processor.processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
    }
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    for (int b = 0; b < tail_blocks; ++b)
    {
        processor.processBlock (buffer, midi);
        midi.clear();
        if (tail != nullptr)
        {
            tail->left.insert (tail->left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
            tail->right.insert (tail->right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
        }
    }
    return out;
}

// Renders until the release has died away (below -100 dBFS); false when
// it does not within a minute.
bool run_until_silent (TheProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 60 * 48000 / 512; ++b)
    {
        processor.processBlock (buffer, midi);
        if (buffer.getMagnitude (0, 512) < 1.0e-5f)
            return true;
    }
    return false;
}

std::vector<float> both (const Stereo& x)
{
    auto out = x.left;
    out.insert (out.end(), x.right.begin(), x.right.end());
    return out;
}

double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size());
}

// The frequency of a periodic signal from its upward zero crossings (times
// interpolated between samples): whole periods from the first to the last.
double crossing_frequency (const std::vector<float>& x, double rate)
{
    double first = -1.0, last = -1.0;
    int periods = -1;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double at = (double) (i - 1) + (double) -x[i - 1] / ((double) x[i] - (double) x[i - 1]);
            first = first < 0.0 ? at : first;
            last = at;
            ++periods;
        }
    return periods > 0 ? (double) periods * rate / (last - first) : 0.0;
}

// The amplitude of the component at hz (Hann window, double precision).
double amplitude_at (const std::vector<float>& x, double hz, double rate)
{
    std::complex<double> sum;
    double window_sum = 0.0;
    const double n = (double) x.size();
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / n);
        sum += (double) x[i] * w * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate);
        window_sum += w;
    }
    return 2.0 * std::abs (sum) / window_sum;
}

// Lets a preset load and the state's holds after it run out.
void settle (TheProcessor& processor)
{
    auto& model = *processor.get_model_root();
    auto state = model.get_state();
    ASSERT_TRUE (test::pump_messages ([&] { return state->get_dirty_hold_count() == 0 && ! model.loading_preset; },
                                      20000));
}

// Loads INIT the way the patch menu does, once the start-up load has settled.
void load_init (TheProcessor& processor)
{
    auto& model = *processor.get_model_root();
    settle (processor);
    model.load_init_patch ({});
    settle (processor);
    ASSERT_EQ (model.get_state()->get_patch_name(), "INIT");
}

TEST_F (FactoryPresetSound, TheTolvarPlaysItsResynthesisOscillator)
{

    TheProcessor processor;
    auto& model = *processor.get_model_root();
    ASSERT_EQ (model.get_state()->get_patch_name(), "THE TOLVAR");
    processor.prepareToPlay (48000.0, 512);
    // The oscillator's sample is built in the background and handed over
    // on the message thread.
    auto state = model.get_state();
    ASSERT_TRUE (test::pump_messages ([&] { return model.synth->take_osc_sample() != nullptr
                                                   && state->get_dirty_hold_count() == 0 && ! model.loading_preset; },
                                      20000));

    auto active = model.get_param ("osc1_active");
    ASSERT_NE (active, nullptr);
    const auto with = play_note (processor, 100);
    active->set_value01 (0.0f);
    const auto without = play_note (processor, 100);
    const auto with_both = both (with);
    const auto without_both = both (without);
    for (float v : with_both)
        ASSERT_TRUE (std::isfinite (v));
    std::vector<float> difference (with_both.size());
    for (size_t i = 0; i < with_both.size(); ++i)
        difference[i] = with_both[i] - without_both[i];
    EXPECT_GT (rms (with_both), 1.0e-3);
    // The oscillator is a part of the sound one can hear, not a trace.
    EXPECT_GT (rms (difference), 0.1 * rms (with_both));
}

TEST_F (FactoryPresetSound, AFreshInstanceRendersItsFirstChordIntoResidentMemory)
{
    // Memory an instance takes only once in use must be resident before the
    // audio thread writes it: a new instance's first blocks, a chord in
    // "THE TOLVAR" and in "INIT", fault no page in and allocate nothing. A
    // first instance plays the same before, so that the code's own pages and
    // what the process shares are in. A page the system moved meanwhile
    // faults once, in one render: a page left to the audio thread faults in
    // every new instance, so up to three are tried.
    constexpr int block = 512, blocks = 96;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    const auto render = [&] (TheProcessor& processor, std::vector<float>& out)
    {
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            if (b == 2)
                for (const int note : { 45, 52, 57, 61, 64, 69, 76, 81 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
            processor.processBlock (buffer, midi);
            std::copy_n (buffer.getReadPointer (0), block, out.begin() + (ptrdiff_t) b * block);
        }
    };
    for (const bool init : { false, true })
    {
        SCOPED_TRACE (init ? "INIT" : "THE TOLVAR");
        std::vector<float> out ((size_t) (blocks * block), 1.0f);
        std::unique_ptr<TheProcessor> processors[4];
        long fewest_faults = -1;
        std::size_t allocations = 0;
        for (int p = 0; p < 4 && fewest_faults != 0; ++p)
        {
            auto& processor = processors[p];
            processor = std::make_unique<TheProcessor>();
            auto& model = *processor->get_model_root();
            if (init)
            {
                ASSERT_NO_FATAL_FAILURE (load_init (*processor));
            }
            processor->prepareToPlay (48000.0, block);
            auto state = model.get_state();
            ASSERT_TRUE (test::pump_messages ([&] { return (init || model.synth->take_osc_sample() != nullptr)
                                                           && state->get_dirty_hold_count() == 0 && ! model.loading_preset; },
                                              20000));
            std::fill (out.begin(), out.end(), 1.0f);
            test::AllocationGuard guard;
            const long before = test::thread_page_faults();
            render (*processor, out);
            const long faults = test::thread_page_faults() - before;
            guard.disarm();
            if (p == 0)
                continue;
            fewest_faults = fewest_faults < 0 ? faults : std::min (fewest_faults, faults);
            allocations += guard.allocations() + guard.frees();
        }
        if (test::page_faults_are_exact())
        {
            EXPECT_EQ (fewest_faults, 0);
        }
        EXPECT_EQ (allocations, 0u);
        EXPECT_GT (rms (std::vector<float> (out.begin() + 8 * block, out.end())), 1.0e-3);
        for (float v : out)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST_F (FactoryPresetSound, InitPlaysAPlainSawAtTheNotesPitch)
{

    TheProcessor processor;
    ASSERT_NO_FATAL_FAILURE (load_init (processor));
    auto& model = *processor.get_model_root();
    // One generator in the oscillator strip; nothing in the filter and effect strips.
    ASSERT_EQ (model.osc1_strip->get_tree().getNumChildren(), 1);
    EXPECT_EQ (BlockKey::from_tree (model.osc1_strip->get_tree().getChild (0)).type_id, "WaveGenBlock");
    EXPECT_EQ (model.fil_strip->get_tree().getNumChildren(), 0);
    EXPECT_EQ (model.fx1_strip->get_tree().getNumChildren(), 0);

    constexpr double rate = 48000.0;
    processor.prepareToPlay (rate, 512);
    for (const int note : { 45, 57, 69 })
    {
        SCOPED_TRACE (note);
        const double hz = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        const auto out = play_note (processor, 48, note, 1);
        ASSERT_TRUE (run_until_silent (processor));
        for (float v : both (out))
            ASSERT_TRUE (std::isfinite (v));
        // The held part, after the attack: from a quarter second on.
        const std::vector<float> held (out.left.begin() + 12000, out.left.end());
        ASSERT_GT (rms (held), 1.0e-2);
        const double measured = crossing_frequency (held, rate);
        EXPECT_NEAR (1200.0 * std::log2 (measured / hz), 0.0, 3.0) << measured;
        // A saw: harmonic k at 1/k of the fundamental.
        const double fundamental = amplitude_at (held, measured, rate);
        for (const int k : { 2, 3, 4 })
            EXPECT_NEAR (amplitude_at (held, k * measured, rate) / fundamental, 1.0 / k, 0.05 / k) << k;
        // One pair without spread: both sides alike.
        const std::vector<float> held_right (out.right.begin() + 12000, out.right.end());
        EXPECT_NEAR (rms (held_right), rms (held), 1.0e-3 * rms (held));
    }
}

TEST_F (FactoryPresetSound, InitNoteSoundsAtOnceHoldsAndEndsWithoutAClick)
{
    TheProcessor processor;
    ASSERT_NO_FATAL_FAILURE (load_init (processor));
    // A4 at 48 kHz: 11 whole cycles in 1200 samples, so the note's level at
    // any moment is its gain against one steady cycle, taken just before the
    // note-off, fitted over 1 ms windows.
    constexpr double rate = 48000.0;
    constexpr int cycle = 1200, window = 48;
    processor.prepareToPlay (rate, 512);
    Stereo tail;
    const auto held = play_note (processor, 200, 69, 60, &tail);   // 2.13 s held, 0.64 s after
    auto x = held.left;
    const int note_off = (int) x.size();
    x.insert (x.end(), tail.left.begin(), tail.left.end());
    const int steady = (note_off - 2 * cycle) / cycle * cycle;
    const auto level = [&] (int w)
    {
        double along = 0.0, energy = 0.0;
        for (int n = w * window; n < (w + 1) * window; ++n)
        {
            const double s = x[(size_t) (steady + n % cycle)];
            along += x[(size_t) n] * s;
            energy += s * s;
        }
        return along / energy;
    };
    ASSERT_GT (rms (std::vector<float> (x.begin() + steady, x.begin() + steady + cycle)), 1.0e-2);

    const double within_1_db = std::pow (10.0, -1.0 / 20.0);
    const int windows = note_off / window;
    int full_at = -1;
    double previous = 0.0;   // silence before the note
    for (int w = 0; w < (int) x.size() / window; ++w)
    {
        const double now = level (w);
        // No click: the level never jumps by half of it within a millisecond.
        ASSERT_LT (std::abs (now - previous), 0.5) << "at " << w << " ms";
        previous = now;
        if (w >= windows)
            continue;
        if (full_at < 0 && now >= within_1_db)
            full_at = w;
        // Once there it holds, within 1 dB, up to the note-off.
        if (full_at >= 0)
        {
            ASSERT_GT (now, within_1_db) << "at " << w << " ms";
            ASSERT_LT (now, 1.0 / within_1_db) << "at " << w << " ms";
        }
    }
    EXPECT_GE (full_at, 0);
    EXPECT_LE (full_at, 20) << "ms to full level";
    EXPECT_GE (windows - full_at, 2000) << "ms held";

    // Silent within half a second of the note-off.
    float after = 0.0f;
    for (size_t n = (size_t) note_off + (size_t) (0.5 * rate); n < x.size(); ++n)
        after = std::max (after, std::abs (x[n]));
    EXPECT_LT (after, 1.0e-5f);
}

TEST_F (FactoryPresetSound, InitWavesCarryNoAliasBetweenTheirHarmonics)
{
    // The measurement: a saw summed in double precision is clean, one
    // without a band limit is not.
    constexpr int order = 16;
    const auto saw = [] (double hz, double rate, bool band_limited)
    {
        std::vector<double> x ((size_t) 1 << order);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double phase = hz * (double) i / rate;
            double sum = 0.0;
            for (int k = 1; band_limited && k * hz < rate / 2.0; ++k)
                sum += (k % 2 == 1 ? 1.0 : -1.0) * std::sin (2.0 * M_PI * k * phase) / k;
            x[i] = band_limited ? 2.0 / M_PI * sum : 2.0 * (phase - std::floor (phase + 0.5));
        }
        return x;
    };
    EXPECT_LT (test::inharmonic_energy_db (saw (32.7, 96000.0, true), order, 96000.0, 32.7), -140.0);
    EXPECT_GT (test::inharmonic_energy_db (saw (32.7, 96000.0, false), order, 96000.0, 32.7), -60.0);

    TheProcessor processor;
    ASSERT_NO_FATAL_FAILURE (load_init (processor));
    auto& model = *processor.get_model_root();
    // A steady note: the envelope opens at once and stays open.
    for (const auto& [id, value] : { std::pair { "z00_main_adsr_A", 0.0f }, { "z00_main_adsr_D", 0.001f },
                                     { "z00_main_adsr_S", 1.0f } })
        model.get_param (id)->set_value (value);
    auto wave = model.get_param ("osc1_WaveGenBlock_1_WaveForm");

    struct Wave { const char* name; float index; };
    for (const double rate : { 44100.0, 96000.0 })
    {
        processor.prepareToPlay (rate, 512);
        const int skip = (int) (0.1 * rate);
        const int blocks = (skip + (1 << order)) / 512 + 1;
        for (const auto& w : { Wave { "SAW", 0.0f }, Wave { "TRI", 3.0f } })
        {
            wave->set_value (w.index);
            for (const int note : { 24, 48, 72, 96 })
            {
                const auto out = play_note (processor, blocks, note, 1);
                ASSERT_TRUE (run_until_silent (processor));
                std::vector<double> mono ((size_t) 1 << order);
                for (size_t i = 0; i < mono.size(); ++i)
                    mono[i] = (double) out.left[(size_t) skip + i] + (double) out.right[(size_t) skip + i];
                ASSERT_GT (rms (out.left), 1.0e-2);
                const double hz = 440.0 * std::pow (2.0, (note - 69) / 12.0);
                EXPECT_LE (test::inharmonic_energy_db (mono, order, rate, hz), -90.0)
                    << w.name << " note " << note << " at " << rate << " Hz";
            }
        }
    }
}

} // namespace
} // namespace vlmk
