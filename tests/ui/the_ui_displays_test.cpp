// The product editor's displays while the instance plays: a three-note
// chord through processBlock lights the meters, three voice cells and three
// MPE discs; a clipping gain lights the clip lamp. The editor is open in a
// desktop window; a picture of it is kept beside the test binary
// ("screenshots/editor_chord.png"). Needs a display (xvfb-run).
#include "ui/the_ui.h"

#include <gtest/gtest.h>

#include "display_lock.h"
#include "blocks/block_chain.h"
#include "engine/the_synth.h"
#include "blocks/block_strip_state.h"
#include "framework/ui_rig.h"
#include "model/the_model.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "plugin/the_processor.h"
#include "play_blocks.h"
#include "pump_messages.h"
#include "temp_data_roots.h"
#include "ui/widgets/meters.h"
#include "ui/widgets/mpe_view.h"
#include "x_errors.h"

namespace vlmk {
namespace {

template <typename T>
T& part (TheUi& ui, const char* id)
{
    auto* found = dynamic_cast<T*> (ui.main_kit->find (id));
    if (found == nullptr)
        throw std::runtime_error (std::string ("no ") + id);
    return *found;
}

int active_cells (const VoiceActivity& grid)
{
    int n = 0;
    for (const int s : grid.states)
        n += s == 1 ? 1 : 0;
    return n;
}

TEST (EditorDisplays, ChordLightsMetersVoicesAndNotes)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::TempDataRoots roots;
    TheProcessor processor;
    // The default state is silent: a sine from the first wave generator.
    auto& model = *processor.get_model_root();
    auto chain = model.synth->first_voice_osc_chain();
    auto wave = chain != nullptr ? chain->find_block ("WaveGenBlock_1") : nullptr;
    ASSERT_NE (wave, nullptr);
    model.osc1_strip->add_module (wave->get_key());
    model.get_param ("osc1_WaveGenBlock_1_WaveForm")->set_value (2.0f);
    model.get_param ("osc1_WaveGenBlock_1_Mix")->set_value (1.0f);
    model.get_param ("z00_main_adsr_A")->set_value (0.005f);
    model.get_param ("z00_main_adsr_S")->set_value (1.0f);
    auto state = model.get_state();
    test::pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
    processor.prepareToPlay (48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& ui = dynamic_cast<TheUi&> (*editor);
    editor->setName ("Tolvar");
    test::hold_display();
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (test::pump_messages ([&] { return editor->isShowing(); }, 3000));

    auto& left = part<LevelDisplay> (ui, "level_meter_L");
    auto& lamp = part<ClipIndicator> (ui, "clip_ind");
    auto& voices = part<VoiceActivity> (ui, "voice_indicator");
    auto& notes = part<MPEWidget> (ui, "mpe_display");
    EXPECT_EQ (left.n_leds, 25.0f);
    EXPECT_EQ (voices.n_cols, 8.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    const auto play = [&] (int blocks, std::initializer_list<juce::MidiMessage> events)
    { test::play_blocks (processor, buffer, blocks, events); };
    play (2, {});
    play (8, { juce::MidiMessage::noteOn (2, 60, 0.9f), juce::MidiMessage::noteOn (3, 64, 0.9f),
               juce::MidiMessage::noteOn (4, 67, 0.9f) });
    EXPECT_TRUE (test::pump_messages ([&] {
        return left.last_level > 0.0f && active_cells (voices) == 3 && notes.note_components.size() == 3;
    }, 3000)) << left.last_level << " " << active_cells (voices) << " " << notes.note_components.size();
    EXPECT_EQ (lamp.last_state, 0);

    // The first LED is lit in the meter's colour; the lamp is idle.
    const auto meter_image = test::render (left);
    EXPECT_EQ (meter_image.getPixelAt (0, meter_image.getHeight() / 2), left.active_clr.get());
    const auto lamp_centre = [&]
    {
        const auto image = test::render (lamp);
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
    };
    EXPECT_EQ (lamp_centre(), lamp.clr0.get());

    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("screenshots");
    folder.createDirectory();
    juce::FileOutputStream out (folder.getChildFile ("editor_chord.png"));
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));

    // A gain far beyond full scale clips: the lamp turns clip_2.
    model.get_param ("master_gain")->set_value (40.0f);
    play (20, {});
    EXPECT_TRUE (test::pump_messages ([&] { return lamp.last_state == 2; }, 3000));
    EXPECT_EQ (lamp_centre(), lamp.clr2.get());
    EXPECT_EQ (lamp.clr2.get(), get_named_colour ("clip_2_clr"));

    editor->removeFromDesktop();
    editor.reset();
    processor.releaseResources();
}

} // namespace
} // namespace vlmk
