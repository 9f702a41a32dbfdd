// Gestures on the product editor in a desktop window, as a musician makes
// them: events go through the window's peer, so every layer between the
// mouse and the state takes part.
#include "peer_mouse.h"
#include "pump_messages.h"
#include "sanitizers.h"
#include "core/user_folders.h"
#include "model/factory_presets.h"
#include "model/the_model.h"
#include "params/plugin_param.h"
#include "params/param_registry.h"
#include "plugin/the_processor.h"
#include "state/the_state.h"
#include "state/undo.h"
#include "temp_data_roots.h"
#include "ui/framework/ui_kit.h"
#include "ui/the_ui.h"
#include "ui/widgets/labeled_slider.h"

#include <gtest/gtest.h>

#include "display_lock.h"
#include "x_errors.h"

namespace vlmk {
namespace {

using test::centre_of;
using Mouse = test::PeerMouse;

// A dial dragged in many small moves, with the message loop running between
// them as in a host, is one undo step: UNDO puts the value back where the
// drag began.
TEST (EditorGestures, DialDragIsOneUndoStep)
{
    if (test::under_thread_sanitizer() || test::under_address_sanitizer())
        GTEST_SKIP() << "synthetic drags break up at a sanitizer's speed";
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::TempDataRoots roots;
    {
        TheProcessor writer;
        ASSERT_TRUE (write_factory_presets (*writer.get_model_root(), get_factory_folder()));
    }
    // Starts with the main factory preset loaded, as a fresh instance does.
    TheProcessor processor;
    auto& model = *processor.get_model_root();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& ui = dynamic_cast<TheUi&> (*editor);
    test::hold_display();
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (test::pump_messages ([&] { return editor->isShowing(); }, 3000));
    // Idle long enough for the parameter-to-state timers to slow down.
    test::pump_for (3000);

    auto* dial = dynamic_cast<LabeledSlider*> (ui.main_kit->find ("master_gain"));
    auto* undo = ui.main_kit->find ("undo");
    const auto param = model.get_param_registry()->get_param ("master_gain");
    ASSERT_NE (dial, nullptr);
    ASSERT_NE (undo, nullptr);
    ASSERT_NE (param, nullptr);
    ASSERT_EQ (model.get_state()->get_patch_name(), "THE TOLVAR");
    const float before = param->get_value01();
    const double shown_before = dial->slider->getValue();

    Mouse mouse { *editor->getPeer() };
    const auto start = centre_of (*editor, *dial);
    mouse.send (start, false);
    mouse.send (start, true);
    for (int step = 1; step <= 8; ++step)
    {
        mouse.send (start.translated (0.0f, -6.0f * static_cast<float> (step)), true);
        test::pump_for (50);
    }
    mouse.send (start.translated (0.0f, -48.0f), false);
    test::pump_for (1000);
    ASSERT_NE (param->get_value01(), before) << "the drag moved the dial";

    mouse.click (centre_of (*editor, *undo));
    test::pump_for (600);
    EXPECT_FLOAT_EQ (param->get_value01(), before);
    EXPECT_DOUBLE_EQ (dial->slider->getValue(), shown_before) << "the dial shows the value again";
    EXPECT_FLOAT_EQ (dial->slider->painted_value01, before) << "the dial was painted again";
    editor->removeFromDesktop();
}

} // namespace
} // namespace vlmk
