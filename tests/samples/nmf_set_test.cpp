/*
 * Exercises the stored form of an NMFSet, a nested juce::var array, in both directions, along with
 * the spectrum and display data derived from a set. Many of the tests write a good set with
 * to_var, replace or add an element and read the result back with from_var. Two outcomes are kept
 * apart: a bad header gives a null pointer, while a bad layer gives a set whose is_valid is false.
 * Grain data is an optional fourteenth element, and faulty pitch marks in it are emptied or
 * trimmed on reading.
 */
#include <gtest/gtest.h>

#include "samples/nmf_set.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vlmk {
namespace {

// Pitch marks are stored as raw little-endian 32-bit words, so the bytes are put in that order on
// a big-endian host too; -1 becomes four 0xff bytes.
juce::var int_block (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
    {
        const auto bits = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (v));
        block.append (&bits, 4);
    }
    return juce::var (std::move (block));
}

// Four header elements (tag, size, partial count, colour) come before three per partial (bin,
// real, imaginary), so one partial makes 7 elements. Nothing is checked here, which lets the tests
// build bad spectra.
juce::var spec_var (int size, std::initializer_list<std::array<double, 3>> partials)
{
    juce::Array<juce::var> v { 72367789, size, static_cast<int> (partials.size()), 0 };
    for (const auto& p : partials)
        v.add (static_cast<int> (p[0]), p[1], p[2]);
    return v;
}

// The copy matters: a juce::var shares its array by reference, so editing in place would change
// the stored var as well. The var must hold an array, since getArray returns null otherwise.
juce::Array<juce::var> elements_of (const juce::var& v)
{
    return *v.getArray();
}

TEST (NMFSet, DefaultSetRoundTrips)
{
    const NMFSet defaults (true);
    const auto stored = defaults.to_var();
    ASSERT_TRUE (stored.isArray());
    // Elements 0 to 4 are tag, sample rate, base pitch, duration and name; 5 to 8 hold the spectra
    // and 9 to 12 the envelopes. Other tests replace elements by these indices.
    ASSERT_EQ (stored.size(), 13);
    EXPECT_EQ (static_cast<int> (stored[0]), 555666);
    // An empty spectrum: tag, size, count, colour; an empty envelope: tag, count.
    EXPECT_EQ (stored[5], (juce::var (juce::Array<juce::var> { 72367789, 1024, 0, 0 })));
    EXPECT_EQ (stored[9], (juce::var (juce::Array<juce::var> { 525354, 0 })));

    const auto back = NMFSet::from_var (stored);
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->is_valid());
    EXPECT_EQ (back->sample_rate, 44100.0);
    EXPECT_EQ (back->base_pitch, 110.0);
    EXPECT_EQ (back->duration, 0.2);
    EXPECT_EQ (back->name, "empty");
    EXPECT_EQ (back->get_kind(), 1);
    for (size_t i = 0; i < 4; ++i)
    {
        ASSERT_NE (back->spectra[i], nullptr);
        EXPECT_EQ (back->spectra[i]->size, 1024);
        EXPECT_TRUE (back->spectra[i]->partials.isEmpty());
        ASSERT_NE (back->envelopes[i], nullptr);
        EXPECT_TRUE (back->envelopes[i]->values.isEmpty());
    }
    EXPECT_EQ (back->to_var(), stored);
}

TEST (NMFSet, SetWithoutDefaultsAndMakeNmfSet)
{
    const auto set = make_nmf_set();
    EXPECT_EQ (set->sample_rate, -1.0);
    EXPECT_EQ (set->base_pitch, -1.0);
    EXPECT_EQ (set->duration, -1.0);
    EXPECT_TRUE (set->name.isEmpty());
    EXPECT_EQ (set->spectra[0], nullptr);
    EXPECT_FALSE (set->is_valid());
}

TEST (NMFSet, RejectsVarsOfTheWrongShape)
{
    const auto good = elements_of (NMFSet (true).to_var());

    auto twelve = good;
    twelve.removeLast();
    auto fifteen = good;
    // Two elements are added because a length of 14 is accepted as a set with grain data.
    fifteen.add (juce::var(), juce::var());
    auto wrong_tag = good;
    wrong_tag.set (0, 555667);
    auto infinite = good;
    infinite.set (1, std::numeric_limits<double>::infinity());
    auto absurd_rate = good;
    absurd_rate.set (1, 1.0e12);
    auto absurd_pitch = good;
    absurd_pitch.set (2, -1.0e9);
    auto absurd_duration = good;
    absurd_duration.set (3, 1.0e30);

    for (const auto& v : { juce::var (twelve), juce::var (fifteen), juce::var (wrong_tag), juce::var (infinite),
                           juce::var (absurd_rate), juce::var (absurd_pitch), juce::var (absurd_duration),
                           juce::var ("text"), juce::var() })
        EXPECT_EQ (NMFSet::from_var (v), nullptr) << juce::JSON::toString (v, true);
}

TEST (NMFSet, DamagedLayersMakeTheSetInvalid)
{
    // element is the index in the 13-element array that value replaces, so each case damages a
    // single spectrum (5 to 8) or envelope (9 to 12).
    struct Case { const char* what; int element; juce::var value; };
    // The second row declares 2 partials, which needs 3 x 2 + 4 = 10 elements, but has 7. 1.0e300
    // is finite as a double but overflows a float, and it doesn't fit an int either. A count of
    // 2147483647 would overflow an int once the two header elements are added. Bins run from 0 to
    // size - 1, so 8 is out of range at size 8.
    const Case cases[] = {
        { "size 3", 5, spec_var (3, {}) },
        { "length not 3 x count + 4", 6, juce::Array<juce::var> { 72367789, 8, 2, 0, 1, 1.0, 0.0 } },
        { "non-finite partial", 7, spec_var (8, { { 1, std::numeric_limits<double>::quiet_NaN(), 0.0 } }) },
        { "huge size", 8, spec_var (1 << 30, {}) },
        { "envelope count mismatch", 9, juce::Array<juce::var> { 525354, 3, 0.5 } },
        { "non-finite envelope value", 10, juce::Array<juce::var> { 525354, 1, 1.0e300 } },
        { "size beyond int", 5, juce::Array<juce::var> { 72367789, 1.0e300, 0, 0 } },
        { "count at the int limit", 11, juce::Array<juce::var> { 525354, 2147483647.0 } },
        // Every playable set builds tables from the size: it is capped far below gigabytes.
        { "size beyond the cap", 6, spec_var (WtSpec::max_size * 2, {}) },
        { "bin at the size", 7, spec_var (8, { { 8, 1.0, 0.0 } }) },
        { "negative bin", 8, spec_var (8, { { -1, 1.0, 0.0 } }) },
    };
    for (const auto& c : cases)
    {
        auto elements = elements_of (NMFSet (true).to_var());
        elements.set (c.element, c.value);
        const auto set = NMFSet::from_var (elements);
        ASSERT_NE (set, nullptr) << c.what;
        EXPECT_FALSE (set->is_valid()) << c.what;
    }

    // A size of 0 is accepted (all four must match for a valid set).
    auto elements = elements_of (NMFSet (true).to_var());
    for (int i = 5; i <= 8; ++i)
        elements.set (i, spec_var (0, {}));
    const auto set = NMFSet::from_var (elements);
    ASSERT_NE (set, nullptr);
    EXPECT_TRUE (set->is_valid());
}

TEST (WtSpec, RepeatedBinKeepsTheLastValuesAndPartialsAreSortedByMagnitude)
{
    // The second entry for bin 7 replaces (1, 0) with (3, 4) and doesn't add to it, so three
    // stored entries become two partials.
    const auto spec = WtSpec::from_var (spec_var (16, { { 7, 1.0, 0.0 }, { 3, 0.0, 2.0 }, { 7, 3.0, 4.0 } }));
    ASSERT_NE (spec, nullptr);
    ASSERT_EQ (spec->partials.size(), 2);
    EXPECT_TRUE (spec->sorted);
    EXPECT_EQ (spec->partials[0].bin, 7);   // magnitude 5
    EXPECT_EQ (spec->partials[0].re, 3.0f);
    EXPECT_EQ (spec->partials[0].im, 4.0f);
    EXPECT_EQ (spec->partials[1].bin, 3);   // magnitude 2

    // The writer sorts first.
    WtSpec unsorted (16);
    unsorted.add_partial (2, 0.5f, 0.0f);
    unsorted.add_partial (9, -3.0f, 0.0f);
    // This colour exceeds the largest int, so it is stored as a negative int with the same bits
    // and converts back on reading.
    unsorted.colour = 0xff102030;
    EXPECT_FALSE (unsorted.sorted);
    const auto stored = unsorted.to_var();
    EXPECT_EQ (stored, (juce::var (juce::Array<juce::var> { 72367789, 16, 2, static_cast<int> (0xff102030u),
                                                             9, -3.0, 0.0, 2, 0.5, 0.0 })));
    EXPECT_EQ (WtSpec::from_var (stored)->colour, 0xff102030u);
}

TEST (Grain4Set, FourteenElementsAlwaysAttachAGrainSet)
{
    auto elements = elements_of (NMFSet (true).to_var());
    // Even a void element attaches a Grain4Set, so a non-null grains pointer doesn't mean usable
    // data: callers need its is_valid too.
    elements.add (juce::var());
    const auto set = NMFSet::from_var (elements);
    ASSERT_NE (set, nullptr);
    ASSERT_NE (set->grains, nullptr);
    EXPECT_FALSE (set->grains->is_valid());
    EXPECT_EQ (set->get_kind(), 2);
    EXPECT_TRUE (set->to_var()[13].isVoid());
}

TEST (Grain4Set, ValidGrainSetRoundTrips)
{
    NMFSet set (true);
    set.grains = std::make_shared<Grain4Set>();
    auto& g = *set.grains;
    for (int layer = 0; layer < 4; ++layer)
    {
        juce::Array<float> signal;
        for (int i = 0; i < 64; ++i)
            signal.add (std::sin (0.1f * static_cast<float> (i * (layer + 1))));
        g.layers.add (signal);
    }
    g.sample_rate = 48000.0;
    g.base_pitch = 220.0;
    g.duration = 64.0 / 48000.0;
    g.name = "voice";
    g.marks.addArray ({ 0, 10, 21, 33 });
    ASSERT_TRUE (g.is_valid());

    const auto stored = set.to_var();
    ASSERT_EQ (stored.size(), 14);
    const auto grains = stored[13];
    ASSERT_EQ (grains.size(), 10);
    EXPECT_EQ (static_cast<int> (grains[0]), 2466621);
    EXPECT_EQ (static_cast<int> (grains[5][0]), 387598237);
    // The layer states 44100 for itself although the grain set runs at 48000; the set's own rate
    // stands in element 1 of the grain array.
    EXPECT_EQ (static_cast<double> (grains[5][2]), 44100.0);

    const auto back = NMFSet::from_var (stored);
    ASSERT_NE (back, nullptr);
    ASSERT_NE (back->grains, nullptr);
    EXPECT_TRUE (back->grains->is_valid());
    EXPECT_EQ (back->grains->layers, g.layers);
    EXPECT_EQ (back->grains->marks, g.marks);
    // With grain data present the duration comes from it: 64 / 48000, about 1.33 ms, not the outer
    // set's 0.2 s.
    EXPECT_EQ (back->get_duration(), g.duration);

    back->set_pitch (330.0);
    EXPECT_EQ (back->base_pitch, 330.0);
    EXPECT_EQ (back->grains->base_pitch, 330.0);
}

TEST (Grain4Set, MarksOutsideTheSignalOrOutOfOrderAreDropped)
{
    auto layer = layer_array_to_var (std::array<float, 8> {}.data(), 8);
    auto grains_with_marks = [&] (juce::var marks)
    {
        return juce::var (juce::Array<juce::var> { 2466621.0, 48000.0, 220.0, 0.1, "g", layer, layer, layer, layer, marks });
    };
    EXPECT_EQ (Grain4Set (grains_with_marks (int_block ({ 0, 2, 4 }))).marks.size(), 3);   // tag as a double matches
    EXPECT_TRUE (Grain4Set (grains_with_marks (int_block ({ 0, 4, 2 }))).marks.isEmpty());
    // The last mark may lie beyond the signal by at most the cycle before it
    // (the period search ends one cycle past its last one); further out it
    // is dropped alone. Only the last mark may lie beyond.
    EXPECT_EQ (Grain4Set (grains_with_marks (int_block ({ 0, 2, 8 }))).marks.size(), 3);
    // 10 is past the 8 samples but only 5 after its predecessor, no more than the cycle from 0 to
    // 5, so it stays. In the next case 9 comes 5 after 4, where the cycle before was 2, so it goes
    // and the rest stay.
    EXPECT_EQ (Grain4Set (grains_with_marks (int_block ({ 0, 5, 10 }))).marks.size(), 3);
    EXPECT_EQ (Grain4Set (grains_with_marks (int_block ({ 0, 2, 4, 9 }))).marks, juce::Array<int> ({ 0, 2, 4 }));
    EXPECT_TRUE (Grain4Set (grains_with_marks (int_block ({ 0, 5, 10, 15 }))).marks.isEmpty());
    EXPECT_TRUE (Grain4Set (grains_with_marks (int_block ({ -1, 2, 4 }))).marks.isEmpty());

    juce::MemoryBlock odd (6);
    EXPECT_TRUE (Grain4Set (grains_with_marks (juce::var (odd))).marks.isEmpty());
}

TEST (Grain4Set, LayerArrayNeedsItsSamples)
{
    const float samples[] = { 0.25f, -0.5f, 1.0f };
    const auto stored = layer_array_to_var (samples, 3);
    EXPECT_EQ (layer_array_from_var (stored), (juce::Array<float> { 0.25f, -0.5f, 1.0f }));

    auto claims_more = elements_of (stored);
    // Element 1 is the sample count: it now claims 4 while the data holds 3, and the result is
    // empty rather than a shorter layer.
    claims_more.set (1, 4);
    EXPECT_TRUE (layer_array_from_var (claims_more).isEmpty());

    const float nan_sample[] = { std::numeric_limits<float>::quiet_NaN() };
    EXPECT_TRUE (layer_array_from_var (layer_array_to_var (nan_sample, 1)).isEmpty());
    EXPECT_TRUE (layer_array_from_var (juce::var (3)).isEmpty());
}

TEST (WtSpec, PeakPickingNeedsBothNeighboursOnEachSide)
{
    struct Case
    {
        juce::Array<float> magnitudes;
        float threshold;
        int size;
        juce::Array<int> bins;
    };
    // A bin counts as a peak when it is strictly above the threshold and above the two bins on
    // each side; the first row keeps bin 1 though only one bin lies below it. Eight and nine
    // magnitudes both give size 8, three give 2.
    const Case cases[] = {
        { { 0, 1, 0, 0, 5, 0, 0, 0 }, 0.5f, 8, { 1, 4 } },
        { { 0, 1, 0, 0, 5, 0, 0, 0 }, 1.0f, 8, { 4 } },          // strictly above the threshold
        { { 0, 3, 0, 4, 0, 0, 0, 0, 0 }, 0.0f, 8, { 3 } },       // bin 1 is not above bin 3, two away
        { { 1, 2, 3 }, 0.0f, 2, {} },                           // 2^k + 1 bins give size 2^k; too small
    };
    for (const auto& c : cases)
    {
        auto input = c.magnitudes;
        const auto spec = WtSpec::from_magnitudes (std::move (input), c.threshold);
        ASSERT_NE (spec, nullptr);
        EXPECT_EQ (spec->size, c.size);
        juce::Array<int> bins;
        for (const auto& p : spec->partials)
        {
            bins.add (p.bin);
            EXPECT_EQ (p.re, c.magnitudes[p.bin]);
            EXPECT_EQ (p.im, 0.0f);
        }
        bins.sort();
        EXPECT_EQ (bins, c.bins);
    }
}

TEST (WtSpec, PartialLimitKeepsTheStrongest)
{
    WtSpec spec (16);
    for (int i = 0; i < 10; ++i)
        spec.add_partial (i + 1, (float) (i + 1), 0.0f);   // bin k has magnitude k
    struct Case { float limit; int kept; };
    // Up to 1 the limit is a share of the partials, above it a count: 0.2 keeps 2 of 10, 1.0 keeps
    // all ten, 1.0001 keeps one. 0.05 would be half a partial and still keeps one; 40 is capped at
    // the ten there are.
    const Case cases[] = { { 0.2f, 2 }, { 1.0f, 10 }, { 1.0001f, 1 }, { 0.05f, 1 }, { 4.0f, 4 }, { 40.0f, 10 } };
    for (const auto& c : cases)
    {
        const auto bins = spec.limited_spectrum (c.limit);
        ASSERT_EQ (bins.size(), 16u) << c.limit;
        int kept = 0;
        for (size_t k = 0; k < bins.size(); ++k)
        {
            if (bins[k] != std::complex<float> (0.0f, 0.0f))
            {
                ++kept;
                // The strongest partials are the highest bins here.
                EXPECT_GT ((int) k, 10 - c.kept) << c.limit;
                EXPECT_EQ (bins[k].real(), (float) k);
            }
        }
        EXPECT_EQ (kept, c.kept) << c.limit;
    }
}

TEST (NMFSet, IrisInfoSmoothsThroughEveryThirtySecondValue)
{
    EXPECT_EQ (NMFSet (false).make_iris_info(), nullptr);

    for (int count : { 64, 40 })
    {
        NMFSet set (true);
        set.grains = std::make_shared<Grain4Set>();
        for (size_t k = 0; k < 4; ++k)
        {
            set.spectra[k]->colour = 0xff000010u + (juce::uint32) k;
            for (int i = 0; i < count; ++i)
                set.envelopes[k]->values.add ((float) (i * i) + (float) k);
        }
        const auto info = set.make_iris_info();
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->kind, 2);
        EXPECT_EQ (info->name, "empty");
        ASSERT_EQ (info->layers.size(), 4);
        for (int k = 0; k < 4; ++k)
        {
            const auto& layer = info->layers.getReference (k);
            EXPECT_EQ (layer.colour, (int) (0xff000010u + (juce::uint32) k));
            EXPECT_EQ (layer.envelope, set.envelopes[(size_t) k]->values);
            ASSERT_EQ (layer.smoothed.size(), count);
            auto p = [&] (int i) { return (double) (i * i) + k; };
            for (int j = 0; j < count; ++j)
            {
                // Knots at every 32nd value; the far knot wraps to the start.
                const int a = j - j % 32;
                const int b = (a + 32) % count;
                // With 40 values, j = 36 gives a = 32, b = 64 % 40 = 24 and d = 0.125, so layer 0
                // expects 576 x 0.125 + 1024 x 0.875 = 968. With 64 values the last segment heads
                // for value 0 instead.
                const double d = (j % 32) / 32.0;
                EXPECT_NEAR (layer.smoothed[j], p (b) * d + p (a) * (1.0 - d), 1e-3 * (1.0 + p (a) + p (b)));
            }
        }
        // With 40 values the last segment ramps from value 32 towards value 24.
        if (count == 40)
        {
            // smoothed[39] is about 926 against 1024 at 32, although the raw value there has risen
            // to 1521.
            EXPECT_LT (info->layers[0].smoothed[39], info->layers[0].smoothed[32]);
        }
    }
}

} // namespace
} // namespace vlmk
