// The window that asks for a preset's new name: what it lets the user type,
// which answers apply the name, and that it closes with its owner.
#include <gtest/gtest.h>

#include "display_lock.h"
#include "pump_messages.h"
#include "x_errors.h"
#include "ui/panels/preset_list_actions.h"

#include <optional>

namespace vlmk {
namespace {

// Asks for a patch name in a real window, types into its field, ends it by key, button or loss of
// its owner, and compares what the callback received. The prompt does not hand out its window, so
// open_window takes the front one from JUCE's modal component manager. Each case therefore waits
// until its window is gone before the next one asks.
juce::AlertWindow* open_window()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    return manager->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (0)) : nullptr;
}

// Finds a button by its exact label among the window's direct children, and gives null if there is
// none.
juce::Button* button_of (juce::AlertWindow& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

TEST (RenamePrompt, AppliesOnlyOkOrReturnWithTheTypedNameUpperCased)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::hold_display();

    enum class Answer { ret, ok, escape, cancel, owner_gone };
    struct Case
    {
        juce::String typed;
        Answer answer;
        // No value means that the callback must not run, which is different from running with an
        // empty name.
        std::optional<juce::String> expected;
    };
    // The slash, hash and colon are dropped, so "a/b#c:d" gives ABCD, while the dot in "my pad.b"
    // stays. Of 37 letters 36 are kept.
    const Case cases[] = {
        { "pad 2", Answer::ret, juce::String ("PAD 2") },
        { "my pad.b", Answer::ok, juce::String ("MY PAD.B") },
        { "a/b#c:d", Answer::ret, juce::String ("ABCD") },
        { juce::String::repeatedString ("x", 37), Answer::ret, juce::String::repeatedString ("X", 36) },
        { "pad 3", Answer::escape, std::nullopt },
        { "pad 4", Answer::cancel, std::nullopt },
        { "pad 5", Answer::owner_gone, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        auto owner = std::make_unique<juce::Component>();
        owner->setSize (400, 300);
        owner->addToDesktop (0);
        owner->setVisible (true);

        std::optional<juce::String> named;
        PatchRenamePrompt::standard().ask_new_name ("OLD", owner.get(), [&] (const juce::String& text) { named = text; });
        auto* window = open_window();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "CHANGE PATCH NAME");
        auto* field = window->getTextEditor ("PATCH_NAME");
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), "OLD");
        // The field's own value notification of its first text comes first, as before any typing.
        test::pump_messages ([] { return false; }, 50);
        // Selecting first makes the insertion replace OLD. Inserting at the caret passes through
        // the field's input filter, which setText would bypass.
        field->selectAll();
        field->insertTextAtCaret (c.typed);

        juce::Component::SafePointer<juce::Component> safe (window);
        switch (c.answer)
        {
            // Called through the base class because keyPressed is not public in AlertWindow.
            case Answer::ret: static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); break;
            case Answer::ok: button_of (*window, "OK")->triggerClick(); break;
            case Answer::escape: static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case Answer::cancel: button_of (*window, "CANCEL")->triggerClick(); break;
            case Answer::owner_gone: owner.reset(); break;
        }
        EXPECT_TRUE (test::pump_messages ([&] { return safe == nullptr; }, 3000)) << "the window closes";
        // Leaves time for a late callback, so the cases that expect none would notice one.
        test::pump_messages ([] { return false; }, 50);
        EXPECT_EQ (named, c.expected);
    }
}

} // namespace
} // namespace vlmk
