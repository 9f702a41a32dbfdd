// The modulation tab's page "NOSRC" in the product editor, in a desktop
// window with three routings in the matrix: saves
// "screenshots/mod_matrix_nosrc.png" beside the test binary and checks that
// the six columns lie inside the matrix and that the items "exp1".."exp3"
// are placed. Needs a display (xvfb-run).
#include "ui/widgets/value_widget_rig.h"

#include "ui/the_ui.h"
#include "ui/widgets/mod_matrix.h"
#include "ui/widgets/mod_src_items.h"
#include "ui/widgets/tabbed_layout.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

TEST (ModTabScreen, MatrixPageShowsAllColumns)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    // Declared first so that it is destroyed last: its constructor sets up the temporary data
    // roots before the processor and the settings file are made, and its destructor lets go of
    // them after both are gone.
    test::EditorLog logs;
    TheProcessor processor;
    auto settings = std::make_unique<juce::PropertiesFile> (make_settings_file_options());
    std::atomic<int> height { -1 }, count { 0 };
    EditorServices services;
    services.model = processor.get_model_root().get();
    services.settings = settings.get();
    services.last_editor_height = &height;
    services.open_editor_count = &count;
    std::unique_ptr<juce::AudioProcessorEditor> editor (create_plugin_editor (processor, services));
    auto& ui = dynamic_cast<TheUi&> (*editor);

    auto* matrix = ui.main_kit->get<ModMatrixWidget> ("mod_matrix");
    ASSERT_NE (matrix, nullptr);
    for (int n = 1; n <= 3; ++n)
    {
        auto* item = ui.main_kit->get<ModSrcExpItemWidget> ("exp" + juce::String (n));
        ASSERT_NE (item, nullptr);
        EXPECT_TRUE (item->placed);
    }
    // What the tab's controller does when it builds its view.
    auto& routes = *processor.get_model_root()->get_modulation_registry();
    const auto sources = processor.get_model_root()->get_mod_src_provider()->get_mod_srcs();
    ASSERT_FALSE (sources->isEmpty());
    const auto source = (*sources)[0]->get_name();
    for (const auto* destination : { "osc1_chain_mix", "fil_chain_mix", "osc1_pan" })
        routes.add_modulation (source, destination, 0.4f, false);
    // The matrix gets its rows by hand here, one for each routing in the registry, so the three
    // destinations above must come out as three rows below.
    for (const auto& info : routes.get_modulations())
        matrix->add_row (info);

    editor->setName ("Tolvar");
    test::hold_display();
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (test::pump_messages ([&] { return editor->isShowing(); }, 3000));
    // The outer tab is opened before the inner one, because a component counts as showing once it
    // and its parents are all visible.
    ui.main_kit->get<TabbedLayout> ("main_tabs")->show_tab ("mod_tab");
    ui.main_kit->get<TabbedLayout> ("mod_tab")->show_tab ("NOSRC");
    ASSERT_TRUE (test::pump_messages ([&] { return matrix->isShowing(); }, 3000));
    test::pump_for (200);

    EXPECT_EQ (matrix->getNumRows(), 3);
    auto& header = matrix->table.getHeader();
    int right = 0;
    // Passing true counts visible columns alone, and the largest right edge among them is the
    // width the table needs. With no columns it would stay 0 and fit any matrix, which the count
    // of six rules out.
    for (int i = 0; i < header.getNumColumns (true); ++i)
        right = std::max (right, header.getColumnPosition (i).getRight());
    EXPECT_EQ (header.getNumColumns (true), 6);
    EXPECT_LE (right, matrix->getWidth()) << "MODULE inside the widget";
    EXPECT_FALSE (matrix->table.getHorizontalScrollBar().isVisible());

    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("screenshots");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("mod_matrix_nosrc.png");
    // A FileOutputStream on an existing file writes at its end, so an old picture has to go first;
    // the inner block closes the stream.
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    }
    // The snapshot is taken at scale 1, so a position in the editor is also a pixel in the image
    // once the matrix's bounds are converted to editor coordinates.
    const auto area = editor->getLocalArea (matrix, matrix->getLocalBounds());
    int red = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            red += shot.getPixelAt (x, y) == juce::Colour (0xFFFF0000) ? 1 : 0;
    EXPECT_EQ (red, 0) << "no unknown colour";
    // The editor goes while the processor, the settings and the counters it points to still live;
    // then messages run until the state has no dirty holds left or the time is up.
    editor->removeFromDesktop();
    editor.reset();
    auto state = processor.get_model_root()->get_state();
    test::pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
}

} // namespace
} // namespace vlmk
