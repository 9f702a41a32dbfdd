// Where presets lie: display names, locations, keys and the folder lists.
#include <gtest/gtest.h>

#include "preset_files.h"
#include "temp_data_roots.h"

#include "core/user_folders.h"
#include "presets/preset_roots.h"

using namespace vlmk;

namespace {

// Checks how a preset's path becomes a root, pack, subfolders, display name and key, which paths
// count as preset or pack files, and how the folder lists are put together. touch fills its files
// with a single "x", so the listings are tested on names and file kinds, not on valid preset data.
// Tests that ask for the user, factory or packs folders construct TempDataRoots first, while the
// display name and prefix tests work on strings and paths alone.
juce::File touch (const juce::File& f)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText ("x");
    return f;
}

} // namespace

TEST (PresetRoots, LocationsAndKeysBelowEachRoot)
{
    test::TempDataRoots data;
    const auto user = get_user_presets_folder();
    const auto factory = get_factory_folder();
    const auto packs = get_packs_folder();
    const auto outside = data.root().getChildFile ("elsewhere/Free.tolvar");

    struct Case
    {
        juce::File file;
        const char* root;
        const char* pack;
        juce::StringArray subfolders;
        const char* name;
        juce::String key;
    };
    // None of these files is created, so the location comes from the path alone. Where there is no
    // pack folder, pack repeats the root's name, and under PACKS the key repeats it too:
    // "PACKS:PACKS:LOOSE.tolvar". Subfolders keep their spelling while the name is upper-cased, as
    // in "FACTORY:Bass:WARM.tolvar". A file below no root gets its full path as key.
    const Case cases[] {
        { user.getChildFile ("My Sound.tolvar"), "USER", "USER", {}, "MY SOUND", "USER:MY SOUND.tolvar" },
        { factory.getChildFile ("Warm pad.tolvar"), "FACTORY", "FACTORY", {}, "WARM PAD", "FACTORY:WARM PAD.tolvar" },
        { factory.getChildFile ("Bass/warm.tolvar"), "FACTORY", "FACTORY", { "Bass" }, "WARM", "FACTORY:Bass:WARM.tolvar" },
        { packs.getChildFile ("NIGHT PACK/LEADS/SOFT/x.tolvar"), "PACKS", "NIGHT PACK", { "LEADS", "SOFT" }, "X",
          "PACKS:NIGHT PACK:LEADS:SOFT:X.tolvar" },
        { packs.getChildFile ("loose.tolvar"), "PACKS", "PACKS", {}, "LOOSE", "PACKS:PACKS:LOOSE.tolvar" },
        { outside, "", "", {}, "FREE", outside.getFullPathName() },
    };
    for (const auto& c : cases)
    {
        const auto where = parse_preset_location (c.file);
        EXPECT_EQ (where.root, c.root) << c.key;
        EXPECT_EQ (where.pack, c.pack) << c.key;
        EXPECT_EQ (where.subfolders, c.subfolders) << c.key;
        EXPECT_EQ (where.name, c.name) << c.key;
        EXPECT_EQ (make_preset_key (c.file), c.key);
    }
}

TEST (PresetRoots, DisplayNamesAreLegalCutAndUpperCase)
{
    struct Case { juce::String file_name; juce::String name; };
    // Illegal characters are removed, and a name with nothing left becomes PRESET. The third case
    // has 50 characters and is cut to 40. Outer spaces are trimmed.
    const Case cases[] {
        { "a:b*c?.tolvar", "ABC" },
        { "\"#@,;:<>*^|?.tolvar", "PRESET" },
        { juce::String::repeatedString ("abcde", 10) + ".tolvar", juce::String::repeatedString ("ABCDE", 8) },
        { "  spaced  .tolvar", "SPACED" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (preset_name_from_file (juce::File ("/x").getChildFile (c.file_name)), c.name) << c.file_name;
}

TEST (PresetRoots, FileKindsAreCaseSensitiveAndNeedARegularFile)
{
    test::TempDataRoots data;
    const auto dir = data.root().getChildFile ("kinds");
    const auto preset = touch (dir.getChildFile ("X.tolvar"));
    const auto upper = touch (dir.getChildFile ("X.TOLVAR"));
    const auto pack = touch (dir.getChildFile ("P.TolvarPack"));
    const auto lower_pack = touch (dir.getChildFile ("P.tolvarpack"));
    // A folder may carry the preset extension, so the name alone does not decide.
    dir.getChildFile ("F.tolvar").createDirectory();
    const auto link = dir.getChildFile ("L.tolvar");
    ASSERT_TRUE (preset.createSymbolicLink (link, true));

    EXPECT_TRUE (is_preset_file (preset));
    EXPECT_FALSE (is_preset_file (upper));
    EXPECT_FALSE (is_preset_file (dir.getChildFile ("F.tolvar")));
    EXPECT_FALSE (is_preset_file (dir.getChildFile ("missing.tolvar")));
    // The link points to a valid preset and is still refused.
    EXPECT_FALSE (is_preset_file (link));
    EXPECT_TRUE (is_pack_file (pack));
    EXPECT_FALSE (is_pack_file (lower_pack));
    EXPECT_FALSE (first_is_preset_file ({}));
    EXPECT_FALSE (first_is_pack_file ({}));
    // The first entry decides; "junk" after it does no harm. An empty list and a relative path
    // both give false.
    EXPECT_TRUE (first_is_preset_file ({ preset.getFullPathName(), "junk" }));
    EXPECT_FALSE (first_is_preset_file ({ "relative.tolvar" }));
    EXPECT_TRUE (first_is_pack_file ({ pack.getFullPathName() }));
    EXPECT_TRUE (is_tutorial_file (touch (get_tutorials_folder().getChildFile ("a/b/T.tolvar"))));
    EXPECT_FALSE (is_tutorial_file (preset));
}

TEST (PresetRoots, OrderPrefixes)
{
    struct Case { const char* in; const char* out; };
    // The results fit dropping three characters: "__ABC" loses "__A" and "123X" loses "123". "1_X"
    // is only three long and "A1_BASS" starts with a letter, so both stay whole.
    const Case cases[] { { "01_BASS", "BASS" }, { "__ABC", "BC" }, { "123X", "X" }, { "1_X", "1_X" },
                         { "A1_BASS", "A1_BASS" }, { "", "" } };
    for (const auto& c : cases)
        EXPECT_EQ (strip_order_prefix (c.in), c.out) << c.in;
}

TEST (PresetRoots, FolderListsLookOneLevelDown)
{
    test::TempDataRoots data;
    const auto top = data.root().getChildFile ("top");
    touch (top.getChildFile ("one/a.tolvar"));
    touch (top.getChildFile ("two/deeper/b.tolvar"));
    touch (top.getChildFile ("two/readme.txt"));
    // top holds no preset itself; the true in the next check adds its direct subfolders, where
    // one/a.tolvar is found.
    EXPECT_FALSE (directory_has_presets (top, false));
    EXPECT_TRUE (directory_has_presets (top, true));
    EXPECT_FALSE (directory_has_presets (top.getChildFile ("two"), false));
    EXPECT_TRUE (directory_has_presets (top.getChildFile ("two"), true));
    touch (data.root().getChildFile ("deep/x/y/c.tolvar"));
    // c.tolvar lies two folders below deep, one more than the check looks.
    EXPECT_FALSE (directory_has_presets (data.root().getChildFile ("deep"), true));

    const auto files = list_preset_files (top, true);
    // Unlike directory_has_presets, this listing goes all the way down: it finds one/a.tolvar and
    // also two/deeper/b.tolvar.
    ASSERT_EQ (files.size(), 2);

    const auto user = get_user_presets_folder();
    touch (user.getChildFile ("u.tolvar"));
    touch (user.getChildFile ("Leads/l.tolvar"));
    touch (get_packs_folder().getChildFile ("B PACK/x.tolvar"));
    touch (get_packs_folder().getChildFile ("A PACK/sub/y.tolvar"));
    touch (get_factory_folder().getChildFile ("f.tolvar"));

    const auto roots = list_preset_root_dirs (true);
    // The four are the user folder, the two packs sorted by name although B PACK was made first,
    // and the factory folder last.
    ASSERT_EQ (roots.size(), 4);
    EXPECT_EQ (roots[0], user);
    EXPECT_EQ (roots[1].getFileName(), "A PACK");
    EXPECT_EQ (roots[3], get_factory_folder());

    // This list has the factory folder before the packs, the reverse of the root list. A PACK is
    // missing because its preset lies in sub, so sub appears instead.
    const juce::Array<juce::File> expected { user, user.getChildFile ("Leads"), get_factory_folder(),
                                             get_packs_folder().getChildFile ("A PACK/sub"),
                                             get_packs_folder().getChildFile ("B PACK") };
    EXPECT_EQ (list_preset_folders(), expected);
}

TEST (PresetRoots, TheRootListIsCachedForASecond)
{
    test::TempDataRoots data;
    const auto* first = &get_preset_roots();
    // The folder is copied, so it can still be compared after the cached list has been rebuilt.
    const auto folder = get_preset_roots()[0].folder;
    // Comparing addresses shows that repeated calls hand out the same list object.
    EXPECT_EQ (&get_preset_roots(), first);
    EXPECT_EQ (get_preset_roots()[0].folder, folder);
    juce::StringArray names;
    for (const auto& r : get_preset_roots())
        names.add (r.name);
    EXPECT_EQ (names, (juce::StringArray { "USER", "FACTORY", "PACKS" }));
    // Moved data roots are followed at once.
    {
        test::TempDataRoots other;
        // The new folder must show up without waiting for the cached list to expire.
        EXPECT_EQ (get_preset_roots()[0].folder, get_user_presets_folder());
        EXPECT_NE (get_preset_roots()[0].folder, folder);
    }
}
