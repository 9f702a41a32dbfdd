// Creates instances of the built bundle as a host opening a project does:
// one after another on the host's own thread (not the plug-in's message
// thread), each created and prepared at 48 kHz with 512-sample blocks, none
// destroyed before the last is made, no editor open, in a fresh data root
// that holds only the factory presets the bundle brings. As in a host that
// scanned the plug-in before (in a process of its own), the module is not
// loaded until the first instance is made. Prints one line per instance:
//
//     instance <n> <milliseconds> <resident MB it added>
//
//     tolvar_bundle_instances [count]        (16 by default)
//     tolvar_bundle_instances --describe     prints the scanned description (XML)
//
// The exit status is 0 when every instance was made.
#include "bundle.h"
#include "isolated_user_data.h"
#include "resident_memory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The bundle's description, scanned by a process of its own.
juce::PluginDescription scan_in_another_process()
{
    juce::ChildProcess scanner;
    juce::PluginDescription description;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    if (scanner.start (juce::StringArray { self, "--describe" }, juce::ChildProcess::wantStdOut))
        if (const auto xml = juce::parseXML (scanner.readAllProcessOutput()))
            description.loadFromXml (*xml);
    return description;
}

} // namespace

int main (int argc, char** argv)
{
    const vlmk::test::IsolatedUserData fresh_data_root;
    const juce::String first_argument = argc > 1 ? argv[1] : "";
    const juce::ScopedJuceInitialiser_GUI juce_init;

    if (first_argument == "--describe")
    {
        const auto description = vlmk::test::describe_bundle();
        std::printf ("%s\n", description.createXml()->toString().toRawUTF8());
        return description.name.isEmpty() ? 1 : 0;
    }

    const int count = first_argument.isNotEmpty() ? juce::jmax (1, first_argument.getIntValue()) : 16;
    const auto description = scan_in_another_process();
    if (description.name.isEmpty())
    {
        std::fprintf (stderr, "no plug-in found in %s\n", vlmk::test::bundle().getFullPathName().toRawUTF8());
        return 1;
    }

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> project;
    for (int i = 0; i < count; ++i)
    {
        const double before = vlmk::test::resident_mb();
        const auto start = std::chrono::steady_clock::now();
        auto instance = vlmk::test::create_instance (description, 48000.0, 512);
        if (instance == nullptr)
        {
            std::fprintf (stderr, "instance %d could not be created\n", i + 1);
            return 1;
        }
        instance->enableAllBuses();
        instance->prepareToPlay (48000.0, 512);
        const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        std::printf ("instance %d %.2f %.2f\n", i + 1, ms, vlmk::test::resident_mb() - before);
        std::fflush (stdout);
        project.push_back (std::move (instance));
    }
    project.clear();
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
