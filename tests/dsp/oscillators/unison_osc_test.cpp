#include "spectrum.h"

#include "dsp/oscillators/unison_osc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;
constexpr int sub = 32;

double midi_hz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

// `samples` of the bank in sub-blocks, as the block renders it.
test::Stereo render_bank (UnisonOscBank& bank, int samples)
{
    test::Stereo out { std::vector<float> ((size_t) samples, 0.0f), std::vector<float> ((size_t) samples, 0.0f) };
    for (int start = 0; start < samples; start += sub)
        bank.render (out.left.data() + start, out.right.data() + start, std::min (sub, samples - start));
    return out;
}

std::vector<float> render_osc (UnisonOsc& osc, int samples)
{
    std::vector<float> out ((size_t) samples, 0.0f);
    for (int start = 0; start < samples; start += sub)
        osc.render (out.data() + start, std::min (sub, samples - start));
    return out;
}

// Holds the rate's table set while a test makes bank after bank, which
// would otherwise build it anew each time.
struct SharedTables
{
    SharedTables() { tables.acquire (rate); }
    WaveTablesRef tables;
};

void set_up (UnisonOscBank& bank, int mode, float hz, int voices)
{
    bank.set_sample_rate (rate);
    bank.set_mode (mode, true);
    bank.restart_phases (false);
    bank.set_frequency (hz);
    bank.set_voice_count (voices);
    bank.set_shape (0.0f);
}

// A saw summed from every harmonic up to the rate, as a table without a band
// limit would hold it: the positive control for the alias measurement.
std::vector<float> naive_saw (double hz, int samples)
{
    std::vector<float> out ((size_t) samples);
    double phase = 0.0;
    for (auto& x : out)
    {
        x = (float) (0.125 * (phase < 0.5 ? 2.0 * phase : 2.0 * phase - 2.0));
        phase += hz / rate;
        phase -= std::floor (phase);
    }
    return out;
}

// The table reads' images of the high harmonics stay 100 dB under the
// wave; nothing but the window's own side lobes (-92 dB) shows between the
// harmonics, also for a narrow pulse, which has the strongest high harmonics
// (dB under the fundamental).
constexpr double alias_floor_db = -90.0;

TEST (UnisonOsc, TableWavesCarryNoAliasAcrossTheNoteRange)
{
    const SharedTables shared;
    struct Case { const char* name; int mode; float shape; };
    const Case cases[] = {
        { "saw", UnisonOsc::saw, 0.0f },
        { "square", UnisonOsc::pulse, 0.0f },
        { "narrow pulse", UnisonOsc::pulse, 0.8f },
        { "triangle", UnisonOsc::triangle, 0.0f },
    };
    const int order = 15;
    for (const auto& c : cases)
    {
        for (double note = 24.0; note <= 120.0; note += 3.7)   // integer notes and notes between them
        {
            const double hz = midi_hz (note);
            UnisonOscBank bank;
        set_up (bank, c.mode, (float) hz, 1);
            bank.set_shape (c.shape);
            render_bank (bank, 4096);   // the ramps settle
            const auto out = render_bank (bank, 1 << order);
            const auto spectrum = test::measure_spectrum (out.left, order, rate);
            EXPECT_LT (test::worst_inharmonic_db (spectrum, hz, 6), alias_floor_db) << c.name << " note " << note;
        }
    }

    // The measurement sees the aliases of a saw without a band limit.
    const double hz = midi_hz (96.37);
    const auto spectrum = test::measure_spectrum (naive_saw (hz, 1 << order), order, rate);
    EXPECT_GT (test::worst_inharmonic_db (spectrum, hz, 6), -40.0);
}

TEST (UnisonOsc, SineIsPure)
{
    // Frequencies on FFT bins, so the window leaks nothing beyond its main lobe.
    const int order = 15;
    const double bin = rate / (1 << order);
    for (const double target : { 27.5, 261.63, 1000.0, 4186.0, 15000.0 })
    {
        const double hz = std::round (target / bin) * bin;
        UnisonOscBank bank;
        set_up (bank, UnisonOsc::sine, (float) hz, 1);
        const auto out = render_bank (bank, 1 << order);
        EXPECT_NEAR (test::amplitude_at (out.left, rate, hz), 0.25, 0.25 * 0.01) << hz;
        const auto spectrum = test::measure_spectrum (out.left, order, rate);
        const double fundamental = spectrum.peak_near (hz, 4);
        double worst = -400.0;
        for (int b = 0; b < (int) spectrum.magnitude.size(); ++b)
            if (std::abs (b - spectrum.bin_of (hz)) > 4)
                worst = std::max (worst, spectrum.db (b, fundamental));
        EXPECT_LT (worst, -100.0) << hz;
    }
}

TEST (UnisonOsc, UnisonVoicesSitWhereTheLayoutPutsThem)
{
    // Sine voices, measured: partial frequencies (Hz) and amplitudes per side.
    struct Partial { double hz, left, right; };
    struct Case { int voices; float detune, spread; bool octaves; std::vector<Partial> partials; };
    const double f = 440.0;
    const Case cases[] = {
        // One pair: both sides at f, gain 0.25.
        { 1, 1.0f, 1.0f, true, { { f, 0.25, 0.25 } } },
        // Four voices over f ± 5 Hz; full spread puts 0 and 2 left, 1 and 3 right.
        { 4, 1.0f, 1.0f, false, { { f - 5, 0.25, 0 }, { f - 5.0 / 3, 0, 0.25 }, { f + 5.0 / 3, 0.25, 0 }, { f + 5, 0, 0.25 } } },
        // Half spread: 3:1 towards each voice's side, 1/n of the level.
        { 4, 0.6f, 0.5f, false, { { f - 3, 0.1875, 0.0625 }, { f - 1, 0.0625, 0.1875 }, { f + 1, 0.1875, 0.0625 }, { f + 3, 0.0625, 0.1875 } } },
        // Three voices in octaves: up, down, and the last centred in the base octave.
        { 3, 0.4f, 1.0f, true, { { 2 * (f - 2), 1.0 / 3, 0 }, { 0.5 * f, 0, 1.0 / 3 }, { f + 2, 1.0 / 6, 1.0 / 6 } } },
        // Five voices in octaves: +1, -1, -2, +2 and the base.
        { 5, 1.0f, 0.0f, true, { { 2 * (f - 5), 0.1, 0.1 }, { 0.5 * (f - 2.5), 0.1, 0.1 }, { 0.25 * f, 0.1, 0.1 },
                                 { 4 * (f + 2.5), 0.1, 0.1 }, { f + 5, 0.1, 0.1 } } },
        // The spread in Hz does not grow with pitch.
        { 2, 1.0f, 0.0f, false, { { f - 5, 0.25, 0.25 }, { f + 5, 0.25, 0.25 } } },
    };
    const int order = 17;   // 0.37 Hz bins
    for (const auto& c : cases)
    {
        UnisonOscBank bank;
        set_up (bank, UnisonOsc::sine, (float) f, c.voices);
        bank.set_detune (c.detune);
        bank.set_spread (c.spread);
        bank.set_octave_unison (c.octaves);
        const auto out = render_bank (bank, 1 << order);
        for (const auto* side : { &out.left, &out.right })
        {
            const bool is_left = side == &out.left;
            const auto found = test::find_partials (test::measure_spectrum (*side, order, rate), 40.0);
            size_t expected_count = 0;
            for (const auto& p : c.partials)
            {
                const double amplitude = is_left ? p.left : p.right;
                EXPECT_NEAR (test::amplitude_at (*side, rate, p.hz), amplitude, 0.003)
                    << c.voices << " voices, " << p.hz << " Hz, " << (is_left ? "left" : "right");
                if (amplitude == 0.0)
                    continue;
                ++expected_count;
                const auto nearest = *std::min_element (found.begin(), found.end(), [&] (double a, double b)
                                                        { return std::abs (a - p.hz) < std::abs (b - p.hz); });
                EXPECT_NEAR (nearest, p.hz, 0.05) << c.voices << " voices";
            }
            EXPECT_EQ (found.size(), expected_count) << c.voices << " voices, " << (is_left ? "left" : "right");
        }
    }
}

TEST (UnisonOsc, OnePairGivesIdenticalSidesOfASawAtAnEighth)
{
    // The sides of one pair are the same in every wave, the noise included.
    for (int mode = 0; mode <= 4; ++mode)
    {
        UnisonOscBank bank;
        set_up (bank, mode, 330.0f, 1);
        bank.set_shape (0.3f);
        const auto out = render_bank (bank, 4096);
        EXPECT_EQ (out.left, out.right) << mode;
        EXPECT_GT (*std::max_element (out.left.begin(), out.left.end()), 0.01f) << mode;
    }

    const double hz = 220.0;
    UnisonOscBank bank;
    set_up (bank, UnisonOsc::saw, (float) hz, 1);
    const auto out = render_bank (bank, 1 << 15);
    // A saw of peak 0.125 has the fundamental 0.125 · 2/π.
    EXPECT_NEAR (test::amplitude_at (out.left, rate, hz), 0.125 * 2.0 / M_PI, 1e-3);
    EXPECT_NEAR (test::amplitude_at (out.left, rate, 2 * hz), 0.125 / M_PI, 1e-3);
}

TEST (UnisonOsc, SubBlocksOfAnyLengthReadTheTablesAtTheirPhases)
{
    // One pair at rest, from phase 0, in sub-blocks of every kind of length:
    // sample i of a sub-block reads the wave at frac (phase + i · increment)
    // and the next sub-block starts at frac (phase + n · increment).
    const float hz = 330.0f;
    const float shape = 0.3f;
    const float half_width = (0.5f - 0.49998999f * shape) * 0.5f;
    for (const int mode : { UnisonOsc::saw, UnisonOsc::pulse, UnisonOsc::sine, UnisonOsc::triangle })
    {
        UnisonOscBank bank;
        set_up (bank, mode, hz, 1);
        bank.set_shape (mode == UnisonOsc::pulse ? shape : 0.0f);   // sine and triangle unbent
        const auto& tables = *bank.get_oscillator (0).get_tables();
        const int band = band_index (hz);
        const auto wave_at = [&] (float x)
        {
            switch (mode)
            {
                case UnisonOsc::saw: return read_wave_table (tables.rising_saw (band), x) * 0.5f;
                case UnisonOsc::sine: return read_wave_table (tables.sine(), x);
                case UnisonOsc::triangle: return read_wave_table (tables.triangle (band), x);
                default: break;
            }
            float a = x + half_width;
            a = a > 1.0f ? a - 1.0f : a;
            float b = x - half_width;
            b = b < 0.0f ? b + 1.0f : b;
            return (read_wave_table (tables.rising_saw (band), a) - read_wave_table (tables.rising_saw (band), b)) * 0.5f;
        };
        const float increment = 1.0f / ((1.0f / hz) * (float) rate);
        float phase = 0.0f;
        for (const int n : { 32, 5, 32, 3, 1, 32, 17, 4, 31, 32 })
        {
            std::vector<float> left ((size_t) n, 0.0f), right ((size_t) n, 0.0f);
            bank.render (left.data(), right.data(), n);
            for (int i = 0; i < n; ++i)
            {
                const float x = phase + (float) i * increment;
                const float expected = 0.0f + wave_at (x - std::floor (x)) * 0.25f;
                ASSERT_EQ (left[(size_t) i], expected) << mode << " n " << n << " at " << i;
                ASSERT_EQ (right[(size_t) i], expected) << mode << " n " << n << " at " << i;
            }
            const float next = phase + (float) n * increment;
            phase = next - std::floor (next);
        }
    }
}

TEST (UnisonOsc, WritingOverTheBuffersGivesWhatAddingIntoClearedOnesGives)
{
    const SharedTables shared;
    // render_over against render into cleared buffers, bit for bit (zeros'
    // signs too): every wave, pair count, a full spread (gains of 0), a
    // frequency that gives nothing, and sub-blocks of several lengths.
    for (int mode = 0; mode <= 4; ++mode)
    {
        for (const int voices : { 0, 1, 3, 5 })
        {
            for (const float hz : { 330.0f, 30000.0f, std::numeric_limits<float>::quiet_NaN() })
            {
                UnisonOscBank adding, writing;
                for (auto* bank : { &adding, &writing })
                {
                    set_up (*bank, mode, hz, voices);
                    bank->set_detune (0.7f);
                    bank->set_spread (1.0f);
                    bank->set_shape (0.4f);
                }
                for (const int n : { 32, 7, 1, 32, 13, 4 })
                {
                    std::vector<float> add_left ((size_t) n, 0.0f), add_right ((size_t) n, 0.0f);
                    std::vector<float> over_left ((size_t) n, 123.0f), over_right ((size_t) n, -7.0f);
                    adding.render (add_left.data(), add_right.data(), n);
                    writing.render_over (over_left.data(), over_right.data(), n);
                    EXPECT_EQ (std::memcmp (add_left.data(), over_left.data(), sizeof (float) * (size_t) n), 0)
                        << mode << " " << voices << " " << hz << " n " << n;
                    EXPECT_EQ (std::memcmp (add_right.data(), over_right.data(), sizeof (float) * (size_t) n), 0)
                        << mode << " " << voices << " " << hz << " n " << n;
                }
            }
        }
    }
}

TEST (UnisonOsc, TheBankSumsWhatItsVoicesOwnPairsGive)
{
    // The bank against one oscillator per voice, each adding its pair at the
    // layout's frequency and gains in voice order, bit for bit: every wave
    // but the noise, 1 to 5 voices, a voice that gives nothing (a sine above
    // 0.49 of the rate), shape changes that move the pulse width and bend the
    // phase and then settle, and sub-blocks of several lengths.
    struct Case { int mode; int voices; float hz; bool octaves; };
    const Case cases[] = {
        { UnisonOsc::saw, 1, 330.0f, false }, { UnisonOsc::saw, 3, 330.0f, false }, { UnisonOsc::saw, 5, 55.0f, true },
        { UnisonOsc::pulse, 1, 330.0f, false }, { UnisonOsc::pulse, 2, 2.0f, false }, { UnisonOsc::pulse, 4, 1000.0f, true },
        { UnisonOsc::sine, 3, 330.0f, false }, { UnisonOsc::sine, 3, 12000.0f, true },
        { UnisonOsc::triangle, 5, 440.0f, true }, { UnisonOsc::triangle, 2, 3000.0f, false },
    };
    const int lengths[] = { 32, 7, 32, 1, 4, 32, 17, 32, 32 };
    for (const auto& c : cases)
    {
        UnisonOscBank bank;
        set_up (bank, c.mode, c.hz, c.voices);
        bank.set_detune (0.8f);
        bank.set_spread (0.6f);
        bank.set_octave_unison (c.octaves);
        std::vector<UnisonOsc> voices ((size_t) c.voices);
        for (auto& osc : voices)
        {
            osc.set_sample_rate (rate);
            osc.set_mode (c.mode);
            osc.set_shape (0.0f);
            osc.reset_phase (0.0f);
        }
        for (int block = 0; block < 200; ++block)
        {
            // Moved at 10, settled well before 100, back at 100.
            if (block == 10 || block == 100)
            {
                const float shape = block == 10 ? 0.3f : 0.0f;
                bank.set_shape (shape);
                for (auto& osc : voices)
                    osc.set_shape (shape);
            }
            const int n = lengths[block % (int) std::size (lengths)];
            std::vector<float> left ((size_t) n, 0.0f), right ((size_t) n, 0.0f);
            std::vector<float> expected_left ((size_t) n, 0.0f), expected_right ((size_t) n, 0.0f);
            bank.render (left.data(), right.data(), n);
            for (int k = 0; k < c.voices; ++k)
            {
                const auto voice = bank.layout (k);
                voices[(size_t) k].set_frequency (voice.hz);
                voices[(size_t) k].render_pair (expected_left.data(), expected_right.data(), voice.gain_left, voice.gain_right, n);
            }
            ASSERT_EQ (std::memcmp (left.data(), expected_left.data(), sizeof (float) * (size_t) n), 0)
                << c.mode << " " << c.voices << " " << c.hz << " block " << block;
            ASSERT_EQ (std::memcmp (right.data(), expected_right.data(), sizeof (float) * (size_t) n), 0)
                << c.mode << " " << c.voices << " " << c.hz << " block " << block;
            for (int k = 0; k < c.voices; ++k)
            {
                ASSERT_EQ (bank.get_oscillator (2 * k).get_phase(), voices[(size_t) k].get_phase()) << k;
                ASSERT_EQ (bank.get_oscillator (2 * k + 1).get_phase(), voices[(size_t) k].get_phase()) << k;
            }
        }
    }
}

TEST (UnisonOsc, PhaseWrapsBothWaysAndBrokenInputsStaySilentOrBounded)
{
    const SharedTables shared;
    // A negative frequency plays the mirrored wave at |f|.
    for (const int mode : { UnisonOsc::saw, UnisonOsc::sine, UnisonOsc::triangle })
    {
        UnisonOscBank bank;
        set_up (bank, mode, -300.0f, 1);
        const auto out = render_bank (bank, 1 << 15);
        const auto spectrum = test::measure_spectrum (out.left, 15, rate);
        EXPECT_NEAR (test::find_partials (spectrum, 3.0).front(), 300.0, 0.1) << mode;
    }

    // Detune below 0 Hz, zero, huge and broken frequencies: every sample finite
    // and inside the tables' range, the phase inside [0, 1].
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int mode = 0; mode <= 4; ++mode)
    {
        for (const float hz : { 2.0f, 0.0f, -0.0f, -1e-30f, -23999.0f, 1e9f, -1e30f, nan, inf, -inf })
        {
            UnisonOscBank bank;
        set_up (bank, mode, hz, 5);
            bank.set_detune (1.0f);
            bank.set_shape (0.5f);
            const auto out = render_bank (bank, 2048);
            for (const auto* side : { &out.left, &out.right })
                for (const float x : *side)
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 2.0f) << mode << " " << hz;
            for (int i = 0; i < UnisonOscBank::num_oscillators; ++i)
            {
                const float phase = bank.get_oscillator (i).get_phase();
                ASSERT_TRUE (phase >= 0.0f && phase <= 1.0f) << mode << " " << hz << " " << phase;
            }
            if (! std::isfinite (hz))
            {
                EXPECT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float x) { return x == 0.0f; })) << mode;
            }
        }
    }

    // Without a valid rate the oscillators hold no tables and add nothing.
    for (const double bad : { -1.0, 0.0, std::nan (""), 1e12 })
    {
        UnisonOscBank bank;
        bank.set_sample_rate (bad);
        bank.set_mode (UnisonOsc::saw, true);
        bank.set_frequency (440.0f);
        bank.set_voice_count (1);
        const auto out = render_bank (bank, 64);
        EXPECT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float x) { return x == 0.0f; })) << bad;
        EXPECT_EQ (bank.get_oscillator (0).get_tables(), nullptr);
    }
}

TEST (UnisonOsc, PulseWidthFollowsTheShape)
{
    // A low pulse: the time spent high is 1 - w with w = 0.5 - 0.49999 · shape,
    // and the wave carries no DC.
    struct Case { float shape; double high_fraction; };
    for (const auto& c : { Case { 0.0f, 0.5 }, Case { 0.6f, 0.8 }, Case { 0.9f, 0.95 } })
    {
        UnisonOsc osc;
        osc.set_sample_rate (rate);
        osc.set_mode (UnisonOsc::pulse);
        osc.set_shape (c.shape);
        osc.set_frequency (100.0f);   // 480 samples per cycle
        osc.reset_phase (0.0f);
        const auto out = render_osc (osc, 48000);
        const double w = 0.5 - 0.49999 * c.shape;
        int high = 0;
        double sum = 0.0;
        for (const float x : out)
        {
            high += x > (w - 0.5) ? 1 : 0;
            sum += x;
        }
        EXPECT_NEAR ((double) high / (double) out.size(), c.high_fraction, 0.005) << c.shape;
        EXPECT_NEAR (sum / (double) out.size(), 0.0, 1e-3) << c.shape;
        // High around phase 0, low around phase 0.5.
        EXPECT_NEAR (out[4800], w, 0.03) << c.shape;
        EXPECT_NEAR (out[4800 + 240], w - 1.0, 0.03) << c.shape;
    }
}

TEST (UnisonOsc, PhaseBendOfSineAndTriangle)
{
    auto render_of = [] (int mode, float hz, float shape)
    {
        UnisonOsc osc;
        osc.set_sample_rate (rate);
        osc.set_mode (mode);
        osc.set_shape (shape);
        osc.set_frequency (hz);
        osc.reset_phase (0.0f);
        return render_osc (osc, 1 << 14);
    };
    // A bent sine gains harmonics at low pitch; above 10 kHz the bend has faded out.
    const auto straight = render_of (UnisonOsc::sine, 1000.0f, 0.0f);
    const auto bent = render_of (UnisonOsc::sine, 1000.0f, 1.0f);
    EXPECT_LT (test::amplitude_at (straight, rate, 2000.0), 1e-5);
    EXPECT_GT (test::amplitude_at (bent, rate, 2000.0), 0.1);
    EXPECT_EQ (render_of (UnisonOsc::sine, 12000.0f, 1.0f), render_of (UnisonOsc::sine, 12000.0f, 0.0f));
    // A sine above 0.49 of the rate adds nothing.
    const auto high = render_of (UnisonOsc::sine, 0.4901f * (float) rate, 0.0f);
    EXPECT_TRUE (std::all_of (high.begin(), high.end(), [] (float x) { return x == 0.0f; }));
    // The bent triangle (exponent 2^-2.5) gains even harmonics.
    EXPECT_LT (test::amplitude_at (render_of (UnisonOsc::triangle, 200.0f, 0.0f), rate, 400.0), 1e-4);
    EXPECT_GT (test::amplitude_at (render_of (UnisonOsc::triangle, 200.0f, 1.0f), rate, 400.0), 0.05);
}

TEST (UnisonOsc, NoiseHoldsItsValueForTheShapedTime)
{
    struct Case { float shape; float hz; int hold; };
    for (const auto& c : { Case { 0.0f, 100.0f, 1 }, Case { 1.0f, 100.0f, 240 }, Case { 0.5f, 1000.0f, 6 } })
    {
        UnisonOsc osc;
        osc.set_sample_rate (rate);
        osc.set_mode (UnisonOsc::noise);
        osc.set_shape (c.shape);
        osc.set_frequency (c.hz);
        osc.reset_phase (0.0f);
        const auto out = render_osc (osc, 48000);   // 32-sample calls: holds cross them
        std::vector<int> runs;
        int run = 1;
        for (size_t i = 1; i < out.size(); ++i)
        {
            if (out[i] == out[i - 1])
                ++run;
            else
            {
                runs.push_back (run);
                run = 1;
            }
        }
        ASSERT_GT (runs.size(), 10u);
        for (size_t r = 1; r < runs.size(); ++r)   // the first run starts mid-hold
            ASSERT_NEAR (runs[r], c.hold, c.hold > 1 ? 1 : 0) << c.shape << " " << c.hz;
        if (c.hold == 1)
        {
            double energy = 0.0;
            for (const float x : out)
                energy += (double) x * x;
            EXPECT_NEAR (std::sqrt (energy / (double) out.size()), 0.1, 0.003);   // standard deviation 0.1
        }
    }

    // After a long stretch of holds under one sample, a longer hold starts
    // at once: the countdown has not drifted below zero meanwhile.
    {
        UnisonOsc osc;
        osc.set_sample_rate (rate);
        osc.set_mode (UnisonOsc::noise);
        osc.set_frequency (100.0f);
        osc.reset_phase (0.0f);
        osc.set_shape (0.0f);
        render_osc (osc, 100000);
        osc.set_shape (1.0f);
        const auto out = render_osc (osc, 960);
        int changes = 0;
        for (size_t i = 1; i < out.size(); ++i)
            changes += out[i] != out[i - 1] ? 1 : 0;
        EXPECT_LE (changes, 4);
    }

    // The same start phase restarts the same sequence (after the one value
    // the distribution may keep from before); another phase does not.
    auto draws = [] (float start, UnisonOsc& osc)
    {
        osc.reset_phase (start);
        return render_osc (osc, 256);
    };
    UnisonOsc osc;
    osc.set_sample_rate (rate);
    osc.set_mode (UnisonOsc::noise);
    osc.set_shape (0.0f);
    osc.set_frequency (440.0f);
    const auto first = draws (0.25f, osc);
    const auto again = draws (0.25f, osc);
    const auto other = draws (0.5f, osc);
    EXPECT_TRUE (std::equal (first.begin() + 2, first.end(), again.begin() + 2));
    EXPECT_FALSE (std::equal (first.begin() + 2, first.end(), other.begin() + 2));
}

// The noise is mt19937 seeded with trunc (phase · 3.7248238e9) at the note
// start, fed through a normal distribution (mean 0, deviation 0.1): also
// when the note starts on another wave and the noise comes in later, and in
// a bank, where each voice's pair draws from its left oscillator's seed.
TEST (UnisonOsc, NoiseDrawsTheSequenceSeededAtTheNoteStart)
{
    auto reference = [] (float start, int count, float gain)
    {
        std::mt19937 engine ((std::uint32_t) (std::uint64_t) (std::int64_t) (start * 3.7248238e9f));
        std::normal_distribution<float> normal { 0.0f, 0.1f };
        std::vector<float> out;
        for (int i = 0; i < count; ++i)
            out.push_back (normal (engine) * gain);
        return out;
    };
    struct Case { float start; int saw_samples_first; };
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.25f, 0 }, Case { 0.9999999f, 0 }, Case { 0.25f, 100 },
                           Case { 0.6f, 32 } })
    {
        SCOPED_TRACE (testing::Message() << c.start << " " << c.saw_samples_first);
        UnisonOsc osc;
        osc.set_sample_rate (rate);
        osc.set_frequency (440.0f);
        osc.set_shape (0.0f);   // a new value every sample
        osc.set_mode (c.saw_samples_first > 0 ? UnisonOsc::saw : UnisonOsc::noise);
        osc.reset_phase (c.start);
        render_osc (osc, c.saw_samples_first);
        osc.set_mode (UnisonOsc::noise);
        const auto out = render_osc (osc, 200);
        const auto expected = reference (c.start, 200, 1.0f);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], expected[i]) << i;
    }

    // Five voices from random start phases: voice k's left side holds its
    // own seed's draws times its gain (1 + 0) / 5 · 0.5 without spread.
    UnisonOscBank bank;
    set_up (bank, UnisonOsc::noise, 440.0f, 5);
    bank.set_detune (0.0f);
    bank.restart_phases (true);
    std::vector<float> starts;
    for (int k = 0; k < UnisonOscBank::max_voices; ++k)
        starts.push_back (bank.get_oscillator (2 * k).get_phase());
    const auto out = render_bank (bank, 64);
    std::vector<double> expected (64, 0.0);
    for (const float start : starts)
    {
        const auto draws = reference (start, 64, 0.1f);
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] += draws[i];
    }
    for (size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_NEAR (out.left[i], expected[i], 1e-6) << i;
        ASSERT_NEAR (out.right[i], expected[i], 1e-6) << i;
    }
}

TEST (UnisonOsc, NoiseVoicesTakeTheirSideGains)
{
    // Two noise voices, full spread: voice 0 only left, voice 1 only right,
    // each at its own hold time, and each side's held value is the draw
    // times that side's gain (1 + 1) / 2 · 0.5.
    UnisonOscBank bank;
    set_up (bank, UnisonOsc::noise, 1000.0f, 2);
    bank.set_detune (100.0f);   // voices at 500 and 1500 Hz
    bank.set_spread (1.0f);
    bank.set_shape (1.0f);
    const auto out = render_bank (bank, 4800);
    auto hold_of = [] (const std::vector<float>& x)
    {
        int changes = 0;
        for (size_t i = 1; i < x.size(); ++i)
            changes += x[i] != x[i - 1] ? 1 : 0;
        return (double) x.size() / changes;
    };
    EXPECT_NEAR (hold_of (out.left), 48000.0 / 500.0 * 0.5, 1.0);
    EXPECT_NEAR (hold_of (out.right), 48000.0 / 1500.0 * 0.5, 1.0);
    double energy = 0.0;
    for (const float x : out.left)
        energy += (double) x * x;
    EXPECT_NEAR (std::sqrt (energy / (double) out.left.size()), 0.1 * 0.5, 0.01);
}

TEST (UnisonOsc, RandomStartPhasesDifferAndStayBelowOne)
{
    UnisonOscBank bank;
    bank.set_sample_rate (rate);
    bank.restart_phases (true);
    for (int k = 0; k < UnisonOscBank::max_voices; ++k)
    {
        const float phase = bank.get_oscillator (2 * k).get_phase();
        EXPECT_EQ (phase, bank.get_oscillator (2 * k + 1).get_phase());
        EXPECT_TRUE (phase >= 0.0f && phase < 1.0f);
        if (k > 0)
        {
            EXPECT_NE (phase, bank.get_oscillator (0).get_phase());
        }
    }
    bank.restart_phases (false);
    for (int i = 0; i < UnisonOscBank::num_oscillators; ++i)
        EXPECT_EQ (bank.get_oscillator (i).get_phase(), 0.0f);
}

} // namespace
} // namespace vlmk
