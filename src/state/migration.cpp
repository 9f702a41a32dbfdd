/*
 * Brings a loaded state tree into line with the source ids and host parameters of the running
 * build. Trees are passed by value, but a juce::ValueTree is a handle to shared data, so the steps
 * change the loaded tree itself, here without an undo manager. Source ids come first, with the
 * routes that name them; then the PARAM nodes are matched to the host's list; last, envelope
 * values move into those PARAM nodes. The last step depends on the one before it, which adds the
 * nodes it writes to.
 */
#include "state/migration.h"

#include "core/converters.h"
#include "core/logging.h"
#include "core/ids.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace vlmk {

namespace {

// The PARAM children of the root by id; the last of equal ids stands.
std::map<juce::String, juce::ValueTree> index_params (const juce::ValueTree& root)
{
    // The map holds handles, not copies: setting a property on an entry changes the node in the
    // tree.
    std::map<juce::String, juce::ValueTree> params;
    for (const auto& child : root)
        if (child.hasType (PARAM))
            params[child.getProperty (id).toString()] = child;
    return params;
}

bool has_eternal_id_type (const juce::ValueTree& source)
{
    static const juce::Identifier types[] = { CFO, EXP, MATH, MAC, MIDI };
    for (const auto& type : types)
        if (source.hasType (type))
            return true;
    return false;
}

// Tests the prefix only, so an id that was already given, with or without a suffix for uniqueness,
// stays as it is when the state is loaded again. Sources outside the listed types keep whatever id
// they have.
bool keeps_its_id (const juce::ValueTree& source)
{
    return ! has_eternal_id_type (source)
        || get_object_id (source).startsWith (source.getType().toString());
}

using SourceIds = std::vector<std::pair<juce::ValueTree, juce::String>>;

// The object_id of every source of a loaded strip, by node.
SourceIds ids_of_sources (const juce::ValueTree& strip)
{
    // The nodes are kept beside their ids because the ids may change; a source is found again by
    // its node, and one that was removed has index -1 in the strip.
    SourceIds ids;
    for (const auto& source : strip)
        ids.emplace_back (source, get_object_id (source));
    return ids;
}

// Records old id -> new id for every source whose id changed since `before`,
// whichever step changed it (the part's own repair fixes the ids of numbered
// types and renews repeated ones before the eternal ids are given). Routes
// name the ids of before, so each maps once from there. An old id that one
// of its holders still carries keeps its routes.
void record_renames (const juce::ValueTree& strip, const SourceIds& before, juce::StringPairArray& id_map)
{
    // If two sources share the id "a" and a repair renames the second to "b", the first still
    // carries "a", so routes to "a" are left alone.
    juce::StringArray still_carried;
    for (const auto& [source, old_id] : before)
        if (strip.indexOf (source) >= 0 && get_object_id (source) == old_id)
            still_carried.add (old_id);

    for (const auto& [source, old_id] : before)
    {
        // An empty old id is skipped, as it would otherwise match each route that names no source.
        if (old_id.isEmpty() || strip.indexOf (source) < 0 || still_carried.contains (old_id, true))
            continue;
        const auto new_id = get_object_id (source);
        // When several sources shared the old id and none kept it, the last one in the strip wins,
        // because set() replaces the earlier entry.
        if (new_id != old_id)
            id_map.set (old_id, new_id);
    }
}

// Gives the numbered sources of a loaded mod strip their eternal ids. Ids
// that stay are claimed first, so a source that already had an id keeps it
// and a renamed one moves aside.
void give_eternal_ids (juce::ValueTree strip, LoadedStateMigration::Host& host)
{
    // Two passes are needed. Say a source of type T with index 1 and a foreign id stands ahead of
    // one that already has the id T_1: the first pass claims T_1, so the second gives the earlier
    // source T_1_2.
    juce::StringArray taken;
    for (const auto& source : strip)
        if (keeps_its_id (source))
            taken.add (get_object_id (source));

    for (auto source : strip)
    {
        if (keeps_its_id (source))
            continue;

        const auto eternal = source.getType().toString() + "_" + source.getProperty (MOD_SRC_INDEX).toString();

        auto new_id = eternal;
        for (int n = 2; taken.contains (new_id, true); ++n)
            new_id = eternal + "_" + juce::String (n);

        if (new_id != eternal)
            host.log_line ("Made modulation source id " + eternal + " unique as " + new_id);

        source.setProperty (object_id, new_id, nullptr);
        taken.add (new_id);
    }
}

} // namespace

void LoadedStateMigration::Host::log_line (const juce::String& text)
{
    log_static (text);
}

juce::ValueTree LoadedStateMigration::migrate_loaded_state (juce::ValueTree tree, Host& host, bool eternal_object_ids)
{
    if (eternal_object_ids)
        tree = enforce_eternal_object_ids (tree, host);
    tree = migrate_param_values (tree, host);
    return migrate_adsr_ids (tree, host);
}

juce::ValueTree LoadedStateMigration::enforce_eternal_object_ids (juce::ValueTree tree, Host& host)
{
    // Without a PARTS node the tree goes back unchanged, and migrate_loaded_state still runs its
    // other steps on it.
    auto loaded_parts = tree.getChildWithName (PARTS);
    if (! loaded_parts.isValid())
    {
        host.log_error ("cant enforce eternal object ids as value tree is no valid state");
        return tree;
    }

    juce::StringPairArray id_map (true);
    const auto running_parts = host.get_running_parts();

    // The running parts decide what is visited, so a loaded part of a type that is not running
    // stays untouched.
    for (int i = 0; i < running_parts.getNumChildren(); ++i)
    {
        const auto type = running_parts.getChild (i).getType();
        auto loaded_part = loaded_parts.getChildWithName (type);
        if (! loaded_part.isValid())
            continue;

        const bool is_strip = loaded_part.hasType (mod_strip);
        // Must be taken before sanitize_loaded_part, which may change the very ids that the routes
        // still name.
        const auto loaded_ids = is_strip ? ids_of_sources (loaded_part) : SourceIds();

        if (! host.sanitize_loaded_part (type, loaded_part))
            continue;

        if (is_strip)
        {
            give_eternal_ids (loaded_part, host);
            record_renames (loaded_part, loaded_ids, id_map);
        }
    }

    // Routes are rewritten only after the strips are done, with one lookup each. With the renames
    // a to b and b to c, a route from a ends at b and is not carried on to c.
    for (const auto& part : loaded_parts)
    {
        if (! part.hasType (MODS))
            continue;

        for (auto route : part)
        {
            const auto source_id = route.getProperty (mod_src_uuid).toString();
            if (id_map.containsKey (source_id))
                route.setProperty (mod_src_uuid, id_map[source_id], nullptr);
        }
    }

    return tree;
}

juce::ValueTree LoadedStateMigration::migrate_param_values (juce::ValueTree tree, Host& host)
{
    const auto params = index_params (tree);

    // Every PARAM node of an id this build does not have goes, duplicates too.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);
        if (child.hasType (PARAM) && ! host.has_host_param (child.getProperty (id).toString()))
            tree.removeChild (i, nullptr);
    }

    // A parameter the state lacks gets the host's current value; one that was loaded keeps its
    // own.
    for (const auto& param_id : host.get_host_param_ids())
    {
        if (params.find (param_id) != params.end())
            continue;

        juce::ValueTree node (PARAM);
        node.setProperty (id, param_id, nullptr);
        node.setProperty (value, host.get_host_param_value (param_id), nullptr);
        tree.addChild (node, 0, nullptr);
    }

    return tree;
}

// Copies the DYN_PARAM values of the envelope sources into the matching PARAM nodes and points
// routes at the new ids. Strips and MODS lists are looked for directly under the root here, not
// under PARTS. The DYN_PARAM nodes themselves stay in the tree.
juce::ValueTree LoadedStateMigration::migrate_adsr_ids (juce::ValueTree tree, Host& host)
{
    const auto params = index_params (tree);
    juce::StringPairArray id_map (true);

    struct Rule { juce::Identifier type; bool numbered; };
    const Rule rules[] = { { MAIN_ADSR, false }, { ADSR, true } };

    for (const auto& rule : rules)
    {
        for (const auto& strip : tree)
        {
            if (! strip.hasType (mod_strip))
                continue;

            for (const auto& source : strip)
            {
                if (! source.hasType (rule.type))
                    continue;

                for (const auto& dyn_param : source)
                {
                    if (! dyn_param.hasType (DYN_PARAM))
                        continue;

                    const auto old_id = get_object_id (dyn_param);
                    const auto short_id = dyn_param.getProperty (type_id).toString();
                    const auto stored_number = checked_number (dyn_param.getProperty (value));
                    // The 0.0 only fills in for a missing number and is not stored, as
                    // stored_number is tested below. The finite test uses the float, so a double
                    // such as 1e300, too large for one, is refused too.
                    const auto stored = static_cast<float> (stored_number.value_or (0.0));

                    const auto new_id = rule.numbered
                        ? adsr_param_id (checked_int (source.getProperty (MOD_SRC_INDEX), 0), short_id)
                        : main_adsr_param_id (short_id);

                    const auto param = params.find (new_id);
                    // Skipping here also leaves the old id out of id_map, so routes to an ignored
                    // parameter keep their destination.
                    if (param == params.end())
                    {
                        host.log_line ("Ignored DYN PARAM " + new_id);
                        continue;
                    }

                    // A stored value that is no number is not taken over.
                    if (! stored_number || ! std::isfinite (stored))
                    {
                        host.log_line ("Ignored DYN PARAM " + new_id + " with invalid value");
                        continue;
                    }

                    auto node = param->second;
                    node.setProperty (value, static_cast<double> (stored), nullptr);
                    id_map.set (old_id, new_id);
                }
            }
        }
    }

    for (const auto& routes : tree)
    {
        if (! routes.hasType (MODS))
            continue;

        for (auto route : routes)
        {
            const auto old_dest = route.getProperty (mod_dest_uuid).toString();
            if (! id_map.containsKey (old_dest))
                continue;

            const auto new_dest = id_map[old_dest];
            route.setProperty (mod_dest_uuid, new_dest, nullptr);
            host.log_line ("Switched modulation dest_uid " + old_dest + " to " + new_dest);
        }
    }

    return tree;
}

juce::String LoadedStateMigration::main_adsr_param_id (const juce::String& short_id)
{
    struct Entry { const char* short_id; const char* param_id; };
    // A table, not a common prefix, because the names do not all follow one pattern: "adsr_amt"
    // becomes "z00_main_adsr_amt".
    static const Entry table[] = {
        { "A", "z00_main_adsr_A" },
        { "D", "z00_main_adsr_D" },
        { "S", "z00_main_adsr_S" },
        { "R", "z00_main_adsr_R" },
        { "ratio_a", "z00_main_adsr_ratio_a" },
        { "ratio_dr", "z00_main_adsr_ratio_dr" },
        { "adsr_amt", "z00_main_adsr_amt" },
    };

    for (const auto& entry : table)
        if (short_id == entry.short_id)
            return entry.param_id;
    // The caller looks the empty id up like any other; with no PARAM of that id, the value is
    // logged as ignored.
    return {};
}

juce::String LoadedStateMigration::adsr_param_id (int src_index, const juce::String& short_id)
{
    // Index 3 with "A" gives "z01_ADSR_03_A". Padding only adds zeros and cuts nothing, so 100
    // stays "100".
    return "z01_ADSR_" + juce::String (src_index).paddedLeft ('0', 2) + "_" + short_id;
}

} // namespace vlmk
