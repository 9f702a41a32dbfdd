#pragma once
// Moves a test process's per-user data and settings folders into a temporary
// folder for the life of the object, through the environment the platform
// reads (XDG_DATA_HOME, XDG_CONFIG_HOME, HOME). Used once, by the test main, before
// the framework starts.
#include <string>

namespace vlmk::test {

class IsolatedUserData
{
public:
    IsolatedUserData();
    ~IsolatedUserData();

    IsolatedUserData (const IsolatedUserData&) = delete;
    IsolatedUserData& operator= (const IsolatedUserData&) = delete;

    // The temporary folder, or empty when none could be made.
    static const std::string& folder();
    // The values the process started with ("" where unset).
    static const std::string& original_data_home();
    static const std::string& original_config_home();
    static const std::string& original_home();
};

} // namespace vlmk::test
