// Writes the factory presets "INIT.tolvar" and "THE TOLVAR.tolvar" with the
// system's own code into the shared data root's "FACTORY" folder, where
// every instance looks, and into each further folder given (the copies that
// travel with the plug-in bundle and the Standalone app).
//
// "THE TOLVAR" plays the re-synthesis oscillator on a sample made here: four
// layers of partials over a 110 Hz fundamental (the body, a swelling middle,
// a fading bright top and a fluttering inharmonic shimmer), blended under
// the pad's saw.
//
//     tolvar_write_factory_presets [folder...]

#include "core/user_folders.h"
#include "model/factory_presets.h"
#include "model/the_model.h"
#include "params/plugin_param.h"
#include "platform/data_roots.h"
#include "plugin/the_processor.h"
#include "samples/nmf_set.h"
#include "samples/spectrum_colour.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace {

// The oscillator's sample: partial (bin, magnitude) lists and envelope shapes per layer.
juce::var make_showcase_sample()
{
    constexpr double rate = 44100.0;
    constexpr int bins = 1024;
    const double bin_hz = rate / (2.0 * bins);
    auto set = std::make_shared<vlmk::NMFSet> (true);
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
        spec.colour = vlmk::spectrum_colour (magnitudes, rate).getARGB();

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

void set_value (vlmk::TheModel& model, const char* id, float plain)
{
    if (auto param = model.get_param (id))
        param->set_value (plain);
}

// The oscillator under the pad: its sample, a gentle string and spread, all layers sounding.
void add_showcase_oscillator (vlmk::TheModel& model)
{
    model.set_nmf_sets (make_showcase_sample(), 1);
    set_value (model, "osc1_WaveGenBlock_1_Mix", 0.45f);
    set_value (model, "osc1_gain", -3.0f);
    set_value (model, "osc1_wtf", 0.5f);
    set_value (model, "osc1_smooth", 0.6f);
    set_value (model, "osc1_p8", 0.15f);
    set_value (model, "osc1_pB", 1.0f);
    set_value (model, "osc1_p2", 0.05f);
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce_init;

    juce::Array<juce::File> targets { vlmk::get_factory_folder() };
    for (int i = 1; i < argc; ++i)
        targets.add (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
    for (const auto& target : targets)
        if (! target.createDirectory())
        {
            std::cerr << "cannot create " << target.getFullPathName() << "\n";
            return 1;
        }
    const auto target = targets.getFirst();

    // A model built where no factory preset exists stands at its defaults:
    // that is the init patch.
    juce::TemporaryFile scratch_root;
    scratch_root.getFile().createDirectory();
    vlmk::DataRoots::set_override (scratch_root.getFile(), scratch_root.getFile(), scratch_root.getFile());

    bool ok = false;
    {
        vlmk::TheProcessor processor;
        auto& model = *processor.get_model_root();
        ok = vlmk::write_init_preset (model, target);
        vlmk::design_main_preset (model);
        add_showcase_oscillator (model);
        ok = vlmk::write_main_preset (model, target) && ok;
    }

    vlmk::DataRoots::clear_override();
    scratch_root.getFile().deleteRecursively();

    std::cout << (ok ? "wrote " : "FAILED to write ") << "factory presets to " << target.getFullPathName() << "\n";
    for (int i = 1; ok && i < targets.size(); ++i)
        for (const auto* name : { vlmk::init_preset_file_name, vlmk::main_preset_file_name })
            ok = target.getChildFile (name).copyFileTo (targets[i].getChildFile (name)) && ok;
    return ok ? 0 : 1;
}
