/*
 * Tests two envelope modulation sources against a closed-form envelope: ModSrcADSR, which runs an
 * envelope of its own for each voice, and ModSrcMainADSR, which drives the amplitude envelope
 * inside the voice. A note goes through note_started, then pairs of before_voice_block and
 * after_voice_block, then note_stopped and voice_ended. For the main envelope the voice has to
 * advance between the two calls of a pair, and the tests do that by hand. Levels are multiplied by
 * an amount parameter, and before_block and after_block bracket the span in which parameters are
 * read just once.
 */
#include "modulation/mod_src_adsr.h"

#include "allocation_guard.h"
#include "core/linkable.h"
#include "mod_src_test_synth.h"
#include "params/float_value.h"
#include "params/param_spec.h"
#include "core/ids.h"
#include "modulation/mod_strip_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace vlmk;

constexpr double rate = 48000.0;
constexpr int block = 32;

// The envelope's closed form, in double precision: from note on, the attack
// y(k) = (1 + ra)(1 - ca^k) up to 1, then the decay
// y = (S - rd) + (1 - S + rd) cd^j down to S; after note off at level y0 the
// release y = -rd + (y0 + rd) cr^j down to 0. c = exp(-ln((1 + r) / r) / L).
struct ClosedForm
{
    // The times are in seconds and the sustain is a level in 0..1. The ratios ra and rd say how
    // far past its goal a segment aims, which lets it arrive in finite time; both must be above 0.
    double attack_s, decay_s, sustain, release_s, ra, rd;

    static double coef (double seconds, double ratio)
    {
        const double samples = seconds * rate;
        // Chosen so that c^L = r / (1 + r), which makes (1 + r)(1 - c^L) exactly 1 after L
        // samples. With 0.01 s and r = 0.3, L is 480 and c^480 is 0.231. A time of zero gives 0, a
        // segment that is over in one step.
        return samples > 0.0 ? std::exp (-std::log ((1.0 + ratio) / ratio) / samples) : 0.0;
    }

    int attack_end() const
    {
        // The first k with (1 + ra)(1 - ca^k) >= 1.
        return (int) std::ceil (std::log (1.0 - 1.0 / (1.0 + ra)) / std::log (coef (attack_s, ra)));
    }

    double held (int k) const
    {
        // At k = ka the decay formula gives (S - rd) + (1 - S + rd) = 1, so it joins the attack at
        // its peak.
        const int ka = attack_end();
        if (k < ka)
            return (1.0 + ra) * (1.0 - std::pow (coef (attack_s, ra), k));
        const double d = (sustain - rd) + (1.0 - sustain + rd) * std::pow (coef (decay_s, rd), k - ka);
        // The curve aims at S - rd, so without the max it would sink below the sustain.
        return std::max (d, sustain);
    }

    double released (double y0, int j) const
    {
        // Starts from the level at note off, whatever it was. The aim is -rd, so the curve crosses
        // 0 after a finite time and is held there.
        return std::max (0.0, -rd + (y0 + rd) * std::pow (coef (release_s, rd), j));
    }
};

class ModSrcAdsrTest : public ::testing::Test
{
protected:
    ModSrcAdsrTest()
    {
        // Set before a test adds a source, and equal to the rate used by the closed form, so both
        // count samples of the same length.
        t.synth.sample_rate = rate;
    }

    // Sets the parameters of an envelope; returns the values the source reads.
    ClosedForm set_params (const juce::String& prefix, const juce::String& amount_key, float amount)
    {
        const std::pair<const char*, float> values[] = { { "A", 0.01f }, { "D", 0.05f }, { "S", 0.5f }, { "R", 0.1f },
                                                          { "ratio_a", 0.3f }, { "ratio_dr", 0.01f } };
        for (const auto& [key, v] : values)
            t.param (prefix + key)->set_value (v);
        // The amount has its own key because the numbered envelopes call it adsr_amt and the main
        // one amt. It is not part of the returned form.
        t.param (prefix + amount_key)->set_value (amount);
        // The form is filled with what the parameters give back, not with the numbers written
        // above, so any rounding in a parameter affects the expected curve and the source alike.
        auto read = [&] (const char* key) { return (double) t.param (prefix + key)->get_modulated_value_for (nullptr); };
        return { read ("A"), read ("D"), read ("S"), read ("R"), read ("ratio_a"), read ("ratio_dr") };
    }

    // What the voice does at note start.
    void start (IModSrc& src, int voice, int note = 60)
    {
        t.play (voice, note);
        src.note_started (&t.voice (voice));
        // This pair is one block of 10 samples. It moves the envelope of a ModSrcADSR on by 10,
        // but not that of a ModSrcMainADSR, which waits for the voice to advance.
        src.before_voice_block (&t.voice (voice), 10);
        src.after_voice_block (&t.voice (voice), 10);
    }

    std::shared_ptr<ModSrcADSR> make_adsr()
    {
        auto src = std::dynamic_pointer_cast<ModSrcADSR> (t.add (t.registry.create_default_tree ("ADSR")));
        // EXPECT is used because ASSERT returns without a value and cannot be used in a function
        // that returns one.
        EXPECT_NE (src, nullptr);
        return src;
    }

    test::ModSrcTestSynth t;
};

TEST_F (ModSrcAdsrTest, NumberedSourcesReadTheirOwnParameters)
{
    auto first = make_adsr();
    auto second = make_adsr();
    // The index follows the order in which the sources were added, and it becomes the two digits
    // in the parameter names: 2 gives "z01_ADSR_02_".
    ASSERT_EQ (second->get_src_index(), 2);
    const auto& p = second->get_params();
    EXPECT_EQ (p.attack, t.param ("z01_ADSR_02_A"));
    EXPECT_EQ (p.decay, t.param ("z01_ADSR_02_D"));
    EXPECT_EQ (p.sustain, t.param ("z01_ADSR_02_S"));
    EXPECT_EQ (p.release, t.param ("z01_ADSR_02_R"));
    EXPECT_EQ (p.ratio_a, t.param ("z01_ADSR_02_ratio_a"));
    EXPECT_EQ (p.ratio_dr, t.param ("z01_ADSR_02_ratio_dr"));
    EXPECT_EQ (p.amt, t.param ("z01_ADSR_02_adsr_amt"));
    EXPECT_TRUE (p.complete());
    EXPECT_EQ (first->get_params().attack, t.param ("z01_ADSR_01_A"));

    auto main_src = std::dynamic_pointer_cast<ModSrcMainADSR> (t.add (t.registry.create_default_tree ("MAIN_ADSR")));
    ASSERT_NE (main_src, nullptr);
    EXPECT_EQ (main_src->get_params().amt, t.param ("z00_main_adsr_amt"));
    EXPECT_EQ (main_src->get_params().ratio_dr, t.param ("z00_main_adsr_ratio_dr"));

    for (auto* src : { (IModSrc*) first.get(), (IModSrc*) main_src.get() })
    {
        EXPECT_FALSE (src->is_bipolar());
        EXPECT_TRUE (src->get_param_ids().isEmpty());
    }
    EXPECT_EQ (first->get_type_name(), "ADSR");
    EXPECT_EQ (main_src->get_type_name(), "MAIN_ADSR");
    EXPECT_EQ (first->get_display_kind(), "ADSR 1");
    EXPECT_EQ (main_src->get_display_kind(), "MAIN ADSR");
}

TEST_F (ModSrcAdsrTest, EnvelopeFollowsItsClosedForm)
{
    auto src = make_adsr();
    const float amount = 0.8f;
    const auto form = set_params ("z01_ADSR_01_", "adsr_amt", amount);
    const double amt = t.param ("z01_ADSR_01_adsr_amt")->get_modulated_value_for (nullptr);
    Voice* v = &t.voice (1);

    start (*src, 1);
    // The start sequence has advanced the envelope by 10 samples.
    EXPECT_NEAR (src->get_stored_level (1), form.held (10), 1e-5);
    EXPECT_NEAR (src->get_value (v), amt * form.held (10), 1e-5);

    // Counts samples since note on, and so begins at the 10 that start has already run. The attack
    // takes about 480 samples and the decay about 2050 more, so the loop ends well into the
    // sustain.
    int k = 10;
    double max_error = 0.0;
    while (k < 4000)
    {
        src->before_voice_block (v, block);
        src->after_voice_block (v, block);
        k += block;
        max_error = std::max (max_error, std::abs (src->get_stored_level (1) - form.held (k)));
    }
    EXPECT_LT (max_error, 1e-4);
    EXPECT_NEAR (src->get_stored_level (1), 0.5, 1e-6);   // sustain

    // The release is measured from the level actually reached, so a small error in the sustain
    // does not add to the release error.
    const double y0 = src->get_stored_level (1);
    src->note_stopped (v);
    max_error = 0.0;
    // From 0.5 the release reaches 0 near sample 4090. The loop goes on to 8000, which also shows
    // that the level stays at 0 afterwards.
    for (int j = block; j <= 8000; j += block)
    {
        src->before_voice_block (v, block);
        src->after_voice_block (v, block);
        max_error = std::max (max_error, std::abs (src->get_stored_level (1) - form.released (y0, j)));
    }
    EXPECT_LT (max_error, 1e-4);
    EXPECT_EQ (src->get_stored_level (1), 0.0f);

    // Voice end leaves the stored level; a retrigger continues from the level.
    start (*src, 1);
    const float before = src->get_stored_level (1);
    src->voice_ended (v);
    EXPECT_EQ (src->get_stored_level (1), before);
    src->note_started (v);
    // Four blocks are 128 samples, still inside the attack of 480. The level is rising, so a
    // retrigger that dropped it to 0 would show in the next check.
    for (int i = 0; i < 4; ++i)
    {
        src->before_voice_block (v, block);
        src->after_voice_block (v, block);
    }
    const float level = src->get_stored_level (1);
    src->note_retriggered (v);
    EXPECT_EQ (src->get_stored_level (1), level);
    src->before_voice_block (v, block);
    src->after_voice_block (v, block);
    EXPECT_GT (src->get_stored_level (1), level);
}

TEST_F (ModSrcAdsrTest, ValueIsAmountTimesLevelAndMonoValueTheLargest)
{
    auto src = make_adsr();
    set_params ("z01_ADSR_01_", "adsr_amt", 0.5f);
    const float amt = t.param ("z01_ADSR_01_adsr_amt")->get_modulated_value_for (nullptr);
    EXPECT_EQ (src->get_mono_value(), 0.0f);   // nothing plays

    start (*src, 0);
    start (*src, 2);
    for (int i = 0; i < 3; ++i)   // voice 2 runs ahead
    {
        src->before_voice_block (&t.voice (2), block);
        src->after_voice_block (&t.voice (2), block);
    }
    const float l0 = src->get_stored_level (0), l2 = src->get_stored_level (2);
    // The levels must differ, or the checks below could not tell the largest level from that of
    // some particular voice. Voice 2 is at 106 samples and voice 0 at 10, both in the attack.
    ASSERT_GT (l2, l0);
    EXPECT_FLOAT_EQ (src->get_value (&t.voice (0)), amt * l0);
    EXPECT_FLOAT_EQ (src->get_value (&t.voice (2)), amt * l2);
    EXPECT_FLOAT_EQ (src->get_mono_value(), amt * l2);
    EXPECT_FLOAT_EQ (src->get_display_value(), amt * l2);
    // With no voice given, the source answers with its mono value.
    EXPECT_FLOAT_EQ (src->get_value (nullptr), amt * l2);

    // Mono mode with a phrase voice: every voice reads the phrase voice's level.
    t.synth.mono = true;
    // Voice 0 has the lower level, so a source that still took the largest would give amt * l2 and
    // fail.
    t.synth.phrase_voice = 0;
    EXPECT_FLOAT_EQ (src->get_value (&t.voice (2)), amt * l0);
    EXPECT_FLOAT_EQ (src->get_mono_value(), amt * l0);
    t.synth.phrase_voice = -1;   // the phrase voice ended
    EXPECT_FLOAT_EQ (src->get_value (&t.voice (2)), amt * l2);
    EXPECT_FLOAT_EQ (src->get_mono_value(), amt * l2);
    t.synth.phrase_voice = 17;   // beyond the voices: reads 0
    EXPECT_EQ (src->get_value (&t.voice (2)), 0.0f);
}

// A block reads the parameters once, as they were at its start: an edit
// from the editor in mid-block shows from the next block on, in the values,
// the mono value and the envelope's own times. Outside a block reads are live.
TEST_F (ModSrcAdsrTest, ABlockReadsItsParametersOnceAndEditsShowFromTheNext)
{
    struct Case
    {
        const char* name;
        bool main_envelope;
    };
    for (const auto& c : { Case { "ADSR", false }, Case { "MAIN_ADSR", true } })
    {
        SCOPED_TRACE (c.name);
        auto src = t.add (t.registry.create_default_tree (c.name));
        ASSERT_NE (src, nullptr);
        const juce::String prefix = c.main_envelope ? "z00_main_adsr_" : "z01_ADSR_01_";
        const juce::String amount_key = c.main_envelope ? "amt" : "adsr_amt";
        set_params (prefix, amount_key, 0.5f);
        // Reads the parameter anew on each call, so its result changes with every edit; first
        // keeps the amount from before the edit.
        auto amount = [&] { return t.param (prefix + amount_key)->get_modulated_value_for (nullptr); };
        Voice* v = &t.voice (2);
        // The rate and the advance calls below matter for the main envelope, which lives in the
        // voice. Both kinds can then share one loop.
        v->amp_envelope.sample_rate = rate;
        start (*src, 2);
        // The envelope reaches its sustain (0.5).
        for (int i = 0; i < 200; ++i)
        {
            src->before_voice_block (v, block);
            v->amp_envelope.advance (block);
            src->after_voice_block (v, block);
        }
        const float level = 0.5f;
        const float first = amount();

        // From here to after_block the source keeps the parameter values it found at this call.
        src->before_block (block);
        const float mono = src->get_mono_value();
        EXPECT_FLOAT_EQ (mono, first * level);
        t.param (prefix + amount_key)->set_value (0.25f);   // the editor, in mid-block
        t.param (prefix + "S")->set_value (0.9f);
        src->before_voice_block (v, block);
        v->amp_envelope.advance (block);
        // Uses the old amount and the old sustain: the envelope has run a block since the edit and
        // must still be at 0.5.
        EXPECT_FLOAT_EQ (src->get_value (v), first * level);
        EXPECT_EQ (src->get_display_value(), mono);
        src->after_voice_block (v, block);
        src->after_block (block);

        // The next block takes both edits.
        src->before_block (block);
        src->before_voice_block (v, block);
        v->amp_envelope.advance (block);
        src->after_voice_block (v, block);
        // A held envelope takes the new sustain at once and does not glide there, so a single
        // block of 32 samples is enough.
        EXPECT_FLOAT_EQ (src->get_value (v), amount() * 0.9f);   // held at the new sustain
        EXPECT_NEAR (src->get_mono_value(), src->get_value (v), 1e-6);
        src->after_block (block);

        // Outside a block an edit shows at once.
        const float before = src->get_value (v);
        t.param (prefix + amount_key)->set_value (0.75f);
        // The amount went from 0.25 to 0.75, hence the factor 3. The main envelope is left out
        // because its get_value gives the value stored after the last voice block, with the old
        // amount already multiplied in.
        if (! c.main_envelope)
        {
            EXPECT_FLOAT_EQ (src->get_value (v), before * 3.0f);
        }
        t.synth.provider->remove_mod_src (src->get_name());
    }
}

TEST_F (ModSrcAdsrTest, MainEnvelopeDrivesTheVoicesAmplitudeEnvelope)
{
    auto src = std::dynamic_pointer_cast<ModSrcMainADSR> (t.add (t.registry.create_default_tree ("MAIN_ADSR")));
    ASSERT_NE (src, nullptr);
    const auto form = set_params ("z00_main_adsr_", "amt", 0.75f);
    const float amt = t.param ("z00_main_adsr_amt")->get_modulated_value_for (nullptr);
    Voice* v = &t.voice (3);
    v->amp_envelope.sample_rate = rate;   // the synth's job

    start (*src, 3);
    // The block in start did not advance the voice's envelope, so there was no level to store.
    EXPECT_EQ (src->get_stored_value (3), 0.0f);   // the voice has not rendered yet
    EXPECT_EQ (v->amp_envelope.stage, AnalogADSR::stage_attack);

    // Starts at 0 and not at 10, because the envelope moves only through the advance calls in this
    // loop.
    int k = 0;
    for (int i = 0; i < 40; ++i)
    {
        src->before_voice_block (v, block);
        // Has to come between the two calls: after_voice_block stores the level that the voice has
        // just reached. The 40 blocks make 1280 samples, which cover the whole attack and part of
        // the decay.
        v->amp_envelope.advance (block);   // the voice renders
        src->after_voice_block (v, block);
        k += block;
        EXPECT_NEAR (src->get_stored_value (3), amt * form.held (k), 1e-4) << k;
    }
    EXPECT_FLOAT_EQ (src->get_value (v), src->get_stored_value (3));
    EXPECT_FLOAT_EQ (src->get_mono_value(), src->get_stored_value (3));

    src->note_stopped (v);
    EXPECT_EQ (v->amp_envelope.stage, AnalogADSR::stage_release);
    src->voice_ended (v);
    // Unlike the numbered envelope, which keeps its stored level when the voice ends, the main one
    // puts the voice's envelope back to idle at 0.
    EXPECT_EQ (v->amp_envelope.stage, AnalogADSR::stage_idle);
    EXPECT_EQ (v->amp_envelope.output, 0.0);

    t.synth.mono = true;
    t.synth.phrase_voice = 3;
    EXPECT_FLOAT_EQ (src->get_value (&t.voice (0)), src->get_stored_value (3));
}

TEST_F (ModSrcAdsrTest, UnknownOrZeroSampleRateGivesFiniteValues)
{
    for (double r : { -1.0, 0.0 })
    {
        // The synth reports an unknown rate in both passes; r is what reaches the source through
        // set_sample_rate, and the voice's envelope directly.
        t.synth.sample_rate = -1.0;
        auto src = std::make_shared<ModSrcADSR> (t.registry.create_default_tree ("ADSR"), "x", t.synth);
        src->set_sample_rate (r);
        Voice* v = &t.voice (0);
        t.voice (0).amp_envelope.sample_rate = r;
        // Built on an invalid tree and outside the provider, so the main source must also do
        // without a node of its own.
        auto main_src = std::make_shared<ModSrcMainADSR> (juce::ValueTree(), "m", t.synth);
        start (*src, 0);
        start (*main_src, 0);
        for (int i = 0; i < 8; ++i)
        {
            for (IModSrc* s : { (IModSrc*) src.get(), (IModSrc*) main_src.get() })
            {
                s->before_voice_block (v, block);
                s->after_voice_block (v, block);
                const float x = s->get_value (v);
                EXPECT_TRUE (std::isfinite (x));
                EXPECT_GE (x, 0.0f);
                EXPECT_LE (x, 1.0f);
            }
            // The remaining three passes run the numbered envelope in its release, whose
            // coefficient depends on the rate as well.
            if (i == 4)
                src->note_stopped (v);
        }
        // Gives voice 0 back, so the second rate starts on a fresh note.
        t.end (0);
    }
}

TEST_F (ModSrcAdsrTest, RefreshParamsResetsTheSevenInOrderOneGestureEach)
{
    auto src = make_adsr();
    // Moves the parameters away from their defaults first, otherwise the reset would have nothing
    // to show.
    set_params ("z01_ADSR_01_", "adsr_amt", 0.3f);

    // Records the index of the parameter with true for a gesture's start and false for its end, in
    // one list for all seven, so the order between parameters is checked as well.
    struct Journal : Receiver
    {
        std::vector<std::pair<int, bool>> gestures;
    } journal;
    const char* keys[] = { "A", "D", "S", "R", "ratio_a", "ratio_dr", "adsr_amt" };
    for (int i = 0; i < 7; ++i)
        t.param (juce::String ("z01_ADSR_01_") + keys[i])->get_float_value()._on_gesture_changed.connect (
            &journal, [&journal, i] (bool starting) { journal.gestures.emplace_back (i, starting); });

    src->refresh_params();

    std::vector<std::pair<int, bool>> expected;
    for (int i = 0; i < 7; ++i)
    {
        // Each gesture must close before the next opens: (0, true), (0, false), (1, true) and so
        // on, 14 entries in all.
        expected.emplace_back (i, true);
        expected.emplace_back (i, false);
    }
    EXPECT_EQ (journal.gestures, expected);
    for (const char* key : keys)
    {
        const auto id = juce::String ("z01_ADSR_01_") + key;
        // Compared in the 0..1 form, because default01 is a position in the range and not a value
        // in seconds or as a ratio.
        EXPECT_FLOAT_EQ (t.param (id)->get_value01(), get_param_spec (id).default01) << id;
    }
}

TEST_F (ModSrcAdsrTest, AudioThreadCallsAllocateNothing)
{
    auto src = make_adsr();
    auto main_src = t.add (t.registry.create_default_tree ("MAIN_ADSR"));
    Voice* v = &t.voice (4);
    t.play (4, 64);

    // Adding the sources and playing the note come before the guard, as they may allocate. What
    // follows is a voice's whole life, sent through the provider so that its handing on to both
    // sources is measured too.
    test::AllocationGuard guard;
    auto& provider = *t.synth.provider;
    provider.note_started (v);
    provider.before_voice_block (v, 10);
    provider.after_voice_block (v, 10);
    provider.note_retriggered (v);
    provider.before_voice_block (v, block);
    provider.after_voice_block (v, block);
    // The reads are summed and the sum is checked at the end, so their results are used.
    float sum = src->get_value (v) + src->get_mono_value() + src->get_display_value() + main_src->get_value (v)
              + main_src->get_mono_value();
    provider.note_stopped (v);
    provider.voice_ended (v);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}

TEST_F (ModSrcAdsrTest, ParameterNodeSpecs)
{
    // The def column is compared with default01, so it is a position: 0.0 for ratio_a means the
    // low end of its range, 0.0001, and 1.0 for ratio_dr the high end, 100.
    struct Case { const char* id; const char* short_name; const char* name; float min, max, def, centre; };
    for (const auto& c : { Case { "A", "A", "Attack", 0.0f, 10.0f, 0.15f, 0.8f },
                           Case { "D", "D", "Decay", 0.001f, 10.0f, 0.2f, 1.0f },
                           Case { "S", "S", "Sustain", 0.0f, 1.0f, 0.8f, 0.5f },
                           Case { "R", "R", "Release", 0.01f, 20.0f, 0.4f, 1.0f },
                           Case { "ratio_a", "SHAPE A", "Slope A", 0.0001f, 100.0f, 0.0f, 1.0f },
                           Case { "ratio_dr", "SHAPE DR", "Slope DR", 0.001f, 100.0f, 1.0f, 1.0f },
                           Case { "adsr_amt", "AMT", "AMT", 0.0f, 1.0f, 1.0f, 0.5f } })
    {
        const auto spec = get_param_spec (c.id);
        SCOPED_TRACE (c.id);
        EXPECT_EQ (spec.id, c.id);
        EXPECT_EQ (spec.short_name, c.short_name);
        EXPECT_EQ (spec.name, c.name);
        EXPECT_EQ (spec.min, c.min);
        EXPECT_EQ (spec.max, c.max);
        EXPECT_EQ (spec.default01, c.def);
        EXPECT_EQ (spec.centre, c.centre);
        EXPECT_FALSE (spec.is_automatable);
        EXPECT_FALSE (spec.is_host_param);
    }
}

TEST_F (ModSrcAdsrTest, MainAdsrSanitizerAddsTheMissingMainEnvelope)
{
    auto lock = std::make_shared<LockWithCounter>();
    ModStripState strip (mod_strip, lock, nullptr, t.hub);
    MainAdsrSanitizer sanitizer;

    juce::ValueTree tree (mod_strip);
    tree.appendChild (t.registry.create_default_tree ("ADSR"), nullptr);
    sanitizer.sanitize (strip, tree);
    ASSERT_EQ (tree.getNumChildren(), 2);
    // The main envelope goes in front of the sources already there, so the ADSR moves to index 1.
    const auto added = tree.getChild (0);
    EXPECT_TRUE (added.hasType (MAIN_ADSR));
    EXPECT_EQ (get_object_id (added).length(), 32);
    EXPECT_EQ (added.getNumChildren(), 7);
    // The new node needs an id of its own. A plain copy of the registry's default tree would carry
    // the same id into every strip.
    EXPECT_NE (get_object_id (added), get_object_id (t.registry.get_entry ("MAIN_ADSR").default_tree));

    // A ValueTree is a reference to shared data, so a plain assignment would compare the tree with
    // itself. The deep copy shows that a second pass changes nothing once a main envelope is
    // present.
    const auto once = tree.createCopy();
    sanitizer.sanitize (strip, tree);
    EXPECT_TRUE (tree.isEquivalentTo (once));
}

} // namespace
