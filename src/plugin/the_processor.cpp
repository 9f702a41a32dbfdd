#include "plugin/the_processor.h"

#include "plugin/editor_factory.h"

#include "core/user_folders.h"
#include "model/factory_presets.h"
#include "model/the_model.h"
#include "params/global_params.h"
#include "params/param_spec.h"

namespace vlmk {

TheProcessor::TheProcessor()
{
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
