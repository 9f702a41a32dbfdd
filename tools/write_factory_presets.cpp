// Writes the factory presets "INIT.tolvar" and "THE TOLVAR.tolvar" with the
// system's own code into the shared data root's "FACTORY" folder, where
// every instance looks, and into each further folder given (the copies that
// travel with the plug-in bundle and the Standalone app).
//
//     tolvar_write_factory_presets [folder...]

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

    // A model built where no factory preset exists stands at its defaults,
    // where both presets are designed from.
    juce::TemporaryFile scratch_root;
    scratch_root.getFile().createDirectory();
    vlmk::DataRoots::set_override (scratch_root.getFile(), scratch_root.getFile(), scratch_root.getFile());

    bool ok = false;
    {
        vlmk::TheProcessor processor;
        auto& model = *processor.get_model_root();
        ok = vlmk::write_factory_presets (model, target);
    }

    vlmk::DataRoots::clear_override();
    scratch_root.getFile().deleteRecursively();

    std::cout << (ok ? "wrote " : "FAILED to write ") << "factory presets to " << target.getFullPathName() << "\n";
    for (int i = 1; ok && i < targets.size(); ++i)
        for (const auto* name : { vlmk::init_preset_file_name, vlmk::main_preset_file_name })
            ok = target.getChildFile (name).copyFileTo (targets[i].getChildFile (name)) && ok;
    return ok ? 0 : 1;
}
