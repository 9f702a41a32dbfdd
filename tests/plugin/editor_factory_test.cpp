// The editor entry point hands the menu and input services through to the
// editor; without them the editor uses the desktop's (menus of its own).
#include <gtest/gtest.h>

#include "fake_ui_services.h"
#include "plugin/editor_factory.h"
#include "ui/framework/plugin_ui.h"
#include "ui/framework/ui_rig.h"

#include <memory>

namespace vlmk {
namespace {

TEST (EditorFactory, MenusAndInputReachTheEditor)
{
    test::FakeMenuPresenter menus;
    test::FakeInputState input;
    struct Case { MenuPresenter* menus; InputState* input; };
    const Case cases[] = { { &menus, &input }, { nullptr, nullptr } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.menus != nullptr ? "fakes" : "standard");
        test::EditorRig rig;
        std::unique_ptr<juce::AudioProcessorEditor> editor (
            create_plugin_editor (rig.processor, nullptr, rig.settings.get(), nullptr, 7, rig.last_editor_height,
                                  rig.open_editor_count, c.menus, c.input));
        auto* ui = dynamic_cast<PluginUi*> (editor.get());
        ASSERT_NE (ui, nullptr);
        if (c.menus != nullptr)
            EXPECT_EQ (&ui->services.get_menus(), c.menus);
        else
            EXPECT_NE (&ui->services.get_menus(), &MenuPresenter::standard()) << "desktop menus of the editor's own";
        EXPECT_EQ (&ui->services.get_input(), c.input != nullptr ? c.input : &InputState::standard());
        EXPECT_EQ (ui->services.instance_number, 7);
    }

    // What the fake reports is what the editor's widgets see.
    juce::Component c;
    c.setBounds (30, 40, 100, 100);
    input.move_to (c, { 5.0f, 6.0f });
    EXPECT_EQ (c.getLocalPoint (nullptr, input.mouse_position()), (juce::Point<float> { 5.0f, 6.0f }));
}

} // namespace
} // namespace vlmk
