#include "model/factory_presets.h"

#include "model/the_model.h"
#include "modulation/mod_strip_state.h"
#include "modulation/modulation_registry.h"
#include "params/plugin_param.h"
#include "presets/preset_meta.h"
#include "core/ids.h"
#include "core/logging.h"
#include "engine/the_synth.h"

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
    // A warm, slowly moving pad: a three-voice unison saw spread wide with a
    // square an octave below blended in, a soft attack and a long release,
    // the first LFO breathing through the saw's detune.
    if (auto chain = model.synth->first_voice_osc_chain())
        for (const auto* id : { "WaveGenBlock_1", "WaveGenBlock_2" })
            if (auto block = chain->find_block (id))
                model.osc1_strip->add_module (block->get_key());
    set_plain (model, "osc1_WaveGenBlock_1_WaveForm", 0.0f);
    set_plain (model, "osc1_WaveGenBlock_1_Unison", 2.0f);
    set_plain (model, "osc1_WaveGenBlock_1_Detune", 0.25f);
    set_plain (model, "osc1_WaveGenBlock_1_Spread", 0.7f);
    set_plain (model, "osc1_WaveGenBlock_1_Mix", 1.0f);
    set_plain (model, "osc1_WaveGenBlock_2_WaveForm", 1.0f);
    set_plain (model, "osc1_WaveGenBlock_2_Oct", 1.0f);
    set_plain (model, "osc1_WaveGenBlock_2_Mix", 0.35f);

    set_plain (model, "z00_main_adsr_A", 0.08f);
    set_plain (model, "z00_main_adsr_D", 0.6f);
    set_plain (model, "z00_main_adsr_S", 0.75f);
    set_plain (model, "z00_main_adsr_R", 0.9f);

    const auto lfos = model.get_lfo_trees();
    const auto lfo = lfos.isEmpty() ? model.get_mod_strip()->add_mod_src ("CFO") : lfos.getFirst();
    if (lfo.isValid())
        model.get_modulation_registry()->add_modulation (get_object_id (lfo), "osc1_WaveGenBlock_1_Detune", 0.3f,
                                                         false);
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

juce::File find_bundled_factory_folder (const juce::File& program_file)
{
    const auto folder = program_file.getParentDirectory();
    for (const auto& candidate : { folder.getSiblingFile ("Resources").getChildFile ("FACTORY"),
                                   folder.getChildFile ("FACTORY") })
        if (candidate.getChildFile (main_preset_file_name).existsAsFile())
            return candidate;
    return {};
}

int install_factory_presets (const juce::File& from, const juce::File& to)
{
    if (from == juce::File() || ! from.isDirectory())
        return 0;
    int copied = 0;
    for (const auto* name : { init_preset_file_name, main_preset_file_name })
    {
        const auto source = from.getChildFile (name);
        const auto target = to.getChildFile (name);
        if (! source.existsAsFile() || (target.existsAsFile() && target.hasIdenticalContentTo (source)))
            continue;
        to.createDirectory();
        if (source.copyFileTo (target))
            ++copied;
        else
            log_static_error ("Cant install factory preset " + target.getFullPathName());
    }
    if (copied > 0)
        log_static ("Installed " + juce::String (copied) + " factory preset(s) into " + to.getFullPathName());
    return copied;
}

} // namespace vlmk
