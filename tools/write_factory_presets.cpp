// Writes the factory presets "INIT.tolvar" and "THE TOLVAR.tolvar" with the
// system's own code, into the folder given as the first argument (default:
// the shared data root's "FACTORY" folder, where every instance looks).
//
//     tolvar_write_factory_presets [folder]

#include "core/user_folders.h"
#include "model/factory_presets.h"
#include "model/the_model.h"
#include "platform/data_roots.h"
#include "plugin/the_processor.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce_init;

    const auto target = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : vlmk::get_factory_folder();
    if (! target.createDirectory())
    {
        std::cerr << "cannot create " << target.getFullPathName() << "\n";
        return 1;
    }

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
        ok = vlmk::write_main_preset (model, target) && ok;
    }

    vlmk::DataRoots::clear_override();
    scratch_root.getFile().deleteRecursively();

    std::cout << (ok ? "wrote " : "FAILED to write ") << "factory presets to " << target.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
