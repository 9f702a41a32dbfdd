/*
 * Builds the playable form of an NMFSet: an envelope table that is interpolated when read, and for
 * each partial limit a stack of band-limited wavetables holding four layers side by side. The
 * constructor swaps a set that fails is_playable for the default one, so load_nmf_set can index
 * layers without checks. It then limits each layer's spectrum and hands the four to Wt4Mip, which
 * gives the bins phases and transforms them into tables. The size estimate follows the same
 * substitution and loops, so changes to the table layout must be made in both places.
 */
#include "samples/wt4_sample.h"

#include <mutex>

#include "dsp/primitives/lcg48.h"
#include "samples/grain4_src.h"
#include "samples/nmf_set.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace vlmk {

//==============================================================================
Wt4Gains Wt4Env::read (float x) const noexcept
{
    const int n = count;
    if (n <= 0)
        return { 0.0f, 0.0f, 0.0f, 0.0f };
    // Only one turn is taken off: 1.25 reads at 0.25, exactly 1 stays at the end, and 2.5 is
    // clamped to 1.
    if (x > 1.0f)
        x -= 1.0f;
    x = juce::jlimit (0.0f, 1.0f, x);

    // Runs from 0.5 to n - 1. With n = 100 and x = 0.5, p is 49.75: group 49 with f = 0.75, inside
    // the block starting at 32 whose far end is group 64. At x = 1, i + 1 equals n, which is why
    // groups holds one more entry than count.
    const float p = ((float) n - 1.5f) * x + 0.5f;
    const int i = juce::jlimit (0, n - 1, (int) p);
    const float f = p - (float) i;
    const int b = i - i % 32;
    const float c = (p - (float) b) * step;
    const auto& g0 = groups[(size_t) b].layer;
    const int far = b + 32 < n ? b + 32 : (b + 32) % n;
    const auto& g1 = groups[(size_t) far].layer;
    const auto& r0 = groups[(size_t) i].layer;
    const auto& r1 = groups[(size_t) i + 1].layer;

    Wt4Gains result;
    for (int k = 0; k < 4; ++k)
    {
        const float smooth = (1.0f - c) * g0[k] + c * g1[k];
        const float raw = (1.0f - f) * r0[k] + f * r1[k];
        // A blend of 1 gives only the coarse curve through every 32nd group, 0 only the detailed
        // one.
        result[(size_t) k] = smooth * blend + raw * (1.0f - blend);
    }
    return result;
}

//==============================================================================
namespace {

// Bins weaker than the strongest "ordinary" bin get a random phase, the
// others a fixed one; the generator restarts for every table, so a set
// always builds the same tables.
void assign_phases (const std::complex<float>* spectrum, int d, float* slots)
{
    std::vector<float> magnitudes ((size_t) d);
    float sum = 0.0f;
    for (int k = 0; k < d; ++k)
    {
        magnitudes[(size_t) k] = hypotf (spectrum[k].real(), spectrum[k].imag());
        sum += magnitudes[(size_t) k];
    }
    // About twice the mean. Magnitudes 1, 2, 3, 14 give 40 / 5 = 8, so 14 is set aside and 3
    // becomes the strongest ordinary bin: 1 and 2 get random phases, 3 and 14 the fixed one.
    const float threshold = 2.0f * sum / (float) (d + 1);

    auto sorted = magnitudes;
    std::sort (sorted.begin(), sorted.end());
    for (int removed = 0; removed < 100 && ! sorted.empty() && sorted.back() >= threshold; ++removed)
        sorted.pop_back();
    const float strongest_ordinary = sorted.empty() ? 0.0f : sorted.back();

    Lcg48 random (314159265);
    for (int k = 0; k < d; ++k)
    {
        const float m = magnitudes[(size_t) k];
        float phase = 1.5707964f;
        if (m < strongest_ordinary)
        {
            const auto bits = (std::uint32_t) random.next_int();
            const float u = (float) ((double) bits * (1.0 / 4294967296.0));
            // A value just below 1 can round up to 1.0f in the conversion to float; the cap keeps
            // the phase short of a full turn.
            phase = std::min (u, 0.9999999f) * 6.2831855f;
        }
        slots[2 * k] = std::cos (phase) * m;
        slots[2 * k + 1] = std::sin (phase) * m;
    }
}

} // namespace

Wt4Mip::Wt4Mip (const std::array<Spectrum, 4>& spectra)
{
    const int given = (int) spectra[0].size();
    // Rounds down to a power of two: 1000 partials give 512 bins and tables of 1024 samples. Fewer
    // than 4 leave the stack empty.
    bins = given > 0 ? juce::nextPowerOfTwo (given) : 0;
    if (bins > given)
        bins /= 2;
    table_length = 2 * bins;
    if (bins < 3)
        return;
    order = juce::roundToInt (std::log2 ((double) table_length));
    juce::dsp::FFT fft (order);
    const int L = table_length;
    // The in-place real transform needs room for twice its length in floats.
    std::vector<float> work ((size_t) (2 * L));

    // Each level halves the partials but keeps the length, so one phase and mask fit every level.
    // Slots from d upwards stay zero, which is what limits the band.
    for (int d = bins; d > 2; d /= 2)
    {
        auto table = std::make_shared<Wt4>();
        table->count = L;
        table->groups.resize ((size_t) L + 1);
        for (int layer = 0; layer < 4; ++layer)
        {
            std::fill (work.begin(), work.end(), 0.0f);
            assign_phases (spectra[(size_t) layer].data(), std::min (d, (int) spectra[(size_t) layer].size()),
                           work.data());
            fft.performRealOnlyInverseTransform (work.data());
            for (int i = 0; i < L; ++i)
                table->groups[(size_t) i].layer[layer] = work[(size_t) i];
        }
        // The table is cyclic, so its extra group repeats the first and interpolation past the
        // last sample needs no wrap.
        table->groups[(size_t) L] = table->groups[0];
        table_ptrs.push_back (table.get());
        tables.push_back (std::move (table));
        if (d < 6)
            break;
    }
}

//==============================================================================
bool is_playable (const NMFSet& set)
{
    // Layer 0 is tested for null first, so the later size comparisons can dereference it.
    // Envelopes of length zero pass; reading them gives silence.
    for (size_t k = 0; k < NMFSet::num_layers; ++k)
        if (set.spectra[k] == nullptr || set.envelopes[k] == nullptr
            || set.spectra[k]->size != set.spectra[0]->size
            || set.envelopes[k]->values.size() != set.envelopes[0]->values.size())
            return false;
    // Without tables or a rate there is nothing to play.
    return set.spectra[0]->size >= 4 && set.sample_rate > 0.0;
}

juce::int64 estimated_built_bytes (const NMFSet& set)
{
    // NMFSet (true) must itself be playable, or this would recurse without end.
    if (! is_playable (set))
        return estimated_built_bytes (NMFSet (true));

    const auto group = (juce::int64) sizeof (Wt4Group);
    juce::int64 bytes = ((juce::int64) set.envelopes[0]->values.size() + 1) * group;

    // Every stack holds a table of 2 * bins + 1 groups for bins, bins / 2, ... 4.
    juce::int64 stack = 0;
    // For 1024 partials this counts nine tables, 1024 down to 4, of 2049 groups each.
    for (int d = set.spectra[0]->size; d > 2; d /= 2)
    {
        stack += (2 * (juce::int64) set.spectra[0]->size + 1) * group;
        if (d < 6)
            break;
    }
    bytes += (juce::int64) wt4_partial_limits.size() * stack;

    if (set.grains != nullptr && set.grains->is_valid())
        bytes += grain_fixed_bytes + grain_bytes_per_sample * set.grains->layers.getReference (0).size();
    return bytes;
}

Wt4Sample::Wt4Sample (std::shared_ptr<const NMFSet> set, const std::function<bool()>& should_stop)
{
    if (set == nullptr || ! is_playable (*set))
        set = std::make_shared<const NMFSet> (true);
    load_nmf_set (*set, should_stop);
}

Wt4Sample::~Wt4Sample() = default;

double Wt4Sample::get_length() const noexcept
{
    return grain_source != nullptr ? grain_source->duration : duration;
}

// The lock is held during the build, so simultaneous callers share one sample. The cache does not
// own it: after the last user lets go, the next call builds it again.
std::shared_ptr<const Wt4Sample> shared_default_wt4_sample()
{
    static std::mutex lock;
    static std::weak_ptr<const Wt4Sample> cached;
    const std::lock_guard<std::mutex> guard (lock);
    if (auto sample = cached.lock())
        return sample;
    auto sample = std::make_shared<const Wt4Sample> (nullptr);
    cached = sample;
    return sample;
}

void Wt4Sample::load_nmf_set (const NMFSet& set, const std::function<bool()>& should_stop)
{
    sample_rate = set.sample_rate;
    base_pitch = set.base_pitch > 0.0 ? set.base_pitch : 220.0;
    duration = set.duration;
    name = set.name;

    envelope = std::make_shared<Wt4Env>();
    const int n = set.envelopes[0]->values.size();
    envelope->count = n;
    envelope->groups.resize ((size_t) n + 1);
    for (int k = 0; k < 4; ++k)
    {
        const auto& values = set.envelopes[(size_t) k]->values;
        for (int i = 0; i < n; ++i)
            envelope->groups[(size_t) i].layer[k] = values.getUnchecked (i);
        // Unlike the cyclic tables, the envelope's extra group repeats the last value, so a scan
        // at the end holds there; an empty envelope gets zeros.
        envelope->groups[(size_t) n].layer[k] = n > 0 ? values.getUnchecked (n - 1) : 0.0f;
    }

    // limited_spectrum caches its sort: work on copies, not the shared set.
    std::array<WtSpec, 4> specs { *set.spectra[0], *set.spectra[1], *set.spectra[2], *set.spectra[3] };
    levels = std::make_shared<Wt4MipSet>();
    for (auto limit : wt4_partial_limits)
    {
        std::array<Wt4Mip::Spectrum, 4> spectra;
        for (size_t k = 0; k < 4; ++k)
            spectra[k] = specs[k].limited_spectrum (limit);
        // Stacks are added in the order of wt4_partial_limits, so both share an index.
        levels->mips.push_back (std::make_shared<Wt4Mip> (spectra));
    }

    grain_source = make_grain_source (set, should_stop);
    // Asked again after the grain source returns, since a request may have cut that step short;
    // the envelope and tables are complete either way. An empty function counts as no request.
    stopped = should_stop && should_stop();
}

} // namespace vlmk
