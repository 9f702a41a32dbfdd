// The shipped "THE TOLVAR" preset, as the build writes it, loaded by the
// real processor: its re-synthesis oscillator must be heard.
#include <gtest/gtest.h>

#include "pump_messages.h"
#include "temp_data_roots.h"

#include "core/user_folders.h"
#include "engine/the_synth.h"
#include "model/factory_presets.h"
#include "model/the_model.h"
#include "params/plugin_param.h"
#include "plugin/the_processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>

namespace vlmk {
namespace {

// Runs the build's preset writer with a data root of its own and puts its
// presets into this test's factory folder.
bool install_built_factory_presets()
{
    juce::TemporaryFile scratch;
    const auto root = scratch.getFile();
    root.createDirectory();
    const auto out = root.getChildFile ("out");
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
    if (! finished || writer.getExitCode() != 0)
        return false;
    get_factory_folder().createDirectory();
    bool ok = true;
    for (const auto* name : { init_preset_file_name, main_preset_file_name })
        ok = out.getChildFile (name).copyFileTo (get_factory_folder().getChildFile (name)) && ok;
    root.deleteRecursively();
    return ok;
}

// One held note from a fresh start: both channels, one after the other.
std::vector<float> play_note (TheProcessor& processor, int blocks)
{
    constexpr int block = 512;
    processor.reset();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::vector<float> out;
    // A few empty blocks first: a note in the very first block after the
    // load is not played.
    for (int b = 0; b < 4; ++b)
        processor.processBlock (buffer, midi);
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.8f), 0);
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + block);
    }
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, 57), 0);
    for (int b = 0; b < 400; ++b)
    {
        processor.processBlock (buffer, midi);
        midi.clear();
    }
    return out;
}

double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size());
}

TEST (FactoryPresetSound, TheTolvarPlaysItsResynthesisOscillator)
{
    test::TempDataRoots roots;
    ASSERT_TRUE (install_built_factory_presets());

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
    for (float v : with)
        ASSERT_TRUE (std::isfinite (v));
    std::vector<float> difference (with.size());
    for (size_t i = 0; i < with.size(); ++i)
        difference[i] = with[i] - without[i];
    EXPECT_GT (rms (with), 1.0e-3);
    // The oscillator is a part of the sound one can hear, not a trace.
    EXPECT_GT (rms (difference), 0.1 * rms (with));
}

} // namespace
} // namespace vlmk
