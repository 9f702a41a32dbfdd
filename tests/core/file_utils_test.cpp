/*
 * Exercises the file helpers against real folders on disk: unique names, neighbour files, folder
 * and file listings, ending filters and legal file names. Tests that touch the disk share a
 * fixture that builds a temporary root before each test and deletes it afterwards, so none sees
 * another's files. They create files and folders below that root, call a helper and compare names
 * or paths. The plain tests at the end work on text alone, apart from a lookup of the temp folder,
 * and also cover ScopeGuard.
 */
#include "temp_data_roots.h"
#include <gtest/gtest.h>

#include "core/file_utils.h"

using namespace vlmk;

namespace {

class FileUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = test::make_temp_folder ("file_utils_test_");
        // A fatal failure in SetUp keeps gtest from running the test body, so no test works on a
        // root that does not exist.
        ASSERT_TRUE (root.isDirectory());
    }
    void TearDown() override { root.deleteRecursively(); }

    juce::File make (const juce::String& relative)
    {
        auto f = root.getChildFile (relative);
        // Parent folders are created first, so a nested path such as "Sub/X 5.tolvar" needs no
        // separate setup.
        f.getParentDirectory().createDirectory();
        EXPECT_TRUE (f.replaceWithText ("x"));
        return f;
    }

    juce::File folder (const juce::String& relative)
    {
        auto f = root.getChildFile (relative);
        EXPECT_TRUE (f.createDirectory());
        return f;
    }

    // Reduces files to their bare names, which lets expected lists leave out the temporary root
    // and any sub-folder.
    static juce::StringArray names (const juce::Array<juce::File>& files)
    {
        juce::StringArray out;
        for (auto& f : files)
            out.add (f.getFileName());
        return out;
    }

    juce::File root;
};

} // namespace

TEST_F (FileUtilsTest, MakeUniqueNameNumbersFromTrailingNumber)
{
    struct Case { juce::StringArray existing; const char* name; const char* expected; };
    // A name without a trailing number starts at 2, while one that has a number starts at that
    // number and keeps it if free. The number is read as an int and written back without leading
    // zeros: a taken "Take007.wav" is tried as 7, and "Take7.wav" is free. With "Take7.wav" taken
    // as well as asked for through "Take007.wav", the count moves on to 8.
    const Case cases[] = {
        { {}, "Bass.wav", "Bass 2.wav" },               // even when the file itself does not exist
        { { "Bass.wav", "Bass 2.wav" }, "Bass.wav", "Bass 3.wav" },
        { {}, "Bass 2.wav", "Bass 2.wav" },
        { { "Bass 2.wav" }, "Bass 2.wav", "Bass 3.wav" },
        { { "Take007.wav" }, "Take007.wav", "Take7.wav" },
        { { "Take7.wav" }, "Take007.wav", "Take8.wav" },
        { { "123.wav" }, "123.wav", "124.wav" },
        { { "Notes" }, "Notes", "Notes 2" },
        { {}, "Pad 99999999999.wav", "Pad 99999999999 2.wav" },  // does not fit an int: text
        { {}, "Pad 2147483647.wav", "Pad 2147483647.wav" },
        { {}, "~home.wav", "~home 2.wav" },
    };
    for (auto& c : cases)
    {
        // Each case gets an empty folder of its own, so names created for earlier rows do not
        // count as taken.
        const auto dir = root.getNonexistentChildFile ("case", "");
        ASSERT_TRUE (dir.createDirectory());
        for (auto& e : c.existing)
            ASSERT_TRUE (dir.getChildFile (e).replaceWithText ("x"));

        // The path is joined as text because getChildFile treats a leading tilde as the start of
        // an absolute path, which would take "~home.wav" out of the case folder.
        const auto result = make_unique_name (juce::File (dir.getFullPathName() + "/" + c.name));
        EXPECT_EQ (result.getParentDirectory(), dir) << c.name;
        EXPECT_EQ (result.getFileName(), juce::String (c.expected)) << c.name;
        EXPECT_FALSE (result.exists()) << c.name;
    }
}

TEST_F (FileUtilsTest, MakeUniqueNameSkipsFolders)
{
    // A folder takes up a name just as a file does, so 2 is skipped although no such file exists.
    folder ("Bass 2.wav");
    EXPECT_EQ (make_unique_name (root.getChildFile ("Bass.wav")).getFileName(), "Bass 3.wav");
}

TEST_F (FileUtilsTest, MakeUniqueNameGivesUpAfterItsBound)
{
    for (const auto* taken : { "Pad.wav", "Pad 2.wav", "Pad 3.wav", "Pad 4.wav" })
        ASSERT_TRUE (root.getChildFile (taken).replaceWithText ("x"));
    // The bound counts tries, not the highest number. Three tries cover 2, 3 and 4, which are all
    // taken, so the result is an empty File; a fourth try reaches the free 5.
    EXPECT_EQ (make_unique_name (root.getChildFile ("Pad.wav"), 3).getFullPathName(), "") << "a failure, not a taken name";
    EXPECT_EQ (make_unique_name (root.getChildFile ("Pad.wav"), 4).getFileName(), "Pad 5.wav");
}

TEST_F (FileUtilsTest, RelativePathIsFirstFolderBelowRoot)
{
    struct Case { juce::File file; const char* expected; };
    // Only the first component below the root is returned, so "Pack/Sub/deep.tolvar" gives "Pack".
    // A file directly in the root, the root itself and a file outside it all give empty text.
    const Case cases[] = {
        { root.getChildFile ("direct.tolvar"), "" },
        { root.getChildFile ("Pack/Sub/deep.tolvar"), "Pack" },
        { root.getChildFile ("Pack/x.tolvar"), "Pack" },
        { root, "" },
        { root.getParentDirectory().getChildFile ("elsewhere/x.tolvar"), "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (get_relative_path (root, c.file), juce::String (c.expected)) << c.file.getFullPathName();
}

TEST_F (FileUtilsTest, NeighbourFilesWrapInPatchNameOrder)
{
    // Numbers in names compare by value, giving 1, 2, 10, where plain text order would put "a10"
    // before "a2". The upper-case ending still matches the pattern, and the hidden file must not
    // turn up when the steps wrap round.
    const auto a1 = make ("a1.wav");
    const auto a2 = make ("a2.WAV");
    const auto a10 = make ("a10.wav");
    const auto text = make ("b.txt");
    make (".hidden.wav");
    const juce::StringArray wav { "*.wav" };

    EXPECT_EQ (get_next_file (a1, wav), a2);
    EXPECT_EQ (get_next_file (a2, wav), a10);
    EXPECT_EQ (get_next_file (a10, wav), a1);
    EXPECT_EQ (get_previous_file (a1, wav), a10);
    EXPECT_EQ (get_previous_file (a10, wav), a2);
    // not in the filtered listing: the first file either way
    EXPECT_EQ (get_next_file (text, wav), a1);
    EXPECT_EQ (get_previous_file (text, wav), a1);

    EXPECT_EQ (get_next_audio_file (a2, ".wav"), a10);
    EXPECT_EQ (get_previous_audio_file (a1, ".wav"), a10);

    EXPECT_EQ (get_next_file (a1, { ".flac" }), a1);  // no match: unchanged
    const auto missing = root.getChildFile ("nowhere/a.wav");
    // With no folder to list, the given file comes back as it is, so callers get a path and not an
    // empty File.
    EXPECT_EQ (get_next_file (missing, wav), missing);
}

TEST_F (FileUtilsTest, SubfoldersSiblingsBeforeChildrenHiddenSkipped)
{
    folder ("A/A1/A11");
    folder ("A/A2");
    folder ("B/B1");
    folder (".hidden/H1");
    make ("A/file.txt");

    juce::Array<juce::File> direct;
    find_subfolders (root, direct, false);
    ASSERT_EQ (names (direct).size(), 2);
    EXPECT_FALSE (names (direct).contains (".hidden"));

    juce::Array<juce::File> all;
    find_subfolders (root, all, true);
    // Expected order from the direct listings, as the file system gives them.
    juce::Array<juce::File> expected;
    // Builds the expected order independently: all direct children of a folder first, then the
    // subtree of each in turn. Here that means A and B, then everything below A, then B1. Sibling
    // order is left to the file system, so it is taken from the direct listings and not written
    // out.
    std::function<void (const juce::File&)> walk = [&] (const juce::File& f) {
        juce::Array<juce::File> subs;
        find_subfolders (f, subs, false);
        const auto first = expected.size();
        expected.addArray (subs);
        // The list grows during the recursion, so the loop is held to the entries added at this
        // level. Indexing a juce::Array returns a copy, so the folder passed down stays valid when
        // the storage is reallocated.
        for (int i = first; i < expected.size() && i < first + subs.size(); ++i)
            walk (expected[i]);
    };
    walk (root);
    EXPECT_EQ (all, expected);
    // The six are A, B, A1, A2, A11 and B1. H1 is absent because hidden folders are not entered
    // either.
    EXPECT_EQ (all.size(), 6);
    // the root's children come first
    EXPECT_TRUE (names (all).indexOf ("A") < 2 && names (all).indexOf ("B") < 2);
}

TEST_F (FileUtilsTest, SubfolderNamesSortedCaseSensitive)
{
    folder ("b");
    folder ("a");
    folder ("C");
    make ("file.txt");
    // Case-sensitive order puts the capital first, so C comes before a and b.
    EXPECT_EQ (names (find_subfolder_names (root, true)), juce::StringArray ({ "C", "a", "b" }));
    // Without sorting the order depends on the file system, so only the count is checked.
    EXPECT_EQ (find_subfolder_names (root, false).size(), 3);
    EXPECT_TRUE (find_subfolder_names (root.getChildFile ("missing"), true).isEmpty());
}

TEST_F (FileUtilsTest, FindFilesSkipsFoldersAndHiddenAndSortsByPatchName)
{
    make ("X 10.tolvar");
    make ("X 9.tolvar");
    make ("X 1.tolvar");
    make (".secret.tolvar");
    make ("Sub/X 5.tolvar");
    folder ("Empty");

    EXPECT_EQ (names (find_files (root, false, true)), juce::StringArray ({ "X 1.tolvar", "X 9.tolvar", "X 10.tolvar" }));
    // Sorting covers the whole result and not one folder at a time: "X 5" from Sub lands between
    // "X 1" and "X 9" of the root.
    EXPECT_EQ (names (find_files_sorted (root, true)),
               juce::StringArray ({ "X 1.tolvar", "X 5.tolvar", "X 9.tolvar", "X 10.tolvar" }));
    EXPECT_EQ (find_files (root, true, false).size(), 4);
    EXPECT_TRUE (find_files (root.getChildFile ("missing"), true, true).isEmpty());

    EXPECT_EQ (names (find_files_with_patterns (root, true, { "*.TOLVAR" })).size(), 4);
    EXPECT_TRUE (find_files_with_patterns (root, true, { ".wav" }).isEmpty());
}

TEST_F (FileUtilsTest, RecursiveWalksDoNotFollowLinkedFolders)
{
    // A linked folder that leads outside the root, one that leads back up,
    // and a real sub-folder.
    const auto outside = test::make_temp_folder ("file_utils_outside_");
    // A failed ASSERT returns from the test early, and the guard still removes this second folder,
    // which the fixture does not know about.
    const ScopeGuard remove_outside ([outside] { outside.deleteRecursively(); });
    ASSERT_TRUE (outside.getChildFile ("secret.tolvar").replaceWithText ("x"));
    ASSERT_TRUE (outside.getChildFile ("deep").getChildFile ("secret 2.tolvar").create());
    make ("Sub/X 2.tolvar");
    make ("X 1.tolvar");
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("Elsewhere"), false));
    // This link points back at the root, so a walk that followed it would come round to Sub again
    // and again.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Sub").getChildFile ("Up"), false));
    ASSERT_TRUE (root.getChildFile ("Elsewhere").isSymbolicLink());

    for (bool sort : { false, true })
    {
        const auto found = find_files (root, true, sort);
        EXPECT_EQ (names (found).size(), 2) << names (found).joinIntoString (", ");
        // isAChildOf only compares paths, and a file reached through a link still has a path below
        // the root. The name checks are what reveal a walk through either link.
        for (const auto& f : found)
            EXPECT_TRUE (f.isAChildOf (root) && ! f.getFullPathName().contains ("Elsewhere")
                         && ! f.getFullPathName().contains ("Up"))
                << f.getFullPathName();
    }
    EXPECT_EQ (find_files_with_patterns (root, true, { "*.tolvar" }).size(), 2);

    juce::Array<juce::File> folders;
    find_subfolders (root, folders, true);
    // The linked folders themselves may be listed; what must not appear is anything found inside
    // them.
    for (const auto& f : folders)
        EXPECT_FALSE (f.getParentDirectory().isSymbolicLink()) << f.getFullPathName();
}

TEST_F (FileUtilsTest, WildcardsAreCaseInsensitiveEndings)
{
    const juce::Array<juce::File> files { root.getChildFile ("z.wav"), root.getChildFile ("A.Wav"),
                                          root.getChildFile ("abc"), root.getChildFile ("notes.txt") };
    // An empty pattern list means no filter here, whereas has_one_of_extensions answers false for
    // an empty list.
    EXPECT_EQ (filter_files_by_wildcards (files, {}), files);
    EXPECT_EQ (filter_files_by_wildcards (files, { "*.*" }), files);
    EXPECT_EQ (names (filter_files_by_wildcards (files, { "*.WAV" })), juce::StringArray ({ "z.wav", "A.Wav" }));
    // Results keep the order of the input files, not that of the patterns. A pattern without a dot
    // works as a plain ending too.
    EXPECT_EQ (names (filter_files_by_wildcards (files, { ".txt", "wav" })), juce::StringArray ({ "z.wav", "A.Wav", "notes.txt" }));

    struct Case { const char* path; const char* pattern; bool matches; };
    // A pattern is compared as an ending, so a star inside it is an ordinary character: "a*c"
    // misses "abc" and matches only a name that really contains the star. The "*.*" pattern
    // accepts even a name without a dot.
    const Case cases[] = {
        { "/x/loop.wav", "*.wav", true },
        { "/x/loop.wav", ".wav", true },
        { "/x/abc", "a*c", false },   // no inner wildcards
        { "/x/a*c", "a*c", true },
        { "/x/anything", "*.*", true },
        { "/x/loop.wav.txt", "*.wav", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (matches_wildcard (c.path, c.pattern), c.matches) << c.path << " " << c.pattern;
}

TEST (FileUtils, AudioFileEndings)
{
    EXPECT_EQ (get_audio_file_extensions(), juce::StringArray ({ ".wav", ".aiff", ".aif", ".flac", ".ogg", ".mp3", ".wmf" }));
    struct Case { const char* path; bool audio; };
    const Case cases[] = {
        { "/s/LOOP.WAV", true }, { "/s/loop.wav.txt", false }, { "/s/a.Flac", true },
        { "/s/a.wma", false }, { "/s/a.wmf", true }, { "/s/aif", false }, { "/s/x.AIFF", true },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (is_audio_file (juce::String (c.path)), c.audio) << c.path;
        EXPECT_EQ (is_audio_file (juce::File (c.path)), c.audio) << c.path;
    }
    EXPECT_TRUE (has_one_of_extensions ("/a/B.TOLVAR", { ".bps", ".tolvar" }));
    EXPECT_FALSE (has_one_of_extensions ("/a/B.TOLVAR", {}));
}

TEST (FileUtils, LegalFileNames)
{
    const juce::String fifty = "ABCDEFGHIJ" "KLMNOPQRST" "UVWXYZ abc" "defghijklm" "nopqrstuvw";
    struct Case { juce::String text; juce::String fallback; juce::String expected; };
    // Forbidden characters are dropped, not replaced, and leading blanks, dots and tildes go in
    // whatever mix they come. "../../etc/passwd" loses its slashes and then its leading dots,
    // leaving "etcpasswd". If nothing remains, the fallback is cleaned by the same rules, so the
    // result can be empty when the fallback is blank as well.
    const Case cases[] = {
        { "My:Preset/2", "PRESET", "MyPreset2" },
        { "\"#@,;:<>*^|?\\/", "PRESET", "PRESET" },
        { "  ", "PRESET", "PRESET" },
        { "", "UNKNOWN HERO", "UNKNOWN HERO" },
        { fifty, "PRESET", fifty.substring (0, 40).trim() },
        { "  Lead  ", "PRESET", "Lead" },
        { ".", "PRESET", "PRESET" },
        { "..", "PRESET", "PRESET" },
        { "../../etc/passwd", "PRESET", "etcpasswd" },
        { "..hidden", "PRESET", "hidden" },
        { "~/x", "PRESET", "x" },
        { " ~ .~x", "PRESET", "x" },
        { "a\tb\nc\x7f" "d", "PRESET", "abcd" },
        { "  ", "bad/fallback", "badfallback" },
        { "  ", "  ", "" },
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa4"), 50), "P",
          juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa4"), 40) },  // characters, not bytes
    };
    for (auto& c : cases)
        EXPECT_EQ (make_legal_file_name (c.text, c.fallback), c.expected) << c.text;

    // Whatever the text, the result is one component inside its folder.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (auto* text : { "../x", "/abs", "~/x", "..", "a/../../b" })
    {
        const auto name = make_legal_file_name (text, "PRESET");
        // A result such as ".." or one starting with a slash or tilde would make getChildFile
        // resolve to another place, and the parent would then differ.
        EXPECT_EQ (folder.getChildFile (name).getParentDirectory(), folder) << text;
    }
}

TEST (FileUtils, ScopeGuardRunsOnce)
{
    int runs = 0;
    {
        ScopeGuard guard ([&] { ++runs; });
        EXPECT_EQ (runs, 0);
    }
    EXPECT_EQ (runs, 1);
    {
        // A guard without a function must do nothing at scope end. Calling an empty std::function
        // throws, and an exception leaving a destructor ends the program.
        ScopeGuard empty;
        ScopeGuard null_fn (std::function<void()> {});
    }
    EXPECT_EQ (runs, 1);
}
