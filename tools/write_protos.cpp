// Writes the colour prototype table "protos.bin" from which a layer's hue
// is found (samples/spectrum_colour.h).
//
// The rule: prototype k of 150 is the mel-band profile of a synthetic
// spectrum (1024 bins at 44.1 kHz) whose magnitude is a Gaussian bump on
// the mel scale, centred at mel position (k + 0.5) / 150 of the range up to
// 22050 Hz, one band (1/20 of the range) wide. Its hue is 0.8 * k / 149:
// dark, low spectra are red, bright spectra run through yellow, green and
// blue to violet; the range stops short of 1 so that the brightest
// prototypes do not wrap round to red again.
//
//     build/release/tools/tolvar_write_protos resources   # writes resources/protos.bin

#include "samples/spectrum_colour.h"

#include <cmath>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tolvar_write_protos <resources folder>\n";
        return 2;
    }
    constexpr int count = 150;
    constexpr int bins = 1024;
    constexpr double rate = 44100.0;
    const double top = 2595.0 * std::log10 (32.5);
    const double width = top / vlmk::HueList::bands;

    vlmk::HueList list;
    for (int k = 0; k < count; ++k)
    {
        const double centre = top * (k + 0.5) / count;
        juce::Array<float> magnitudes;
        for (int i = 0; i < bins; ++i)
        {
            const double hz = i * (rate / 2.0) / bins;
            const double mel = 2595.0 * std::log10 (1.0 + hz / 700.0);
            magnitudes.add ((float) std::exp (-0.5 * std::pow ((mel - centre) / width, 2.0)));
        }
        list.prototypes.add (vlmk::mel_band_profile (magnitudes, rate));
        list.hues.add (0.8f * (float) k / (float) (count - 1));
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getChildFile ("protos.bin");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    list.write (out);
    out.flush();
    std::cout << "wrote " << out.getPosition() << " bytes to " << file.getFullPathName() << "\n";
    return 0;
}
