/*
 * Keeps a map from source tree type to entry, and uses it to make new source trees, to build
 * running sources from trees and to repair trees that come from outside. A strip is meant to pass
 * sanitize_source_trees before create_mod_src gets its children, because the object_id handed to
 * the factory is read from the tree as it stands. Both is_known_source_tree and the repair change
 * the tree they are given, without undo. The free functions at the end renew object_ids and line
 * up DYN_PARAM nodes with a template.
 */
#include "modulation/mod_src_registry.h"

#include "core/logging.h"
#include "core/printable_text.h"
#include "params/mod_sys.h"
#include "params/plugin_param.h"
#include "core/ids.h"
#include "modulation/synth.h"

#include <map>
#include <set>

namespace vlmk {

namespace {

// Outside text for a log line, quoted.
juce::String loggable (const juce::String& text)
{
    return "\"" + make_loggable (text, 64) + "\"";
}

} // namespace

ModSrcRegistry::ModSrcRegistry (std::shared_ptr<IModSys> h)
    : hub (std::move (h))
{
    if (hub != nullptr)
        hub->registry = this;
}

ModSrcRegistry::~ModSrcRegistry()
{
    if (hub != nullptr && hub->registry == this)
        hub->registry = nullptr;
    clear();
}

void ModSrcRegistry::register_type (const ModSrcTypeEntry& entry)
{
    const auto key = entry.default_tree.isValid() ? entry.default_tree.getType().toString() : juce::String();
    entries.set (key, entry);
}

ModSrcTypeEntry ModSrcRegistry::get_entry (const juce::String& type) const
{
    if (entries.contains (type))
        return entries[type];
    return {};
}

bool ModSrcRegistry::has_type (const juce::String& type) const
{
    return entries.contains (type);
}

juce::String ModSrcRegistry::get_type_name (const juce::String& type) const
{
    return get_entry (type).type_name;
}

juce::ValueTree ModSrcRegistry::create_default_tree (const juce::String& type) const
{
    const auto entry = get_entry (type);
    // The copy comes first because assign_new_object_ids writes into the tree it gets; without it
    // the stored template itself would change. An unknown type yields an empty entry, whose
    // invalid tree passes through both calls.
    return assign_new_object_ids (entry.default_tree.createCopy());
}

bool ModSrcRegistry::is_known_source_tree (juce::ValueTree tree) const
{
    const auto type = tree.isValid() ? tree.getType().toString() : juce::String();
    if (! tree.isValid() || ! entries.contains (type))
        return false;
    // A check with a side effect: ValueTree copies share one node, so this alters the caller's
    // tree.
    sync_dyn_params_with_default (tree, entries[type].default_tree);
    return true;
}

std::shared_ptr<IModSrc> ModSrcRegistry::create_mod_src (juce::ValueTree tree, const Synth& synth) const
{
    const auto type = tree.isValid() ? tree.getType().toString() : juce::String();
    const auto entry = get_entry (type);
    if (! tree.isValid() || ! entries.contains (type) || ! entry.factory)
    {
        log_static_error ("ModSrcRegistry::create_mod_src unknown type=" + loggable (type));
        return {};
    }

    std::shared_ptr<IModSrc> source (entry.factory (tree, get_object_id (tree), synth));
    if (source == nullptr)
        return {};

    // The number is known only once the source is built. With max_index 2, an index of 3 discards
    // the source again before on_attached runs; max_index 0 skips the check.
    if (entry.numbered && entry.max_index > 0
        && ! juce::isPositiveAndNotGreaterThan (source->get_src_index(), entry.max_index))
    {
        log_static ("Mod source " + type + " " + juce::String (source->get_src_index())
                    + " has no free number, dropped");
        return {};
    }

    source->on_attached();
    return source;
}

int ModSrcRegistry::sanitize_source_trees (juce::ValueTree strip) const
{
    if (! strip.isValid())
        return 0;

    int changes = 0;
    std::map<juce::String, std::set<int>> used;   // per type: numbers kept so far

    // Unknown types go first; the rest keep their order.
    for (int i = strip.getNumChildren(); --i >= 0;)
    {
        // Walking from the end keeps the indices still to be visited valid after a removal. Known
        // children also get their DYN_PARAM nodes aligned by this call, which is not counted as a
        // change.
        auto child = strip.getChild (i);
        if (! is_known_source_tree (child))
        {
            log_static ("Mod strip: dropped source of unknown type " + loggable (child.getType().toString()));
            strip.removeChild (i, nullptr);
            ++changes;
        }
    }

    // A type without numbers has one source at most: the first stays.
    std::set<juce::String> singles;
    for (int i = 0; i < strip.getNumChildren();)
    {
        const auto type = strip.getChild (i).getType().toString();
        // insert reports false for a type already seen, so the second and later children go. The
        // index stays put after a removal, as the next child moves into it.
        if (! entries[type].numbered && ! singles.insert (type).second)
        {
            log_static ("Mod strip: dropped repeated source " + type);
            strip.removeChild (i, nullptr);
            ++changes;
            continue;
        }
        ++i;
    }

    // Numbers: the first valid holder of a number keeps it.
    juce::Array<juce::ValueTree> to_renumber;
    // Every valid number is claimed before any new one is given out, so a repeat cannot take a
    // number that a later child rightly holds. For a type without a limit and the numbers 1, 1, 2,
    // the second child waits and then gets 3.
    for (auto child : strip)
    {
        const auto type = child.getType().toString();
        const auto& entry = entries[type];
        if (! entry.numbered)
            continue;
        if (! child.hasProperty (MOD_SRC_INDEX))
        {
            to_renumber.add (child);
            continue;
        }
        const int n = read_src_index (child);
        const bool in_range = n >= 1 && (entry.max_index <= 0 || n <= entry.max_index);
        if (in_range && used[type].insert (n).second)
            continue;
        to_renumber.add (child);
    }
    for (auto child : to_renumber)
    {
        const auto type = child.getType().toString();
        const auto& entry = entries[type];
        const bool had_number = child.hasProperty (MOD_SRC_INDEX);
        const auto old_number = had_number ? juce::String (read_src_index (child))
                                           : juce::String ("without number");
        int n = 1;
        // The lowest free number is taken. With max_index 2 and the stored numbers 1, 1, 5, the
        // second child gets 2; the third arrives at 3, which is over the limit, and is dropped.
        while (used[type].count (n) > 0)
            ++n;
        if (entry.max_index > 0 && n > entry.max_index)
        {
            log_static ("Mod strip: dropped " + type + " " + old_number + ", no free number");
            strip.removeChild (child, nullptr);
            ++changes;
            continue;
        }
        if (had_number)
        {
            log_static ("Mod strip: renumbered " + type + " " + old_number + " to " + juce::String (n));
            ++changes;
        }
        child.setProperty (MOD_SRC_INDEX, n, nullptr);
        used[type].insert (n);
    }

    // Object ids: fixed by type and number where the type says so; the
    // others renewed when missing, repeated or equal to a fixed one.
    std::set<juce::String> ids;
    juce::Array<juce::ValueTree> free_ids;
    for (auto child : strip)
    {
        const auto& entry = entries[child.getType().toString()];
        if (! entry.id_for_index || ! child.hasProperty (MOD_SRC_INDEX))
        {
            free_ids.add (child);
            continue;
        }
        const auto id = get_object_id (child);
        const auto wanted = entry.id_for_index (read_src_index (child));
        if (wanted != id)
        {
            log_static ("Mod strip: object_id " + loggable (id) + " set to " + wanted);
            child.setProperty (object_id, wanted, nullptr);
            ++changes;
        }
        // Fixed ids are entered before the free ones are looked at, so a free source that carries
        // the same id is the one renewed.
        ids.insert (wanted);
    }
    for (auto child : free_ids)
    {
        const auto id = get_object_id (child);
        if (id.isNotEmpty() && ids.insert (id).second)
            continue;
        const auto fresh = juce::Uuid().toString();
        log_static ("Mod strip: object_id " + loggable (id) + " of " + child.getType().toString() + " renewed");
        child.setProperty (object_id, fresh, nullptr);
        ids.insert (fresh);
        ++changes;
    }
    return changes;
}

void ModSrcRegistry::clear()
{
    entries.clear();
}

juce::ValueTree assign_new_object_ids (juce::ValueTree tree)
{
    if (! tree.isValid())
        return tree;
    tree.setProperty (object_id, juce::Uuid().toString(), nullptr);
    for (auto child : tree)
        assign_new_object_ids (child);
    return tree;
}

juce::StringArray collect_dyn_param_type_ids (const juce::ValueTree& tree)
{
    if (tree.hasType (DYN_PARAM))
        return { tree.getProperty (type_id).toString() };
    juce::StringArray result;
    for (const auto& child : tree)
        result.addArray (collect_dyn_param_type_ids (child));
    return result;
}

void sync_dyn_params_with_default (juce::ValueTree tree, const juce::ValueTree& template_tree)
{
    // missing starts as the template's whole list and loses an id at its first match; a second
    // node of that id then counts as extra. With template a, b and children a, a, c, missing ends
    // as b and extra as a, c.
    auto missing = collect_dyn_param_type_ids (template_tree);
    juce::StringArray extra;

    for (const auto& child : tree)
    {
        if (! child.hasType (DYN_PARAM))
            continue;
        const auto id = child.getProperty (type_id).toString();
        if (missing.contains (id))
            missing.removeString (id);
        else
            extra.add (id);
    }

    for (const auto& id : extra)
    {
        for (int i = 0; i < tree.getNumChildren(); ++i)
        {
            // The first child with the id goes, so of two equal nodes the later one stays. In the
            // example above, the first a and the c are removed and b is appended, which leaves a,
            // b.
            if (tree.getChild (i).getProperty (type_id).toString() == id)
            {
                tree.removeChild (i, nullptr);
                break;
            }
        }
    }

    for (const auto& id : missing)
        add_dyn_param_node (tree, id);
}

} // namespace vlmk
