/*
 * Checks the notes editor, the message bar and the tooltip line, first as single widgets and then
 * as parts of the whole editor. Text changes are reported through the message loop, so those tests
 * pump messages before they compare. The tooltip line is driven by hand: each poll passes in the
 * component under the mouse, the button state and whether the program is in front, and the text
 * carries over from one poll to the next. Whether a widget painted at all is read from one corner
 * pixel of a filled frame.
 */
#include "ui/widgets/text_widgets.h"

#include "ui/framework/ui_rig.h"
#include "params/settings_store.h"
#include "ui/framework/layout_reader.h"
#include "ui/the_ui.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// Adds nothing to Receiver; it only gives the connections in these tests an owner.
struct Listener : Receiver
{
};

TEST (TextEdit, MultiLineNotesWithAPlaceholder)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    TextEdit notes (&editor);
    EXPECT_EQ (notes.getTextToShowWhenEmpty(), "ENTER TEXT");
    EXPECT_TRUE (notes.isMultiLine());
    EXPECT_TRUE (notes.getReturnKeyStartsNewLine());
    EXPECT_FALSE (notes.isReadOnly());
    // Keys found here can be set from a layout script, as the last but one test does with text_h
    // and empty_txt.
    for (const char* key : { "escape_unfocus", "return_unfocus", "text_h" })
        EXPECT_NE (notes.find_float_param (key), nullptr) << key;
    for (const char* key : { "text_edit_clr", "text_clr", "edit_frame_clr", "empty_txt" })
        EXPECT_NE (notes.find_string_param (key), nullptr) << key;

    Listener listener;
    juce::StringArray changes;
    notes._on_text_changed.connect (&listener, [&] (juce::String t) { changes.add (t); });
    notes.set_text ("first");
    notes.set_text ("first");   // the same: nothing
    // The first report has to be delivered before the typing starts. It carries the text at
    // delivery, so without this wait it would no longer say "first".
    test::pump_for (20);
    // Position 5 is the end of "first", so the new line is appended there.
    notes.setCaretPosition (5);
    notes.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    notes.insertTextAtCaret ("second");
    EXPECT_EQ (notes.getText(), "first\nsecond") << "Return starts a new line";
    // One report per change, delivered later with the text of that moment.
    test::pump_messages ([&] { return changes.size() >= 3; }, 1000);
    // The wait above ends at the third report; this extra time lets an unwanted fourth one arrive
    // and spoil the comparison.
    test::pump_for (50);
    // Return and the insertion are two changes, but both reports are delivered after the second
    // one and so carry the same final text.
    EXPECT_EQ (changes, (juce::StringArray { "first", "first\nsecond", "first\nsecond" }));

    // Preset texts are shown as they are: nothing in them is markup.
    const juce::String stored = "<b>%s $1 \\n & \"quoted\"";
    notes.set_text (stored);
    test::pump_for (20);
    EXPECT_EQ (notes.getText(), stored);

    // The font follows text_h x height.
    notes.setSize (200, 300);
    // 30 px of a height of 300 corresponds to a text_h of 0.1, which this test has not set itself.
    EXPECT_FLOAT_EQ (notes.font.getHeight(), 30.0f);
    notes.text_h = std::numeric_limits<float>::quiet_NaN();
    // Called directly because the size has not changed, so nothing else would make the font be
    // worked out again.
    notes.resized();
    // Any comparison with NaN is false, so a NaN that got through to the font height would fail
    // here as well.
    EXPECT_LE (notes.font.getHeight(), 0.1f) << "non-finite counts as 0 (the framework's least height)";
}

// Focus makes it modal and lights its text; Escape (when asked) gives the
// focus away and finishes the edit; the first outside click finishes the
// edit too and reaches what it clicked.
TEST (TextEdit, FocusModalStateAndEscape)
{
    if (! test::DesktopWindow::available())
        GTEST_SKIP() << "no display";
    test::EditorRig rig;
    test::TestEditor editor (rig);

    struct Case
    {
        float escape_unfocus;
        bool keeps_focus;
    };
    for (const auto& c : { Case { 1.0f, false }, Case { 0.0f, true } })
    {
        test::DesktopWindow window;
        TextEdit notes (&editor);
        juce::Component other;   // takes the focus on a click, as the editor does
        other.setWantsKeyboardFocus (true);
        int other_presses = 0;
        test::PressCounter counter (other_presses);
        other.addMouseListener (&counter, false);
        window.addAndMakeVisible (notes);
        window.addAndMakeVisible (other);
        notes.setBounds (0, 0, 200, 100);
        other.setBounds (0, 150, 200, 50);
        notes.escape_unfocus = c.escape_unfocus;
        notes.set_text ("notes");

        Listener listener;
        juce::StringArray finished;
        notes._on_edit_finished.connect (&listener, [&] (juce::String t) { finished.add (t); });

        // JUCE gives keyboard focus only to a component that is showing on screen, hence the real
        // window and the skip without a display.
        notes.grabKeyboardFocus();
        ASSERT_TRUE (notes.hasKeyboardFocus (false));
        EXPECT_TRUE (notes.has_focus);
        EXPECT_TRUE (notes.isCurrentlyModal());
        EXPECT_EQ (notes.findColour (juce::TextEditor::textColourId), get_named_colour ("shade9"));

        notes.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // Generous limits: under a sanitizer and a full parallel run the
        // focus change and the deferred end of the modal state come late.
        test::pump_messages ([&] { return ! notes.hasKeyboardFocus (false); }, c.keeps_focus ? 100 : 5000);
        EXPECT_EQ (notes.hasKeyboardFocus (false), c.keeps_focus) << c.escape_unfocus;
        // With escape_unfocus at 0 the edit is still open at this point, and it is the click below
        // that finishes it.
        EXPECT_EQ (finished, c.keeps_focus ? juce::StringArray() : juce::StringArray ("notes")) << c.escape_unfocus;
        if (! c.keeps_focus)
        {
            EXPECT_EQ (notes.findColour (juce::TextEditor::textColourId), get_named_colour ("shade5"));
        }

        // Lies inside other, which covers y from 150 to 200.
        window.click_at ({ 100, 175 });
        EXPECT_FALSE (notes.isCurrentlyModal()) << c.escape_unfocus;
        EXPECT_FALSE (notes.hasKeyboardFocus (false)) << c.escape_unfocus;
        // In the first case Escape has already finished the edit, so the click must not report it
        // a second time.
        EXPECT_EQ (finished, juce::StringArray ("notes")) << "finished once: " << c.escape_unfocus;
        EXPECT_EQ (other_presses, 1) << "the click arrives: " << c.escape_unfocus;
        // The lambda refers to finished, which is destroyed before listener and notes, so the
        // connection is cut first. The press counter is likewise removed while other still exists.
        listener.disconnect_all();
        other.removeMouseListener (&counter);
    }
}

TEST (UserMessageWidget, InfoGreenErrorRed)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    // Declared outside the inner block so that it outlives the bar and can send once more after
    // the bar is gone.
    UserMessage message;
    {
        UserMessageWidget bar (&editor);
        bar.bind (message);
        message.show_info ("Saved");
        EXPECT_EQ (bar.getText(), "Saved");
        EXPECT_EQ (bar.text_clr.name, "dialog_green");
        message.show_error ("Save failed");
        EXPECT_EQ (bar.getText(), "Save failed");
        EXPECT_EQ (bar.text_clr.name, "dialog_red");
        // Called on the bar directly, without the bound source. The false marks the message as no
        // error and turns the red back to green.
        bar.show_message ({ "Loaded", false });
        EXPECT_EQ (bar.text_clr.name, "dialog_green");
        bar.show_message ({});
        EXPECT_EQ (bar.getText(), "");
    }
    message.show_error ("after the bar is gone");   // nothing listens any more
}

// One poll after another, with what lies under the mouse.
TEST (ToolTipWidget, FollowsTheLayoutableUnderTheMouse)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    juce::Component window;
    ToolTipWidget tips (&editor, rig.settings.get());
    window.addAndMakeVisible (tips);
    V_Layout a (&editor), b (&editor);
    a.set_tooltip ("tip a");
    b.set_tooltip ("tip b");
    juce::Component plain;   // no Layoutable, inside one that has a tooltip
    a.addAndMakeVisible (plain);
    for (auto* c : { &a, &b })
        window.addAndMakeVisible (c);
    juce::Component elsewhere;   // another top-level window
    auto doomed = std::make_unique<V_Layout> (&editor);
    doomed->set_tooltip ("doomed");
    window.addAndMakeVisible (*doomed);

    struct Poll
    {
        const char* what;
        juce::Component* under;
        bool held;
        bool foreground;
        bool refresh;
        std::function<void()> before;
        juce::String expected;
    };
    // The order matters, because each poll starts from the text and the source left by the one
    // before. "tip b" survives the held button only because the poll before it read b.
    const Poll polls[] = {
        { "a", &a, false, true, false, {}, "tip a" },
        { "no Layoutable: cleared", &plain, false, true, false, {}, "" },
        { "b", &b, false, true, false, {}, "tip b" },
        { "button held: unchanged", &a, true, true, false, {}, "tip b" },
        { "held, refresh asked: the last source again", &a, true, true, true, [&] { b.set_tooltip ("tip b2"); },
          "tip b2" },
        { "another window: nothing", &elsewhere, false, true, false, {}, "tip b2" },
        { "in the background: nothing", &a, false, false, false, {}, "tip b2" },
        { "nothing under the mouse: cleared", nullptr, false, true, false, {}, "" },
        { "doomed", doomed.get(), false, true, false, {}, "doomed" },
        { "its source destroyed, refresh while held: unchanged", &a, true, true, true, [&] { doomed.reset(); },
          "doomed" },
    };
    for (const auto& p : polls)
    {
        // Most polls have no preparation, and calling an empty std::function would throw.
        if (p.before)
            p.before();
        tips.refresh_requested = p.refresh;
        tips.update_from (p.under, p.held, p.foreground);
        EXPECT_EQ (tips.getText(), p.expected) << p.what;
        // The request is used up by each poll, including those that leave the text alone.
        EXPECT_FALSE (tips.refresh_requested) << p.what;
    }
    // The reference to the source does not keep it alive and turns null when the component is
    // destroyed, so the refresh had nothing to read and left "doomed" standing.
    EXPECT_EQ (tips.last_source.getComponent(), nullptr);

    // A component blocked by a modal one leaves the text.
    juce::Component modal;
    // b is not inside the modal component, so JUCE treats it as blocked until the modal state
    // ends.
    modal.enterModalState (false);
    tips.update_from (&b, false, true);
    EXPECT_EQ (tips.getText(), "doomed");
    modal.exitModalState (0);
    tips.update_from (&b, false, true);
    EXPECT_EQ (tips.getText(), "tip b2");
}

TEST (ToolTipWidget, PaintsOnlyTheHintWithTooltipsOff)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    struct Case
    {
        const char* what;
        bool with_settings;
        juce::var show;
        juce::String text;
        bool painted;
    };
    // Tooltips count as on when the key is absent, but as off when there is no settings store at
    // all. The hint is painted in both off situations, and an empty text is not painted even when
    // tooltips are on.
    const Case cases[] = {
        { "on by default", true, {}, "Turns the filter on.", true },
        { "on", true, true, "Turns the filter on.", true },
        { "off", true, false, "Turns the filter on.", false },
        { "off, the hint", true, false, "Click to activate TOOLTIPs.", true },
        { "no settings", false, {}, "Turns the filter on.", false },
        { "no settings, the hint", false, {}, "Click to activate TOOLTIPs.", true },
        { "empty", true, true, "", false },
    };
    for (const auto& c : cases)
    {
        // The cases share one store, so the key is removed for a void value; otherwise the value
        // of an earlier case would still apply.
        if (c.show.isVoid())
            rig.settings->removeValue (settings_key::SHOW_TOOLTIPS);
        else
            rig.settings->setValue (settings_key::SHOW_TOOLTIPS, c.show);
        ToolTipWidget tips (&editor, c.with_settings ? rig.settings.get() : nullptr);
        tips.frame_type = "fill";   // not even the background shows when not painted
        tips.frame_clr.name = "shade9";
        tips.setBounds (0, 0, 300, 30);
        tips.set_text (c.text);
        const auto image = test::render (tips);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha() > 0, c.painted) << c.what;
        EXPECT_EQ (tips.getText(), c.text) << "the text is tracked either way";
    }
}

// A message in the bar that shares the tooltip's place wins: one message
// shows at a time, and the tooltip comes back when the message goes.
TEST (ToolTipWidget, GivesWayToTheMessageBar)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    ToolTipWidget tips (&editor, rig.settings.get());
    tips.frame_type = "fill";
    tips.frame_clr.name = "shade9";
    tips.setBounds (0, 0, 300, 30);
    tips.set_text ("Turns the filter on.");
    // Renders anew on each call, so it shows the bar's state at that moment.
    const auto painted = [&] { return test::render (tips).getPixelAt (0, 0).getAlpha() > 0; };
    {
        UserMessageWidget bar (&editor);
        tips.give_way_to (&bar);
        EXPECT_TRUE (painted());
        bar.show_message ({ "Performed UNDO: Change patchname" });
        EXPECT_FALSE (painted()) << "the message shows alone";
        bar.show_message ({});
        EXPECT_TRUE (painted()) << "the message went";
        // The bar is destroyed with this message still showing, so the tooltip line must notice
        // that the bar is gone and not only that its text was cleared.
        bar.show_message ({ "Save failed", true });
    }
    EXPECT_TRUE (painted()) << "a bar that is gone hides nothing";
}

// The editor makes the text widgets in code; the layout kinds make them too.
TEST (TextWidgets, CodeMadeAndLayoutMade)
{
    test::EditorRig rig;
    TheUi ui (rig.processor, rig.services());
    EXPECT_NE (dynamic_cast<ToolTipWidget*> (ui.main_kit->find ("tooltips")), nullptr);
    EXPECT_NE (dynamic_cast<UserMessageWidget*> (ui.main_kit->find ("user_message")), nullptr);
    EXPECT_NE (dynamic_cast<TextEdit*> (ui.main_kit->find ("preset_notes")), nullptr);
    // The widget must use the very store that the rig hands to the editor, not one of its own.
    EXPECT_EQ (dynamic_cast<ToolTipWidget*> (ui.main_kit->find ("tooltips"))->settings, rig.settings.get());

    LayoutReader reader (&ui, "NL=root\r\n    TextEdit=notes text_h=0.2 empty_txt=\"NOTES\"\r\n");
    UiKit kit ("root");
    kit.add ("root", new V_Layout (&ui), true);
    reader.read (kit);
    auto* notes = dynamic_cast<TextEdit*> (kit.find ("notes"));
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->text_h, 0.2f);
    EXPECT_EQ (notes->getTextToShowWhenEmpty(), "NOTES");
}

// Our editor, laid out and painted, asks for no colour the registry lacks.
TEST (TextWidgets, TheEditorUsesNoUnknownColour)
{
    test::EditorRig rig;
    // The count is not tied to one editor, so lookups made earlier in the same run must be cleared
    // first.
    reset_unknown_named_colour_lookups();
    {
        TheUi ui (rig.processor, rig.services());
        ui.setSize (1000, 800);
        // The image is dropped; rendering serves only to make the widgets look up their colours.
        test::render (ui);
    }
    EXPECT_EQ (unknown_named_colour_lookups(), 0) << unknown_named_colour_names().joinIntoString (", ");
}

} // namespace
} // namespace vlmk
