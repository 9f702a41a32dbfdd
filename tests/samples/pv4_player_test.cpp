/*
 * Plays synthetic tones through a phase vocoder player and measures what comes out: frequency and
 * level, the frame size chosen for a transposition, thinning, silence, position mapping and heap
 * use. A Pv4Src holds the analysed layers and reaches the player as a raw pointer, so each test
 * keeps the source alive while it renders. The order of calls is set_sample_rate, then start, then
 * render in blocks that carry on from the previous one.
 */
#include "samples/pv4_player.h"

#include "allocation_guard.h"
#include "tone_frequency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

using test::sine_signal;
using test::tone_frequency;

// Layer 0 a tone, the other layers silent.
std::shared_ptr<Pv4Src> tone_source (double hz, double rate, int n)
{
    juce::Array<juce::Array<float>> layers;
    layers.add (sine_signal (hz, rate, n));
    for (int k = 1; k < 4; ++k)
        layers.add (juce::Array<float> (std::vector<float> ((size_t) n, 0.0f).data(), n));
    return std::make_shared<Pv4Src> (layers);
}

// Renders in blocks of 32 with a shorter last one: 44100 samples are 1378 full blocks and then 4
// samples. The player keeps its state, so a second call continues the same note.
std::vector<float> play (Pv4Player& player, int n, float frequency, float position, std::array<float, 4> g, float thinning = 0.0f)
{
    std::vector<float> out ((size_t) n, 0.0f);
    for (int done = 0; done < n; done += 32)
        player.render (out.data() + done, juce::jmin (32, n - done), thinning, frequency, position, g[0], g[1], g[2], g[3]);
    return out;
}

TEST (Pv4Player, APureToneKeepsItsFrequency)
{
    // The source: 440 Hz, analysed as a sample of pitch 220 Hz at 44.1 kHz,
    // so a note plays the tone at twice the note's frequency.
    const double source_rate = 44100.0;
    const auto src = tone_source (440.0, source_rate, 44100);

    struct Case
    {
        double output_rate;
        float note;
        int octave;
    };
    // The increment also scales with source rate over output rate: the 96 kHz case gives 1000 /
    // 220 × 44100 / 96000 = 2.09 and stays in octave 1, while 880 / 220 = 4 needs octave 2.
    const Case cases[] = {
        { 44100.0, 220.0f, 0 },
        { 44100.0, 150.0f, 0 },
        { 48000.0, 220.0f, 0 },
        { 44100.0, 330.0f, 1 },   // increment 1.5: one octave up through a 512-point FFT
        { 44100.0, 880.0f, 2 },
        { 96000.0, 1000.0f, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        SCOPED_TRACE (c.output_rate);
        Pv4Player player;
        player.set_sample_rate (c.output_rate);
        player.start (src.get(), source_rate, 220.0, 0.0f, c.note, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ (player.get_octave(), c.octave);
        const int n = (int) c.output_rate;
        const auto out = play (player, n, c.note, 0.5f, { 1.0f, 0.0f, 0.0f, 0.0f });
        const double expected = 2.0 * c.note;
        // The first quarter second is left out so that the onset does not disturb the measurement.
        // The tolerance is 0.2 %, or 0.88 Hz at 440 Hz.
        EXPECT_NEAR (tone_frequency (out.data(), n / 4, n, c.output_rate), expected, expected * 0.002);
        // A steady tone, not a burst: the level holds over the whole second.
        double early = 0.0, late = 0.0;
        for (int i = n / 4; i < n / 2; ++i)
            early += out[(size_t) i] * out[(size_t) i];
        for (int i = n / 2; i < 3 * n / 4; ++i)
            late += out[(size_t) i] * out[(size_t) i];
        // Without energy in the first window the ratio below would mean nothing.
        EXPECT_GT (early, 0.0);
        EXPECT_NEAR (late / early, 1.0, 0.05);
    }
}

// The frame is 1024 >> octave and the hop a quarter of it. An increment of 264 / 220 = 1.2 still
// counts as octave 0, and 265 / 220 = 1.205 already moves to octave 1. The octave stops at 6, so
// an increment of 1000 gets the same 16-point frame as 64.
TEST (Pv4Player, OctaveFrameAndHopFollowTheIncrement)
{
    const auto src = tone_source (440.0, 48000.0, 4096);
    struct Case
    {
        float note;
        int octave, frame, hop;
    };
    // Increment = note / 220 at equal rates.
    const Case cases[] = {
        { 220.0f, 0, 1024, 256 }, { 264.0f, 0, 1024, 256 }, { 265.0f, 1, 512, 128 },
        { 600.0f, 2, 256, 64 }, { 220.0f * 33.0f, 5, 32, 8 }, { 220.0f * 64.0f, 6, 16, 4 },
        { 220.0f * 1000.0f, 6, 16, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        Pv4Player player;
        player.set_sample_rate (48000.0);
        player.start (src.get(), 48000.0, 220.0, 0.0f, c.note, 0.0f, 1, 1, 1, 1);
        EXPECT_EQ (player.get_octave(), c.octave);
        EXPECT_EQ (player.get_frame_size(), c.frame);
        EXPECT_EQ (player.get_hop(), c.hop);
        // The far transpositions still render finite audio in bounded time.
        for (float v : play (player, 2048, c.note, 0.0f, { 1, 1, 1, 1 }))
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (Pv4Player, ThinningKeepsTheStrongestBins)
{
    struct Case
    {
        float thinning;
        int kept;
    };
    // A 1024-point frame has 513 bins. Thinning is limited to 0 .. 1, so -1 acts as 0 and 7 as 1,
    // and at least 4 bins remain.
    const Case cases[] = { { 0.0f, 513 }, { 0.25f, 25 }, { 0.45f, 4 }, { 1.0f, 4 }, { -1.0f, 513 }, { 7.0f, 4 } };
    for (const auto& c : cases)
        EXPECT_EQ (Pv4Stft::kept_bins (c.thinning), c.kept) << c.thinning;

    // Two tones; full thinning keeps only the strong one's bins.
    const double rate = 48000.0;
    auto strong = sine_signal (1500.0, rate, 48000, 0.5f);
    const auto weak = sine_signal (6000.0, rate, 48000, 0.01f);
    for (int i = 0; i < strong.size(); ++i)
        strong.getReference (i) += weak[i];
    juce::Array<juce::Array<float>> layers { strong };
    Pv4Src src (layers);
    // The weakest-first order ends with the strong tone's bin.
    EXPECT_EQ (src.bin_order.size(), 513u);
    // Bins are 48000 / 1024 = 46.875 Hz wide, so 1500 Hz falls exactly on bin 32 and the weak 6000
    // Hz tone on bin 128.
    EXPECT_EQ (src.bin_order.back(), 32);

    Pv4Player player;
    player.set_sample_rate (rate);
    // Equal rates and a note equal to the pitch give increment 1, so the strong tone must come out
    // at its own 1500 Hz.
    player.start (&src, rate, 220.0, 1.0f, 220.0f, 0.5f, 1, 0, 0, 0);
    const auto out = play (player, 48000, 220.0f, 0.5f, { 1, 0, 0, 0 }, 1.0f);
    EXPECT_NEAR (tone_frequency (out.data(), 12000, 48000, rate), 1500.0, 3.0);
}

TEST (Pv4Player, SilenceFromZeroGainsAndMissingSources)
{
    const auto src = tone_source (440.0, 48000.0, 48000);
    Pv4Player player;
    player.set_sample_rate (48000.0);
    player.start (src.get(), 48000.0, 220.0, 0.0f, 220.0f, 0.3f, 1, 1, 1, 1);
    play (player, 4096, 220.0f, 0.3f, { 1, 1, 1, 1 });
    // Once the frames already in the ring are read, zero gains are silent.
    const auto out = play (player, 4096, 220.0f, 0.3f, { 0, 0, 0, 0 });
    // The first 2048 samples are skipped because they may still hold frames made with the earlier
    // gains.
    for (int i = 2048; i < 4096; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;

    struct Case
    {
        const Pv4Src* source;
        double rate, pitch;
    };
    // One unusable value per case: no source, a rate of 0, a pitch of 0, a NaN pitch. start must
    // accept them all.
    const Case cases[] = { { nullptr, 48000.0, 220.0 }, { src.get(), 0.0, 220.0 }, { src.get(), 48000.0, 0.0 },
                           { src.get(), 48000.0, std::nan ("") } };
    for (const auto& c : cases)
    {
        Pv4Player silent;
        silent.set_sample_rate (48000.0);
        silent.start (c.source, c.rate, c.pitch, 0.0f, 220.0f, 0.3f, 1, 1, 1, 1);
        // Filled with 1 so that the check fails if render returns early or adds to the buffer
        // instead of overwriting it.
        std::vector<float> buffer (64, 1.0f);
        silent.render (buffer.data(), 64, 0.0f, 220.0f, 0.3f, 1, 1, 1, 1);
        for (float v : buffer)
            ASSERT_EQ (v, 0.0f);
    }
}

TEST (Pv4Player, PositionsAndShortLayers)
{
    // Frames of position: negative positions play the frame of p + 1, above 1 the last.
    const Pv4LayerSrc layer (sine_signal (440.0, 48000.0, 2560).begin(), 2560);
    // 2560 samples at a hop of 256 give 10 frames. The sine array was a temporary that is gone by
    // now, so everything needed later has to be taken from it in the constructor.
    ASSERT_EQ (layer.frames, 10);
    struct Case
    {
        float position;
        int frame;
    };
    // Position 0.5 is 0.5 × 9 = 4.5, cut to frame 4. frame_of itself maps -0.5 to frame 0; the
    // wrap to p + 1 is seen through the two players below.
    const Case cases[] = { { 0.0f, 0 }, { 0.5f, 4 }, { 1.0f, 9 }, { 3.0f, 9 }, { -0.5f, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (layer.frame_of (c.position), c.frame) << c.position;

    // A layer shorter than one hop has one frame whose phase advance is the identity.
    const Pv4LayerSrc tiny (sine_signal (440.0, 48000.0, 100).begin(), 100);
    ASSERT_EQ (tiny.frames, 1);
    // A single frame has no neighbour to take a phase difference from, so each bin turns by
    // nothing: 1 + 0i.
    for (const auto& a : tiny.advance)
    {
        ASSERT_NEAR (a.real(), 1.0f, 1e-6f);
        ASSERT_NEAR (a.imag(), 0.0f, 1e-6f);
    }
    // Even an empty layer has one frame, which leaves frame 0 as a valid index.
    const Pv4LayerSrc none (nullptr, 0);
    EXPECT_EQ (none.frames, 1);

    // -0.25 scans the same frame as 0.75.
    auto src = tone_source (440.0, 48000.0, 48000);
    Pv4Player a, b;
    a.set_sample_rate (48000.0);
    b.set_sample_rate (48000.0);
    a.start (src.get(), 48000.0, 220.0, 0.0f, 220.0f, -0.25f, 1, 1, 1, 1);
    b.start (src.get(), 48000.0, 220.0, 0.0f, 220.0f, 0.75f, 1, 1, 1, 1);
    EXPECT_EQ (play (a, 2048, 220.0f, -0.25f, { 1, 1, 1, 1 }), play (b, 2048, 220.0f, 0.75f, { 1, 1, 1, 1 }));
}

TEST (Pv4Player, PlayingDoesNotAllocate)
{
    const auto src = tone_source (440.0, 48000.0, 48000);
    Pv4Player player;
    player.set_sample_rate (48000.0);
    std::vector<float> out (512);
    // Source, player and buffer exist before the guard, so only start and render are counted. The
    // three notes also restart a sounding player at different frame sizes.
    test::AllocationGuard guard;
    for (float note : { 220.0f, 2000.0f, 20000.0f })
    {
        player.start (src.get(), 48000.0, 220.0, 0.2f, note, 0.4f, 1, 1, 1, 1);
        for (int i = 0; i < 16; ++i)
            player.render (out.data(), 32, 0.2f, note, 0.4f, 1, 0.5f, 0.2f, 0);
    }
    // Counting ends before the checks, which may allocate themselves.
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}

} // namespace
} // namespace vlmk
