#include "model/model.h"

#include "core/product.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_src_registry.h"
#include "modulation/modulation_registry.h"
#include "params/host_layout.h"
#include "params/param_registry.h"
#include "params/playhead.h"
#include "core/ids.h"
#include "modulation/mod_strip_state.h"
#include "state/undo.h"
#include "modulation/synth.h"

#include <juce_events/juce_events.h>

namespace vlmk {

namespace {

// The framework's copy of an empty block hands memcpy a null pointer.
void copy_block (juce::MemoryBlock& dest, const juce::MemoryBlock& source)
{
    if (source.isEmpty())
        dest.reset();
    else
        dest = source;
}

} // namespace

Model::Model (juce::AudioProcessor& owner, const ProcessorServices& services)
    : Logging (services.instance_number),
      undo_manager (services.undo_manager),
      processor (owner),
      settings (services.settings),
      playhead (services.playhead),
      user_message (services.user_message),
      open_editor_count (services.open_editor_count),
      output (juce::jmax (1, services.sub_block_size)),
      sub_block_size (juce::jmax (1, services.sub_block_size)),
      voice_count (juce::jmax (0, services.voice_count)),
      host_parameters (std::make_shared<juce::AudioProcessorValueTreeState> (
          owner, undo_manager, state_root_type_id(), build_parameter_layout (this))),
      fx_registry (std::make_shared<FxRegistry>()),
      hub (std::make_shared<IModSys>()),
      mod_src_registry (std::make_shared<ModSrcRegistry> (hub)),
      mod_src_provider (std::make_shared<ModSrcProvider> (hub)),
      model_lock (std::make_shared<LockWithCounter>()),
      param_registry (std::make_shared<ParamRegistry> (*host_parameters, undo_manager, voice_count, hub)),
      state (make_state (services)),
      modulation_registry (std::make_shared<ModulationRegistry> (model_lock, undo_manager, hub)),
      modulation_updater (std::make_shared<ModulationUpdater> (hub)),
      mod_strip (std::make_shared<ModStripState> (juce::Identifier ("mod_strip"), model_lock, undo_manager, hub))
{
    // The parameter tree takes host parameter values on a timer; a copy takes
    // them at once.
    if (undo_manager != nullptr)
        undo_manager->flush_pending_changes = [parameters = std::weak_ptr<juce::AudioProcessorValueTreeState> (host_parameters)]
        {
            if (const auto p = parameters.lock())
                p->copyState();
        };
}

Model::~Model()
{
    if (undo_manager != nullptr)
        undo_manager->flush_pending_changes = nullptr;
    // The host parameter tree goes with the model and its parameters with the
    // processor; whoever still holds the state, the registry or one of its
    // parameters after this must not reach either.
    state->detach_from_processor();
    // A source routed to one of its own parameters holds itself through that
    // parameter's sums: drop every sum so nothing outlives the model.
    param_registry->clear_all_modulation();
    param_registry->detach_host_parameters();
}

std::shared_ptr<TheState> Model::make_state (const ProcessorServices& services)
{
    return std::make_shared<TheState> (services.instance_number, model_lock, *host_parameters, undo_manager,
                                       param_registry, user_message, services.open_editor_count);
}

juce::String Model::value_to_string (const juce::String& param_id, float value)
{
    const auto found = value_formatters.find (param_id);
    if (found == value_formatters.end() || ! found->second)
        return {};
    return found->second (value);
}

void Model::process_audio (float*, float*, int) {}

void Model::process (juce::MidiBuffer&, int) {}

bool Model::state_as_xml() { return true; }

void Model::set_state_information (const void* data, int size)
{
    if (data == nullptr || size <= 0 || static_cast<size_t> (size) > TheState::max_state_bytes)
    {
        log_error ("host state refused: " + juce::String (size) + " bytes");
        return;
    }

    // Applied before the call returns, or never: nothing of it lands later,
    // on notes the host plays after the call.
    if (! run_on_message_thread ([data, size] (Model& model)
                                 {
                                     if (model.apply_host_state (data, size))
                                         model.publish_state_snapshot (juce::MemoryBlock (data, static_cast<size_t> (size)));
                                 },
                                 state_call_wait_ms, IfLate::withdraw))
        log_error ("host state not loaded: the message thread did not take it within "
                   + juce::String (state_call_wait_ms) + " ms");
}

bool Model::apply_host_state (const void* data, int size)
{
    if (! state->read_state (data, size, state_as_xml(), {}))
        return false;
    // A state that came from the host is not the preset file loaded last.
    state->last_preset_file = juce::File();
    return true;
}

void Model::get_state_information (juce::MemoryBlock& dest)
{
    // A write that has not run when the wait ends still runs later and
    // refreshes the published copy: it owns its block.
    auto written = std::make_shared<juce::MemoryBlock>();
    const bool ran = run_on_message_thread ([written] (Model& model)
                                            {
                                                model.state->write_state (*written, model.state_as_xml());
                                                model.publish_state_snapshot (*written);
                                            },
                                            state_call_wait_ms, IfLate::run_later);
    if (ran)
    {
        dest = std::move (*written);
        return;
    }

    // The message thread did not answer in time (a host blocking it while it
    // waits for us). Writing here would run the save listeners and write the
    // tree, the undo history and the dirty flag off the thread that owns them,
    // so the host gets the state the message thread wrote or applied last.
    // The posted write still runs later and refreshes that copy.
    {
        const std::lock_guard<std::mutex> lock (snapshot_mutex);
        copy_block (dest, state_snapshot);
    }
    if (dest.isEmpty())
        log_error ("getStateInformation: the message thread did not answer and no state was written yet");
    else
        log ("getStateInformation: the message thread did not answer; returned the state written or loaded last");
}

void Model::publish_state_snapshot (const juce::MemoryBlock& blob)
{
    const std::lock_guard<std::mutex> lock (snapshot_mutex);
    copy_block (state_snapshot, blob);
}

bool Model::run_on_message_thread (std::function<void (Model&)> work, int timeout_ms, IfLate if_late)
{
    auto weak = weak_from_this();
    // A validation host without an editor may run no message loop: the state
    // tree then does its own waiting and works in place.
    const bool validation_without_editor = state->is_validation_host
                                           && (open_editor_count == nullptr || open_editor_count->load() <= 0);
    if (weak.expired() || juce::MessageManager::getInstanceWithoutCreating() == nullptr
        || juce::MessageManager::existsAndIsLockedByCurrentThread() || validation_without_editor)
    {
        work (*this);
        return true;
    }

    auto shared_work = std::make_shared<std::function<void (Model&)>> (std::move (work));
    switch (call_on_message_thread ([weak, shared_work]
                                    {
                                        if (auto model = weak.lock())
                                            (*shared_work) (*model);
                                    },
                                    timeout_ms, if_late))
    {
        case MessageThreadCall::ran:
            return true;
        case MessageThreadCall::not_posted:
            (*shared_work) (*this);
            return true;
        case MessageThreadCall::withdrawn:
        case MessageThreadCall::runs_later:
            break;
    }
    return false;
}

void Model::connect_mod_strip (const Synth* owner, ModSrcProvider* provider, ModSrcRegistry* registry,
                               ModStripState* strip)
{
    jassert (owner != nullptr && provider != nullptr && registry != nullptr && strip != nullptr);

    strip->_on_fx_inserted.connect (provider, [owner, provider, registry] (const juce::ValueTree& source_tree, int)
                                    { provider->add_mod_src (registry->create_mod_src (source_tree, *owner)); });
    strip->_on_fx_removed.connect (provider, [provider] (const juce::ValueTree& source_tree, int)
                                   { provider->remove_mod_src (get_object_id (source_tree)); });

    for (int i = 0; i < strip->num_sources(); ++i)
        provider->add_mod_src (registry->create_mod_src (strip->get_tree().getChild (i), *owner));
}

std::shared_ptr<PluginParam> Model::get_param (const juce::String& param_id) const
{
    return param_registry->get_param (param_id);
}

bool Model::get_bool_setting (const juce::String& key) const
{
    return settings != nullptr && settings->getBoolValue (key, false);
}

double Model::get_bpm() const
{
    return playhead != nullptr ? playhead->bpm.load (std::memory_order_relaxed) : 120.0;
}

} // namespace vlmk
