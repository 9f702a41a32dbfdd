#pragma once
// Model: the core of one instance's model, and the face the processor sees.
//
// The processor holds the model as a shared object and reaches it through the
// virtual operations below, one call per host event (prepare, reset, each
// sub-block, the state calls, its own destruction). The core owns what the
// state and modulation machinery need before any product-specific part
// exists: the host parameter tree (whose state tree is the root of the whole
// instance state), the parameter registry, the state tree, the modulation
// registry and updater, the mod-source registry and provider, the mod strip,
// the service hub, the model lock, and the two output buffers the processor
// copies to the host. The model root derives from it, completes the pure
// operations and registers the listeners and parts with the state tree.
//
//     auto model = std::make_shared<MyModel> (processor, services);
//     model->process (sub_block_midi, n);            // audio thread
//     copy (model->get_output_channels(), n);
//     model->get_state_information (block);          // any thread
//     model->set_state_information (data, size);     // any thread
//
// State calls from a host thread run on the message thread: the calling
// thread posts the work (which holds only a weak reference to the model) and
// waits for it, at most state_call_wait_ms. Work posted in call order runs in
// that order, so a getter right after a setter returns the new state. A
// setter's load runs before the call returns or never (an error is logged):
// nothing of it lands later, on notes the host plays after the call. A getter
// whose wait runs out returns the blob written or applied last on the message
// thread, and writes nothing itself: the save listeners, the tree, the undo
// history and the dirty flag belong to the message thread; its posted write
// still runs later and refreshes that blob. The model must be owned by a
// shared pointer for this; a model that is not runs the state calls in place,
// and so does a validation host without an open editor (which may run no
// message loop).
//
// The hub's voice list (slot 6) stays null until the model root has made the
// synthesiser; the root then binds the mod strip to the live sources with
// connect_mod_strip.

#include "core/converters.h"
#include "core/message_thread_call.h"
#include "dsp/stereo_buffer.h"
#include "core/logging.h"
#include "modulation/mod_source_services.h"
#include "state/lock_with_counter.h"
#include "params/mod_sys.h"
#include "params/param_def.h"
#include "state/the_state.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace vlmk {

class ModSrcProvider;
class ModSrcRegistry;
class ModStripState;
class ModulationRegistry;
class ModulationUpdater;
class ParamRegistry;
class Playhead;
class SynthChainDefs;
class PluginParam;
class Synth;
class UserMessage;
class VlmkUndoManager;

// What the owning processor hands to its model. Pointers are not owned and
// may be null in tests (then the model answers with the defaults).
struct ProcessorServices
{
    VlmkUndoManager* undo_manager = nullptr;
    juce::PropertiesFile* settings = nullptr;
    std::shared_ptr<Playhead> playhead;
    UserMessage* user_message = nullptr;
    const std::atomic<int>* open_editor_count = nullptr;
    int instance_number = 0;
    int sub_block_size = 32;
    int voice_count = 24;
    // Where the model asks the processor for a latency (samples); may be null.
    std::atomic<int>* requested_latency = nullptr;
    // The processor's strip definitions with their catalogue; the model root needs them.
    const SynthChainDefs* chain_defs = nullptr;
};

// Named effect trees and objects; created empty and kept for the model's life.
struct FxRegistry
{
    juce::StringArray names;
    juce::HashMap<juce::String, std::pair<juce::ValueTree, juce::String>> trees;
    juce::HashMap<juce::String, std::shared_ptr<void>> objects;
};

class Model : public Value2StringAccessor,
              public ModSourceHost,
              public Logging,
              public std::enable_shared_from_this<Model>
{
public:
    // Longest time a host thread waits for a state call on the message thread.
    static constexpr int state_call_wait_ms = 1000;

    Model (juce::AudioProcessor& processor, const ProcessorServices& services);
    ~Model() override;

    //==============================================================================
    // The processor's entry points.

    // The text of a registered formatter for the id, else an empty text (then
    // the parameter formats its value itself). None is registered by the core.
    juce::String value_to_string (const juce::String& param_id, float value) override;

    virtual void prepare (double sample_rate) = 0;
    virtual void reset() = 0;
    // Not called by the processor; does nothing here.
    virtual void process_audio (float* left, float* right, int num_samples);
    // Audio thread: renders num_samples (at most the sub-block size) into the
    // output buffers from index 0. Does nothing here.
    virtual void process (juce::MidiBuffer& midi, int num_samples);
    virtual void request_stop() = 0;
    // The form of the host blob: XML inside the framework's binary wrapper
    // when true, a binary value-tree stream when false.
    virtual bool state_as_xml();

    // Any thread: loads a host blob on the message thread (see the header
    // comment). A blob that fails its checks, or that the message thread does
    // not take in time, leaves the running state as it was.
    virtual void set_state_information (const void* data, int size);
    // Any thread: fills dest with the host blob, written on the message thread.
    // When the message thread does not answer within the wait, dest gets the
    // blob written or applied last on the message thread (empty before the
    // first); nothing is written off the message thread.
    void get_state_information (juce::MemoryBlock& dest);

    //==============================================================================
    // Services.

    std::shared_ptr<PluginParam> get_param (const juce::String& param_id) const;
    bool get_bool_setting (const juce::String& key) const;
    juce::PropertiesFile* get_settings() const noexcept { return settings; }
    // The last tempo the play head published (120 without one); any thread.
    double get_bpm() const;
    // ModSourceHost: what the tempo-synced modulation sources follow.
    std::shared_ptr<Playhead> get_playhead() const override { return playhead; }

    // Binds the mod strip to the live sources: every source tree in the strip
    // (those there now, in strip order, and those inserted later) becomes one
    // source in the provider, made by the registry with the owner; a removed
    // tree removes the source of its object_id. Called once by the model root.
    static void connect_mod_strip (const Synth* owner, ModSrcProvider* provider, ModSrcRegistry* registry,
                                   ModStripState* strip);

    //==============================================================================
    // Parts.

    juce::AudioProcessor& get_processor() const noexcept { return processor; }
    VlmkUndoManager* get_undo_manager() const noexcept { return undo_manager; }
    UserMessage* get_user_message() const noexcept { return user_message; }
    int get_sub_block_size() const noexcept { return sub_block_size; }
    int get_voice_count() const noexcept { return voice_count; }

    float* const* get_output_channels() noexcept { return output.channels; }
    float* get_left_output() noexcept { return output.left.data; }
    float* get_right_output() noexcept { return output.right.data; }
    StereoBuffer& get_output() noexcept { return output; }

    juce::AudioProcessorValueTreeState& get_host_parameters() const noexcept { return *host_parameters; }
    std::shared_ptr<juce::AudioProcessorValueTreeState> get_host_parameters_ptr() const { return host_parameters; }
    std::shared_ptr<FxRegistry> get_fx_registry() const { return fx_registry; }
    std::shared_ptr<IModSys> get_hub() const { return hub; }
    std::shared_ptr<ModSrcRegistry> get_mod_src_registry() const { return mod_src_registry; }
    std::shared_ptr<ModSrcProvider> get_mod_src_provider() const { return mod_src_provider; }
    std::shared_ptr<LockWithCounter> get_model_lock() const { return model_lock; }
    std::shared_ptr<ParamRegistry> get_param_registry() const { return param_registry; }
    std::shared_ptr<TheState> get_state() const { return state; }
    std::shared_ptr<ModulationRegistry> get_modulation_registry() const { return modulation_registry; }
    std::shared_ptr<ModulationUpdater> get_modulation_updater() const { return modulation_updater; }
    std::shared_ptr<ModStripState> get_mod_strip() const { return mod_strip; }

protected:
    // Message thread: applies a host blob through the state tree and forgets
    // the preset file loaded last; false when the blob was refused.
    virtual bool apply_host_state (const void* data, int size);

    // Runs work with this model on the message thread: in place when this is
    // the message thread (or there is none, the model is not shared, or a
    // validation host without an open editor calls), otherwise posted,
    // waiting at most timeout_ms. True when it ran before the wait ended.
    // Work that has not run by then is withdrawn, or with IfLate::run_later
    // still runs when the message thread gets to it (unless the model is gone).
    bool run_on_message_thread (std::function<void (Model&)> work, int timeout_ms, IfLate if_late);

    using ValueFormatter = std::function<juce::String (float)>;

private:
    std::shared_ptr<TheState> make_state (const ProcessorServices& services);

    // Remembers the blob the state calls wrote or applied, for a getter whose
    // wait ends before the message thread answers.
    void publish_state_snapshot (const juce::MemoryBlock& blob);

    VlmkUndoManager* undo_manager;
    juce::AudioProcessor& processor;
    juce::PropertiesFile* settings;
    std::shared_ptr<Playhead> playhead;
    UserMessage* user_message;
    const std::atomic<int>* open_editor_count;

    StereoBuffer output;
    int sub_block_size;
    int voice_count;

    std::shared_ptr<juce::AudioProcessorValueTreeState> host_parameters;
    std::shared_ptr<FxRegistry> fx_registry;
    std::shared_ptr<IModSys> hub;
    std::shared_ptr<ModSrcRegistry> mod_src_registry;
    std::shared_ptr<ModSrcProvider> mod_src_provider;
    std::shared_ptr<LockWithCounter> model_lock;
    std::shared_ptr<ParamRegistry> param_registry;
    std::shared_ptr<TheState> state;
    std::shared_ptr<ModulationRegistry> modulation_registry;
    std::shared_ptr<ModulationUpdater> modulation_updater;
    std::shared_ptr<ModStripState> mod_strip;
    std::map<juce::String, ValueFormatter> value_formatters;

    std::mutex snapshot_mutex;
    juce::MemoryBlock state_snapshot;

    JUCE_DECLARE_NON_COPYABLE (Model)
};

} // namespace vlmk
