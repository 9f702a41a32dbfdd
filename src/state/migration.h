#pragma once
// Brings a loaded state tree to the conventions of the running parts before
// it is applied: fixed ("eternal") ids for numbered modulation sources, PARAM
// nodes that match the host parameters of this build, and envelope values kept
// as DYN_PARAM nodes moved into the envelope host parameters.
//
// Every load runs the same steps; each changes only what matches its pattern.
// The edits land in the loaded tree itself (a juce::ValueTree copy shares its
// node) and never pass an undo manager. Message thread only.
//
//     struct Host : LoadedStateMigration::Host { ... };   // the running state
//     tree = LoadedStateMigration::migrate_loaded_state (tree, host, true);

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace vlmk {

class LoadedStateMigration
{
public:
    // What the migration needs of the running instance.
    class Host
    {
    public:
        virtual ~Host() = default;

        // The running state's PARTS tree: one subtree per registered part.
        virtual juce::ValueTree get_running_parts() const = 0;
        // Lets the registered part of that type repair a loaded subtree in
        // place; false when its children must not be copied.
        virtual bool sanitize_loaded_part (const juce::Identifier& type, juce::ValueTree loaded_part) = 0;

        virtual bool has_host_param (const juce::String& param_id) const = 0;
        virtual juce::StringArray get_host_param_ids() const = 0;
        // The parameter's current plain value; 0 when there is no such parameter.
        virtual double get_host_param_value (const juce::String& param_id) const = 0;

        // An error line of the running state's instance ("ERROR - " ...).
        virtual void log_error (const juce::String& text) = 0;
        // A static log line; by default through log_static.
        virtual void log_line (const juce::String& text);
    };

    // Runs the three steps in order (the first only when eternal_object_ids)
    // and returns the tree to go on with.
    static juce::ValueTree migrate_loaded_state (juce::ValueTree tree, Host& host, bool eternal_object_ids);

    // Step 1: sources of the types "CFO", "EXP", "MATH", "MAC" and "MIDI" get
    // the id type + "_" + MOD_SRC_INDEX unless theirs begins with the type;
    // routes follow. An id that another source of the strip already has is
    // made unique with a further "_" + number. The mod strip's own repair
    // runs first and may fix or renew ids itself; routes follow those
    // renames too (unless another source still carries the old id).
    static juce::ValueTree enforce_eternal_object_ids (juce::ValueTree tree, Host& host);

    // Step 2: drops every PARAM node whose id no host parameter has (and
    // those without an id), adds the missing ones at the front.
    static juce::ValueTree migrate_param_values (juce::ValueTree tree, Host& host);

    // Step 3: envelope DYN_PARAM values of a root-level mod strip go into the
    // envelope host parameters; routes to them are redirected.
    static juce::ValueTree migrate_adsr_ids (juce::ValueTree tree, Host& host);

    // The host parameter id of a main-envelope DYN_PARAM; empty when unknown.
    static juce::String main_adsr_param_id (const juce::String& short_id);
    // "z01_ADSR_" + two-digit index + "_" + short id.
    static juce::String adsr_param_id (int src_index, const juce::String& short_id);
};

} // namespace vlmk
