#pragma once
// MPEWidget ("mpe_display"): the notes arriving over MIDI and MPE on a strip
// of 128 keys. Each sounding note is a NoteComponent at its pitch (with its
// pitch bend) across and at its timbre (slide) up the note area, drawn as a
// disc sized by the note-on velocity and a ring sized by the pressure; a
// note held only by the sustain pedal shows a dashed ring sized by its
// release velocity.
//
// The widget listens to the processor's MPE instrument, which the
// processor's MpeFeed drives on the message thread: the listener calls
// only record the note and mark the view stale; the view's 33 ms timer
// moves the note components. It leaves the instrument's listener list when
// it is destroyed, and it never calls the instrument from paint.
//
//     auto view = std::make_unique<MPEWidget> (editor, processor.get_mpe_instrument());
//     view->clear_notes();                      // panic
//
// Message thread only.

#include <memory>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layoutable.h"
#include "ui/framework/shown_timer.h"

namespace vlmk {

class NoteComponent : public juce::Component
{
public:
    NoteComponent (float radius_factor, const juce::MPENote& note, juce::Colour colour);

    void paint (juce::Graphics& g) override;

    float radius_factor;
    juce::MPENote note;
    juce::Colour colour;
    juce::Point<float> centre;   // in the widget's coordinates
};

class MPEWidget : public juce::Component,
                  public juce::MPEInstrument::Listener,
                  public Layoutable,
                  public juce::TooltipClient,
                  public ShownTimer
{
public:
    static constexpr int refresh_ms = 33;

    MPEWidget (PluginUi* editor, std::shared_ptr<juce::MPEInstrument> instrument);
    ~MPEWidget() override;

    // Forgets every note shown; the components go at the next refresh.
    void clear_notes();
    // Brings the note components in line with the active notes.
    void update_note_components();

    void noteAdded (juce::MPENote note) override;
    void notePressureChanged (juce::MPENote note) override { replace_note (note); }
    void notePitchbendChanged (juce::MPENote note) override { replace_note (note); }
    void noteTimbreChanged (juce::MPENote note) override { replace_note (note); }
    void noteKeyStateChanged (juce::MPENote note) override { replace_note (note); }
    void noteReleased (juce::MPENote note) override;

    void paint (juce::Graphics& g) override;
    void resized() override { stale = true; }
    void timerCallback() override;
    juce::String getTooltip() override;

    juce::OwnedArray<NoteComponent> note_components;
    juce::Array<juce::MPENote> active_notes;
    std::shared_ptr<juce::MPEInstrument> instrument;
    NamedColour black_key_clr { "shade5" };
    NamedColour oct_line_clr { "shade3" };
    NamedColour text_clr { "shade7" };
    NamedColour note_clr { "shade5" };
    float c3_size = 0.25f;
    float top_header = 0.3f;
    float bot_header = 0.3f;
    bool stale = false;

private:
    void replace_note (const juce::MPENote& note);
};

} // namespace vlmk
