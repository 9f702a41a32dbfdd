/*
 * Runs the blocks of one modulation strip through their chain and compares the results with
 * hand-worked numbers or small reference models. The fixture builds the chain on a rig and wraps
 * the three calls a source makes: a note start, the start of a block of samples, and the request
 * for a value. Most tests insert a block at the end of the sequence, set its parameters by id,
 * then drive the chain in that order. State is kept per voice slot, and a null voice has a slot of
 * its own. Polarity is shared by the whole strip and may be written from two threads, which two of
 * the tests exercise with a real second thread.
 */
#include "block_rig.h"

#include "allocation_guard.h"
#include "blocks/mod_sys_blocks.h"
#include "core/audio_thread.h"
#include "dsp/primitives/lcg48.h"
#include "modulation/mod_src.h"
#include "modulation/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace vlmk {
namespace {

using test::StripOwner;

// GoogleTest constructs a new fixture for each TEST_F, so parameters, seeds and polarity set by
// one test do not reach the next.
class ModStrip : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;

    // Member initialisers run before this body, so the chain already exists here. The rate matters
    // to the slew coefficients and the jitter period, both of which the tests work out for 48000
    // Hz.
    ModStrip() { chain->set_sample_rate (rate); }

    // Appends the block after those already active, then looks it up by the same id. The cast
    // gives null when the block found is not a T, so the template argument has to match the id's
    // type.
    template <typename T>
    std::shared_ptr<T> insert (const char* instance_id)
    {
        chain->insert_block (instance_id, chain->active_count());
        return std::dynamic_pointer_cast<T> (chain->find_block (instance_id));
    }
    std::shared_ptr<PluginParam> param (const juce::String& id) const { return rig.param (id); }
    // The id must be a registered one: param() returns null for an unknown id, and the result is
    // dereferenced here without a check.
    void set (const juce::String& id, float plain) const { param (id)->set_value (plain); }

    // What a source does with its strip, each under the allocation guard.
    float value (Voice* voice, float x)
    {
        // The guard is disarmed before the expectation so that it covers just the chain call and
        // not the test framework's own work. Allocations and frees are added together, so a single
        // one of either fails the test.
        test::AllocationGuard guard;
        const float y = chain->process_mod_value (voice, x);
        guard.disarm();
        EXPECT_EQ (guard.allocations() + guard.frees(), 0u);
        return y;
    }
    void before_block (Voice* voice, int n)
    {
        test::AllocationGuard guard;
        chain->before_block (voice, n);
        guard.disarm();
        EXPECT_EQ (guard.allocations() + guard.frees(), 0u);
    }
    void note_started (Voice* voice)
    {
        test::AllocationGuard guard;
        chain->mod_note_started (voice);
        guard.disarm();
        EXPECT_EQ (guard.allocations() + guard.frees(), 0u);
    }
    // The tests treat the index as the slot number too: what voice (3) does is read back from slot
    // 3.
    Voice* voice (int i) { return &rig.voices[(size_t) i]; }

    // Declaration order matters: the strip state takes the rig's lock and undo, and the chain
    // takes the addresses of both. Members are destroyed in reverse, so the chain goes first.
    test::BlockRig rig;
    BlockStripState strip { "exp1", rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> chain = test::block_defs().get_exp_def (1)->make_chain (&strip, nullptr, &rig);
};

TEST_F (ModStrip, RegistersEveryTypeWithItsIdsAndDefaults)
{
    struct Case { const char* id; float plain; };
    const Case cases[] = {
        { "exp1_ModSysAmt_1_Amt", 1.0f },     { "exp1_ModSysAmt_3_Amt", 1.0f },
        { "exp1_ModSysCurve_2_Curve", 0.0f }, { "exp1_ModSysSoft_1_Fall", 0.0f },
        { "exp1_ModSysSoft_1_Rise", 0.0f },   { "exp1_ModSysJit_2_Amt", 0.25f },
        { "exp1_ModSysJit_1_Rate", 0.0f },    { "z03_02_exp1_RndTrig_1_Amt", 0.0f },
    };
    for (const auto& c : cases)
    {
        ASSERT_NE (param (c.id), nullptr) << c.id;
        EXPECT_NEAR (param (c.id)->get_value(), c.plain, 1e-4f) << c.id;
    }
    for (const char* id : { "z03_02_exp1_ModVis_1_IsOn", "z03_02_exp1_ModVis_2_IsOn", "z03_02_exp1_RndTrig_2_IsOn" })
        EXPECT_NE (param (id), nullptr) << id;
    // Instances 1 and 3 were found above, so this null marks the end of the numbering rather than
    // a misspelt id.
    EXPECT_EQ (param ("exp1_ModSysAmt_4_Amt"), nullptr);

    // Skewed ranges: the centre sits at mid-travel.
    param ("exp1_ModSysSoft_1_Rise")->set_value01 (0.5f);
    EXPECT_NEAR (param ("exp1_ModSysSoft_1_Rise")->get_value(), 100.0f, 0.05f);
    param ("exp1_ModSysJit_1_Rate")->set_value01 (0.5f);
    EXPECT_NEAR (param ("exp1_ModSysJit_1_Rate")->get_value(), 5.0f, 0.05f);

    struct Widget { const char* id; const char* widget; };
    // Nothing has been inserted in this test, so find_block has to return instances that are not
    // in the active sequence as well.
    for (const auto& w : { Widget { "ModSysAmt_1", "ModSysBlock1" }, Widget { "ModSysCurve_1", "ModSysCurveBlock" },
                           Widget { "ModSysSoft_1", "ModSysBlock2" }, Widget { "ModSysJit_1", "ModSysBlock2" },
                           Widget { "RndTrig_1", "RndTrigBlock" }, Widget { "ModVis_2", "ModVisBlock" } })
        EXPECT_EQ (chain->find_block (w.id)->get_widget_type(), w.widget) << w.id;
    EXPECT_TRUE (ModSysVisBlock::make_param_defs().isEmpty());
    // The definitions are read by position, so reordering the parameters of either block breaks
    // these two lines.
    EXPECT_EQ (ModSysSoftBlock::make_param_defs()[1].help, "Higher values lead to slow attack.");
    EXPECT_EQ (ModSysJitBlock::make_param_defs()[1].unit, "Hz");
}

TEST_F (ModStrip, PolarityReachesEveryInstanceFromEitherThread)
{
    // Sources repeat their polarity every block from the audio thread; the
    // editor sets it from the message thread. Whatever the order, every
    // instance of the strip (in the sequence or not) ends on the last value.
    insert<ModSysAmtBlock> ("ModSysAmt_1");
    juce::Array<ModSysBlockBase*> instances;
    for (const auto* type : { "ModSysAmt", "ModSysCurve", "ModSysSoft", "ModSysJit" })
        for (const auto& block : chain->blocks_of_type (type))
            if (auto* m = dynamic_cast<ModSysBlockBase*> (block.get()))
                instances.add (m);
    // all_are returns true for an empty list, so without this check a failed lookup would let the
    // whole test pass.
    ASSERT_GE (instances.size(), 4);
    const auto all_are = [&] (bool b)
    {
        for (auto* m : instances)
            if (m->is_bipolar() != b)
                return false;
        return true;
    };

    struct Step { bool audio; bool bipolar; };
    // The order covers a repeat on one thread (steps 1 and 2), a new value from the other thread
    // (step 3), the same value arriving again from the first (step 4) and a flip on one thread
    // (step 5).
    const Step steps[] = { { true, true },  { true, true },   { false, false }, { true, false }, { true, true },
                           { false, true }, { false, false }, { true, false },  { true, true },  { false, true } };
    for (const auto& step : steps)
    {
        if (step.audio)
        {
            // Both branches run on the same test thread; this scope is what makes the call count
            // as the audio thread's. Only this branch is held to zero allocations.
            const AudioThread::Scope audio;
            test::AllocationGuard guard;
            chain->set_bipolar (step.bipolar);
            guard.disarm();
            EXPECT_EQ (guard.allocations() + guard.frees(), 0u);
        }
        else
        {
            chain->set_bipolar (step.bipolar);
        }
        EXPECT_TRUE (all_are (step.bipolar)) << step.audio << " " << step.bipolar;
    }

    // Both at once, with opposite values: the audio thread's next value
    // still reaches every instance.
    std::atomic<bool> stop { false };
    std::thread editor ([&]
    {
        for (int i = 0; i < 2000 && ! stop.load(); ++i)
            chain->set_bipolar ((i & 1) != 0);
    });
    {
        const AudioThread::Scope audio;
        // The two loops follow different patterns, alternating against one true in three, so the
        // writers often disagree. Nothing is checked in here, because either thread may have
        // written last.
        for (int i = 0; i < 2000; ++i)
            chain->set_bipolar ((i % 3) == 0);
    }
    stop.store (true);
    editor.join();
    // After the join there is a single writer again, so the outcome is fixed. Trying both values
    // means at least one of them differs from whatever the race left behind.
    for (const bool b : { true, false })
    {
        const AudioThread::Scope audio;
        chain->set_bipolar (b);
        EXPECT_TRUE (all_are (b)) << b;
    }
}

TEST_F (ModStrip, AmountScalesAndClampsToTheSourceRange)
{
    insert<ModSysAmtBlock> ("ModSysAmt_1");
    struct Case { float amt; bool bipolar; float x; float y; };
    // The product is clamped to 0..1, or to -0.5..0.5 when bipolar: 2 x 0.7 = 1.4 becomes 1, and 2
    // x -0.4 = -0.8 becomes -0.5. An amount of 1 still clamps, so unipolar -0.2 becomes 0.
    const Case cases[] = {
        { 2.0f, false, 0.7f, 1.0f },  { 2.0f, true, -0.4f, -0.5f }, { 1.0f, false, 0.3f, 0.3f },
        { 0.5f, true, 0.4f, 0.2f },   { 0.0f, false, 0.8f, 0.0f },  { 1.5f, true, 0.3f, 0.45f },
        { 1.0f, false, -0.2f, 0.0f }, { 1.0f, true, 0.9f, 0.5f },
    };
    for (const auto& c : cases)
    {
        set ("exp1_ModSysAmt_1_Amt", c.amt);
        chain->set_bipolar (c.bipolar);
        EXPECT_NEAR (value (voice (1), c.x), c.y, 1e-5f) << c.amt << " " << c.x;
        EXPECT_NEAR (value (nullptr, c.x), c.y, 1e-5f) << c.amt << " " << c.x;
    }
    // A block switched off is skipped.
    set ("exp1_ModSysAmt_1_Amt", 0.0f);
    // With the amount at 0 an active block would return 0, so getting 0.6 back shows that the
    // block was bypassed.
    param ("exp1_ModSysAmt_1_IsOn")->set_value01 (0.0f);
    EXPECT_FLOAT_EQ (value (voice (0), 0.6f), 0.6f);
}

TEST_F (ModStrip, CurveBendsWithAPowerOfTwoToTheMinusCurve)
{
    insert<ModSysCurveBlock> ("ModSysCurve_1");
    struct Case { float curve; bool bipolar; float x; };
    const Case cases[] = {
        { 1.0f, false, 0.25f }, { 1.0f, true, -0.125f }, { 0.0f, false, 0.37f }, { 0.0f, true, -0.2f },
        { 2.0f, false, 0.0625f }, { -2.0f, false, 0.5f }, { -1.0f, true, 0.25f }, { 0.5f, true, 0.5f },
        { -0.7f, false, 1.0f }, { 1.3f, false, 0.0f },
    };
    for (const auto& c : cases)
    {
        set ("exp1_ModSysCurve_1_Curve", c.curve);
        chain->set_bipolar (c.bipolar);
        // The exponent comes from the stored value, not from c.curve, so any rounding in the
        // parameter's range conversion affects both sides alike. Curve 2 gives 0.25, and 0.0625 to
        // that power is 0.5.
        const double e = std::pow (2.0, -(double) param ("exp1_ModSysCurve_1_Curve")->get_value());
        const double x = c.bipolar ? 2.0 * c.x : c.x;
        // The power is taken of the magnitude and the sign put back, since pow of a negative base
        // with a fractional exponent is NaN. Bipolar input is doubled to span -1..1 first and
        // halved afterwards: -0.125 becomes -0.25, then -0.5, then -0.25.
        double y = std::copysign (std::pow (std::abs (x), e), x);
        if (c.bipolar)
            y /= 2.0;
        EXPECT_NEAR (value (voice (2), c.x), y, 1e-5) << c.curve << " " << c.x;
    }
    // The examples: exponent 0.5 on 0.25 and, bipolar, on -0.125.
    set ("exp1_ModSysCurve_1_Curve", 1.0f);
    chain->set_bipolar (false);
    EXPECT_NEAR (value (nullptr, 0.25f), 0.5f, 1e-5f);
    chain->set_bipolar (true);
    EXPECT_NEAR (value (nullptr, -0.125f), -0.25f, 1e-5f);
}

// The slew in double precision: peak ballistics on x + 1, coefficients
// exp (-2 pi 1000 / (rate ms)), 0 below 0.001 ms, starting from 1.
struct SlewReference
{
    // The slew works on x + 1, so a state of 1 stands for an output of 0.
    double state = 1.0;
    // The literal 48000 has to equal the fixture's rate. For 10 ms the result is exp (-0.01309),
    // about 0.987, so one step closes about 1.3 % of the gap. The threshold also keeps a time of 0
    // from being a divisor.
    static double coefficient (double ms) { return ms < 0.001 ? 0.0 : std::exp (-2.0 * juce::MathConstants<double>::pi * 1000.0 / (48000.0 * ms)); }
    double step (double v, double rise_ms, double fall_ms)
    {
        // When v equals the state the fall time is chosen, which makes no difference because the
        // gap is 0.
        const double c = v > state ? coefficient (rise_ms) : coefficient (fall_ms);
        state = v + c * (state - v);
        return state;
    }
};

TEST_F (ModStrip, SoftSlewsRisesAndFallsInRealTime)
{
    insert<ModSysSoftBlock> ("ModSysSoft_1");
    struct Case { float rise, fall; };
    for (const auto& c : { Case { 0.0f, 0.0f }, Case { 10.0f, 50.0f }, Case { 200.0f, 3.0f }, Case { 0.0005f, 1.0f } })
    {
        set ("exp1_ModSysSoft_1_Rise", c.rise);
        set ("exp1_ModSysSoft_1_Fall", c.fall);
        const double rise = param ("exp1_ModSysSoft_1_Rise")->get_value();
        const double fall = param ("exp1_ModSysSoft_1_Fall")->get_value();
        // Starting the note puts the slot back at rest, matching the new reference below;
        // otherwise the previous case's state would carry over.
        note_started (voice (3));
        SlewReference ref;
        // The source asks once per block of 32 samples, after the block's start.
        const float inputs[] = { 0.8f, 0.8f, 0.8f, 0.1f, 0.1f, -0.3f, 0.5f, 0.5f, 0.5f, 0.5f };
        // Between two values the slew runs on, in real time, on the last one.
        double last = -1.0;
        for (float x : inputs)
        {
            // A negative value means that no input has been given yet. Inputs shifted by 1 stay at
            // 0.7 or more, so they cannot be mistaken for it. The first input therefore gets one
            // step, and each later one follows 32 steps on its predecessor.
            if (last >= 0.0)
            {
                before_block (voice (3), 32);
                for (int i = 0; i < 32; ++i)
                    ref.step (last, rise, fall);
            }
            // For a rise of 10 ms the first input moves the state from 1 towards 1.8 by 1.3 % of
            // 0.8, so about 0.0104 is expected.
            const double expected = ref.step (x + 1.0, rise, fall) - 1.0;
            EXPECT_NEAR (value (voice (3), x), expected, 2e-5) << c.rise << " " << c.fall << " " << x;
            last = x + 1.0;
        }
        if (c.rise == 0.0f && c.fall == 0.0f)
        {
            EXPECT_FLOAT_EQ (value (voice (3), 0.42f), 0.42f);
        }
    }
    // Slots are separate: a voice that has not started sits at its rest value.
    note_started (voice (0));
    EXPECT_NEAR (value (voice (0), 0.0f), 0.0f, 1e-6f);
}

TEST (ModSysSoftBlock, FormatsMilliseconds)
{
    struct Case { float ms; const char* text; };
    // The number of decimals shrinks as the value grows and is chosen before rounding: 9.96 still
    // gets one decimal and reads 10.0ms, while 10 gets none.
    for (const auto& c : { Case { 0.5f, "0.50ms" }, Case { 5.0f, "5.0ms" }, Case { 123.4f, "123ms" }, Case { 0.0f, "0.00ms" },
                           Case { 9.96f, "10.0ms" }, Case { 10.0f, "10ms" }, Case { 4999.6f, "5000ms" } })
        EXPECT_EQ (ModSysSoftBlock::format_ms (c.ms), c.text) << c.ms;
}

TEST_F (ModStrip, JitterRenewsItsValueEveryPeriodAcrossBlocks)
{
    auto jit = insert<ModSysJitBlock> ("ModSysJit_1");
    jit->set_seed (4242);
    // The reference stays in step only if it draws exactly when the block does: once at the note
    // start and once per renewal. That is why a single voice is used here.
    Lcg48 reference (4242);
    set ("exp1_ModSysJit_1_Rate", 10.0f);
    set ("exp1_ModSysJit_1_Amt", 0.5f);
    const float hz = param ("exp1_ModSysJit_1_Rate")->get_value();
    const int period = (int) std::floor (rate / hz);
    ASSERT_NEAR (period, 4800, 2);

    // Unipolar 0.5 in, Amt 0.5: the output is the held value itself.
    note_started (voice (3));
    float held = reference.next_float();
    int elapsed = 0, renewals = 0;
    for (int block = 0; block < 400; ++block)
    {
        before_block (voice (3), 32);
        elapsed += 32;
        if (elapsed >= period)
        {
            // The remainder is carried over instead of being cleared, so a period that is no
            // multiple of 32 does not drift. A period is far longer than a block, so one renewal
            // per block is enough.
            elapsed -= period;
            held = reference.next_float();
            ++renewals;
        }
        ASSERT_NEAR (value (voice (3), 0.5f), held, 1e-6f) << block;
    }
    // 400 blocks are 12800 samples, which hold two whole periods of about 4800. This proves that
    // the loop above did cross renewals.
    EXPECT_EQ (renewals, 400 * 32 / period);

    // The offset never exceeds the amount; Amt 0 passes the value.
    set ("exp1_ModSysJit_1_Amt", 0.2f);
    for (int block = 0; block < 2000; ++block)
    {
        before_block (voice (3), 32);
        const float y = value (voice (3), 0.5f);
        ASSERT_LE (std::abs (y - 0.5f), 0.2f + 1e-6f);
    }
    set ("exp1_ModSysJit_1_Amt", 0.0f);
    EXPECT_FLOAT_EQ (value (voice (3), 0.31f), 0.31f);

    // Rate 0: the value changes only at a note start.
    set ("exp1_ModSysJit_1_Rate", 0.0f);
    set ("exp1_ModSysJit_1_Amt", 0.5f);
    // One block runs at the new rate before the value is sampled. The 3000 blocks that follow span
    // 96000 samples, about 20 periods at the earlier 10 Hz, so a surviving counter would show.
    before_block (voice (3), 32);
    const float kept = value (voice (3), 0.5f);
    for (int block = 0; block < 3000; ++block)
        before_block (voice (3), 32);
    EXPECT_EQ (value (voice (3), 0.5f), kept);
    EXPECT_EQ (jit->get_period (3), -1);
}

TEST (ModSysJitBlock, PeriodIsClampedSoNoCounterOverflows)
{
    struct Case { double rate; float hz; int period; };
    // A rate or frequency that is zero, negative or NaN gives -1, meaning no renewal. At 1e-6 Hz
    // the quotient is 4.8e10, beyond a 32-bit int, so the maximum is used; at 1e6 Hz it is 0.048,
    // which is raised to 1.
    const Case cases[] = {
        { 48000.0, 10.0f, 4800 }, { 48000.0, 50.0f, 960 },   { 44100.0, 7.0f, 6300 },
        { 48000.0, 0.0f, -1 },    { -1.0, 10.0f, -1 },       { 48000.0, -2.0f, -1 },
        { 48000.0, std::nanf (""), -1 },
        // Tiny rates would give periods beyond a 32-bit int.
        { 48000.0, 1e-6f, ModSysJitBlock::max_period }, { 192000.0, 1e-30f, ModSysJitBlock::max_period },
        { 48000.0, 1e6f, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ModSysJitBlock::period_for (c.rate, c.hz), c.period) << c.rate << " " << c.hz;
}

TEST_F (ModStrip, JitterAtAVeryLowRateHoldsWithoutOverflow)
{
    auto jit = insert<ModSysJitBlock> ("ModSysJit_1");
    param ("exp1_ModSysJit_1_Rate")->set_value01 (1e-7f);   // a tiny positive rate
    // If the tiny setting were rounded to 0 the block would take the path without renewals, and
    // the test would pass without ever using a very long period.
    ASSERT_GT (param ("exp1_ModSysJit_1_Rate")->get_value(), 0.0f);
    note_started (voice (0));
    const float first = value (voice (0), 0.5f);
    for (int block = 0; block < 5000; ++block)
        before_block (voice (0), 32);
    EXPECT_EQ (value (voice (0), 0.5f), first);
    EXPECT_GT (jit->get_period (0), 0);
}

TEST_F (ModStrip, EachRandomBlockDrawsFromItsOwnGenerator)
{
    // Two jitter blocks seeded alike give the same values however much the
    // other one draws: no generator is shared.
    auto one = insert<ModSysJitBlock> ("ModSysJit_1");
    auto two = insert<ModSysJitBlock> ("ModSysJit_2");
    one->set_seed (77);
    two->set_seed (77);
    // These notes go straight to one block, so only that block draws. The second was seeded
    // beforehand; with a shared generator, its first draw would come ten places too late.
    for (int i = 0; i < 10; ++i)
        one->mod_note_started (voice (i % 4));
    juce::Random::getSystemRandom().nextFloat();
    two->mod_note_started (voice (0));
    EXPECT_EQ (two->get_held_value (0), Lcg48 (77).next_float());
}

TEST_F (ModStrip, NoteRandomHoldsOneDrawPerVoiceFromItsNoteStart)
{
    auto rnd = insert<ModSysRndTrigBlock> ("RndTrig_1");
    // Drawn at init: one value in every slot, none drawn by a note start yet.
    for (int slot = 1; slot < 25; ++slot)
        EXPECT_EQ (rnd->get_slot_value (slot), rnd->get_slot_value (0));
    EXPECT_EQ (rnd->get_last_value(), 0.0f);

    // Seeding after the insert leaves the draw made at init out of the count, so the first note
    // start matches the reference's first number.
    rnd->set_seed (9);
    Lcg48 reference (9);
    set ("z03_02_exp1_RndTrig_1_Amt", 0.4f);
    chain->set_bipolar (false);
    note_started (voice (1));
    const float r1 = reference.next_float();
    note_started (voice (2));
    const float r2 = reference.next_float();
    ASSERT_NE (r1, r2);
    // The draw is centred and scaled to plus or minus the amount, then added to x: r = 0.75 with x
    // = 0.5 gives 0.25 x 2 x 0.4 + 0.5 = 0.7.
    auto expected = [] (float r, float x) { return juce::jlimit (0.0f, 1.0f, (r - 0.5f) * 2.0f * 0.4f + x); };
    EXPECT_NEAR (value (voice (1), 0.5f), expected (r1, 0.5f), 1e-5f);
    EXPECT_NEAR (value (voice (2), 0.5f), expected (r2, 0.5f), 1e-5f);
    // Without a voice: the most recent note start of any voice.
    EXPECT_NEAR (value (nullptr, 0.5f), expected (r2, 0.5f), 1e-5f);
    EXPECT_EQ (rnd->get_slot_value (2), r2);

    // The LED: lit at the next editor step after a note start, out at the one after.
    EXPECT_EQ (rnd->get_led_countdown(), 1);
    EXPECT_TRUE (rnd->advance_led());
    EXPECT_FALSE (rnd->advance_led());
    EXPECT_FALSE (rnd->advance_led());
    EXPECT_EQ (rnd->get_led_countdown(), 0);
}

TEST_F (ModStrip, VisualiserPassesValuesAndShowsPlayingSlots)
{
    auto vis = insert<ModSysVisBlock> ("ModVis_1");
    EXPECT_FLOAT_EQ (value (voice (3), 0.61f), 0.61f);
    EXPECT_FLOAT_EQ (value (nullptr, -0.2f), -0.2f);
    EXPECT_FLOAT_EQ (vis->get_value (3), 0.61f);
    // The call without a voice was recorded in slot 24, after the slots that belong to voices, and
    // left slot 3 untouched.
    EXPECT_FLOAT_EQ (vis->get_value (24), -0.2f);
    EXPECT_TRUE (vis->is_slot_shown (24));
    EXPECT_FALSE (vis->is_slot_shown (3));   // no source yet

    Synth synth;
    for (auto& v : rig.voices)
        synth.voices.add (&v);
    StripOwner owner (synth);
    chain->attach_mod_src (&owner);
    rig.voices[1].active = Voice::playing;
    rig.voices[2].active = Voice::released;
    struct Case { bool mono; int mono_voice; std::array<bool, 4> shown; };
    // In poly mode both the playing and the released voice are shown. In mono mode only mono_voice
    // can be, and only if it is active: voice 0 was not started, so the last case shows no voice
    // slot.
    const Case cases[] = {
        { false, -1, { false, true, true, false } },
        { true, 2, { false, false, true, false } },
        { true, 0, { false, false, false, false } },
    };
    for (const auto& c : cases)
    {
        synth.mono = c.mono;
        synth.mono_voice = c.mono_voice;
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ (vis->is_slot_shown (slot), c.shown[(size_t) slot]) << c.mono << " " << slot;
        EXPECT_TRUE (vis->is_slot_shown (24));
    }
    // The voices belong to the rig and outlive the local synth, so their states are put back
    // before the test ends.
    rig.voices[1].active = Voice::free;
    rig.voices[2].active = Voice::free;
}

TEST_F (ModStrip, PolarityMayChangeWhileTheAudioThreadReadsIt)
{
    insert<ModSysAmtBlock> ("ModSysAmt_1");
    set ("exp1_ModSysAmt_1_Amt", 2.0f);
    std::atomic<bool> stop { false };
    std::thread editor ([&]
    {
        for (int i = 0; !stop.load(); ++i)
            chain->set_bipolar ((i & 1) != 0);
    });
    for (int i = 0; i < 20000; ++i)
    {
        const float y = chain->process_mod_value (voice (0), 0.4f);
        // Doubling 0.4 gives 0.8, which unipolar keeps and bipolar clamps to 0.5. Any third value
        // would mean that one pass had mixed the two polarities. Exact comparison works because
        // doubling a float loses nothing.
        ASSERT_TRUE (y == 0.5f || y == 0.8f) << y;
    }
    // The editor loop has no other exit, so the flag must be set before the join.
    stop = true;
    editor.join();
}

} // namespace
} // namespace vlmk
