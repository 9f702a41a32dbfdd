/*
 * Implements a notes editor, a message bar and a tooltip line. The editor ties its modal state and
 * colours to the keyboard focus, and its text leaves through _on_text_changed and
 * _on_edit_finished. The message bar redraws for each message it is handed. The tooltip line polls
 * the mouse on a timer, stores the text to show, and decides only while painting whether it may
 * appear.
 */
#include "ui/widgets/text_widgets.h"

#include <cmath>

#include "params/settings_store.h"
#include "ui/framework/layout_reader.h"

namespace vlmk {

TextEdit::TextEdit (PluginUi* editor) : Layoutable (editor, this)
{
    add_float_param ("escape_unfocus", &escape_unfocus);
    add_float_param ("return_unfocus", &return_unfocus);
    add_string_param ("text_edit_clr", &text_edit_clr.name);
    add_string_param ("text_clr", &text_clr.name);
    add_string_param ("edit_frame_clr", &edit_frame_clr.name);
    add_string_param ("empty_txt", &empty_txt);
    add_float_param ("text_h", &text_h);

    setReadOnly (false);
    setMultiLine (true, true);
    setReturnKeyStartsNewLine (true);
    setTextToShowWhenEmpty (empty_txt, empty_text_clr.get());
    // The editor listens to itself: its change messages come back in textEditorTextChanged, which
    // passes them on as _on_text_changed.
    addListener (this);

    const auto give_focus_away = []
    {
        // Acts on whichever component has the focus at that moment, which need not be this editor.
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();
    };
    onEscapeKey = [this, give_focus_away]
    {
        if (escape_unfocus > 0.5f)
            give_focus_away();
    };
    // Return starts a new line, so this runs only for other return actions.
    onReturnKey = [this, give_focus_away]
    {
        if (return_unfocus > 0.5f)
            give_focus_away();
    };
    apply_look();
}

void TextEdit::set_text (const juce::String& new_text)
{
    // A listener that writes the same text back stops here instead of setting off another change
    // notification.
    if (new_text != getText())
        setText (new_text, true);
}

void TextEdit::update_colours()
{
    setColour (juce::TextEditor::textColourId, juce::Colour (0xFFFF0000));
    setColour (juce::TextEditor::backgroundColourId, background_clr.get());
    setColour (juce::TextEditor::focusedOutlineColourId, edit_frame_clr.get());
    setColour (juce::TextEditor::outlineColourId, background_clr.get());
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0x33FFFFFF));
    setTextToShowWhenEmpty (empty_txt, empty_text_clr.get());
    // Replaces the red set above: the true flag also makes this the colour of text typed later. It
    // depends on has_focus, so the focus callbacks set that flag before they call update_colours.
    applyColourToAllText (has_focus ? text_edit_clr.get() : text_clr.get(), true);
}

void TextEdit::apply_look()
{
    update_colours();
    // text_h is a fraction of the widget's height: 200 px at 0.1 gives a 20 px font.
    const float height = static_cast<float> (getHeight()) * text_h;
    // A height from untrusted keys: non-finite or negative gives no text.
    font.setHeight (std::isfinite (height) ? juce::jlimit (0.0f, 10000.0f, height) : 0.0f);
    applyFontToAllText (font, true);
    // The qualified call matters: the override of resized calls apply_look, so a plain resized()
    // here would recurse without end. The base layout has to run because the override replaces it.
    juce::TextEditor::resized();
}

void TextEdit::resized() { apply_look(); }

void TextEdit::focusGained (FocusChangeType cause)
{
    has_focus = true;
    juce::TextEditor::focusGained (cause);
    // While modal, clicks on other components arrive in inputAttemptWhenModal. The first false
    // leaves out a focus request, as the focus is already here.
    enterModalState (false, nullptr, false);
    update_colours();
}

void TextEdit::inputAttemptWhenModal()
{
    // A click elsewhere finishes the edit and then does its own job: the
    // framework delivers a click that ends the modal state at once.
    if (is_mouse_button_down())
    {
        exitModalState (0);
        // Giving the focus away leads to focusLost, which emits _on_edit_finished.
        if (hasKeyboardFocus (true))
            giveAwayKeyboardFocus();
        return;
    }
    // Anything else (Tab looking for the next field) ends only the modal
    // state, once this event is over, and the keys stay here.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<TextEdit> (this)]
                                     {
                                         // The editor may be deleted before the queued call runs;
                                         // the safe pointer is then null.
                                         if (safe != nullptr)
                                             safe->exitModalState (0);
                                     });
}

void TextEdit::focusLost (FocusChangeType cause)
{
    has_focus = false;
    juce::TextEditor::focusLost (cause);
    update_colours();
    // Emitted on every loss of focus, even if the text didn't change, and last, so no member is
    // used after the listeners have run.
    _on_edit_finished.emit (getText());
}

void TextEdit::textEditorTextChanged (juce::TextEditor&) { _on_text_changed.emit (getText()); }

//==============================================================================
UserMessageWidget::UserMessageWidget (PluginUi* editor) : TextLabel (editor, {}) {}

void UserMessageWidget::bind (UserMessage& message)
{
    message._on_message.connect (this, [this] (UserMessage::Msg m) { show_message (m); });
}

void UserMessageWidget::show_message (const UserMessage::Msg& message)
{
    // Copies the name of the colour, not its value. An error can repeat the text of an info
    // message, so the repaint below is asked for whatever set_text does.
    text_clr.name = message.is_error ? error_clr.name : info_clr.name;
    set_text (message.text);
    repaint();
}

//==============================================================================
ToolTipWidget::ToolTipWidget (PluginUi* editor, juce::PropertiesFile* settings_)
    : TextLabel (editor, {}), ShownTimer (static_cast<juce::Component&> (*this)), settings (settings_)
{
    startTimer (100);
}

ToolTipWidget::~ToolTipWidget()
{
    stopTimer();
    // Takes this widget off the bar's listener list; the bar may live on and would otherwise call
    // a destroyed listener.
    give_way_to (nullptr);
}

void ToolTipWidget::give_way_to (juce::Label* message_bar)
{
    // A bar that has been deleted reads as null and needs no removal. Removing before adding keeps
    // a single registration when the same bar is given again.
    if (bar != nullptr)
        bar->removeListener (this);
    bar = message_bar;
    if (bar != nullptr)
        bar->addListener (this);
    repaint();
}

void ToolTipWidget::timerCallback()
{
    auto& desktop = juce::Desktop::getInstance();
    update_from (desktop.getMainMouseSource().getComponentUnderMouse(),
                 juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(),
                 juce::Process::isForegroundProcess());
}

void ToolTipWidget::update_from (juce::Component* c, bool button_held, bool foreground)
{
    const bool refresh = refresh_requested;
    // Used up by each poll, even one that returns early. It matters only while a button is held,
    // since other polls over a widget read the tooltip afresh.
    refresh_requested = false;

    if (c == nullptr)
    {
        last_source = nullptr;
        set_text ({});
        return;
    }
    // Over another window, or with the process in the background, the last text stays as it is;
    // only having no component under the mouse clears it earlier.
    if (c->getTopLevelComponent() != getTopLevelComponent() || ! foreground)
        return;
    if (button_held)
    {
        // During a drag the text stays with the widget it began on, whatever the mouse passes
        // over; a refresh reads that widget's tooltip again, for example after its value changed.
        if (refresh)
            if (auto* source = as_layoutable (last_source.getComponent()))
                set_text (source->get_tooltip());
        return;
    }
    if (auto* part = as_layoutable (c))
    {
        // A widget blocked by a modal one, such as a TextEdit being edited, leaves the previous
        // text and source in place.
        if (! c->isCurrentlyBlockedByAnotherModalComponent())
        {
            set_text (part->get_tooltip());
            last_source = c;
        }
        return;
    }
    last_source = nullptr;
    set_text ({});
}

void ToolTipWidget::paint (juce::Graphics& g)
{
    if (bar != nullptr && bar->getText().isNotEmpty())
        return;
    const auto shown = getText();
    // Without a settings store tooltips count as off; with a store that lacks the key they count
    // as on.
    const bool tooltips_on = settings != nullptr && settings->getBoolValue (settings_key::SHOW_TOOLTIPS, true);
    // With tooltips off the hint of the switch that turns them on still shows.
    if ((shown.isNotEmpty() && tooltips_on) || shown.toUpperCase().contains ("TOOLTIPS"))
        TextLabel::paint (g);
}

//==============================================================================
void register_text_widget_kinds()
{
    set_builtin_widget_maker ("TextEdit", [] (PluginUi* editor) { return new TextEdit (editor); });
}

} // namespace vlmk
