#include "params/param_registry.h"

#include "params/voice.h"
#include "params/mod_sys.h"
#include "core/ids.h"

namespace vlmk {

namespace {

// Calls fn for every DYN_PARAM node of the subtree with an object_id: the
// node first, then its children in order, depth-first.
template <typename Fn>
void for_each_dyn_param (const juce::ValueTree& node, Fn&& fn)
{
    if (node.hasType (DYN_PARAM))
    {
        const auto key = get_object_id (node);
        if (key.isNotEmpty())
            fn (node, key);
    }
    for (const auto& child : node)
        for_each_dyn_param (child, fn);
}

bool is_host_parameter (const PluginParam& param)
{
    return dynamic_cast<HostParameter*> (&param.get_float_value()) != nullptr;
}

} // namespace

ParamRegistry::ParamRegistry (juce::AudioProcessorValueTreeState& host_parameters, juce::UndoManager* um,
                              int voices, std::shared_ptr<IModSys> service_hub)
    : StateListener (juce::String()),
      hub (std::move (service_hub)),
      params (std::make_shared<const KeyMap>()),
      modulated (std::make_shared<const ParamList>()),
      matrix (std::make_shared<ModulationMatrix>()),
      undo_manager (um),
      voice_count (std::max (0, voices)),
      cell_store (std::make_shared<ModulationCellStore> (voice_count)),
      voice_countdowns ((size_t) voice_count, -1),
      due_voices ((size_t) voice_count, nullptr)
{
    if (hub != nullptr)
        hub->param_registry = this;

    // The whole host set is built first and published once.
    auto map = std::make_shared<KeyMap>();
    for (const auto& spec : param_spec_table().all_specs())
    {
        if (! spec.is_host_param)
            continue;
        // The host layout makes a float parameter for every host spec; a tree
        // built from another table simply lacks some.
        if (auto* p = dynamic_cast<juce::AudioParameterFloat*> (host_parameters.getParameter (spec.id)))
            map->emplace (spec.id, std::make_shared<PluginParam> (*p, voice_count, cell_store));
    }
    params.store (std::move (map));
}

ParamRegistry::~ParamRegistry()
{
    if (hub != nullptr && hub->param_registry == this)
        hub->param_registry = nullptr;

    // Published maps (and with them the parameters) may stay parked in the
    // release pool after the processor and its host parameters are gone.
    detach_host_parameters();
}

void ParamRegistry::detach_host_parameters()
{
    // Every published map holds the same host parameters: they are made once,
    // at construction, and never replaced.
    for (const auto& entry : *load_map())
        entry.second->detach_host_parameter();
}

//==============================================================================
std::shared_ptr<PluginParam> ParamRegistry::get_param (const juce::String& key) const
{
    const auto map = load_map();
    const auto it = map->find (key);
    return it != map->end() ? it->second : nullptr;
}

bool ParamRegistry::has_param (const juce::String& key) const
{
    const auto map = load_map();
    return map->find (key) != map->end();
}

juce::StringArray ParamRegistry::get_host_param_ids() const
{
    juce::StringArray ids;
    for (const auto& [key, param] : *load_map())
        if (param->get_spec().is_host_param)
            ids.add (key);
    return ids;
}

float ParamRegistry::get_param_default_value (const juce::String& key) const
{
    if (const auto param = get_param (key))
        return param->get_float_value().get_default_value();
    return 0.0f;
}

std::shared_ptr<PluginParam> ParamRegistry::get_or_create_param (const juce::ValueTree& node, const juce::String& id) const
{
    const auto map = load_map();
    if (const auto it = map->find (id); it != map->end())
        return it->second;

    for (const auto& child : node)
    {
        if (child.hasType (DYN_PARAM) && get_node_type_id (child) == id)
        {
            const auto key = get_object_id (child);
            if (key.isEmpty())
                return nullptr;
            const auto found = map->find (key);
            return found != map->end() ? found->second : nullptr;
        }
    }
    return nullptr;
}

void ParamRegistry::reset_host_params_except (const juce::StringArray& keep_ids)
{
    for (const auto& [key, param] : *load_map())
        if (param->get_spec().is_host_param && ! keep_ids.contains (key))
            param->get_float_value().reset_to_default();
}

//==============================================================================
void ParamRegistry::child_added (const juce::ValueTree&, const juce::ValueTree& child)
{
    // One copy and one publication per added subtree, however many
    // parameters it carries (a loaded preset brings hundreds).
    const auto current = load_map();
    std::shared_ptr<KeyMap> next;

    for_each_dyn_param (child, [&] (const juce::ValueTree& node, const juce::String& key)
    {
        const KeyMap& view = next != nullptr ? *next : *current;
        if (view.find (key) != view.end())
            return;   // still registered: keeps its parameter
        if (next == nullptr)
            next = std::make_shared<KeyMap> (*current);
        next->emplace (key, std::make_shared<PluginParam> (node, undo_manager, voice_count, cell_store));
    });

    if (next != nullptr)
        params.store (std::move (next));
}

void ParamRegistry::child_removed (const juce::ValueTree&, const juce::ValueTree& child, int)
{
    const auto current = load_map();
    std::shared_ptr<KeyMap> next;

    for_each_dyn_param (child, [&] (const juce::ValueTree&, const juce::String& key)
    {
        const KeyMap& view = next != nullptr ? *next : *current;
        const auto found = view.find (key);
        // A node whose object_id is a host parameter's id (loaded data may
        // carry one) never registered a parameter: the host set stays fixed.
        if (found == view.end() || is_host_parameter (*found->second))
            return;
        if (next == nullptr)
            next = std::make_shared<KeyMap> (*current);
        next->erase (key);
    });

    if (next != nullptr)
        params.store (std::move (next));
}

//==============================================================================
ParamRegistry::ParamList ParamRegistry::get_modulated_params() const
{
    return *modulated.load();
}

void ParamRegistry::add_modulated_param (const std::shared_ptr<PluginParam>& param)
{
    if (param == nullptr)
        return;
    const auto current = modulated.load();
    if (! current->contains (param))
    {
        auto next = std::make_shared<ParamList> (*current);
        next->add (param);
        modulated.store (std::move (next));
    }
    // Also for a listed parameter: its routes may have changed.
    rebuild_modulation_matrix();
}

void ParamRegistry::rebuild_modulation_matrix()
{
    matrix.store (ModulationMatrix::build (*modulated.load(), voice_count));
}

void ParamRegistry::refresh_modulation (const std::shared_ptr<PluginParam>& param)
{
    if (param == nullptr)
        return;

    auto next = std::make_shared<ParamList> (*modulated.load());
    param->compute_global_offsets_now();

    if (! param->has_modulation())
    {
        param->clear_modulation();
        // The audio thread stops refreshing the parameter once it leaves the
        // list, so its offsets are brought to 0 here first.
        if (hub != nullptr && hub->voices != nullptr)
            for (auto* voice : *hub->voices)
                if (voice != nullptr)
                    param->compute_voice_offset_now (voice);
        next->removeAllInstancesOf (param);
    }

    modulated.store (std::move (next));
    // Once published, no refresh of the former matrix runs or can start:
    // nothing writes the offsets of an unlisted parameter any more.
    rebuild_modulation_matrix();
}

void ParamRegistry::clear_all_modulation()
{
    for (const auto& entry : *load_map())
        entry.second->clear_modulation();
    rebuild_modulation_matrix();
}

//==============================================================================
void ParamRegistry::tick_global_modulation (int samples)
{
    global_countdown -= samples;
    if (global_countdown <= 0)
        update_global_modulation();
}

void ParamRegistry::update_global_modulation()
{
    // Busy lock (a store is running): the offsets keep the previous values.
    matrix.try_use ([] (ModulationMatrix& m) { m.refresh_global(); });
    global_countdown = refresh_interval;
}

void ParamRegistry::tick_voice_modulation (Voice* voice, int samples)
{
    tick_voices_modulation (&voice, 1, samples);
}

void ParamRegistry::tick_voices_modulation (Voice* const* voices, int count, int samples)
{
    // The arrays' sizes and places held in locals: the stores below cannot
    // move them, and the compiler would otherwise reload them per voice.
    int* const countdowns = voice_countdowns.data();
    const size_t num_countdowns = voice_countdowns.size();
    Voice** const due_out = due_voices.data();
    const int capacity = (int) due_voices.size();
    int due = 0;
    for (int i = 0; i < count; ++i)
    {
        auto* voice = voices[i];
        if (voice == nullptr)
            continue;
        const auto index = static_cast<size_t> (voice->get_index());
        if (index >= num_countdowns)
            continue;
        const int left = countdowns[index] - samples;
        if (left <= 0 && due < capacity)
        {
            due_out[due++] = voice;
            countdowns[index] = refresh_interval;
        }
        else
        {
            countdowns[index] = left;
        }
    }
    // Busy lock (a store is running): the offsets keep the previous values.
    if (due > 0)
        matrix.try_use ([this, due] (ModulationMatrix& m) { m.refresh_voices (due_voices.data(), due); });
}

void ParamRegistry::update_voice_modulation (Voice* voice)
{
    if (voice == nullptr)
        return;

    matrix.try_use ([voice] (ModulationMatrix& m) { m.refresh_voice (voice); });

    const auto index = static_cast<size_t> (voice->get_index());
    if (index < voice_countdowns.size())
        voice_countdowns[index] = refresh_interval;
}

} // namespace vlmk
