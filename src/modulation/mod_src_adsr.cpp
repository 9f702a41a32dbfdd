/*
 * Provides two envelope sources: numbered ones with their own envelope per voice, and the main
 * one, which works on the envelope inside each voice. At the start of a block the seven parameters
 * are read once, and those without routes serve all voices. Before a voice's block its envelope
 * takes the parameters; afterwards the new output is stored, where value reads pick it up.
 * ModSrcADSR stores the bare level and multiplies by the amount on reading, while ModSrcMainADSR
 * stores the finished product. In mono mode, reads follow the phrase voice if there is one.
 */
#include "modulation/mod_src_adsr.h"

#include "modulation/synth.h"
#include "params/mod_sys.h"
#include "modulation/mod_src_registry.h"
#include "params/param_registry.h"
#include "params/param_spec.h"
#include "params/plugin_param.h"
#include "core/ids.h"

namespace vlmk {

namespace {

// The parameter definitions of the envelopes' DYN_PARAM nodes.
const ParamSpec adsr_specs[] = {
    { "A", "A", "Attack", false, 0.0f, 10.0f, 0.15f, 0.8f, {}, {} },
    { "D", "D", "Decay", false, 0.001f, 10.0f, 0.2f, 1.0f, {}, {} },
    { "S", "S", "Sustain", false, 0.0f, 1.0f, 0.8f, 0.5f, {}, {} },
    { "R", "R", "Release", false, 0.01f, 20.0f, 0.4f, 1.0f, {}, {} },
    { "ratio_a", "SHAPE A", "Slope A", false, 0.0001f, 100.0f, 0.0f, 1.0f, {}, {} },
    { "ratio_dr", "SHAPE DR", "Slope DR", false, 0.001f, 100.0f, 1.0f, 1.0f, {}, {} },
    { "adsr_amt", "AMT", "AMT", false, 0.0f, 1.0f, 1.0f, 0.5f, {}, {} },
};

juce::ValueTree make_envelope_tree (const juce::Identifier& type)
{
    auto tree = make_tree_with_object_id (type);
    for (auto* key : AdsrParams::keys())
        add_dyn_param_node (tree, key);
    return tree;
}

// The voice whose stored entry a read for the voice uses: the phrase voice
// in mono mode, else the voice itself; -1 for none.
int read_index (const Synth* synth, const Voice* voice) noexcept
{
    // With phrase voice 0 in mono mode, a read for voice 3 gives 0, so all voices share the
    // phrase's level. With no phrase voice (-1) the voice's own index is used.
    if (synth != nullptr && synth->mono.load (std::memory_order_relaxed))
    {
        const int phrase = synth->phrase_voice.load (std::memory_order_relaxed);
        if (phrase != -1)
            return phrase;
    }
    return voice != nullptr ? voice->get_index() : -1;
}

float modulated (const std::shared_ptr<PluginParam>& param, const Voice* voice) noexcept
{
    return param != nullptr ? param->get_modulated_value_for (voice) : 0.0f;
}

// Index 6, the last of the seven. Keys, fields and block values share one order, and the six
// values before the amount are the envelope's shape; a new key must keep this.
constexpr int amount_index = AdsrParams::count - 1;

} // namespace

//==============================================================================
const std::array<const char*, AdsrParams::count>& AdsrParams::keys()
{
    static const std::array<const char*, count> k { "A", "D", "S", "R", "ratio_a", "ratio_dr", "adsr_amt" };
    return k;
}

void AdsrParams::look_up (const Synth& synth, const std::array<juce::String, count>& ids)
{
    // Matched to ids by position, so this order must stay that of keys().
    std::array<std::shared_ptr<PluginParam>*, count> fields { &attack, &decay, &sustain, &release,
                                                              &ratio_a, &ratio_dr, &amt };
    for (size_t i = 0; i < (size_t) count; ++i)
        *fields[i] = synth.param_registry != nullptr ? synth.param_registry->get_param (ids[i]) : nullptr;
    // One missing parameter makes the whole set incomplete, and the block methods then leave the
    // envelopes alone.
    all_found = attack && decay && sustain && release && ratio_a && ratio_dr && amt;
    // Raw pointers for quick access by index; the shared_ptr fields keep the parameters alive.
    for (size_t i = 0; i < (size_t) count; ++i)
        in_order[i] = fields[i]->get();
}

//==============================================================================
void AdsrBlockReads::begin_block (const AdsrParams& params) noexcept
{
    // Bit k is set when parameter k has one value for all voices. If only S (index 2) is routed,
    // the mask is 1111011 in binary, or 123; with nothing routed it is 127.
    unsigned mask = 0;
    for (int k = 0; k < AdsrParams::count; ++k)
    {
        // A missing parameter counts as shared with the value 0. A routed one also stores 0, but
        // its clear bit marks that 0 as not for use.
        const auto* param = params.at (k);
        // Without routes every voice reads the plain value, as the voice-less read does.
        const bool same = param == nullptr || ! param->get_modulation().is_routed();
        // Unrouted, the voice-less modulated read is the plain value.
        values[(size_t) k].store (param != nullptr && same ? param->unmodulated_plain() : 0.0f,
                                  std::memory_order_relaxed);
        if (same)
            mask |= 1u << k;
    }
    shared_mask.store (mask, std::memory_order_relaxed);
    in_block.store (true, std::memory_order_relaxed);
}

void AdsrBlockReads::apply (AnalogADSR& env, const AdsrParams& p, const Voice* voice, int n, float amount) const noexcept
{
    // The amount is not part of this test: the caller passes it in, so a routed amount alone still
    // allows the quick path for the six shape values.
    if (envelope_shared())
    {
        const auto value = [this] (int k) { return values[(size_t) k].load (std::memory_order_relaxed); };
        env.set_parameters (n, value (0), value (1), value (2), value (3), value (4), value (5), amount);
        return;
    }
    env.set_parameters (n, read (p, 0, voice), read (p, 1, voice), read (p, 2, voice), read (p, 3, voice),
                        read (p, 4, voice), read (p, 5, voice), amount);
}

//==============================================================================
ModSrcADSR::ModSrcADSR (juce::ValueTree tree, const juce::String& source_name, const Synth& owner)
    : IModSrc (source_name, owner)
{
    // Has to come first: the ids below contain the number. For number 1 the attack's id is
    // "z01_ADSR_01_A". A ValueTree refers to shared data, so a new number also shows in the
    // caller's tree.
    ensure_src_index (tree);

    std::array<juce::String, AdsrParams::count> ids;
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = "z01_" + make_param_id (AdsrParams::keys()[i]);
    params.look_up (owner, ids);

    const int voices = owner.get_num_voices();
    levels.resize (voices);
    // One slot per voice for its amount, plus a last one for the voice-less value. With 16 voices
    // the amounts use slots 0 to 15 and mono_slot is 16.
    cached.resize (voices + 1);
    mono_slot = voices;
    // Must be as long as levels, because envelope_of checks the index against levels.size().
    envelopes.resize ((size_t) voices);
    for (int i = 0; i < voices; ++i)
        envelopes[(size_t) i].voice_index = i;
    // A rate of -1.0 is not passed on; the envelopes keep their initial rate until set_sample_rate
    // is called.
    if (const double rate = owner.sample_rate.load(); rate != -1.0)
        set_sample_rate (rate);
}

juce::ValueTree ModSrcADSR::make_default_tree()
{
    return make_envelope_tree (ADSR);
}

AnalogADSR* ModSrcADSR::envelope_of (const Voice* voice) noexcept
{
    // One level per envelope: the count is a plain int there.
    if (voice == nullptr || ! juce::isPositiveAndBelow (voice->get_index(), levels.size()))
        return nullptr;
    return &envelopes[(size_t) voice->get_index()];
}

void ModSrcADSR::store_level (const Voice* voice, const AnalogADSR& env) noexcept
{
    // The voice's envelope came from envelope_of: its index is inside.
    levels.set_unchecked (voice->get_index(), static_cast<float> (env.output));
}

void ModSrcADSR::note_started (Voice* voice)
{
    // The voice-less value depends on the levels, so it is computed anew at the next read. The
    // cached amounts do not depend on notes and stay valid for the block.
    cached.clear (mono_slot);
    if (auto* env = envelope_of (voice))
    {
        env->note_on();
        store_level (voice, *env);
    }
}

void ModSrcADSR::note_retriggered (Voice* voice)
{
    cached.clear (mono_slot);
    if (auto* env = envelope_of (voice))
    {
        env->retrigger();
        store_level (voice, *env);
    }
}

void ModSrcADSR::note_stopped (Voice* voice)
{
    // No level is stored here; the voice's next block step does that.
    if (auto* env = envelope_of (voice))
        env->note_off();
}

void ModSrcADSR::voice_ended (Voice* voice)
{
    cached.clear (mono_slot);
    // levels keeps the voice's last value after this reset. The voice-less maximum is not affected
    // by it, since it skips inactive voices.
    if (auto* env = envelope_of (voice))
        env->reset();
}

void ModSrcADSR::before_voice_block (Voice* voice, int n)
{
    auto* env = envelope_of (voice);
    if (env == nullptr || ! params.complete())
        return;
    reads.apply (*env, params, voice, n, block_amount (voice));
    store_level (voice, *env);
}

void ModSrcADSR::before_voices_block (Voice* const* voices, int count, int n)
{
    if (! params.complete())
        return;
    // Nothing routed: every voice takes the block's seven values.
    float v[AdsrParams::count];
    // v is filled only when all seven values are shared; otherwise each voice has to read its own.
    if (! in_block.load (std::memory_order_relaxed) || ! reads.read_all_shared (v))
    {
        // The qualified name bypasses virtual dispatch, so an override in a derived class would
        // not be reached from here.
        for (int i = 0; i < count; ++i)
            ModSrcADSR::before_voice_block (voices[i], n);
        return;
    }
    const AnalogADSR::Inputs inputs { v[0], v[1], v[2], v[3], v[4], v[5] };
    for (int i = 0; i < count; ++i)
    {
        auto* env = envelope_of (voices[i]);
        if (env == nullptr)
            continue;
        env->set_parameters (inputs, v[amount_index]);
        store_level (voices[i], *env);
    }
}

void ModSrcADSR::after_voice_block (Voice* voice, int n)
{
    auto* env = envelope_of (voice);
    if (env == nullptr || ! params.complete())
        return;
    // Only here does the envelope move on, by the n samples of the block. The cached voice-less
    // value was computed from the earlier level and is dropped with it.
    env->advance (n);
    cached.clear (mono_slot);
    store_level (voice, *env);
}

void ModSrcADSR::before_block (int)
{
    // Amounts cached in the last block must not survive into this one, as the modulation behind
    // them may have changed.
    cached.next();
    reads.begin_block (params);
    in_block.store (true, std::memory_order_relaxed);
}

void ModSrcADSR::after_block (int)
{
    // The reverse of before_block: this flag goes up last and comes down first, so on the audio
    // thread it is never set without the block's values in place.
    in_block.store (false, std::memory_order_relaxed);
    reads.end_block();
}

void ModSrcADSR::set_sample_rate (double rate)
{
    for (auto& env : envelopes)
        env.sample_rate = rate;
}

float ModSrcADSR::amount_for (const Voice* voice) const
{
    return modulated (params.amt, voice);
}

float ModSrcADSR::block_amount (const Voice* voice)
{
    // Outside a block nothing renews the cache, so the amount is read from the parameter each
    // time.
    if (voice == nullptr || ! in_block.load (std::memory_order_relaxed))
        return amount_for (voice);
    // Without routes the block's one read serves every voice.
    if (reads.is_shared (amount_index))
        return reads.read (params, amount_index, voice);
    const int slot = voice->get_index();
    float amount = 0.0f;
    // A voice index equal to mono_slot would hit the voice-less value, so it bypasses the cache.
    // Higher indices are refused by find and put themselves and are computed at each read.
    if (slot != mono_slot && cached.find (slot, amount))
        return amount;
    // The two block flags are separate relaxed atomics, so another thread may see one set and the
    // other not; the parameter itself is then read.
    amount = reads.is_in_block() ? reads.read (params, amount_index, voice) : amount_for (voice);
    if (slot != mono_slot)
        cached.put (slot, amount);
    return amount;
}

float ModSrcADSR::get_value (Voice* voice)
{
    if (voice == nullptr)
        return get_mono_value();
    // An amount of 0.5 and a level of 0.8 give 0.4. In mono mode the level is the phrase voice's,
    // but the amount is still that of the voice asked for.
    return block_amount (voice) * levels.get (read_index (synth, voice));
}

void ModSrcADSR::get_values (Voice* const* voices, int count, float* out)
{
    // One amount can serve the whole list only if it is unrouted. Mono mode is excluded because
    // the quick path takes each voice's own level.
    const bool one_amount = synth != nullptr && in_block.load (std::memory_order_relaxed)
                            && reads.is_shared (amount_index) && ! synth->mono.load (std::memory_order_relaxed);
    if (! one_amount)
    {
        for (int i = 0; i < count; ++i)
            out[i] = ModSrcADSR::get_value (voices[i]);
        return;
    }
    const float amount = reads.read (params, amount_index, nullptr);
    for (int i = 0; i < count; ++i)
        out[i] = voices[i] != nullptr ? amount * levels.get (voices[i]->get_index()) : get_mono_value();
}

float ModSrcADSR::get_mono_value()
{
    if (synth == nullptr)
        return 0.0f;
    const bool block = in_block.load (std::memory_order_relaxed);
    float mono = 0.0f;
    // Cached only within a block, until a start, retrigger, end or advance of a voice clears it.
    if (block && cached.find (mono_slot, mono))
        return mono;
    const int phrase = synth->mono.load (std::memory_order_relaxed) ? synth->phrase_voice.load (std::memory_order_relaxed) : -1;
    if (phrase != -1)
        mono = block_amount (synth->get_voice (phrase)) * levels.get (phrase);
    else
        mono = max_over_playing_voices (*synth, [this] (const Voice* v) { return block_amount (v) * levels.get (v->get_index()); });
    if (block)
        cached.put (mono_slot, mono);
    return mono;
}

void ModSrcADSR::refresh_params()
{
    // Ids depend only on type and number, so a source that reuses a number looks up the same ids;
    // this puts the parameters found back to their defaults.
    for (auto* p : { &params.attack, &params.decay, &params.sustain, &params.release, &params.ratio_a,
                     &params.ratio_dr, &params.amt })
        if (*p != nullptr)
            (*p)->reset_to_default();
}

//==============================================================================
ModSrcMainADSR::ModSrcMainADSR (juce::ValueTree, const juce::String& source_name, const Synth& owner)
    : IModSrc (source_name, owner)
{
    std::array<juce::String, AdsrParams::count> ids;
    // The ids are fixed, without a number. The last key is replaced: "z00_main_adsr_amt", not
    // "z00_main_adsr_adsr_amt".
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = juce::String ("z00_main_adsr_") + (i + 1 == ids.size() ? "amt" : AdsrParams::keys()[i]);
    params.look_up (owner, ids);
    values.resize (owner.get_num_voices());
}

juce::ValueTree ModSrcMainADSR::make_default_tree()
{
    return make_envelope_tree (MAIN_ADSR);
}

void ModSrcMainADSR::store (const Voice* voice, float v) noexcept
{
    // The index is range-checked by set, but the voice must not be null; callers test that first.
    values.set (voice->get_index(), v);
}

void ModSrcMainADSR::note_started (Voice* voice)
{
    if (voice != nullptr)
        voice->amp_envelope.note_on();
}

void ModSrcMainADSR::note_stopped (Voice* voice)
{
    if (voice != nullptr)
        voice->amp_envelope.note_off();
}

void ModSrcMainADSR::voice_ended (Voice* voice)
{
    if (voice != nullptr)
        voice->amp_envelope.reset();
}

void ModSrcMainADSR::before_voice_block (Voice* voice, int n)
{
    if (voice == nullptr || ! params.complete())
        return;
    const float amount = reads.read (params, amount_index, voice);
    reads.apply (voice->amp_envelope, params, voice, n, amount);
    // The amount is already in the stored value, so get_value must not multiply by it again.
    store (voice, static_cast<float> (voice->amp_envelope.output) * amount);
}

void ModSrcMainADSR::before_voices_block (Voice* const* voices, int count, int n)
{
    if (! params.complete())
        return;
    // Nothing routed: every voice takes the block's seven values.
    float v[AdsrParams::count];
    if (! reads.read_all_shared (v))
    {
        for (int i = 0; i < count; ++i)
            ModSrcMainADSR::before_voice_block (voices[i], n);
        return;
    }
    const AnalogADSR::Inputs inputs { v[0], v[1], v[2], v[3], v[4], v[5] };
    const float amount = v[amount_index];
    for (int i = 0; i < count; ++i)
    {
        auto* voice = voices[i];
        if (voice == nullptr)
            continue;
        auto& env = voice->amp_envelope;
        env.set_parameters (inputs, amount);
        store (voice, static_cast<float> (env.output) * amount);
    }
}

void ModSrcMainADSR::after_voice_block (Voice* voice, int)
{
    if (voice == nullptr || ! params.complete())
        return;
    // Unlike ModSrcADSR, this does not advance the envelope; it stores the output amp_envelope has
    // at this point, times the amount.
    store (voice, static_cast<float> (voice->amp_envelope.output) * reads.read (params, amount_index, voice));
}

void ModSrcMainADSR::before_block (int)
{
    reads.begin_block (params);
}

void ModSrcMainADSR::after_block (int)
{
    reads.end_block();
}

float ModSrcMainADSR::get_value (Voice* voice)
{
    if (voice == nullptr)
        return get_mono_value();
    // The stored product is returned as it is: the phrase voice's in mono mode, else the voice's
    // own, and 0 for an index outside the array.
    return values.get (read_index (synth, voice));
}

void ModSrcMainADSR::get_values (Voice* const* voices, int count, float* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = ModSrcMainADSR::get_value (voices[i]);
}

float ModSrcMainADSR::get_mono_value()
{
    if (synth != nullptr && synth->mono.load (std::memory_order_relaxed))
    {
        const int phrase = synth->phrase_voice.load (std::memory_order_relaxed);
        // Without a phrase voice, mono mode falls through to the maximum over the playing voices.
        if (phrase != -1)
            return values.get (phrase);
    }
    return get_max_voice_value (values);
}

//==============================================================================
void MainAdsrSanitizer::sanitize (ModStripState& strip, juce::ValueTree tree)
{
    const auto& hub = strip.get_hub();
    if (hub != nullptr && hub->registry != nullptr)
        sanitize_tree (*hub->registry, tree);
}

void MainAdsrSanitizer::sanitize_tree (const ModSrcRegistry& registry, juce::ValueTree tree)
{
    // An existing main envelope ends the work, so a second run adds nothing.
    for (const auto& child : tree)
        if (child.hasType (MAIN_ADSR))
            return;
    // Inserted as the first child, and without an undo manager, so the user cannot undo it.
    tree.addChild (registry.create_default_tree (MAIN_ADSR.toString()), 0, nullptr);
}

//==============================================================================
void register_main_adsr_mod_src (ModSrcRegistry& registry)
{
    auto entry = make_mod_src_type_entry<ModSrcMainADSR> (ModSrcMainADSR::make_default_tree(), "MAIN_ADSR", true);
    // Matches the constructor, which never calls ensure_src_index and uses fixed ids.
    entry.numbered = false;
    registry.register_type (entry);
}

void register_adsr_mod_src (ModSrcRegistry& registry)
{
    auto entry = make_mod_src_type_entry<ModSrcADSR> (ModSrcADSR::make_default_tree(), "ADSR", true);
    // ensure_src_index reads this limit: a stored number of 3 is out of range and gets replaced.
    entry.max_index = 2;
    registry.register_type (entry);
}

} // namespace vlmk
