/*
 * Checks how a spectrum becomes a colour: its 20-band mel profile is matched against the
 * prototypes of a HueList for the hue, its peak ratio sets the saturation and its centroid the
 * brightness. The colour tests use small hand-made lists, so that the expected hues can be worked
 * out by hand. The list's binary form is tested apart, by writing it to memory and loading it back
 * whole, cut short and with an impossible count.
 */
#include <gtest/gtest.h>

#include "samples/spectrum_colour.h"

#include <cmath>

namespace vlmk {
namespace {

// A table of a few prototypes with the given hues; prototype p is 1 in band
// p and 0 elsewhere.
HueList fake_list (std::initializer_list<float> hues)
{
    HueList list;
    int p = 0;
    for (float hue : hues)
    {
        juce::Array<float> profile;
        profile.insertMultiple (0, 0.0f, HueList::bands);
        profile.set (p++, 1.0f);
        list.prototypes.add (profile);
        list.hues.add (hue);
    }
    return list;
}

// A spectrum of 1024 bins at 44.1 kHz whose mel profile is exactly the given one.
juce::Array<float> spectrum_with_profile (const juce::Array<float>& profile)
{
    juce::Array<float> m;
    m.insertMultiple (0, 0.0f, 1024);
    // 1 + 22050 / 700 is 32.5, so this is the mel value of the Nyquist frequency, and the 20 bands
    // split it evenly. A band is about 196 mel wide: band 0 ends near 133 Hz, and bin 7, at 150.7
    // Hz, is the first in band 1.
    const double top = 2595.0 * std::log10 (32.5);
    for (int band = 0; band < profile.size(); ++band)
    {
        // The first bin that lands in the band carries its value.
        for (int i = 0; i < 1024; ++i)
        {
            const double hz = i * 22050.0 / 1024.0;
            if ((int) (20.0 * 2595.0 * std::log10 (1.0 + hz / 700.0) / top) == band)
            {
                m.set (i, profile[band]);
                break;
            }
        }
    }
    return m;
}

TEST (SpectrumColour, TableRoundTripsAndRejectsShortOrAbsurdTables)
{
    const auto list = fake_list ({ 0.1f, 0.5f, 0.9f });
    juce::MemoryOutputStream out;
    list.write (out);
    // Two 4-byte header ints, then 21 four-byte values per prototype, its 20 bands and its hue: 8
    // + 252 = 260 bytes.
    EXPECT_EQ (out.getDataSize(), 8u + 3u * 21u * 4u);

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    HueList back;
    back.load (in);
    EXPECT_EQ (back.hues, list.hues);
    EXPECT_EQ (back.prototypes, list.prototypes);

    juce::MemoryInputStream cut (out.getData(), out.getDataSize() - 4, false);
    HueList short_list;
    short_list.load (cut);
    EXPECT_TRUE (short_list.hues.isEmpty());

    juce::MemoryOutputStream absurd;
    // 2^30 prototypes of 84 bytes come to 21 * 2^32, which wraps to 0 in 32 bits; a size check
    // done in 32 bits would find this 8-byte stream long enough.
    absurd.writeInt (1 << 30);
    absurd.writeInt (20);
    juce::MemoryInputStream absurd_in (absurd.getData(), absurd.getDataSize(), false);
    HueList huge;
    huge.load (absurd_in);
    EXPECT_TRUE (huge.hues.isEmpty());
}

TEST (SpectrumColour, EmbeddedTableHoldsTheDocumentedPrototypes)
{
    const auto& list = HueList::shared();
    ASSERT_EQ (list.hues.size(), 150);
    for (int p = 0; p < 150; ++p)
    {
        const auto& profile = list.prototypes.getReference (p);
        ASSERT_EQ (profile.size(), 20);
        EXPECT_FLOAT_EQ (*std::max_element (profile.begin(), profile.end()), 1.0f);
        EXPECT_NEAR (list.hues[p], 0.8f * (float) p / 149.0f, 1e-6f);
    }
}

TEST (SpectrumColour, HueBlendsTheTwoNearestPrototypes)
{
    juce::Array<float> band0, band1, halfway;
    band0.insertMultiple (0, 0.0f, 20);
    band1 = halfway = band0;
    band0.set (0, 1.0f);
    band1.set (1, 1.0f);
    halfway.set (0, 1.0f);
    halfway.set (1, 1.0f);

    struct Case { std::initializer_list<float> hues; juce::Array<float> profile; float hue; };
    // By symmetry halfway is as far from prototype 0 as from prototype 1, so the expected hue is
    // the middle of their two hues, and the third hue must not pull on it. In the last case 0.9
    // and 0.1 meet at 0.0, where a plain average would give 0.5.
    const Case cases[] = {
        { { 0.3f, 0.7f, 0.5f }, band0, 0.3f },     // on a prototype: its hue exactly
        { { 0.1f, 0.3f, 0.8f }, halfway, 0.2f },   // equally near two
        { { 0.9f, 0.1f, 0.5f }, halfway, 0.0f },   // the short way round the circle
    };
    for (const auto& c : cases)
    {
        const auto list = fake_list (c.hues);
        const float hue = spectrum_hue (spectrum_with_profile (c.profile), 44100.0, list);
        // 0 and 1 are the same hue.
        EXPECT_NEAR (std::remainder (hue - c.hue, 1.0f), 0.0f, 1e-5f);
    }
}

TEST (SpectrumColour, SaturationFromPeakinessBrightnessFromCentroid)
{
    const auto list = fake_list ({ 0.5f });
    juce::Array<float> flat;
    flat.insertMultiple (0, 1.0f, 1024);
    EXPECT_NEAR (spectrum_peak_ratio (flat), 1.0f, 0.02f);
    EXPECT_FLOAT_EQ (spectrum_colour (flat, 44100.0, list).getSaturation(), 0.0f);

    juce::Array<float> single;
    single.insertMultiple (0, 0.0f, 1024);
    single.set (3, 1.0f);
    EXPECT_EQ (spectrum_peak_ratio (single), 0.0f);
    EXPECT_NEAR (spectrum_colour (single, 44100.0, list).getSaturation(), 1.0f, 1e-3f);

    // Bin 3 of 1024 sits at 64.6 Hz: log_cent = ln 64.6 / ln 22050 = 0.42, cent01 0.04.
    const double hz = 3.0 * 22050.0 / 1024.0;
    EXPECT_NEAR (spectral_centroid (single, 44100.0), (std::log (hz) / std::log (22050.0) - 0.4) * 2.0, 1e-4);
    EXPECT_NEAR (spectrum_colour (single, 44100.0, list).getBrightness(), 0.4f, 2e-3f);   // the floor

    juce::Array<float> bright;
    bright.insertMultiple (0, 0.0f, 1024);
    bright.set (900, 1.0f);
    // Bin 900 is at 19380 Hz: (0.987 - 0.4) * 2 = 1.17, clamped to 1.
    EXPECT_EQ (spectral_centroid (bright, 44100.0), 1.0f);
    // juce::Colour keeps 8 bits a channel, so 0.9, or 229.5 of 255, is stored up to 0.00196 off;
    // the tolerance just covers that.
    EXPECT_NEAR (spectrum_colour (bright, 44100.0, list).getBrightness(), 0.9f, 2e-3f);
}

} // namespace
} // namespace vlmk
