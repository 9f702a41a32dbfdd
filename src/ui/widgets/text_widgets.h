#pragma once
// The editor's text widgets besides the label (ui/framework/basic_widgets.h):
//
// TextEdit (layout kind "TextEdit", and the code-made "preset_notes"): a
// multi-line, word-wrapping notes editor. While it has the keyboard focus it
// is modal and shows its text in text_edit_clr, else in text_clr; the first
// click outside gives the focus away and then reaches what it clicked;
// losing the focus emits _on_edit_finished.
//
// UserMessageWidget ("user_message"): the message bar; bound once to the
// instance's UserMessage, it shows info texts in "dialog_green" and errors
// in "dialog_red".
//
// ToolTipWidget ("tooltips"): every 100 ms shows the tooltip of the
// Layoutable directly under the mouse; with the SHOW_TOOLTIPS setting off it
// paints only texts that mention "TOOLTIPS" (the hint that turns them on).
// Given a message bar that shares its place, it paints nothing while the bar
// shows a text, so that one message shows at a time.
//
// Message thread only.

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/user_message.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/layoutable.h"
#include "ui/framework/shown_timer.h"

namespace vlmk {

class TextEdit : public juce::TextEditor,
                 public Layoutable,
                 public juce::TextEditor::Listener
{
public:
    explicit TextEdit (PluginUi* editor);

    // Replaces the text (with a change notification) unless it is the same.
    void set_text (const juce::String& new_text);
    void apply_look();
    void update_colours();

    void params_updated() override { apply_look(); }
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;
    void inputAttemptWhenModal() override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

    NamedColour text_clr { "shade5" };
    NamedColour text_edit_clr { "shade9" };
    NamedColour edit_frame_clr { "shade9" };
    NamedColour background_clr { "invisible" };
    float text_h = 0.1f;
    juce::String empty_txt { "ENTER TEXT" };
    Signal<juce::String> _on_text_changed;
    Signal<juce::String> _on_edit_finished;
    juce::Font font;
    bool has_focus = false;
    float escape_unfocus = 0.0f;
    float return_unfocus = 0.0f;

private:
    NamedColour empty_text_clr { "shade5" };
};

class UserMessageWidget : public TextLabel
{
public:
    explicit UserMessageWidget (PluginUi* editor);

    // Shows every message the user message publishes from now on.
    void bind (UserMessage& message);
    void show_message (const UserMessage::Msg& message);

    NamedColour info_clr { "dialog_green" };
    NamedColour error_clr { "dialog_red" };
};

class ToolTipWidget : public TextLabel,
                      private ShownTimer,
                      private juce::Label::Listener
{
public:
    // The settings store is not owned and may be null.
    ToolTipWidget (PluginUi* editor, juce::PropertiesFile* settings);
    ~ToolTipWidget() override;

    void paint (juce::Graphics& g) override;
    // The bar (not owned; null for none) whose texts win over the tooltips.
    void give_way_to (juce::Label* message_bar);

    // One poll with what the timer reads from the desktop: the component
    // directly under the mouse, whether a mouse button is held, and whether
    // this process is in the foreground.
    void update_from (juce::Component* under_mouse, bool button_held, bool foreground);

    juce::PropertiesFile* settings;
    // The widget whose tooltip shows; cleared when it is destroyed.
    juce::Component::SafePointer<juce::Component> last_source;
    bool refresh_requested = false;

private:
    void timerCallback() override;
    void labelTextChanged (juce::Label*) override { repaint(); }

    juce::Component::SafePointer<juce::Label> bar;
};

// Installs "TextEdit" as a built-in kind of the layout reader.
void register_text_widget_kinds();

} // namespace vlmk
