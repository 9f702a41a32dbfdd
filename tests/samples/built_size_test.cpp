// The built size of a playable sample, reckoned from its set before
// building, against the heap the build really takes.
#include "samples/nmf_set.h"
#include "samples/wt4_sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOLVAR_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOLVAR_SANITIZED_HEAP 1
#endif
#endif

#if TOLVAR_SANITIZED_HEAP
// The sanitizers' allocators count what they hand out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vlmk {
namespace {

juce::int64 heap_in_use()
{
#if TOLVAR_SANITIZED_HEAP
    return (juce::int64) __sanitizer_get_current_allocated_bytes();
#else
    return (juce::int64) mallinfo2().uordblks + (juce::int64) mallinfo2().hblkhd;
#endif
}

// A set with `bins`-bin spectra of a few partials and, when `length` > 0,
// grain layers of a tone that long with a mark every 200 samples.
std::shared_ptr<NMFSet> sized_set (int bins, int length)
{
    auto set = std::make_shared<NMFSet> (true);
    for (int k = 0; k < NMFSet::num_layers; ++k)
    {
        set->spectra[(size_t) k] = std::make_shared<WtSpec> (bins);
        for (int b = 1; b < 40; ++b)
            set->spectra[(size_t) k]->add_partial (b, 1.0f / (float) b, 0.0f);
    }
    if (length > 0)
    {
        set->grains = std::make_shared<Grain4Set>();
        auto& g = *set->grains;
        for (int layer = 0; layer < 4; ++layer)
        {
            juce::Array<float> x;
            for (int i = 0; i < length; ++i)
                x.add (0.25f * (float) std::sin (6.283185307179586 * 220.5 * i / 44100.0));
            g.layers.add (std::move (x));
        }
        g.sample_rate = 44100.0;
        g.base_pitch = 220.5;
        g.duration = length / 44100.0;
        for (int m = 0; m < length; m += 200)
            g.marks.add (m);
    }
    return set;
}

TEST (BuiltSize, EstimateMatchesTheHeapTheBuildTakes)
{
    struct Case
    {
        const char* name;
        int bins;
        int length;
    };
    const Case cases[] = {
        { "wavetables only", 1024, 0 },
        { "largest spectra", 8192, 0 },
        { "half a second of grains", 1024, 22050 },
        { "one and a half seconds of grains", 1024, 66150 },
    };
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's allocator counts its own rounding; the release and AddressSanitizer builds check this";
#endif
    // What a first build allocates once per process (tables, plans) is not
    // part of any one sample.
    {
        const auto warm_up = std::make_shared<const Wt4Sample> (sized_set (1024, 22050));
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto set = sized_set (c.bins, c.length);
        const auto estimate = estimated_built_bytes (*set);
        const auto before = heap_in_use();
        auto sample = std::make_shared<const Wt4Sample> (set);
        const auto grown = heap_in_use() - before;
        ASSERT_EQ (sample->grain_source != nullptr, c.length > 0);
        EXPECT_GT ((double) grown, 0.85 * (double) estimate);
        EXPECT_LT ((double) grown, 1.15 * (double) estimate);
    }
}

} // namespace
} // namespace vlmk
