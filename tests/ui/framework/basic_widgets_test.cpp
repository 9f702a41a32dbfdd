/*
 * Drives editable text labels, the filter behind their editor and image buttons through real JUCE
 * components, mostly in tables of cases run by one loop. Typed text goes through the filter into
 * the label's editor, and on a commit into label.text and out through _on_text_edited. Presses are
 * judged against the text area that the last paint stored, so those tests render first. Image
 * buttons are rendered as well and judged by single pixels. Signal handlers capture locals of one
 * loop pass by reference, which is why a listener that outlives the pass is disconnected at its
 * end.
 */
#include "ui/framework/basic_widgets.h"

#include "ui/framework/layout_containers.h"
#include "ui/framework/layout_reader.h"
#include "ui_rig.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// What a filter lets into a real editor that already holds some text.
TEST (UpperCaseFilter, ChecksCharactersFirstThenCutsToTheRoomThenUpperCases)
{
    const juce::String sixteen = "abcdefghijklmnop";
    struct Case
    {
        const char* what;
        int max_len;
        const char* allowed;
        juce::String existing;
        bool select_all;
        juce::String typed;
        juce::String expected;
    };
    // In "cut to the room" the limit 5 minus the 3 characters present leaves 2, so "defgh" shrinks
    // to "de" and arrives as "DE". In "lower case not allowed" the check sees the characters as
    // typed: "aAbBxC" keeps A, B and C, while upper-casing first would give "AABBC". The euro
    // signs take three bytes each in UTF-8, so a limit counted in bytes would let one through
    // instead of three.
    const Case cases[] = {
        { "no limits", 0, "", "", false, "abc", "ABC" },
        { "full: nothing more", 16, "", sixteen, false, "x", sixteen },
        { "full, all selected: replaced", 16, "", sixteen, true, "xy", "XY" },
        { "cut to the room", 5, "", "abc", false, "defgh", "abcDE" },
        { "lower case not allowed", 0, "ABC", "", false, "aAbBxC", "ABC" },
        { "allowed lower case passes, upper-cased", 0, "abc", "", false, "aAbB", "AB" },
        { "counted in characters", 3, "", "", false, juce::CharPointer_UTF8 ("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"),
          juce::CharPointer_UTF8 ("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac") },
        { "negative length: no limit", -4, "", "", false, "abcdef", "ABCDEF" },
    };
    for (const auto& c : cases)
    {
        juce::TextEditor editor;
        editor.setText (c.existing, false);
        // The true hands the filter to the editor, which deletes it. Text set earlier stays as it
        // was, since the filter sees only what is inserted: "abc" remains lower case in "abcDE".
        editor.setInputFilter (new UpperCaseFilter (c.max_len, c.allowed), true);
        // A selection is replaced by the insertion, so its characters count as room; otherwise the
        // caret goes to the end so that the new text lands after the old.
        if (c.select_all)
            editor.selectAll();
        else
            editor.setCaretPosition (editor.getTotalNumChars());
        editor.insertTextAtCaret (c.typed);
        EXPECT_EQ (editor.getText(), c.expected) << c.what;
    }
}

TEST (TextLabel, KeysTextAndJustification)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    TextLabel label (&editor, "start");
    // Flags such as only_uppercase are floats like the numbers, so they are looked up with
    // find_float_param. A null result means that the label does not know the key.
    const char* number_keys[] = { "text_h", "h_just", "v_just", "edit_multiline", "max_len", "only_uppercase",
                                  "select_all_on_edit" };
    for (const auto* key : number_keys)
        EXPECT_NE (label.find_float_param (key), nullptr) << key;
    const char* text_keys[] = { "text", "text_clr", "text_edit_clr", "edit_frame_clr", "edit_back_clr" };
    for (const auto* key : text_keys)
        EXPECT_NE (label.find_string_param (key), nullptr) << key;
    EXPECT_EQ (label.getText(), "start");
    EXPECT_EQ (label.text_h, 0.8f);

    label.only_uppercase = 1.0f;
    label.set_text ("abc");
    EXPECT_EQ (label.text, "ABC");
    EXPECT_EQ (label.getText(), "ABC");

    struct Just
    {
        float h, v;
        int expected;
    };
    // The two axes are mapped separately: -1 and 0.5 give left with verticallyCentred. Only -1 and
    // 1 select an edge.
    const Just cases[] = {
        { -1, -1, juce::Justification::left | juce::Justification::top },
        { 1, 1, juce::Justification::right | juce::Justification::bottom },
        { 0, 0, juce::Justification::centred },
        { 0.5f, 0.5f, juce::Justification::centred },   // any other value centres
        { -1, 0.5f, juce::Justification::left | juce::Justification::verticallyCentred },
    };
    for (const auto& c : cases)
    {
        // The fields are plain floats; apply_text turns them into justification flags, so it has
        // to follow the assignments.
        label.h_just = c.h;
        label.v_just = c.v;
        label.apply_text();
        EXPECT_EQ (label.getJustificationType().getFlags(), c.expected) << c.h << " " << c.v;
    }
}

// Where the text was painted decides which presses count as on the text.
TEST (TextLabel, PressesOnThePaintedText)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    struct Listener : Receiver
    {
    } listener;

    struct Case
    {
        const char* what;
        juce::String text;
        bool paint_first;
        juce::Point<float> at;
        bool right;
        int downs, rights, ups;
    };
    // The label is 200 by 40 and centres its text, so a painted "I" covers (100, 20) and not (1,
    // 1). Without a paint there is no text area and no press counts. With empty text the whole
    // label takes its place, with the right and bottom edges left out: x runs from 0 to below 200.
    // A right press counts as a down as well as a right press.
    const Case cases[] = {
        { "before the first paint", "", false, { 50, 20 }, false, 0, 0, 0 },
        { "empty text: the whole label", "", true, { 1, 1 }, false, 1, 0, 1 },
        { "beside the text", "I", true, { 1, 1 }, false, 0, 0, 0 },
        { "on the text", "I", true, { 100, 20 }, false, 1, 0, 1 },
        { "right press on the text", "I", true, { 100, 20 }, true, 1, 1, 1 },
        { "right and bottom edges excluded", "", true, { 200, 39.5f }, false, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        TextLabel label (&editor, c.text);
        label.setBounds (0, 0, 200, 40);
        int downs = 0, rights = 0, ups = 0;
        label._on_text_mouse_down.connect (&listener, [&] { ++downs; });
        label._on_text_right_mouse_down.connect (&listener, [&] { ++rights; });
        label._on_text_mouse_up.connect (&listener, [&] { ++ups; });
        if (c.paint_first)
            test::render (label);
        const auto mods = c.right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        label.mouseDown (test::mouse_event (label, c.at, mods));
        // The release carries no button flags and still counts as an up after a left or a right
        // press on the text.
        label.mouseUp (test::mouse_event (label, c.at, juce::ModifierKeys()));
        EXPECT_EQ (downs, c.downs) << c.what;
        EXPECT_EQ (rights, c.rights) << c.what;
        EXPECT_EQ (ups, c.ups) << c.what;
        // The handlers refer to counters of this pass, while the listener lives on into the next
        // one.
        listener.disconnect_all();
    }

    // v_just 0.5 places the text as 0 does; -1 at the top.
    const auto bounds_for = [&editor] (float v_just)
    {
        TextLabel label (&editor, "X");
        label.v_just = v_just;
        label.apply_text();
        label.setBounds (0, 0, 200, 100);
        // A font of 0.2 * 100 = 20 px leaves most of the height free, so text at the top and
        // centred text end up in clearly different places.
        label.text_h = 0.2f;
        test::render (label);
        return label.text_bounds;
    };
    EXPECT_EQ (bounds_for (0.5f), bounds_for (0.0f));
    EXPECT_LT (bounds_for (-1.0f).getY(), bounds_for (0.0f).getY());
}

// The text's colour: normal, disabled (own flag or a parent's), greyed out.
TEST (TextLabel, TextColourByState)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    enum State
    {
        normal,
        disabled,
        parent_disabled,
        greyed
    };
    struct Case
    {
        State state;
        const char* colour;
    };
    const Case cases[] = {
        { normal, "text_normal" },
        { disabled, "text_disabled" },
        { parent_disabled, "text_disabled" },
        { greyed, "grayed_out_label" },
    };
    for (const auto& c : cases)
    {
        V_Layout parent (&editor);
        TextLabel label (&editor, "WWW");
        parent.addAndMakeVisible (label);
        parent.setBounds (0, 0, 200, 80);
        label.setBounds (0, 0, 200, 80);
        // A JUCE component counts as disabled when a parent is, so the label's own flag stays on
        // in the parent_disabled case.
        label.setEnabled (c.state != disabled);
        parent.setEnabled (c.state != parent_disabled);
        if (c.state == greyed)
            parent.grayed_out = true;   // the flag alone: no desaturating effect

        juce::Image image (juce::Image::ARGB, 200, 80, true);
        {
            juce::Graphics g (image);
            label.paint (g);
        }
        // Starts fully transparent and ends as the most opaque pixel. Glyph edges are blended and
        // rounded; a pixel well inside a stroke of "WWW" gives the colour most exactly. Alpha is
        // then set to 1 on both sides, so only red, green and blue are compared.
        juce::Colour strongest;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 200; ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);
        EXPECT_EQ (strongest.withAlpha (1.0f), get_named_colour (c.colour).withAlpha (1.0f)) << c.colour;
    }
}

// Real editing in a window: typing, then Return, Escape, an outside click or
// a focus change, with what the label then holds and what it emitted.
TEST (TextLabel, EditingCommitsOnReturnOrOutsideClickAndDiscardsOnEscape)
{
    if (! test::DesktopWindow::available())
        GTEST_SKIP() << "no display";
    test::EditorRig rig;
    test::TestEditor editor (rig);
    struct Listener : Receiver
    {
    } listener;

    enum End
    {
        return_key,
        escape_key,
        outside_click,
        focus_elsewhere
    };
    struct Case
    {
        const char* what;
        float only_uppercase;
        const char* allowed;
        float max_len;
        juce::String typed;
        End end;
        juce::String expected;
        juce::StringArray edited;
        juce::String last_changing;
        bool still_open;
    };
    // The changing signal reports the filtered text while it is typed, the edited signal only a
    // commit that changed something. So Escape after "xy" leaves last_changing at "XY" but the
    // text at "OLD" and edited empty. "aAbBz" against "ABC" drops a, b and z and commits "AB".
    // With nothing typed, Return finds "OLD" unchanged and emits nothing.
    const Case cases[] = {
        { "upper-cased typing, Return", 1, "", 0, "xy", return_key, "XY", { "XY" }, "XY", false },
        { "allowed before upper-casing", 1, "ABC", 0, "aAbBz", return_key, "AB", { "AB" }, "AB", false },
        { "max length", 0, "", 3, "abcdef", return_key, "abc", { "abc" }, "abc", false },
        { "Escape throws the edit away", 1, "", 0, "xy", escape_key, "OLD", {}, "XY", false },
        { "an outside click commits", 0, "", 0, "new", outside_click, "new", { "new" }, "new", false },
        { "unchanged: nothing emitted", 1, "", 0, "", return_key, "OLD", {}, "", false },
        { "losing the focus keeps editing", 0, "", 0, "abc", focus_elsewhere, "OLD", {}, "abc", true },
    };
    for (const auto& c : cases)
    {
        // Declared before its children, so it is destroyed after them and they can still leave it
        // properly.
        test::DesktopWindow window;
        TextLabel label (&editor, "OLD");
        juce::Component other;
        int other_presses = 0;
        test::PressCounter counter (other_presses);
        other.addMouseListener (&counter, false);
        other.setWantsKeyboardFocus (true);
        window.addAndMakeVisible (label);
        window.addAndMakeVisible (other);
        label.setBounds (0, 0, 200, 30);
        other.setBounds (0, 100, 200, 30);
        // Opens on a single click, not on a double click, and a lost focus does not discard the
        // edit. The focus_elsewhere case rests on that last setting.
        label.setEditable (true, false, false);
        label.only_uppercase = c.only_uppercase;
        label.allowed_chars = c.allowed;
        label.max_len = c.max_len;
        label.edit_multiline = 0.0f;

        juce::StringArray edited;
        juce::String last_changing;
        label._on_text_edited.connect (&listener, [&] (juce::String t) { edited.add (t); });
        label._on_text_changing.connect (&listener, [&] (juce::String t) { last_changing = t; });

        window.click_at ({ 100, 15 });   // a single click opens the editor
        auto* text_editor = label.getCurrentTextEditor();
        ASSERT_NE (text_editor, nullptr) << c.what;
        // While it edits, a JUCE label is modal, and that is how it learns of a press outside its
        // bounds.
        EXPECT_TRUE (label.isCurrentlyModal()) << c.what;
        EXPECT_FALSE (text_editor->getHighlightedRegion().getLength() > 0) << "caret after the text, nothing selected";
        // Typed over the whole text, one key at a time as a user does.
        if (c.typed.isNotEmpty())
            text_editor->selectAll();
        for (auto ch : c.typed)
        {
            text_editor->keyPressed (juce::KeyPress (static_cast<int> (ch), juce::ModifierKeys(), ch));
            test::pump_for (5);
        }
        // The editor reports its changes asynchronously.
        test::pump_messages ([&] { return last_changing == c.last_changing; }, 1000);

        switch (c.end)
        {
            case return_key: text_editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); break;
            case escape_key: text_editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case outside_click: window.click_at ({ 100, 115 }); break;
            case focus_elsewhere: other.grabKeyboardFocus(); break;
        }
        // Return and Escape act through the editor's own messages.
        test::pump_messages ([&] { return (label.getCurrentTextEditor() != nullptr) == c.still_open; }, 1000);
        EXPECT_EQ (label.getCurrentTextEditor() != nullptr, c.still_open) << c.what;
        EXPECT_EQ (label.text, c.expected) << c.what;
        EXPECT_EQ (label.getText(), c.expected) << c.what;
        EXPECT_EQ (edited, c.edited) << c.what;
        EXPECT_EQ (last_changing, c.last_changing) << c.what;
        EXPECT_EQ (other_presses, c.end == outside_click ? 1 : 0) << "the closing click also reaches what it clicked: " << c.what;
        listener.disconnect_all();
        // The counter was declared after the component and dies first, so it must be taken out of
        // the listener list before.
        other.removeMouseListener (&counter);
    }
}

TEST (TextLabel, EditorLook)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    TextLabel label (&editor, "abc");
    label.setBounds (0, 0, 200, 40);
    label.text_h = 0.01f;   // 0.4 px: the font never goes below 2
    label.max_len = std::numeric_limits<float>::quiet_NaN();
    label.setEditable (true);
    label.showEditor();
    auto* text_editor = label.getCurrentTextEditor();
    ASSERT_NE (text_editor, nullptr);
    EXPECT_EQ (text_editor->getFont().getHeight(), 2.0f);
    EXPECT_TRUE (text_editor->isMultiLine()) << "edit_multiline defaults to 1";
    EXPECT_EQ (text_editor->findColour (juce::TextEditor::backgroundColourId), get_named_colour ("panel_back_clr"));
    EXPECT_EQ (text_editor->findColour (juce::TextEditor::highlightColourId), juce::Colour (0x33FFFFFF));
    EXPECT_EQ (text_editor->getBounds(), label.getLocalBounds());
    // The 100 new characters join the 3 of "abc", which shows that nothing was cut and nothing was
    // selected and replaced.
    text_editor->insertTextAtCaret (juce::String::repeatedString ("x", 100));
    EXPECT_EQ (text_editor->getText().length(), 103) << "a non-finite max_len is no limit";
    // Closes the editor and discards its text, so the label is not destroyed in the middle of an
    // edit.
    label.hideEditor (true);
}

TEST (TextLabel, LayoutKindsLabelAndTextEditor)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    // Makes the kinds Label and TextEditor known before the reader meets them in the text.
    register_basic_widget_kinds();
    LayoutReader reader (&editor, "NL=root\r\n    Label=plain text=\"hi\"\r\n    TextEditor=name max_len=16 only_uppercase=1\r\n");
    UiKit kit ("root");
    kit.add ("root", new V_Layout (&editor), true);
    reader.read (kit);

    // Both kinds build the same class; TextEditor differs in that a single click opens it and a
    // lost focus keeps the edit. The name after the equals sign is the one the kit finds it by.
    auto* plain = dynamic_cast<TextLabel*> (kit.find ("plain"));
    auto* name = dynamic_cast<TextLabel*> (kit.find ("name"));
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (name, nullptr);
    EXPECT_EQ (plain->getText(), "hi");
    EXPECT_FALSE (plain->isEditable());
    EXPECT_TRUE (name->isEditableOnSingleClick());
    EXPECT_FALSE (name->isEditableOnDoubleClick());
    EXPECT_FALSE (name->doesLossOfFocusDiscardChanges());
    EXPECT_EQ (name->getText(), "");
    EXPECT_EQ (name->max_len, 16.0f);
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

//==============================================================================
// An image button painted through its real framework parts: which image and
// overlay each state shows, and keys set after construction.
struct ImageButtonRig
{
    // The button's colour keys hold colour names, not values, so the test colours are registered
    // under names first.
    ImageButtonRig()
    {
        load_default_named_colours();
        set_named_colour ("invisible", juce::Colour (0x00000000));
        set_named_colour ("t_on", juce::Colour (on));
        set_named_colour ("t_off", juce::Colour (off));
        set_named_colour ("t_hover", juce::Colour (hover));
        off_image.clear (off_image.getBounds(), juce::Colours::white);
        // The on image is white in its left half only.
        on_image.clear ({ 0, 0, 5, 10 }, juce::Colours::white);
    }

    static juce::MouseEvent event (juce::Component& c)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), { 5, 5 }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                 now, { 5, 5 }, now, 0, false };
    }

    // Three different opaque colours, so a pixel tells which overlay was drawn and the image's
    // opacity does not show through.
    static constexpr juce::uint32 on = 0xFF2060A0, off = 0xFF806040, hover = 0xFF10C010;
    juce::Image off_image { juce::Image::ARGB, 10, 10, true };
    juce::Image on_image { juce::Image::ARGB, 10, 10, true };
};

TEST (ImageActionButton, ImageAndOverlayOfEachState)
{
    const ImageButtonRig rig;
    struct Case
    {
        const char* what;
        bool two_images;
        bool toggled;
        bool hovered;
        const char* hoover_clr;
        juce::uint32 left, right;
    };
    constexpr auto on = ImageButtonRig::on, off = ImageButtonRig::off, hover = ImageButtonRig::hover;
    // Scaled to 20 by 20, the on image covers x 0 to 9, so the pixel at 4 shows its overlay and
    // the one at 15 is empty, hence 0. The off image covers both. A button with one image has no
    // hoover_clr key; the lookup gives null, the loop below skips it and hovering changes nothing.
    const Case cases[] = {
        { "one image, off", false, false, false, "t_hover", off, off },
        { "one image keeps off_clr while on", false, true, false, "t_hover", off, off },
        { "one image has no hoover key", false, false, true, "t_hover", off, off },
        { "two images, off", true, false, false, "t_hover", off, off },
        { "two images, on: the on image in on_clr", true, true, false, "t_hover", on, 0 },
        { "hovered", true, false, true, "t_hover", hover, hover },
        { "hovered, on", true, true, true, "t_hover", hover, 0 },
        { "invisible hoover_clr keeps the overlay", true, true, true, "invisible", on, 0 },
    };
    for (const auto& c : cases)
    {
        auto button = c.two_images ? std::make_unique<ImageActionButton> (nullptr, rig.off_image, rig.on_image, 0.8f, 0.9f, 1.0f)
                                   : std::make_unique<ImageActionButton> (nullptr, rig.off_image, 0.8f, 0.9f, 1.0f);
        // As the layout reader sets keys: by name, after construction.
        for (const auto& [key, value] : { std::pair { "on_clr", "t_on" }, { "off_clr", "t_off" }, { "hoover_clr", c.hoover_clr } })
            if (auto* field = button->find_string_param (key))
                *field = value;
        button->setBounds (0, 0, 20, 20);
        button->setToggleState (c.toggled, juce::dontSendNotification);
        if (c.hovered)
            button->observer.mouseEnter (ImageButtonRig::event (*button));
        const auto image = test::render (*button);
        EXPECT_EQ (image.getPixelAt (4, 10).getARGB(), c.left) << c.what;
        EXPECT_EQ (image.getPixelAt (15, 10).getARGB(), c.right) << c.what;
    }
}

TEST (ImageActionButton, OpacityKeysSetAfterConstructionTakeEffect)
{
    const ImageButtonRig rig;
    ImageActionButton button (nullptr, rig.off_image, 0.8f, 0.9f, 1.0f);
    *button.find_float_param ("opacity_normal") = 0.5f;
    button.setBounds (0, 0, 20, 20);
    // Half opacity is 0.5 * 255 = 127.5, and the margin of 2 absorbs rounding. Had the key come
    // too late, the constructor's 0.8 would show as about 204.
    EXPECT_NEAR (test::render (button).getPixelAt (10, 10).getAlpha(), 128, 2);
    // The pressed state uses the third opacity, 1.0, which the new normal opacity leaves alone.
    button.setState (juce::Button::buttonDown);
    EXPECT_EQ (test::render (button).getPixelAt (10, 10).getAlpha(), 255);
}

TEST (ImageActionButton, TooltipOffWhileOff)
{
    const ImageButtonRig rig;
    ImageActionButton button (nullptr, rig.off_image, rig.on_image, 0.8f, 0.9f, 1.0f);
    button.set_tooltip ("Normal");
    EXPECT_EQ (button.get_tooltip(), "Normal");
    // While tooltip_off is empty the normal tooltip also serves the off state; once set, it
    // replaces it until the button is toggled on.
    button.tooltip_off = "Off";
    EXPECT_EQ (button.get_tooltip(), "Off");
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (button.get_tooltip(), "Normal");
}

} // namespace
} // namespace vlmk
