#include <gtest/gtest.h>

#include "platform/ui_services.h"

using namespace vlmk;

TEST (UiServices, TheShellOpensOnlyWebLinks)
{
    // Refused schemes never reach the desktop, so this runs headless.
    for (const char* link : { "file:///etc/passwd", "javascript:alert(1)", "smb://host/share" })
        EXPECT_FALSE (ShellServices::standard().open_link (juce::URL (link))) << link;
    EXPECT_FALSE (ShellServices::standard().open_document (juce::File ("/nonexistent/tolvar/doc.pdf")));
}
