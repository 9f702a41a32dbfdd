#include "dsp/oversampler.h"

namespace vlmk {

void Oversampler::set_factor (int e)
{
    e = juce::jlimit (0, max_exponent, e);
    if (e == exponent)
        return;

    exponent = e;
    oversampled_rate = (double) (1 << exponent) * base_rate;
    if (exponent == 0)
    {
        oversampling.reset();
        return;
    }
    auto next = std::make_shared<juce::dsp::Oversampling<float>> (
        1, (size_t) exponent, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    next->initProcessing ((size_t) max_block);
    oversampling = std::move (next);
}

void Oversampler::set_sample_rate (double rate) noexcept
{
    base_rate = rate;
    oversampled_rate = (double) (1 << exponent) * rate;
}

FloatBuffer Oversampler::up (float* samples, int n) noexcept
{
    if (oversampling == nullptr)
        return FloatBuffer (samples, n);

    float* channels[] = { samples };
    juce::dsp::AudioBlock<float> block (channels, 1, (size_t) n);
    auto upsampled = oversampling->processSamplesUp (block);
    return FloatBuffer (upsampled.getChannelPointer (0), (int) upsampled.getNumSamples());
}

void Oversampler::down (float* samples, int n) noexcept
{
    if (oversampling == nullptr)
        return;
    float* channels[] = { samples };
    juce::dsp::AudioBlock<float> block (channels, 1, (size_t) n);
    oversampling->processSamplesDown (block);
}

void Oversampler::reset() noexcept
{
    if (oversampling != nullptr)
        oversampling->reset();
}

} // namespace vlmk
