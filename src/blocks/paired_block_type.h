#pragma once
// The registration constants shared by the block types that come as two
// numbered instances per strip without switch parameters of their own.

#include <juce_core/juce_core.h>

namespace vlmk {

struct PairedBlockType
{
    static constexpr int count = 2;
    static constexpr bool always_number = false;
    static constexpr int sort_key = 0;
    static juce::StringArray switch_names() { return {}; }
};

} // namespace vlmk
