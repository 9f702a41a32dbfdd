/*
 * Shows the notes of an MPE instrument as circles over a backdrop of 128 key positions. The
 * instrument's callbacks edit active_notes and set stale; the timer sees the flag and brings the
 * note components in line with the list, so several changes between two ticks cost one update.
 * Notes and components are paired by noteID. Backdrop and circles use the same horizontal scale,
 * which has to stay equal in both places.
 */
#include "ui/widgets/mpe_view.h"

#include <algorithm>

namespace vlmk {

namespace {

float unit (juce::MPEValue v) { return v.asUnsignedFloat(); }

} // namespace

//==============================================================================
NoteComponent::NoteComponent (float radius_factor_, const juce::MPENote& note_, juce::Colour colour_)
    : radius_factor (radius_factor_), note (note_), colour (colour_)
{
    // Lets the pointer through to the view behind, so a circle does not cover the view's tooltip.
    setInterceptsMouseClicks (false, false);
}

void NoteComponent::paint (juce::Graphics& g)
{
    // centre is in the parent's coordinates. Subtracting the whole-pixel position keeps its
    // fraction, so the circle can move by less than a pixel.
    const auto at = centre - getPosition().toFloat();
    const float scale = radius_factor * static_cast<float> (getHeight());
    const auto circle = [&] (float value)
    {
        const float r = value * scale;
        return juce::Rectangle<float> (at.x - r, at.y - r, 2.0f * r, 2.0f * r);
    };
    using KeyState = juce::MPENote::KeyState;
    // A held key shows a translucent disc sized by its strike velocity and an outline sized by its
    // current pressure. A note held by the pedal alone shows a dashed ring sized by its release
    // velocity. In the off state nothing is drawn.
    if (note.keyState == KeyState::keyDown || note.keyState == KeyState::keyDownAndSustained)
    {
        g.setColour (colour.withAlpha (static_cast<juce::uint8> (0x4C)));
        g.fillEllipse (circle (unit (note.noteOnVelocity)));
        g.setColour (colour);
        g.drawEllipse (circle (unit (note.pressure)), 1.0f);
    }
    else if (note.keyState == KeyState::sustained)
    {
        juce::Path ring;
        ring.addEllipse (circle (unit (note.noteOffVelocity)));
        juce::Path dashed;
        const float dashes[] = { 3.0f, 3.0f };
        juce::PathStrokeType (2.0f).createDashedStroke (dashed, ring, dashes, 2);
        g.setColour (colour);
        g.fillPath (dashed);
    }
}

//==============================================================================
MPEWidget::MPEWidget (PluginUi* editor, std::shared_ptr<juce::MPEInstrument> instrument_)
    : Layoutable (editor, this), ShownTimer (static_cast<juce::Component&> (*this)), instrument (std::move (instrument_))
{
    if (instrument != nullptr)
        instrument->addListener (this);
    add_string_param ("black_key_clr", &black_key_clr.name);
    add_string_param ("oct_line_clr", &oct_line_clr.name);
    add_string_param ("text_clr", &text_clr.name);
    add_string_param ("note_clr", &note_clr.name);
    add_float_param ("c3_size", &c3_size);
    add_float_param ("top_header", &top_header);
    add_float_param ("bot_header", &bot_header);
    startTimer (refresh_ms);
}

MPEWidget::~MPEWidget()
{
    // The instrument is shared and may outlive this view, so the listener must be removed, or
    // later notes would call a destroyed object.
    stopTimer();
    if (instrument != nullptr)
        instrument->removeListener (this);
    disconnect_all();
}

juce::String MPEWidget::getTooltip()
{
    return "This depicts the incoming MIDI / MPE notes. Edit the curve for the keytrack modifier to the left.";
}

void MPEWidget::noteAdded (juce::MPENote note)
{
    active_notes.add (note);
    stale = true;
}

// A note whose ID is not in the list is not added; the list then stays as it was.
void MPEWidget::replace_note (const juce::MPENote& note)
{
    for (auto& active : active_notes)
        if (active.noteID == note.noteID)
            active = note;
    stale = true;
}

void MPEWidget::noteReleased (juce::MPENote note)
{
    active_notes.removeIf ([&] (const juce::MPENote& n) { return n.noteID == note.noteID; });
    stale = true;
}

void MPEWidget::clear_notes()
{
    active_notes.clearQuick();
    stale = true;
}

void MPEWidget::timerCallback()
{
    if (stale)
        update_note_components();
}

void MPEWidget::update_note_components()
{
    // Cleared before the work, so a change flagged during the update is picked up by the next
    // tick.
    stale = false;
    const auto find_note = [this] (juce::uint16 id) -> const juce::MPENote*
    {
        for (const auto& n : active_notes)
            if (n.noteID == id)
                return &n;
        return nullptr;
    };
    // Runs backwards because a removal shifts the later indices. Components without a note go
    // first, then missing ones are made, then all are placed.
    for (int i = note_components.size(); --i >= 0;)
        if (find_note (note_components.getUnchecked (i)->note.noteID) == nullptr)
            note_components.remove (i);

    for (const auto& n : active_notes)
    {
        const bool shown = std::any_of (note_components.begin(), note_components.end(),
                                        [&] (const NoteComponent* c) { return c->note.noteID == n.noteID; });
        // The colour is looked up once here, so a note on screen keeps the colour it started with.
        // Bounds follow in the loop below.
        if (! shown)
            addAndMakeVisible (note_components.add (new NoteComponent (0.25f, n, note_clr.get())));
    }

    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    for (auto* component : note_components)
    {
        const auto* n = find_note (component->note.noteID);
        if (n == nullptr)
            continue;
        component->note = *n;
        // Pitch is fractional so that bends slide the circle: at width 1280, note 60 sits at 600
        // and a bend of +2 semitones moves it to 620. Timbre 1 lies at the lower edge of the top
        // header, timbre 0 at the upper edge of the bottom one.
        const float pitch = static_cast<float> (n->initialNote) + static_cast<float> (n->totalPitchbendInSemitones);
        const float timbre = unit (n->timbre);
        component->centre = { w * pitch / 128.0f, ((1.0f - top_header - bot_header) * (1.0f - timbre) + top_header) * h };
        // The circle's radius is derived from the component's height, so these bounds also set its
        // size. The 30 by 50 box is a minimum for low views: at a height of 20 the component is at
        // least 56 high with its margin, and a full value has a radius of at least 14.
        const auto square = juce::Rectangle<float> (h, h).withCentre (component->centre);
        const auto box = juce::Rectangle<float> (component->centre.x - 15.0f, component->centre.y - 25.0f, 30.0f, 50.0f);
        component->setBounds (square.getUnion (box).getSmallestIntegerContainer().expanded (3));
        component->repaint();
    }
}

void MPEWidget::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const float p = w / 128.0f;
    g.setFont (juce::Font (std::max (0.0f, c3_size * h)));
    const float top = (top_header - 0.1f) * h;
    for (int i = 0; i < 128; ++i)
    {
        const float x = static_cast<float> (i) * p;
        // The position within the octave, 0 being C; the five values tested are the black keys.
        const int k = i % 12;
        if (k == 1 || k == 3 || k == 6 || k == 8 || k == 10)
        {
            g.setColour (black_key_clr.get());
            // Black key lines end halfway down the note area: with headers of 0.1 and 0.2 and a
            // height of 100, at (80 + 10) / 2 = 45.
            g.drawLine (x, top, x, ((1.0f - bot_header) * h + top_header * h) / 2.0f);
        }
        if (i > 0 && k == 0)
        {
            // Half a key to the left of C, on the border between B and C. Note 0 is left out
            // because its border would lie outside the view.
            const float xc = (static_cast<float> (i) - 0.5f) * p;
            g.setColour (oct_line_clr.get());
            g.drawLine (xc, top, xc, (1.1f - bot_header) * h);
            g.setColour (text_clr.get());
            if (i == 60)
            {
                // The square starts half its side above the bottom header's edge and the text sits
                // at its bottom, so the label falls inside that header.
                const int box = static_cast<int> (2.0f * c3_size * h);
                g.drawText ("C3", static_cast<int> (xc), static_cast<int> ((1.0f - bot_header) * h - c3_size * h), box, box,
                            juce::Justification::centredBottom, true);
            }
        }
    }
}

} // namespace vlmk
