// Upper-casing that does not depend on the process locale: the same result
// in "C" (a process started without LANG) as in a Unicode locale, and for
// every character the C library's own mapping in a Unicode locale.
#include "core/text_case.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/file_utils.h"

#if JUCE_LINUX
 #include <locale.h>
 #include <wctype.h>
#endif

namespace vlmk {
namespace {

juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

TEST (TextCase, UpperCasesAlikeInEveryLocale)
{
    struct Case
    {
        juce::String in, out;
    };
    const Case cases[] = {
        { utf8 ("Gef\xc3\xbchl \xe9\x9b\xaa"), utf8 ("GEF\xc3\x9cHL \xe9\x9b\xaa") },     // ü, and a CJK letter kept
        { utf8 ("stra\xc3\x9f" "e"), utf8 ("STRA\xc3\x9f" "E") },                       // ß has no one-letter capital
        { utf8 ("\xc3\xbf\xc4\x81\xc4\x83"), utf8 ("\xc5\xb8\xc4\x80\xc4\x82") },       // ÿ ā ă
        { utf8 ("\xcf\x89\xd0\xb6\xd1\x90"), utf8 ("\xce\xa9\xd0\x96\xd0\x80") },       // ω ж ѐ
        { utf8 ("\xc7\x86\xd5\xa1"), utf8 ("\xc7\x84\xd4\xb1") },                       // ǆ, Armenian ա
        { utf8 ("\xf0\x90\x90\xa8"), utf8 ("\xf0\x90\x90\x80") },                       // Deseret, outside the first plane
        { "PAD 1.5 +-_", "PAD 1.5 +-_" },
        { "", "" },
    };
    const std::string before = std::setlocale (LC_ALL, nullptr);
    const ScopeGuard restore ([before] { std::setlocale (LC_ALL, before.c_str()); });
    for (const char* locale : { "C", "C.UTF-8" })
    {
        if (std::setlocale (LC_ALL, locale) == nullptr)
            continue;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (locale) + " " + c.in);
            EXPECT_EQ (upper_case (c.in), c.out);
            EXPECT_TRUE (equal_ignoring_case (c.in, c.out));
        }
    }

    struct Pair
    {
        juce::String a, b;
        bool equal;
    };
    const Pair pairs[] = {
        { utf8 ("Gef\xc3\xbchl"), utf8 ("GEF\xc3\x9cHL"), true },
        { utf8 ("Gef\xc3\xbchl"), utf8 ("Gef\xc3\xbchle"), false },
        { "a", "", false },
        { "", "", true },
        { "PAD", "PAT", false },
    };
    for (const auto& p : pairs)
    {
        EXPECT_EQ (equal_ignoring_case (p.a, p.b), p.equal) << p.a << " " << p.b;
        EXPECT_EQ (equal_ignoring_case (p.b, p.a), p.equal) << p.b << " " << p.a;
    }
}

TEST (TextCase, MapsEveryCharacterAsTheCLibraryDoesInAUnicodeLocale)
{
#if JUCE_LINUX
    const auto unicode = newlocale (LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t> (nullptr));
    if (unicode == static_cast<locale_t> (nullptr))
        GTEST_SKIP() << "no C.UTF-8 locale";
    int differences = 0;
    for (juce::juce_wchar c = 1; c < 0x20000; ++c)
    {
        if (c >= 0xd800 && c < 0xe000)
            continue;
        const auto expected = static_cast<juce::juce_wchar> (towupper_l (static_cast<wint_t> (c), unicode));
        if (upper_case_char (c) != expected && ++differences <= 5)
            ADD_FAILURE() << std::hex << "U+" << static_cast<int> (c) << ": " << static_cast<int> (upper_case_char (c))
                          << " instead of " << static_cast<int> (expected);
    }
    freelocale (unicode);
    EXPECT_EQ (differences, 0);
#else
    GTEST_SKIP() << "needs the C library's Unicode locale";
#endif
}

} // namespace
} // namespace vlmk
