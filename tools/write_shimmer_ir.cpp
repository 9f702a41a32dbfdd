// Writes the shimmer's impulse response "wn_short.wav": 41531 frames of
// white noise at 44.1 kHz, 24-bit PCM, the same signal on both channels.
//
// The envelope is flat from the first to the last sample (about 0.21 RMS,
// peaks clipped at 0.84), so the convolution smears the loop densely over
// 0.94 s instead of adding a room of its own. The noise is Gaussian, drawn
// from a fixed seed: the file is the same on every run.
//
//     build/release/tools/tolvar_write_shimmer_ir resources   # writes resources/wn_short.wav

#include "dsp/primitives/lcg48.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tolvar_write_shimmer_ir <resources folder>\n";
        return 2;
    }
    constexpr int frames = 41531;
    constexpr double rate = 44100.0;
    constexpr double rms = 0.21;
    constexpr double peak = 0.84;

    vlmk::Lcg48 rng (20140712);
    const auto uniform = [&rng] { return ((double) rng.next_int (1 << 30) + 0.5) / (double) (1 << 30); };
    juce::AudioBuffer<float> noise (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        // Box-Muller: one Gaussian value per pair of uniform draws.
        const double g = std::sqrt (-2.0 * std::log (uniform())) * std::cos (2.0 * juce::MathConstants<double>::pi * uniform());
        const auto v = (float) juce::jlimit (-peak, peak, g * rms);
        noise.setSample (0, i, v);
        noise.setSample (1, i, v);
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getChildFile ("wn_short.wav");
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
    {
        std::cerr << "cannot encode " << file.getFullPathName() << "\n";
        return 1;
    }
    stream.release();   // the writer owns the stream now
    if (! writer->writeFromAudioSampleBuffer (noise, 0, frames))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    writer.reset();
    std::cout << "wrote " << file.getSize() << " bytes to " << file.getFullPathName() << "\n";
    return 0;
}
