/*
 * Holds the modulation routes twice, as nodes of the MODS tree and as a map of bound routes
 * derived from them, and keeps each destination's summed offset up to date. Adding and removing
 * only edit the tree; child_added and child_removed then change the map and emit a signal.
 * ModulationUpdater answers by building a new computer from the map and storing it in the
 * destination parameter. It connects in its constructor to the registry it finds in the hub, so
 * the ModulationRegistry has to exist first. A parameter that loses its last route passes through
 * the clearing map before it is let go.
 */
#include "modulation/modulation_registry.h"

#include "core/logging.h"
#include "core/printable_text.h"
#include "params/mod_sys.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_provider.h"
#include "params/float_value.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "core/ids.h"
#include "state/undo.h"

#include <cmath>
#include <set>
#include <vector>

namespace vlmk {

namespace {

const juce::Identifier type_id_property ("type_id");

// A missing property reads as "INVALID", while one that is present but empty stays empty. Routes
// lacking the same property therefore still get a key and can share it.
juce::String string_or_invalid (const juce::ValueTree& node, const juce::Identifier& property)
{
    return node.hasProperty (property) ? node[property].toString() : juce::String ("INVALID");
}

void collect_object_ids (const juce::ValueTree& tree, std::set<juce::String>& ids)
{
    const auto own = get_object_id (tree);
    if (own.isNotEmpty())
        ids.insert (own);
    for (const auto& child : tree)
        collect_object_ids (child, ids);
}

} // namespace

//==============================================================================
juce::uint32 ModKeyHash::string_hash (const juce::String& text) noexcept
{
    // Each step computes 31 * h + character, wrapping at 32 bits: "ab" gives 31 * 97 + 98 = 3105.
    // Empty text gives 0.
    juce::uint32 h = 0;
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        h = 31u * h + static_cast<juce::uint32> (t.getAndAdvance());
    return h;
}

// Mixes the two reduced hashes asymmetrically and returns a slot from 0 to n - 1. jmax keeps the
// divisor at 1 or more, and the unsigned type makes overflow wrap in a defined way. For source
// "a", destination "b" and a limit of 101, a is 97, b is 98 and the result is 91.
int ModKeyHash::generateHash (const ModKey& key, int upper_limit) const noexcept
{
    const auto n = static_cast<juce::uint32> (juce::jmax (1, upper_limit));
    const juce::uint32 a = string_hash (key.source) % n;
    const juce::uint32 b = string_hash (key.destination) % n;
    const juce::uint32 s = a + 0x9E3779B9u;
    return static_cast<int> ((s ^ (b + 0x9E3779B9u + (s << 6) + (s >> 2))) % n);
}

//==============================================================================
ModulationRegistry::ModulationRegistry (std::shared_ptr<LockWithCounter> model_lock, VlmkUndoManager* um,
                                        std::shared_ptr<IModSys> h)
    : TheState::Part (juce::Identifier()),
      mods (make_tree_with_object_id (MODS)),
      undo_manager (um),
      hub (std::move (h)),
      lock (std::move (model_lock))
{
    if (hub != nullptr)
        hub->modulation_registry = this;
}

ModulationRegistry::~ModulationRegistry()
{
    if (hub != nullptr && hub->modulation_registry == this)
        hub->modulation_registry = nullptr;
}

ModKey ModulationRegistry::key_of (const juce::ValueTree& route)
{
    return { string_or_invalid (route, mod_src_uuid), string_or_invalid (route, mod_dest_uuid) };
}

//==============================================================================
void ModulationRegistry::add_modulation (const juce::String& source, const juce::String& destination, float depth,
                                         bool undoable)
{
    // Only the source is checked here. An unknown destination still becomes a route, and
    // ModulationUpdater::update logs it when it finds no parameter.
    auto* provider = hub != nullptr ? hub->provider : nullptr;
    if (provider == nullptr || ! provider->has_mod_src (source))
    {
        log_static_error ("ModulationRegistry wants to create modulation for non-existing ModSrc="
                          + make_loggable (source));
        return;
    }

    // The route is filled in completely before it joins the tree, because child_added reads both
    // ids and binds the depth to the node. The append is then the single step the undo manager has
    // to record.
    auto route = make_tree_with_object_id (MOD);
    route.setProperty (mod_src_uuid, source, nullptr);
    route.setProperty (mod_dest_uuid, destination, nullptr);
    route.setProperty (type_id_property, depth_type, nullptr);
    route.setProperty (value, limit_depth ((double) depth), nullptr);

    if (undoable && undo_manager != nullptr)
        undo_manager->begin_transaction ("Add modulation : " + source + " " + destination);

    const LockWithCounter::ScopedLock sl (*lock);
    // The append uses the undo manager even with undoable false; the call then just opens no
    // transaction of its own.
    mods.appendChild (route, undo_manager);
    if (undoable && undo_manager != nullptr)
        undo_manager->end_transaction();
}

void ModulationRegistry::remove_modulation (const juce::String& source, const juce::String& destination)
{
    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Remove Modulation for " + destination);

    const LockWithCounter::ScopedLock sl (*lock);
    // Only the first route of the pair goes, and the loop must stop there, as the child list has
    // changed under it. child_removed deals with a duplicate that is still in the tree.
    for (const auto& route : mods)
    {
        if (route[mod_src_uuid].toString() == source && route[mod_dest_uuid].toString() == destination)
        {
            mods.removeChild (route, undo_manager);
            break;
        }
    }
    if (undo_manager != nullptr)
        undo_manager->end_transaction();
}

// Takes a list gathered beforehand, so that children are not removed while they are being walked.
// It opens no transaction itself, and a null undo means the removal cannot be undone.
void ModulationRegistry::remove_routes (const juce::Array<juce::ValueTree>& nodes, juce::UndoManager* undo)
{
    if (nodes.isEmpty())
        return;
    const LockWithCounter::ScopedLock sl (*lock);
    for (const auto& node : nodes)
        mods.removeChild (node, undo);
}

juce::Array<juce::ValueTree> ModulationRegistry::routes_where (const juce::Identifier& property,
                                                              const juce::String& id) const
{
    juce::Array<juce::ValueTree> found;
    for (const auto& route : mods)
        if (route[property].toString() == id)
            found.add (route);
    return found;
}

void ModulationRegistry::remove_modulations_of_param (const juce::String& destination)
{
    remove_routes (routes_where (mod_dest_uuid, destination), undo_manager);
}


void ModulationRegistry::remove_all()
{
    juce::Array<juce::ValueTree> all;
    for (const auto& route : mods)
        all.add (route);
    remove_routes (all, nullptr);
}

//==============================================================================
bool ModulationRegistry::has_modulation (const juce::String& source, const juce::String& destination) const
{
    return routes.contains ({ source, destination });
}

std::shared_ptr<Modulation> ModulationRegistry::get_modulation (const juce::String& source,
                                                                const juce::String& destination) const
{
    return routes[{ source, destination }];
}

bool ModulationRegistry::has_modulation_from (const juce::String& source) const
{
    for (RouteMap::Iterator it (routes); it.next();)
        if (it.getKey().source == source)
            return true;
    return false;
}

juce::Array<ModulationInfo> ModulationRegistry::get_modulations() const
{
    juce::Array<ModulationInfo> result;
    auto* provider = hub != nullptr ? hub->provider : nullptr;
    auto* params = hub != nullptr ? hub->param_registry : nullptr;
    if (provider == nullptr || params == nullptr)
        return result;

    // A route whose source or parameter cannot be found is left out rather than reported half
    // filled. The order of the result is that of the hash map, not of the tree.
    for (RouteMap::Iterator it (routes); it.next();)
    {
        const auto& key = it.getKey();
        if (! provider->has_mod_src (key.source))
            continue;
        auto param = params->get_param (key.destination);
        if (param == nullptr)
            continue;
        result.add ({ key.source, key.destination, provider->get_mod_src (key.source)->get_display_kind(), param });
    }
    return result;
}

ModulationInfo ModulationRegistry::get_modulation_info (const juce::String& source,
                                                        const juce::String& destination) const
{
    auto* provider = hub != nullptr ? hub->provider : nullptr;
    if (provider == nullptr || ! has_modulation (source, destination) || ! provider->has_mod_src (source))
        return {};

    // hub is not null here, since a provider was found through it. Unlike in get_modulations, a
    // missing parameter does not end the call; the result then holds a null one.
    auto* params = hub->param_registry;
    return { source, destination, provider->get_mod_src (source)->get_display_kind(),
             params != nullptr ? params->get_param (destination) : nullptr };
}

juce::Array<ModTargetInfo> ModulationRegistry::get_targets_of_src (const juce::String& source) const
{
    juce::Array<ModTargetInfo> result;
    auto* params = hub != nullptr ? hub->param_registry : nullptr;
    if (params == nullptr)
        return result;

    for (RouteMap::Iterator it (routes); it.next();)
    {
        if (it.getKey().source != source)
            continue;
        const auto& route = *it.getValue();
        if (auto param = params->get_param (route.destination_id))
            result.add ({ source, route.destination_id, param->get_spec().short_name, param->get_spec().name });
    }
    return result;
}

std::shared_ptr<const ModValueOffsetComputer>
ModulationRegistry::create_mod_value_offset_computer (const juce::String& destination) const
{
    ModValueOffsetComputer::Sources sources;
    ModValueOffsetComputer::Depths depths;
    auto* provider = hub != nullptr ? hub->provider : nullptr;

    // Sources and depths are parallel lists: entry i of one belongs to entry i of the other, so a
    // route without a source must add to neither. The computer has no sources when nothing routes
    // to the destination.
    for (RouteMap::Iterator it (routes); it.next();)
    {
        const auto& route = *it.getValue();
        if (route.destination_id != destination)
            continue;
        auto source = provider != nullptr ? provider->get_mod_src (route.source_id) : nullptr;
        if (source == nullptr)
        {
            log_static_error ("ModulationRegistry::create_mod_value_offset_computer - non existing src:"
                              + make_loggable (route.source_id));
            continue;
        }
        sources.add (std::move (source));
        depths.add (route.depth);
    }
    return std::make_shared<const ModValueOffsetComputer> (sources, depths);
}

//==============================================================================
void ModulationRegistry::bind (const juce::ValueTree& route)
{
    // Each call makes a new depth object tied to the given node and replaces the entry of the same
    // pair, so with duplicates the route bound last is the live one.
    const auto key = key_of (route);
    auto depth = std::make_shared<ModulationDepthParam> (route, undo_manager, depth_type);
    routes.set (key, std::make_shared<Modulation> (Modulation { key.source, key.destination, std::move (depth) }));
}

void ModulationRegistry::child_added (const juce::ValueTree& parent, const juce::ValueTree& child)
{
    if (parent == mods)
    {
        // Bound before the signal, because ModulationUpdater answers it by building a computer
        // from the bound routes; the other way round the new route would be absent from the sum.
        bind (child);
        const auto key = key_of (child);
        _on_modulation_added.emit (key.source, key.destination);
        return;
    }

    // A source or parameter that appears after its routes (an undo that
    // restores a source after the routes from it) gets its routes summed.
    if (routes.size() == 0 || hub == nullptr || hub->modulation_updater == nullptr)
        return;
    std::set<juce::String> ids;
    collect_object_ids (child, ids);
    // Keys are copied out first, as each update walks the route map itself. The updater is called
    // directly, so other receivers of _on_modulation_added hear nothing about routes that were
    // there before.
    std::vector<ModKey> affected;
    for (RouteMap::Iterator it (routes); it.next();)
        if (ids.count (it.getKey().source) > 0 || ids.count (it.getKey().destination) > 0)
            affected.push_back (it.getKey());
    for (const auto& key : affected)
        hub->modulation_updater->on_modulation_added (key.source, key.destination);
}

void ModulationRegistry::child_removed (const juce::ValueTree& parent, const juce::ValueTree& child, int former_index)
{
    juce::ignoreUnused (former_index);

    if (parent == mods)
    {
        const auto key = key_of (child);
        // A duplicate of the pair that is still in the tree keeps the route.
        juce::ValueTree remaining;
        // There is no break, so the last duplicate in tree order is taken, just as a later bind
        // replaces an earlier one.
        for (const auto& route : mods)
            if (key_of (route) == key)
                remaining = route;

        if (remaining.isValid())
        {
            const auto bound = routes[key];
            // A remaining duplicate is bound only if the live depth was tied to the removed node.
            // Say two nodes hold the same pair and the second is bound: removing the second binds
            // the first and signals an added route, while removing the first changes nothing. In
            // neither case is a removal signalled.
            if (bound == nullptr || bound->depth == nullptr || bound->depth->get_node() == child)
            {
                bind (remaining);
                _on_modulation_added.emit (key.source, key.destination);
            }
            return;
        }

        // Taken out of the map before the signal, so that the computer built in answer no longer
        // counts this route.
        routes.remove (key);
        _on_modulation_removed.emit (key.source, key.destination);
        return;
    }

    // Routes from a removed source go with it, in the same transaction. An
    // undo or redo restores the routes from its own history.
    if (undo_manager != nullptr && undo_manager->isPerformingUndoRedo())
        return;
    std::set<juce::String> ids;
    collect_object_ids (child, ids);
    juce::Array<juce::ValueTree> found;
    for (const auto& route : mods)
        if (ids.count (route[mod_src_uuid].toString()) > 0)
            found.add (route);
    remove_routes (found, undo_manager);
}

// Fails only for a tree of another type; unusable routes are dropped and the rest kept.
// Destinations are checked against the parameter registry, so the parameters must be registered
// before a load gets here; without that registry every route is dropped. A source id only has to
// be non-empty, its existence is not checked.
bool ModulationRegistry::sanitize (juce::ValueTree loaded)
{
    if (loaded.getType() != MODS)
        return false;

    auto* params = hub != nullptr ? hub->param_registry : nullptr;
    juce::Array<juce::ValueTree> dropped;
    for (auto route : loaded)
    {
        const auto source = route[mod_src_uuid].toString();
        const auto destination = route[mod_dest_uuid].toString();
        if (route.getType() != MOD || source.isEmpty() || params == nullptr || ! params->has_param (destination))
        {
            dropped.add (route);
            continue;
        }
        if (route.hasProperty (value))
        {
            const auto& stored = route[value];
            const double depth = stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool()
                                     ? static_cast<double> (stored)
                                     : 0.0;
            const double limited = limit_depth (depth);
            // An int 1 is written back as a double even if the limit leaves its value alone. Text
            // was read as 0 above and is replaced as well. A NaN compares unequal to everything,
            // so it is overwritten with whatever limit_depth returned.
            if (! stored.isDouble() || limited != depth)
                route.setProperty (value, limited, nullptr);
        }
    }
    for (const auto& route : dropped)
        loaded.removeChild (route, nullptr);
    return true;
}

//==============================================================================
ModulationUpdater::ModulationUpdater (std::shared_ptr<IModSys> h) : hub (std::move (h))
{
    if (hub == nullptr)
        return;
    hub->modulation_updater = this;
    if (auto* registry = hub->modulation_registry)
    {
        registry->_on_modulation_added.connect (
            this, [this] (juce::String source, juce::String destination) { on_modulation_added (source, destination); });
        registry->_on_modulation_removed.connect (
            this, [this] (juce::String source, juce::String destination) { on_modulation_removed (source, destination); });
    }
}

ModulationUpdater::~ModulationUpdater()
{
    disconnect_all();
    if (hub != nullptr && hub->modulation_updater == this)
        hub->modulation_updater = nullptr;
}

void ModulationUpdater::disconnect_all()
{
    Receiver::disconnect_all();
}

std::shared_ptr<PluginParam> ModulationUpdater::find_param (const juce::String& destination) const
{
    if (hub != nullptr && hub->param_registry != nullptr)
        if (auto param = hub->param_registry->get_param (destination))
            return param;
    // A parameter that has left the registry is still found here if it was routed, so removing its
    // last route can still clear its offset.
    const auto it = routed.find (destination);
    return it != routed.end() ? it->second : nullptr;
}

void ModulationUpdater::on_modulation_added (const juce::String& source, const juce::String& destination)
{
    juce::ignoreUnused (source);
    update (destination, true);
}

void ModulationUpdater::on_modulation_removed (const juce::String& source, const juce::String& destination)
{
    juce::ignoreUnused (source);
    // With false, a missing parameter passes without a log line, since there is then no offset
    // left to clear.
    update (destination, false);
}

void ModulationUpdater::update (const juce::String& destination, bool route_added)
{
    if (hub == nullptr || hub->modulation_registry == nullptr || hub->param_registry == nullptr)
        return;

    auto param = find_param (destination);
    if (param == nullptr)
    {
        if (route_added)
            log_static_error ("ModulationUpdater found no parameter for the modulation of "
                              + make_loggable (destination));
        return;
    }

    // A parameter replaced under the same id lets go of the routes it had.
    const auto previous = routed.find (destination);
    if (previous != routed.end() && previous->second != param)
    {
        // The empty computer replaces the old sum, and the entry in clearing lets
        // release_cleared_params finish the job at the end of this call. routed is overwritten
        // only later, as it is what still names the old parameter.
        previous->second->get_modulation().store (std::make_shared<const ModValueOffsetComputer>());
        clearing[previous->second] = destination;
    }

    auto computer = hub->modulation_registry->create_mod_value_offset_computer (destination);
    const bool has_routes = computer->has_sources();
    param->get_modulation().store (computer);
    routed[destination] = param;

    if (has_routes)
    {
        clearing.erase (param);
        hub->param_registry->add_modulated_param (param);
    }
    else
    {
        // The offsets read 0 from now on; the parameter leaves the list once
        // no audio-side refresh can still write a sum of the old computer.
        clearing[param] = destination;
    }

    release_cleared_params();
}

int ModulationUpdater::release_cleared_params()
{
    auto* params = hub != nullptr ? hub->param_registry : nullptr;
    for (auto it = clearing.begin(); it != clearing.end();)
    {
        const auto& param = it->first;
        // A parameter that has routes again keeps its place; only its entry in clearing goes.
        if (param->has_modulation())
        {
            it = clearing.erase (it);
            continue;
        }
        // Settled here rather than by waiting for an audio-side refresh,
        // which never comes while no audio runs.
        param->get_modulation().acknowledge_latest();
        if (params != nullptr)
            params->refresh_modulation (param);
        // The id may by now belong to a replacement parameter, whose entry must stay, so routed is
        // cleared only if it still names this one.
        const auto owner = routed.find (it->second);
        if (owner != routed.end() && owner->second == param)
            routed.erase (owner);
        // Erased last, because param refers into this entry, and the entry's shared pointer holds
        // the parameter after routed has let go of it.
        it = clearing.erase (it);
    }
    return static_cast<int> (clearing.size());
}

} // namespace vlmk
