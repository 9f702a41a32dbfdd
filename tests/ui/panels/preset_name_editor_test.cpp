// The desktop preset-name question: a real window, answered by its buttons.
#include <gtest/gtest.h>

#include "display_lock.h"
#include "pump_messages.h"
#include "x_errors.h"
#include "ui/framework/look_and_feel.h"
#include "ui/framework/named_colours.h"
#include "ui/panels/preset_name_editor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlmk {
namespace {

TEST (PresetNameEditor, CleanedNameReachesTheCallerOnlyOnOk)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::hold_display();

    struct Case
    {
        juce::String typed;
        int result;           // 1 OK, 0 closed otherwise, -1 CANCEL
        juce::String named;   // empty: no call
    };
    const Case cases[] = {
        { "PAD 2", 1, "PAD 2" },
        { "my pad.b", 1, "MY PADB" },
        { "[a,'b\"]", 0, "AB" },
        { "PAD 2", -1, {} },
        { ".,[]", 1, {} },
    };
    const juce::Rectangle<int> area (100, 50, 400, 300);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed + " " + juce::String (c.result));
        juce::StringArray calls;
        PresetNamePrompt::standard().ask_preset_name ("GAIN", "ENTER THE NAME OF THE PRESET:", "GAIN 2", area,
                                                      [&] (const juce::String& name) { calls.add (name); });
        auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "GAIN");
        EXPECT_EQ (window->getBounds().getCentre(), area.getCentre());
        auto* field = window->getTextEditor ("preset_name");
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), "GAIN 2");
        field->setText (c.typed);
        EXPECT_TRUE (calls.isEmpty()) << "asynchronous";
        window->exitModalState (c.result);
        ASSERT_TRUE (test::pump_messages ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
        test::pump_for (20);
        EXPECT_EQ (calls, c.named.isEmpty() ? juce::StringArray() : juce::StringArray (c.named));
    }
}

// The question's icon, drawn by the product's look and feel, keeps clear of
// the name field: none of its pixels lies where the field sits, and so
// both prompts (name and OK/CANCEL) still show it.
TEST (PresetNameEditor, QuestionIconKeepsClearOfTheNameField)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::hold_display();
    load_default_named_colours();
    const juce::Colour icon (0xff00ff01);
    set_named_colour ("alert_icon_clr", icon);
    LookAndFeel look;

    for (const bool with_field : { true, false })
    {
        SCOPED_TRACE (with_field ? "name" : "ok/cancel");
        const juce::Rectangle<int> area (100, 50, 400, 300);
        if (with_field)
            PresetNamePrompt::standard().ask_preset_name ("LFO", "ENTER THE NAME OF THE PRESET:", "PAD", area,
                                                          [] (const juce::String&) {});
        else
            PresetNamePrompt::standard().ask_ok_cancel ("REPLACE", "A preset of that name exists. Replace it?", area,
                                                        [] (bool) {});
        auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (window, nullptr);
        window->setLookAndFeel (&look);
        juce::Image picture (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
        {
            juce::Graphics g (picture);
            static_cast<juce::Component*> (window)->paint (g);
        }
        const auto icon_pixels = [&] (juce::Rectangle<int> r)
        {
            int n = 0;
            r = r.getIntersection (picture.getBounds());
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    n += picture.getPixelAt (x, y).withAlpha (1.0f) == icon ? 1 : 0;
            return n;
        };
        EXPECT_GT (icon_pixels (picture.getBounds()), 100) << "the icon shows";
        if (auto* field = window->getTextEditor ("preset_name"))
        {
            EXPECT_EQ (icon_pixels (field->getBounds()), 0);
        }
        window->setLookAndFeel (nullptr);
        window->exitModalState (-1);
        ASSERT_TRUE (test::pump_messages ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
        test::pump_for (20);
    }
    load_default_named_colours();
}

TEST (PresetNameEditor, CleaningKeepsWhatTheFieldAccepts)
{
    EXPECT_EQ (clean_preset_name ("my pad.b"), "MY PADB");
    EXPECT_EQ (clean_preset_name ("A-1+_ z"), "A-1+_ Z");
    EXPECT_EQ (clean_preset_name ("[],'.\""), "");
}

} // namespace
} // namespace vlmk
