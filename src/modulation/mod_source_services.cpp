#include "modulation/mod_source_services.h"

#include "engine/synth.h"
#include "model/model.h"

namespace vlmk {

const ModSourceServices* ModSourceServices::of (const Synth& synth)
{
    return dynamic_cast<const ModSourceServices*> (synth.model);
}

} // namespace vlmk
