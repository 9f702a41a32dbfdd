#include "plugin/bypass_state.h"

#include "core/ids.h"
#include "state/bounded_reader.h"
#include "state/the_state.h"

#include <juce_data_structures/juce_data_structures.h>

#include <limits>

namespace vlmk {

const char* const bypass_state_property = "Bypass";

bool add_bypass_to_state (juce::MemoryBlock& state, bool bypassed)
{
    // The stream starts with the root's type and its property count; the
    // property goes in right after them.
    juce::MemoryInputStream in (state, false);
    const auto type = in.readString();
    if (type.isEmpty())
        return false;
    const int properties = in.readCompressedInt();
    if (properties < 0 || properties == std::numeric_limits<int>::max() || in.isExhausted())
        return false;
    const auto rest = (size_t) in.getPosition();

    juce::MemoryOutputStream out (state.getSize() + 32);
    out.writeString (type);
    out.writeCompressedInt (properties + 1);
    out.writeString (bypass_state_property);
    juce::var (bypassed).writeToStream (out);
    out.write (static_cast<const char*> (state.getData()) + rest, state.getSize() - rest);
    state = out.getMemoryBlock();
    return true;
}

std::optional<bool> bypass_of_state (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > TheState::max_state_bytes)
        return std::nullopt;
    const auto tree = read_bounded_value_tree (data, size, state_tree_limits());
    if (! tree.isValid() || ! tree.getChildWithName (PARTS).isValid())
        return std::nullopt;

    const auto* stored = tree.getPropertyPointer (bypass_state_property);
    if (stored == nullptr)
        return false;
    if (stored->isBool() || stored->isInt() || stored->isInt64() || stored->isDouble())
        return (double) *stored >= 0.5;
    return false;
}

} // namespace vlmk
