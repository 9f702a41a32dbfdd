#pragma once
// IModSrc: the interface of every modulation source.
//
// A source receives the synthesiser's voice, block and MIDI events from the
// provider and computes a value per voice, a value without a voice and a
// display value; the summed offsets of a parameter add these, each times the
// route's depth. A source is named by the object_id of its source tree (a
// child of the mod strip) and numbered within its type by MOD_SRC_INDEX.
//
//     class ModSrcFoo : public IModSrc
//     {
//     public:
//         ModSrcFoo (juce::ValueTree tree, const juce::String& name, const Synth& synth)
//             : IModSrc (name, synth) { ensure_src_index (tree); }
//         juce::String get_type_name() const override { return "FOO"; }
//         float get_value (Voice* voice) override;
//     };
//
// Threads: the voice and block events, controllers and the pitch wheel run
// on the audio thread and must neither lock nor allocate. The three value
// reads run on the audio thread for the sums and on the message thread for
// the editor, so they only read (atomics, lock-free parameter values) and
// never change the source. Per-voice values are written with atomic stores
// (PerVoiceValues) so that the editor may read them meanwhile. The rest runs
// on the message thread.

#include "params/mod_value_source.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

namespace vlmk {

class ModSrcOutput;
class Synth;
class Voice;

// A fixed array of floats, one per slot, written by relaxed atomic stores and read
// by plain atomic loads. Sized on the message thread, never on the audio path.
class PerVoiceValues
{
public:
    PerVoiceValues() = default;
    explicit PerVoiceValues (int num_slots) { resize (num_slots); }

    // All slots 0. Message thread, before the source is published.
    void resize (int num_slots);

    int size() const noexcept { return num; }
    // The slot's value; 0 outside the array.
    float get (int slot) const noexcept
    {
        return juce::isPositiveAndBelow (slot, num) ? slots[(size_t) slot].load (std::memory_order_relaxed) : 0.0f;
    }
    // Nothing happens outside the array.
    void set (int slot, float v) noexcept
    {
        if (juce::isPositiveAndBelow (slot, num))
            slots[(size_t) slot].store (v, std::memory_order_relaxed);
    }
    // For a slot the caller knows to be inside the array.
    float get_unchecked (int slot) const noexcept { return slots[(size_t) slot].load (std::memory_order_relaxed); }
    void set_unchecked (int slot, float v) noexcept { slots[(size_t) slot].store (v, std::memory_order_relaxed); }

private:
    std::unique_ptr<std::atomic<float>[]> slots;
    int num = 0;
};

// Values computed once per generation and shared by the reads of that
// generation: a source moves to the next generation at every block and
// event that changes what it computes, and a slot holds its value until
// then. Relaxed atomics, so that the editor may read while the audio thread
// writes. Sized on the message thread, never on the audio path.
class GenerationCache
{
public:
    GenerationCache() = default;
    explicit GenerationCache (int num_slots) { resize (num_slots); }

    // Every slot without a value. Message thread, before the source is published.
    void resize (int num_slots);
    int size() const noexcept { return num; }

    // Every slot's value becomes old.
    void next() noexcept
    {
        auto n = generation.load (std::memory_order_relaxed) + 1;
        if (n == 0)
        {
            // 0 marks a cleared slot; after a wrap no old value may match.
            n = 1;
            for (int i = 0; i < num; ++i)
                entries[(size_t) i].generation.store (0, std::memory_order_relaxed);
        }
        generation.store (n, std::memory_order_relaxed);
        filled.store (false, std::memory_order_relaxed);
    }
    // Whether a slot was given a value in this generation: while not, a
    // clear changes nothing.
    bool has_values() const noexcept { return filled.load (std::memory_order_relaxed); }
    // The slot's value of this generation, if it has one (never outside the array).
    bool find (int slot, float& value) const noexcept
    {
        if (! juce::isPositiveAndBelow (slot, num))
            return false;
        const auto& e = entries[(size_t) slot];
        if (e.generation.load (std::memory_order_relaxed) != generation.load (std::memory_order_relaxed))
            return false;
        value = e.value.load (std::memory_order_relaxed);
        return true;
    }
    void put (int slot, float value) noexcept { put (slot, 0.0f, value); }
    // The same for a value computed from an input: found only for the input
    // it was computed from (the same bits).
    bool find (int slot, float input, float& value) const noexcept
    {
        return find (slot, value)
               && entries[(size_t) slot].input.load (std::memory_order_relaxed) == std::bit_cast<std::uint32_t> (input);
    }
    void put (int slot, float input, float value) noexcept
    {
        if (! juce::isPositiveAndBelow (slot, num))
            return;
        auto& e = entries[(size_t) slot];
        e.value.store (value, std::memory_order_relaxed);
        e.input.store (std::bit_cast<std::uint32_t> (input), std::memory_order_relaxed);
        e.generation.store (generation.load (std::memory_order_relaxed), std::memory_order_relaxed);
        filled.store (true, std::memory_order_relaxed);
    }
    void clear (int slot) noexcept
    {
        if (juce::isPositiveAndBelow (slot, num))
            entries[(size_t) slot].generation.store (0, std::memory_order_relaxed);
    }
    // find and put for a slot the caller knows to be inside the array.
    bool find_unchecked (int slot, float input, float& value) const noexcept
    {
        const auto& e = entries[(size_t) slot];
        if (e.generation.load (std::memory_order_relaxed) != generation.load (std::memory_order_relaxed)
            || e.input.load (std::memory_order_relaxed) != std::bit_cast<std::uint32_t> (input))
            return false;
        value = e.value.load (std::memory_order_relaxed);
        return true;
    }
    void put_unchecked (int slot, float input, float value) noexcept
    {
        auto& e = entries[(size_t) slot];
        e.value.store (value, std::memory_order_relaxed);
        e.input.store (std::bit_cast<std::uint32_t> (input), std::memory_order_relaxed);
        e.generation.store (generation.load (std::memory_order_relaxed), std::memory_order_relaxed);
        filled.store (true, std::memory_order_relaxed);
    }

private:
    struct Entry
    {
        std::atomic<float> value { 0.0f };
        std::atomic<std::uint32_t> input { 0 };
        std::atomic<std::uint32_t> generation { 0 };
    };
    std::unique_ptr<Entry[]> entries;
    int num = 0;
    std::atomic<std::uint32_t> generation { 1 };
    std::atomic<bool> filled { false };
};

class IModSrc : public ModValueSource
{
public:
    // A source that belongs to no synthesiser (fakes in tests).
    IModSrc() = default;
    IModSrc (const juce::String& source_name, const Synth& owner);
    virtual ~IModSrc() = default;

    virtual bool query_flag() { return false; }
    // The provider's running sample count; message thread.
    virtual void set_sample_counter (const std::atomic<juce::int64>* counter) { sample_counter = counter; }
    // Once, right after the registry built the source; message thread.
    virtual void on_attached() {}
    virtual void update_mod_strip() {}
    // The parameters the source owns; routes to them go with the source.
    virtual juce::StringArray get_param_ids() { return {}; }

    // Audio thread.
    virtual void note_started (Voice*) {}
    virtual void note_retriggered (Voice*) {}
    virtual void note_stopped (Voice*) {}
    virtual void voice_ended (Voice*) {}
    virtual void note_pressure_changed (Voice*) {}
    virtual void note_pitchbend_changed (Voice*) {}
    virtual void note_timbre_changed (Voice*) {}
    virtual void note_key_state_changed (Voice*) {}
    // Whether before_voice_block and after_voice_block do anything; asked
    // once, when the source joins the provider's list.
    virtual bool takes_voice_blocks() const { return true; }
    // The output stage whose after_voice_block is all that the source's own
    // after_voice_block does, so that the provider may call it directly;
    // null otherwise. Asked once, like takes_voice_blocks.
    virtual ModSrcOutput* get_voice_block_output() { return nullptr; }
    virtual void before_voice_block (Voice*, int /*num_samples*/) {}
    virtual void after_voice_block (Voice*, int /*num_samples*/) {}
    // before_voice_block for several voices, in their order.
    virtual void before_voices_block (Voice* const* voices, int count, int num_samples)
    {
        for (int i = 0; i < count; ++i)
            before_voice_block (voices[i], num_samples);
    }
    virtual void before_block (int /*num_samples*/) {}
    virtual void after_block (int /*num_samples*/) {}
    // Where the synthesiser is prepared for a new rate.
    virtual void set_sample_rate (double /*rate*/) {}
    virtual void handle_controller (int /*midi_channel*/, int /*controller*/, int /*value*/) {}
    // Pitch wheel of MIDI channel 1, -1..1.
    virtual void handle_pitch_wheel (float /*position*/) {}

    // Any thread, read-only. The defaults give sin(sample count / 44100).
    float get_value (Voice* voice) override;
    float get_mono_value() override;
    float get_display_value() override { return get_mono_value(); }
    virtual bool is_bipolar() { return true; }

    // "MAIN_ADSR", "EXPRESSION", "CFO", "KEYTRACK", "ADSR"...; empty for a
    // source without a type.
    virtual juce::String get_type_name() const { return {}; }
    // After the user added the source in the editor; message thread.
    virtual void refresh_params() {}

    // Message thread: gives a tree without "MOD_SRC_INDEX" the smallest
    // number its type has free in the provider, then takes the tree's number.
    void ensure_src_index (juce::ValueTree& tree);

    // The name the route listings show: "LFO 2", "ADSR 1", "MAIN ADSR", "MIDI".
    juce::String get_display_kind() const;

    // The largest of the values over the playing voices (voice-index order,
    // inactive voices skipped, at most the playing count examined); never
    // below 0.
    float get_max_voice_value (const PerVoiceValues& values) const noexcept;
    float get_max_voice_value (const juce::Array<float>& values) const noexcept;

    // The type name, the number in two digits and the key: "ADSR_01_A".
    juce::String make_param_id (const juce::String& key) const;

    const juce::String& get_name() const noexcept { return name; }
    int get_src_index() const noexcept { return src_index; }
    const Synth* get_synth() const noexcept { return synth; }
    const std::atomic<juce::int64>* get_sample_counter() const noexcept { return sample_counter; }

protected:
    juce::String name;
    const Synth* synth = nullptr;
    const std::atomic<juce::int64>* sample_counter = nullptr;
    int src_index = -1;

private:
    IModSrc (const IModSrc&) = delete;
    IModSrc& operator= (const IModSrc&) = delete;
};

// The largest value_of (voice) over the synthesiser's playing voices, in
// voice-index order: inactive voices are skipped and no more voices than the
// playing count are examined. Starts at 0, so with no voice the result is 0;
// with bipolar set a larger magnitude also wins. Allocation-free.
template <typename SynthType, typename ValueOf>
float max_over_playing_voices (const SynthType& synth, ValueOf&& value_of, bool bipolar = false)
{
    float best = 0.0f;
    int seen = 0;
    const int playing = synth.playing_voices.load (std::memory_order_relaxed);
    for (auto* voice : synth.voices)
    {
        if (seen >= playing)
            break;
        if (voice == nullptr || voice->active.load (std::memory_order_relaxed) == 0)
            continue;
        const float v = value_of (voice);
        if (v > best || (bipolar && std::abs (v) > std::abs (best)))
            best = v;
        ++seen;
    }
    return best;
}

// prefix + "_" + n with at least two digits: ("ADSR", 1) gives "ADSR_01".
juce::String append_two_digit_number (const juce::String& prefix, int n);
// ("ADSR", 9, "A") gives "ADSR_09_A".
juce::String make_numbered_param_id (const juce::String& prefix, int n, const juce::String& suffix);

// The tree's "MOD_SRC_INDEX" as a number; 0 when it is missing, not a
// number or out of the int range (stored trees are outside input).
int read_src_index (const juce::ValueTree& tree);

namespace ModelModSrc {
// The smallest number from 1 that no source of the type in the synth's
// provider uses; 1 without a provider. Message thread.
int next_free_index (const Synth& synth, const juce::String& type_name);
} // namespace ModelModSrc

} // namespace vlmk
