// The sources' calls for several voices at once against the per-voice calls
// they stand for: two identical instruments play the same notes and events,
// one driven through the per-voice loops of the interfaces, one through the
// sources' own batch calls; every value, mono value and display value must
// have the same bits.
#include "mod_src_test_rig.h"

#include "allocation_guard.h"
#include "fixed_depth.h"

#include "modulation/mod_src_adsr.h"
#include "modulation/mod_src_cfo.h"
#include "modulation/mod_src_keytrack.h"
#include "modulation/mod_src_midi.h"
#include "params/param_modulation.h"
#include "params/plugin_param.h"
#include "core/ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vlmk {
namespace {

using test::SourceRig;
namespace K = MidiSrcKind;

// The type picks the class Lane builds. main_envelope also makes run_block advance each voice's
// amp_envelope, because that source's voices move their own envelope while rendering.
enum class Type { lfo, envelope, main_envelope, keytrack, expression };

struct Case
{
    const char* name;
    Type type;
    int kind;                  // expression kind; for an LFO 1 is bipolar
    bool poly;                 // LFO: a phase per voice
    bool mono;                 // the synthesiser in mono mode
    bool strip;                // a doubling strip behind the source
    bool routed;               // envelope / LFO: amount, sustain or rate read per voice
    std::vector<int> voices;   // the voices of one call; -1 passes no voice
};

constexpr int block = 32;
// Events fall before blocks 2, 4 and 6, so a count of eight leaves at least one further block
// after the last of them. Fewer than seven blocks would drop the case of an ended voice.
constexpr int num_blocks = 8;

// A source of no interest behind the stand-in routes.
struct Still : ModValueSource
{
    float get_value (Voice*) override { return 0.0f; }
    float get_mono_value() override { return 0.0f; }
    float get_display_value() override { return 0.0f; }
};

// One instrument with one source of the case.
struct Lane
{
    // The order matters: the strip has to be in the rig before the source is built, since a source
    // attaches to its strip during construction. The sample rate and the voice list come last.
    explicit Lane (const Case& c) : type (c.type)
    {
        if (c.strip)
        {
            strip = rig.add_strip (c.type == Type::lfo ? "cfo1" : "exp1");
            strip->doubling = true;
        }
        if (c.mono)
        {
            rig.synth.mono = true;
            // Both mono voices are the first real voice of the list, so the voice that mono mode
            // reads is one that start_notes really starts. For { 0, 2, 3, 5 } that is voice 0.
            rig.synth.phrase_voice = first_voice (c);
            rig.synth.mono_voice = first_voice (c);
        }
        switch (c.type)
        {
            case Type::lfo:
            {
                // The fresh tree carries no MOD_SRC_INDEX, so the source takes number 1 and uses
                // the cfo1_ parameters. Such a source also resets its parameters when built, so
                // the values below must be set after it exists; set earlier, they would be lost.
                auto tree = ModSrcCFO::make_mseg_tree();
                source = std::make_unique<ModSrcCFO> (tree, get_object_id (tree), rig.synth);
                rig.param ("cfo1_POLY")->set_value01 (c.poly ? 1.0f : 0.0f);
                rig.param ("cfo1_RATE")->set_value01 (0.7f);
                rig.param ("cfo1_BIPOLAR")->set_value01 (c.kind == 1 ? 1.0f : 0.0f);
                if (c.routed)
                    route (rig.param ("cfo1_RATE"));
                break;
            }
            case Type::envelope:
                source = make_envelope<ModSrcADSR> ("ADSR_1", c.routed);
                break;
            case Type::main_envelope:
                source = make_envelope<ModSrcMainADSR> ("MAIN_ADSR", c.routed);
                break;
            case Type::keytrack:
                source = std::make_unique<ModSrcKeytrack> (ModSrcKeytrack::make_default_tree(), "KEYTRACK_1", rig.synth);
                break;
            case Type::expression:
            {
                // The mode and controller number belong to expression source 1, which matches the
                // index written to the tree below and the strip name exp1.
                rig.model->setup->E1Mode.set (c.kind);
                rig.model->setup->E1CC.set (1);
                auto tree = make_tree_with_object_id ("EXP");
                tree.setProperty (MOD_SRC_INDEX, 1, nullptr);
                source = std::make_unique<ModSrcExp> (tree, get_object_id (tree), rig.synth);
                break;
            }
        }
        source->set_sample_rate (rig.synth.sample_rate);
        // The list keeps the order of the case and turns -1 into a null pointer, so { 1, -1, 4 }
        // passes a null between two voices.
        for (const int i : c.voices)
            list.push_back (i >= 0 ? rig.voices[(size_t) i].get() : nullptr);
    }

    // Skips the -1 entries: { 1, -1, 4 } gives 1. A list without a real voice gives -1.
    static int first_voice (const Case& c)
    {
        for (const int i : c.voices)
            if (i >= 0)
                return i;
        return -1;
    }

    // A route from a stand-in source: the parameter is read for each voice,
    // from values set per block as a refresh would store them.
    void route (const std::shared_ptr<PluginParam>& param)
    {
        // The source yields 0 and the depth is fixed, so the numbers a voice sees are the ones
        // refresh_routed writes, the same in both lanes.
        ModValueOffsetComputer::Sources s;
        ModValueOffsetComputer::Depths d;
        s.add (std::make_shared<Still>());
        d.add (std::make_shared<test::FixedDepth> (0.5f));
        param->get_modulation().store (std::make_shared<const ModValueOffsetComputer> (s, d));
        // Kept so that refresh_routed finds the parameter again before every block.
        routed.push_back (param);
    }

    // Gives every voice its own value, and another one in each block, so a batch call that read
    // one voice's value for all would differ from the loop. Voice 2 before block 3 gets the
    // parameter's value times 1 + 0.14 + 0.09 = 1.23.
    void refresh_routed (int b)
    {
        for (const auto& param : routed)
            for (int i = 0; i < param->get_modulation().get_num_voices(); ++i)
                param->get_modulation().set_voice_offset (
                    i, 0.0f, param->get_value() * (1.0f + 0.07f * (float) i + 0.03f * (float) b));
    }

    // Serves both envelope classes, which share the make_default_tree and get_params calls used
    // here.
    template <typename Envelope>
    std::unique_ptr<IModSrc> make_envelope (const char* name, bool with_routes)
    {
        auto adsr = std::make_unique<Envelope> (Envelope::make_default_tree(), name, rig.synth);
        EXPECT_TRUE (adsr->get_params().complete());
        set_envelope (adsr->get_params(), with_routes);
        return adsr;
    }

    void set_envelope (const AdsrParams& params, bool with_routes)
    {
        // The loop indexes this table by AdsrParams::count, so the table needs at least that many
        // entries, in the order of AdsrParams::at.
        const float values[] = { 0.002f, 0.004f, 0.6f, 0.003f, 0.3f, 0.01f, 0.8f };
        for (int k = 0; k < AdsrParams::count; ++k)
            params.at (k)->set_value (values[k]);
        if (with_routes)
        {
            route (params.amt);
            route (params.sustain);
        }
    }

    // Starts the listed voices that are still free; null entries and voices already playing are
    // passed over. The source hears of the note last, once velocity, note and channel controllers
    // are in place for it to read.
    void start_notes()
    {
        for (auto* v : list)
        {
            if (v == nullptr || v->active != Voice::free)
                continue;
            const int i = v->get_index();
            // Note, velocity and pressure all depend on the voice index, so values handed to the
            // wrong voice show up. Voice 3 gets note 61, velocity 7500 and pressure 63.
            v->initial_note = 40 + 7 * i;
            v->note_on_velocity = 3000 + 1500 * i;
            v->amp_envelope.sample_rate = rig.synth.sample_rate;
            rig.play (i, 2 + i);
            press (v, 30 + 11 * i);
            source->note_started (v);
        }
    }

    // Writes channel pressure and controller 74 into the tables for the voice's own channel. The
    // slide is the pressure plus 20, which for the highest pressure used, 100, gives 120 and stays
    // within the MIDI limit of 127.
    void press (Voice* v, int pressure)
    {
        const auto m = juce::MidiMessage::channelPressureChange (v->midi_channel, pressure);
        rig.synth.channel_tables.take (m.getRawData(), m.getRawDataSize());
        const auto slide = juce::MidiMessage::controllerEvent (v->midi_channel, 74, 20 + pressure);
        rig.synth.channel_tables.take (slide.getRawData(), slide.getRawDataSize());
    }

    // The events before block b: both lanes get the same.
    void events (int b)
    {
        // Runs ahead of the early return below, and before the rate change in block 2, so a routed
        // rate is still derived from the old value in that block and from the new one in block 3.
        refresh_routed (b);
        // Ends as the last real voice of the list, voice 5 or voice 4 for the two lists used. This
        // is the voice later released and ended.
        Voice* v = nullptr;
        for (auto* candidate : list)
            if (candidate != nullptr)
                v = candidate;
        if (v == nullptr)
            return;
        if (b == 2)
        {
            for (auto* each : list)
            {
                if (each == nullptr)
                    continue;
                // The new pressure falls with the index where the starting one rose, so the order
                // among voices turns round. Voice 0 goes from 30 to 100, voice 5 from 85 to 85,
                // which leaves one voice unchanged.
                press (each, 100 - 3 * each->get_index());
                source->note_pressure_changed (each);
                source->note_timbre_changed (each);
                // The bend is stored before the source is told of it. Voice 0 gets -0.2, voice 2
                // gets 0 and voice 5 gets 0.3, so both signs and zero occur.
                rig.synth.pitch_bend[(size_t) each->midi_channel].store (0.1f * (float) each->get_index() - 0.2f);
                source->note_pitchbend_changed (each);
            }
            // Controller 1 is the number given to E1CC in the constructor, so the controller case
            // reacts to it.
            source->handle_controller (1, 1, 90);
            source->handle_pitch_wheel (0.25f);
            rig.param ("cfo1_RATE")->set_value01 (0.4f);
        }
        if (b == 4)
        {
            // Set before note_stopped, so that a source reading the release velocity in that call
            // finds it.
            v->note_off_velocity = 5000;
            source->note_stopped (v);
        }
        if (b == 6)
        {
            // The source hears of the end while the voice still counts as active; the voice is
            // freed afterwards. It stays in the list, so blocks 6 and 7 pass a free voice to both
            // ways of calling.
            source->voice_ended (v);
            v->active = Voice::free;
            --rig.synth.playing_voices;
        }
    }

    struct Result
    {
        std::vector<float> values;
        float mono = 0.0f, display = 0.0f;
    };

    // One sub-block; `batch` through the sources' own calls, else through
    // the interfaces' per-voice loops.
    Result run_block (bool batch)
    {
        Result r;
        // Zeros of the list's length give both lanes the same starting contents, including in
        // entries for null voices.
        r.values.assign (list.size(), 0.0f);
        const int count = (int) list.size();
        source->before_block (block);
        if (batch)
        {
            // The guard spans just the two batch calls and is disarmed before the expectation,
            // whose own work may allocate.
            test::AllocationGuard guard;
            source->before_voices_block (list.data(), count, block);
            source->get_values (list.data(), count, r.values.data());
            guard.disarm();
            EXPECT_EQ (guard.allocations() + guard.frees(), 0u);
        }
        else
        {
            // The qualified names switch off virtual dispatch, so the interfaces' default loops
            // run even though the source overrides these calls.
            source->IModSrc::before_voices_block (list.data(), count, block);
            source->ModValueSource::get_values (list.data(), count, r.values.data());
        }
        // Read after the voices' values and before the voices end their block, at the same point
        // in both lanes, since a source may reuse what it computed earlier in the block.
        r.mono = source->get_mono_value();
        for (auto* v : list)
        {
            // The voice moves its own amplitude envelope while it renders.
            if (type == Type::main_envelope && v != nullptr)
                v->amp_envelope.advance (block);
            source->after_voice_block (v, block);
        }
        source->after_block (block);
        // Read after after_block, so it shows the state left by the finished block.
        r.display = source->get_display_value();
        return r;
    }

    // get_values outside a block.
    std::vector<float> values_outside (bool batch)
    {
        // Makes no block calls around the read, so it also checks a source that has not had its
        // first block or has just closed one.
        std::vector<float> out (list.size(), 0.0f);
        if (batch)
            source->get_values (list.data(), (int) list.size(), out.data());
        else
            source->ModValueSource::get_values (list.data(), (int) list.size(), out.data());
        return out;
    }

    const Type type;
    // Declared before the source, which is built on rig.synth: members are destroyed in reverse
    // order, so the source goes first. The raw voice pointers in the list also point into the rig.
    SourceRig rig;
    std::shared_ptr<test::FakeModStrip> strip;
    std::unique_ptr<IModSrc> source;
    std::vector<Voice*> list;
    std::vector<std::shared_ptr<PluginParam>> routed;
};

std::uint32_t bits (float v)
{
    // Comparing bits tells 0.0 from -0.0, and lets two NaNs of the same pattern match, where a
    // float comparison would do the opposite.
    return std::bit_cast<std::uint32_t> (v);
}

void expect_same (const std::vector<float>& a, const std::vector<float>& b, const std::string& where)
{
    // A length mismatch leaves this helper at once, so the loop cannot index past the shorter
    // vector.
    ASSERT_EQ (a.size(), b.size()) << where;
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (bits (a[i]), bits (b[i])) << where << ", entry " << i << ": " << a[i] << " vs " << b[i];
}

TEST (ModSrcBatchTest, CallsForSeveralVoicesGiveThePerVoiceBits)
{
    // Gaps in the numbering make list position and voice index differ, as position 1 holds voice
    // 2. Code that mixed up the two would fail.
    const std::vector<int> four { 0, 2, 3, 5 };
    const std::vector<int> with_none { 1, -1, 4 };
    const Case cases[] = {
        { "lfo per voice", Type::lfo, 0, true, false, false, false, four },
        { "lfo per voice, routed rate, bipolar", Type::lfo, 1, true, false, false, true, four },
        { "lfo shared phase", Type::lfo, 0, false, false, false, false, four },
        { "lfo through a strip", Type::lfo, 0, true, false, true, false, with_none },
        { "lfo shared phase through a strip, bipolar", Type::lfo, 1, false, false, true, false, with_none },
        { "lfo in mono mode", Type::lfo, 0, true, true, false, false, four },
        { "envelope", Type::envelope, 0, false, false, false, false, four },
        { "envelope, routed amount", Type::envelope, 0, false, false, false, true, with_none },
        { "envelope in mono mode", Type::envelope, 0, false, true, false, false, four },
        { "main envelope", Type::main_envelope, 0, false, false, false, false, with_none },
        { "main envelope, routed", Type::main_envelope, 0, false, false, false, true, four },
        { "keytrack", Type::keytrack, 0, false, false, false, false, with_none },
        { "keytrack in mono mode", Type::keytrack, 0, false, true, false, false, four },
        { "pressure", Type::expression, K::PRESSURE, false, false, false, false, four },
        { "pressure through a strip", Type::expression, K::PRESSURE, false, false, true, false, with_none },
        { "pressure in mono mode", Type::expression, K::PRESSURE, false, true, false, false, four },
        { "velocity", Type::expression, K::VELOCITY, false, false, true, false, four },
        { "velocity in mono mode", Type::expression, K::VELOCITY, false, true, false, false, four },
        { "controller", Type::expression, K::CC, false, false, true, false, with_none },
        { "pitch wheel", Type::expression, K::PITCHBEND, false, false, false, false, four },
        { "slide in mono mode", Type::expression, K::SLIDE, false, true, true, false, four },
        { "presslide", Type::expression, K::PRESSLIDE, false, false, false, false, four },
        { "glide", Type::expression, K::GLIDE, false, false, true, false, four },
        { "lift", Type::expression, K::LIFT, false, false, false, false, four },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each lane owns a whole rig, so nothing one lane does to voices, strip or parameters can
        // reach the other.
        Lane per_voice (c), batch (c);
        per_voice.start_notes();
        batch.start_notes();
        expect_same (per_voice.values_outside (false), batch.values_outside (true), "before the first block");

        // Distinct bit patterns of the reference lane over all blocks. Two lanes that both stood
        // still would agree with each other, and the check after the loop rules that out.
        std::vector<std::uint32_t> seen;
        for (int b = 0; b < num_blocks; ++b)
        {
            per_voice.events (b);
            batch.events (b);
            const auto want = per_voice.run_block (false);
            const auto got = batch.run_block (true);
            const auto where = std::string ("block ") + std::to_string (b);
            expect_same (want.values, got.values, where);
            EXPECT_EQ (bits (want.mono), bits (got.mono)) << where;
            EXPECT_EQ (bits (want.display), bits (got.display)) << where;
            expect_same (per_voice.values_outside (false), batch.values_outside (true), where + ", after it");
            for (const float v : want.values)
                if (std::find (seen.begin(), seen.end(), bits (v)) == seen.end())
                    seen.push_back (bits (v));
        }
        // The case drives something: its values are not one number throughout.
        const bool one_note = c.mono && (c.type == Type::keytrack || c.kind == K::VELOCITY);
        // In mono mode these cases follow one note's number or velocity, which stays put for the
        // whole run, so a single value is right for them.
        if (! one_note)
        {
            EXPECT_GE (seen.size(), 2u);
        }
        if (c.strip)
        {
            // Equal values alone would not show a strip whose block start ran too often or too
            // seldom, so the call counts are compared too.
            EXPECT_EQ (per_voice.strip->blocks_before, batch.strip->blocks_before);
        }
    }
}

} // namespace
} // namespace vlmk
