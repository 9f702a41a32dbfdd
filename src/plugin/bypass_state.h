#pragma once
// The bypass switch inside the host blob.
//
// The processor's bypass parameter is the one the plug-in wrapper hands the
// host, so the wrapper keeps no copy of it: the processor stores it in the
// blob itself, as the property "Bypass" of the state tree's root. Readers
// that do not know the property ignore it (the state tree takes nothing from
// the root's properties); a blob without it loads as not bypassed.
//
//     model->get_state_information (block);
//     add_bypass_to_state (block, bypass->get());           // binary form only
//
//     if (auto stored = bypass_of_state (data, size))        // a loadable blob
//         *bypass = *stored;
//
// Only the binary value-tree form carries it; a blob in the XML form is left
// as it is. Any thread; nothing is kept between calls.

#include <juce_core/juce_core.h>

#include <optional>

namespace vlmk {

// The root property that holds the switch (a bool).
extern const char* const bypass_state_property;

// Puts the switch in front of the root's properties of a blob in the binary
// value-tree form, in place of one it holds already; the rest of the blob is
// copied unchanged. False, and the blob untouched, when it does not start
// with a tree.
bool add_bypass_to_state (juce::MemoryBlock& state, bool bypassed);

// The switch a host blob in the binary value-tree form stores: nothing when
// the blob is no state the model would load (no readable tree, no parts),
// false when it stores none.
std::optional<bool> bypass_of_state (const void* data, size_t size);

} // namespace vlmk
