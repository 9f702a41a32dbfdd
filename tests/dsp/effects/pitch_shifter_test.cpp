/*
 * Checks the pitch shifter and its random generator, from fixed expected numbers up to a plain
 * reimplementation compared bit for bit. Two helpers support this: one runs a sine through a
 * shifter, the other works out a filter section's gain from its coefficients. Every shifter is
 * prepared for its rate before mix and pitch are set, and audio then runs in place in blocks of at
 * most 32 samples. The last test rebuilds the grain loop from a snapshot of the starting state, so
 * it must read that state before any audio is processed.
 */
#include "dsp/effects/pitch_shifter.h"
#include "tone_level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace vlmk {
namespace {

using test::tone_level;

std::vector<float> shift_sine (PitchShift& shifter, double rate, double hz, int total)
{
    std::vector<float> out ((size_t) total);
    for (int k = 0; k < total; ++k)
        out[(size_t) k] = (float) (0.5 * std::sin (2.0 * M_PI * hz * k / rate));
    for (int start = 0; start < total; start += 32)
        shifter.process (out.data() + start, out.data() + start, std::min (32, total - start));
    return out;
}

// |H(e^jw)| of a section at `hz`, from its coefficients.
double magnitude (const StereoDelay2::Section& s, double hz, double rate)
{
    // z stands for a delay of one sample, e^(-jw), so b1 and a1 multiply z and b2 and a2 multiply
    // its square. The leading 1 of the denominator means the coefficients are already divided by
    // a0.
    const std::complex<double> z = std::polar (1.0, -2.0 * M_PI * hz / rate);
    return std::abs ((s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z));
}

bool is_stable (const StereoDelay2::Section& s) { return std::abs (s.a2) < 1.0 && std::abs (s.a1) < 1.0 + s.a2; }

// The classic C library sequence from seed 1, and the state's wrap past
// 2^32 checked against 64-bit arithmetic taken modulo 2^32.
TEST (Rand15, ClassicSequenceAndDefinedWrap)
{
    Rand15 rng;
    for (int expected : { 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464 })
        EXPECT_EQ (rng.next(), expected);
    // Picks up from the state after the ten draws above. The 64-bit product stays below 2^50, so
    // only the explicit modulo wraps it.
    std::uint64_t reference = rng.get_state();
    for (int i = 0; i < 100000; ++i)
    {
        reference = (reference * 214013u + 2531011u) % (1ull << 32);
        ASSERT_EQ (rng.next(), (int) ((reference >> 16) & 0x7fff)) << i;
    }
}

TEST (PitchShift, GrainLayoutAndLineSizes)
{
    // A grain lasts a tenth of a second, and each line size is the next power of two above 0.24 *
    // rate. 70000 Hz needs 16800 samples, just past 16384, and so steps up to 32768.
    struct Case { double rate; int grain_length; int line_size; };
    for (const auto& c : { Case { 44100.0, 4410, 16384 }, Case { 48000.0, 4800, 16384 }, Case { 96000.0, 9600, 32768 },
                           Case { 192000.0, 19200, 65536 }, Case { 70000.0, 7000, 32768 } })
    {
        PitchShift shifter;
        shifter.prepare (c.rate);
        EXPECT_EQ (shifter.get_grain_length(), c.grain_length) << c.rate;
        // Big enough for an octave-up grain with the largest jitter.
        EXPECT_EQ (shifter.get_line_size(), c.line_size) << c.rate;
        EXPECT_GE (shifter.get_line_size(), 2 * c.grain_length + (int) (0.04 * c.rate)) << c.rate;
    }
    PitchShift shifter;
    shifter.prepare (44100.0);
    // The grains start an eighth of a grain apart, rounded down: grain 7 starts at 30870 / 8 =
    // 3858.75, hence 3858.
    for (int j = 0; j < PitchShift::grain_count; ++j)
        EXPECT_EQ (shifter.get_grain (j).window_position, 4410 * j / 8) << j;
    EXPECT_EQ (shifter.get_grain (7).window_position, 3858);
}

// Ratio, clamp and the input low-pass's corner (-3 dB), held below Nyquist
// and stable at every rate.
TEST (PitchShift, PitchSetsRatioAndAStableLowpassAtEveryRate)
{
    // Pitch is held within an octave either way, so 20 semitones give ratio 2 and -30 give 0.5.
    // Shifting up divides the 20 kHz corner by the ratio, since an octave up moves 10 kHz to 20
    // kHz; shifting down leaves it alone.
    struct Case { float semitones; float ratio; double corner; };
    const Case cases[] { { 12.0f, 2.0f, 10000.0 }, { -12.0f, 0.5f, 20000.0 }, { 20.0f, 2.0f, 10000.0 },
                         { -30.0f, 0.5f, 20000.0 }, { 0.0f, 1.0f, 20000.0 }, { 7.0f, 1.4983f, 20000.0 / 1.4983 } };
    for (double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& c : cases)
        {
            PitchShift shifter;
            shifter.prepare (rate);
            EXPECT_FALSE (shifter.is_lowpass_active());
            shifter.set_pitch (c.semitones);
            EXPECT_TRUE (shifter.is_lowpass_active());
            EXPECT_NEAR (shifter.get_ratio(), c.ratio, 1e-4f) << c.semitones;
            const auto& lp = shifter.get_lowpass();
            ASSERT_TRUE (is_stable (lp)) << rate << " " << c.semitones;
            EXPECT_NEAR (magnitude (lp, 0.0, rate), 1.0, 1e-9);
            // Corners too close to Nyquist are not measured. At 44100 Hz the limit is 19845, so
            // the 10 kHz corner is checked and the 20 kHz one is not; at 22050 Hz none is.
            if (c.corner < 0.45 * rate)
            {
                EXPECT_NEAR (magnitude (lp, c.corner, rate), std::sqrt (0.5), 1e-3) << rate << " " << c.semitones;
            }
            ASSERT_TRUE (is_stable (shifter.get_highpass())) << rate;
            EXPECT_NEAR (magnitude (shifter.get_highpass(), 10.0, rate), std::sqrt (0.5), 1e-3) << rate;
        }
}

// A sine comes out at the shifted frequency. The grains restart at random
// offsets, so their phases differ and the level is below the gain of 2 that
// aligned grains would have.
TEST (PitchShift, SineComesOutAtTheShiftedFrequency)
{
    struct Case { double rate; float semitones; double factor; };
    for (const auto& c : { Case { 48000.0, 12.0f, 2.0 }, Case { 48000.0, -12.0f, 0.5 }, Case { 48000.0, 0.0f, 1.0 },
                           Case { 44100.0, 12.0f, 2.0 }, Case { 96000.0, 12.0f, 2.0 }, Case { 192000.0, 12.0f, 2.0 } })
    {
        const double hz = 600.0;
        PitchShift shifter;
        shifter.prepare (c.rate);
        shifter.set_mix (1.0f);
        shifter.set_pitch (c.semitones);
        // Skipping the first half second, five grain lengths, lets every grain restart at the new
        // ratio. The second that is measured holds whole cycles of 300, 600 and 1200 Hz.
        const int total = (int) (1.5 * c.rate);
        const auto out = shift_sine (shifter, c.rate, hz, total);
        const int start = (int) (0.5 * c.rate), count = (int) c.rate;
        const double shifted = tone_level (out, start, count, hz * c.factor, c.rate);
        EXPECT_GT (shifted, 0.2) << c.rate << " " << c.semitones;
        EXPECT_LT (shifted, 1.0) << c.rate << " " << c.semitones;
        // Without a shift the input tone is the expected tone, so the octave above is checked
        // instead.
        const double other = c.factor == 1.0 ? 2.0 * hz : hz;
        EXPECT_LT (tone_level (out, start, count, other, c.rate), 0.1 * shifted) << c.rate << " " << c.semitones;
    }
}

// Mix 0 leaves only the filtered input: a mid-band sine at unit gain.
TEST (PitchShift, MixZeroIsTheFilteredInput)
{
    PitchShift shifter;
    shifter.prepare (48000.0);
    shifter.set_mix (0.0f);
    shifter.set_pitch (12.0f);
    const auto out = shift_sine (shifter, 48000.0, 1000.0, 48000);
    EXPECT_NEAR (tone_level (out, 24000, 24000, 1000.0, 48000.0), 0.5, 0.005);
}

// Each shifter draws its grains' offsets from its own generator: running a
// second one in between leaves the first one's output unchanged.
TEST (PitchShift, GeneratorsArePerInstance)
{
    const double rate = 48000.0;
    const auto make = [rate] {
        auto s = std::make_unique<PitchShift>();
        s->prepare (rate);
        s->set_mix (1.0f);
        s->set_pitch (5.0f);
        return s;
    };
    auto alone = make();
    auto first = make();
    auto other = make();
    std::vector<float> a (32), b (32), c (32);
    // 600 blocks are 19200 samples, four grain lengths, so every grain restarts and draws several
    // times. With a shared generator, alone and first would get different draws and part ways.
    for (int block = 0; block < 600; ++block)
    {
        for (int i = 0; i < 32; ++i)
            a[(size_t) i] = b[(size_t) i] = c[(size_t) i] = (float) std::sin (0.05 * (block * 32 + i));
        alone->process (a.data(), a.data(), 32);
        other->process (c.data(), c.data(), 32);
        first->process (b.data(), b.data(), 32);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (a[(size_t) i], b[(size_t) i]) << block << " " << i;
    }
}

// The grains one after another, sample by sample, from a prepared
// shifter's starting state: the shifter's output to the bit, through
// restarts, at several rates, shifts and mixes and blocks of any length.
TEST (PitchShift, EqualsTheGrainByGrainReference)
{
    struct Case
    {
        double rate;
        float semitones, mix;
    };
    const Case cases[] { { 48000.0, 12.0f, 1.0f }, { 44100.0, -12.0f, 0.6f }, { 96000.0, 7.0f, 1.0f }, { 192000.0, -5.0f, 0.3f } };
    const int blocks[] { 32, 1, 17, 32, 9, 31 };
    for (const auto& c : cases)
    {
        PitchShift shifter;
        shifter.prepare (c.rate);
        shifter.set_mix (c.mix);
        shifter.set_pitch (c.semitones);

        const int L = shifter.get_grain_length();
        std::vector<float> window ((size_t) L);
        // A Hann window at half height, zero at both ends, so a grain is silent when its read
        // position jumps.
        for (int k = 0; k < L; ++k)
            window[(size_t) k] = (float) (0.5 * (0.5 - 0.5 * std::cos (2.0 * M_PI * k / (L - 1))));
        // These are copies, each with its prepared increment; a grain takes up the new ratio only
        // when it restarts.
        std::vector<PitchShift::Grain> grains;
        for (int j = 0; j < PitchShift::grain_count; ++j)
            grains.push_back (shifter.get_grain (j));
        const int size = shifter.get_line_size();
        std::vector<float> line ((size_t) size, 0.0f);
        int write = 0;
        auto lowpass = shifter.get_lowpass();
        auto highpass = shifter.get_highpass();
        const bool lowpass_on = shifter.is_lowpass_active();
        const float ratio = shifter.get_ratio();
        // Samples of jitter per random step: the draw modulo 1000 runs from 0 to 999, so the
        // offset stays just under jitter_ms.
        const float jitter = (float) (c.rate / 1000.0) * (float) PitchShift::jitter_ms / 1000.0f;
        Rand15 rng;

        const int total = (int) c.rate * 2;
        std::vector<float> data ((size_t) total), expected ((size_t) total);
        for (int k = 0; k < total; ++k)
            data[(size_t) k] = (float) (0.4 * std::sin (2.0 * M_PI * 330.0 * k / c.rate) + 0.2 * std::sin (0.37 * k));
        for (int k = 0; k < total; ++k)
        {
            // The grains read before this sample enters the line, and draw from the generator in
            // index order. Changing either order breaks the exact match.
            float sum = 0.0f;
            for (auto& g : grains)
            {
                const int w = g.window_position;
                const float p = g.read_position;
                const int whole = (int) p;
                const float a = line[(size_t) (whole & (size - 1))];
                const float b = line[(size_t) ((whole + 1) & (size - 1))];
                const float v = a + (b - a) * (p - (float) whole);
                g.window_position = w + 1;
                g.read_position = p + g.increment;
                if (w + 1 >= L)
                {
                    // Starting L * ratio behind the write index leaves the grain L samples behind
                    // it at the end, plus jitter, so it never overtakes the writing. Adding size
                    // keeps the position positive for the mask: at 48 kHz, ratio 2 and write 0 it
                    // is 16384 - 9600 = 6784 before jitter.
                    g.window_position = 0;
                    g.increment = ratio;
                    g.read_position = (float) (size + write) - (float) L * ratio - jitter * (float) (rng.next() % 1000);
                }
                // Uses w from before the advance, so the grain's last sample still gets its own
                // window value.
                sum += v * (w < L ? window[(size_t) w] : 0.0f);
            }
            float y = data[(size_t) k];
            if (lowpass_on)
                y = lowpass.next (y);
            line[(size_t) write] = y;
            write = (write + 1) & (size - 1);
            expected[(size_t) k] = highpass.next ((1.0f - c.mix) * y + c.mix * sum);
        }
        // The expected output had to be finished first, because this overwrites the input in
        // place.
        for (int at = 0, b = 0; at < total; ++b)
        {
            const int n = std::min (blocks[b % 6], total - at);
            shifter.process (data.data() + at, data.data() + at, n);
            at += n;
        }
        for (int k = 0; k < total; ++k)
            ASSERT_EQ (data[(size_t) k], expected[(size_t) k]) << c.rate << " " << c.semitones << " at " << k;
    }
}

} // namespace
} // namespace vlmk
