#include "dsp/resampler.h"

#include <soxr.h>

#include <cmath>
#include <limits>
#include <memory>

namespace vlmk {

namespace {

bool usable_rate (double rate) { return std::isfinite (rate) && rate > 0.0; }

struct SoxrDeleter
{
    void operator() (soxr_t s) const { soxr_delete (s); }
};

} // namespace

std::int64_t resampled_length (std::int64_t count, double source_rate, double target_rate)
{
    if (count < 0 || ! usable_rate (source_rate) || ! usable_rate (target_rate))
        return -1;
    const double length = (double) count * target_rate / source_rate + 0.5;
    if (! (length < 9.0e18))
        return -1;
    return (std::int64_t) length;
}

bool resample_whole (const float* in, int count, double source_rate, double target_rate, juce::Array<float>& out)
{
    out.clearQuick();
    const auto length = resampled_length (count, source_rate, target_rate);
    if (length < 0 || length > (std::int64_t) std::numeric_limits<int>::max() || (count > 0 && in == nullptr))
    {
        out.clear();
        return false;
    }

    out.resize ((int) length);   // zero-filled
    if (length == 0 || count == 0)
        return true;

    if (source_rate == target_rate)
    {
        std::copy (in, in + count, out.getRawDataPointer());
        return true;
    }

    // Pass band to 98 % of the lower Nyquist, stop band from it on: a 2 %
    // transition band. 32-bit precision is the converter's best (its
    // attenuation is far below what float samples can carry).
    auto quality = soxr_quality_spec (SOXR_32_BITQ | SOXR_LINEAR_PHASE, 0);
    quality.passband_end = 0.98;
    quality.stopband_begin = 1.0;
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto runtime = soxr_runtime_spec (1);

    soxr_error_t error = nullptr;
    std::unique_ptr<soxr, SoxrDeleter> converter (
        soxr_create (source_rate, target_rate, 1, &error, &io, &quality, &runtime));
    if (error != nullptr || converter == nullptr)
    {
        out.clear();
        return false;
    }

    // The converter delays nothing it hands out; feed the whole input, then
    // flush until the wanted count is there or it has nothing more.
    auto* dst = out.getRawDataPointer();
    std::int64_t written = 0;
    std::int64_t consumed = 0;
    while (written < length)
    {
        const bool flushing = consumed >= count;
        const size_t in_len = flushing ? 0 : (size_t) std::min<std::int64_t> (count - consumed, 1 << 20);
        size_t in_done = 0, out_done = 0;
        error = soxr_process (converter.get(),
                              flushing ? nullptr : in + consumed, in_len, &in_done,
                              dst + written, (size_t) (length - written), &out_done);
        if (error != nullptr)
        {
            out.clear();
            return false;
        }
        consumed += (std::int64_t) in_done;
        written += (std::int64_t) out_done;
        if (flushing && out_done == 0)
            break;   // fewer than wanted: the rest stays zero
    }
    return true;
}

} // namespace vlmk
