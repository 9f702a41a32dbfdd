// The MIDI strip's and a modulation strip's blocks, at 48 kHz in 32-sample
// sub-blocks, through their real chains.
//
//   BM_MidiStripIdle        chord, arpeggiator, scale, transposer in the strip, no key held
//   BM_MidiStripArpeggio    the same with a three-key chord arpeggiated (1/32 at 120 BPM)
//   BM_MidiStripNotes       16 events a sub-block (8 keys on, 8 off) through chord (3 notes),
//                           scale and transposer, the arpeggiator switched off
//   BM_ModBlock/<type>      one block in an expression strip; per sub-block 24 voice
//                           calls (the rig's four voices in turn) and the voice-less one,
//                           each a block start and a value
//
// Counters: ns per sample of the strip (ns/smp), per MIDI event (ns/event),
// per modulation value (ns/value).
#include "bench_main.h"
#include "../tests/blocks/block_rig.h"

#include "blocks/midi_arp_block.h"
#include "blocks/midi_note_blocks.h"
#include "blocks/mod_sys_blocks.h"
#include "core/audio_thread.h"
#include "params/playhead.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using namespace vlmk;

// Drives a MIDI strip and a modulation strip through block chains built on a test rig. One Fixture
// serves all the benchmarks: its constructor fills the MIDI chain once, while BM_ModBlock puts a
// single block into the modulation chain and takes it out again. Because that state carries over,
// each MIDI benchmark sets the arpeggiator switch itself and leaves no key held. Blocks and
// parameters are changed outside the AudioThread::Scope, which is held only while a chain
// processes.
constexpr int sub_block = 32;
constexpr int voices_asking = 24;

// Supplies the blocks with a playhead of its own, built without a source; the override hands out
// the same shared object on each call.
class Rig : public test::BlockRig
{
public:
    std::shared_ptr<Playhead> get_playhead() const override { return playhead; }
    std::shared_ptr<Playhead> playhead = std::make_shared<Playhead> (nullptr);
};

struct Fixture
{
    Fixture()
    {
        rig.set01 ("midi_on", 1.0f);
        midi_chain->set_sample_rate (48000.0);
        mod_chain->set_sample_rate (48000.0);
        // Inserting at active_count() appends, so the blocks run in list order: the arpeggiator
        // receives the chord's notes, and scale and transposer work on what it puts out.
        for (const char* id : { "MidiChords_1", "MidiArp_1", "MidiScale_1", "MidiTransposer_1" })
            midi_chain->insert_block (id, midi_chain->active_count());
        // Done before the first run, so the buffer has its room before processing starts; clearing
        // a MidiBuffer keeps its storage.
        midi_note::reserve_strip_buffer (midi);
        rig.param ("midi_MidiChords_1_T2")->set_value (4.0f);
        rig.param ("midi_MidiChords_1_T3")->set_value (7.0f);
        rig.param ("midi_MidiScale_1_P1")->set_value01 (0.0f);
        rig.param ("midi_MidiTransposer_1_Trans")->set_value (3.0f);
        rig.param ("midi_MidiArp_1_Rate")->set_value (32.0f);
        rig.param ("midi_MidiArp_1_Gate")->set_value (2.0f);
        // 40 blocks are 1,280 samples, about 27 ms.
        run_midi ([] (juce::MidiBuffer&) {}, 40);   // past the strip's reset sweep
    }

    // Clears the buffer before each block so that events left by the previous one aren't fed in
    // again. fill is called for every block, so with blocks above 1 it adds its events that many
    // times.
    template <typename Fill>
    void run_midi (Fill&& fill, int blocks = 1)
    {
        const AudioThread::Scope audio;
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            fill (midi);
            midi_chain->process_midi (midi, sub_block);
        }
    }

    // Declaration order matters: the strips use the rig's lock and undo, and the chains take
    // pointers to strip and rig. Members are destroyed in reverse, so the chains are released
    // first.
    Rig rig;
    BlockStripState midi_strip { "midi", rig.lock, &rig.undo, nullptr };
    BlockStripState mod_strip { "exp1", rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> midi_chain = test::block_defs().get_midi_def()->make_chain (&midi_strip, nullptr, &rig);
    std::shared_ptr<BlockChain> mod_chain = test::block_defs().get_exp_def (1)->make_chain (&mod_strip, nullptr, &rig);
    juce::MidiBuffer midi;
};

Fixture* fixture = nullptr;

void set_arp (bool on) { fixture->rig.set01 ("midi_MidiArp_1_IsOn", on ? 1.0f : 0.0f); }

void BM_MidiStripIdle (benchmark::State& state)
{
    set_arp (true);
    for (auto _ : state)
        fixture->run_midi ([] (juce::MidiBuffer&) {});
    // Rate plus invert gives elapsed time divided by the count, in seconds: 1,000 iterations in
    // 320 us are 32,000 samples, shown as 10n.
    state.counters["ns/smp"] = benchmark::Counter ((double) state.iterations() * sub_block,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_MidiStripIdle);

void BM_MidiStripArpeggio (benchmark::State& state)
{
    set_arp (true);
    // The keys go down before the timed loop and stay held through it. At 120 BPM a 1/32 step
    // lasts 3,000 samples, or 93.75 sub-blocks, so most iterations fall between steps.
    fixture->run_midi ([] (juce::MidiBuffer& b)
    {
        for (int k : { 60, 64, 67 })
            b.addEvent (juce::MidiMessage::noteOn (1, k, (juce::uint8) 100), 0);
    });
    for (auto _ : state)
        fixture->run_midi ([] (juce::MidiBuffer&) {});
    // Benchmark may call this function several times while it settles the iteration count; without
    // the releases, the next call or benchmark would start with keys down.
    fixture->run_midi ([] (juce::MidiBuffer& b)
    {
        for (int k : { 60, 64, 67 })
            b.addEvent (juce::MidiMessage::noteOff (1, k), 0);
    });
    state.counters["ns/smp"] = benchmark::Counter ((double) state.iterations() * sub_block,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_MidiStripArpeggio);

void BM_MidiStripNotes (benchmark::State& state)
{
    set_arp (false);
    int base = 36;
    for (auto _ : state)
    {
        fixture->run_midi ([&] (juce::MidiBuffer& b)
        {
            // Note-ons land at samples 0 to 14 and note-offs at 16 to 30, all within the 32-sample
            // block. Each key is released 16 samples after its start, so none is held into the
            // next iteration.
            for (int i = 0; i < 8; ++i)
                b.addEvent (juce::MidiMessage::noteOn (1, base + i, (juce::uint8) 90), i * 2);
            for (int i = 0; i < 8; ++i)
                b.addEvent (juce::MidiMessage::noteOff (1, base + i), 16 + i * 2);
        });
        // Alternates between keys 36-43 and 60-67, so consecutive blocks never play the same key.
        base = base == 36 ? 60 : 36;
    }
    // Counts the 16 events put in, not the larger number the chord makes of them.
    state.counters["ns/event"] = benchmark::Counter ((double) state.iterations() * 16,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_MidiStripNotes);

void BM_ModBlock (benchmark::State& state)
{
    // DenseRange (0, 5) below indexes this list, so the two must change together.
    static const char* const ids[] = { "ModSysAmt_1", "ModSysCurve_1", "ModSysSoft_1", "ModSysJit_1", "RndTrig_1", "ModVis_1" };
    auto& chain = *fixture->mod_chain;
    const char* id = ids[state.range (0)];
    state.SetLabel (id);
    chain.insert_block (id, 0);
    auto& rig = fixture->rig;
    // Set in every case, whichever block is inserted; the parameters exist in the rig without
    // their block.
    rig.param ("exp1_ModSysCurve_1_Curve")->set_value (0.7f);
    rig.param ("exp1_ModSysSoft_1_Rise")->set_value (20.0f);
    rig.param ("exp1_ModSysSoft_1_Fall")->set_value (80.0f);
    rig.param ("exp1_ModSysJit_1_Rate")->set_value (12.0f);
    rig.param ("z03_02_exp1_RndTrig_1_Amt")->set_value (0.3f);
    // Only the first 24 entries are filled; the last stays null and makes the voice-less call.
    // With four rig voices, each one appears six times.
    std::array<Voice*, voices_asking + 1> voices {};
    for (int v = 0; v < voices_asking; ++v)
        voices[(size_t) v] = &rig.voices[(size_t) (v % test::BlockRig::num_voices)];
    {
        const AudioThread::Scope audio;
        for (auto* v : voices)
            chain.mod_note_started (v);
        float x = 0.1f, sum = 0.0f;
        for (auto _ : state)
        {
            for (auto* v : voices)
            {
                // The block start comes before the value for each voice, the order in which this
                // loop measures the pair.
                chain.before_block (v, sub_block);
                sum += chain.process_mod_value (v, x);
            }
            // Sweeps the input from 0.1 to about 0.9 in steps of 0.01, so the blocks don't see a
            // constant value.
            x = x > 0.9f ? 0.1f : x + 0.01f;
        }
        benchmark::DoNotOptimize (sum);
    }
    // Leaves the chain empty for the next call, which inserts at slot 0 again.
    chain.remove_block (0);
    // voices.size() is 25, null entry included, so 1,000 iterations count as 25,000 values.
    state.counters["ns/value"] = benchmark::Counter ((double) state.iterations() * (double) voices.size(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_ModBlock)->DenseRange (0, 5);

} // namespace

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
