#include "dsp/shared_fft.h"

#include <array>
#include <memory>
#include <mutex>

namespace vlmk {

const juce::dsp::FFT& shared_fft (int order)
{
    static std::mutex lock;
    // Never destroyed: the framework's FFTW wrapper takes a lock of its own
    // when a transform goes, and that lock may be gone at exit.
    static auto& transforms = *new std::array<std::unique_ptr<juce::dsp::FFT>, max_shared_fft_order + 1>();
    const auto k = (size_t) juce::jlimit (0, max_shared_fft_order, order);
    const std::lock_guard<std::mutex> guard (lock);
    if (transforms[k] == nullptr)
        transforms[k] = std::make_unique<juce::dsp::FFT> ((int) k);
    return *transforms[k];
}

} // namespace vlmk
