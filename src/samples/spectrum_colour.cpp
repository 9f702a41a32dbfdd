/*
 * Derives a display colour from a magnitude spectrum. Hue comes from comparing the spectrum's
 * mel-band profile with a list of prototype profiles, saturation from how far the strongest bins
 * stand out, and brightness from the spectral centroid. The overloads without a list use one
 * shared list, filled from embedded data on first use. The magnitudes are taken as evenly spaced
 * bins from 0 up to half the sample rate, so sr must be the rate the spectrum was made at.
 */
#include "samples/spectrum_colour.h"

#include "core/logging.h"
#include "core/to_string.h"
#include "dsp/array_helpers.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vlmk {

namespace {

constexpr int max_prototypes = 4096;

// Mel scale, roughly linear at low and logarithmic at high frequencies: 700 Hz gives 2595 · log10
// (2), about 781.
float mel (double hz)
{
    return (float) (2595.0 * std::log10 (1.0 + hz / 700.0));
}

juce::String item (const char* key, double value)
{
    return juce::String (key) + "=" + juce::String (value);
}

} // namespace

//==============================================================================
void HueList::load (juce::InputStream& stream)
{
    // Cleared first, so a rejected stream leaves an empty list and not the old one. Records are
    // gathered in local arrays and moved in only once all of them have passed.
    prototypes.clear();
    hues.clear();
    const int count = stream.readInt();
    const int length = stream.readInt();
    // Each record is length + 1 floats of 4 bytes, the profile and then its hue; 2 prototypes of
    // 24 values need 200 bytes. Checking this before the loop keeps a wrong count from causing
    // reads past the end.
    if (count <= 0 || count > max_prototypes || length <= 0 || length > 1024
        || stream.getNumBytesRemaining() < (juce::int64) count * (length + 1) * 4)
        return;

    juce::Array<juce::Array<float>> read_prototypes;
    juce::Array<float> read_hues;
    for (int p = 0; p < count; ++p)
    {
        juce::Array<float> profile;
        for (int b = 0; b < length; ++b)
            profile.add (stream.readFloat());
        const float hue = stream.readFloat();
        if (! std::isfinite (hue))
            return;
        for (float v : profile)
            if (! std::isfinite (v))
                return;
        read_prototypes.add (std::move (profile));
        read_hues.add (hue);
    }
    prototypes = std::move (read_prototypes);
    hues = std::move (read_hues);
}

// Writes the layout that load reads. The header takes its length from the first prototype, so all
// prototypes must have the same length. An empty list writes count 0, which load turns back into
// an empty list.
void HueList::write (juce::OutputStream& stream) const
{
    stream.writeInt (hues.size());
    stream.writeInt (prototypes.isEmpty() ? bands : prototypes.getReference (0).size());
    for (int p = 0; p < hues.size(); ++p)
    {
        for (float v : prototypes.getReference (p))
            stream.writeFloat (v);
        stream.writeFloat (hues[p]);
    }
}

const HueList& HueList::shared()
{
    static HueList list;
    static std::once_flag filled;
    // call_once makes concurrent first callers wait until the list is filled; after that it is
    // only read. When the resource is not found the list stays empty, and spectrum_hue falls back
    // to a random hue.
    std::call_once (filled, []
    {
        int size = 0;
        if (const char* data = BinaryData::getNamedResource ("protos_bin", size))
        {
            juce::MemoryInputStream stream (data, (size_t) size, false);
            list.load (stream);
        }
        log_static ("Read binary with " + juce::String (list.hues.size()) + " prototypes.");
    });
    return list;
}

//==============================================================================
juce::Array<float> mel_band_profile (const juce::Array<float>& m, double sr)
{
    juce::Array<float> profile;
    profile.insertMultiple (0, 0.0f, HueList::bands);
    const int n = m.size();
    const double nyq = sr / 2.0;
    // The mel value of 22050 Hz, since 1 + 22050 / 700 = 32.5.
    const float top = (float) (2595.0 * std::log10 (32.5));
    for (int i = 0; i < n; ++i)
    {
        const double f = (double) i * nyq / (double) n;
        if (f > 22050.0)
            break;
        // 22050 Hz corresponds to 20 on this scale. 1000 Hz is about 1000 mel of 3923, giving 5.1
        // and so band 5. Each band keeps its strongest bin, not a sum, so wide upper bands gain
        // nothing from holding more bins.
        const int band = (int) (20.0f * mel (f) / top);
        while (profile.size() <= band)
            profile.add (0.0f);
        profile.set (band, std::max (profile[band], m[i]));
    }
    normalise_peak (profile);
    return profile;
}

// Compares the weakest 97 % of the bins with the strongest 3 %, each sum divided by its share. A
// flat spectrum gives about 1, a few tall peaks give a value near 0, and silence gives 0 thanks to
// the small term in the divisor.
float spectrum_peak_ratio (const juce::Array<float>& magnitudes)
{
    auto sorted = magnitudes;
    std::sort (sorted.begin(), sorted.end());
    const int split = (int) (0.97f * (float) sorted.size());
    float low = 0.0f, high = 0.0f;
    for (int i = 0; i < sorted.size(); ++i)
        (i < split ? low : high) += sorted[i];
    return (low / 0.97f) / (high / 0.029999971f + 1e-14f);
}

float spectral_centroid (const juce::Array<float>& m, double sr)
{
    const double nyq = std::min (sr, 44100.0) * 0.5;
    const int n = m.size();
    double mag_sum = 0.0, weighted = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // The frequency of the bin, as the spectrum lies up to half the rate.
        const double hz = (double) i * (sr * 0.5) / (double) n;
        mag_sum += m[i];
        weighted += hz * m[i];
    }
    const double centroid = weighted / (mag_sum + 1e-11);
    // Position on a logarithmic scale where nyq is 1. At 44100 Hz a centroid of 1000 Hz gives
    // 0.691 and so cent01 0.58; about 55 Hz and below map to 0, about 8100 Hz and above to 1.
    // Silence gives a large negative logarithm, which is limited to 0.
    const double log_cent = std::log (centroid + 1e-11) / std::log (nyq);
    const float cent01 = juce::jlimit (0.0f, 1.0f, (float) ((log_cent - 0.4) * 2.0));
    log_static ("Centroid 01: " + item ("centroid", centroid) + " " + item ("log_cent", log_cent) + " "
                + item ("cent01", cent01) + " " + item ("freq_weighted_mag_sum", weighted) + " "
                + item ("mag_sum", mag_sum));
    return cent01;
}

float spectrum_hue (const juce::Array<float>& magnitudes, double sr, const HueList& list)
{
    if (list.hues.isEmpty())
    {
        log_static_error ("Could not create hue list");
        return std::min (juce::Random().nextFloat(), 0.9999999f);
    }
    const auto profile = mel_band_profile (magnitudes, sr);
    juce::Array<float> distances;
    for (const auto& prototype : list.prototypes)
        distances.add (float_distance (profile, prototype));
    const auto order = argsort_ascending (distances);
    const int a = order[0];
    // A single prototype serves as both neighbours.
    const int b = order.size() > 1 ? order[1] : 0;
    const double d1 = distances[a], d2 = distances[b];
    const double h1 = list.hues[a] * juce::MathConstants<double>::twoPi;
    const double h2 = list.hues[b] * juce::MathConstants<double>::twoPi;
    // Each hue is weighted by the other one's distance, so the nearer prototype counts more:
    // distances 1 and 3 give weights 3 and 1. Averaging as vectors respects the hue circle: 0.95
    // and 0.05 at equal distance meet at the wrap point, not at 0.5.
    double angle = std::atan2 (d1 * std::sin (h2) + d2 * std::sin (h1), d1 * std::cos (h2) + d2 * std::cos (h1));
    // atan2 returns -π to π; a negative angle is moved up one turn, so -π/2 becomes hue 0.75.
    if (angle < 0.0)
        angle += 6.2831855;
    return (float) (angle / juce::MathConstants<double>::pi * 0.5);
}

float spectrum_hue (const juce::Array<float>& magnitudes, double sr)
{
    return spectrum_hue (magnitudes, sr, HueList::shared());
}

juce::Colour spectrum_colour (const juce::Array<float>& magnitudes, double sr, const HueList& list)
{
    const float hue = spectrum_hue (magnitudes, sr, list);
    const float ratio = spectrum_peak_ratio (magnitudes);
    // Saturation falls steeply as the spectrum gets flatter: a ratio of 0.01 leaves about 0.35,
    // 0.05 about 0.04, and 0.25 or more gives grey.
    const float e = std::log (1.0f + juce::jlimit (0.0f, 1.0f, 4.0f * ratio) * 30.0f);
    const float sat = juce::jlimit (0.0f, 1.0f, std::pow (1.0f - e / std::log (31.0f), 4.0f));
    const float c = spectral_centroid (magnitudes, sr);
    // Half a cosine wave rising from 0 at c = 0 through 0.5 at 0.35 to 1 at 0.7, so it meets the
    // constant part without a step.
    float val = c >= 0.7f ? 1.0f : juce::jlimit (0.0f, 1.0f, 0.5f - 0.5f * std::cos (c * juce::MathConstants<float>::pi / 0.7f));
    val *= 0.9f;
    log_static ("Colour: " + item ("hue", hue) + " " + item ("sat", sat) + " " + item ("val", val) + " "
                + item ("cent_01", c));
    // The floor keeps dark spectra visible; together with the 0.9 factor, brightness stays within
    // 0.4 to 0.9. The log line above shows the value before the floor.
    return juce::Colour::fromHSV (hue, sat, std::max (0.4f, val), 1.0f);
}

juce::Colour spectrum_colour (const juce::Array<float>& magnitudes, double sr)
{
    return spectrum_colour (magnitudes, sr, HueList::shared());
}

} // namespace vlmk
