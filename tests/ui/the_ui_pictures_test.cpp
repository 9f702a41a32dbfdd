// The product editor keeps the pictures of its background and panels: after
// a named colour changes, high contrast is switched or the window is resized,
// what it draws is what a fresh drawing of everything gives, never an old
// picture.
#include "ui/the_ui.h"

#include <gtest/gtest.h>

#include "params/settings_store.h"
#include "plugin/the_processor.h"
#include "temp_data_roots.h"
#include "ui/framework/named_colours.h"
#include "ui/framework/ogl_layout.h"

namespace vlmk {
namespace {

int differing_pixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

TEST (EditorPictures, ColourChangesAndResizesDrawTheKeptPicturesAnew)
{
    test::TempDataRoots roots;
    TheProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& ui = dynamic_cast<TheUi&> (*editor);
    ui.stopTimer();
    auto* master = ui.find_ogl_layout (*ui.main_kit);
    ASSERT_NE (master, nullptr);

    const auto kept = [&]
    {
        master->repaint();   // what the periodic full repaint asks for
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    };
    const auto fresh = [&]
    {
        invalidate_cached_images (*editor);
        master->invalidate_background();
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    };
    const auto first = kept();
    ASSERT_EQ (differing_pixels (first, fresh()), 0);
    const int draws = master->get_background_draws();
    kept();
    EXPECT_EQ (master->get_background_draws(), draws) << "an unchanged background is drawn from its picture";

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool shows = true;
    };
    const Case cases[] = {
        // Read at every paint: only the registry's generation tells.
        { "gradient colour", [] { set_named_colour ("gradient_top", juce::Colour (0xffff2020)); } },
        // A colours file read again: the editor reloads (the widgets keep
        // the values they resolved, so the picture may stay the same).
        { "colours reloaded", [&] {
              set_named_colour ("shade3", juce::Colour (0xff20ff20));
              ui.colour_updater.reload();
          }, false },
        { "high contrast on", [&] {
              ui.get_settings().setValue (settings_key::HighContrastMode, true);
              ui.on_timer();
          } },
        { "high contrast off", [&] {
              ui.get_settings().setValue (settings_key::HighContrastMode, false);
              ui.on_timer();
          } },
        { "resize", [&] { editor->setSize (editor->getWidth() * 9 / 10, editor->getHeight() * 9 / 10); } },
    };
    auto before = first;
    for (const auto& c : cases)
    {
        c.change();
        const auto now = kept();
        if (c.shows)
        {
            EXPECT_NE (differing_pixels (now, before), 0) << c.what << ": the change shows";
        }
        EXPECT_EQ (differing_pixels (now, fresh()), 0) << c.what << ": no old picture";
        before = now;
    }
    set_named_colours_high_contrast (false);
    load_default_named_colours();
}

} // namespace
} // namespace vlmk
