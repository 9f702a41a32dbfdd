#pragma once
// BlockPreset: the settings of one block under a name: plain parameter values
// by generic parameter id and module properties by name. A block makes one
// (VoiceBlock::create_block_preset) and applies one in a single undo step
// (VoiceBlock::apply_block_preset); the preset library stores them in ".bps"
// files.
//
//     auto preset = block.create_block_preset ("Wide and loud");
//     other.apply_block_preset (preset);

#include <juce_core/juce_core.h>

namespace vlmk {

struct BlockPreset
{
    static constexpr int magic_number = 11278379;

    BlockPreset() = default;
    BlockPreset (const juce::String& preset_name, const juce::NamedValueSet& parameter_values,
                 const juce::NamedValueSet& property_values)
        : name (preset_name), parameters (parameter_values), properties (property_values)
    {
    }

    // A preset is valid exactly when it has a name.
    bool is_valid() const { return name.isNotEmpty(); }

    juce::String name;
    juce::NamedValueSet parameters;
    juce::NamedValueSet properties;
    int magic = magic_number;
};

} // namespace vlmk
