#include "plugin/the_processor.h"

#include "plugin/editor_factory.h"

#include "core/message_thread_call.h"
#include "core/user_folders.h"
#include "model/factory_presets.h"
#include "model/the_model.h"
#include "params/global_params.h"
#include "params/param_spec.h"
#include "state/the_state.h"

namespace vlmk {

TheProcessor::TheProcessor()
{
    // A host may make the instance on its own thread while the plug-in's
    // message thread runs: that thread waits until the model is whole, so
    // no timer or delivery of a part already made meets the parts being made.
    // A validation host may run no message loop: nothing to hold there.
    const bool validation_host = TheState::is_validation_host_description (juce::PluginHostType().getHostDescription());
    const MessageThreadHold hold (validation_host ? 0 : TheState::host_load_wait_ms);
    build_chain_definitions (chain_defs);
    log ("TheProcessor::ctor ... ");
    chain_defs.build_catalogue();
    log ("TheProcessor::add params ... ");
    define_global_params();
    log ("Defined " + juce::String (param_spec_table().size()) + " host parameters.");

    // A machine where only the program was installed gets the factory
    // presets from the copy that travels with it.
    install_factory_presets (find_bundled_factory_folder (juce::File::getSpecialLocation (juce::File::currentExecutableFile)),
                             get_factory_folder());

    auto services = make_services();
    services.chain_defs = &chain_defs;
    model = std::make_shared<TheModel> (*this, services);
    setup_mpe_instrument();
}

TheProcessor::~TheProcessor()
{
    disconnect_all();
    if (model != nullptr)
        model->request_stop();
    model.reset();
    log ("TheProcessor::dtor");
}

juce::AudioProcessorEditor* TheProcessor::create_ui()
{
    return create_plugin_editor (*this, model.get(), &get_settings(), get_user_message().get(), instance_number,
                                 last_editor_height, get_open_editor_count(), nullptr, nullptr, get_mpe_instrument());
}

std::shared_ptr<Model> TheProcessor::get_model() const
{
    return model;
}

} // namespace vlmk

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vlmk::TheProcessor();
}
