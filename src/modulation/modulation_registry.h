#pragma once
// The modulation routes of one instance and the updater that turns them into
// the parameters' summed offsets.
//
// ModulationRegistry is the state part whose tree ("MODS") holds one "MOD"
// node per route: source id (the source tree's object_id), destination id
// (the parameter's registry key) and depth ("value", -1..1). It mirrors the
// tree in a map from (source, destination) to a Modulation record carrying
// the route's depth parameter and announces every route that comes or goes:
//
//     routes.add_modulation (lfo_id, "cutoff", 0.5f, true);   // undoable
//     routes.remove_modulation (lfo_id, "cutoff");
//     auto computer = routes.create_mod_value_offset_computer ("cutoff");
//
// Routes from a source whose tree leaves the state go with it, in the same
// undo transaction (not while an undo or redo is applied: the history
// restores them itself).
//
// ModulationUpdater answers those announcements: it rebuilds the destination
// parameter's ModValueOffsetComputer and keeps the parameter registry's list
// of modulated parameters in step. A parameter whose last route went gets an
// empty computer and zero offsets; it is unlisted once the audio side can no
// longer be refreshing it with the old computer, which the updater settles
// at once through the computer's lock (ParamModulation::acknowledge_latest),
// so nothing waits for audio that may not be running.
//
// Message thread only; the audio thread reads routes through the computers.
// Every change of the MODS tree made here happens under the model lock.

#include "core/linkable.h"
#include "core/signal.h"
#include "params/param_modulation.h"
#include "state/the_state.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>

namespace vlmk {

struct IModSys;
class ModulationDepthParam;
class PluginParam;
class VlmkUndoManager;

// One route.
struct Modulation
{
    juce::String source_id;
    juce::String destination_id;
    std::shared_ptr<ModulationDepthParam> depth;
};

struct ModKey
{
    juce::String source;
    juce::String destination;

    bool operator== (const ModKey& other) const noexcept
    {
        return source == other.source && destination == other.destination;
    }
    bool operator!= (const ModKey& other) const noexcept { return ! operator== (other); }
};

// The slot of a key in a map of n slots (32-bit wrapping arithmetic): with
// a = h(source) mod n, b = h(destination) mod n and s = a + 0x9E3779B9, the
// slot is (s ^ (b + 0x9E3779B9 + (s << 6) + (s >> 2))) mod n, where h is the
// string hash h = 31 h + c over the code points.
struct ModKeyHash
{
    static juce::uint32 string_hash (const juce::String& text) noexcept;
    int generateHash (const ModKey& key, int upper_limit) const noexcept;
};

// A route as the modulation tab lists it.
struct ModulationInfo
{
    juce::String source_id;
    juce::String destination_id;
    juce::String source_name;   // the source's display kind ("LFO 2")
    std::shared_ptr<PluginParam> param;
};

// A route as the SELECT menus list it.
struct ModTargetInfo
{
    juce::String source_id;
    juce::String destination_id;
    juce::String short_name;
    juce::String name;
};

class ModulationRegistry : public TheState::Part
{
public:
    using RouteMap = juce::HashMap<ModKey, std::shared_ptr<Modulation>, ModKeyHash>;

    static constexpr const char* depth_type = "mod_depth";

    // Enters itself in the hub's modulation_registry slot.
    ModulationRegistry (std::shared_ptr<LockWithCounter> model_lock, VlmkUndoManager* undo_manager,
                        std::shared_ptr<IModSys> hub);
    ~ModulationRegistry() override;

    // Adds a route node. Nothing is added when the provider does not know the
    // source (an error line). The depth is limited to -1..1 (not a number: 0).
    // Undoable: its own transaction; else it joins the caller's open one.
    void add_modulation (const juce::String& source, const juce::String& destination, float depth, bool undoable);
    // Removes the first node of the pair in the transaction
    // "Remove Modulation for <destination>" (opened also when none matches).
    void remove_modulation (const juce::String& source, const juce::String& destination);
    // Removes every route to the parameter; the caller owns the transaction.
    void remove_modulations_of_param (const juce::String& destination);
    // Removes every route, not undoably.
    void remove_all();

    bool has_modulation (const juce::String& source, const juce::String& destination) const;
    std::shared_ptr<Modulation> get_modulation (const juce::String& source, const juce::String& destination) const;
    bool has_modulation_from (const juce::String& source) const;
    int get_num_modulations() const noexcept { return routes.size(); }
    int get_num_slots() const noexcept { return routes.getNumSlots(); }

    // Listings, in the map's order. Routes whose source the provider does not
    // know or whose parameter is not registered are left out.
    juce::Array<ModulationInfo> get_modulations() const;
    ModulationInfo get_modulation_info (const juce::String& source, const juce::String& destination) const;
    juce::Array<ModTargetInfo> get_targets_of_src (const juce::String& source) const;

    // The routes to one parameter whose sources the provider knows, for
    // summing; empty when none reaches it.
    std::shared_ptr<const ModValueOffsetComputer> create_mod_value_offset_computer (const juce::String& destination) const;

    // State part.
    void child_added (const juce::ValueTree& parent, const juce::ValueTree& child) override;
    void child_removed (const juce::ValueTree& parent, const juce::ValueTree& child, int former_index) override;
    juce::ValueTree make_default_tree() override { return mods; }
    // Drops loaded routes that are not MOD nodes, lack a source or lead to an
    // unregistered parameter; limits the depths to finite values in -1..1.
    bool sanitize (juce::ValueTree loaded) override;

    const juce::ValueTree& get_tree() const noexcept { return mods; }
    // The service hub (the source provider among its parts).
    const std::shared_ptr<IModSys>& get_hub() const noexcept { return hub; }

    Signal<juce::String, juce::String> _on_modulation_added { "ModulationRegistry::_on_modulation_added" };
    Signal<juce::String, juce::String> _on_modulation_removed { "ModulationRegistry::_on_modulation_removed" };

private:
    static ModKey key_of (const juce::ValueTree& route);
    void bind (const juce::ValueTree& route);
    juce::Array<juce::ValueTree> routes_where (const juce::Identifier& property, const juce::String& id) const;
    void remove_routes (const juce::Array<juce::ValueTree>& nodes, juce::UndoManager* undo);

    juce::ValueTree mods;
    RouteMap routes { 101 };
    VlmkUndoManager* undo_manager;
    std::shared_ptr<IModSys> hub;
    std::shared_ptr<LockWithCounter> lock;

    JUCE_DECLARE_NON_COPYABLE (ModulationRegistry)
};

class ModulationUpdater : public Receiver
{
public:
    // Enters itself in the hub's modulation_updater slot and follows the
    // hub's modulation registry.
    explicit ModulationUpdater (std::shared_ptr<IModSys> hub);
    ~ModulationUpdater() override;

    void disconnect_all() override;

    // Rebuilds the destination's computer and lists the parameter.
    void on_modulation_added (const juce::String& source, const juce::String& destination);
    // Rebuilds the destination's computer; without routes left, the
    // parameter's offsets go to 0 and it is unlisted, both at once.
    void on_modulation_removed (const juce::String& source, const juce::String& destination);

    // Unlists the parameters whose last route went; returns how many are
    // left waiting (none: each is settled on the spot).
    int release_cleared_params();

private:
    std::shared_ptr<PluginParam> find_param (const juce::String& destination) const;
    void update (const juce::String& destination, bool route_added);

    std::shared_ptr<IModSys> hub;
    // Every parameter this updater gave a computer, by destination id, so
    // that a parameter that left the registry can still be cleared.
    std::map<juce::String, std::shared_ptr<PluginParam>> routed;
    // Parameters without routes to be unlisted, with their destination ids.
    std::map<std::shared_ptr<PluginParam>, juce::String> clearing;

    JUCE_DECLARE_NON_COPYABLE (ModulationUpdater)
};

} // namespace vlmk
