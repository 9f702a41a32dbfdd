// What a player hears around the calls that replace the sound: creating the
// instance, a host state load, a preset load and an undo step. Notes played
// right after any of them sound; a load while a chord sounds ramps the
// chord out instead of cutting it.
#include <gtest/gtest.h>

#include "pump_messages.h"
#include "sub_block_driver.h"
#include "temp_data_roots.h"

#include "blocks/block_chain.h"
#include "blocks/block_strip_state.h"
#include "core/user_folders.h"
#include "engine/the_synth.h"
#include "model/the_model.h"
#include "params/plugin_param.h"
#include "plugin/the_processor.h"
#include "state/undo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;

double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

struct LoadSoundTest : ::testing::Test
{
    // Two presets beside each other: the default state, which is silent, and
    // a sine from the first wave generator at a steady level, which the
    // instances also load when they start.
    LoadSoundTest()
    {
        TheProcessor designer;
        auto& m = *designer.get_model_root();
        silent_file = roots.root().getChildFile ("SILENT.tolvar");
        EXPECT_TRUE (m.get_state()->save_to_file (silent_file, false));
        designer.getStateInformation (silent_blob);

        auto chain = m.synth->first_voice_osc_chain();
        auto block = chain != nullptr ? chain->find_block ("WaveGenBlock_1") : nullptr;
        EXPECT_NE (block, nullptr);
        if (block != nullptr)
            m.osc1_strip->add_module (block->get_key());
        m.get_param ("osc1_WaveGenBlock_1_WaveForm")->set_value (2.0f);   // SINE
        m.get_param ("osc1_WaveGenBlock_1_Mix")->set_value (1.0f);
        // Full level 5 ms after the key, held there.
        m.get_param ("z00_main_adsr_A")->set_value (0.005f);
        m.get_param ("z00_main_adsr_S")->set_value (1.0f);
        sine_file = get_factory_main_preset_file();
        sine_file.getParentDirectory().createDirectory();
        EXPECT_TRUE (m.get_state()->save_to_file (sine_file, false));
        designer.getStateInformation (sine_blob);
        settle (m);
    }

    static void settle (TheModel& m)
    {
        auto state = m.get_state();
        test::pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
    }

    test::TempDataRoots roots;
    juce::File silent_file, sine_file;
    juce::MemoryBlock silent_blob, sine_blob;
};

//==============================================================================
// The calls that bring the sine onto a running instance; a fresh instance
// starts with it.
enum class Bring { construction, host_state, preset_file, undo };

void bring_sine (Bring how, TheProcessor& processor, const LoadSoundTest& t)
{
    auto& m = *processor.get_model_root();
    switch (how)
    {
        case Bring::construction:
            break;
        case Bring::host_state:
            processor.setStateInformation (t.sine_blob.getData(), (int) t.sine_blob.getSize());
            break;
        case Bring::preset_file:
            EXPECT_TRUE (m.load_preset_file (t.sine_file, false, {}, {}));
            break;
        case Bring::undo:
            // Undoes the load of the silent preset.
            EXPECT_EQ (m.get_undo_manager()->getUndoDescription(), "switch sound");
            EXPECT_TRUE (m.perform_undo_step (false));
            break;
    }
}

bool any_voice_active (TheModel& m)
{
    for (int v = 0; v < m.synth->get_num_voices(); ++v)
        if (m.synth->is_voice_active (v))
            return true;
    return false;
}

TEST_F (LoadSoundTest, NotesRightAfterTheSoundIsReplacedSound)
{
    constexpr int block = 512;
    constexpr int length = 8 * block;
    constexpr int tail = 2 * block;
    const auto note_on = juce::MidiMessage::noteOn (1, 60, 0.8f);

    // The running instance: its first note, long after its start, is the
    // measure of a note's tail.
    TheProcessor running;
    auto& m = *running.get_model_root();
    test::SubBlockDriver driver (running, rate, block);
    driver.render (4 * block);
    const auto first = driver.render (length, { { 0, note_on } });
    const double reference = rms (first.getReadPointer (0, length - tail), tail);
    ASSERT_GT (reference, 1.0e-3);

    struct Case
    {
        const char* name;
        Bring how;
        int note_at;   // in the first block after the call
    };
    const Case cases[] = {
        { "construction, sample 0", Bring::construction, 0 },
        { "construction, sample 100", Bring::construction, 100 },
        { "host state, sample 0", Bring::host_state, 0 },
        { "host state, sample 100", Bring::host_state, 100 },
        { "preset file, sample 0", Bring::preset_file, 0 },
        { "preset file, sample 100", Bring::preset_file, 100 },
        { "undo, sample 0", Bring::undo, 0 },
        { "undo, sample 100", Bring::undo, 100 },
    };
    // Fresh instances stay until the end, when the holds of their loads
    // have run out together.
    std::vector<std::unique_ptr<TheProcessor>> fresh;
    std::vector<std::unique_ptr<test::SubBlockDriver>> fresh_drivers;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* processor = &running;
        auto* render = &driver;
        if (c.how == Bring::construction)
        {
            fresh.push_back (std::make_unique<TheProcessor>());
            fresh_drivers.push_back (std::make_unique<test::SubBlockDriver> (*fresh.back(), rate, block));
            processor = fresh.back().get();
            render = fresh_drivers.back().get();
        }
        else
        {
            // Silence first: the silent preset, played for a while.
            EXPECT_TRUE (m.load_preset_file (silent_file, false, {}, {}));
            const auto before = render->render (2 * block);
            ASSERT_EQ (rms (before.getReadPointer (0), before.getNumSamples()), 0.0);
        }
        bring_sine (c.how, *processor, *this);
        const auto out = render->render (length, { { c.note_at, note_on } });
        ASSERT_TRUE (test::SubBlockDriver::all_clean (out));
        // The note still sounds at the end, as loud as one played long after
        // the start: no reset sweep dropped or cut it.
        EXPECT_GT (rms (out.getReadPointer (0, length - tail), tail), 0.5 * reference);
        EXPECT_TRUE (any_voice_active (*processor->get_model_root()));
    }
    settle (m);
    for (auto& p : fresh)
        settle (*p->get_model_root());
}

// Only a step that switched the sound resets the audio path; both are undone.
TEST_F (LoadSoundTest, OnlyAnUndoOfASwitchedSoundResetsTheAudioPath)
{
    struct Case
    {
        const char* name;
        std::function<void (TheModel&, const LoadSoundTest&)> edit;
        const char* transaction;
        bool resets;
    };
    const Case cases[] = {
        { "patch name", [] (TheModel& m, const LoadSoundTest&) { m.get_state()->set_patch_name ("OTHER", true); },
          "Change patchname", false },
        { "preset load", [] (TheModel& m, const LoadSoundTest& t)
          { EXPECT_TRUE (m.load_preset_file (t.silent_file, false, {}, {})); }, "switch sound", true },
    };
    TheProcessor processor;
    auto& m = *processor.get_model_root();
    test::SubBlockDriver driver (processor, rate, 512);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto name_before = m.get_state()->get_patch_name();
        c.edit (m, *this);
        ASSERT_EQ (m.get_undo_manager()->getUndoDescription(), c.transaction);
        driver.render (512);   // past any reset sweep
        ASSERT_EQ (m.midi_chain->get_reset_countdown(), 0);

        EXPECT_TRUE (m.perform_undo_step (false));
        EXPECT_EQ (m.get_state()->get_patch_name(), name_before);
        EXPECT_EQ (m.midi_chain->get_reset_countdown(), c.resets ? BlockChain::reset_blocks : 0);
        EXPECT_FALSE (m.is_loading_preset());
        driver.render (512);
    }
    // Redone, the load resets again; then nothing is left to redo.
    EXPECT_TRUE (m.perform_undo_step (true));
    EXPECT_EQ (m.midi_chain->get_reset_countdown(), BlockChain::reset_blocks);
    EXPECT_FALSE (m.perform_undo_step (true));
    settle (m);
}

//==============================================================================
// A chord held on a host's audio thread while the message thread loads.
class AudioThreadRig
{
public:
    static constexpr int block = 256;
    // Octaves of C: sines in exact ratios, so that the chord repeats every
    // period of its lowest note (367 samples).
    static constexpr int chord[] = { 48, 60, 72 };
    static constexpr int period = 367;
    static constexpr int capacity = 1 << 20;

    explicit AudioThreadRig (TheProcessor& p) : processor (p), recording ((size_t) capacity, 0.0f)
    {
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    ~AudioThreadRig() { stop(); }

    void start()
    {
        audio = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);
            bool first = true;
            while (running.load())
            {
                midi.clear();
                if (first)
                    for (int note : chord)
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
                first = false;
                buffer.clear();
                processor.processBlock (buffer, midi);
                const int at = recorded.load();
                if (at + block <= capacity)
                {
                    std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + block, recording.begin() + at);
                    recorded.store (at + block);
                }
                // Paced like a device, a few times faster than real time.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    }

    void stop()
    {
        running = false;
        if (audio.joinable())
            audio.join();
    }

    // Pumps the message loop until `samples` more samples are recorded.
    bool wait_for (int samples)
    {
        const int target = recorded.load() + samples;
        return test::pump_messages ([&] { return recorded.load() >= target; }, 60000) && target <= capacity;
    }

    const std::vector<float>& get_recording() const { return recording; }
    int get_recorded() const { return recorded.load(); }

private:
    TheProcessor& processor;
    std::vector<float> recording;
    std::atomic<int> recorded { 0 };
    std::atomic<bool> running { true };
    std::thread audio;
};

TEST_F (LoadSoundTest, ALoadWhileAChordSoundsRampsItOut)
{
    struct Case
    {
        const char* name;
        std::function<void (TheProcessor&, const LoadSoundTest&)> load;
    };
    const Case cases[] = {
        { "preset file", [] (TheProcessor& p, const LoadSoundTest& t)
          { EXPECT_TRUE (p.get_model_root()->load_preset_file (t.silent_file, false, {}, {})); } },
        { "host state", [] (TheProcessor& p, const LoadSoundTest& t)
          { p.setStateInformation (t.silent_blob.getData(), (int) t.silent_blob.getSize()); } },
        { "host state from a host thread", [] (TheProcessor& p, const LoadSoundTest& t)
          {
              std::atomic<bool> done { false };
              std::thread host ([&] { p.setStateInformation (t.silent_blob.getData(), (int) t.silent_blob.getSize()); done = true; });
              EXPECT_TRUE (test::pump_messages ([&] { return done.load(); }, 60000));
              host.join();
          } },
        { "undo", [] (TheProcessor& p, const LoadSoundTest&)
          { EXPECT_TRUE (p.get_model_root()->perform_undo_step (false)); } },
    };

    TheProcessor processor;
    auto& m = *processor.get_model_root();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        {
            AudioThreadRig rig (processor);
            // The sine, before the audio starts; the step to undo brings it
            // over the silent preset.
            ASSERT_TRUE (m.load_preset_file (silent_file, false, {}, {}));
            ASSERT_TRUE (m.load_preset_file (sine_file, false, {}, {}));
            rig.start();
            // A quarter of a second of the chord, then the load; then the
            // silence after it.
            ASSERT_TRUE (rig.wait_for (12288));
            const int load_at = rig.get_recorded();
            c.load (processor, *this);
            ASSERT_TRUE (rig.wait_for (8192));
            rig.stop();

            const auto& x = rig.get_recording();
            const int end = rig.get_recorded();
            // The silence: the first run of 64 zeros after the load began.
            int silence = -1;
            for (int i = load_at, zeros = 0; i < end && silence < 0; ++i)
            {
                zeros = x[(size_t) i] == 0.0f ? zeros + 1 : 0;
                if (zeros == 64)
                    silence = i - 63;
            }
            ASSERT_GE (silence, 0);
            ASSERT_GE (silence - 8192, 0);

            // The steady chord, well before the fall: sixteen periods.
            const float* steady = x.data() + silence - 8192;
            const int steady_n = 16 * AudioThreadRig::period;
            auto peak = [] (const float* from, int n)
            {
                float p = 0.0f;
                for (int i = 0; i < n; ++i)
                    p = std::max (p, std::abs (from[i]));
                return p;
            };
            const float steady_peak = peak (steady, steady_n);
            float steady_step = 0.0f;
            for (int i = 1; i < steady_n; ++i)
                steady_step = std::max (steady_step, std::abs (steady[i] - steady[i - 1]));
            ASSERT_GT (steady_peak, 1.0e-3f);

            // A period ending 900 samples before the silence is still at
            // full level; the period just before it has less than half of it:
            // the chord fell over those samples, never by a larger step than
            // the chord itself makes.
            const int one = AudioThreadRig::period + 17;
            EXPECT_GT (peak (x.data() + silence - 900 - one, one), 0.8f * steady_peak);
            EXPECT_LT (peak (x.data() + silence - one, one), 0.5f * steady_peak);
            float fall_step = 0.0f;
            for (int i = silence - 2048; i <= silence + 64; ++i)
                fall_step = std::max (fall_step, std::abs (x[(size_t) i] - x[(size_t) i - 1]));
            EXPECT_LE (fall_step, steady_step * 1.02f);
        }
    }
    settle (m);
}

} // namespace
} // namespace vlmk
