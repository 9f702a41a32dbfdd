/*
 * Rebuilds a loaded state tree as a new, smaller one. convert_sarn_state copies the root
 * properties, collects the ids of the envelopes that may still drive routes, then sends each known
 * part through reduce_part, which picks the rule for that part type. The ids come from the input
 * before the first part is reduced, so the result does not depend on whether MODS stands before or
 * after mod_strip. One Messages object travels through the helpers and is logged at the end. The
 * registries are reached through the callbacks in StateReductionServices, and an unset callback
 * counts as "not available".
 */
#include "state/state_reduction.h"

#include "core/converters.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "core/ids.h"

namespace vlmk {

namespace {

// The names a block strip (BlockKey) and the preset metadata (ThePluginState)
// store. Identifiers of equal text are equal, so the reduction needs neither
// of those layers.
const juce::Identifier BLOCK_VT { "BLOCK_VT" };
const juce::Identifier BLOCK_IID { "BLOCK_IID" };
const juce::Identifier BLOCK_TID { "BLOCK_TID" };
const juce::Identifier BLOCK_NAME { "BLOCK_NAME" };
const juce::Identifier SHORT_NAME { "SHORT_NAME" };
const juce::Identifier INSTANCE { "INSTANCE" };
const juce::Identifier SARN_SPECIFIC_STATE { "SARN_SPECIFIC_STATE" };
const juce::Identifier NMFSET_2 { "NMFSET_2" };

// Gate for the children of PARTS, compared as whole, case-sensitive text. The order here has no
// effect, since the output follows the order of the input.
const char* const known_parts[] = { "midi", "osc1", "fil",  "fx1",  "exp1",      "exp2",
                                    "exp3", "cfo1", "cfo2", "cfo3", "mod_strip", "adsr1",
                                    "adsr2", "keytrack1", "SARN_SPECIFIC_STATE", "MODS" };

// The order of this list is the order of the sources in the rebuilt mod_strip.
const char* const wanted_sources[] = { "MAIN_ADSR", "ADSR_1", "ADSR_2", "CFO_1", "CFO_2",
                                       "CFO_3", "KEYTRACK_1", "EXP_1", "EXP_2", "EXP_3" };

// Source texts that a route may name directly. Envelopes that routes name by object_id are matched
// through kept_envelope_ids instead.
const char* const fixed_route_sources[] = { "CFO_1", "CFO_2", "CFO_3", "ADSR_1", "ADSR_2" };

struct MidiBlock
{
    const char* id;
    const char* name;
    const char* short_name;
};

// Array order becomes block order in the rebuilt strip. The id is written as both BLOCK_IID and
// BLOCK_TID.
const MidiBlock midi_blocks[] = { { "MidiChords_1", "CHORD", "Chord" },
                                  { "MidiArp_1", "ARP", "ARP" },
                                  { "MidiScale_1", "SCALE", "Scale" },
                                  { "MidiTransposer_1", "TRANS", "Trans" } };

// N is deduced from the array, so a list can grow or shrink without a separate count to update.
template <size_t N>
bool is_one_of (const juce::String& text, const char* const (&list)[N])
{
    for (const auto* entry : list)
        if (text == entry)
            return true;
    return false;
}

class Messages
{
public:
    // The false makes the comparison case-sensitive. Ten routes to the same unknown parameter
    // leave one message, at the place of the first.
    void add_unique (const juce::String& text) { list.addIfNotAlreadyThere (text, false); }
    void add (const juce::String& text) { list.add (text); }
    const juce::StringArray& get() const noexcept { return list; }

private:
    juce::StringArray list;
};

// Gives a node of the same type without its children, so that callers can append just the children
// they accept.
juce::ValueTree copy_properties_only (const juce::ValueTree& from)
{
    juce::ValueTree result (from.getType());
    result.copyPropertiesFrom (from, nullptr);
    return result;
}

// "CFO_2" -> "CFO"; a name without a trailing "_<number>" is itself a type.
juce::String source_type_of_wanted (const juce::String& wanted)
{
    const int underscore = wanted.lastIndexOfChar ('_');
    // Requiring more than 0 keeps a leading underscore from producing an empty type. "MAIN_ADSR"
    // also has an underscore, but "ADSR" is not a number, so it comes back whole.
    if (underscore > 0)
    {
        const auto digits = wanted.substring (underscore + 1);
        if (digits.isNotEmpty() && digits.containsOnly ("0123456789"))
            return wanted.substring (0, underscore);
    }
    return wanted;
}

// A missing or unreadable number counts as 0.
int src_index_of (const juce::ValueTree& source)
{
    return checked_int (source[MOD_SRC_INDEX], 0);
}

// The object_ids of the envelopes (and the first keytrack) whose routes survive.
juce::StringArray kept_envelope_ids (const juce::ValueTree& input)
{
    juce::StringArray ids;
    const auto strip = input.getChildWithName (PARTS).getChildWithName (mod_strip);
    for (const auto& source : strip)
    {
        const auto type = source.getType();
        // ADSR indexes 1 and 2 pass and 3 does not; a missing index reads as 0 and passes too. A
        // KEYTRACK must have exactly 1, so a missing index excludes it.
        if (type == MAIN_ADSR || (type == ADSR && src_index_of (source) <= 2)
            || (type == KEYTRACK && src_index_of (source) == 1))
            ids.add (get_object_id (source));
    }
    return ids;
}

// A route must pass two tests, source first and then destination, so one that fails both is
// reported for its source alone.
juce::ValueTree reduce_routes (const juce::ValueTree& part, const juce::StringArray& kept_ids,
                               const StateReductionServices& services, Messages& messages)
{
    auto result = copy_properties_only (part);
    for (const auto& route : part)
    {
        const auto source = route[mod_src_uuid].toString();
        const auto destination = route[mod_dest_uuid].toString();
        const bool kept_source = is_one_of (source, fixed_route_sources) || source.startsWith ("EXP")
                                 || kept_ids.contains (source);
        if (! kept_source)
        {
            messages.add_unique ("Ignored modulation from" + source);
            continue;
        }
        // Calling an empty std::function throws, hence the test before the call. Without has_param
        // no route survives.
        if (! services.has_param || ! services.has_param (destination))
        {
            messages.add_unique ("Ignored modulation of param" + destination);
            continue;
        }
        // A ValueTree refers to shared data and a node has one parent, so appending the route
        // itself would pull it out of the input.
        result.appendChild (route.createCopy(), nullptr);
    }
    return result;
}

// An ADSR is identified by its index, whatever its object_id: index 2 gives "ADSR_2". Other types
// answer with their object_id.
juce::String source_id_of (const juce::ValueTree& source)
{
    if (source.getType() == ADSR)
        return "ADSR_" + source[MOD_SRC_INDEX].toString();
    return get_object_id (source);
}

// Loops over the wanted list rather than the part, so the result has a fixed order, at most one
// source per entry, and drops sources that match no entry. Copies keep their properties, object_id
// included, which is what lets surviving routes still find them.
juce::ValueTree reduce_mod_strip (const juce::ValueTree& part, const StateReductionServices& services,
                                  Messages& messages)
{
    auto result = copy_properties_only (part);
    for (const auto* wanted_text : wanted_sources)
    {
        const juce::String wanted (wanted_text);
        juce::ValueTree taken;
        for (const auto& source : part)
        {
            // The first match in the part wins and later duplicates are ignored. MAIN_ADSR is also
            // accepted by type, because its object_id may be a different text.
            if (source_id_of (source) == wanted || (wanted == "MAIN_ADSR" && source.getType() == MAIN_ADSR))
            {
                messages.add_unique ("Copy from preset:" + wanted);
                taken = source.createCopy();
                break;
            }
            // Any KEYTRACK will do here, so the first one in the part is taken even if its
            // object_id is not "KEYTRACK_1".
            if (wanted == "KEYTRACK_1" && source.getType() == KEYTRACK)
            {
                messages.add_unique ("Copy keytrack from preset.");
                taken = source.createCopy();
                break;
            }
        }
        if (! taken.isValid())
        {
            messages.add_unique ("Create missing:" + wanted);
            // The factory expects a type, not an instance name: a missing "CFO_2" asks for "CFO".
            // If it is unset or returns an invalid tree, the source is left out.
            if (services.create_default_source_tree)
                taken = services.create_default_source_tree (source_type_of_wanted (wanted));
        }
        if (taken.isValid())
            result.appendChild (taken, nullptr);
    }
    return result;
}

// Children of the loaded strip are not read, so just its own properties carry over, and has_block
// is not asked about the four blocks.
juce::ValueTree make_midi_strip (const juce::ValueTree& part, Messages& messages)
{
    auto result = copy_properties_only (part);
    for (const auto& block : midi_blocks)
    {
        juce::ValueTree module (BLOCK_VT);
        module.setProperty (BLOCK_IID, block.id, nullptr);
        module.setProperty (BLOCK_TID, block.id, nullptr);
        module.setProperty (BLOCK_NAME, block.name, nullptr);
        module.setProperty (SHORT_NAME, block.short_name, nullptr);
        module.setProperty (INSTANCE, 1, nullptr);
        result.appendChild (module, nullptr);
    }
    messages.add_unique ("Ensure MidiChords, Arp, Scale and Transposer are in place");
    return result;
}

// Matches by prefix, so "exp1", "exp2" and "exp3" share the limit of 3. Types without a match,
// such as "adsr1" or "keytrack1", get 0: the strip stays but holds no blocks.
int module_limit_of (const juce::String& type)
{
    if (type.startsWith ("midi"))
        return 4;
    for (const auto* prefix : { "osc", "fil", "fx1", "exp", "cfo" })
        if (type.startsWith (prefix))
            return 3;
    return 0;
}

juce::ValueTree reduce_strip (const juce::ValueTree& part, const StateReductionServices& services,
                              Messages& messages)
{
    auto result = copy_properties_only (part);
    int room = module_limit_of (part.getType().toString());
    for (const auto& module : part)
    {
        const auto iid = module[BLOCK_IID].toString();
        // Availability is tested before room, so an unavailable block uses up no place. With five
        // blocks in "osc1" and the second unavailable, the first, third and fourth are kept and
        // the fifth is dropped.
        if (! services.has_block || ! services.has_block (iid))
        {
            messages.add_unique ("Ignored non-available block: " + iid);
            continue;
        }
        if (room <= 0)
        {
            messages.add_unique ("Ignored block as there are too many:" + iid);
            continue;
        }
        result.appendChild (module.createCopy(), nullptr);
        --room;
    }
    return result;
}

// The special types must be picked out before reduce_strip, which would treat their children as
// blocks and, with a limit of 0 for MODS or mod_strip, drop them.
juce::ValueTree reduce_part (const juce::ValueTree& part, const juce::StringArray& kept_ids,
                             const StateReductionServices& services, Messages& messages)
{
    const auto type = part.getType();
    if (type == MODS)
        return reduce_routes (part, kept_ids, services, messages);
    if (type == mod_strip)
        return reduce_mod_strip (part, services, messages);
    if (type == SARN_SPECIFIC_STATE)
    {
        auto result = part.createCopy();
        // Overwrites the NMFSET_2 that came with the copy; without the callback the loaded value
        // stays.
        if (services.default_nmf_set)
            result.setProperty (NMFSET_2, services.default_nmf_set(), nullptr);
        return result;
    }
    if (type.toString() == "midi")
        return make_midi_strip (part, messages);
    return reduce_strip (part, services, messages);
}

} // namespace

juce::ValueTree convert_sarn_state (const juce::ValueTree& input, const StateReductionServices& services,
                                    juce::StringArray* messages_out)
{
    // An invalid input gives an invalid output (and the two log lines).
    juce::ValueTree output;
    if (input.isValid())
    {
        output = juce::ValueTree (input.getType());
        output.copyPropertiesFrom (input, nullptr);
    }
    const auto kept_ids = kept_envelope_ids (input);
    Messages messages;

    // An invalid input has no children, so the loop does not run and nothing is appended to the
    // invalid output.
    for (const auto& child : input)
    {
        if (child.getType() == PARAM)
        {
            output.appendChild (child.createCopy(), nullptr);
        }
        else if (child.getType() == PARTS)
        {
            auto parts = copy_properties_only (child);
            for (const auto& part : child)
            {
                const auto type = part.getType().toString();
                if (! is_one_of (type, known_parts))
                {
                    // Uses add, not add_unique, so a part type that occurs twice is listed twice.
                    messages.add ("Ignored part" + type);
                    continue;
                }
                parts.appendChild (reduce_part (part, kept_ids, services, messages), nullptr);
            }
            output.appendChild (parts, nullptr);
        }
        else
        {
            // Children of the root other than PARAM and PARTS are left out. This is logged at once
            // and does not appear in the returned messages.
            log_static_error ("Reduction to Tolvare state found invalid valuetree child");
        }
    }

    log_static ("Imported preset:");
    log_static (make_loggable (messages.get().joinIntoString (", "), 20000));
    // Replaces whatever the caller's list held, and hands over the separate messages rather than
    // the joined log text.
    if (messages_out != nullptr)
        *messages_out = messages.get();
    return output;
}

} // namespace vlmk
