#include "temp_data_roots.h"

#include "platform/data_roots.h"

namespace vlmk::test {

TempDataRoots::TempDataRoots()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("tolvar_test_", "", false))
{
    folder.createDirectory();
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

} // namespace vlmk::test
