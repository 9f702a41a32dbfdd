#pragma once
// What the instance a synthesiser belongs to offers its modulation sources.
//
// ModSourceHost is what every model offers: the play head, which the
// tempo-synced sources follow. ModSourceServices is what the model root adds
// for the sources that have a modulation strip: the chain of a strip
// ("exp1".."exp3", "cfo1".."cfo3") and the user's synth setup. The synth face
// (modulation/synth.h) points at its model as a ModSourceHost, so the sources
// need nothing of the model itself.
//
//     auto playhead = synth.model != nullptr ? synth.model->get_playhead() : nullptr;
//     if (const auto* services = ModSourceServices::of (synth))
//         strip = services->get_mod_source_strip ("cfo1");

#include <juce_core/juce_core.h>

#include <memory>

namespace vlmk {

class IModStrip;
class Playhead;
class Synth;
class TheSetup;

class ModSourceHost
{
public:
    virtual ~ModSourceHost() = default;

    // Null when the instance has none (tests without a host).
    virtual std::shared_ptr<Playhead> get_playhead() const = 0;
};

// The model root implements it; a source whose model does not finds no strip
// and no setup.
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
