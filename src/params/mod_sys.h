#pragma once
// IModSys: the service hub through which the modulation parts, the parameter
// registry and the mod strip of one model find one another.
//
// Seven plain pointers, all null at creation. Each part writes itself into
// its slot when it is built (and clears it where it says so); the model root
// sets the voice list once the synthesiser exists. The hub owns nothing: its
// pointers are valid while the model lives. It is declared in the parameter
// layer, the lowest one whose parts enter it (the parameter registry).

#include <juce_core/juce_core.h>

namespace vlmk {

class ModSrcRegistry;
class ModulationRegistry;
class ModSrcProvider;
class ModStripState;
class ParamRegistry;
class ModulationUpdater;
class Voice;

struct IModSys
{
    IModSys() = default;

    ModSrcRegistry* registry = nullptr;                  // set and cleared by the registry
    ModulationRegistry* modulation_registry = nullptr;   // set by the modulation registry
    ModSrcProvider* provider = nullptr;                  // set by the provider
    ModStripState* mod_strip_state = nullptr;            // set by the mod strip
    ParamRegistry* param_registry = nullptr;             // set and cleared by the parameter registry
    ModulationUpdater* modulation_updater = nullptr;     // set by the updater
    // The synthesiser's voices in voice-index order; entries may be null.
    // Set by the model root once the synthesiser exists.
    juce::Array<Voice*>* voices = nullptr;

    JUCE_DECLARE_NON_COPYABLE (IModSys)
};

} // namespace vlmk
