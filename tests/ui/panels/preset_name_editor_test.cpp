// The desktop preset-name question: a real window, answered by its buttons,
// typed into from its first key, and closed unanswered with its owner.
#include <gtest/gtest.h>

#include "display_lock.h"
#include "pump_messages.h"
#include "x_errors.h"
#include "ui/framework/look_and_feel.h"
#include "ui/framework/named_colours.h"
#include "ui/panels/preset_name_editor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace vlmk {
namespace {

// Shows the name and replace questions of PresetNamePrompt as real modal windows and checks the
// answer each way of ending them gives. A case makes an Owner, asks, fetches the window as the
// currently modal component, ends it and pumps messages until it has been deleted. That wait
// matters, because the next case finds its window through the same global modal state. One test
// paints the window into an image to see where its icon lies, and the last one checks the name
// cleaning without a window.
bool has_display() { return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty(); }

// How the user ends the window: a result as its buttons give it, Return
// through the window, or by closing the window's owner.
enum class End { ok, closed, cancel, return_key, owner_gone };

// Stands in for the editor window that a prompt belongs to. The component is made by its member
// initialiser, so it already exists when the constructor body sets it up.
struct Owner
{
    Owner()
    {
        component->setSize (400, 300);
        component->addToDesktop (0);
        component->setVisible (true);
    }
    juce::Component* get() const { return component.get(); }
    std::unique_ptr<juce::Component> component = std::make_unique<juce::Component>();
};

juce::AlertWindow* open_window() { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); }

// The owner is passed as a reference to its unique_ptr, so that owner_gone can destroy it while
// the window is still open.
void end_window (juce::AlertWindow& window, End end, std::unique_ptr<juce::Component>& owner)
{
    switch (end)
    {
        case End::ok: window.exitModalState (1); break;
        case End::closed: window.exitModalState (0); break;
        case End::cancel: window.exitModalState (-1); break;
        // Sent through the window's peer, so Return takes the route of a real key press by way of
        // the focused component.
        case End::return_key: window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)); break;
        case End::owner_gone: owner.reset(); break;
    }
}

TEST (PresetNameEditor, CleanedNameReachesTheCallerOnlyOnOk)
{
    if (! has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::hold_display();

    struct Case
    {
        juce::String typed;
        bool keys;                    // typed key by key through the window, else set into the field
        End end;
        std::optional<juce::String> named;   // none: no call
    };
    // The name is cleaned before the caller gets it: "my pad.b" arrives as MY PADB. Result 0 hands
    // it over just as 1 does, while -1 does not. ".,[]" has nothing left after cleaning, so even
    // OK makes no call.
    const Case cases[] = {
        { "PAD 2", false, End::ok, juce::String ("PAD 2") },
        { "my pad.b", false, End::ok, juce::String ("MY PADB") },
        { "[a,'b\"]", false, End::closed, juce::String ("AB") },
        { "PAD 2", false, End::cancel, std::nullopt },
        { ".,[]", false, End::ok, std::nullopt },
        // The field has the focus from the start: typing replaces the
        // proposal, Return alone keeps it.
        { "my steps.up", true, End::return_key, juce::String ("MY STEPSUP") },
        { "", true, End::return_key, juce::String ("GAIN 2") },
        { "PAD 3", false, End::owner_gone, std::nullopt },
    };
    const juce::Rectangle<int> area (100, 50, 400, 300);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed + " " + juce::String ((int) c.end));
        Owner owner;
        std::optional<juce::String> named;
        PresetNamePrompt::standard().ask_preset_name ("GAIN", "ENTER THE NAME OF THE PRESET:", "GAIN 2", area, owner.get(),
                                                      [&] (const juce::String& name) { named = name; });
        auto* window = open_window();
        ASSERT_NE (window, nullptr);
        juce::Component::SafePointer<juce::Component> safe (window);
        EXPECT_EQ (window->getName(), "GAIN");
        // The window is centred on the given area and not on the owner: (100, 50, 400, 300) has
        // its centre at (300, 200).
        EXPECT_EQ (window->getBounds().getCentre(), area.getCentre());
        auto* field = window->getTextEditor ("preset_name");
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), "GAIN 2");
        // The field's own value notification of its first text comes first, as before any typing.
        test::pump_for (50);
        if (c.keys)
        {
            // Keys sent through the peer go to the component with the focus, so typing has to wait
            // until the field has it.
            ASSERT_TRUE (test::pump_messages ([&] { return field->hasKeyboardFocus (false); }, 3000))
                << "the field has the keyboard focus";
            for (const auto ch : c.typed)
                window->getPeer()->handleKeyPress (juce::KeyPress ((int) ch, {}, ch));
        }
        else
            field->setText (c.typed);
        EXPECT_FALSE (named.has_value()) << "asynchronous";
        end_window (*window, c.end, owner.component);
        ASSERT_TRUE (test::pump_messages ([&] { return safe == nullptr; }, 3000)) << "the window closes";
        // A little more time after the window has gone, so that a call which should not happen
        // would be noticed.
        test::pump_for (20);
        EXPECT_EQ (named, c.named);
    }
}

TEST (PresetNameEditor, TheReplaceQuestionAnswersOnceAndNotAfterItsOwnerWent)
{
    if (! has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::hold_display();

    struct Case
    {
        End end;
        std::optional<bool> answer;
    };
    // Closing the question counts as a no, but the loss of its owner gives no answer at all: the
    // callback must not run then.
    for (const auto& c : { Case { End::ok, true }, Case { End::closed, false }, Case { End::owner_gone, std::nullopt } })
    {
        SCOPED_TRACE ((int) c.end);
        Owner owner;
        std::optional<bool> answer;
        PresetNamePrompt::standard().ask_ok_cancel ("GAIN", "A module preset named X exists. Replace it?", { 0, 0, 400, 300 },
                                                    owner.get(), [&] (bool ok) { answer = ok; });
        auto* window = open_window();
        ASSERT_NE (window, nullptr);
        juce::Component::SafePointer<juce::Component> safe (window);
        end_window (*window, c.end, owner.component);
        ASSERT_TRUE (test::pump_messages ([&] { return safe == nullptr; }, 3000)) << "the window closes";
        test::pump_for (20);
        EXPECT_EQ (answer, c.answer);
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
    // Gives the icon a colour of its own, by which its pixels can be told apart from the rest of
    // the window.
    set_named_colour ("alert_icon_clr", icon);
    LookAndFeel look;

    for (const bool with_field : { true, false })
    {
        SCOPED_TRACE (with_field ? "name" : "ok/cancel");
        const juce::Rectangle<int> area (100, 50, 400, 300);
        Owner owner;
        if (with_field)
            PresetNamePrompt::standard().ask_preset_name ("LFO", "ENTER THE NAME OF THE PRESET:", "PAD", area,
                                                          owner.get(), [] (const juce::String&) {});
        else
            PresetNamePrompt::standard().ask_ok_cancel ("REPLACE", "A preset of that name exists. Replace it?", area,
                                                        owner.get(), [] (bool) {});
        auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (window, nullptr);
        window->setLookAndFeel (&look);
        juce::Image picture (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
        {
            juce::Graphics g (picture);
            // Calls paint directly, which draws the window without its children. The field can't
            // cover the icon in the picture, so an overlap would show up in the count.
            static_cast<juce::Component*> (window)->paint (g);
        }
        const auto icon_pixels = [&] (juce::Rectangle<int> r)
        {
            int n = 0;
            // Clipped to the picture, so that the loops read no pixel outside it.
            r = r.getIntersection (picture.getBounds());
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    n += picture.getPixelAt (x, y).withAlpha (1.0f) == icon ? 1 : 0;
            return n;
        };
        // Without this check, an icon that was not drawn would pass the test for zero pixels
        // below.
        EXPECT_GT (icon_pixels (picture.getBounds()), 100) << "the icon shows";
        // The OK/CANCEL question has no such field, so there the overlap check is skipped.
        if (auto* field = window->getTextEditor ("preset_name"))
        {
            EXPECT_EQ (icon_pixels (field->getBounds()), 0);
        }
        // The window must not keep a pointer to look, which is a local of this test.
        window->setLookAndFeel (nullptr);
        window->exitModalState (-1);
        ASSERT_TRUE (test::pump_messages ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
        test::pump_for (20);
    }
    // The named colours are shared by the whole process, so the defaults are restored for the
    // tests that follow.
    load_default_named_colours();
}

TEST (PresetNameEditor, CleaningKeepsWhatTheFieldAccepts)
{
    // Letters become capitals and the dot goes. Digits, spaces, minus, plus and underscore stay,
    // while brackets, commas and quotes are removed, which can leave an empty name.
    EXPECT_EQ (clean_preset_name ("my pad.b"), "MY PADB");
    EXPECT_EQ (clean_preset_name ("A-1+_ z"), "A-1+_ Z");
    EXPECT_EQ (clean_preset_name ("[],'.\""), "");
}

} // namespace
} // namespace vlmk
