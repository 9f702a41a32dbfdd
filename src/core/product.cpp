/*
 * Builds the extension list and the root identifier on first use and returns lasting references.
 */
#include "core/product.h"

namespace vlmk {

const juce::StringArray& preset_extensions()
{
    static const juce::StringArray extensions { preset_extension };
    return extensions;
}

const juce::Identifier& state_root_type_id()
{
    static const juce::Identifier id { state_root_type };
    return id;
}

} // namespace vlmk
