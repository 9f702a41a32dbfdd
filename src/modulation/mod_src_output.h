#pragma once
// ModSrcOutput: the output stage of a modulation source with a modulation
// strip (the MIDI and expression sources, the LFO).
//
// It keeps the latest raw value of each voice plus one voice-less slot and
// turns a raw value into the source's output: through the optional response
// curve, then through the blocks of the source's strip. It also forwards the
// owning source's note and block events to the strip.
//
//     ModSrcOutput output { synth, *this };
//     output.set_strip (chain);                     // message thread
//     output.set_slot (voice, raw);                 // audio thread
//     float v = output.value (voice);               // audio thread
//     float shown = output.stored_max_over_voices();   // editor, any thread
//
// IModStrip is the strip as the output stage drives it: the source's block
// chain, whose audio-side operations refresh their block sequence with one
// try of the chain's lock and never wait.
//
// value(), value_at() and max_over_voices() run the strip and belong to the
// audio thread; each records the output it computed, and the stored_…
// reads return those records for the editor without running any block.
//
// Between begin_block() and end_block() a slot's output is computed once
// while its raw value stays: the owner's reads of one block share it. A
// note event or the voice's own block start (which may move the strip's
// state) computes it afresh.

#include "core/release_pool.h"
#include "modulation/mod_src.h"
#include "params/voice.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>

namespace vlmk {

class LinearCurve;
struct LinearCurveData;
class Synth;
class Voice;

// What a strip shows its callers without a call: while idle() holds, the
// strip's audio-side hooks (block hooks, note hooks, process_mod_value) would
// do nothing at all, so they may be left out. It holds while the running
// sequence is empty and was entered, no newer sequence is published and no
// reset waits: the same reads the hooks' own refresh starts with.
struct ModStripRunState
{
    bool idle() const noexcept
    {
        return running_empty && ! sequence_news->load (std::memory_order_acquire)
               && ! reset_pending.load (std::memory_order_relaxed);
    }

    const std::atomic<bool>* sequence_news = nullptr;   // set by the strip, never null then
    std::atomic<bool> reset_pending { false };
    bool running_empty = false;   // audio thread
};

class IModStrip
{
public:
    virtual ~IModStrip() = default;

    // Audio thread: whether the hooks below would do nothing now; a strip
    // without a run state never says so.
    bool hooks_idle() const noexcept { return run_state != nullptr && run_state->idle(); }

    // Audio thread: the value through every block of the running sequence
    // that is on (no on/off parameter, or one reading above 0.5), in order.
    virtual float process_mod_value (Voice* voice, float value) = 0;
    virtual void mod_note_started (Voice* voice) = 0;
    virtual void mod_note_stopped (Voice* voice) = 0;
    virtual void before_block (Voice* voice, int num_samples) = 0;
    virtual void after_block (Voice* voice, int num_samples) = 0;
    // before_block for several voices, in their order.
    virtual void before_blocks (Voice* const* voices, int count, int num_samples)
    {
        for (int i = 0; i < count; ++i)
            before_block (voices[i], num_samples);
    }
    // The first block hook of every sequenced block.
    virtual void call_block_hook() = 0;

    // Every block instance, sequenced or not.
    virtual void set_bipolar (bool bipolar) = 0;
    virtual void set_sample_rate (double rate) = 0;
    // Message thread.
    virtual void attach_mod_src (IModSrc* source) = 0;
    // Message thread: removes every module of the strip's state.
    virtual void remove_all_modules() = 0;

protected:
    // Set once by a strip that keeps one, before the audio side can see it.
    const ModStripRunState* run_state = nullptr;
};

class ModSrcOutput
{
public:
    // Voice count + 1 slots, all 0; no curve, no strip, unipolar, rate unknown.
    ModSrcOutput (const Synth& synth, IModSrc& owner);

    // Message thread. A replaced curve stays alive (release pool) while an
    // audio-thread read may still use it.
    void set_curve (std::shared_ptr<LinearCurve> curve);
    // Passes the polarity and, once known, the sample rate to the strip. The
    // audio side takes a new strip at its next call; the old one is released
    // through the pool.
    void set_strip (std::shared_ptr<IModStrip> strip);
    void set_bipolar (bool bipolar);
    void set_sample_rate (double rate);

    // Audio thread: the same as set_bipolar for the strip the audio side
    // reads, without waiting.
    void update_bipolar (bool bipolar);

    bool is_bipolar() const noexcept { return bipolar.load (std::memory_order_relaxed); }
    double get_sample_rate() const noexcept { return sample_rate.load (std::memory_order_relaxed); }
    std::shared_ptr<IModStrip> get_strip() const { return strip.load(); }
    IModSrc& get_owner() const noexcept { return owner; }

    int get_num_slots() const noexcept { return raw.size(); }
    // The slot of a voice; the voice-less slot for null or an index out of range.
    int slot_of (const Voice* voice) const noexcept
    {
        const int last = raw.size() - 1;
        if (voice == nullptr)
            return last;
        const int i = voice->get_index();
        return juce::isPositiveAndBelow (i, last) ? i : last;
    }

    // Raw values, any thread.
    float get_slot (const Voice* voice) const noexcept { return raw.get (slot_of (voice)); }
    void set_slot (const Voice* voice, float v) noexcept { raw.set (slot_of (voice), v); }

    // Audio thread.
    float value (Voice* voice)
    {
        const int slot = slot_of (voice);   // always inside both arrays
        return output_of (voice, slot, raw.get_unchecked (slot));
    }
    // set_slot (voice, raw) and then value (voice).
    float value_from (Voice* voice, float raw_value)
    {
        const int slot = slot_of (voice);   // always inside both arrays
        raw.set_unchecked (slot, raw_value);
        return output_of (voice, slot, raw_value);
    }
    // value (voices[i]) into out[i], in the voices' order; without curve and
    // strip no look at either per voice.
    void values (Voice* const* voices, int count, float* out);
    // value_from (voices[i], in_out[i]) into in_out[i], likewise.
    void values_from (Voice* const* voices, int count, float* in_out);
    // The last slot, and any index not below the voice count, read no voice.
    float value_at (int voice_index);
    // The largest output over the playing voices (with bipolar set, a larger
    // magnitude also wins); 0 without one.
    float max_over_voices();

    // Any thread: the outputs the audio thread computed last.
    float stored_value (const Voice* voice) const noexcept { return outputs.get (slot_of (voice)); }
    float stored_value_at (int voice_index) const noexcept;
    float stored_max_over_voices() const noexcept;

    // Audio thread: the block in which outputs are shared.
    void begin_block() noexcept;
    void end_block() noexcept { in_block.store (false, std::memory_order_relaxed); }

    // Audio thread (call_block_hook included); nothing without a strip.
    void note_started (Voice* voice);
    void note_stopped (Voice* voice);
    void before_voice_block (Voice* voice, int num_samples)
    {
        if (in_block.load (std::memory_order_relaxed) && shared_outputs.has_values())
            shared_outputs.clear (slot_of (voice));
        // The pool holds every stored strip: no reference count per call.
        if (auto* s = strip.get_realtime(); s != nullptr && ! s->hooks_idle())
            s->before_block (voice, num_samples);
    }
    void after_voice_block (Voice* voice, int num_samples)
    {
        if (auto* s = strip.get_realtime(); s != nullptr && ! s->hooks_idle())
            s->after_block (voice, num_samples);
    }
    // The same for several voices in their order: the block flag and the
    // strip are looked at once, and a missing strip costs no call per voice.
    void before_voices_block (Voice* const* voices, int count, int num_samples);
    void before_block (int num_samples);
    void after_block (int num_samples);
    void call_block_hook();

    // Message thread; nothing without a strip.
    void clear_strip();
    void attach_source (IModSrc& source);

private:
    // The raw value of the slot through curve and strip, recorded. Without
    // either the output is the raw value: nothing to share, no call.
    float output_of (Voice* voice, int slot, float raw_value)
    {
        auto* c = curve.get_realtime();
        auto* s = strip.get_realtime();
        if (c == nullptr && s == nullptr)
        {
            forget_steady();
            outputs.set_unchecked (slot, raw_value);
            return raw_value;
        }
        return shaped_output_of (voice, slot, raw_value, c, s);
    }
    float shaped_output_of (Voice* voice, int slot, float raw_value, LinearCurve* c, IModStrip* s);
    // The same with the block flag and the polarity read by the caller.
    float shaped (Voice* voice, int slot, float raw_value, LinearCurve* c, IModStrip* s, bool block,
                  bool bipolar_curve);
    // Without curve and strip every output is the raw value.
    bool is_unshaped() noexcept { return curve.get_realtime() == nullptr && strip.get_realtime() == nullptr; }
    // value (voice) for an unshaped output: the raw value, recorded.
    float unshaped_value (const Voice* voice) noexcept
    {
        const int slot = slot_of (voice);
        const float v = raw.get_unchecked (slot);
        forget_steady();
        outputs.set_unchecked (slot, v);
        return v;
    }

    // max_over_voices through no strip or an idle one. It keeps what its
    // last computation looked at (the voices' slots with their raw values,
    // curve, curve data, polarity) and the result; while all of these stay
    // and no other output was computed since, that result stands, as do the
    // outputs it recorded. A value taken from the block's shared outputs, or
    // from a running strip, is not kept.
    float steady_max_over_voices (LinearCurve* c, IModStrip* s, bool block, bool bipolar_now);
    void forget_steady() noexcept { steady_valid.store (false, std::memory_order_relaxed); }
    static std::uint64_t steady_key (int slot, float raw_value) noexcept
    {
        return (std::uint64_t) (std::uint32_t) slot << 32 | std::bit_cast<std::uint32_t> (raw_value);
    }

    // Keeps a pool alive, so that replaced curves and strips are never
    // released on the audio thread.
    juce::SharedResourcePointer<ReleasePool> release_pool;
    const Synth& synth;
    IModSrc& owner;
    PerVoiceValues raw;
    PerVoiceValues outputs;
    LockedSharedRef<LinearCurve> curve;
    LockedSharedRef<IModStrip> strip;
    std::atomic<bool> bipolar { false };
    std::atomic<double> sample_rate { -1.0 };
    std::atomic<bool> in_block { false };
    GenerationCache shared_outputs;
    std::atomic<bool> steady_valid { false };
    std::atomic<const LinearCurve*> steady_curve { nullptr };
    std::atomic<const LinearCurveData*> steady_data { nullptr };
    std::atomic<bool> steady_bipolar { false };
    std::atomic<int> steady_count { 0 };
    std::atomic<float> steady_result { 0.0f };
    std::unique_ptr<std::atomic<std::uint64_t>[]> steady_keys;   // one per slot, in the voices' order

    JUCE_DECLARE_NON_COPYABLE (ModSrcOutput)
};

} // namespace vlmk
