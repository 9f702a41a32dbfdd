#pragma once
// The built Tolvar.vst3 as a host sees it: its description, a new instance
// of it, its factory presets and host blobs made from them.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vlmk::test {

inline juce::File bundle() { return juce::File (TOLVAR_VST3_PATH); }

struct Loaded
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// The bundle's description; an empty one when the bundle lists none.
inline juce::PluginDescription describe_bundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}

inline std::unique_ptr<juce::AudioPluginInstance> create_instance (const juce::PluginDescription& description,
                                                                   double rate = 48000.0, int block = 512)
{
    juce::VST3PluginFormat format;
    juce::String error;
    return format.createInstanceFromDescription (description, rate, block, error);
}

inline Loaded load_plugin (double rate = 48000.0, int block = 512)
{
    Loaded result;
    result.description = describe_bundle();
    if (result.description.name.isNotEmpty())
        result.instance = create_instance (result.description, rate, block);
    return result;
}

// The host blob that hands component_state to the plug-in's setState.
inline juce::MemoryBlock host_blob_with_component_state (const juce::MemoryBlock& component_state)
{
    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (component_state.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (head, blob);
    return blob;
}

// A factory preset that travels in the bundle, as the host blob of a project
// that holds it (a preset file is the plug-in's own state stream); empty
// when the file is missing.
inline juce::MemoryBlock host_blob_of_factory_preset (const juce::String& name)
{
    juce::MemoryBlock data;
    const auto file = bundle().getChildFile ("Contents/Resources/FACTORY").getChildFile (name + ".tolvar");
    if (! file.loadFileAsData (data) || data.isEmpty())
        return {};
    return host_blob_with_component_state (data);
}

} // namespace vlmk::test
