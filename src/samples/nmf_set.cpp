/*
 * Converts spectra, envelopes, grain data and whole sets to nested var arrays and back, and
 * derives peaks, limited spectra and display curves from them. NMFSet::from_var() checks the outer
 * array and its numbers, then passes each element to the reader of that part. A spectrum or
 * envelope that fails leaves a null slot, and damaged grain data leaves an object with unset
 * fields, so a set that was read still has to pass is_valid() before its layers are used. Spectra
 * are sorted lazily: the sorted flag must be cleared whenever partials change.
 */
#include "samples/nmf_set.h"

#include "core/converters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace vlmk {

namespace {

constexpr int layer_array_tag = 387598237;

const juce::Array<juce::var>* as_array (const juce::var& v)
{
    // The pointer is borrowed from the var and must not outlive it.
    return v.isArray() ? v.getArray() : nullptr;
}

// A stored integer. Reals convert when finite and inside the int range, so
// that no conversion overflows; anything else reads as min_int.
constexpr int not_an_int = std::numeric_limits<int>::min();

int to_int (const juce::var& v)
{
    // The fallback is negative, so it fails the sign checks that sizes, counts and bins go through
    // below.
    return checked_int (v).value_or (not_an_int);
}

// The elements of a stored record: an array of at least min_size elements
// whose element 0 converts to the record's tag; null otherwise.
const juce::Array<juce::var>* tagged_record (const juce::var& v, int min_size, int tag)
{
    const auto* elements = as_array (v);
    if (elements == nullptr || elements->size() < min_size || to_int (elements->getReference (0)) != tag)
        return nullptr;
    return elements;
}

bool is_power_of_two_or_zero (int n)
{
    // 8 & 7 is 0 and passes, 12 & 11 is 8 and fails. The sign test comes first because n - 1 would
    // overflow for not_an_int.
    return n >= 0 && (n & (n - 1)) == 0;
}

// A stored real as float; false when it is not finite (also after the narrowing).
bool to_finite_float (const juce::var& v, float& result)
{
    const auto d = static_cast<double> (v);
    result = static_cast<float> (d);
    return std::isfinite (d) && std::isfinite (result);
}

} // namespace

//==============================================================================
float WtSpec::Partial::magnitude() const noexcept
{
    // hypotf does not overflow in the squares, so parts around 1e30 still give a finite magnitude.
    return hypotf (re, im);
}

void WtSpec::add_partial (int bin, float re, float im)
{
    // Cleared even when a partial is replaced, since its new magnitude may belong elsewhere in the
    // order.
    sorted = false;
    for (auto& p : partials)
    {
        if (p.bin == bin)
        {
            p.re = re;
            p.im = im;
            return;
        }
    }
    partials.add ({ bin, re, im });
}

void WtSpec::sort_partials()
{
    if (sorted)
        return;
    // Magnitudes must not be NaN, or the comparison is no valid ordering for std::sort. Partials
    // of equal magnitude end up in no particular order.
    std::sort (partials.begin(), partials.end(),
               [] (const Partial& a, const Partial& b) { return a.magnitude() > b.magnitude(); });
    sorted = true;
}

juce::var WtSpec::to_var() const
{
    // Sorting a copy keeps this method const and leaves the order of the caller's partials alone.
    auto ordered = *this;
    ordered.sort_partials();

    juce::Array<juce::var> result;
    result.ensureStorageAllocated (4 + 3 * ordered.partials.size());
    // Four header elements, then bin, re and im per partial: two partials make 10 elements.
    // from_var() checks exactly this length.
    result.add (tag, size, ordered.partials.size(), static_cast<int> (colour));
    for (const auto& p : ordered.partials)
        result.add (p.bin, static_cast<double> (p.re), static_cast<double> (p.im));
    return result;
}

std::unique_ptr<WtSpec> WtSpec::from_var (const juce::var& v)
{
    const auto* elements = tagged_record (v, 4, tag);
    if (elements == nullptr)
        return {};

    const auto size = to_int (elements->getReference (1));
    const auto count = to_int (elements->getReference (2));
    // The claimed count has to match the real array length before it is used to reserve memory.
    // The product is taken in 64 bits because 3 * count can exceed an int. Size 0 passes here, but
    // then no bin is in range, so it is accepted just with count 0.
    if (! is_power_of_two_or_zero (size) || size > max_size || count < 0
        || static_cast<juce::int64> (elements->size()) != 3 * static_cast<juce::int64> (count) + 4)
        return {};

    auto spec = std::make_unique<WtSpec> (size);
    // The colour went out as an int, so casting back restores the same 32 bits, including values
    // above the int range.
    spec->colour = static_cast<juce::uint32> (to_int (elements->getReference (3)));
    spec->partials.ensureStorageAllocated (count);

    // Same as add_partial for every triple, without its linear search.
    std::unordered_map<int, int> index_of_bin;
    for (int i = 0; i < count; ++i)
    {
        const int bin = to_int (elements->getReference (4 + 3 * i));
        float re = 0.0f, im = 0.0f;
        if (bin < 0 || bin >= size || ! to_finite_float (elements->getReference (5 + 3 * i), re)
            || ! to_finite_float (elements->getReference (6 + 3 * i), im))
            return {};

        // The map holds each bin's position in partials, taken before the append. If bin 7 is
        // stored twice, the second triple overwrites the first in place, which keeps one partial
        // per bin.
        const auto [entry, inserted] = index_of_bin.emplace (bin, spec->partials.size());
        if (inserted)
            spec->partials.add ({ bin, re, im });
        else
            spec->partials.getReference (entry->second) = { bin, re, im };
    }

    spec->sorted = false;
    // Sorting now means a later limited_spectrum() finds the flag set and does not reorder the
    // partials.
    spec->sort_partials();
    return spec;
}

std::unique_ptr<WtSpec> WtSpec::from_magnitudes (juce::Array<float>&& magnitudes, float threshold)
{
    // Takes over the storage, so the caller's array is not to be used for its old contents
    // afterwards.
    const auto input = std::move (magnitudes);
    const int n = input.size();
    // A length that is no power of two loses its last bin: 1025 magnitudes give size 1024, while
    // 1024 stay 1024.
    auto spec = std::make_unique<WtSpec> (juce::isPowerOfTwo (n) ? n : n - 1);
    const int size = spec->size;
    auto at = [&] (int k)
    {
        // Neighbours outside the spectrum are clamped to the edge bins, so bin 1 is compared with
        // bin 0 twice.
        k = juce::jlimit (0, size - 1, k);
        return k < n ? input.getUnchecked (k) : 0.0f;
    };
    for (int k = 1; k <= size - 2 && size > 2; ++k)
    {
        const float m = input.getUnchecked (k);
        // The comparisons are strict, so a plateau of equal bins gives no partial. For 0, 1, 5, 2,
        // 4, 0, 0, 0 and threshold 1, bin 2 is taken, but bin 4 is not, because the 5 lies two
        // bins away.
        if (m > threshold && m > at (k - 2) && m > at (k - 1) && m > at (k + 1) && m > at (k + 2))
            spec->partials.add ({ k, m, 0.0f });
    }
    // Peaks were collected in bin order, so a list that is not empty still needs sorting by
    // magnitude.
    spec->sorted = spec->partials.isEmpty();
    return spec;
}

std::vector<std::complex<float>> WtSpec::limited_spectrum (float limit)
{
    // With 200 partials, 0.25 keeps 50 and 16 keeps 16. Exactly 1 counts as a fraction and keeps
    // all of them.
    if (limit <= 1.0f)
        limit *= (float) partials.size();
    // The outer min wins when there are no partials, so keep is then 0 and the loop does not run.
    const int keep = std::min (std::max (1, (int) limit), partials.size());
    sort_partials();

    std::vector<std::complex<float>> bins ((size_t) std::max (0, size));
    for (int i = 0; i < keep; ++i)
    {
        // A partial with a negative bin is skipped but still uses up one of the kept places.
        const auto& p = partials.getReference (i);
        if (p.bin < 0)
            continue;
        if (p.bin < size)
            bins[(size_t) p.bin] = { p.re, p.im };
        else
            bins.emplace_back (p.re, p.im);
    }
    // Longer than size when partials at or beyond size were appended.
    return bins;
}

//==============================================================================
juce::var WtEnv::to_var() const
{
    juce::Array<juce::var> result;
    result.ensureStorageAllocated (2 + values.size());
    result.add (tag, values.size());
    for (auto value : values)
        result.add (static_cast<double> (value));
    return result;
}

std::unique_ptr<WtEnv> WtEnv::from_var (const juce::var& v)
{
    const auto* elements = tagged_record (v, 2, tag);
    if (elements == nullptr)
        return {};

    const auto count = to_int (elements->getReference (1));
    // As for spectra, the count is checked against the limit and the array before memory is
    // reserved.
    if (count < 0 || count > max_count
        || static_cast<juce::int64> (elements->size()) != static_cast<juce::int64> (count) + 2)
        return {};

    auto env = std::make_unique<WtEnv>();
    env->values.ensureStorageAllocated (count);
    for (int i = 0; i < count; ++i)
    {
        float value = 0.0f;
        // One value that is not finite rejects the whole envelope.
        if (! to_finite_float (elements->getReference (2 + i), value))
            return {};
        env->values.add (value);
    }
    return env;
}

//==============================================================================
juce::var layer_array_to_var (const float* samples, int count)
{
    count = std::max (0, count);
    juce::MemoryBlock block (static_cast<size_t> (count) * 4);
    auto* bytes = static_cast<char*> (block.getData());
    for (int i = 0; i < count; ++i)
    {
        juce::uint32 bits = 0;
        std::memcpy (&bits, samples + i, 4);
        // Samples are stored as little-endian bit patterns, so the block reads the same on any
        // machine. memcpy gets at the bits without aliasing a float as an integer.
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (bytes + 4 * i, &bits, 4);
    }
    return juce::Array<juce::var> { layer_array_tag, count, 44100.0, juce::var (std::move (block)) };
}

juce::Array<float> layer_array_from_var (const juce::var& v)
{
    const auto* elements = as_array (v);
    if (elements == nullptr || elements->size() < 4)
        return {};

    const auto count = to_int (elements->getReference (1));
    const auto* block = elements->getReference (3).getBinaryData();
    // Capping the count comes before the size comparison and the reservation. The block may be
    // longer than count * 4 bytes; the excess is ignored.
    if (block == nullptr || count < 0 || count > Grain4Set::max_layer_length
        || block->getSize() < static_cast<size_t> (count) * 4)
        return {};

    juce::Array<float> samples;
    samples.ensureStorageAllocated (count);
    const auto* bytes = static_cast<const char*> (block->getData());
    for (int i = 0; i < count; ++i)
    {
        const auto bits = juce::ByteOrder::littleEndianInt (bytes + 4 * i);
        float sample = 0.0f;
        std::memcpy (&sample, &bits, 4);
        if (! std::isfinite (sample))
            return {};
        samples.add (sample);
    }
    return samples;
}

//==============================================================================
Grain4Set::Grain4Set (const juce::var& v)
{
    const auto* elements = as_array (v);
    // On a mismatch the numbers stay at -1.0 and the arrays empty, which is_valid() turns down.
    // The ten elements are tag, rate, pitch, duration, name, four layers and the marks.
    if (elements == nullptr || elements->size() != 10 || elements->getReference (0) != juce::var (tag))
        return;

    auto read_number = [] (const juce::var& element, double& field, double lowest, double highest)
    {
        // NaN fails both comparisons, so the field then keeps its initial -1.0.
        const auto d = static_cast<double> (element);
        if (d >= lowest && d <= highest)
            field = d;
    };
    read_number (elements->getReference (1), sample_rate, min_sample_rate, max_sample_rate);
    read_number (elements->getReference (2), base_pitch, min_pitch, max_pitch);
    // The lower bound is the smallest positive normal double, which shuts out zero and negative
    // durations.
    read_number (elements->getReference (3), duration, std::numeric_limits<double>::min(), NMFSet::max_duration);
    name = elements->getReference (4).toString();

    // An unreadable layer is added as an empty one, so there are four entries and layer 0 can be
    // read below.
    for (int i = 5; i <= 8; ++i)
        layers.add (layer_array_from_var (elements->getReference (i)));

    const auto* block = elements->getReference (9).getBinaryData();
    if (block == nullptr || block->getSize() % 4 != 0)
        return;

    // Marks index the layer signals: they must ascend inside them. The period
    // search ends its list one cycle beyond the last cycle it searched, so the
    // last mark may lie past the end by at most the cycle before it; a last
    // mark further out is dropped alone.
    const auto length = layers.getReference (0).size();
    const auto* bytes = static_cast<const char*> (block->getData());
    const auto count = static_cast<int> (block->getSize() / 4);
    marks.ensureStorageAllocated (count);
    for (int i = 0; i < count; ++i)
    {
        const auto mark = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4 * i));
        // Stored values above the int range turn negative in the cast and are caught here too.
        // Clearing the marks makes the set invalid, as more than two are needed.
        if (mark < 0 || (! marks.isEmpty() && mark <= marks.getLast()))
        {
            marks.clear();
            return;
        }
        if (mark > length)
        {
            // With length 1000 and marks 0, 400, 900, the last full cycle is 500: a final 1300 is
            // 400 further on and is kept, a final 1500 is 600 further on and is dropped. Two
            // earlier marks are needed to have a cycle to compare with.
            const bool closes_last_cycle = i == count - 1 && marks.size() >= 2
                                           && (juce::int64) mark - marks.getLast()
                                                  <= (juce::int64) marks.getLast() - marks[marks.size() - 2];
            if (closes_last_cycle)
                marks.add (mark);
            else if (i != count - 1)
                marks.clear();
            return;
        }
        marks.add (mark);
    }
}

bool Grain4Set::is_valid() const
{
    // Written as negated comparisons so that NaN is invalid as well.
    if (layers.size() != 4 || ! (sample_rate > 0.0) || ! (base_pitch > 0.0) || ! (duration > 0.0))
        return false;
    for (const auto& layer : layers)
        if (layer.size() != layers.getReference (0).size())
            return false;
    // Three marks enclose two whole cycles, the least that is accepted.
    return marks.size() > 2;
}

juce::var Grain4Set::to_var() const
{
    if (! is_valid())
        return {};

    juce::Array<juce::var> result;
    result.add (tag, sample_rate, base_pitch, duration, name);
    for (const auto& layer : layers)
        result.add (layer_array_to_var (layer.getRawDataPointer(), layer.size()));

    juce::MemoryBlock block (static_cast<size_t> (marks.size()) * 4);
    auto* bytes = static_cast<char*> (block.getData());
    for (int i = 0; i < marks.size(); ++i)
    {
        // Same little-endian form that the constructor reads back.
        const auto bits = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (marks[i]));
        std::memcpy (bytes + 4 * i, &bits, 4);
    }
    result.add (juce::var (std::move (block)));
    return result;
}

//==============================================================================
NMFSet::NMFSet (bool with_defaults)
{
    if (! with_defaults)
        return;

    sample_rate = 44100.0;
    base_pitch = 110.0;
    duration = 0.2;
    name = "empty";
    for (int i = 0; i < num_layers; ++i)
    {
        // Equal sizes and equally long, empty envelopes let the default set pass is_valid().
        spectra[(size_t) i] = std::make_shared<WtSpec> (1024);
        envelopes[(size_t) i] = std::make_shared<WtEnv>();
    }
}

bool NMFSet::is_valid() const
{
    for (size_t i = 0; i < num_layers; ++i)
    {
        // Slot 0 is tested in the first round, before the comparisons below dereference it. Grain
        // data is not looked at here; Grain4Set has its own is_valid().
        if (spectra[i] == nullptr || envelopes[i] == nullptr)
            return false;
        if (spectra[i]->size != spectra[0]->size || envelopes[i]->values.size() != envelopes[0]->values.size())
            return false;
    }
    return sample_rate > 0.0 && base_pitch > 0.0 && duration > 0.0;
}

int NMFSet::get_kind() const
{
    return grains != nullptr ? 2 : 1;
}

double NMFSet::get_duration() const
{
    return grains != nullptr ? grains->duration : duration;
}

void NMFSet::set_pitch (double hz)
{
    // The pitch is held twice, so both copies change together. The grain object is shared, so
    // other holders of it see the new pitch.
    base_pitch = hz;
    if (grains != nullptr)
        grains->base_pitch = hz;
}

std::shared_ptr<IrisInfo> NMFSet::make_iris_info() const
{
    if (! is_valid())
        return {};
    auto info = std::make_shared<IrisInfo>();
    info->name = name;
    info->kind = get_kind();
    for (size_t k = 0; k < num_layers; ++k)
    {
        IrisInfo::Layer layer;
        layer.colour = static_cast<int> (spectra[k]->colour);
        layer.envelope = envelopes[k]->values;
        const auto& p = layer.envelope;
        const int n = p.size();
        layer.smoothed.resize (n);
        for (int j = 0; j < n; ++j)
        {
            // For j = 40 the knot is 32 and d is 0.25, giving 0.75 of value 32 plus 0.25 of value
            // 64. With n = 64 that second index wraps to 0. An empty envelope skips the loop, so
            // the modulo by n is not reached.
            const int knot = j - j % 32;
            const float a = p.getUnchecked (knot);
            const float b = p.getUnchecked ((knot + 32) % n);
            const float d = (float) (j % 32) / 32.0f;
            layer.smoothed.setUnchecked (j, b * d + a * (1.0f - d));
        }
        info->layers.add (std::move (layer));
    }
    return info;
}

juce::var NMFSet::to_var() const
{
    juce::Array<juce::var> result;
    // Element order is fixed, since from_var() reads by index: 0 tag, 1 to 3 numbers, 4 name, 5 to
    // 8 spectra, 9 to 12 envelopes, and 13 grain data if present.
    result.add (tag, sample_rate, base_pitch, duration, name);
    // A missing layer (only from a damaged stored form) is written as void.
    for (const auto& spec : spectra)
        result.add (spec != nullptr ? spec->to_var() : juce::var());
    for (const auto& env : envelopes)
        result.add (env != nullptr ? env->to_var() : juce::var());
    if (grains != nullptr)
        result.add (grains->to_var());
    return result;
}

std::shared_ptr<NMFSet> NMFSet::from_var (const juce::var& v)
{
    const auto* elements = tagged_record (v, 13, tag);
    if (elements == nullptr || elements->size() > 14)
        return {};

    auto set = make_nmf_set();
    set->sample_rate = static_cast<double> (elements->getReference (1));
    set->base_pitch = static_cast<double> (elements->getReference (2));
    set->duration = static_cast<double> (elements->getReference (3));
    // The magnitude is tested so that the -1.0 of a set without defaults can be read back; NaN
    // fails the comparison and is rejected.
    if (! (std::abs (set->sample_rate) <= max_sample_rate) || ! (std::abs (set->base_pitch) <= max_pitch)
        || ! (std::abs (set->duration) <= max_duration))
        return {};
    set->name = elements->getReference (4).toString();

    for (int i = 0; i < num_layers; ++i)
    {
        // A part that cannot be read leaves its slot null and the set is still returned.
        set->spectra[(size_t) i] = WtSpec::from_var (elements->getReference (5 + i));
        set->envelopes[(size_t) i] = WtEnv::from_var (elements->getReference (9 + i));
    }

    // Unreadable grain data still yields an object here, so test grains->is_valid() and not just
    // the pointer.
    if (elements->size() == 14)
        set->grains = std::make_shared<Grain4Set> (elements->getReference (13));

    return set;
}

std::shared_ptr<NMFSet> make_nmf_set()
{
    return std::make_shared<NMFSet> (false);
}

} // namespace vlmk
