#pragma once
// Embedded resources by name, and the loaders that turn them into images and
// drawables.
//
// A resource is named after its source file with the dot replaced by "_"
// ("dice.png" is "dice_png"). Loaders write one error line for a missing
// resource and return an empty result; callers go on without the picture.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/logging.h"

namespace vlmk {

struct EmbeddedResource
{
    const char* data = nullptr;
    int size = 0;
};

// Null data and size 0 for an unknown or empty name.
EmbeddedResource find_embedded_resource (const char* name);
// The resource's bytes as UTF-8 text; empty when missing.
juce::String embedded_text (const char* name);

// An image that remembers which resource it was loaded from.
struct BinaryImageRef
{
    // Nothing when the name is the stored one; a missing resource logs
    // "Can't access binary image '<name>'" and keeps image and name.
    void load (const juce::String& resource_name);

    juce::Image image;
    juce::String name;
};

// Invalid image when missing (after the error line).
juce::Image load_binary_image (const juce::String& name);
// Empty when missing ("Can't access binary svg '<name>'") or not parseable.
std::shared_ptr<juce::Drawable> load_binary_svg (const juce::String& name);

} // namespace vlmk
