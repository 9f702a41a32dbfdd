#pragma once
// The colour by which the editor shows a layer, from its magnitude
// spectrum: the hue from the two nearest of the built-in colour prototypes
// (mel-band profiles with known hues, the embedded table "protos.bin"), the
// saturation from how peaky the spectrum is, the brightness from its
// spectral centroid.
//
//     auto colour = spectrum_colour (magnitudes, 44100.0);   // a re-synthesis job's thread
//
// Bin i of n magnitudes lies at i * (rate / 2) / n. The process-wide
// prototype list is filled once, on first use, under a lock; readers see it
// empty or complete.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace vlmk {

// The colour prototypes: one mel profile of `bands` values (largest 1) and
// one hue in 0 .. 1 each.
struct HueList
{
    static constexpr int bands = 20;

    juce::Array<juce::Array<float>> prototypes;
    juce::Array<float> hues;

    // The stored table: count and profile length (32-bit little endian),
    // then per prototype its profile and its hue as 32-bit floats. A table
    // that is cut short or claims absurd sizes leaves the list empty.
    void load (juce::InputStream& stream);
    void write (juce::OutputStream& stream) const;

    // The process-wide list, read from the embedded table on first use.
    static const HueList& shared();
};

// 20 values: the largest magnitude of the bins in each mel band (up to
// 22050 Hz), normalised to a largest value of 1.
juce::Array<float> mel_band_profile (const juce::Array<float>& magnitudes, double sample_rate);
// About 1 for a flat spectrum, small for a few strong peaks.
float spectrum_peak_ratio (const juce::Array<float>& magnitudes);
// 0 .. 1 from the log of the centroid frequency relative to Nyquist.
float spectral_centroid (const juce::Array<float>& magnitudes, double sample_rate);
// The two nearest prototypes' hues, each weighted by the other's distance,
// blended the short way round the colour circle. A random hue when the
// list is empty.
float spectrum_hue (const juce::Array<float>& magnitudes, double sample_rate, const HueList& list);
float spectrum_hue (const juce::Array<float>& magnitudes, double sample_rate);
juce::Colour spectrum_colour (const juce::Array<float>& magnitudes, double sample_rate, const HueList& list);
juce::Colour spectrum_colour (const juce::Array<float>& magnitudes, double sample_rate);

} // namespace vlmk
