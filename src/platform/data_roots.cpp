#include "platform/data_roots.h"

#include <mutex>
#include <optional>

namespace vlmk {

namespace {

struct Override
{
    juce::File user, shared, home;
};

std::mutex& override_mutex()
{
    static std::mutex m;
    return m;
}

std::optional<Override>& current_override()
{
    static std::optional<Override> o;
    return o;
}

juce::File platform_user_base()
{
    return DataRoots::user_base_for (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}),
                                     juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

juce::File platform_shared_base()
{
    return DataRoots::shared_base_for ({ juce::File ("/usr/local/share"), juce::File ("/usr/share") },
                                       platform_user_base());
}

} // namespace

juce::File DataRoots::user_base_for (const juce::String& xdg_data_home, const juce::File& home)
{
    // Only a path from the root counts: the framework would also take "~..."
    // as absolute, which the XDG rules do not.
    if (xdg_data_home.startsWithChar ('/'))
        return juce::File (xdg_data_home);
    return home.getChildFile (".local").getChildFile ("share");
}

juce::File DataRoots::shared_base_for (const juce::Array<juce::File>& system_bases, const juce::File& user_base)
{
    for (const auto& base : system_bases)
        if (base.getChildFile ("Velmarok").getChildFile ("Tolvar").isDirectory())
            return base;
    return user_base;
}

juce::File DataRoots::user_base()
{
    {
        std::lock_guard<std::mutex> lock (override_mutex());
        if (auto& o = current_override())
            return o->user;
    }
    return platform_user_base();
}

juce::File DataRoots::shared_base()
{
    {
        std::lock_guard<std::mutex> lock (override_mutex());
        if (auto& o = current_override())
            return o->shared;
    }
    return platform_shared_base();
}

juce::File DataRoots::home()
{
    {
        std::lock_guard<std::mutex> lock (override_mutex());
        if (auto& o = current_override())
            return o->home;
    }
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void DataRoots::set_override (const juce::File& user, const juce::File& shared, const juce::File& home_folder)
{
    std::lock_guard<std::mutex> lock (override_mutex());
    current_override() = Override { user, shared, home_folder };
}

void DataRoots::clear_override()
{
    std::lock_guard<std::mutex> lock (override_mutex());
    current_override().reset();
}

} // namespace vlmk
