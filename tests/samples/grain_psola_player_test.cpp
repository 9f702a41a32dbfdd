#include "samples/grain_psola_player.h"

#include "allocation_guard.h"
#include "tone_frequency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

using test::sine_signal;
using test::tone_frequency;

// A grain source whose layer 0 is a tone of exactly `period` samples with a
// mark at every cycle start; layers 1 to 3 silent; every partial-limit level
// the same signals.
struct ToneSource
{
    ToneSource (int period, int n, double rate, juce::Array<int> marks_ = {})
    {
        const double pitch = rate / period;
        tone = std::make_shared<MultiMonoSample> (sine_signal (pitch, rate, n), rate, pitch, 10, false);
        silent = std::make_shared<MultiMonoSample> (juce::Array<float> (std::vector<float> ((size_t) n, 0.0f).data(), n), rate, pitch, 10, false);
        if (marks_.isEmpty())
            for (int m = 0; m < n; m += period)
                marks_.add (m);
        index = std::make_shared<PsolaIndex> (marks_, n);
        juce::Array<juce::Array<float>> layers { sine_signal (pitch, rate, n) };
        pv = std::make_shared<Pv4Src> (layers);
        for (auto& level : view.levels)
            level = { tone.get(), silent.get(), silent.get(), silent.get() };
        view.psola_index = index.get();
        view.pv_source = pv.get();
        view.sample_rate = rate;
        view.base_pitch = pitch;
    }

    std::shared_ptr<MultiMonoSample> tone, silent;
    std::shared_ptr<PsolaIndex> index;
    std::shared_ptr<Pv4Src> pv;
    GrainSourceView view;
};

// Weight position 0.125 gives layer 0 alone full weight.
constexpr float layer0_only = 0.125f;

std::vector<float> play (Grain4PsolaPlayer& player, int n, float frequency, float position = 0.3f)
{
    std::vector<float> out ((size_t) n);
    for (int done = 0; done < n; done += 64)
    {
        player.set_params (position, 0.0f, 0.0f);
        player.render (out.data() + done, juce::jmin (64, n - done), frequency, layer0_only);
    }
    return out;
}

TEST (Grain4PsolaPlayer, GrainFactorLiftsTheMedianPeriod)
{
    struct Case
    {
        float median;
        float factor;
    };
    const Case cases[] = { { 300.0f, 4.0f }, { 800.0f, 1.0f }, { 768.0f, 1.0f }, { 767.0f, 2.0f }, { 1.0f, 1024.0f },
                           { 0.0f, 1.0f }, { -5.0f, 1.0f }, { std::nanf (""), 1.0f }, { INFINITY, 1.0f } };
    for (const auto& c : cases)
        EXPECT_EQ (Grain4PsolaPlayer::grain_factor_for (c.median), c.factor) << c.median;
}

TEST (Grain4PsolaPlayer, GrainModesPlayTheNoteFrequency)
{
    const double rate = 48000.0;
    ToneSource source (200, 48000, rate);   // 240 Hz, marks every 200 samples
    struct Case
    {
        int mode;
        float note;
    };
    const Case cases[] = { { Grain4PsolaPlayer::wave, 240.0f }, { Grain4PsolaPlayer::wave, 330.0f },
                           { Grain4PsolaPlayer::wave, 180.0f }, { Grain4PsolaPlayer::wave, 1000.0f }, { Grain4PsolaPlayer::flat, 300.0f },
                           { Grain4PsolaPlayer::grain, 240.0f }, { Grain4PsolaPlayer::soft, 300.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        SCOPED_TRACE (c.note);
        Grain4PsolaPlayer player;
        player.set_sample_rate (rate);
        player.start (source.view, 0.0f, c.note, 0.3f, 0.0f, layer0_only, c.mode);
        const auto out = play (player, 24000, c.note);
        const double expected = c.note;
        EXPECT_NEAR (tone_frequency (out.data(), 6000, 24000, rate), expected, expected * 0.01);
        double energy = 0.0;
        for (int i = 6000; i < 24000; ++i)
            energy += out[(size_t) i] * out[(size_t) i];
        EXPECT_GT (energy / 18000.0, 1e-3);
    }
}

TEST (Grain4PsolaPlayer, AWrappedPositionScansTheSamePlace)
{
    ToneSource source (200, 48000, 48000.0);
    Grain4PsolaPlayer a, b;
    a.set_sample_rate (48000.0);
    b.set_sample_rate (48000.0);
    a.start (source.view, 0.0f, 300.0f, -0.25f, 0.0f, layer0_only, Grain4PsolaPlayer::wave);
    b.start (source.view, 0.0f, 300.0f, 0.75f, 0.0f, layer0_only, Grain4PsolaPlayer::wave);
    EXPECT_EQ (play (a, 4096, 300.0f, -0.25f), play (b, 4096, 300.0f, 0.75f));
}

TEST (Grain4PsolaPlayer, DegenerateSourcesNeitherHangNorDivideByZero)
{
    struct Case
    {
        const char* what;
        juce::Array<int> marks;
    };
    const Case cases[] = {
        { "one mark: median period 0", { 0 } },
        { "two marks", { 0, 200 } },
        { "no marks", { -1 } },
        { "marks out of order", { 0, 400, 100, 50, 300 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ToneSource source (200, 4800, 48000.0, c.marks[0] == -1 ? juce::Array<int> { 0 } : c.marks);
        if (c.marks[0] == -1)
        {
            source.index = std::make_shared<PsolaIndex> (juce::Array<int>(), 4800);
            source.view.psola_index = source.index.get();
        }
        for (int mode : { 0, 2, 3 })
        {
            Grain4PsolaPlayer player;
            player.set_sample_rate (48000.0);
            player.start (source.view, 0.5f, 240.0f, 0.5f, 0.5f, layer0_only, mode);
            for (float v : play (player, 4096, 240.0f, 0.5f))
                ASSERT_TRUE (std::isfinite (v)) << mode;
        }
    }

    // No source at all, or one with an empty octave set: silence, no reads.
    ToneSource source (200, 4800, 48000.0);
    MultiMonoSample empty_set (nullptr, 0, 48000.0, 240.0, 1, false);
    empty_set.tables.clear();
    GrainSourceView missing, hollow = source.view;
    hollow.levels[3][2] = &empty_set;
    for (const auto* view : { &missing, &hollow })
    {
        Grain4PsolaPlayer player;
        player.set_sample_rate (48000.0);
        player.start (*view, 0.0f, 240.0f, 0.5f, 0.0f, layer0_only, Grain4PsolaPlayer::wave);
        EXPECT_EQ (player.get_table_length(), -1);
        std::vector<float> out (64, 1.0f);
        player.render (out.data(), 64, 240.0f, layer0_only);
        for (float v : out)
            EXPECT_EQ (v, 0.0f);
    }
}

TEST (Grain4PsolaPlayer, GrainListStaysWithinItsCapacity)
{
    // Marks 0, 1, 10001: every grain rises for one table sample and falls for
    // ten thousand, so a new grain starts every other output sample while the old
    // ones are still sounding. The list must stop at its capacity (dropping
    // spawns) instead of growing on the audio thread.
    ToneSource source (200, 20000, 48000.0, { 0, 1, 10001 });
    Grain4PsolaPlayer player;
    player.set_sample_rate (48000.0);
    // Half speed: each grain rises over two output samples.
    player.start (source.view, 0.0f, 120.0f, 0.0f, 0.0f, layer0_only, Grain4PsolaPlayer::wave);
    std::vector<float> out (64);
    test::AllocationGuard guard;
    for (int block = 0; block < 50; ++block)
    {
        player.set_params (0.0f, 0.0f, 0.0f);
        player.render (out.data(), 64, 120.0f, layer0_only);
        ASSERT_LE (player.get_grain_count(), Grain4PsolaPlayer::max_grains);
        for (float v : out)
            ASSERT_TRUE (std::isfinite (v));
    }
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (player.get_grain_count(), Grain4PsolaPlayer::max_grains);
    EXPECT_GT (player.get_dropped_grains(), 0u);
}

TEST (Grain4PsolaPlayer, DiffusionWaitsForItsWarmUpThenFadesIn)
{
    // The same note with the smooth mix at 0 and at 1: the first 50 ms are the
    // DC-blocked grain sum alone in both; after that the mix fades in.
    ToneSource source (200, 48000, 48000.0);
    std::vector<float> outputs[2];
    for (int k = 0; k < 2; ++k)
    {
        Grain4PsolaPlayer player;
        player.set_sample_rate (48000.0);
        player.start (source.view, 0.0f, 240.0f, 0.3f, (float) k, layer0_only, Grain4PsolaPlayer::wave);
        outputs[k].resize (9600);
        for (int done = 0; done < 9600; done += 32)
        {
            player.set_params (0.3f, 0.0f, (float) k);
            player.render (outputs[k].data() + done, 32, 240.0f, layer0_only);
        }
    }
    const int warmup = 2400;
    for (int i = 0; i < warmup; ++i)
        ASSERT_EQ (outputs[0][(size_t) i], outputs[1][(size_t) i]) << i;
    double before = 0.0, after = 0.0;
    for (int i = warmup; i < warmup + 480; ++i)
        before += std::abs (outputs[0][(size_t) i] - outputs[1][(size_t) i]);
    for (int i = 9600 - 480; i < 9600; ++i)
        after += std::abs (outputs[0][(size_t) i] - outputs[1][(size_t) i]);
    // The fade-in lasts 0.5 s: the difference grows from 0 as it goes.
    EXPECT_GT (before, 0.0);
    EXPECT_GT (after, 5.0 * before);
}

// Energy of x[from, to) at frequency f (one DFT bin, double precision).
double energy_at (const std::vector<float>& x, int from, int to, double f, double rate)
{
    double re = 0.0, im = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double a = 2.0 * juce::MathConstants<double>::pi * f * i / rate;
        re += x[(size_t) i] * std::cos (a);
        im -= x[(size_t) i] * std::sin (a);
    }
    return re * re + im * im;
}

TEST (Grain4PsolaPlayer, DiffusionSpreadsTheSoundOverTimeAndKeepsItsEnergy)
{
    // Smooth 0 plays the dry grain sum; smooth 1, once the warm-up and the
    // fade-in are over, plays 0.7 × the diffused sum alone. The note jumps an
    // octave up at `change`: the dry sound moves at once, while the allpass
    // chain (delays of tens of milliseconds) keeps sounding the old note.
    const double rate = 48000.0;
    ToneSource source (200, 48000, rate);
    const int change = 36000, total = change + 3200;   // whole blocks of 32
    std::vector<float> outputs[2];
    for (int k = 0; k < 2; ++k)
    {
        Grain4PsolaPlayer player;
        player.set_sample_rate (rate);
        player.start (source.view, 0.0f, 240.0f, 0.3f, (float) k, layer0_only, Grain4PsolaPlayer::wave);
        outputs[k].resize ((size_t) total);
        for (int done = 0; done < total; done += 32)
        {
            const float note = done < change ? 240.0f : 480.0f;
            player.set_params (0.3f, 0.0f, (float) k);
            player.render (outputs[k].data() + done, 32, note, layer0_only);
        }
        for (float v : outputs[k])
            ASSERT_TRUE (std::isfinite (v));
    }
    const auto& dry = outputs[0];
    const auto& wet = outputs[1];

    // An allpass keeps the power of a steady tone.
    const int settled = 2400 + 24000 + 600;
    double dry_energy = 0.0, wet_energy = 0.0;
    for (int i = settled; i < change; ++i)
    {
        dry_energy += (double) dry[(size_t) i] * dry[(size_t) i];
        wet_energy += (double) wet[(size_t) i] * wet[(size_t) i];
    }
    ASSERT_GT (dry_energy, 0.0);
    EXPECT_NEAR (wet_energy / dry_energy, 0.49, 0.49 * 0.15);

    // Just after the change the dry sound is the new note, the diffused one
    // still mostly the old.
    const int from = change + 300, to = change + 1300;
    EXPECT_LT (energy_at (dry, from, to, 240.0, rate), 0.1 * energy_at (dry, from, to, 480.0, rate));
    EXPECT_GT (energy_at (wet, from, to, 240.0, rate), 4.0 * energy_at (wet, from, to, 480.0, rate));
}

TEST (Grain4PsolaPlayer, PlayingDoesNotAllocate)
{
    ToneSource source (200, 48000, 48000.0);
    Grain4PsolaPlayer player;
    player.set_sample_rate (48000.0);
    std::vector<float> out (256);
    test::AllocationGuard guard;
    for (int mode = 0; mode < 4; ++mode)
        for (float note : { 100.0f, 240.0f, 5000.0f })
        {
            player.start (source.view, 0.4f, note, 0.2f, 0.5f, 0.3f, mode);
            for (int i = 0; i < 8; ++i)
            {
                player.set_params (0.2f + 0.01f * i, 0.4f, 0.5f);
                player.render (out.data(), 256, note, 0.3f);
            }
        }
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}

TEST (Grain4PsolaPlayer, RateSwitchesWithinTheReserveDoNotAllocate)
{
    // The oscillator switches its oversampling at a note start, on the audio
    // thread: the diffusion must find its room already there.
    ToneSource source (200, 48000, 48000.0);
    Grain4PsolaPlayer player;
    player.set_sample_rate (48000.0);
    player.reserve_rate (48000.0 * 16);
    std::vector<float> out (256);
    test::AllocationGuard guard;
    for (double rate : { 384000.0, 48000.0, 768000.0, 96000.0 })
    {
        player.set_sample_rate (rate);
        player.start (source.view, 0.0f, 240.0f, 0.3f, 1.0f, layer0_only, Grain4PsolaPlayer::wave);
        for (int i = 0; i < 8; ++i)
        {
            player.set_params (0.3f, 0.0f, 1.0f);
            player.render (out.data(), 256, 240.0f, layer0_only);
            for (float v : out)
                ASSERT_TRUE (std::isfinite (v));
        }
    }
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}

} // namespace
} // namespace vlmk
