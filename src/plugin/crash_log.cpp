/*
 * Records an unhandled exception in a text file and in the log on Windows, then passes it on to
 * the filter that was registered before. All instances share one registration, counted under a
 * mutex: the first instance registers the filter and the last one to go puts the old one back.
 */
#include "plugin/crash_log.h"

#include "core/logging.h"
#include "core/user_folders.h"

#include <atomic>
#include <mutex>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace vlmk {

juce::String crash_log_file_name (juce::Time time)
{
    // Windows allows no colon in a file name.
    return "crashlog_" + time.toString (true, true, true, true).replaceCharacter (':', '-') + ".txt";
}

juce::File write_crash_log_file (const juce::File& folder, juce::Time time, const juce::String& exception_text,
                                 const juce::String& stack_text)
{
    folder.createDirectory();
    const auto file = folder.getChildFile (crash_log_file_name (time));
    file.appendText ("Sarn crashed: " + exception_text + "\r\n");
    file.appendText (stack_text);
    return file;
}

void write_crash_log (void* exception_info)
{
    juce::String exception_text = "Exception 0x";
   #if JUCE_WINDOWS
    // Without an exception record the text stays a bare "Exception 0x". The code is unsigned, so
    // widening it adds no sign bits: an access violation reads "c0000005".
    if (auto* info = static_cast<EXCEPTION_POINTERS*> (exception_info); info != nullptr && info->ExceptionRecord != nullptr)
        exception_text << juce::String::toHexString ((juce::int64) info->ExceptionRecord->ExceptionCode);
   #else
    juce::ignoreUnused (exception_info);
   #endif
    const auto stack = juce::SystemStats::getStackBacktrace();
    write_crash_log_file (get_user_product_folder().getChildFile ("crashlogs"), juce::Time::getCurrentTime(),
                          exception_text, stack);
    log_static (stack);
}

namespace {

std::mutex install_mutex;
int install_count = 0;
// Atomic because is_installed reads it without taking install_mutex.
std::atomic<bool> installed { false };

#if JUCE_WINDOWS
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

LONG WINAPI product_filter (EXCEPTION_POINTERS* info)
{
    write_crash_log (info);
    return previous_filter != nullptr ? previous_filter (info) : EXCEPTION_CONTINUE_SEARCH;
}
#endif

} // namespace

CrashHandlerInstall::CrashHandlerInstall()
{
    const std::lock_guard<std::mutex> lock (install_mutex);
    // Registers only on the step from 0 to 1. A second registration would get product_filter back
    // as the previous filter, which would then call itself without end.
    if (install_count++ > 0)
        return;
   #if JUCE_WINDOWS
    previous_filter = SetUnhandledExceptionFilter (product_filter);
    installed = true;
   #endif
}

CrashHandlerInstall::~CrashHandlerInstall()
{
    const std::lock_guard<std::mutex> lock (install_mutex);
    if (--install_count > 0)
        return;
   #if JUCE_WINDOWS
    SetUnhandledExceptionFilter (previous_filter);
    previous_filter = nullptr;
   #endif
    installed = false;
}

bool CrashHandlerInstall::is_installed()
{
    return installed.load();
}

} // namespace vlmk
