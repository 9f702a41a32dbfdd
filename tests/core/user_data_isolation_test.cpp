// A test process keeps its hands off the user's own data: every file the
// product writes for the user lands in the process's temporary folder.
#include "isolated_user_data.h"

#include "core/product.h"
#include "core/user_folders.h"
#include "params/settings_store.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

namespace vlmk {
namespace {

// Asks the product's own path functions where they would write and compares the answers with the
// folder the test process was given.
TEST (UserDataIsolation, TheProductsFilesLieInTheTestsTemporaryFolder)
{
    const juce::File temp (juce::String (test::IsolatedUserData::folder()));
    ASSERT_TRUE (temp.isDirectory());
    const juce::File real_home (juce::String (test::IsolatedUserData::original_home()));

    struct Case
    {
        const char* what;
        juce::File file;
    };
    // The last two cases cover code that goes by the home folder rather than the product's
    // functions; JUCE expands the leading tilde to that same home.
    const Case cases[] = {
        { "product folder", get_user_product_folder() },
        { "log file", get_user_root_folder().getChildFile (log_file_name) },
        { "usage counts", get_use_stats_file() },
        { "settings", make_settings_file_options().getDefaultFile() },
        { "shared folder", get_shared_product_folder() },
        { "home", juce::File::getSpecialLocation (juce::File::userHomeDirectory) },
        { "framework settings", juce::File ("~/.config") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (c.file.isAChildOf (temp)) << c.file.getFullPathName();
        // The second check needs a known original home. It is also skipped when that home lies
        // inside the temporary folder, because a correctly placed file could then be below both.
        if (real_home.getFullPathName().isNotEmpty() && ! real_home.isAChildOf (temp))
        {
            EXPECT_FALSE (c.file.isAChildOf (real_home)) << c.file.getFullPathName();
        }
    }
}

} // namespace
} // namespace vlmk
