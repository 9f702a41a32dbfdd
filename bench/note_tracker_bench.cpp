// The cost of the note tracker's events with many notes held, against the
// framework's instrument (which grows and shrinks its list as it goes).
//
//   BM_NoteTracker/N           our tracker, N notes held (linear scans)
//   BM_FrameworkInstrument/N   the framework's instrument, the same
//
// One iteration: a note-on, a member-channel bend, a master bend and the
// note-off, with a listener that does nothing. Counter: ns per iteration.
#include "bench_main.h"

#include "modulation/fixed_mpe_instrument.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vlmk;

struct Fixture
{
};
Fixture* fixture = nullptr;

struct Quiet : juce::MPEInstrument::Listener
{
};

template <typename Instrument>
void hold_notes (Instrument& instrument, int count)
{
    // Channels 2..16 of the lower zone, keys from 20 up.
    for (int i = 0; i < count; ++i)
        instrument.processNextMidiEvent (juce::MidiMessage::noteOn (2 + i % 15, 20 + i / 15, (juce::uint8) 100));
}

template <typename Instrument>
void run_events (benchmark::State& state, Instrument& instrument)
{
    const auto on = juce::MidiMessage::noteOn (9, 100, (juce::uint8) 100);
    const auto bend = juce::MidiMessage::pitchWheel (9, 9000);
    const auto master = juce::MidiMessage::pitchWheel (1, 7000);
    const auto off = juce::MidiMessage::noteOff (9, 100, (juce::uint8) 0);
    for (auto _ : state)
    {
        instrument.processNextMidiEvent (on);
        instrument.processNextMidiEvent (bend);
        instrument.processNextMidiEvent (master);
        instrument.processNextMidiEvent (off);
    }
}

void BM_NoteTracker (benchmark::State& state)
{
    FixedMpeInstrument tracker;
    Quiet quiet;
    tracker.set_listener (&quiet);
    tracker.setPressureTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    tracker.setTimbreTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    hold_notes (tracker, (int) state.range (0));
    run_events (state, tracker);
    benchmark::DoNotOptimize (tracker.num_notes());
}

void BM_FrameworkInstrument (benchmark::State& state)
{
    juce::MPEInstrument instrument { juce::MPEZone (juce::MPEZone::Type::lower, 15) };
    Quiet quiet;
    instrument.addListener (&quiet);
    instrument.setPressureTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    instrument.setTimbreTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    hold_notes (instrument, (int) state.range (0));
    run_events (state, instrument);
    benchmark::DoNotOptimize (instrument.getNumPlayingNotes());
    instrument.removeListener (&quiet);
}

BENCHMARK (BM_NoteTracker)->Arg (0)->Arg (24)->Arg (255);
BENCHMARK (BM_FrameworkInstrument)->Arg (0)->Arg (24)->Arg (255);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
