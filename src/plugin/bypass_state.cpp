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
    // The stream starts with the root's type, its property count and its
    // properties (a name, then a value that begins with its own byte count).
    const auto* bytes = static_cast<const char*> (state.getData());
    juce::MemoryInputStream in (state, false);
    const auto type = in.readString();
    if (type.isEmpty())
        return false;
    const int properties = in.readCompressedInt();
    if (properties < 0 || properties == std::numeric_limits<int>::max())
        return false;

    // The root's other properties, as they are; one that holds the switch
    // already (a blob that was loaded and is handed back) is replaced.
    juce::MemoryOutputStream others;
    int kept = 0;
    for (int i = 0; i < properties; ++i)
    {
        const auto from = (size_t) in.getPosition();
        const auto name = in.readString();
        const int value_bytes = in.readCompressedInt();
        if (name.isEmpty() || value_bytes < 0 || value_bytes > in.getNumBytesRemaining())
            return false;
        in.skipNextBytes (value_bytes);
        if (name == bypass_state_property)
            continue;
        others.write (bytes + from, (size_t) in.getPosition() - from);
        ++kept;
    }
    if (in.isExhausted())
        return false;
    const auto rest = (size_t) in.getPosition();

    juce::MemoryOutputStream out (state.getSize() + 32);
    out.writeString (type);
    out.writeCompressedInt (kept + 1);
    out.writeString (bypass_state_property);
    juce::var (bypassed).writeToStream (out);
    out << others.getMemoryBlock();
    out.write (bytes + rest, state.getSize() - rest);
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
