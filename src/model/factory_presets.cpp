#include "model/factory_presets.h"

#include "model/the_model.h"
#include "modulation/mod_strip_state.h"
#include "modulation/modulation_registry.h"
#include "params/plugin_param.h"
#include "presets/preset_meta.h"
#include "core/ids.h"

namespace vlmk {

namespace {

void set_plain (TheModel& model, const juce::String& id, float value)
{
    if (auto param = model.get_param (id))
        param->set_value (value);
}

} // namespace

bool write_init_preset (TheModel& model, const juce::File& folder)
{
    return model.get_state()->save_to_file (folder.getChildFile (init_preset_file_name), false);
}

void design_main_preset (TheModel& model)
{
    // A warm, slowly moving pad: two saw layers spread apart, a soft attack
    // and a long release, the first LFO drifting the oscillator's position.
    set_plain (model, "osc1_p0", 0.8f);
    set_plain (model, "osc1_p1", 0.25f);
    set_plain (model, "osc1_pB", 0.35f);
    set_plain (model, "z00_main_adsr_A", 0.08f);
    set_plain (model, "z00_main_adsr_D", 0.6f);
    set_plain (model, "z00_main_adsr_S", 0.75f);
    set_plain (model, "z00_main_adsr_R", 0.9f);

    const auto lfos = model.get_lfo_trees();
    const auto lfo = lfos.isEmpty() ? model.get_mod_strip()->add_mod_src ("CFO") : lfos.getFirst();
    if (lfo.isValid())
        model.get_modulation_registry()->add_modulation (get_object_id (lfo), "osc1_pos", 0.3f, false);
    set_plain (model, "cfo1_RATE", 0.25f);

    auto meta = model.plugin_state;
    meta->set_author_name ("Velmarok", false);
    meta->set_preset_info ("The starting patch: a wide, slowly moving pad.");
    meta->write_tag_list ({ "PAD", "WARM", "EVOLVING" });
}

bool write_main_preset (TheModel& model, const juce::File& folder)
{
    return model.get_state()->save_to_file (folder.getChildFile (main_preset_file_name), false);
}

} // namespace vlmk
