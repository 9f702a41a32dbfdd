/*
 * Writes time-stamped lines for the plugin instances of a process through one shared file logger.
 * PluginLogger::instance() builds that logger on first use, and its constructor writes a header
 * about the system and host. Logging objects and the static functions only look the logger up
 * under the shared lock, so their lines are dropped while none exists. Creation and deletion hold
 * the lock exclusively, which keeps a logger alive until those writers have finished.
 */
#include "core/logging.h"

#include "core/product.h"
#include "core/simd_self_test.h"
#include "core/user_folders.h"
#include "platform/system_info.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace vlmk {

namespace {

const char* const error_banner = " ####################################################";

// The logger of the process. Writers hold the shared lock while they use it;
// creation and destruction take it exclusively. The lock is never destroyed
// so that late static destructors may still log (they find no logger).
std::atomic<PluginLogger*> current_logger { nullptr };

// The mutex is not recursive: code running under it, such as the logger's constructor and
// destructor, must not call log_static or a Logging method, or it would block on itself.
std::shared_mutex& lifetime_lock()
{
    static auto* lock = new std::shared_mutex();
    return *lock;
}

// Deletes the logger when the module unloads. It is made after the first
// logger, so it goes before the statics that logger's construction created.
struct UnloadGuard
{
    ~UnloadGuard()
    {
        std::unique_lock<std::shared_mutex> lock (lifetime_lock());
        delete current_logger.exchange (nullptr);
    }
};

void write_static_line (const juce::String& text)
{
    std::shared_lock<std::shared_mutex> lock (lifetime_lock());
    if (auto* logger = current_logger.load())
        logger->log_static_line (text);
}

} // namespace

//==============================================================================
juce::String log_time_stamp (juce::Time time)
{
    return time.toString (true, true, true, true) + "." + zero_padded (time.getMilliseconds(), 3);
}

juce::String PluginLogger::make_host_tag (const juce::String& description)
{
    // The cast prints a negative hash as its unsigned bit pattern: -1 gives FFFFFFFF. Small hashes
    // give fewer than eight digits.
    return juce::String::toHexString (static_cast<juce::uint32> (description.hashCode())).toUpperCase();
}

PluginLogger& PluginLogger::instance()
{
    if (auto* logger = current_logger.load())
        return *logger;

    std::unique_lock<std::shared_mutex> lock (lifetime_lock());
    // Another thread may have built the logger while this one waited for the lock, so the check is
    // repeated.
    if (auto* logger = current_logger.load())
        return *logger;

    auto* logger = new PluginLogger();
    // Published only once fully constructed, because the first check above reads the pointer
    // without the lock.
    current_logger = logger;
    static UnloadGuard unload_guard;
    return *logger;
}

void PluginLogger::reset_for_tests()
{
    std::unique_lock<std::shared_mutex> lock (lifetime_lock());
    delete current_logger.exchange (nullptr);
}

PluginLogger::PluginLogger()
{
    const juce::String welcome = juce::String ("Logfile for the audio plugin ") + product_name + " by " + maker_web_address;
    // The 100000 bytes limit what is kept of an existing log when it is opened; the file can grow
    // past that during the run.
    file_logger = std::make_unique<juce::FileLogger> (get_log_file(), welcome, 100000);
    write_header();
}

PluginLogger::~PluginLogger()
{
    // Must come before the reset, since log() drops text once file_logger is null.
    log ("Detach from " + host_description, -1);
    file_logger.reset();
}

juce::File PluginLogger::get_log_file() const
{
    return get_user_root_folder().getChildFile (log_file_name);
}

void PluginLogger::write_header()
{
    const juce::String description = juce::PluginHostType().getHostDescription();
    const juce::String tag = make_host_tag (description);

    log ("Juce   : " + juce::SystemStats::getJUCEVersion(), -1);
    log (juce::String ("Version: ") + product_name + " " + product_version, -1);
   #if JUCE_DEBUG
    log ("Build  : Debug", -1);
   #else
    log ("Build  : Release", -1);
   #endif
    log ("System : " + SystemInfo::os_name() + " " + SystemInfo::os_kind() + " with "
             + juce::String (SystemInfo::logical_cpus()) + " cores running at "
             + juce::String (SystemInfo::cpu_speed_mhz()) + " Mhz",
         -1);
    log ("CPU    : " + SystemInfo::cpu_model() + " " + SystemInfo::cpu_vendor(), -1);
    log ("Memory : " + juce::String (SystemInfo::memory_megabytes()) + " Megabyte", -1);
    log ("SIMD   : " + simd_variant_report(), -1);
    log ("SIMD   : " + cpu_simd_report(), -1);
    log ("SIMD   : " + cpu_compatibility_report(), -1);
    log ("Host   : " + description + " referred to as " + tag, -1);

    // Set last, so the header lines above still show the tag's starting value; the Host line ties
    // the new tag to the full description.
    host_description = description;
    host_tag = tag;
}

void PluginLogger::log (const juce::String& text, int instance) const
{
    if (file_logger == nullptr)
        return;

    juce::String line = log_time_stamp (juce::Time::getCurrentTime());
    line << " [" << host_tag << "] ";
    // An instance of -1 leaves the number out, while 3 puts "(3) " before the text.
    if (instance != -1)
        line << "(" << instance << ") ";
    line << text;
    file_logger->logMessage (line);
}

void PluginLogger::log_static_line (const juce::String& text) const
{
    if (file_logger == nullptr)
        return;
    file_logger->logMessage (log_time_stamp (juce::Time::getCurrentTime()) + " [ STATIC ] (-) " + text);
}

void PluginLogger::log_error (const juce::String& text, int instance) const
{
    log ("ERROR - " + text + error_banner, instance);
}

int PluginLogger::open_instance()
{
    const int now_open = ++open_count;
    // This counter does not go down on close, so numbers are not reused: counting from zero, after
    // two loads and one close the next load gets number 3 with 2 open.
    const int number = ++instance_counter;
    log ("Load instance (" + juce::String (number) + ") ... now " + juce::String (now_open)
             + " plugin(s) open in " + host_description,
         -1);
    return number;
}

void PluginLogger::close_instance (int instance)
{
    // The count drops after the line is written, hence the minus one: with 2 open it reports 1.
    log ("Close instance ... now " + juce::String (open_count.load() - 1) + " plugin(s) open in " + host_description,
         instance);
    --open_count;
}

//==============================================================================
void log_static (juce::String text)
{
    write_static_line (text);
}

void log_static_error (juce::String text)
{
    write_static_line ("ERROR: " + text + error_banner);
}

//==============================================================================
Logging::Logging (int instance_number_) : instance_number (instance_number_), owns_instance (false) {}

// A copy logs under the same number but does not own it, so destroying the copy leaves the
// instance open.
Logging::Logging (const Logging& other) : instance_number (other.instance_number), owns_instance (false) {}

Logging& Logging::operator= (const Logging& other)
{
    // An owner keeps its number, because its destructor closes the instance under that number.
    if (this != &other && ! owns_instance)
        instance_number = other.instance_number;
    return *this;
}

Logging::~Logging()
{
    if (! owns_instance)
        return;
    std::shared_lock<std::shared_mutex> lock (lifetime_lock());
    // Looking the logger up instead of calling instance() keeps a late destructor from creating a
    // new one; the close is then skipped.
    if (auto* logger = current_logger.load())
        logger->close_instance (instance_number);
}

void Logging::log (const juce::String& text) const
{
    std::shared_lock<std::shared_mutex> lock (lifetime_lock());
    if (auto* logger = current_logger.load())
        logger->log (text, instance_number);
}

void Logging::log_error (juce::String text) const
{
    std::shared_lock<std::shared_mutex> lock (lifetime_lock());
    if (auto* logger = current_logger.load())
        logger->log_error (text, instance_number);
}

} // namespace vlmk
