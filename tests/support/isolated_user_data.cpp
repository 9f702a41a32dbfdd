/*
 * Records the process's XDG_DATA_HOME, XDG_CONFIG_HOME and HOME, then points all three at folders
 * inside a fresh temporary one, which the destructor deletes. The saved values and the path live
 * in function-local statics rather than in the object, so the static accessors need no instance;
 * before the constructor has run they return empty strings.
 */
#include "isolated_user_data.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vlmk::test {

namespace {

std::string& folder_path()
{
    static std::string s;
    return s;
}

std::string& data_home()
{
    static std::string s;
    return s;
}

std::string& config_home()
{
    static std::string s;
    return s;
}

std::string& home_folder()
{
    static std::string s;
    return s;
}

std::string env_or_empty (const char* name)
{
    const char* value = std::getenv (name);
    // getenv returns null for an unset variable, which std::string cannot be built from.
    return value != nullptr ? std::string (value) : std::string();
}

} // namespace

IsolatedUserData::IsolatedUserData()
{
    // Must come before the setenv calls below, which overwrite these values.
    data_home() = env_or_empty ("XDG_DATA_HOME");
    config_home() = env_or_empty ("XDG_CONFIG_HOME");
    home_folder() = env_or_empty ("HOME");

    std::error_code error;
    auto base = std::filesystem::temp_directory_path (error);
    if (error)
        base = "/tmp";
    // mkdtemp replaces the six X characters in place, so afterwards pattern holds the real path.
    std::string pattern = (base / "tolvar_tests_XXXXXX").string();
    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::fprintf (stderr, "could not make a temporary folder for the tests' user data\n");
        // Going on would let the tests write into the user's real folders.
        std::abort();
    }
    folder_path() = pattern;
    const auto data = std::filesystem::path (pattern) / "data";
    const auto config = std::filesystem::path (pattern) / "config";
    const auto home = std::filesystem::path (pattern) / "home";
    for (const auto& folder : { data, config, home })
        std::filesystem::create_directories (folder, error);
    setenv ("XDG_DATA_HOME", data.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    // The framework writes some files below "~" whatever XDG says.
    setenv ("HOME", home.c_str(), 1);
}

IsolatedUserData::~IsolatedUserData()
{
    std::error_code error;
    std::filesystem::remove_all (folder_path(), error);
}

const std::string& IsolatedUserData::folder() { return folder_path(); }
const std::string& IsolatedUserData::original_data_home() { return data_home(); }
const std::string& IsolatedUserData::original_config_home() { return config_home(); }
const std::string& IsolatedUserData::original_home() { return home_folder(); }

} // namespace vlmk::test
