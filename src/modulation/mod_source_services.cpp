/*
 * Cross-casts a synth's model to its services; null for no model or one without them.
 */
#include "modulation/mod_source_services.h"

#include "modulation/synth.h"

namespace vlmk {

const ModSourceServices* ModSourceServices::of (const Synth& synth)
{
    return dynamic_cast<const ModSourceServices*> (synth.model);
}

} // namespace vlmk
