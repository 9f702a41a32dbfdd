/*
 * Keeps one number per voice, computed at note start by sending the note through the curve, and
 * answers later reads from that store. A read first asks mono_index which voice counts: in mono
 * mode the current mono voice's entry serves every caller, otherwise each voice reads its own.
 */
#include "modulation/mod_src_keytrack.h"

#include "modulation/synth.h"
#include "modulation/linear_curve.h"
#include "modulation/mod_src_registry.h"
#include "core/ids.h"

namespace vlmk {

namespace {
const juce::Identifier LINEAR_CURVE ("LINEAR_CURVE");
}

ModSrcKeytrack::ModSrcKeytrack (juce::ValueTree source_tree, const juce::String& source_name, const Synth& owner)
    : IModSrc (source_name, owner), tree (source_tree)
{
    curve = std::make_shared<LinearCurve> (tree, LINEAR_CURVE);
    ensure_src_index (tree);
    // Entries are addressed by voice index, so the store needs one for every voice of the synth.
    values.resize (owner.get_num_voices());
}

ModSrcKeytrack::~ModSrcKeytrack() = default;

juce::ValueTree ModSrcKeytrack::make_default_tree()
{
    auto t = make_tree_with_object_id (KEYTRACK);
    LinearCurveData data;
    data.reset();
    t.setProperty (LINEAR_CURVE, data.to_var(), nullptr);
    return t;
}

void ModSrcKeytrack::note_started (Voice* voice)
{
    if (voice == nullptr)
        return;
    // Note 60 enters the curve as 60 / 127, about 0.472.
    const float x = static_cast<float> (voice->initial_note) / 127.0f;
    values.set (voice->get_index(), curve->map_unipolar (x));
}

// Returns -1 outside mono mode, and a negative mono_voice passes through too, so callers test for
// >= 0 before using the result as an index.
int ModSrcKeytrack::mono_index() const noexcept
{
    if (synth != nullptr && synth->mono.load (std::memory_order_relaxed))
        return synth->mono_voice.load (std::memory_order_relaxed);
    return -1;
}

float ModSrcKeytrack::get_value (Voice* voice)
{
    const int mono = mono_index();
    if (mono >= 0)
        return values.get (mono);
    if (voice == nullptr)
        return get_mono_value();
    return values.get (voice->get_index());
}

void ModSrcKeytrack::get_values (Voice* const* voices, int count, float* out)
{
    const int mono = mono_index();
    if (mono >= 0)
    {
        const float v = values.get (mono);
        for (int i = 0; i < count; ++i)
            out[i] = v;
        return;
    }
    // A null entry gets the same voice-less result as get_mono_value.
    for (int i = 0; i < count; ++i)
        out[i] = voices[i] != nullptr ? values.get (voices[i]->get_index()) : get_max_voice_value (values);
}

float ModSrcKeytrack::get_mono_value()
{
    const int mono = mono_index();
    if (mono >= 0)
        return values.get (mono);
    return get_max_voice_value (values);
}

void register_keytrack_mod_src (ModSrcRegistry& registry)
{
    registry.register_type (
        make_mod_src_type_entry<ModSrcKeytrack> (ModSrcKeytrack::make_default_tree(), "KEYTRACK", true));
}

} // namespace vlmk
