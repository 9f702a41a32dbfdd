#pragma once
// The plain widgets the editor frame needs from the start: the text label
// and an image button. The value and display widgets add the rest of the
// script's kinds.
//
// TextLabel (layout kinds "Label" and, editable on a single click,
// "TextEditor"): a label that keeps its text in `text`, upper-cases it when
// `only_uppercase` is set, paints through named colours and its Layoutable
// frame look, and reports presses on its painted text. Its editor restricts
// what is typed (`allowed_chars`, `max_len`); Return or a click outside
// commits (the click then also reaches what it clicked), Escape discards. It
// upper-cases the same way in every process locale. Set the text only
// through set_text:
//
//     label.only_uppercase = 1.0f;
//     label.set_text ("init");             // shows and stores "INIT"
//     label._on_text_edited.connect (this, [this] (juce::String t) { rename (t); });
//
// ImageActionButton: an embedded image drawn at a per-state opacity, with an
// overlay colour filling its opaque pixels ("invisible": none). With a second
// image it shows that one while on, overlaid with on_clr.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layoutable.h"
#include "ui/widgets/syncers.h"

namespace vlmk {

// -1 left/top, 1 right/bottom, anything else centred; the two or'ed.
juce::Justification justification_of (float h_just, float v_just);

// A mouse button is held on some input source: input that reaches a modal
// text field from elsewhere is then a click (not the Tab key looking for
// the next field).
bool is_mouse_button_down();

// Keeps only allowed characters (all when none are given), cuts to the room
// left below the maximum length (none when 0 or less), then upper-cases:
// the characters are checked before upper-casing.
class UpperCaseFilter : public juce::TextEditor::LengthAndCharacterRestriction
{
public:
    UpperCaseFilter (int max_length, const juce::String& allowed_characters);
    juce::String filterNewText (juce::TextEditor& editor, const juce::String& input) override;

private:
    int max_length;
    juce::String allowed_characters;
};

class TextLabel : public juce::Label,
                  public Layoutable
{
public:
    TextLabel (PluginUi* editor, const juce::String& initial_text);

    // Upper-cased when only_uppercase is set; nothing when unchanged.
    void set_text (const juce::String& new_text);
    void apply_text();

    void params_updated() override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    NamedColour text_clr { "text_normal" };
    NamedColour disabled_text_clr { "text_disabled" };
    NamedColour text_edit_clr { "shade9" };
    NamedColour edit_back_clr { "panel_back_clr" };
    NamedColour edit_frame_clr { "shade9" };
    float text_h = 0.8f;
    juce::Font font;
    juce::String text;
    float h_just = 0.0f;
    float v_just = 0.0f;
    float select_all_on_edit = 0.0f;
    juce::String allowed_chars;
    float max_len = 0.0f;
    float edit_multiline = 1.0f;
    float only_uppercase = 0.0f;

    Signal<juce::String> _on_text_edited;
    Signal<juce::String> _on_text_changing;
    Signal<> _on_text_mouse_down;
    Signal<> _on_text_right_mouse_down;
    Signal<> _on_text_mouse_up;

    // Where the text was painted last; empty before the first paint.
    juce::Rectangle<float> text_bounds;

protected:
    juce::TextEditor* createEditorComponent() override;
    void textWasEdited() override;
    void inputAttemptWhenModal() override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

private:
    bool upper() const { return only_uppercase > 0.5f; }
    juce::Font sized_font() const;

    NamedColour grayed_out_clr { "grayed_out_label" };
};

class ImageActionButton : public juce::ImageButton,
                          public Layoutable,
                          public SyncableButton
{
public:
    ImageActionButton (PluginUi* editor, const juce::Image& image, float opacity_normal, float opacity_over,
                       float opacity_down);
    // image is shown while off, image_on while on; registers hoover_clr.
    ImageActionButton (PluginUi* editor, const juce::Image& image, const juce::Image& image_on, float opacity_normal,
                       float opacity_over, float opacity_down);
    ~ImageActionButton() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    juce::String get_tooltip() const override;

    // Hands the framework button the image and overlay of the current state
    // when either changed.
    void update_images();
    juce::Image get_image() const { return image; }

    juce::Image image;
    juce::Image image_on;
    float opacity_normal, opacity_over, opacity_down;
    NamedColour on_clr { "invisible" };
    NamedColour off_clr { "invisible" };
    NamedColour hoover_clr { "invisible" };
    juce::String tooltip_off;
    juce::uint32 last_overlay = 0;

private:
    // The opacities last handed over, so that keys set after construction
    // take effect.
    float last_opacities[3] = { -1.0f, -1.0f, -1.0f };
};

// Installs "Label" and "TextEditor" as built-in kinds of the layout reader.
void register_basic_widget_kinds();

} // namespace vlmk
