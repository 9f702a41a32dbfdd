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
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local").getChildFile ("share");
}

juce::File platform_shared_base()
{
    for (const char* candidate : { "/usr/local/share", "/usr/share" })
    {
        const juce::File base (candidate);
        if (base.getChildFile ("Velmarok").getChildFile ("Tolvar").isDirectory())
            return base;
    }
    return platform_user_base();
}

} // namespace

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
