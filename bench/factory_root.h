#pragma once
// A temporary data root holding the factory presets, written with a fresh
// processor, for benchmarks of instances that load them as a new instance
// does. Removed with the object.
#include "core/user_folders.h"
#include "model/factory_presets.h"
#include "platform/data_roots.h"
#include "plugin/the_processor.h"

#include <juce_core/juce_core.h>

namespace vlmk::bench {

class FactoryRoot
{
public:
    FactoryRoot()
    {
        root.getFile().createDirectory();
        DataRoots::set_override (root.getFile(), root.getFile(), root.getFile());
        TheProcessor writer;
        write_factory_presets (*writer.get_model_root(), get_factory_folder());
    }

    ~FactoryRoot()
    {
        DataRoots::clear_override();
        root.getFile().deleteRecursively();
    }

    juce::TemporaryFile root;
};

} // namespace vlmk::bench
