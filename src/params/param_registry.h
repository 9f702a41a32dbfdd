#pragma once
// ParamRegistry: every parameter of one model instance, found by key.
//
// It owns one PluginParam per host parameter (made at construction, keyed by
// parameter id) and one per DYN_PARAM node anywhere in the state tree (made
// and dropped as such nodes come and go, keyed by the node's object_id). It
// also keeps the list of modulated parameters and, driven by the audio
// thread, refreshes their offsets every 32 samples.
//
//     auto p = registry->get_param ("master_gain");     // message thread
//     registry->tick_global_modulation (n);             // audio thread, per sub-block
//     registry->tick_voices_modulation (voices, count, n);   // audio thread, the sub-block's voices
//
// Lifetime: the host parameters belong to the processor, while the registry
// and its parameters may be held beyond it (by the synth, the release pool,
// an editor). The owner of the host parameter tree therefore calls
// detach_host_parameters before that tree and the processor go; from then on
// no parameter of the registry touches a host parameter.
//
// The modulated parameters' routes are compiled into one ModulationMatrix
// (params/modulation_matrix.h), rebuilt on the message thread whenever the
// list or a listed parameter's routes change, and published once. Each
// refresh takes the matrix with one try of its lock: the sources are read
// once, then every offset and modulated value is computed from those reads.
// A source that reads a modulated parameter sees its value of the previous
// refresh.
//
// The map and the list are published copy-on-write through LockedSharedRef:
// writers build a new object and publish it once per change; published
// objects are never modified. The audio thread makes single lock attempts
// only and never frees anything (the ReleasePool does, on the message thread).

#include "core/release_pool.h"
#include "params/modulation_matrix.h"
#include "params/plugin_param.h"
#include "params/state_listener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

namespace vlmk {

struct IModSys;
class Voice;

class ParamRegistry : public StateListener
{
public:
    using KeyMap = std::map<juce::String, std::shared_ptr<PluginParam>>;
    using ParamList = juce::Array<std::shared_ptr<PluginParam>>;

    // Number of samples between two refreshes of the modulation offsets.
    static constexpr int refresh_interval = 32;

    // Registers a PluginParam for every host spec of the parameter table that
    // the tree holds as a float parameter, and enters itself in the hub.
    ParamRegistry (juce::AudioProcessorValueTreeState& host_parameters, juce::UndoManager* undo_manager,
                   int voice_count, std::shared_ptr<IModSys> hub);
    ~ParamRegistry() override;

    // Lookups (message thread). Unknown keys give null / false / 0.
    std::shared_ptr<PluginParam> get_param (const juce::String& key) const;
    bool has_param (const juce::String& key) const;
    juce::StringArray get_host_param_ids() const;
    float get_param_default_value (const juce::String& key) const;
    juce::UndoManager* get_undo_manager() const noexcept { return undo_manager; }

    // The parameter a state node owns for a parameter id: the registered
    // parameter of that key, else the one of the node's first DYN_PARAM child
    // of that type_id. Never makes a parameter.
    std::shared_ptr<PluginParam> get_or_create_param (const juce::ValueTree& node, const juce::String& id) const;

    // Lets go of every host parameter (message thread); afterwards the host
    // parameters of the registry read 0 and ignore writes. Also done by the
    // destructor, for a registry that goes first.
    void detach_host_parameters();

    // Resets every host parameter whose key is not in the list to its default.
    void reset_host_params_except (const juce::StringArray& keep_ids);

    // Registers / drops the DYN_PARAM nodes of an added / removed subtree.
    void child_added (const juce::ValueTree& parent, const juce::ValueTree& child) override;
    void child_removed (const juce::ValueTree& parent, const juce::ValueTree& child, int former_index) override;

    // Modulation bookkeeping (message thread).
    void add_modulated_param (const std::shared_ptr<PluginParam>& param);
    void refresh_modulation (const std::shared_ptr<PluginParam>& param);
    void clear_all_modulation();
    ParamList get_modulated_params() const;
    // Compiles the listed parameters' latest routes and publishes them; the
    // calls above do it themselves. Call it after storing a computer into a
    // listed parameter without one of them.
    void rebuild_modulation_matrix();
    // The latest compiled matrix (message thread).
    std::shared_ptr<const ModulationMatrix> get_modulation_matrix() const { return matrix.load(); }

    // Audio thread. The countdowns are set to 32 after a refresh, not
    // increased by 32: a refresh happens at the first call that brings the
    // countdown to 0 or below.
    void tick_global_modulation (int samples);
    void update_global_modulation();
    void tick_voice_modulation (Voice* voice, int samples);
    void update_voice_modulation (Voice* voice);
    // tick_voice_modulation for each voice, in their order; the voices that
    // are due are refreshed together, with one try of the matrix.
    void tick_voices_modulation (Voice* const* voices, int count, int samples);

    int get_voice_count() const noexcept { return voice_count; }

private:
    std::shared_ptr<const KeyMap> load_map() const { return params.load(); }

    // A ReleasePool exists while the registry does, so nothing it publishes
    // is ever released on the audio thread.
    juce::SharedResourcePointer<ReleasePool> release_pool;

    std::shared_ptr<IModSys> hub;
    LockedSharedRef<const KeyMap> params;
    LockedSharedRef<const ParamList> modulated;
    ModulationMatrixSlot matrix;
    juce::UndoManager* undo_manager;
    int voice_count;
    // The voice cells of the registry's parameters, side by side.
    std::shared_ptr<ModulationCellStore> cell_store;
    int global_countdown = 0;
    std::vector<int> voice_countdowns;
    std::vector<Voice*> due_voices;   // scratch of tick_voices_modulation

    JUCE_DECLARE_NON_COPYABLE (ParamRegistry)
};

} // namespace vlmk
