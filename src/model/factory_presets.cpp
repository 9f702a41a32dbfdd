#include "model/factory_presets.h"

#include "model/the_model.h"
#include "blocks/block_strip_state.h"
#include "modulation/mod_strip_state.h"
#include "modulation/modulation_registry.h"
#include "params/plugin_param.h"
#include "presets/preset_meta.h"
#include "core/file_utils.h"
#include "core/ids.h"
#include "core/logging.h"
#include "engine/the_synth.h"
#include "samples/nmf_set.h"
#include "samples/spectrum_colour.h"

#include <cmath>

namespace vlmk {

namespace {

void set_plain (TheModel& model, const juce::String& id, float value)
{
    if (auto param = model.get_param (id))
        param->set_value (value);
}


// The oscillator's sample: partial (bin, magnitude) lists and envelope shapes per layer.
juce::var make_showcase_sample()
{
    constexpr double rate = 44100.0;
    constexpr int bins = 1024;
    const double bin_hz = rate / (2.0 * bins);
    auto set = std::make_shared<NMFSet> (true);
    set->name = "TOLVAR GLASS";
    set->base_pitch = 110.0;
    set->duration = 4.0;

    struct Layer { int first, last; double tilt, stretch; };
    const Layer layers[] = { { 1, 4, 1.0, 1.0 }, { 3, 10, 1.3, 1.0 }, { 8, 24, 1.6, 1.0 }, { 2, 14, 1.1, 1.37 } };
    for (size_t k = 0; k < 4; ++k)
    {
        juce::Array<float> magnitudes;
        magnitudes.insertMultiple (0, 0.0f, bins);
        auto& spec = *set->spectra[k];
        for (int h = layers[k].first; h <= layers[k].last; ++h)
        {
            const int bin = (int) std::lround (std::pow ((double) h, layers[k].stretch) * 110.0 / bin_hz);
            const float m = (float) (1.0 / std::pow ((double) h, layers[k].tilt));
            if (bin > 0 && bin < bins)
            {
                // Magnitudes are on the transform's scale: a partial of
                // amplitude m has magnitude m times the bin count.
                spec.add_partial (bin, m * (float) bins, 0.0f);
                magnitudes.set (bin, m);
            }
        }
        spec.sort_partials();
        spec.colour = spectrum_colour (magnitudes, rate).getARGB();

        auto& values = set->envelopes[k]->values;
        for (int i = 0; i < 256; ++i)
        {
            const double t = i / 255.0;
            const double shapes[] = { 0.8 + 0.2 * std::cos (6.283 * t), std::sin (3.1416 * t), std::exp (-3.0 * t),
                                      0.5 + 0.5 * std::sin (6.283 * 5.0 * t) };
            values.add ((float) shapes[k]);
        }
    }
    return set->to_var();
}

// The re-synthesis oscillator under the pad, on a sample made here: four
// layers of partials over a 110 Hz fundamental (the body, a swelling middle,
// a fading bright top and a fluttering inharmonic shimmer), with a gentle
// string and spread and all layers sounding.
void add_showcase_oscillator (TheModel& model)
{
    model.set_nmf_sets (make_showcase_sample(), 1);
    set_plain (model, "osc1_WaveGenBlock_1_Mix", 0.45f);
    set_plain (model, "osc1_gain", -3.0f);
    set_plain (model, "osc1_wtf", 0.5f);
    set_plain (model, "osc1_smooth", 0.6f);
    set_plain (model, "osc1_p8", 0.15f);
    set_plain (model, "osc1_pB", 1.0f);
    set_plain (model, "osc1_p2", 0.05f);
}

// Adds the oscillator-strip block unless the strip already holds it.
void add_wave_generator (TheModel& model, const char* iid)
{
    const auto& strip = model.osc1_strip->get_tree();
    for (const auto& module : strip)
        if (BlockKey::from_tree (module).instance_id == iid)
            return;
    if (auto chain = model.synth->first_voice_osc_chain())
        if (auto block = chain->find_block (iid))
            model.osc1_strip->add_module (block->get_key());
}

} // namespace

void design_init_preset (TheModel& model)
{
    add_wave_generator (model, "WaveGenBlock_1");
    set_plain (model, "osc1_WaveGenBlock_1_WaveForm", 0.0f);
    set_plain (model, "osc1_WaveGenBlock_1_Unison", 0.0f);
    set_plain (model, "osc1_WaveGenBlock_1_Mix", 1.0f);

    // A note sounds at once and stays: an attack just long enough not to
    // click, full sustain (the decay stays at its default), a short release.
    set_plain (model, "z00_main_adsr_A", 0.005f);
    set_plain (model, "z00_main_adsr_S", 1.0f);
    set_plain (model, "z00_main_adsr_R", 0.2f);
}

bool write_init_preset (TheModel& model, const juce::File& folder)
{
    return model.get_state()->save_to_file (folder.getChildFile (init_preset_file_name), false);
}

void design_main_preset (TheModel& model)
{
    // A warm, slowly moving pad: a three-voice unison saw spread wide with a
    // square an octave below blended in, a soft attack and a long release,
    // the first LFO breathing through the saw's detune.
    for (const auto* id : { "WaveGenBlock_1", "WaveGenBlock_2" })
        add_wave_generator (model, id);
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

    add_showcase_oscillator (model);
}

bool write_main_preset (TheModel& model, const juce::File& folder)
{
    return model.get_state()->save_to_file (folder.getChildFile (main_preset_file_name), false);
}

bool write_factory_presets (TheModel& fresh_model, const juce::File& folder)
{
    design_init_preset (fresh_model);
    const bool init_written = write_init_preset (fresh_model, folder);
    design_main_preset (fresh_model);
    return write_main_preset (fresh_model, folder) && init_written;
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
        juce::MemoryBlock data;
        if (source.loadFileAsData (data) && replace_file_with_data (target, data.getData(), data.getSize()))
            ++copied;
        else
            log_static_error ("Cant install factory preset " + target.getFullPathName());
    }
    if (copied > 0)
        log_static ("Installed " + juce::String (copied) + " factory preset(s) into " + to.getFullPathName());
    return copied;
}

} // namespace vlmk
