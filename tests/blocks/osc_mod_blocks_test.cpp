/*
 * Plays the carrier, amplitude, ring and orbit modulation blocks in an oscillator strip and
 * compares the output with formulas, with a second strip or with fixed tables. A rendering test
 * inserts a block by its instance id, sets parameters in plain units, starts a note and collects
 * whole sub-blocks of samples; one test leaves out the note on purpose. The strip counts the
 * samples it has consumed and its input is a function of that count, so expected values must be
 * read at the same position. The last two tests render nothing and pin parameter tables, the Ratio
 * menu, instance counts and fresh values.
 */
#include "strip_runner.h"
#include "../dsp/oscillators/osc_test_signals.h"

#include "swing_modulation.h"
#include "blocks/am_block.h"
#include "blocks/fm_block.h"
#include "blocks/orb_mod_block.h"
#include "blocks/rm_block.h"
#include "core/audio_thread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

using test::pi;
constexpr double rate = 48000.0;
// Samples per sub-block, the unit in which the run helpers count: 150 sub-blocks are 4800 samples,
// 0.1 s at `rate`.
constexpr int sub = 32;

// The oscillator strip of voice 1.
struct OscStrip : test::StripRunner
{
    OscStrip() : StripRunner ("osc1", test::block_defs().get_osc_def()) {}
};

// Deriving from the strip lets a TEST_F call insert, set, param and run directly. googletest
// builds a new fixture for each test, so neither blocks nor the sample count carry over.
class OscModBlocksTest : public ::testing::Test, public OscStrip {};

// Three stretches are recorded in a row, 60 sub-blocks on, 40 off and 60 on again. The signal
// checks afterwards work on that one recording of 5120 samples per channel.
TEST (OscModBlocks, EveryBlockRendersModulatedAndSwitchesCleanlyWithoutAllocating)
{
    // iid names the block instance and is part of its parameter ids; mode is the index of the
    // choice to set, or -1 for a block without a Mode parameter.
    struct Case { const char* iid; int mode; std::vector<std::pair<const char*, float>> values; };
    const Case cases[] = {
        { "CarrierMod_1", -1, { { "Amt", 0.7f }, { "Freq", 40.0f }, { "Spread", 0.2f } } },
        { "CarrierMod_2", -1, { { "Amt", 3.0f }, { "Freq", 4.0f }, { "Spread", 0.5f } } },
        { "AmpMod_1", -1, { { "Amt", 0.6f }, { "Ratio", 0.5f }, { "Inharm", 0.1f }, { "Flux", -0.5f } } },
        { "RingMod_1", 0, { { "Amt", 0.8f }, { "Ratio", 1.0f }, { "Flux", 0.3f } } },
        { "RingMod_2", 1, { { "Amt", 1.0f }, { "Ratio", -0.5f }, { "Flux", 0.0f } } },
        { "OrbMod_1", 0, { { "Amt", 0.5f }, { "Ratio", 0.25f }, { "Flux", 0.2f }, { "Inharm", 0.05f } } },
        { "OrbMod_2", 1, { { "Amt", 0.4f }, { "Ratio", -1.0f }, { "Flux", 0.0f }, { "Inharm", 0.0f } } },
        { "OrbMod_1", 2, { { "Amt", 0.8f }, { "Ratio", 2.0f }, { "Flux", -1.0f }, { "Inharm", 0.3f } } },
    };
    for (const auto& c : cases)
    {
        // A strip per case keeps the sample count and the allocation counters of the previous
        // block out of this one.
        OscStrip strip;
        auto& rig = strip.rig;
        auto block = strip.insert (c.iid);
        ASSERT_NE (block, nullptr) << c.iid;
        for (const auto& [leaf, value] : c.values)
            strip.set (c.iid, leaf, value);
        if (c.mode >= 0)
            strip.param (c.iid, "Mode")->set_value ((float) c.mode);
        strip.modulate (*block, 0.3f);
        {
            // The note start runs inside this scope, which closes before the test goes on to
            // change parameters.
            const AudioThread::Scope audio;
            strip.chain->note_started (261.6f);
        }

        std::vector<float> left, right;
        // Room for 60 + 40 + 60 sub-blocks is taken up front, because a vector growing inside
        // guarded_run would itself count as an allocation.
        left.reserve (160 * sub);
        right.reserve (160 * sub);
        // Input position of the first recorded sample: index k of the recording belongs to input
        // sample start + k.
        const int start = strip.samples;
        strip.guarded_run (60, left, right);             // on
        rig.set01 ("osc1_" + juce::String (c.iid) + "_IsOn", 0.0f);
        strip.guarded_run (40, left, right);             // fades out, then passes the input
        rig.set01 ("osc1_" + juce::String (c.iid) + "_IsOn", 1.0f);
        strip.guarded_run (60, left, right);             // fades in from a reset
        EXPECT_EQ (strip.allocations, 0u) << c.iid;
        EXPECT_EQ (strip.frees, 0u) << c.iid;

        // Finite, and no step in the fades beyond what the signals on
        // either side make plus the crossfade's own share.
        auto largest_step = [&] (int from, int to) {
            // The first step measured is from sample `from` to `from + 1`, so a caller who wants
            // the step into a range has to begin one sample before it.
            float worst = 0.0f;
            for (int k = from + 1; k < to; ++k)
                worst = std::fmax (worst, std::fmax (std::abs (left[(size_t) k] - left[(size_t) k - 1]),
                                                     std::abs (right[(size_t) k] - right[(size_t) k - 1])));
            return worst;
        };
        // This has to come before the step checks: std::fmax drops a NaN operand, so largest_step
        // alone would not notice one.
        for (size_t k = 0; k < left.size(); ++k)
        {
            ASSERT_TRUE (std::isfinite (left[k]) && std::isfinite (right[k])) << c.iid << " " << k;
        }
        const float steady = std::fmax (largest_step (0, 60 * sub), largest_step (100 * sub, 160 * sub));
        // The last ten sub-blocks of the off stretch, samples 2880 to 3199, by when the fade has
        // ended and only the input is left.
        const float dry = largest_step (90 * sub, 100 * sub);
        // Both windows begin one sample early, at 1919 and 3199, so that the jump across the
        // switch itself is measured too.
        const float fades = std::fmax (largest_step (60 * sub - 1, 90 * sub), largest_step (100 * sub - 1, 130 * sub));
        EXPECT_LT (fades, std::fmax (steady, dry) * 1.1f + 2.0f / 959.0f) << c.iid << " mode " << c.mode;
        // While off the input passes unchanged.
        EXPECT_EQ (left[95 * sub], strip.input_left (start + 95 * sub)) << c.iid;
    }
}

// The FM block in double: a carrier phase of Freq / R per sample from the
// note start, cos (2 pi (phi + A x [+ S])), the dry weight and the 20 Hz
// high-pass (as the framework designs it, float coefficients).
std::vector<double> fm_reference (const std::function<float (int)>& x, int samples, double a, double hz, double s)
{
    Biquad coefficients;
    coefficients.cutoff = 20.0f;
    coefficients.set_butterworth_highpass (rate);
    test::HighpassRef hp (20.0, rate, true);
    // The dry weight falls from 1 to 0 as A goes from 0 to 1 and stays 0 beyond; the carrier takes
    // the rest at half amplitude. A = 0.5 gives 0.5 x + 0.25 cos, while A = 4 gives 0.5 cos with
    // only the phase swing still growing.
    const double w = std::fmax (1.0 - a, 0.0);
    std::vector<double> y ((size_t) samples);
    for (int k = 0; k < samples; ++k)
    {
        // k + 1 because the carrier advances before it is read: at 4 Hz the first sample already
        // has a phase of 4 / 48000.
        const double phi = (k + 1) * hz / rate;
        // Phase, deviation and spread are all in cycles, so s = 0.5 turns the cosine by half a
        // period and flips its sign. The high-pass carries state, so samples must go through it in
        // order.
        y[(size_t) k] = hp (w * x (k) + 0.5 * (1.0 - w) * std::cos (2 * pi * (phi + a * x (k) + s)));
    }
    return y;
}

TEST_F (OscModBlocksTest, CarrierModulationAgainstItsClosedForm)
{
    // A silent case replaces the fixture's input by zeros for the rest of the test, so it has to
    // stay last.
    struct Case { float amount, hz, spread; bool silent; };
    const Case cases[] = {
        { 0.0f, 4.0f, 0.0f, false },    // the input through the high-pass alone
        { 0.5f, 4.0f, 0.1f, false },
        { 1.0f, 30.0f, 0.0f, false },   // the modulated carrier alone, at half amplitude
        { 4.0f, 2.0f, 0.25f, false },
        { 2.0f, 0.0f, 0.0f, false },    // a standing carrier: waveshaping by the cosine
        { 1.0f, 100.0f, 0.5f, true },   // silence: right is the left carrier inverted
    };
    auto block = insert ("CarrierMod_1");
    for (const auto& c : cases)
    {
        set ("CarrierMod_1", "Amt", c.amount);
        set ("CarrierMod_1", "Freq", c.hz);
        set ("CarrierMod_1", "Spread", c.spread);
        // The reference uses the values the parameters report after being set, so rounding in
        // their range mapping does not count as an error.
        const double a = param ("CarrierMod_1", "Amt")->get_value();
        const double hz = param ("CarrierMod_1", "Freq")->get_value();
        const double s = param ("CarrierMod_1", "Spread")->get_value();
        if (c.silent)
            input_left = input_right = [] (int) { return 0.0f; };
        // The sample count runs on over the cases, so the reference reads the input from the
        // current count onwards. It is computed before run moves that count.
        const auto base_left = input_left, base_right = input_right;
        auto shifted_left = [&] (int k) { return base_left (k + samples); };
        auto shifted_right = [&] (int k) { return base_right (k + samples); };
        const auto ref_left = fm_reference (shifted_left, 4800, a, hz, 0.0);
        const auto ref_right = fm_reference (shifted_right, 4800, a, hz, s);
        {
            const AudioThread::Scope audio;
            chain->note_started (220.0f);   // phase 0, ramps at their targets, filters cleared
        }
        std::vector<float> left, right;
        // 150 sub-blocks give exactly the 4800 samples that the references hold.
        run (150, left, right);
        double worst = 0.0;
        for (size_t k = 0; k < left.size(); ++k)
            worst = std::fmax (worst, std::fmax (std::abs (left[k] - ref_left[k]), std::abs (right[k] - ref_right[k])));
        EXPECT_LT (worst, 3e-3) << c.amount << " " << c.hz << " " << c.spread;
        if (c.silent)
        {
            // With no input and A = 1, left is 0.5 cos (2 pi phi) and a spread of 0.5 makes right
            // its negative. The stride of 97 shares no factor with 32, so the checked samples fall
            // on changing places within the sub-block.
            for (size_t k = 0; k < left.size(); k += 97)
                EXPECT_NEAR (right[k], -left[k], 3e-3) << k;
        }
    }
    // The carrier runs at Freq and not at the note, yet the block still keeps the frequency that
    // note_started passed.
    EXPECT_EQ (std::dynamic_pointer_cast<FMBlock> (block)->get_note_hz(), 220.0f);
}

// At Amt 1 the 1000 Hz input is multiplied by a 440 Hz modulator. That leaves the difference and
// the sum, 560 and 1440 Hz, each at half the product's amplitude, while the 1000 Hz line itself
// has to vanish.
TEST_F (OscModBlocksTest, AmplitudeModulationRingsAtTheNote)
{
    insert ("AmpMod_1");
    set ("AmpMod_1", "Amt", 1.0f);
    input_left = input_right = [] (int k) { return (float) (0.5 * std::sin (2 * pi * 1000.0 * k / rate)); };
    {
        const AudioThread::Scope audio;
        chain->note_started (440.0f);
    }
    std::vector<float> left, right;
    run (1500, left, right);
    // This comes to about 0.4166, so each sideband is expected near 0.2078, give or take 0.0042.
    const double through = 0.5 * 2.0 * std::cos (pi * 1000.0 / (4 * rate)) * 5.0 / 12.0;
    EXPECT_NEAR (test::amplitude_at (left, 560.0, rate, 4800), 0.5 * 0.9975 * through, 0.01 * through);
    EXPECT_NEAR (test::amplitude_at (left, 1440.0, rate, 4800), 0.5 * 0.9975 * through, 0.01 * through);
    EXPECT_LT (test::amplitude_at (left, 1000.0, rate, 4800), 0.01 * through);
}

TEST_F (OscModBlocksTest, RingModulationFollowsTheNoteWithinItsLimits)
{
    auto block = std::dynamic_pointer_cast<RMBlock> (insert ("RingMod_1"));
    // A reference into the block, so later reads see the live state; it holds as long as `block`
    // keeps the object.
    const auto& osc = block->get_modulator().get_oscillator();
    struct Case { float note, ratio, flux; float hz; };
    // Ratio counts octaves and Flux adds a shift in Hz: note x 2^Ratio + 100 Flux^3, kept within
    // 20 and 20000 Hz. The third row asks for 100 / 16, the fourth for 8000 x 4 = 32000, and the
    // last gives 440 - 12.5.
    const Case cases[] = {
        { 440.0f, 0.0f, 0.0f, 440.0f },
        { 440.0f, 0.33333334f, 0.0f, 554.3653f },   // four semitones up
        { 100.0f, -4.0f, 0.0f, 20.0f },             // 6.25 Hz asked
        { 8000.0f, 2.0f, 0.0f, 20000.0f },
        { 440.0f, 0.0f, -0.5f, 427.5f },            // 100 Flux^3 Hz
    };
    std::vector<float> left, right;
    for (const auto& c : cases)
    {
        set ("RingMod_1", "Ratio", c.ratio);
        set ("RingMod_1", "Flux", c.flux);
        {
            const AudioThread::Scope audio;
            chain->note_started (c.note);
        }
        EXPECT_EQ (osc.c, 1.0);   // each note start restarts the cosine
        EXPECT_EQ (osc.s, 0.0);
        run (1, left, right);
        EXPECT_NEAR (osc.f, c.hz, 2e-2) << c.note << " " << c.ratio;
    }

    // A Mode switch acts at the next sub-block, without a reset.
    const double phase_before = std::atan2 (osc.s, osc.c);
    param ("RingMod_1", "Mode")->set_value (1.0f);
    // Setting the parameter does not reach the modulator yet; the change arrives with the next
    // rendered sub-block.
    EXPECT_FALSE (block->get_modulator().bell);
    run (1, left, right);
    EXPECT_TRUE (block->get_modulator().bell);
    // std::atan2 jumps by 2 pi at the half turn, so measured and expected turn are both wrapped to
    // -pi..pi. At 427.5 Hz a sub-block makes 427.5 x 32 / 48000 = 0.285 turns, about 1.79 rad; had
    // the switch restarted the phase, the difference would be near 0.
    const double turned = std::remainder (std::atan2 (osc.s, osc.c) - phase_before, 2 * pi);
    EXPECT_NEAR (turned, std::remainder (2 * pi * osc.f * sub / rate, 2 * pi), 1e-6);
}

TEST_F (OscModBlocksTest, OrbitWithoutCharacterPassesTheShiftedInputInEveryForm)
{
    // Char 0 gives the same output whatever Ratio, Flux, Inharm and Mode say.
    std::vector<float> reference_left, reference_right;
    insert ("OrbMod_1");
    set ("OrbMod_1", "Amt", 0.0f);
    {
        const AudioThread::Scope audio;
        chain->note_started (300.0f);
    }
    run (50, reference_left, reference_right);

    struct Case { int mode; float ratio, flux, inharm; };
    // The last case keeps Mode at its default of 0 and so varies only the other three parameters.
    for (const auto& c : { Case { 1, 1.0f, 0.5f, 0.2f }, Case { 2, -2.0f, -1.0f, 0.3f }, Case { 0, 3.5f, 0.1f, -0.3f } })
    {
        // A new strip for each variant starts at the same input position as the reference did,
        // with the same note, which is what allows a comparison bit for bit.
        OscStrip twin;
        twin.insert ("OrbMod_1");
        twin.set ("OrbMod_1", "Amt", 0.0f);
        twin.set ("OrbMod_1", "Ratio", c.ratio);
        twin.set ("OrbMod_1", "Flux", c.flux);
        twin.set ("OrbMod_1", "Inharm", c.inharm);
        twin.param ("OrbMod_1", "Mode")->set_value ((float) c.mode);
        {
            const AudioThread::Scope audio;
            twin.chain->note_started (300.0f);
        }
        std::vector<float> left, right;
        twin.run (50, left, right);
        EXPECT_EQ (left, reference_left) << c.mode;
        EXPECT_EQ (right, reference_right) << c.mode;
    }
}

TEST_F (OscModBlocksTest, BeforeTheFirstNoteTheModulatorsHaveADefinedFrequency)
{
    // A block may run before any note has set its frequency (a strip edited
    // while nothing plays): it starts from 0 Hz, so the ring and orbit
    // modulators sit at their 20 Hz floor and the output stays finite.
    auto am = std::dynamic_pointer_cast<AMBlock> (insert ("AmpMod_1"));
    auto rm = std::dynamic_pointer_cast<RMBlock> (insert ("RingMod_1"));
    auto orb = std::dynamic_pointer_cast<OrbModBlock> (insert ("OrbMod_1"));
    for (float hz : { am->get_note_hz(), rm->get_note_hz(), orb->get_note_hz() })
        EXPECT_EQ (hz, 0.0f);
    param ("OrbMod_1", "Mode")->set_value (2.0f);
    std::vector<float> left, right;
    // There is no note_started call in this test. 0 Hz times any power of two is still 0, so the
    // 20 Hz below can only come from the lower limit.
    run (20, left, right);
    EXPECT_EQ (rm->get_modulator().get_oscillator().f, 20.0f);
    EXPECT_EQ (orb->get_modulator().get_rotation().f, 20.0f);
    for (size_t k = 0; k < left.size(); ++k)
        ASSERT_TRUE (std::isfinite (left[k]) && std::isfinite (right[k])) << k;
}

TEST (OscModBlockTables, TablesAsTheCatalogueShowsThem)
{
    // min, max and centre are plain units, while default01 is a position from 0 to 1: Ratio's 0.5
    // on -4..4 with centre 0 is a plain 0.
    struct Row { const char* id; const char* short_name; const char* name; float min, max, centre, default01; bool bipolar;
                 const char* unit; int decimals; const char* help; };
    struct Case { juce::Array<ParamDef> defs; std::vector<Row> rows; };
    const Case cases[] = {
        { FMBlock::make_param_defs(),
          { { "Amt", "AMT", "Amt", 0, 10, 1, 0, false, "", -1, "The amount of frequency modulation." },
            { "Freq", "LFO", "Lfo", 0, 1000, 4, 0, false, "Hz", 2, "The frequency of the modulated sine wave." },
            { "Spread", "SPREAD", "Spread", 0, 0.5f, 0.25f, 0, false, "", -1,
              "The spread between the right and the left channel. Can create pretty wild stereo image." } } },
        { AMBlock::make_param_defs(),
          { { "Amt", "AMT", "Amt", 0, 1, 0.5f, 0.5f, false, "", -1, "The amount of the amplitude modulation." },
            { "Ratio", "RATIO", "Ratio", -4, 4, 0, 0.5f, false, "", -1, "The frequency ratio for the amplitude modulation." },
            { "Inharm", "HARM", "Harm", -0.3f, 0.3f, 0, 0.5f, true, "", -1, "Adds inharmonics to the amplitude modulation." },
            { "Flux", "FLUX", "Flux", -1, 1, 0, 0.5f, true, "", -1, "Adds an (absolute) low frequency to the modulator." } } },
        { OrbModBlock::make_param_defs(),
          { { "Amt", "CHAR", "Char", 0, 1, 0.5f, 0.5f, false, "", -1,
              "The character of orbit modulation. Most pronounced in center position." },
            { "Ratio", "RATIO", "Ratio", -4, 4, 0, 0.5f, false, "", -1, "The ratio of the orbit modulation frequency." },
            { "Flux", "FLUX", "Flux", -1, 1, 0, 0.5f, true, "", -1, "The flux parameter adds inharmonics." },
            { "Inharm", "INHRM", "Inharm", -0.3f, 0.3f, 0, 0.5f, true, "", -1, "" },
            { "Mode", "MODE", "Mode", 0, 2, 1, 0, false, "", -1, "The form of the orbit." } } },
        { RMBlock::make_param_defs(),
          { { "Amt", "AMT", "Amt", 0, 1, 0.5f, 0.5f, false, "", -1, "The amount of the ring modulation." },
            { "Ratio", "RATIO", "Ratio", -4, 4, 0, 0.5f, false, "", -1, "The frequency ratio of the ring modulation applied." },
            { "Flux", "FLUX", "Flux", -1, 1, 0, 0.5f, true, "", -1, "The FLUX can add (more) inharmonics." },
            { "Mode", "MODE", "Mode", 0, 1, 0.5f, 0, false, "", -1, "The mode of the ring-modulator." } } },
    };
    for (const auto& c : cases)
    {
        // ASSERT, because the loop indexes the rows by the size of defs and would read past a
        // shorter list.
        ASSERT_EQ (c.defs.size(), (int) c.rows.size());
        for (int i = 0; i < c.defs.size(); ++i)
        {
            const auto& d = c.defs.getReference (i);
            const auto& r = c.rows[(size_t) i];
            EXPECT_EQ (d.id, r.id);
            // Labels may differ from the id: Freq shows as LFO, and the orbit block's Amt as CHAR.
            // Parameter paths are built from the id.
            EXPECT_EQ (d.short_name, r.short_name) << r.id;
            EXPECT_EQ (d.name, r.name) << r.id;
            EXPECT_EQ (d.min, r.min) << r.id;
            EXPECT_EQ (d.max, r.max) << r.id;
            EXPECT_EQ (d.centre, r.centre) << r.id;
            EXPECT_EQ (d.default01, r.default01) << r.id;
            EXPECT_EQ (d.is_bipolar, r.bipolar) << r.id;
            EXPECT_EQ (d.unit, r.unit) << r.id;
            EXPECT_EQ (d.decimals, r.decimals) << r.id;
            EXPECT_EQ (d.help, r.help) << r.id;
            // Mode is the one parameter in these tables that picks from a list, so it must be
            // neither continuous nor automatable.
            const bool choice = juce::String (r.id) == "Mode";
            EXPECT_EQ (d.is_continuous, ! choice) << r.id;
            EXPECT_EQ (d.is_automatable, ! choice) << r.id;
        }
    }
    // Positions 4 and 3 are the Mode rows above. The names stand in the order of the mode index,
    // so ELLIPSE is 2 and BELL is 1.
    EXPECT_EQ (OrbModBlock::make_param_defs()[4].choices, (juce::StringArray { "PARABEL", "CIRCLE", "ELLIPSE" }));
    EXPECT_EQ (RMBlock::make_param_defs()[3].choices, (juce::StringArray { "RING", "BELL" }));

    // The Ratio menu of the AM, ring and orbit blocks.
    const auto& menu = ratio_value_menu();
    ASSERT_EQ (menu.size(), 16u);
    juce::StringArray names;
    for (const auto& [name, value] : menu)
        names.add (name);
    EXPECT_EQ (names.joinIntoString (" "), "1/3 1/2 2/3 1 2 2.5 3 4 -1/3 -1/2 -2/3 -1 -2 -2.5 -3 -4");
    // Entry 10 is the negative of entry 2. In the ring block such a value counts octaves: 2/3
    // raises the modulator by eight semitones, not to two thirds of the note.
    EXPECT_EQ (menu[10].second, -0.6666667f);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (menu[i + 8].second, -menu[i].second);
}

TEST (OscModBlockTables, InstancesPerStripAndFreshPlainValues)
{
    test::BlockRig rig;
    struct Case { const char* strip; const char* type; int count; };
    const Case cases[] = {
        { "osc1", "CarrierMod", 2 }, { "osc1", "OrbMod", 2 }, { "osc1", "AmpMod", 2 }, { "osc1", "RingMod", 2 },
        { "fil", "CarrierMod", 0 }, { "fil", "OrbMod", 3 }, { "fil", "AmpMod", 3 }, { "fil", "RingMod", 3 },
    };
    for (const auto& c : cases)
    {
        // Declared before the chain, which is given a pointer to it, so that the chain is
        // destroyed first.
        BlockStripState strip (c.strip, rig.lock, &rig.undo, nullptr);
        auto def = test::block_defs().find_def (c.strip);
        ASSERT_NE (def, nullptr);
        auto chain = def->make_chain (&strip, &rig.voices[0], &rig);
        EXPECT_EQ (chain->blocks_of_type (c.type).size(), c.count) << c.strip << " " << c.type;
    }

    // The registration itself: FM always two, the others as asked, none for 0.
    BlockChainDef def ("OSC1", "tst", "Tst", true, true);
    // Asking for 5 still yields 2 here, 3 yields 3, and both 0 and -1 yield none, which adds up to
    // the 5 factories expected below.
    def.register_block (BlockType::of<FMBlock>(), 5);
    def.register_block (BlockType::of<AMBlock>(), 3);
    def.register_block (BlockType::of<RMBlock>(), 0);
    def.register_block (BlockType::of<OrbModBlock>(), -1);
    EXPECT_EQ (def.factories.size(), 5u);

    // Plain values of fresh parameters: FM passes its input; the others
    // modulate at half depth around the note.
    struct Fresh { const char* id; float plain; };
    // An FM Amt of 0 leaves the dry weight at 1 and the carrier at 0, so that block changes
    // nothing but what its high-pass removes.
    for (const auto& f : { Fresh { "osc1_CarrierMod_1_Amt", 0.0f }, Fresh { "osc1_CarrierMod_2_Freq", 0.0f },
                           Fresh { "osc1_CarrierMod_1_Spread", 0.0f }, Fresh { "osc1_AmpMod_1_Amt", 0.5f },
                           Fresh { "osc1_AmpMod_2_Ratio", 0.0f }, Fresh { "fil_AmpMod_3_Inharm", 0.0f },
                           Fresh { "osc1_RingMod_1_Mode", 0.0f }, Fresh { "fil_OrbMod_3_Mode", 0.0f },
                           Fresh { "osc1_OrbMod_2_Amt", 0.5f }, Fresh { "osc1_OrbMod_1_Inharm", 0.0f } })
    {
        auto p = rig.param (f.id);
        ASSERT_NE (p, nullptr) << f.id;
        EXPECT_NEAR (p->get_value(), f.plain, 1e-6) << f.id;
    }
}

} // namespace
} // namespace vlmk
