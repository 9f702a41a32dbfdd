/*
 * Finds embedded bytes by name and decodes them into text, images or drawables. All loaders go
 * through find_embedded_resource and test its data pointer before reading.
 */
#include "ui/framework/binary_resources.h"

#include "BinaryData.h"

namespace vlmk {

EmbeddedResource find_embedded_resource (const char* name)
{
    EmbeddedResource resource;
    if (name == nullptr || *name == 0)
        return resource;
    int size = 0;
    resource.data = BinaryData::getNamedResource (name, size);
    resource.size = resource.data != nullptr ? size : 0;
    return resource;
}

juce::String embedded_text (const char* name)
{
    const auto resource = find_embedded_resource (name);
    if (resource.data == nullptr)
        return {};
    return juce::String::fromUTF8 (resource.data, resource.size);
}

void BinaryImageRef::load (const juce::String& resource_name)
{
    // A fresh reference has an empty name, so loading an empty name returns here without an error
    // line.
    if (resource_name == name)
        return;
    const auto resource = find_embedded_resource (resource_name.toRawUTF8());
    if (resource.data == nullptr)
    {
        log_static_error ("Can't access binary image '" + resource_name + "'");
        return;
    }
    // The false makes the stream read the embedded bytes in place instead of copying them.
    juce::MemoryInputStream in (resource.data, static_cast<size_t> (resource.size), false);
    image = juce::ImageFileFormat::loadFrom (in);
    // Set once the resource is found, even if its bytes do not decode; the image is then invalid
    // and the same name is not tried again.
    name = resource_name;
}

juce::Image load_binary_image (const juce::String& name)
{
    BinaryImageRef ref;
    ref.load (name);
    return ref.image;
}

std::shared_ptr<juce::Drawable> load_binary_svg (const juce::String& name)
{
    const auto resource = find_embedded_resource (name.toRawUTF8());
    if (resource.data == nullptr)
    {
        log_static_error ("Can't access binary svg '" + name + "'");
        return {};
    }
    auto svg = juce::XmlDocument::parse (juce::String::fromUTF8 (resource.data, resource.size));
    if (svg == nullptr)
        return {};
    return std::shared_ptr<juce::Drawable> (juce::Drawable::createFromSVG (*svg).release());
}

} // namespace vlmk
