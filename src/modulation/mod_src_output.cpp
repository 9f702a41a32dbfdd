/*
 * Turns raw modulation values into outputs by running them through an optional curve and then the
 * strip, recording each result in its voice's slot. Two memories avoid repeated work:
 * shared_outputs holds a result per slot and raw value within a block, and the steady_ members
 * hold the last maximum over the playing voices. Code that computes an output elsewhere first
 * drops the steady maximum, since that maximum also vouches for the outputs recorded with it.
 * Setters reach the strip through load, while the value paths use get_realtime.
 */
#include "modulation/mod_src_output.h"

#include "modulation/synth.h"
#include "modulation/linear_curve.h"

#include <cmath>

namespace vlmk {

// With 16 voices there are 17 slots: 0 to 15 for the voices and 16 for calls without one.
// steady_keys takes its length from raw, so raw must stay declared before it in the class.
ModSrcOutput::ModSrcOutput (const Synth& s, IModSrc& o)
    : synth (s), owner (o), raw (s.get_num_voices() + 1), outputs (s.get_num_voices() + 1),
      shared_outputs (s.get_num_voices() + 1),
      steady_keys (std::make_unique<std::atomic<std::uint64_t>[]> ((size_t) raw.size()))
{
}

void ModSrcOutput::set_curve (std::shared_ptr<LinearCurve> new_curve)
{
    curve.store (new_curve);
}

void ModSrcOutput::set_strip (std::shared_ptr<IModStrip> new_strip)
{
    // A null strip is ignored, so an installed strip can be replaced or emptied but not taken away
    // here.
    if (new_strip == nullptr)
        return;
    // Polarity and rate are set before the store, so the audio side never meets a strip that lacks
    // them. The rate is -1 until known and is then held back.
    new_strip->set_bipolar (is_bipolar());
    const double rate = get_sample_rate();
    if (rate > 0.0)
        new_strip->set_sample_rate (rate);
    strip.store (new_strip);
}

void ModSrcOutput::set_bipolar (bool b)
{
    bipolar.store (b, std::memory_order_relaxed);
    if (auto s = strip.load())
        s->set_bipolar (b);
}

void ModSrcOutput::update_bipolar (bool b)
{
    bipolar.store (b, std::memory_order_relaxed);
    if (auto* s = strip.get_realtime())
        s->set_bipolar (b);
}

void ModSrcOutput::set_sample_rate (double rate)
{
    sample_rate.store (rate, std::memory_order_relaxed);
    if (auto s = strip.load())
        s->set_sample_rate (rate);
}

void ModSrcOutput::begin_block() noexcept
{
    // A new generation: results put in during an earlier block are no longer found, even for an
    // unchanged raw value.
    shared_outputs.next();
    in_block.store (true, std::memory_order_relaxed);
}

inline float ModSrcOutput::shaped (Voice* voice, int slot, float v, LinearCurve* c, IModStrip* s, bool block,
                                   bool bipolar_curve)
{
    // The raw value is the key for sharing, so it is kept before v is overwritten. If 0.3 is
    // shaped to 0.5, the next read of 0.3 in this block finds 0.5 and does not run the strip
    // again.
    const float raw_value = v;
    forget_steady();
    // A hit need not write outputs: the shaped value was recorded there just before it was put
    // into the cache.
    if (float shared = 0.0f; block && shared_outputs.find_unchecked (slot, raw_value, shared))
        return shared;

    if (c != nullptr)
        v = bipolar_curve ? c->map_bipolar (v) : c->map_unipolar (v);

    if (s != nullptr && ! s->hooks_idle())
        v = s->process_mod_value (voice, v);

    outputs.set_unchecked (slot, v);
    if (block)
        shared_outputs.put_unchecked (slot, raw_value, v);
    return v;
}

float ModSrcOutput::shaped_output_of (Voice* voice, int slot, float v, LinearCurve* c, IModStrip* s)
{
    return shaped (voice, slot, v, c, s, in_block.load (std::memory_order_relaxed), is_bipolar());
}

void ModSrcOutput::values (Voice* const* voices, int count, float* out)
{
    if (is_unshaped())
    {
        for (int i = 0; i < count; ++i)
            out[i] = unshaped_value (voices[i]);
        return;
    }
    for (int i = 0; i < count; ++i)
        out[i] = value (voices[i]);
}

void ModSrcOutput::values_from (Voice* const* voices, int count, float* in_out)
{
    if (is_unshaped())
    {
        // The loop writes outputs directly, past shaped and unshaped_value, so the steady maximum
        // has to be dropped here.
        forget_steady();
        for (int i = 0; i < count; ++i)
        {
            const int slot = slot_of (voices[i]);
            raw.set_unchecked (slot, in_out[i]);
            outputs.set_unchecked (slot, in_out[i]);
        }
        return;
    }
    for (int i = 0; i < count; ++i)
        in_out[i] = value_from (voices[i], in_out[i]);
}

float ModSrcOutput::value_at (int voice_index)
{
    // With 16 voices raw.size() is 17, so index 16 fails the test against 16 and becomes -1, as
    // does any negative index.
    return value (synth.get_voice (juce::isPositiveAndBelow (voice_index, raw.size() - 1) ? voice_index : -1));
}

float ModSrcOutput::stored_value_at (int voice_index) const noexcept
{
    // Unlike value_at, an index out of range goes straight to the voice-less slot and no voice is
    // looked up.
    const int last = raw.size() - 1;
    return outputs.get (juce::isPositiveAndBelow (voice_index, last) ? voice_index : last);
}

float ModSrcOutput::max_over_voices()
{
    // Without curve and strip each output is the raw value: no look at
    // either per voice. Otherwise curve, strip, block flag and polarity are
    // looked at once for the voices.
    auto* c = curve.get_realtime();
    auto* s = strip.get_realtime();
    const bool bipolar_now = is_bipolar();
    if (c == nullptr && s == nullptr)
        return max_over_playing_voices (synth, [this] (const Voice* voice) { return unshaped_value (voice); },
                                        bipolar_now);
    const bool block = in_block.load (std::memory_order_relaxed);
    // With no strip or an idle one, the result depends on raw values, curve and polarity alone, so
    // it can be remembered. A running strip has to be asked for each voice every time.
    if (s == nullptr || s->hooks_idle())
        return steady_max_over_voices (c, s, block, bipolar_now);
    return max_over_playing_voices (synth, [&] (Voice* voice)
    {
        const int slot = slot_of (voice);
        return shaped (voice, slot, raw.get_unchecked (slot), c, s, block, bipolar_now);
    }, bipolar_now);
}

float ModSrcOutput::steady_max_over_voices (LinearCurve* c, IModStrip* s, bool block, bool bipolar_now)
{
    // The data pointer is compared as well as the curve, so new data behind the same curve object
    // also ends the remembered result.
    const auto* data = c != nullptr ? c->get_data_realtime() : nullptr;
    const auto relaxed = std::memory_order_relaxed;
    if (steady_valid.load (relaxed) && steady_curve.load (relaxed) == c && steady_data.load (relaxed) == data
        && steady_bipolar.load (relaxed) == bipolar_now)
    {
        // The voices max_over_playing_voices would look at, in its order.
        const int kept = steady_count.load (relaxed);
        const int playing = synth.playing_voices.load (relaxed);
        int seen = 0;
        bool same = true;
        for (auto* voice : synth.voices)
        {
            if (seen >= playing)
                break;
            if (voice == nullptr || voice->active.load (relaxed) == 0)
                continue;
            const int slot = slot_of (voice);
            // The test against kept comes first because keys past it were not recorded. A key has
            // the slot in its upper 32 bits and the float's bits below: slot 2 with raw 1.0 gives
            // 0x000000023F800000. Comparing bits treats 0.0 and -0.0 as different, which only
            // costs a new computation.
            if (seen >= kept || steady_keys[(size_t) seen].load (relaxed) != steady_key (slot, raw.get_unchecked (slot)))
            {
                same = false;
                break;
            }
            ++seen;
        }
        // Matching keys are not enough: if three voices were recorded and the last has ended, the
        // first two still match but seen is 2, so the maximum is computed again.
        if (same && seen == kept)
            return steady_result.load (relaxed);
    }

    // What shaped gives each voice, noting whether every value came from
    // the curve alone.
    bool kept_whole = true;
    int count = 0;
    const int capacity = raw.size();
    const float result = max_over_playing_voices (synth, [&] (Voice* voice)
    {
        const int slot = slot_of (voice);
        const float raw_value = raw.get_unchecked (slot);
        // A shared value may have come through a strip that was running earlier in the block, so a
        // result using it must not outlive this call.
        if (float shared = 0.0f; block && shared_outputs.find_unchecked (slot, raw_value, shared))
        {
            kept_whole = false;
            return shared;
        }
        float v = raw_value;
        if (c != nullptr)
            v = bipolar_now ? c->map_bipolar (v) : c->map_unipolar (v);
        // Asked again for each voice, because another thread may publish a sequence or request a
        // reset after the caller found the strip idle.
        if (s != nullptr && ! s->hooks_idle())
        {
            kept_whole = false;
            v = s->process_mod_value (voice, v);
        }
        outputs.set_unchecked (slot, v);
        if (block)
            shared_outputs.put_unchecked (slot, raw_value, v);
        // Voices past the capacity are still counted, so the check at the end sees that their keys
        // are missing.
        if (count < capacity)
            steady_keys[(size_t) count].store (steady_key (slot, raw_value), relaxed);
        ++count;
        return v;
    }, bipolar_now);

    steady_curve.store (c, relaxed);
    steady_data.store (data, relaxed);
    steady_bipolar.store (bipolar_now, relaxed);
    steady_count.store (count, relaxed);
    steady_result.store (result, relaxed);
    steady_valid.store (kept_whole && count <= capacity, relaxed);
    return result;
}

float ModSrcOutput::stored_max_over_voices() const noexcept
{
    return max_over_playing_voices (synth, [this] (const Voice* voice) { return stored_value (voice); }, is_bipolar());
}

void ModSrcOutput::note_started (Voice* voice)
{
    // Done with or without a strip, and before the strip hears of the note, since its note
    // handling may change what the same raw value yields.
    shared_outputs.next();
    if (auto s = strip.load_realtime())
        s->mod_note_started (voice);
}

void ModSrcOutput::note_stopped (Voice* voice)
{
    shared_outputs.next();
    if (auto s = strip.load_realtime())
        s->mod_note_stopped (voice);
}

void ModSrcOutput::before_voices_block (Voice* const* voices, int count, int n)
{
    // The strip never reads the shared outputs: the voices' slots may go
    // first, then the strip takes all voices in one call.
    if (in_block.load (std::memory_order_relaxed) && shared_outputs.has_values())
        for (int i = 0; i < count; ++i)
            shared_outputs.clear (slot_of (voices[i]));
    if (auto* s = strip.get_realtime(); s != nullptr && ! s->hooks_idle())
        s->before_blocks (voices, count, n);
}

void ModSrcOutput::before_block (int n)
{
    // A null voice maps to the last slot, so this clears the shared output of the voice-less slot
    // and hands the strip a null voice.
    before_voice_block (nullptr, n);
}

void ModSrcOutput::after_block (int n)
{
    after_voice_block (nullptr, n);
}

void ModSrcOutput::call_block_hook()
{
    if (auto s = strip.load_realtime())
        s->call_block_hook();
}

void ModSrcOutput::clear_strip()
{
    // The strip stays installed and only loses its modules, so later setters and hooks still reach
    // it.
    if (auto s = strip.load())
        s->remove_all_modules();
}

void ModSrcOutput::attach_source (IModSrc& source)
{
    if (auto s = strip.load())
        s->attach_mod_src (&source);
}

} // namespace vlmk
