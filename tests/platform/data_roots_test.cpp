/*
 * Checks how DataRoots picks its base folders, first from values passed in and then from the
 * process environment. The first two tests hand over the candidate folders themselves, so they can
 * build each situation under the fixture's temporary folder. The last one changes HOME and
 * XDG_DATA_HOME for real, then lays an override on top. Both are state of the whole process, so
 * scoped objects undo each change in reverse order.
 */
#include "platform/data_roots.h"

#include "core/user_folders.h"
#include "temp_data_roots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vlmk {
namespace {

// Sets an environment variable for the life of the object, then puts back
// what was there.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* name_, const std::optional<std::string>& value) : name (name_)
    {
        // Copied before the change below, since setenv may invalidate the pointer getenv returned.
        // A variable that was not set leaves previous empty, which differs from one set to an
        // empty string.
        if (const char* old = std::getenv (name))
            previous = old;
        if (value)
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name;
    std::optional<std::string> previous;
};

class DataRootsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = test::make_temp_folder ("data_roots_test_");
        // An override still in force would hide the environment that the last test sets.
        DataRoots::clear_override();
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};

} // namespace

TEST_F (DataRootsTest, UserBaseIsAnAbsoluteXdgDataHomeElseTheHomeShareFolder)
{
    const auto home = folder.getChildFile ("home");
    const auto fallback = home.getChildFile (".local").getChildFile ("share");
    struct Case
    {
        juce::String xdg;
        juce::File expected;
    };
    // Results are compared as files, so a trailing slash in the variable must not yield a
    // different folder. Everything that does not start at the root falls back.
    const Case cases[] = {
        { folder.getChildFile ("xdg").getFullPathName(), folder.getChildFile ("xdg") },
        { folder.getChildFile ("xdg").getFullPathName() + "/", folder.getChildFile ("xdg") },
        { "/", juce::File ("/") },
        { "", fallback },
        { "relative/data", fallback },
        { "./data", fallback },
        { "~/data", fallback },   // no shell expansion: not a path from the root
        { "~", fallback },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DataRoots::user_base_for (c.xdg, home), c.expected) << c.xdg;
}

TEST_F (DataRootsTest, SharedBaseIsTheFirstSystemBaseWithAnInstallElseTheUserBase)
{
    const auto user = folder.getChildFile ("user");
    const auto local = folder.getChildFile ("usr_local_share");
    const auto system = folder.getChildFile ("usr_share");
    const juce::Array<juce::File> bases { local, system };

    // Neither system base exists yet, nor does the user folder: the fallback is returned without
    // having to be there.
    EXPECT_EQ (DataRoots::shared_base_for (bases, user), user);

    // A maker folder alone, or "Tolvar" as a file, is not an install.
    ASSERT_TRUE (local.getChildFile ("Velmarok").createDirectory());
    ASSERT_TRUE (system.getChildFile ("Velmarok").getChildFile ("Tolvar").create());
    EXPECT_EQ (DataRoots::shared_base_for (bases, user), user);

    // The file has to go first, because a folder cannot be created where a file has the same path.
    ASSERT_TRUE (system.getChildFile ("Velmarok").getChildFile ("Tolvar").deleteFile());
    ASSERT_TRUE (system.getChildFile ("Velmarok").getChildFile ("Tolvar").createDirectory());
    EXPECT_EQ (DataRoots::shared_base_for (bases, user), system);

    // Both bases now hold an install, so their order in the list decides: local comes before
    // system.
    ASSERT_TRUE (local.getChildFile ("Velmarok").getChildFile ("Tolvar").createDirectory());
    EXPECT_EQ (DataRoots::shared_base_for (bases, user), local);
}

TEST_F (DataRootsTest, TheProcessEnvironmentChoosesTheFolders)
{
    const auto home = folder.getChildFile ("home");
    const auto xdg = folder.getChildFile ("xdg");
    const ScopedEnvironment home_variable ("HOME", home.getFullPathName().toStdString());
    // The real system folders cannot be redirected from here. On a machine with an install in one
    // of them the shared base is not xdg, so that check is skipped.
    const bool system_install = juce::File ("/usr/local/share/Velmarok/Tolvar").isDirectory()
                                || juce::File ("/usr/share/Velmarok/Tolvar").isDirectory();
    {
        const ScopedEnvironment data_home ("XDG_DATA_HOME", xdg.getFullPathName().toStdString());
        EXPECT_EQ (DataRoots::user_base(), xdg);
        EXPECT_EQ (get_user_root_folder(), xdg.getChildFile ("Velmarok"));
        if (! system_install)
        {
            EXPECT_EQ (DataRoots::shared_base(), xdg);
        }
        EXPECT_EQ (DataRoots::home(), home);
    }
    // The empty optional unsets the variable, so a relative value and a missing one must give the
    // same fallback.
    for (const std::optional<std::string>& value : { std::optional<std::string> ("relative"), std::optional<std::string>() })
    {
        const ScopedEnvironment data_home ("XDG_DATA_HOME", value);
        EXPECT_EQ (DataRoots::user_base(), home.getChildFile (".local/share")) << value.value_or ("(unset)");
    }

    // An override wins over the environment until it is cleared.
    {
        test::TempDataRoots roots;
        EXPECT_EQ (DataRoots::user_base(), roots.user());
        EXPECT_EQ (DataRoots::shared_base(), roots.shared());
        EXPECT_EQ (DataRoots::home(), roots.home());
    }
    EXPECT_EQ (DataRoots::home(), home);
}

} // namespace vlmk
