#include "temp_data_roots.h"

#include "isolated_user_data.h"
#include "platform/data_roots.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vlmk::test {

juce::File make_temp_folder (const juce::String& prefix)
{
    // Inside the process's own temporary folder where there is one, so that a
    // folder the caller leaves behind goes when the process ends.
    auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    if (! IsolatedUserData::folder().empty())
    {
        const auto own = juce::File (juce::String (IsolatedUserData::folder())).getChildFile ("tmp");
        if (own.createDirectory())
            temp = own;
    }
    juce::Random random;
    for (;;)
    {
        auto candidate = temp.getChildFile (prefix + juce::String ((int) getpid()) + "_"
                                            + juce::String::toHexString (random.nextInt64()));
        // mkdir fails when the folder exists, so two processes never share one.
        if (mkdir (candidate.getFullPathName().toRawUTF8(), 0700) == 0)
            return candidate;
    }
}

TempDataRoots::TempDataRoots()
    : folder (make_temp_folder ("tolvar_test_"))
{
    user().createDirectory();
    shared().createDirectory();
    home().createDirectory();
    DataRoots::set_override (user(), shared(), home());
}

TempDataRoots::~TempDataRoots()
{
    DataRoots::clear_override();
    folder.deleteRecursively();
}

OneDataRoot::OneDataRoot()
    : user (DataRoots::user_base()), shared (DataRoots::shared_base()), home (DataRoots::home())
{
    DataRoots::set_override (user, user, home);
}

OneDataRoot::~OneDataRoot()
{
    DataRoots::set_override (user, shared, home);
}

} // namespace vlmk::test
