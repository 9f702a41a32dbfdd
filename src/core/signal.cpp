#include "core/signal.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vlmk {

// The common instances, compiled once here so that every member is checked.
template class Signal<>;
template class Signal<bool>;
template class Signal<int>;
template class Signal<int, int>;
template class Signal<float>;
template class Signal<double>;
template class Signal<juce::String>;
template class Signal<juce::File>;
template class Signal<juce::var>;
template class Signal<juce::ValueTree&>;

} // namespace vlmk
