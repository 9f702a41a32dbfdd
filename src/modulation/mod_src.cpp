/*
 * Holds what modulation sources share: numbering within a type, the ids and display names built
 * from that number, and the sizing of the per-voice stores. A numbered source first settles its
 * number, checking the tree's stored one against the provider and the registry's limit; its
 * parameter ids follow from it. The per-voice maxima run over the synth's playing voices. Without
 * a synth or provider, numbering starts at 1 and no upper limit applies.
 */
#include "modulation/mod_src.h"

#include "core/converters.h"
#include "core/logging.h"
#include "modulation/synth.h"
#include "params/mod_sys.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_src_registry.h"
#include "params/param_spec.h"
#include "core/ids.h"

#include <cmath>

namespace vlmk {

namespace {

// The amount parameter of the modulation strips' blocks.
const ParamSpec amt_spec ("amt", "AMT", "Amt", true, 0.0f, 1.0f, 1.0f, 0.5f, {}, {});

ModSrcProvider* provider_of (const Synth* synth) noexcept
{
    return synth != nullptr ? synth->provider.get() : nullptr;
}

// The highest number a source of the tree's type may carry; 0 for no limit.
int max_index_for (const Synth* synth, const juce::ValueTree& tree)
{
    if (auto* provider = provider_of (synth))
        if (auto* hub = provider->get_hub())
            if (hub->registry != nullptr)
                return hub->registry->get_entry (tree.getType().toString()).max_index;
    return 0;
}

} // namespace

void PerVoiceValues::resize (int num_slots)
{
    // A negative count gives an empty array. The old array is freed in the next step, so no other
    // thread may be reading it.
    num = juce::jmax (0, num_slots);
    slots = std::make_unique<std::atomic<float>[]> ((size_t) num);
    for (int i = 0; i < num; ++i)
        slots[(size_t) i].store (0.0f, std::memory_order_relaxed);
}

void GenerationCache::resize (int num_slots)
{
    num = juce::jmax (0, num_slots);
    // New entries carry generation 0 while the cache counts from 1, so find fails for each slot
    // until put has filled it.
    entries = std::make_unique<Entry[]> ((size_t) num);
}

IModSrc::IModSrc (const juce::String& source_name, const Synth& owner)
    : name (source_name), synth (&owner)
{
}

float IModSrc::get_value (Voice*)
{
    return get_mono_value();
}

float IModSrc::get_mono_value()
{
    const auto count = sample_counter != nullptr ? sample_counter->load (std::memory_order_relaxed) : 0;
    return std::sin (static_cast<float> (count) / 44100.0f);
}

void IModSrc::ensure_src_index (juce::ValueTree& tree)
{
    // A virtual call: inside a constructor it reaches the version of the class being built, so
    // IModSrc's own constructor could not do this numbering.
    const auto type_name = get_type_name();
    auto* provider = provider_of (synth);
    const int limit = max_index_for (synth, tree);

    if (tree.hasProperty (MOD_SRC_INDEX))
    {
        // An unreadable or negative number reads as 0 and fails the range test. With a limit of 2,
        // the numbers 1 and 2 pass and 3 is renumbered.
        const int stored = read_src_index (tree);
        const bool in_range = stored >= 1 && (limit <= 0 || stored <= limit);
        const bool taken = provider != nullptr && provider->is_number_used (type_name, stored);
        if (in_range && ! taken)
        {
            src_index = stored;
            return;
        }
        const int renumbered = synth != nullptr ? ModelModSrc::next_free_index (*synth, type_name) : 1;
        log_static (juce::String ("Mod source ") + type_name + " " + juce::String (stored)
                    + (in_range ? " is taken" : " is out of range") + ", renumbered to " + juce::String (renumbered));
        tree.setProperty (MOD_SRC_INDEX, renumbered, nullptr);
    }
    else
    {
        tree.setProperty (MOD_SRC_INDEX, synth != nullptr ? ModelModSrc::next_free_index (*synth, type_name) : 1, nullptr);
    }
    src_index = read_src_index (tree);
}

juce::String IModSrc::get_display_kind() const
{
    auto s = get_type_name().replaceCharacter ('_', ' ');
    if (s == "STRIKE")
        s = "VELOCITY";
    static const juce::StringArray numbered { "ADSR", "MOD", "EXP", "MACRO", "CFO", "KEYTRACK", "MATH" };
    // Looked up before CFO becomes LFO, because the list holds the internal name. MAIN ADSR is not
    // in the list and gets no number.
    if (numbered.contains (s))
    {
        if (s == "CFO")
            s = "LFO";
        s << " " << src_index;
    }
    return s;
}


float IModSrc::get_max_voice_value (const PerVoiceValues& values) const noexcept
{
    if (synth == nullptr)
        return 0.0f;
    return max_over_playing_voices (*synth, [&] (const Voice* v) { return values.get (v->get_index()); });
}

float IModSrc::get_max_voice_value (const juce::Array<float>& values) const noexcept
{
    if (synth == nullptr)
        return 0.0f;
    return max_over_playing_voices (*synth, [&] (const Voice* v) { return values[v->get_index()]; });
}

juce::String IModSrc::make_param_id (const juce::String& key) const
{
    // src_index is -1 until ensure_src_index has run, so ids may be built only after it.
    return make_numbered_param_id (get_type_name(), src_index, key);
}

juce::String append_two_digit_number (const juce::String& prefix, int n)
{
    const auto digits = n > 9 ? juce::String (n) : "0" + juce::String (n);
    return prefix + "_" + digits;
}

juce::String make_numbered_param_id (const juce::String& prefix, int n, const juce::String& suffix)
{
    return append_two_digit_number (prefix, n) + "_" + suffix;
}

int read_src_index (const juce::ValueTree& tree)
{
    const auto n = checked_int (tree.getProperty (MOD_SRC_INDEX));
    return n && *n >= 0 ? *n : 0;
}

int ModelModSrc::next_free_index (const Synth& synth, const juce::String& type_name)
{
    if (auto* provider = synth.provider.get())
        return provider->next_free_number (type_name);
    return 1;
}

} // namespace vlmk
