/*
 * Flattens the routes of all modulated parameters into arrays and evaluates them in batches, for a
 * set of voices or without a voice. ModulationMatrix::build() sizes every array up front;
 * load_depths() reads depths and base values, and the two refresh methods sum source value times
 * depth per destination. Results are written only where the sums or the plain value differ from
 * the stored key. A destination whose publication count has moved since the build is left to its
 * parameter's own update. ModulationMatrixSlot keeps the latest matrix behind a spin lock for
 * store() and load().
 */
#include "params/modulation_matrix.h"

#include "core/audio_thread.h"
#include "params/float_value.h"
#include "params/mod_value_source.h"
#include "params/voice.h"
#include "platform/system_info.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <unordered_map>

namespace vlmk {

std::shared_ptr<ModulationMatrix> ModulationMatrix::build (const ParamList& params, int voice_count)
{
    auto m = std::make_shared<ModulationMatrix>();
    m->num_voices = std::max (0, voice_count);
    std::unordered_map<const ModValueSource*, int> index_of;

    for (const auto& param : params)
    {
        if (param == nullptr)
            continue;
        auto& modulation = param->get_modulation();
        // The count first: a store after it makes the destination stale,
        // never a stale computer look current.
        const auto publication = modulation.get_publication();
        auto computer = modulation.get_latest();
        if (computer == nullptr || ! computer->has_sources())
            continue;

        // The routes of a destination are contiguous: if three routes exist already and this
        // parameter adds two, first_route is 3 and num_routes becomes 2.
        Destination d { param.get(), &modulation, publication, (int) m->routes.size(), 0 };
        const auto& srcs = computer->get_sources();
        const auto& depths = computer->get_depths();
        const int n = std::min (srcs.size(), depths.size());
        for (int i = 0; i < n; ++i)
        {
            auto* source = srcs.getReference (i).get();
            const auto* depth = depths.getReference (i).get();
            // A pair lacking its source or depth is left out, but the destination is still
            // entered. With no routes left its sum is 0, which gives the plain value.
            if (source == nullptr || depth == nullptr)
                continue;
            // Each distinct source gets one index, however many routes use it: routes from A, B, A
            // store 0, 1, 0. A refresh thus reads A once and shares the value.
            auto [it, added] = index_of.try_emplace (source, (int) m->sources.size());
            if (added)
                m->sources.push_back (source);
            // The cast is done once here, so a refresh needs no type test beyond checking the cell
            // pointer, which is null for other kinds of depth.
            const auto* route_depth = dynamic_cast<const ModulationDepthParam*> (depth);
            m->routes.push_back ({ it->second, depth, route_depth != nullptr ? &route_depth->get_depth_cell() : nullptr });
        }
        d.num_routes = (int) m->routes.size() - d.first_route;
        m->destinations.push_back (d);
        // Routes and destinations hold raw pointers, so the computer and the parameter are kept
        // alongside them for as long as the matrix exists.
        m->computers.push_back (std::move (computer));
        m->owners.push_back (param);
    }

    // Rounded up to whole blocks so that the lane loops can run without a remainder: with a block
    // of 8, 10 voices would take 16 lanes.
    m->lanes = (m->num_voices + lane_block - 1) / lane_block * lane_block;
    m->batch.assign ((size_t) m->num_voices, nullptr);
    m->batch_index.assign ((size_t) m->num_voices, 0);
    m->voice_values.assign ((size_t) m->lanes * m->sources.size(), 0.0f);
    m->sums.assign ((size_t) m->lanes, 0.0f);
    m->converted.assign ((size_t) m->lanes, 0.0f);
    m->mono_values.assign (m->sources.size(), 0.0f);
    m->display_values.assign (m->sources.size(), 0.0f);
    m->route_sources.reserve (m->routes.size());
    for (const auto& r : m->routes)
        m->route_sources.push_back (r.source);
    m->depth_values.assign (m->routes.size(), 0.0f);
    m->base_values.assign (m->destinations.size(), 0.0f);
    m->stale.assign (m->destinations.size(), 0);
    // Conversions, keys, base values and stale flags are all indexed by destination, so their
    // order must match that of destinations.
    m->conversions.reserve (m->destinations.size());
    for (const auto& d : m->destinations)
        m->conversions.push_back ({ d.param->get_fast_range(), d.param->get_spec().modulation_scale,
                                    std::bit_cast<std::uint32_t> (std::numeric_limits<float>::quiet_NaN()), 0.0f });
    m->plain_values.assign (m->destinations.size(), 0.0f);
    // No sum that is a number has these bits, so the first refresh finds every key different and
    // writes every value.
    const auto none = std::bit_cast<std::uint32_t> (std::numeric_limits<float>::quiet_NaN());
    m->voice_keys.assign ((size_t) m->num_voices * m->destinations.size(), VoiceKey { none, 0 });
    m->global_keys.assign (m->destinations.size(), GlobalKey { none, none, 0 });
    m->voice_depth_round.assign ((size_t) m->num_voices, 0);
    return m;
}

// Remembers one conversion and repeats its result while the proportion keeps the same bits, so a
// run of voices with equal values goes through the range once.
float ModulationMatrix::Conversion::skewed (float proportion) noexcept
{
    const auto bits = std::bit_cast<std::uint32_t> (proportion);
    if (bits != last_proportion)
    {
        last_proportion = bits;
        last_value = range.snap (range.from01 (proportion));
    }
    return last_value;
}

// Every choice is a select rather than a branch, which lets the loop run on vectors. For a range
// 0..10 with scale 1 and base 0.5, an offset of 0.3 gives 0.8 and then 8; an offset of 0.7 gives
// 1.2, limited to 1, and then 10. The two arrays must not overlap.
void ModulationMatrix::Conversion::linear_lanes (const float* __restrict offsets, float base01,
                                                 float* __restrict out, size_t count) const noexcept
{
    const float start = range.start, end = range.end, span = range.end - range.start, k = scale;
    const bool empty = end <= start;
    for (size_t l = 0; l < count; ++l)
    {
        float x = offsets[l] * k + base01;
        x = x >= 0.0f ? x : 0.0f;   // not a number: 0
        x = x < 1.0f ? x : 1.0f;
        const float v = start + span * x;
        // Rounding in start + span * x can land just beyond the end, so the result is limited
        // again after the multiplication.
        const float high = v >= end ? end : v;
        out[l] = ((v <= start) | empty) ? start : high;
    }
}

void ModulationMatrix::load_depths() noexcept
{
    const size_t n = routes.size();
    for (size_t i = 0; i < n; ++i)
        depth_values[i] = limit_depth (routes[i].get_depth());
    const size_t num_destinations = destinations.size();
    for (size_t d = 0; d < num_destinations; ++d)
    {
        const auto& destination = destinations[d];
        // The plain value before the normalised one: a change between the
        // two loads makes the key differ from the next sub-block's value.
        plain_values[d] = destination.param->get_value();
        base_values[d] = destination.param->get_value01();
        // The count is compared with the one taken at build time. Once it has moved, the routes
        // stored here may no longer be the parameter's, and the refreshes bypass them.
        stale[d] = destination.modulation->get_publication() != destination.publication ? 1 : 0;
    }
    // Numbers this reading, so that refresh_voices() can tell whether a voice has already used it.
    ++depth_round;
}

namespace {

// Non-zero unless the sum and the plain value are the bits of the key and the
// sum is a number (a sum that is not one is never taken as unchanged).
template <typename Key>
inline std::uint32_t key_differs (float sum, std::uint32_t plain, const Key& key) noexcept
{
    const auto bits = std::bit_cast<std::uint32_t> (sum);
    // Without the sign bit, infinity is exactly 0x7f800000 and any larger pattern is a NaN, such
    // as 0x7fc00000.
    const std::uint32_t not_a_number = (bits & 0x7fffffffu) > 0x7f800000u ? 1u : 0u;
    // Zero only if every part agrees, so callers can gather many results with |=. Comparing bits
    // treats 0 and -0 as different, which costs at most an extra write.
    return (bits ^ key.sum) | (plain ^ key.plain) | not_a_number;
}

} // namespace

// Packs the usable voices into consecutive lanes, fetches one row of values per source, then sums,
// compares and stores one destination at a time. Lanes follow the order of the call, while keys
// and cells follow the voice index.
void ModulationMatrix::refresh_voices (Voice* const* voices, int count) noexcept
{
    int n = 0;
    bool reload = false;
    // Whether lane i holds voice i for every lane: then a destination's keys
    // are read in lane order, without the index.
    bool in_order = true;
    for (int i = 0; i < count && n < num_voices; ++i)
    {
        auto* voice = voices[i];
        if (voice == nullptr)
            continue;
        const int index = voice->get_index();
        // The unsigned comparison rejects negative indices as well: -1 becomes the largest
        // unsigned value. The per-voice arrays below rely on this check.
        if (static_cast<unsigned> (index) >= static_cast<unsigned> (num_voices))
            continue;
        in_order = in_order && index == n;
        batch[(size_t) n] = voice;
        batch_index[(size_t) n] = index;
        ++n;
        // A voice refreshed again since the last read of the depths reads
        // them again (a voice driven on its own, without global refreshes).
        reload = reload || voice_depth_round[(size_t) index] == depth_round;
    }
    if (n == 0)
        return;
    if (reload)
        load_depths();
    // This has to follow load_depths(), which raises depth_round. Marked earlier, the voices would
    // carry the old number, and their next refresh would not be recognised as a repeat.
    for (int i = 0; i < n; ++i)
        voice_depth_round[(size_t) batch_index[(size_t) i]] = depth_round;

    Voice* const* batch_voices = batch.data();
    const size_t num_sources = sources.size();
    const size_t row = (size_t) lanes;
    for (size_t s = 0; s < num_sources; ++s)
        sources[s]->get_values (batch_voices, n, voice_values.data() + s * row);

    const int* route_source = route_sources.data();
    const float* depth = depth_values.data();
    const float* values = voice_values.data();
    float* __restrict sum = sums.data();
    // Whole vectors of lanes; every lane adds its routes in route order.
    const size_t width = ((size_t) n + lane_block - 1) / lane_block * lane_block;
    const size_t num_destinations = destinations.size();
    for (size_t di = 0; di < num_destinations; ++di)
    {
        const auto& d = destinations[di];
        if (stale[di] != 0)
        {
            // The parameter works from its own current state here, as the routes, sums and keys of
            // the matrix no longer describe it.
            for (int i = 0; i < n; ++i)
                d.param->update_voice_offset (batch_voices[i]);
            continue;
        }
        // Lanes from n up to width may hold values of an earlier batch. They are summed and
        // converted along with the others, but the loops that compare and store stop at n.
        for (size_t l = 0; l < width; ++l)
            sum[l] = 0.0f;
        for (int r = d.first_route, e = r + d.num_routes; r != e; ++r)
        {
            const float* __restrict v = values + (size_t) route_source[r] * row;
            const float k = depth[r];
            for (size_t l = 0; l < width; ++l)
                sum[l] += v[l] * k;
        }
        // The plain value is part of the key because the stored result depends on it too: moving
        // the parameter under a constant offset must still rewrite the cells.
        const auto plain = std::bit_cast<std::uint32_t> (plain_values[di]);
        // Each destination has a row of num_voices keys: with 16 voices, destination 2 and voice 3
        // use entry 35. Indexing by voice keeps a key valid when the voice sits in another lane
        // next time.
        VoiceKey* keys = voice_keys.data() + di * (size_t) num_voices;
        // All lanes' keys are compared without a branch per voice; only a
        // destination with a changed voice (usually none) walks its voices.
        std::uint32_t changed = 0;
        if (in_order)
        {
            for (int i = 0; i < n; ++i)
                changed |= key_differs (sum[i], plain, keys[i]);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                changed |= key_differs (sum[i], plain, keys[batch_index[(size_t) i]]);
        }
        if (changed == 0)
            continue;
        const float base01 = base_values[di];
        auto& conversion = conversions[di];
        // A plain linear range converts all lanes at once, with the
        // operations of Conversion::modulated.
        const bool linear = conversion.is_linear();
        if (linear)
            conversion.linear_lanes (sum, base01, converted.data(), width);
        // The cells are reached once per destination: the stores below
        // would otherwise reload them for every voice.
        ModVoiceCell* const cells = d.modulation->get_voice_cells();
        const size_t stride = d.modulation->get_cell_stride();
        const int cell_count = d.modulation->get_num_voices();
        for (int i = 0; i < n; ++i)
        {
            const int index = batch_index[(size_t) i];
            const float s = sum[i];
            auto& last = keys[index];
            // One changed voice brings the whole batch here, so the unchanged ones are passed over
            // individually.
            if (key_differs (s, plain, last) == 0)
                continue;
            const VoiceKey key { std::bit_cast<std::uint32_t> (s), plain };
            // A NaN sum is stored like any other, but key_differs() reports it as changed again on
            // the next refresh.
            last = key;
            // Without an offset the value is the plain one, not a round trip
            // through the range: the parameter knows it.
            if (s == 0.0f)
                d.param->apply_voice_offset (index, s, base01);
            else if (index < cell_count)
            {
                const float value = linear ? converted[(size_t) i] : conversion.modulated (s, base01);
                cells[(size_t) index * stride].store (s, value, base01);
            }
        }
    }
}

// Starts a new reading of the depths, which the voice refreshes that follow can share, then forms
// two sums per destination over the same routes: one for the value without a voice and one for
// display.
void ModulationMatrix::refresh_global() noexcept
{
    load_depths();

    const size_t num_sources = sources.size();
    for (size_t s = 0; s < num_sources; ++s)
    {
        mono_values[s] = sources[s]->get_mono_value();
        display_values[s] = sources[s]->get_display_value();
    }

    const int* route_source = route_sources.data();
    const float* depth = depth_values.data();
    const size_t num_destinations = destinations.size();
    for (size_t di = 0; di < num_destinations; ++di)
    {
        const auto& d = destinations[di];
        if (stale[di] != 0)
        {
            d.param->update_global_offsets();
            continue;
        }
        float mono = 0.0f, display = 0.0f;
        for (int r = d.first_route, e = r + d.num_routes; r != e; ++r)
        {
            const auto s = (size_t) route_source[r];
            mono += mono_values[s] * depth[r];
            display += display_values[s] * depth[r];
        }
        const GlobalKey key { std::bit_cast<std::uint32_t> (mono), std::bit_cast<std::uint32_t> (display),
                              std::bit_cast<std::uint32_t> (plain_values[di]) };
        auto& last = global_keys[di];
        // The self-comparisons are false for a NaN, so such a sum is never skipped as unchanged.
        if (key.mono == last.mono && key.display == last.display && key.plain == last.plain && mono == mono && display == display)
            continue;
        last = key;
        // Only the mono sum decides this; the display sum may be non-zero and is passed on in both
        // cases.
        if (mono == 0.0f)
            d.param->apply_global_offsets (mono, display, base_values[di]);
        else
        {
            d.modulation->set_global_offsets (mono, display);
            d.modulation->set_mono_value (conversions[di].modulated (mono, base_values[di]));
        }
    }
}

//==============================================================================
ModulationMatrixSlot::ModulationMatrixSlot (std::shared_ptr<ModulationMatrix> initial)
    : latest (std::move (initial)), current (latest.get())
{
    ReleasePool::add (latest);
}

ModulationMatrixSlot::~ModulationMatrixSlot() = default;

void ModulationMatrixSlot::enter_waiting() const noexcept
{
    // The check comes before the first attempt, so it applies even when the lock happens to be
    // free.
    AudioThread::check_may_wait ("ModulationMatrixSlot");
    for (int tries = 0;; ++tries)
    {
        // Reset on each pass, because a failed exchange overwrites expected with the value it
        // found. The weak form may also fail while the lock is free, which merely costs another
        // pass.
        bool expected = false;
        if (locked.compare_exchange_weak (expected, true, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        if (tries >= ScopedSpinWait::spins_before_backoff)
            spin_backoff();
    }
}

void ModulationMatrixSlot::store (std::shared_ptr<ModulationMatrix> next)
{
    // Done before locking, to keep the pool's work out of the locked section. The matrix being
    // replaced was added by the constructor or an earlier store().
    ReleasePool::add (next);
    enter_waiting();
    // The owning pointer and the raw one change under the same lock, so successive stores cannot
    // leave them naming different matrices.
    std::swap (latest, next);
    current = latest.get();
    locked.store (false, std::memory_order_release);
    // The former matrix is let go here, outside the lock; the pool holds it.
}

std::shared_ptr<const ModulationMatrix> ModulationMatrixSlot::load() const
{
    enter_waiting();
    // Copying under the lock takes a reference before store() can swap the matrix out, so the
    // caller's copy stays alive after a later replacement.
    auto copy = latest;
    locked.store (false, std::memory_order_release);
    return copy;
}

} // namespace vlmk
