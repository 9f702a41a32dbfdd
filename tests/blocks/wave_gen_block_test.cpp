/*
 * Renders WaveGenBlock through an oscillator chain and compares the output with computed levels,
 * spectra and a separately built oscillator. The fixture WaveGenBlockTest owns the chain; its
 * tests set parameters by leaf name, call note() and then render(), which sends 32-sample
 * sub-blocks through the chain in place. That order matters: a Mix set before note() applies at
 * once, while one set during a note ramps. The two WaveGenBlockTable tests do without the fixture
 * and look at the parameter table and the rule for greyed controls.
 */
#include "block_rig.h"
#include "../dsp/oscillators/spectrum.h"

#include "allocation_guard.h"
#include "blocks/wave_gen_block.h"
#include "core/audio_thread.h"
#include "params/mod_value_source.h"
#include "params/param_modulation.h"
#include "fixed_depth.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;
constexpr int sub = 32;

// A modulation source whose value the test moves.
class MovingSource : public ModValueSource
{
public:
    // Written and read on the test's own thread, so a plain float is enough. get_value() ignores
    // its voice, so per-voice and mono reads agree.
    float value = 0.0f;
    float get_value (Voice*) override { return value; }
    float get_mono_value() override { return value; }
    float get_display_value() override { return value; }
};

// Holds an osc1 chain built for voices[1] with WaveGenBlock_1 at position 0. Its parameters are
// put back to their defaults first, so a test names only what it changes.
class WaveGenBlockTest : public ::testing::Test
{
protected:
    static constexpr const char* prefix = "osc1_WaveGenBlock_1_";

    WaveGenBlockTest()
    {
        rig.set01 ("osc1_chain_on", 1.0f);
        for (const char* leaf : { "Mix", "Detune", "Spread", "PM", "WaveForm", "Unison", "UniOct", "Oct", "Rand", "IsOn" })
            param (leaf)->reset_to_default();
        chain->set_sample_rate (rate);
        chain->insert_block ("WaveGenBlock_1", 0);
        block = std::dynamic_pointer_cast<WaveGenBlock> (chain->find_block ("WaveGenBlock_1"));
        render (sub);   // completes the block's entry; note starts then jump its power switch on
    }

    std::shared_ptr<PluginParam> param (const char* leaf) const { return rig.param (juce::String (prefix) + leaf); }
    void set (const char* leaf, float plain) const { param (leaf)->set_value (plain); }

    // `samples` of the chain's output in sub-blocks, the input held at `input`.
    test::Stereo render (int samples, float input = 0.0f)
    {
        // Works in whole sub-blocks, so a length that is not a multiple of 32 is rounded up: 240
        // gives 8 passes and 256 samples.
        test::Stereo out;
        const AudioThread::Scope audio;
        for (int start = 0; start < samples; start += sub)
        {
            // process() overwrites the buffer with its output, so the input has to be written
            // again before each pass.
            for (int i = 0; i < sub; ++i)
                buffer.left[i] = buffer.right[i] = input;
            chain->process (buffer, sub, 1.0f);
            out.left.insert (out.left.end(), buffer.left.data, buffer.left.data + sub);
            out.right.insert (out.right.end(), buffer.right.data, buffer.right.data + sub);
        }
        return out;
    }

    // Starts a note without rendering anything; the next render() begins at its first sample.
    void note (float hz)
    {
        const AudioThread::Scope audio;
        chain->note_started (hz);
    }

    // Declaration order matters from here on: strip is built from the rig's lock and undo, and
    // chain from strip, a voice and the rig. Members are destroyed in reverse, so the chain member
    // goes before what it was built from.
    test::BlockRig rig;
    BlockStripState strip { "osc1", rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> chain = test::block_defs().get_osc_def()->make_chain (&strip, &rig.voices[1], &rig);
    std::shared_ptr<WaveGenBlock> block;
    StereoBuffer buffer { sub };
};

TEST (WaveGenBlockTable, CatalogueEntryAndParameterTable)
{
    const auto& defs = test::block_defs();
    // Each block instance has one Rand parameter, so counting those ids counts the instances:
    // three in the oscillator chain, none in the filter and effects chains.
    const auto count_in = [] (const BlockChainDef& def)
    {
        int n = 0;
        for (const auto& p : def.params)
            n += p.id.endsWith ("_Rand") && p.id.contains ("WaveGenBlock") ? 1 : 0;
        return n;
    };
    EXPECT_EQ (count_in (*defs.get_osc_def()), 3);
    EXPECT_EQ (count_in (*defs.get_filter_def()), 0);
    EXPECT_EQ (count_in (*defs.get_fx_def()), 0);

    test::BlockRig rig;
    BlockStripState strip ("osc1", rig.lock, &rig.undo, nullptr);
    auto chain = defs.get_osc_def()->make_chain (&strip, &rig.voices[0], &rig);
    // The cast gives null for a missing block or another type, and the assertion then ends the
    // test before third is used.
    auto third = std::dynamic_pointer_cast<WaveGenBlock> (chain->find_block ("WaveGenBlock_3"));
    ASSERT_NE (third, nullptr);
    EXPECT_EQ (third->get_widget_type(), "WaveGenBlock");
    EXPECT_EQ (third->get_fx_seconds(), 0.0);
    EXPECT_TRUE (third->get_module_prop_defs().isEmpty());
    EXPECT_EQ (third->on_param, rig.param ("osc1_WaveGenBlock_3_IsOn"));
    const char* leaves[] = { "Mix", "Detune", "Spread", "PM", "WaveForm", "Unison", "UniOct", "Oct", "Rand" };
    // Pins the index order: the four generic parameters come first at 0 to 3, then the five
    // specific ones at 4 to 8.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (third->get_param (i), rig.param (juce::String ("osc1_WaveGenBlock_3_") + leaves[i]).get()) << i;
    EXPECT_EQ (third->get_generic_count(), 4);
    EXPECT_EQ (third->get_specific_count(), 5);

    // centre is the plain value at the middle of the normalised range, whereas default01 is itself
    // normalised: 0.5 for Oct, on a range of 0 to 4, means index 2, "OCT 0".
    struct Row { const char* id; const char* short_name; const char* name; float max, centre, default01; const char* help; juce::StringArray choices; };
    const Row rows[] = {
        { "Mix", "MIX", "Mix", 1, 0.5f, 0.5f, "The mix between the input and the generated signal.", {} },
        { "Detune", "DETUNE", "Detune", 1, 0.2f, 0, "The amount of de-tuning of the unison voices.", {} },
        { "Spread", "SPREAD", "Spread", 1, 0.5f, 0, "The stereo-spread of the unison voices.", {} },
        { "PM", "PM", "PM", 1, 0.5f, 0, "The  amount of (generalized) pulse-width modulation.", {} },
        { "WaveForm", "WAVE", "Waveform", 4, 2, 0, "The waveform.", { "SAW", "SQUARE", "SINE", "TRI", "NOISE" } },
        { "Unison", "UNISON", "Unison", 4, 2, 0, "The amount of unison voices.", { "UNI-OFF", "UNI-2", "UNI-3", "UNI-4", "UNI-5" } },
        { "UniOct", "UNI-OCT", "UniOct", 1, 0.5f, 0, "Disables or enables the unison voices playing in octaves.", { "OFF", "ON" } },
        { "Oct", "OCT", "Oct", 4, 2, 0.5f, "Octave transposition of the oscillator.", { "OCT -2 ", "OCT -1", "OCT 0", "OCT +1", "OCT +2" } },
        { "Rand", "RAND", "Rand", 1, 0.5f, 0, "If active the phase gets randomized at note-onset.", { "OFF", "ON" } },
    };
    const auto table = WaveGenBlock::make_param_defs();
    ASSERT_EQ (table.size(), 9);
    for (int i = 0; i < 9; ++i)
    {
        const auto& row = rows[i];
        const auto& def = table.getReference (i);
        EXPECT_EQ (def.id, row.id);
        EXPECT_EQ (def.short_name, row.short_name);
        EXPECT_EQ (def.name, row.name);
        EXPECT_EQ (def.min, 0.0f);
        EXPECT_EQ (def.max, row.max) << row.id;
        EXPECT_EQ (def.centre, row.centre) << row.id;
        EXPECT_EQ (def.default01, row.default01) << row.id;
        EXPECT_EQ (def.help, row.help);
        EXPECT_EQ (def.choices, row.choices) << row.id;
        // Parameters with a list of choices are not automatable; the four continuous ones are.
        EXPECT_EQ (def.is_automatable, row.choices.isEmpty()) << row.id;
        EXPECT_TRUE (def.is_host_param);
        EXPECT_FALSE (def.is_bipolar);
    }

    // A new block reads its defaults; Detune at half way reads its centre.
    EXPECT_FLOAT_EQ (third->get_own_modulated_param_value (WaveGenBlock::mix), 0.5f);
    for (const int p : { WaveGenBlock::detune, WaveGenBlock::spread, WaveGenBlock::pm })
        EXPECT_EQ (third->get_own_modulated_param_value (p), 0.0f);
    // Plain values in the order WaveForm, Unison, UniOct, Oct, Rand.
    const int switches[] = { 0, 0, 0, 2, 0 };
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ (third->get_specific_param (s), switches[s]) << s;
    // The range is skewed: half way gives 0.2, not the 0.5 a linear range from 0 to 1 would give.
    rig.set01 ("osc1_WaveGenBlock_3_Detune", 0.5f);
    EXPECT_NEAR (third->get_own_modulated_param_value (WaveGenBlock::detune), 0.2f, 1e-6f);
}

TEST (WaveGenBlockTable, GreyedControlsFollowUnisonAndWave)
{
    // A name is a group and an index in it: p_1, p_2 and p_3 are Detune, Spread and PM, and s_2 is
    // UniOct. Unison off greys the three unison controls, and the saw greys PM, so { 0, 0 } greys
    // all four and { 3, 0 } just PM.
    struct Case { int unison, wave; juce::StringArray greyed; };
    const Case cases[] = {
        { 0, 0, { "p_1", "p_2", "s_2", "p_3" } },
        { 0, 2, { "p_1", "p_2", "s_2" } },
        { 3, 0, { "p_3" } },
        { 4, 4, {} },
        { 1, 7, { "p_3" } },   // a wave index outside the list counts as the saw
    };
    // The arrays are compared element by element, so the order of the names counts as well.
    for (const auto& c : cases)
        EXPECT_EQ (WaveGenBlock::greyed_out_controls (c.unison, c.wave), c.greyed) << c.unison << " " << c.wave;
}

TEST_F (WaveGenBlockTest, SawAtTheNoteOnBothSidesAndTheOctaveSwitch)
{
    // Leaves the wave alone in the output. The note start in the loop makes the value apply at
    // once; otherwise the ramp from the default of 0.5 would fall inside the measured signal.
    set ("Mix", 1.0f);
    // 32768 samples give bins of about 1.46 Hz at 48 kHz, so the 0.05 Hz tolerance below is much
    // finer than one bin.
    const int order = 15;
    struct Case { int oct; double factor; };
    // The factor is 2 to the power of (oct - 2), so the 220 Hz note should sound at 220, 880, 55
    // and 440 Hz in turn.
    for (const auto& c : { Case { 2, 1.0 }, Case { 4, 4.0 }, Case { 0, 0.25 }, Case { 3, 2.0 } })
    {
        set ("Oct", (float) c.oct);
        note (220.0f);
        const auto out = render (1 << order);
        // With unison off and Spread at 0 the two sides must match bit for bit, hence no
        // tolerance.
        EXPECT_EQ (out.left, out.right);
        const double hz = 220.0 * c.factor;
        const auto partials = test::find_partials (test::measure_spectrum (out.left, order, rate), 3.0);
        ASSERT_FALSE (partials.empty());
        EXPECT_NEAR (partials.front(), hz, 0.05) << c.oct;
        // The one pair is a saw of peak 0.125: its fundamental is 0.125 · 2/π.
        EXPECT_NEAR (test::amplitude_at (out.left, rate, hz), 0.125 * 2.0 / M_PI, 1e-3) << c.oct;
        const auto spectrum = test::measure_spectrum (out.left, order, rate);
        // Harmonics folded back at half the sample rate land off the multiples of hz, so this
        // bounds the aliasing as well as other stray tones.
        EXPECT_LT (test::worst_inharmonic_db (spectrum, hz, 6), -60.0) << c.oct;
    }
}

TEST_F (WaveGenBlockTest, MixCrossfadesInputAndWaveOverTwentyMilliseconds)
{
    // With the wave silent (sine above 0.49 of the rate) the output is the
    // input times 1 - Mix.
    set ("WaveForm", 2.0f);
    // Octave index 4 multiplies the pitch by 4, so the 6000 Hz note asks for 24000 Hz. That is 0.5
    // of the rate and above the 0.49 limit, which silences the sine.
    set ("Oct", 4.0f);
    note (6000.0f);
    struct Case { float mix; float expected; };
    for (const auto& c : { Case { 0.0f, 0.5f }, Case { 0.5f, 0.25f }, Case { 1.0f, 0.0f } })
    {
        set ("Mix", c.mix);
        note (6000.0f);   // a note start jumps to the value
        const auto out = render (sub, 0.5f);
        // The first sample shows that the level jumped without a ramp, the last one that it stays
        // there; taking one from each side covers both channels.
        EXPECT_FLOAT_EQ (out.left[0], c.expected) << c.mix;
        EXPECT_FLOAT_EQ (out.right[sub - 1], c.expected) << c.mix;
    }
    // Within a note the change ramps linearly over 959 samples.
    set ("Mix", 0.0f);
    note (6000.0f);
    render (sub, 0.5f);
    // No note() follows, so this change has to take the ramp.
    set ("Mix", 1.0f);
    const auto out = render (1024, 0.5f);
    const int steps = ramp_steps (0.02f, rate);
    // k counts samples from 1, and the first one has already moved by one step. At k = 480 the
    // expected level is 0.5 * (1 - 480 / 959), about 0.2497; from 959 on, min() holds it at 0.
    for (const int k : { 1, 100, 480, 958, 959, 1000 })
        EXPECT_NEAR (out.left[(size_t) k - 1], 0.5 * (1.0 - std::min (1.0, (double) k / steps)), 1e-5) << k;
}

TEST_F (WaveGenBlockTest, WaveChangesAtTheNextSubBlockWithoutRestartingPhase)
{
    set ("Mix", 1.0f);
    note (100.0f);
    // render() rounds the 240 samples up to 256, which at 100 Hz is about 0.533 of a cycle beyond
    // the start phase.
    render (7 * sub + 16);   // a phase other than 0
    // Has to be read before the next render(), because that call moves the phase on.
    const float phase = block->get_oscillators().get_oscillator (0).get_phase();
    set ("WaveForm", 3.0f);
    const auto out = render (sub);
    EXPECT_EQ (block->get_oscillators().get_current_mode(), UnisonOsc::triangle);
    // The triangle continues from the saw's phase: compare with a fresh
    // triangle oscillator started there.
    UnisonOsc reference;
    reference.set_sample_rate (rate);
    reference.set_mode (UnisonOsc::triangle);
    reference.set_shape (0.0f);
    reference.set_frequency (100.0f);
    // With Mix at 1 and unison off, the block's output should equal a single oscillator at this
    // gain.
    reference.set_gain (0.25f);
    reference.reset_phase (phase);
    std::vector<float> expected (sub, 0.0f);
    reference.render (expected.data(), sub);
    for (int i = 0; i < sub; ++i)
        EXPECT_NEAR (out.left[(size_t) i], expected[(size_t) i], 1e-6f) << i;
}

TEST_F (WaveGenBlockTest, StartPhasesRepeatWithoutRandAndDifferWithIt)
{
    set ("Mix", 1.0f);
    // The saw repeats if its start phase does, the noise if its generator is reseeded, so the two
    // waves cover different parts of the note start.
    for (const float wave : { 0.0f, 4.0f })
    {
        set ("WaveForm", wave);
        note (330.0f);
        const auto first = render (256);
        note (330.0f);
        const auto second = render (256);
        // The noise may keep one value from before the reseed.
        EXPECT_TRUE (std::equal (first.left.begin() + 2, first.left.end(), second.left.begin() + 2)) << wave;

        set ("Rand", 1.0f);
        note (330.0f);
        const auto random = render (256);
        EXPECT_FALSE (std::equal (first.left.begin() + 2, first.left.end(), random.left.begin() + 2)) << wave;
        // Rand must be off again before the next wave, whose first two notes are expected to be
        // equal.
        set ("Rand", 0.0f);
    }
}

TEST_F (WaveGenBlockTest, RendersUnderModulationWithoutAllocating)
{
    // Every continuous parameter routed to a moving source, per voice, the
    // way the voice refreshes its modulation every 32 samples.
    auto source = std::make_shared<MovingSource>();
    for (const char* leaf : { "Mix", "Detune", "Spread", "PM" })
    {
        auto p = param (leaf);
        auto depth = std::make_shared<test::FixedDepth> (0.8f);
        // Built before the guard below exists, so these allocations are not counted.
        p->get_modulation().store (std::make_shared<const ModValueOffsetComputer> (
            ModValueOffsetComputer::Sources { source }, ModValueOffsetComputer::Depths { depth }));
        rig.registry->add_modulated_param (p);
    }
    // Must be the voice the fixture's chain was made for, as its modulation is what the tick in
    // the loop refreshes.
    Voice& voice = rig.voices[1];

    std::size_t allocations = 0, frees = 0;
    // Runs on across the combinations, so the source's sine is continuous. One period is about 126
    // blocks, so each run of 200 takes the source through its full range.
    int blocks = 0;
    bool clean = true;
    for (int wave = 0; wave <= 4; ++wave)
    {
        for (int unison = 0; unison <= 4; ++unison)
        {
            set ("WaveForm", (float) wave);
            set ("Unison", (float) unison);
            set ("UniOct", (float) (unison % 2));
            // The sum modulo 5 brings every octave together with every waveform and with every
            // unison setting, without a third loop.
            set ("Oct", (float) ((wave + unison) % 5));
            set ("Rand", (float) (unison % 2));
            // Armed after the parameter writes, so what counts is the note start, the modulation
            // ticks and the rendering. While armed it also marks the thread as audio, which
            // render() does with a Scope.
            test::AllocationGuard guard;
            chain->note_started (40.0f + 300.0f * (float) unison);
            for (int b = 0; b < 200; ++b, ++blocks)
            {
                source->value = (float) std::sin (0.05 * blocks);
                rig.registry->tick_voice_modulation (&voice, sub);
                // The input repeats -0.1, 0, 0.1.
                for (int i = 0; i < sub; ++i)
                    buffer.left[i] = buffer.right[i] = 0.1f * (float) ((i % 3) - 1);
                chain->process (buffer, sub, 1.0f);
                for (int i = 0; i < sub; ++i)
                    for (const float x : { buffer.left[i], buffer.right[i] })
                        clean = clean && std::isfinite (x) && (x == 0.0f || std::abs (x) >= FLT_MIN) && std::abs (x) < 4.0f;
            }
            guard.disarm();
            allocations += guard.allocations();
            frees += guard.frees();
        }
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_TRUE (clean);
}

} // namespace
} // namespace vlmk
