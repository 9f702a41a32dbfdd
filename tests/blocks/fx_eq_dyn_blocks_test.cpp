/*
 * Plays effect blocks one at a time through the effects strip and checks their parameter tables,
 * band gains, dry paths, note-start behaviour and heap use. FxBlockRig puts one block into the
 * chain, switches it on and runs silence until its power fade is over. A test then sets dials
 * through param(), renders in place in 32-sample steps and compares the result with an untouched
 * copy of the input or a reference. Filter, envelope and ramp state carries over from one step to
 * the next, so cases that must not affect each other build their own rig.
 */
#include "strip_runner.h"
#include "../dsp/effects/effect_test_signals.h"

#include "allocation_guard.h"
#include "blocks/diffuser_block.h"
#include "dsp/effects/allpass_chain.h"
#include "blocks/eq_blocks.h"
#include "blocks/ott_block.h"
#include "core/audio_thread.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vlmk {
namespace {

// Render loops advance by this step and hand over a full step each time, so buffer lengths must be
// multiples of it.
constexpr int sub = 32;
constexpr double rate = 48000.0;

// One block alone in the effects strip, switched on, at 48 kHz.
class FxBlockRig : public test::StripRunner
{
public:
    // The order matters: IsOn is set after the defaults so that no reset can undo it, and the fade
    // is run last because it needs the block switched on.
    FxBlockRig (const juce::String& instance, const juce::String& prefix) : StripRunner ("fx1"), iid (instance), id_prefix (prefix)
    {
        chain->insert_block (iid, 0);
        // These ids are already complete, with prefix, strip and instance, so they go to
        // param_by_id; param() would add those parts again.
        for (const auto& leaf : block()->get_param_ids())
            param_by_id (leaf)->reset_to_default();
        param ("IsOn")->set_value01 (1.0f);
        settle_power();
    }

    VoiceBlock* block() const { return chain->find_block (iid).get(); }
    std::shared_ptr<PluginParam> param_by_id (const juce::String& full_id) const { return rig.param (full_id); }
    std::shared_ptr<PluginParam> param (const juce::String& leaf) const
    {
        // With prefix "z02_01", instance "OttBlock_1" and leaf "Wet" this gives
        // "z02_01_fx1_OttBlock_1_Wet"; with an empty prefix the id starts at "fx1_", without a
        // leading underscore.
        return rig.param ((id_prefix.isEmpty() ? "" : id_prefix + "_") + "fx1_" + iid + "_" + leaf);
    }

    // The block's power fade done, the note started.
    void settle_power()
    {
        chain->note_started (440.0f);
        // 100 steps of 32 samples are 3200 samples, about 67 ms at 48 kHz.
        for (int b = 0; b < 100; ++b)
            process_constant (0.0f);
        // The second start makes the note begin after the silence, so time counted from a note
        // start, such as the diffuser's pre-roll, does not include the settling.
        chain->note_started (440.0f);
    }

    void process_constant (float x)
    {
        // Filled anew on each call because process() writes its output over its input. The right
        // side is the negated left.
        float l[sub], r[sub];
        std::fill (l, l + sub, x);
        std::fill (r, r + sub, -x);
        process (l, r, sub);
    }
    test::StereoProcess processor()
    {
        // The returned function holds a pointer to this rig, so it must not outlive it.
        return [this] (float* l, float* r, int n) { process (l, r, n); };
    }

    juce::String iid, id_prefix;
};

// The same seed gives the same samples, which lets two separate renders be compared exactly.
// Values lie between -scale and scale.
std::vector<float> noise (int n, int seed, float scale = 1.0f)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = (random.nextFloat() * 2.0f - 1.0f) * scale;
    return v;
}

TEST (EqAndDynamicsBlocks, TablesAndDefaultsAsTheUserSeesThem)
{
    struct Case { const char* iid; const char* prefix; const char* leaf; float plain; };
    const Case cases[] = {
        { "EQBlock_1", "z02_01", "band1", 0.0f }, { "EQBlock_2", "z02_01", "band3", 0.0f },
        { "MagicEq_2", "z04_03", "unrumble", 0.5f }, { "MagicEq_2", "z04_03", "unmud", 0.4f },
        { "MagicEq_2", "z04_03", "warmth", 0.7f }, { "MagicEq_2", "z04_03", "presence", 0.2f },
        { "MagicEq_2", "z04_03", "air", 0.6f }, { "OttBlock_1", "z02_01", "band2", 0.0f },
        { "OttBlock_1", "z02_01", "use_low", 0.0f }, { "OttBlock_1", "z02_01", "Wet", 1.0f },
        { "Diffuser_1", "", "Wet", 0.5f }, { "Diffuser_2", "", "Sugar", 0.1f },
    };
    for (const auto& c : cases)
    {
        FxBlockRig fx (c.iid, c.prefix);
        auto p = fx.param (c.leaf);
        ASSERT_NE (p, nullptr) << c.iid << " " << c.leaf;
        EXPECT_NEAR (p->get_value(), c.plain, 1e-4) << c.iid << " " << c.leaf;
        ASSERT_NE (fx.param ("IsOn"), nullptr) << c.iid;
    }

    // The definition table has its own order: index 3 here is an OFF/ON switch, while index 3 of
    // get_param_ids() below is Wet.
    const auto ott = MultiBandCompressorBlock::make_param_defs();
    ASSERT_EQ (ott.size(), 6);
    EXPECT_EQ (ott[1].short_name, "MAIN/MID");
    EXPECT_EQ (ott[3].choices, (juce::StringArray { "OFF", "ON" }));
    EXPECT_FALSE (ott[3].is_automatable);
    EXPECT_TRUE (ott[0].is_bipolar);
    EXPECT_EQ (ott[0].min, -1.0f);
    const auto sweet = DiffusorBlock::make_param_defs();
    EXPECT_EQ (sweet[1].max, 0.99f);
    EXPECT_EQ (sweet[1].centre, 0.1f);
    EXPECT_EQ (MagicEqBlock::make_param_defs()[1].help, "Reduces muddyness.");

    // The generic order: Low, Main/Mid, High, Wet; the switches behind.
    FxBlockRig fx ("OttBlock_1", "z02_01");
    EXPECT_EQ (fx.block()->get_generic_count(), 4);
    EXPECT_EQ (fx.block()->get_param_ids()[3], "z02_01_fx1_OttBlock_1_Wet");
    // The index counts from the first parameter behind the generic ones, not from the start of the
    // id list.
    EXPECT_EQ (fx.block()->specific_param_id (1), "z02_01_fx1_OttBlock_1_use_high");
}

// Low x 24 dB on a 200 Hz shelf, Mid x 12 dB on a 500 Hz peak, High x 12 dB
// on a 2 kHz shelf, then x 0.9 (-0.915 dB).
TEST (EQBlock, BandGainsAtTheirCentreFrequencies)
{
    const double out_db = 20.0 * std::log10 (0.9);
    // At its corner frequency a shelf reaches half its gain in dB, while a peak reaches all of it
    // at its centre. So band1 at 1 is a 24 dB shelf that gives 12 dB at 200 Hz, or 11.085 dB after
    // the output factor.
    struct Case { const char* leaf; float value; double hz; double expected_db; };
    const Case cases[] = {
        { "band2", 1.0f, 500.0, 12.0 }, { "band2", -1.0f, 500.0, -12.0 }, { "band2", 0.5f, 500.0, 6.0 },
        { "band1", -1.0f, 200.0, -12.0 }, { "band1", 1.0f, 200.0, 12.0 },
        { "band3", 1.0f, 2000.0, 6.0 }, { "band3", -1.0f, 2000.0, -6.0 },
    };
    for (const auto& c : cases)
    {
        FxBlockRig fx ("EQBlock_1", "z02_01");
        fx.param (c.leaf)->set_value (c.value);
        EXPECT_NEAR (test::to_db (test::sine_gain (fx.processor(), rate, c.hz)), c.expected_db + out_db, 0.03)
            << c.leaf << " " << c.value;
    }
}

TEST (EQBlock, CentredDialsGiveTheInputTimesPointNine)
{
    FxBlockRig fx ("EQBlock_2", "z02_01");
    // Different noise left and right, so that swapped or mixed channels would show.
    auto x = noise (sub * 200, 1, 0.5f), y = noise (sub * 200, 2, 0.5f);
    auto l = x, r = y;
    for (size_t i = 0; i < l.size(); i += sub)
        fx.process (l.data() + i, r.data() + i, sub);
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_NEAR (l[i], 0.9f * x[i], 2e-6) << i;
        ASSERT_NEAR (r[i], 0.9f * y[i], 2e-6) << i;
    }
}

TEST (MagicEqBlock, ZeroAmountsPassAndTheDefaultsShapeTheSound)
{
    FxBlockRig fx ("MagicEq_1", "z04_03");
    // The defaults: un-rumble cuts 20 Hz, air lifts 15 kHz.
    EXPECT_LT (test::to_db (test::sine_gain (fx.processor(), rate, 20.0, 0.1, 2.0)), -3.0);
    EXPECT_GT (test::to_db (test::sine_gain (fx.processor(), rate, 15000.0)), 3.0);

    for (const char* leaf : { "unrumble", "unmud", "warmth", "presence", "air" })
        fx.param (leaf)->set_value (0.0f);
    // About 67 ms, well past the glides. The comparison below is exact, so even a small remainder
    // of an amount would fail it.
    for (int b = 0; b < 100; ++b)
        fx.process_constant (0.0f);   // the 20 ms glides done
    auto x = noise (sub * 100, 3), l = x, r = x;
    for (size_t i = 0; i < l.size(); i += sub)
        fx.process (l.data() + i, r.data() + i, sub);
    EXPECT_EQ (l, x);
    EXPECT_EQ (r, x);
}

TEST (MultiBandCompressorBlock, WetZeroGivesTheDryInputExactly)
{
    FxBlockRig fx ("OttBlock_1", "z02_01");
    // Main/Mid is turned fully down so that the wet path differs from the dry one and any leak of
    // it would break the equality.
    fx.param ("band2")->set_value (-1.0f);
    fx.param ("Wet")->set_value (0.0f);
    fx.settle_power();
    for (int b = 0; b < 100; ++b)
        fx.process_constant (0.2f);
    auto x = noise (sub * 100, 4, 0.01f), l = x, r = x;
    for (size_t i = 0; i < l.size(); i += sub)
        fx.process (l.data() + i, r.data() + i, sub);
    EXPECT_EQ (l, x);
}

// Without the split switches only Main/Mid acts, on the whole signal.
TEST (MultiBandCompressorBlock, LowAndHighDialsActOnlyWithTheirSwitches)
{
    auto render = [] (float low, float use_low, float mid)
    {
        FxBlockRig fx ("OttBlock_2", "z02_01");
        fx.param ("band1")->set_value (low);
        fx.param ("band3")->set_value (1.0f);
        fx.param ("band2")->set_value (mid);
        fx.param ("use_low")->set_value (use_low);
        fx.block()->arm_all_param_ramps();
        return test::sine_gain (fx.processor(), rate, 100.0, 0.01);
    };
    // The block's own gain with centred dials. Dividing by it leaves just the effect of the dial:
    // more than 10 dB means a factor above 3.16. Exact equality between separate rigs works
    // because rendering is deterministic.
    const double neutral = render (0.0f, 0.0f, 0.0f);
    EXPECT_EQ (render (1.0f, 0.0f, 0.0f), neutral);
    EXPECT_EQ (render (-1.0f, 0.0f, 0.0f), neutral);
    EXPECT_GT (test::to_db (render (-1.0f, 1.0f, 0.0f) / neutral), 10.0);
    EXPECT_GT (test::to_db (render (0.0f, 0.0f, -1.0f) / neutral), 10.0);
}

// A note start clears crossovers and envelopes and jumps the dials.
TEST (MultiBandCompressorBlock, NoteStartClearsTheStateAndJumpsTheDials)
{
    auto render_after = [] (bool with_history)
    {
        FxBlockRig fx ("OttBlock_1", "z02_01");
        if (with_history)
        {
            // Two seconds of a quiet constant with the dial at -1 leave envelopes and a dial
            // position that a fresh rig lacks. If the dial glided to 0.8 instead of jumping, one
            // render would start from -1 and the other from 0.
            fx.param ("band2")->set_value (-1.0f);
            for (int b = 0; b < 3000; ++b)
                fx.process_constant (0.001f);
        }
        fx.param ("band2")->set_value (0.8f);
        fx.chain->note_started (220.0f);
        auto x = noise (sub * 50, 5, 0.3f), l = x, r = x;
        for (size_t i = 0; i < l.size(); i += sub)
            fx.process (l.data() + i, r.data() + i, sub);
        return l;
    };
    EXPECT_EQ (render_after (true), render_after (false));
}

// For int(50 ms x rate) samples after a note start (in whole sub-blocks) the
// output is the input; then the wet part rises linearly over 0.2 s. The wet
// reference is a diffuser of the block's seed, rate and feedback.
TEST (DiffusorBlock, PassesTheDryInputThroughThePreRollThenFadesIn)
{
    FxBlockRig fx ("Diffuser_1", "");
    fx.param ("Wet")->set_value (1.0f);
    const float sugar = fx.param ("Sugar")->get_value();
    fx.block()->arm_all_param_ramps();
    fx.chain->note_started (440.0f);

    StereoDiffuser reference (2, 50.0f, DiffusorBlock::seed);
    reference.prepare (rate);
    reference.reset();
    reference.set_params (0.25f, sugar, -0.25f);

    // Rounded up to whole steps: 50 ms is 2400 samples, which makes 75 steps of 32 with nothing
    // left over.
    const int preroll_blocks = ((int) (50.0 * rate / 1000.0) + sub - 1) / sub;
    const int fade_steps = ramp_steps (0.2f, rate);
    EXPECT_EQ (fade_steps, 9600);
    auto x = noise (sub * preroll_blocks + fade_steps + 10 * sub, 6, 0.5f), l = x, r = x;
    // The reference runs from the first sample, pre-roll included, because its delay lines must
    // hold the same past as the block's when the fade begins.
    auto wet = x, wet_right = x;
    for (size_t i = 0; i < l.size(); i += sub)
    {
        fx.process (l.data() + i, r.data() + i, sub);
        reference.process (wet.data() + i, wet_right.data() + i, sub);
    }
    const size_t dry_end = (size_t) (preroll_blocks * sub);
    for (size_t i = 0; i < dry_end; ++i)
        ASSERT_EQ (l[i], x[i]) << i;

    int checked = 0;
    for (size_t k = 1; k <= (size_t) fade_steps + 5 * sub; ++k)
    {
        const size_t i = dry_end + k - 1;
        // The full wet level is 0.7 of the diffuser's output. Halfway, at k = 4800, the expected
        // output is 0.5 of the dry plus 0.35 of the diffuser sample.
        const double w = 0.7 * wet[i], d = x[i];
        // Where wet and dry nearly agree, a wrong mix would hardly show. With a gap of at least
        // 0.1, the 1e-4 tolerance limits the error in m to 0.001.
        if (std::abs (w - d) < 0.1)
            continue;
        const double m = std::min (1.0, (double) k / fade_steps);
        ASSERT_NEAR (l[i], (1.0 - m) * d + m * w, 1e-4) << k;   // the float ramp drifts a little
        ++checked;
    }
    // Makes sure the skipping above has left enough samples for the check to mean something.
    EXPECT_GT (checked, 1000);
}

TEST (DiffusorBlock, WetZeroGivesTheDryInputExactly)
{
    FxBlockRig fx ("Diffuser_1", "");
    fx.param ("Wet")->set_value (0.0f);
    fx.param ("Sugar")->set_value (0.99f);
    fx.block()->arm_all_param_ramps();
    fx.chain->note_started (440.0f);
    // 64000 samples, far beyond the 12000 that pre-roll and fade take together, so most of the run
    // lies where a wet part would be at full level.
    auto x = noise (sub * 2000, 7), l = x, r = x;
    for (size_t i = 0; i < l.size(); i += sub)
        fx.process (l.data() + i, r.data() + i, sub);
    EXPECT_EQ (l, x);
}

TEST (EqAndDynamicsBlocks, RenderInTheEffectsStripWithoutAllocating)
{
    struct Case { const char* iid; const char* prefix; };
    for (const auto c : { Case { "EQBlock_1", "z02_01" }, Case { "MagicEq_1", "z04_03" }, Case { "OttBlock_1", "z02_01" },
                          Case { "Diffuser_1", "" } })
    {
        FxBlockRig fx (c.iid, c.prefix);
        auto x = noise (sub * 400, 8, 0.5f), l = x, r = x;
        // Armed after the buffers exist, so their allocations don't count, but before the note
        // start, which must not allocate either. The 12800 samples also reach past the diffuser's
        // fade.
        test::AllocationGuard guard;
        fx.chain->note_started (330.0f);
        for (size_t i = 0; i < l.size(); i += sub)
            fx.process (l.data() + i, r.data() + i, sub);
        // Disarmed before the expectations, since test messages may allocate.
        guard.disarm();
        EXPECT_EQ (guard.allocations(), 0u) << c.iid;
        EXPECT_EQ (guard.frees(), 0u) << c.iid;
        for (const float v : l)
            ASSERT_TRUE (std::isfinite (v)) << c.iid;
    }
}

} // namespace
} // namespace vlmk
