/*
 * Draws and edits text labels, draws image buttons, and gives the layout reader the makers of its
 * two text kinds. A label's stored text is pushed into the framework label by apply_text, where
 * changes from code, layout updates and resizes all end; a finished edit comes back through
 * textWasEdited into set_text before it is announced. Painting records where the text lies, and
 * the mouse handlers test against that record, so it is as fresh as the last paint. The button
 * compares image, overlay and opacities with those last handed over whenever it paints.
 */
#include "ui/framework/basic_widgets.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/text_case.h"
#include "ui/framework/layout_containers.h"

#include "ui/framework/layout_reader.h"

namespace vlmk {

// The comparisons are exact, so only -1 and 1 reach an edge: (-1, 0) gives left and vertically
// centred, while 0.9 is centred like 0.
juce::Justification justification_of (float h_just, float v_just)
{
    const int h = h_just == -1.0f ? juce::Justification::left
                : h_just == 1.0f  ? juce::Justification::right
                                  : juce::Justification::horizontallyCentred;
    const int v = v_just == -1.0f ? juce::Justification::top
                : v_just == 1.0f  ? juce::Justification::bottom
                                  : juce::Justification::verticallyCentred;
    return juce::Justification (h | v);
}

//==============================================================================
UpperCaseFilter::UpperCaseFilter (int max_length_, const juce::String& allowed)
    : juce::TextEditor::LengthAndCharacterRestriction (max_length_, allowed),
      max_length (max_length_), allowed_characters (allowed)
{
}

juce::String UpperCaseFilter::filterNewText (juce::TextEditor& editor, const juce::String& input)
{
    auto t = input;
    // An empty set has to skip this step, because retaining the characters of an empty string
    // would drop the whole input.
    if (allowed_characters.isNotEmpty())
        t = t.retainCharacters (allowed_characters);
    if (max_length > 0)
    {
        // The selection is about to be replaced, so its length counts as free: with a maximum of
        // 8, 8 characters present and 3 of them selected, room is 3 and a pasted "abcde" becomes
        // "ABC". Room is negative when the field already holds more than the maximum, and the
        // input is then dropped.
        const int room = max_length - (editor.getTotalNumChars() - editor.getHighlightedRegion().getLength());
        t = room > 0 ? t.substring (0, room) : juce::String();
    }
    return upper_case (t);
}

bool is_mouse_button_down()
{
    return juce::Desktop::getInstance().getNumDraggingMouseSources() > 0;
}

//==============================================================================
TextLabel::TextLabel (PluginUi* editor, const juce::String& initial_text)
    : Layoutable (editor, this), text (initial_text)
{
    add_float_param ("text_h", &text_h);
    add_string_param ("text", &text);
    add_string_param ("text_clr", &text_clr.name);
    add_float_param ("h_just", &h_just);
    add_float_param ("v_just", &v_just);
    add_string_param ("text_edit_clr", &text_edit_clr.name);
    add_string_param ("edit_frame_clr", &edit_frame_clr.name);
    add_float_param ("edit_multiline", &edit_multiline);
    add_float_param ("max_len", &max_len);
    add_string_param ("edit_back_clr", &edit_back_clr.name);
    add_float_param ("only_uppercase", &only_uppercase);
    add_float_param ("select_all_on_edit", &select_all_on_edit);
    // The constructor put the initial text only into the member; this call brings it into the
    // framework label.
    apply_text();
}

juce::Font TextLabel::sized_font() const
{
    const float height = text_h * static_cast<float> (getHeight());
    // The clamp alone would let a NaN through, hence the finite test. At the default text_h of 0.8
    // a label 20 pixels high gets a font height of 16, and one without height gets 2.
    return font.withHeight (std::isfinite (height) ? juce::jlimit (2.0f, 10000.0f, height) : 2.0f);
}

void TextLabel::set_text (const juce::String& new_text)
{
    const auto t = upper() ? upper_case (new_text) : new_text;
    if (t == text)
        return;
    text = t;
    apply_text();
    // Lays out an open editor again; the apply_text inside it finds the text already equal and
    // leaves it alone.
    resized();
}

void TextLabel::apply_text()
{
    const auto justification = justification_of (h_just, v_just);
    if (justification != getJustificationType())
    {
        setJustificationType (justification);
        repaint();
    }
    // The framework's setText closes an open editor and drops what was typed. This function runs
    // on every resize, including the one while an editor opens, so setText may be called only on a
    // real difference.
    if (getText() != text)
    {
        if (upper())
            text = upper_case (text);
        setText (text, juce::sendNotification);
    }
    // The framework selects the whole text before it calls onEditorShow. The empty handler keeps
    // that selection; the other one clears it and puts the caret at the end.
    if (select_all_on_edit > 0.5f)
        onEditorShow = [] {};
    else
        onEditorShow = [this]
        {
            if (auto* editor = getCurrentTextEditor())
            {
                editor->setHighlightedRegion ({});
                editor->setCaretPosition (editor->getTotalNumChars());
            }
        };
}

void TextLabel::params_updated()
{
    // apply_text repaints for a new justification or text only, so a changed colour or text_h
    // needs the repaint that follows.
    apply_text();
    repaint();
}

void TextLabel::resized()
{
    apply_text();
    if (auto* editor = getCurrentTextEditor())
        editor->setBounds (getLocalBounds());
}

void TextLabel::paint (juce::Graphics& g)
{
    auto colour = isEnabled() ? text_clr.get() : disabled_text_clr.get();
    // Tested last, so the grayed-out colour wins over both the enabled and the disabled one.
    if (is_grayed_out())
        colour = grayed_out_clr.get();
    g.setColour (colour);
    const auto f = sized_font();
    g.setFont (f);

    const auto shown = getText();
    const int w = getWidth(), h = getHeight();
    const auto justification = getJustificationType();
    if (shown.isNotEmpty() && w > 0 && h > 0)
    {
        juce::GlyphArrangement glyphs;
        // Uses the same font, area, justification, two-line limit and scale as drawFittedText
        // below; if the two differ, presses are tested against a place where the text is not.
        glyphs.addFittedText (f, shown, 0.0f, 0.0f, static_cast<float> (w), static_cast<float> (h), justification, 2, 0.0f);
        juce::Rectangle<float> bounds;
        bool first = true;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            // Spaces do not widen the hit area. A text of whitespace only leaves the bounds empty,
            // so it takes no presses, whereas an empty text takes them on the whole label.
            if (glyph.isWhitespace())
                continue;
            bounds = first ? glyph.getBounds() : bounds.getUnion (glyph.getBounds());
            first = false;
        }
        text_bounds = bounds;
        g.drawFittedText (shown, 0, 0, w, h, justification, 2, 0.0f);
    }
    else
        text_bounds = getLocalBounds().toFloat();

    paint_widget_background (*this, g, *this);
}

void TextLabel::mouseDown (const juce::MouseEvent& e)
{
    if (! text_bounds.contains (e.position))
        return;
    // A true result ends the handler before another member is touched; ComponentEmitGuard reads
    // the same result as destroyed. A right press on the text therefore emits this signal first
    // and the right-button one after it.
    if (_on_text_mouse_down.emit())
        return;
    if (e.mods.isRightButtonDown())
        _on_text_right_mouse_down.emit();
}

void TextLabel::mouseUp (const juce::MouseEvent& e)
{
    if (text_bounds.contains (e.position) && _on_text_mouse_up.emit())
        return;
    // The framework label opens a single-click editor on release, so the event must reach it
    // unless the emit above ended the handler. Releases beside the text are passed on as well.
    juce::Label::mouseUp (e);
}

// The framework label takes ownership of the returned editor and calls this each time an edit
// starts, so colours, font and limits are read anew for every edit.
juce::TextEditor* TextLabel::createEditorComponent()
{
    auto* editor = new juce::TextEditor (getName());
    editor->setFont (sized_font());
    editor->setColour (juce::TextEditor::textColourId, text_clr.get());
    editor->setColour (juce::TextEditor::backgroundColourId, edit_back_clr.get());
    editor->setColour (juce::TextEditor::focusedOutlineColourId, edit_frame_clr.get());
    editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x33FFFFFF));
    editor->setMultiLine (edit_multiline != 0.0f, true);

    // A length from untrusted keys: non-finite or negative means no limit.
    const int length = std::isfinite (max_len) && max_len > 0.0f ? static_cast<int> (std::min (max_len, 1.0e6f)) : 0;
    // The editor owns the filter and deletes it (the true argument). Both branches take length 0
    // as unlimited; a max_len of 12.7 gives 12, and one below 1 gives 0.
    if (upper())
        editor->setInputFilter (new UpperCaseFilter (length, allowed_chars), true);
    else
        editor->setInputRestrictions (length, allowed_chars);
    // Gaining the focus must not select everything again, which would undo the choice made in
    // onEditorShow.
    editor->setSelectAllWhenFocused (false);
    return editor;
}

void TextLabel::textEditorTextChanged (juce::TextEditor& editor)
{
    // Replaces the framework label's handling: losing the focus alone
    // neither commits nor closes the edit.
    auto t = editor.getText();
    if (upper())
        t = upper_case (t);
    _on_text_changing.emit (t);
}

void TextLabel::inputAttemptWhenModal()
{
    // A click elsewhere commits and closes at once, so that the framework
    // delivers the click too.
    if (is_mouse_button_down())
    {
        juce::Label::inputAttemptWhenModal();
        return;
    }
    // Anything else (Tab) commits once this event is over: the focus it
    // looks for stays where it is.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<TextLabel> (this)]
                                     {
                                         // The label may be deleted before the message runs, and
                                         // the pointer is then null. The call names the base class
                                         // because this override would post yet another message
                                         // while no button is held.
                                         if (safe != nullptr)
                                             safe->juce::Label::inputAttemptWhenModal();
                                     });
}

void TextLabel::textWasEdited()
{
    auto t = getText();
    if (upper())
        t = upper_case (t);
    // Stored before the signal goes out, so handlers find the new value in text. The emit stays
    // last because nothing here may rely on the label after it.
    set_text (t);
    _on_text_edited.emit (t);
}

//==============================================================================
ImageActionButton::ImageActionButton (PluginUi* editor, const juce::Image& image_, float normal, float over, float down)
    : Layoutable (editor, this), SyncableButton (*this, *this), image (image_), opacity_normal (normal),
      opacity_over (over), opacity_down (down)
{
    add_float_param ("opacity_normal", &opacity_normal);
    add_float_param ("opacity_over", &opacity_over);
    add_float_param ("opacity_down", &opacity_down);
    add_string_param ("on_clr", &on_clr.name);
    add_string_param ("off_clr", &off_clr.name);
    add_string_param ("tooltip_off", &tooltip_off);
    update_images();
}

ImageActionButton::ImageActionButton (PluginUi* editor, const juce::Image& image_, const juce::Image& image_on_,
                                      float normal, float over, float down)
    : Layoutable (editor, this), SyncableButton (*this, *this), image (image_), image_on (image_on_),
      opacity_normal (normal), opacity_over (over), opacity_down (down)
{
    add_float_param ("opacity_normal", &opacity_normal);
    add_float_param ("opacity_over", &opacity_over);
    add_float_param ("opacity_down", &opacity_down);
    add_string_param ("on_clr", &on_clr.name);
    add_string_param ("off_clr", &off_clr.name);
    add_string_param ("hoover_clr", &hoover_clr.name);
    add_string_param ("tooltip_off", &tooltip_off);
    update_images();
}

// Disconnects while the members still exist, as they are destroyed after this body.
ImageActionButton::~ImageActionButton() { disconnect_all(); }

void ImageActionButton::update_images()
{
    // Without a valid second image a button that is on keeps the first image and off_clr. Hovering
    // replaces either overlay unless hoover_clr is "invisible".
    const bool show_on = image_on.isValid() && getToggleState();
    const auto& chosen = show_on ? image_on : image;
    auto overlay = show_on ? on_clr.get() : off_clr.get();
    if (observer.hovered.property->value && hoover_clr.name != "invisible")
        overlay = hoover_clr.get();
    const float opacities[3] = { opacity_normal, opacity_over, opacity_down };
    // setImages asks for a repaint, and this function runs inside paint, so without the early
    // return each paint would cause the next. The last opacities start at -1, which lets the first
    // call through for ordinary opacities.
    if (chosen == getNormalImage() && overlay.getARGB() == last_overlay
        && std::equal (std::begin (opacities), std::end (opacities), std::begin (last_opacities)))
        return;
    std::copy (std::begin (opacities), std::end (opacities), std::begin (last_opacities));
    // The button keeps its size and scales the image in proportion; the final 0 makes transparent
    // pixels clickable too.
    setImages (false, true, true,
               chosen, opacity_normal, overlay,
               chosen, opacity_over, overlay,
               chosen, opacity_down, overlay, 0.0f);
    last_overlay = overlay.getARGB();
}

void ImageActionButton::paint (juce::Graphics& g)
{
    // Toggle, hover and key changes are picked up here, before the base class draws.
    update_images();
    paint_widget_background (*this, g, *this);
    juce::ImageButton::paint (g);
}

void ImageActionButton::resized()
{
    juce::ImageButton::resized();
    update_images();
}

juce::String ImageActionButton::get_tooltip() const
{
    if (! getToggleState() && tooltip_off.isNotEmpty())
        return tooltip_off;
    return Layoutable::get_tooltip();
}

//==============================================================================
void register_basic_widget_kinds()
{
    set_builtin_widget_maker ("Label", [] (PluginUi* editor) { return new TextLabel (editor, {}); });
    set_builtin_widget_maker ("TextEditor", [] (PluginUi* editor)
                              {
                                  auto* label = new TextLabel (editor, {});
                                  // Opens on a single click, not on a double click; the last false
                                  // makes a click outside commit the text instead of discarding
                                  // it.
                                  label->setEditable (true, false, false);
                                  return label;
                              });
}

} // namespace vlmk
