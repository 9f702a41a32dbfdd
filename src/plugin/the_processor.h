#pragma once
// TheProcessor: this product's processor, the one the plug-in wrapper
// creates (createPluginFilter). Its constructor builds an instance in a fixed
// order: the strip definitions and the block catalogue (which registers the
// block parameters), the global parameters, the crash handler, the model
// root, then the MPE instrument. Its destructor asks the model to stop before
// it lets go of it.

#include "blocks/block_chain_def.h"
#include "plugin/crash_log.h"
#include "plugin/plugin_processor.h"

#include <memory>

namespace vlmk {

class TheModel;

class TheProcessor : public PluginProcessor
{
public:
    TheProcessor();
    ~TheProcessor() override;

    juce::AudioProcessorParameter* getBypassParameter() const override { return bypass.get(); }

    juce::AudioProcessorEditor* create_ui() override;
    std::shared_ptr<Model> get_model() const override;
    bool is_output_enabled() const override { return true; }

    std::shared_ptr<TheModel> get_model_root() const { return model; }
    const SynthChainDefs& get_chain_defs() const noexcept { return chain_defs; }

private:
    SynthChainDefs chain_defs;
    CrashHandlerInstall crash_handler;
    std::shared_ptr<TheModel> model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TheProcessor)
};

} // namespace vlmk
