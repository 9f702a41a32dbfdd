#include "core/property.h"

#include <juce_core/juce_core.h>

namespace vlmk {

// The common instances, compiled once here so that every member is checked.
template class Property<bool>;
template class Property<float>;
template class Property<juce::String>;
template class SharedProperty<bool>;
template class SharedProperty<float>;
template class SharedProperty<juce::String>;
template class UixState<juce::String>;
template class UixState<juce::File>;

} // namespace vlmk
