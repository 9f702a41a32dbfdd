#include "platform/system_info.h"

#include <thread>

namespace vlmk {

juce::String SystemInfo::os_name() { return juce::SystemStats::getOperatingSystemName(); }

juce::String SystemInfo::os_kind()
{
   #if JUCE_WINDOWS
    return "Windows (Desktop)";
   #elif JUCE_MAC
    return "macOS (Desktop)";
   #else
    return "Linux (Desktop)";
   #endif
}

int SystemInfo::logical_cpus() { return juce::SystemStats::getNumCpus(); }
int SystemInfo::cpu_speed_mhz() { return juce::SystemStats::getCpuSpeedInMegahertz(); }
juce::String SystemInfo::cpu_model() { return juce::SystemStats::getCpuModel().trim(); }
juce::String SystemInfo::cpu_vendor() { return juce::SystemStats::getCpuVendor(); }
int SystemInfo::memory_megabytes() { return juce::SystemStats::getMemorySizeInMegabytes(); }

juce::String user_name()
{
    return juce::SystemStats::getLogonName();
}

void spin_backoff()
{
    std::this_thread::yield();
}

bool same_path (const juce::String& a, const juce::String& b)
{
   #if JUCE_WINDOWS
    return a.equalsIgnoreCase (b);
   #else
    return a == b;
   #endif
}

} // namespace vlmk
