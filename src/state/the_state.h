#pragma once
// TheState: the keeper of one instance's state tree.
//
// The root is the tree of the framework's parameter-state object ("Sarn_Plugin":
// the PARAM nodes of the host parameters). TheState hangs one node, PARTS,
// under it; every state part owns one child of PARTS and registers itself
// with add_part. From then on TheState follows every change under the root:
// it forwards it to the listeners that follow the changed branch, re-emits it
// as signals and marks the state dirty. It keeps the patch name and file, a
// copy of every part's defaults (DEFAULT_STATE), and moves the whole state in
// and out: host blobs (write_state / read_state), preset files
// (save_to_file / set_plugin_state_from_file) and set_plugin_state, the one
// road by which a new state replaces the running one.
//
//     auto state = std::make_shared<TheState> (instance, lock, apvts, &undo, registry);
//     state->add_listener (registry.get());
//     state->add_part (&strip);                       // PARTS order = call order
//     state->write_state (block, false);              // host getter
//     state->read_state (data, size, false, {});      // host setter
//
// Threads: everything runs on the message thread, except write_state (any
// thread, under the model lock) and the loads (read_state, set_plugin_state,
// set_plugin_state_from_file), which may be called from a host thread: they
// check the data in place, hand the application to the message thread and
// wait for it (see set_plugin_state). The model's constructor loads its
// first preset in place (ScopedLoadInPlace). Nothing here runs on the audio
// thread.
//
// Loaded data is outside input: blobs and files are size-capped and read with
// a bounded reader; a tree that fails its checks leaves the running state
// untouched; parameter values are clamped to their ranges and non-finite ones
// dropped; setup and instance values come from host blobs only, through their
// owners' key rules; a stored PATCH_FILENAME never becomes a save target.

#include "core/delayed_calls.h"
#include "core/linkable.h"
#include "core/message_thread_call.h"
#include "core/logging.h"
#include "core/signal.h"
#include "params/state_listener.h"
#include "state/lock_with_counter.h"
#include "state/migration.h"
#include "state/undo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace vlmk {

class ParamRegistry;
class Setup;
class UserMessage;

class TheState : private juce::ValueTree::Listener,
                 public Receiver,
                 public Logging,
                 private LoadedStateMigration::Host
{
public:
    //==============================================================================
    // How an object follows one branch of the state tree (params/state_listener.h).
    using Listener = StateListener;

    //==============================================================================
    // A state part: owns one child of PARTS for its whole life. add_part hangs
    // the very tree that make_default_tree returns into PARTS (and a deep copy
    // of it, as the part's defaults, into DEFAULT_STATE), so the part's writes
    // to its own tree are writes to the state. Parts are never unregistered:
    // the owner keeps them as long as the state.
    class Part : public Listener
    {
    public:
        explicit Part (const juce::Identifier& tree_type) : Listener (tree_type.toString()) {}
        ~Part() override = default;

        // A handle to the part's own subtree (not a copy); at registration it
        // holds the part's defaults.
        virtual juce::ValueTree make_default_tree() = 0;

        // Repairs the loaded subtree of this part in place before its children
        // are copied; false: its children must not be copied.
        virtual bool sanitize (juce::ValueTree loaded) = 0;
    };

    //==============================================================================
    // A tree that travels in the host blob beside PARTS (the setup, the
    // instance values). apply_loaded copies a loaded tree's known keys through
    // their rules; without it a loaded tree is dropped.
    struct TreeAccess
    {
        juce::String type_name;
        std::function<juce::ValueTree()> getter;
        std::function<void (bool)> set_modified;
        std::function<void (const juce::ValueTree&)> apply_loaded;
    };

    // Largest host blob or preset file that is read.
    static constexpr size_t max_state_bytes = 32 * 1024 * 1024;
    // Step of a host parameter below which a loaded value counts as equal.
    static constexpr float param_equal_tolerance = 0.001f;
    // How long a host thread waits at most for a load it handed to the
    // message thread (and, in the validation host, before a load in place).
    static constexpr int host_load_wait_ms = 1000;
    // How long after a load the dirty flag ignores follow-up changes.
    static constexpr int post_load_hold_ms = 500;

    // user_message and open_editor_count may be null (then nothing is shown /
    // no editor counts as open); the registry may be null in tests. The state
    // keeps only a weak reference to the registry, and uses the host
    // parameter tree until detach_from_processor.
    TheState (int instance_number,
              std::shared_ptr<LockWithCounter> model_lock,
              juce::AudioProcessorValueTreeState& host_parameters,
              VlmkUndoManager* undo_manager,
              std::shared_ptr<ParamRegistry> param_registry,
              UserMessage* user_message = nullptr,
              const std::atomic<int>* open_editor_count = nullptr);
    ~TheState() override;

    // Message thread. The model calls it before it goes with the host
    // parameter tree, ahead of the processor, since the state may be held
    // beyond both. The state keeps its own tree (the root with its PARAM
    // nodes as last written) and forgets what is theirs: the host parameters
    // (none is set or read from then on), the registry, the undo manager,
    // the user messages and the editor count.
    void detach_from_processor();

    //==============================================================================
    // Registration (message thread).
    void add_part (Part* part);
    void add_listener (Listener* listener);

    //==============================================================================
    // Dirty flag, patch name and file.
    void set_dirty (bool value);
    void mark_dirty();
    bool is_dirty() const;

    juce::String get_patch_name() const;
    // Stores make_legal_file_name (name, "PRESET"); returns what was stored.
    juce::String set_patch_name (const juce::String& name, bool undoable);
    juce::String get_patch_filename() const;
    void set_patch_filename (const juce::File& file, bool remember);

    int get_num_parts() const;

    //==============================================================================
    // Undo/redo mode: tree changes made while it is on do not mark the state
    // dirty. Around an undo or redo: enter_undo_redo_mode(); undo; begin_undo_redo_delay().
    void enter_undo_redo_mode() { undo_redo.enter_undo_redo_mode(); }
    void begin_undo_redo_delay() { undo_redo.begin_undo_redo_delay(); }
    bool is_undo_redo_mode() const noexcept { return undo_redo.is_undo_redo_mode(); }
    int get_undo_redo_delay_count() const noexcept { return undo_redo.get_undo_redo_delay_count(); }

    //==============================================================================
    // Save and load.

    // Any thread (the host's): fills dest with the host blob: a copy of the
    // root with the PARAM nodes, PARTS and copies of the setup and instance
    // values trees; XML inside the framework's binary wrapper when as_xml,
    // else a binary value-tree stream. Takes the model lock.
    void write_state (juce::MemoryBlock& dest, bool as_xml);

    // Any thread (the host's): checks a host blob and applies it through
    // set_plugin_state, on the message thread. False when the blob is refused
    // or the message thread did not take it in time; the running state is
    // then untouched. Setup and instance values are taken from the blob.
    bool read_state (const void* data, int size, bool as_xml, const juce::StringArray& keep_param_ids);

    // Applies a new state. Called off the message thread it hands itself
    // (with its own copy of the tree) to the message thread and waits until
    // it is applied, at most host_load_wait_ms; a load the message thread did
    // not start by then never happens (an error is logged). In a validation
    // host without an open editor it waits host_load_wait_ms and then runs in
    // place. A tree without PARTS is refused before anything changes.
    void set_plugin_state (juce::ValueTree new_state, const juce::String& transaction_name,
                           const juce::StringArray& keep_param_ids, bool mark_dirty_after);

    // Reads a preset file (never its setup or instance values). Any thread:
    // off the message thread the load is handed over as in set_plugin_state;
    // false when it did not happen.
    bool set_plugin_state_from_file (const juce::File& file, bool remember, const juce::StringArray& keep_param_ids);
    bool load_from_file (const juce::File& file, bool remember, const juce::StringArray& keep_param_ids)
    {
        return set_plugin_state_from_file (file, remember, keep_param_ids);
    }

    // Message thread: writes the state as a preset file.
    bool save_to_file (const juce::File& file, bool remember);

    void set_setup_access (const juce::String& type_name, std::function<juce::ValueTree()> getter,
                           std::function<void (bool)> set_modified,
                           std::function<void (const juce::ValueTree&)> apply_loaded);
    void set_instance_values_access (const juce::String& type_name, std::function<juce::ValueTree()> getter,
                                     std::function<void (bool)> set_modified,
                                     std::function<void (const juce::ValueTree&)> apply_loaded);
    // The same, wired to a Setup (its tree, set_modified and apply_loaded_tree).
    void set_setup_access (const std::shared_ptr<Setup>& setup);
    void set_instance_values_access (const std::shared_ptr<Setup>& setup);

    // While one lives, the loads of the thread that made it apply in place,
    // with no hand-over and no wait: the model's constructor loads its first
    // preset so, before any other thread can reach the state.
    class ScopedLoadInPlace
    {
    public:
        explicit ScopedLoadInPlace (TheState& s) : state (s) { state.in_place_thread = std::this_thread::get_id(); }
        ~ScopedLoadInPlace() { state.in_place_thread = std::thread::id(); }

    private:
        TheState& state;
        JUCE_DECLARE_NON_COPYABLE (ScopedLoadInPlace)
    };

    // The migration of old ids, run on every load (with eternal_object_ids).
    juce::ValueTree migrate_loaded_state (juce::ValueTree tree);

    //==============================================================================
    // Accessors.
    juce::ValueTree get_parts() const { return parts; }
    juce::ValueTree get_default_state() const { return default_state; }
    juce::ValueTree get_root() const;
    // A deep copy of the root whose PARAM nodes hold the host parameters'
    // current values (the root itself takes them over later, on a timer).
    // Takes the model lock.
    juce::ValueTree copy_root();
    Part* get_part_of_type (const juce::String& type_name) const;
    const juce::Array<Listener*>& get_listeners() const noexcept { return listeners; }
    std::shared_ptr<LockWithCounter> get_model_lock() const { return model_lock; }
    bool is_loading() const noexcept { return loading; }
    int get_dirty_hold_count() const noexcept { return dirty_hold_count; }
    bool any_property_not_updated() const noexcept { return _any_property_not_updated; }

    // The preset file proposed for the next save.
    juce::File last_preset_file;
    // The file PATCH_FILENAME names, kept by the patch bar; the preset menu ticks it.
    juce::File current_preset_file;
    // Set by the model: fixed ids for numbered sources; no reset of host
    // parameters that a loaded state lacks.
    bool eternal_object_ids = false;
    // Set by the model: turns a loaded tree into the tree to apply.
    std::function<juce::ValueTree (juce::ValueTree)> state_converter;
    // True in the plug-in validation host (see set_plugin_state).
    bool is_validation_host = false;

    //==============================================================================
    Signal<bool> _on_unsaved_state_change { "TheState::_on_unsaved_state_change" };
    Signal<> _on_patch_name_change;
    Signal<> _on_patch_filename_change;
    Signal<juce::ValueTree> _on_child_added;
    Signal<juce::ValueTree> _on_child_removed;
    Signal<> _on_before_load;
    Signal<> _on_state_loaded;
    Signal<> _on_load_transaction_end;
    Signal<> _on_before_save;
    Signal<> _on_save_to_file;
    Signal<juce::File> _on_saved_to_file;

    // The host description of the validation host.
    static bool is_validation_host_description (const juce::String& host_description);

private:
    // juce::ValueTree::Listener
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int old_index, int new_index) override;
    void valueTreeParentChanged (juce::ValueTree& tree) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    // LoadedStateMigration::Host
    juce::ValueTree get_running_parts() const override { return parts; }
    bool sanitize_loaded_part (const juce::Identifier& type, juce::ValueTree loaded_part) override;
    bool has_host_param (const juce::String& param_id) const override;
    juce::StringArray get_host_param_ids() const override;
    double get_host_param_value (const juce::String& param_id) const override;
    void log_error (const juce::String& text) override { Logging::log_error (text); }

    // Null for an unknown id and once detached from the processor.
    juce::RangedAudioParameter* find_host_param (const juce::String& param_id) const;
    // A binary value-tree stream of a host blob or preset file, bounded.
    juce::ValueTree read_state_stream (const void* data, size_t size);
    bool read_state_tree (juce::ValueTree new_state, bool from_host, const juce::StringArray& keep_param_ids);
    bool load_file_data (const juce::MemoryBlock& data, const juce::File& file, bool remember,
                         const juce::StringArray& keep_param_ids);
    void apply_state (juce::ValueTree new_state, const juce::String& transaction_name,
                      const juce::StringArray& keep_param_ids, bool mark_dirty_after);
    void take_loaded_access_tree (juce::ValueTree& new_state, const TreeAccess& access, bool apply,
                                  const juce::String& log_text, bool with_setup_name);
    void copy_part_properties (const juce::ValueTree& loaded, juce::ValueTree& current, const juce::ValueTree& defaults);
    void copy_part_children (const juce::ValueTree& loaded, juce::ValueTree& current);
    void apply_host_params (const juce::ValueTree& new_state, const juce::StringArray& keep_param_ids);
    void post_load_dirty (bool flag);
    void hold_dirty_after_load (bool flag);
    juce::ValueTree copy_root_locked();
    void show_error (const juce::String& text);
    void show_info (const juce::String& text);
    bool has_open_editor() const;
    // A load called on this thread is applied elsewhere or after a wait: not
    // on the message thread, nor inside a ScopedLoadInPlace.
    bool is_foreign_thread() const;
    // A load called on this thread goes to the message thread (off it, unless
    // a validation host without an open editor calls).
    bool hands_over_loads() const;
    // For a thread that hands over its loads: runs the load on the message
    // thread and waits for it (in place when no message loop takes it).
    // False, logged, when the message thread did not start it in time: then
    // it never runs.
    bool run_load_on_message_thread (const std::function<void()>& load);

    std::shared_ptr<LockWithCounter> model_lock;
    // Null once detached; the root is then held in detached_root.
    juce::AudioProcessorValueTreeState* host_params;
    juce::ValueTree detached_root;
    juce::ValueTree parts;
    VlmkUndoManager* undo_manager;
    juce::ValueTree default_state;
    juce::Array<Listener*> listeners;
    std::map<juce::String, Part*> parts_by_type;
    std::weak_ptr<ParamRegistry> registry;
    UserMessage* user_message;
    const std::atomic<int>* open_editors;

    TreeAccess setup_access;
    TreeAccess instance_values_access;

    UndoRedoMode undo_redo;
    bool _any_property_not_updated = false;
    bool loading = false;
    int dirty_hold_count = 0;
    // Pending post-load holds; they end with the state.
    DelayedCalls later;
    // Made at construction so that other threads only copy it.
    juce::WeakReference<TheState> self;
    // The thread of the ScopedLoadInPlace alive, if any.
    std::atomic<std::thread::id> in_place_thread {};

    JUCE_DECLARE_WEAK_REFERENCEABLE (TheState)
    JUCE_DECLARE_NON_COPYABLE (TheState)
};

} // namespace vlmk
