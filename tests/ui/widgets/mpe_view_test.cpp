// The MPE note view on the real processor: MIDI played on an audio thread
// reaches the view through the processor's feed (the audio thread allocates
// and waits for nothing while a view listens), notes sit at their pitch and
// timbre, the sustain pedal turns a released note into a dashed ring, and
// views come and go while notes stream.
#include "ui/widgets/mpe_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "allocation_guard.h"
#include "value_widget_rig.h"

namespace vlmk {
namespace {

struct MpeRig
{
    MpeRig()
    {
        rig.processor.prepareToPlay (48000.0, 256);
        juce::MidiBuffer none;
        play (none);   // the first block after prepare sets up what later blocks reuse
    }
    ~MpeRig() { rig.processor.releaseResources(); }

    // One host block on a thread of its own, watched; the allocations seen.
    std::size_t play (juce::MidiBuffer& midi)
    {
        std::size_t allocations = 0;
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            test::AllocationGuard guard;
            rig.processor.processBlock (buffer, midi);
            guard.disarm();
            allocations = guard.allocations() + guard.frees();
        });
        audio.join();
        return allocations;
    }

    // Until the feed drained and the view refreshed (the view is on no
    // window, so its refresh tick is called here).
    bool settle (MPEWidget& view, int components)
    {
        return test::pump_messages ([&] {
            view.timerCallback();
            return rig.processor.get_mpe_feed().pending() == 0 && ! view.stale
                   && view.note_components.size() == components;
        });
    }

    test::ValueWidgetRig rig;
};

const NoteComponent* component_for (const MPEWidget& view, int channel)
{
    for (const auto* c : view.note_components)
        if (c->note.midiChannel == channel)
            return c;
    return nullptr;
}

TEST (MPEWidget, NotesSitAtPitchAndTimbre)
{
    MpeRig r;
    MPEWidget view (r.rig.editor.get(), r.rig.processor.get_mpe_instrument());
    view.setBounds (0, 0, 1280, 100);   // note area from 30 to 70

    // Member channels bend by 48 semitones: 10240 is +12.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 74, 0), 1);
    midi.addEvent (juce::MidiMessage::noteOn (3, 60, 0.8f), 2);
    midi.addEvent (juce::MidiMessage::pitchWheel (3, 10240), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, 127), 4);
    EXPECT_EQ (r.play (midi), 0u);
    ASSERT_TRUE (r.settle (view, 2));

    struct Case { int channel; float x; float y; };
    const Case cases[] = {
        { 2, 1280.0f * 60.0f / 128.0f, 70.0f },   // timbre 0: the bottom of the note area
        { 3, 1280.0f * 72.0f / 128.0f, 30.0f },   // +12 semitones, timbre at the top
    };
    for (const auto& c : cases)
    {
        const auto* note = component_for (view, c.channel);
        ASSERT_NE (note, nullptr) << c.channel;
        // The 14-bit bend tops out at 8191: +12 is 12.015 semitones.
        EXPECT_NEAR (note->centre.x, c.x, 0.2f) << c.channel;
        EXPECT_NEAR (note->centre.y, c.y, 0.01f) << c.channel;
        // The union of a square of the view's height and a 30 x 50 box
        // around the centre, whole pixels, grown by 3.
        const auto square = juce::Rectangle<float> (100.0f, 100.0f).withCentre (note->centre);
        EXPECT_EQ (note->getBounds(), square.getSmallestIntegerContainer().expanded (3));
        EXPECT_GE (note->getHeight(), 106);
        EXPECT_TRUE (note->isVisible());
    }
    EXPECT_EQ (view.getTooltip(),
               "This depicts the incoming MIDI / MPE notes. Edit the curve for the keytrack modifier to the left.");

    view.clear_notes();
    EXPECT_TRUE (r.settle (view, 0));
}

TEST (MPEWidget, SustainedNoteIsADashedRingUntilThePedalRises)
{
    MpeRig r;
    MPEWidget view (r.rig.editor.get(), r.rig.processor.get_mpe_instrument());
    view.setBounds (0, 0, 1280, 100);
    // Inside the velocity disc, off the pressure ring at the centre.
    const auto disc_alpha = [&]
    {
        const auto* note = view.note_components.getFirst();
        const auto image = test::render (*const_cast<NoteComponent*> (note));
        const auto at = (note->centre - note->getPosition().toFloat()).toInt();
        return image.getPixelAt (at.x + 8, at.y).getAlpha();
    };

    juce::MidiBuffer down;
    down.addEvent (juce::MidiMessage::noteOn (2, 64, 1.0f), 0);
    down.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 1);   // pedal on the zone's master channel
    EXPECT_EQ (r.play (down), 0u);
    ASSERT_TRUE (r.settle (view, 1));
    EXPECT_EQ (view.note_components.getFirst()->note.keyState, juce::MPENote::keyDownAndSustained);
    EXPECT_EQ (disc_alpha(), 0x4C) << "the velocity disc";

    juce::MidiBuffer up;
    up.addEvent (juce::MidiMessage::noteOff (2, 64, 0.5f), 0);
    EXPECT_EQ (r.play (up), 0u);
    ASSERT_TRUE (test::pump_messages ([&] {
        view.timerCallback();
        return ! view.note_components.isEmpty() && view.note_components.getFirst()->note.keyState == juce::MPENote::sustained;
    }));
    EXPECT_EQ (disc_alpha(), 0) << "a ring only";
    const auto* note = view.note_components.getFirst();
    const auto image = test::render (*const_cast<NoteComponent*> (note));
    int painted = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            painted += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (painted, 20);

    juce::MidiBuffer pedal_up;
    pedal_up.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    EXPECT_EQ (r.play (pedal_up), 0u);
    EXPECT_TRUE (r.settle (view, 0));
}

// Notes stream from an audio thread while editors open and close: a closed
// editor's view is never called, and the instrument's lock and listener
// list hold.
TEST (MPEWidget, EditorsComeAndGoWhileNotesStream)
{
    MpeRig r;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        int key = 40;
        while (! stop.load())
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (2 + key % 8, key, 0.7f), 0);
            midi.addEvent (juce::MidiMessage::pitchWheel (2 + key % 8, 8192 + key * 10), 10);
            midi.addEvent (juce::MidiMessage::noteOff (2 + (key + 4) % 8, key - 4, 0.2f), 20);
            r.rig.processor.processBlock (buffer, midi);
            key = key < 90 ? key + 1 : 40;
            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });
    for (int i = 0; i < 8; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (r.rig.processor.createEditor());
        auto* view = dynamic_cast<MPEWidget*> (dynamic_cast<PluginUi&> (*editor).main_kit->find ("mpe_display"));
        ASSERT_NE (view, nullptr);
        EXPECT_EQ (view->instrument, r.rig.processor.get_mpe_instrument()) << "the processor's own instrument";
        test::pump_for (40);
        editor.reset();
        test::pump_for (5);
    }
    stop.store (true);
    audio.join();
    EXPECT_GT (blocks.load(), 20);
    test::pump_for (30);
}

} // namespace
} // namespace vlmk
