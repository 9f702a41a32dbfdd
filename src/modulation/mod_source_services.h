#pragma once
// ModSourceServices: what the model gives the sources that have a modulation
// strip: the chain of a strip ("exp1".."exp3", "cfo1".."cfo3") and the user's
// synth setup. The model root implements it; a source whose model does not
// finds no strip and no setup.
//
//     if (const auto* services = ModSourceServices::of (synth))
//         if (auto strip = services->get_mod_source_strip ("cfo1"))
//             output.set_strip (strip);

#include <juce_core/juce_core.h>

#include <memory>

namespace vlmk {

class IModStrip;
class Synth;
class TheSetup;

class ModSourceServices
{
public:
    virtual ~ModSourceServices() = default;

    // Message thread; null when the model has no such strip.
    virtual std::shared_ptr<IModStrip> get_mod_source_strip (const juce::String& strip_id) const = 0;
    virtual std::shared_ptr<TheSetup> get_synth_setup() const = 0;

    // The services of a synthesiser's model, or null.
    static const ModSourceServices* of (const Synth& synth);
};

} // namespace vlmk
