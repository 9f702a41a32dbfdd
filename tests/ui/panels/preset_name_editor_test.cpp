// The desktop preset-name question: a real window, answered by its buttons.
#include <gtest/gtest.h>

#include "display_lock.h"
#include "pump_messages.h"
#include "x_errors.h"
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

TEST (PresetNameEditor, CleaningKeepsWhatTheFieldAccepts)
{
    EXPECT_EQ (clean_preset_name ("my pad.b"), "MY PADB");
    EXPECT_EQ (clean_preset_name ("A-1+_ z"), "A-1+_ Z");
    EXPECT_EQ (clean_preset_name ("[],'.\""), "");
}

} // namespace
} // namespace vlmk
