/*
 * Runs banks of resonating modes on fixed signals and compares their output, coefficients and mode
 * frequencies with formulas or with a second bank. Most tests follow one path: make a bank,
 * prepare it at 48 kHz, call set_params, then process blocks of 32 samples in place. A bank's
 * ringing carries over from block to block and from one run to the next until reset, and several
 * tests depend on that. The remaining ones cover the stored form, where a value that breaks a rule
 * must give the default bank instead of an error.
 */
#include "dsp/resonator/modal_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;

std::unique_ptr<ModalBank> make_bank (std::vector<float> r, std::vector<float> g, const char* name = "test")
{
    juce::Array<float> ratios (r.data(), (int) r.size()), gains (g.data(), (int) g.size());
    return std::make_unique<ModalBank> (ratios, gains, name);
}

// Works on a copy of the input, because process overwrites its buffer. The parameters are set
// again before each block, as a caller with moving controls would do. The bank keeps its state
// afterwards, so a second run on the same bank continues from the first one's ringing.
std::vector<float> run (ModalBank& bank, const std::vector<float>& input, float pitch, float damping, float fraction = 1.0f)
{
    std::vector<float> out = input;
    for (size_t start = 0; start < out.size(); start += 32)
    {
        const int n = (int) std::min<size_t> (32, out.size() - start);
        bank.set_params (pitch, damping, 0.0f, fraction);
        bank.process (out.data() + start, n);
    }
    return out;
}

// The values lie in [-0.1, 0.1), and the same seed gives the same signal, so two banks can be fed
// identical input. Different seeds keep left and right apart.
std::vector<float> noise (int n, unsigned seed = 1)
{
    juce::Random random ((juce::int64) seed);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = random.nextFloat() * 0.2f - 0.1f;
    return x;
}

// Goes by the length of a, so b must be at least as long. A result of exactly 0.0 is used below as
// the test for sample-for-sample equality.
double max_difference (const std::vector<float>& a, const std::vector<float>& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max (d, (double) std::abs (a[i] - b[i]));
    return d;
}

// |H(e^jw)| of b0 (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2), in double.
double magnitude_at (const ModalBank::Coefficients& c, double hz)
{
    // z1 stands for a delay of one sample at this frequency. The numerator 1 - z2 vanishes at 0 Hz
    // and at half the sample rate, which makes the filter a band-pass.
    const auto z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / rate);
    const auto z2 = z1 * z1;
    return std::abs ((double) c.b0 * (1.0 - z2) / (1.0 + (double) c.a1 * z1 + (double) c.a2 * z2));
}

TEST (ModalBank, DefaultSetIsSixteenDecayingHarmonics)
{
    // The default gains fall by 3 % per mode, and their sum is (1 - 0.97^16) / 0.03 = 12.858213.
    // The output level test further down builds on this sum.
    ModalBank bank;
    ASSERT_EQ (bank.get_num_modes(), 16);
    EXPECT_EQ (bank.get_name(), "OVERTONES");
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_EQ (bank.get_ratios()[k], (float) (k + 1));
        EXPECT_NEAR (bank.get_gains()[k], std::pow (0.97, k), 1e-6);
    }
    EXPECT_NEAR (bank.get_gain_sum(), 12.858213f, 1e-5f);
    EXPECT_NEAR (bank.get_gains()[15], 0.633251f, 1e-6f);
}

TEST (ModalBank, EachModeIsAUnityPeakBandPassAtItsClampedFrequency)
{
    // With no spread a mode sits at pitch times ratio, held between 20 Hz and 0.499 of the rate.
    // So 5 Hz becomes 20 Hz, and 4000 x 16 = 64000 Hz becomes 23952 Hz. The clamped rows end after
    // the frequency check.
    struct Case { float pitch, ratio, damping, expected_hz; bool check_response; };
    const float limit = (float) (rate * 0.499);
    const Case cases[] = {
        { 220.0f, 1.0f, 0.0f, 220.0f, true },
        { 220.0f, 3.0f, 0.5f, 660.0f, true },
        { 1000.0f, 7.5f, 1.0f, 7500.0f, true },
        { 5.0f, 1.0f, 0.3f, 20.0f, false },          // below 20 Hz resonates at 20 Hz
        { 4000.0f, 16.0f, 0.3f, limit, false },      // above the limit resonates at the limit
    };
    for (const auto& c : cases)
    {
        auto bank = make_bank ({ c.ratio, 2.0f }, { 1.0f, 1.0f });
        bank->prepare (rate);
        bank->set_params (c.pitch, c.damping, 0.0f, 1.0f);
        EXPECT_FLOAT_EQ (bank->get_mode_frequency (0), c.expected_hz);
        if (! c.check_response)
            continue;
        const auto coeffs = bank->get_coefficients (0);
        EXPECT_NEAR (magnitude_at (coeffs, c.expected_hz), 1.0, 2e-3) << c.expected_hz;
        // The half-power edge of an analog band-pass of quality q, through
        // the bilinear transform's frequency warping.
        const double q = 2000.0 * (c.damping + 0.1) + 1.0;
        // The edge is worked out on the warped frequency axis, where the analog formula holds, and
        // then mapped back to Hz. For 220 Hz at damping 0, q is 201 and the upper edge comes to
        // about 220.55 Hz, where the response must be 1 / sqrt 2, or -3.01 dB.
        const double w0 = std::tan (juce::MathConstants<double>::pi * c.expected_hz / rate);
        const double w_edge = w0 * (std::sqrt (1.0 + 1.0 / (4.0 * q * q)) + 1.0 / (2.0 * q));
        const double edge_hz = rate / juce::MathConstants<double>::pi * std::atan (w_edge);
        EXPECT_NEAR (20.0 * std::log10 (magnitude_at (coeffs, edge_hz)), -3.0103, 0.2) << c.expected_hz;   // float coefficients
        EXPECT_LT (magnitude_at (coeffs, c.expected_hz * 1.5), 0.01);
    }
}

TEST (ModalBank, SpreadMovesHigherModesFurtherUpToTheTenth)
{
    std::vector<float> ratios, gains;
    for (int k = 1; k <= 12; ++k)
    {
        ratios.push_back ((float) k);
        gains.push_back (1.0f);
    }
    auto bank = make_bank (ratios, gains);
    bank->prepare (rate);
    const float pitch = 200.0f, spread = 30.0f;
    bank->set_params (pitch, 0.5f, spread, 1.0f);
    for (int k = 0; k < 12; ++k)
    {
        // The offset o grows by a tenth of the spread per mode and stays at the full spread from
        // index 10 on. Index 0 does not move. Index 1 has o = 3 and lands at 203 x 2 - 3 = 403 Hz,
        // index 10 has o = 30 and lands at 230 x 11 - 30 = 2500 Hz.
        const double o = std::min (0.1 * k, 1.0) * spread;
        EXPECT_NEAR (bank->get_mode_frequency (k), (pitch + o) * (k + 1) - o, 1e-3) << k;
    }
}

TEST (ModalBank, ModeCountCutsFromTheEndAndTheLastModeNeverSounds)
{
    const auto input = noise (4096);
    // The two banks of a row differ in the ratios of some modes and agree in the rest. If the
    // differing modes are silent, the outputs match; the last row changes a mode that sounds and
    // so proves that the comparison can fail.
    struct Case { float fraction; std::vector<float> a, b; bool same; };
    const Case cases[] = {
        { 1.0f, { 1.0f, 2.0f, 3.0f }, { 1.0f, 2.0f, 5.5f }, true },      // full count: the last mode is silent
        { 0.0f, { 1.0f, 2.0f, 3.0f }, { 1.0f, 4.5f, 5.5f }, true },      // no share: only the first mode
        { 1.0f, { 1.0f, 2.0f, 3.0f }, { 1.0f, 4.5f, 3.0f }, false },     // the second mode does sound
    };
    for (const auto& c : cases)
    {
        auto a = make_bank (c.a, { 1.0f, 0.5f, 0.25f });
        auto b = make_bank (c.b, { 1.0f, 0.5f, 0.25f });
        a->prepare (rate);
        b->prepare (rate);
        const double d = max_difference (run (*a, input, 300.0f, 0.2f, c.fraction), run (*b, input, 300.0f, 0.2f, c.fraction));
        if (c.same)
            EXPECT_LT (d, 1e-6) << c.fraction;
        else
            EXPECT_GT (d, 1e-3) << c.fraction;
    }
}

TEST (ModalBank, OutputIsBoundedAndSilentAfterReset)
{
    ModalBank bank;
    bank.prepare (rate);
    std::vector<float> loud (2048);
    // The sign flips at each sample, at a level 1000 times full scale, and the output must still
    // stay within 1.
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = (i % 2 == 0 ? 1.0f : -1.0f) * 1000.0f;
    for (auto v : run (bank, loud, 260.0f, 1.0f))
    {
        ASSERT_TRUE (std::isfinite (v));
        ASSERT_LE (std::abs (v), 1.0f);
    }
    // At damping 1 the quality is 2201, so a mode at 260 Hz takes about 2.7 s to fade to 1/e. The
    // 1024 samples that follow last 21 ms, so whatever the reset left in the filters would still
    // be heard.
    bank.reset();
    for (auto v : run (bank, std::vector<float> (1024, 0.0f), 260.0f, 1.0f))
        ASSERT_EQ (v, 0.0f);
}

TEST (ModalBank, PreparingTwiceAtTheSameRateChangesNothing)
{
    ModalBank a;
    a.prepare (rate);
    const auto input = noise (1024, 7);
    run (a, input, 330.0f, 0.6f);
    // The copy is taken after the first run, while the filters ring. If the second prepare cleared
    // them, b would start from silence and differ from a, so the order run, copy, prepare matters.
    ModalBank b (a);
    b.prepare (rate);
    EXPECT_EQ (max_difference (run (a, input, 330.0f, 0.6f), run (b, input, 330.0f, 0.6f)), 0.0);
}

TEST (ModalBank, BothChannelsInOneLoopMatchTwoSeparateRuns)
{
    struct Case { int left_modes, right_modes; };
    // The rows cover equal counts, odd counts, two sides of different length, and 40 modes, which
    // is more than the stored form accepts.
    for (const auto& c : { Case { 16, 16 }, Case { 32, 32 }, Case { 3, 3 }, Case { 16, 7 }, Case { 40, 40 } })
    {
        auto make = [] (int modes)
        {
            std::vector<float> r, g;
            for (int k = 0; k < modes; ++k)
            {
                r.push_back (1.0f + 0.77f * (float) k);
                g.push_back (1.0f / (1.0f + (float) k));
            }
            auto bank = make_bank (r, g);
            bank->prepare (rate);
            return bank;
        };
        auto l1 = make (c.left_modes), r1 = make (c.right_modes), l2 = make (c.left_modes), r2 = make (c.right_modes);
        auto left = noise (32 * 40, 11), right = noise (32 * 40, 12);
        auto left2 = left, right2 = right;
        for (size_t start = 0; start < left.size(); start += 32)
        {
            // The first ten blocks run with 0.3 of the modes and the other thirty with the full
            // count, so modes join while others are already ringing.
            const float fraction = start < 320 ? 0.3f : 1.0f;   // the mode count moves too
            // The four banks must see the same settings in the same blocks. The gliding and
            // ringing of a pair can be compared to the bit only if both ways share one history.
            for (auto* b : { l1.get(), r1.get(), l2.get(), r2.get() })
                b->set_params (310.0f, 0.4f, 3.0f, fraction);
            ModalBank::process_pair (*l1, *r1, left.data() + start, right.data() + start, 32);
            l2->process (left2.data() + start, 32);
            r2->process (right2.data() + start, 32);
        }
        EXPECT_EQ (max_difference (left, left2), 0.0) << c.left_modes;
        EXPECT_EQ (max_difference (right, right2), 0.0) << c.right_modes;
    }
}

TEST (ModalBank, OutputLevelFollowsDamping)
{
    // -4.3 dB to +12.7 dB, times the small-gain factor (16 - gain sum for the default set).
    struct Case { float damping; double db; };
    // The level runs linearly in dB with damping, so 0.5 gives the midpoint 4.2 dB. The factor
    // 3.141787 is 16 - 12.858213, which makes the expected gain there 1.6218 x 3.141787 = 5.095.
    // The target is read before a sample has been processed.
    for (const auto& c : { Case { 0.0f, -4.3 }, Case { 1.0f, 12.7 }, Case { 0.5f, 4.2 } })
    {
        ModalBank bank;
        bank.prepare (rate);
        bank.set_params (220.0f, c.damping, 0.0f, 1.0f);
        EXPECT_NEAR (bank.get_output_gain_target(), std::pow (10.0, c.db / 20.0) * 3.141787, 1e-3) << c.damping;
    }
}

// A single mode is the exception to the rule that the last mode is silent. An empty bank must
// write zeros over the buffer, since leaving it alone would let the input through.
TEST (ModalBank, BanksShorterThanTwoModesStayInsideTheirList)
{
    auto one = make_bank ({ 1.0f }, { 1.0f });
    auto none = make_bank ({}, {});
    one->prepare (rate);
    none->prepare (rate);
    const auto input = noise (2048, 3);
    double energy = 0.0;
    for (auto v : run (*one, input, 440.0f, 0.5f))
    {
        ASSERT_TRUE (std::isfinite (v));
        energy += v * v;
    }
    EXPECT_GT (energy, 0.0);    // a single mode sounds at full weight
    for (auto v : run (*none, input, 440.0f, 0.5f))
        ASSERT_EQ (v, 0.0f);
}

TEST (ModalBank, StoredFormRoundTrips)
{
    auto bank = make_bank ({ 1.0f, 2.7182817f, 0.3333333f }, { 1.0f, 0.1234567f, 0.0f }, "Bell 01");
    const auto stored = bank->to_var();
    ASSERT_TRUE (stored.isArray());
    // The layout is tag, mode count, name, then ratio and gain in turn for each mode, so three
    // modes take 3 + 2 x 3 = 9 elements.
    EXPECT_EQ (stored.size(), 9);
    EXPECT_EQ ((int) stored[0], 2678132);
    EXPECT_EQ ((int) stored[1], 3);
    EXPECT_EQ (ModalBank::name_of_var (stored), "Bell 01");
    // Through the binary stream the state and presets are written as.
    juce::MemoryOutputStream out;
    stored.writeToStream (out);
    // The false makes this stream read the memory of out without a copy, so out must live on
    // unchanged until the value has been read.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    const auto back = ModalBank::from_var (juce::var::readFromStream (in));
    EXPECT_EQ (back->get_name(), "Bell 01");
    EXPECT_EQ (back->get_ratios(), bank->get_ratios());
    EXPECT_EQ (back->get_gains(), bank->get_gains());
}

TEST (ModalBank, InvalidStoredSetsGiveTheDefaultBank)
{
    auto good = [] (int n)
    {
        juce::Array<juce::var> a { 2678132, n, "x" };
        for (int k = 0; k < n; ++k)
        {
            a.add (1.0 + k);
            a.add (0.5);
        }
        return a;
    };
    // Changes one element of a valid set of three modes, so that a refusal can be put down to that
    // element. Index 3 is the first ratio, 4 its gain, and 8 the last gain.
    auto with = [&] (int index, juce::var v)
    {
        auto a = good (3);
        a.set (index, v);
        return juce::var (a);
    };
    // Without its last gain the array has 8 elements where a count of 3 requires 9.
    auto shorter = good (3);
    shorter.removeLast();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* what; juce::var value; };
    const Case cases[] = {
        { "void", juce::var() },
        { "string", juce::var ("2678132") },
        { "two elements", juce::var (juce::Array<juce::var> { 2678132, 0 }) },
        { "other tag", with (0, 2678133) },
        { "tag as text", with (0, "2678132") },
        { "length 2n+2", juce::var (shorter) },
        { "name not a string", with (2, 5) },
        { "no modes", juce::var (good (0)) },
        { "one mode", juce::var (good (1)) },
        { "above the most modes", juce::var (good (33)) },
        { "negative count", with (1, -1) },
        { "huge count", with (1, 1 << 30) },
        { "ratio nan", with (3, nan) },
        { "ratio infinite", with (5, inf) },
        { "ratio zero", with (3, 0.0) },
        { "ratio negative", with (7, -2.0) },
        { "ratio too high", with (3, 1.0e6) },
        { "gain above 1", with (4, 1.5) },
        { "gain negative", with (6, -0.1) },
        { "gain nan", with (8, nan) },
        { "gain as text", with (4, "0.5") },
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE (ModalBank::is_valid_var (c.value)) << c.what;
        // The result is used without a null check: from_var has to hand back a bank even for a
        // value it refuses.
        const auto bank = ModalBank::from_var (c.value);
        EXPECT_EQ (bank->get_name(), "OVERTONES") << c.what;
        EXPECT_EQ (bank->get_num_modes(), 16) << c.what;
        EXPECT_EQ (ModalBank::name_of_var (c.value), "OVERTONES") << c.what;
    }
    // The smallest and largest accepted counts, next to the refused 1 and 33 above.
    for (int n : { 2, 32 })
        EXPECT_EQ (ModalBank::from_var (juce::var (good (n)))->get_num_modes(), n);
}

} // namespace
} // namespace vlmk
