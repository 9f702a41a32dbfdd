#pragma once
// IModSys: the service hub through which the modulation parts, the parameter
// registry and the mod strip of one model find one another.
//
// Seven plain pointers, all null at creation. Each part writes itself into
// its slot when it is built (and clears it where it says so); the model root
// sets the voice list once the synthesiser exists. The hub owns nothing: its
// pointers are valid while the model lives.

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
    ModSrcRegistry* registry = nullptr;
    ModulationRegistry* modulation_registry = nullptr;
    ModSrcProvider* provider = nullptr;
    ModStripState* mod_strip_state = nullptr;
    ParamRegistry* param_registry = nullptr;
    ModulationUpdater* modulation_updater = nullptr;
    // The synthesiser's voices in voice-index order; entries may be null.
    juce::Array<Voice*>* voices = nullptr;
};

} // namespace vlmk
