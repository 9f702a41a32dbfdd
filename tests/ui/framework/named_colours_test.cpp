/*
 * Feeds short texts in the colour file's format to the registry and checks what each name then
 * resolves to. The registry and the high contrast mode are global to the process, so the fixture
 * resets both around each test. Reading a text adds to the registry or overwrites entries, while
 * loading a file through the updater replaces it. Colour references sit on top and keep the value
 * they resolved, which makes the order of reading, looking up and renaming matter. The last test
 * reads the embedded text with a small parser of its own and compares it with the registry.
 */
#include "ui/framework/named_colours.h"

#include "ui/framework/binary_resources.h"
#include "temp_data_roots.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// Every test starts from an empty registry in normal mode and leaves the
// embedded colours behind.
class NamedColoursTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clear_named_colours();
        set_named_colours_high_contrast (false);
    }
    void TearDown() override
    {
        // Cleared before the defaults are loaded, so that no name made up by a test stays beside
        // them. The mode is reset too, as a test that stops early may leave it on.
        clear_named_colours();
        set_named_colours_high_contrast (false);
        load_default_named_colours();
    }
};

TEST_F (NamedColoursTest, TextFormatRules)
{
    struct Case
    {
        const char* what;
        const char* text;
        const char* name;
        bool defined;
        juce::uint32 argb;
    };
    // A value is a colour only as eight hex digits, with or without a lower-case 0x. Anything else
    // is taken as the name of another colour, and an unknown name gives red, 0xffff0000. So
    // "0x1234567" with seven digits and "0Xff000001" still define their names, but as red. A line
    // with a bad name, no = or two = signs defines nothing.
    const Case cases[] = {
        { "blank before =", "high_contrast_gray =0xff808080", "high_contrast_gray", true, 0xff808080 },
        { "mixed-case hex, comment", "pink            = 0xffFf4EFF        // 0xffff00ea", "pink", true, 0xffff4eff },
        { "two comments", "back_2          = 0xFF1E2229  //  0xff262626        // background", "back_2", true, 0xff1e2229 },
        { "eight digits without 0x", "plain = 12345678", "plain", true, 0x12345678 },
        { "hash comment", "hashed = 0xff010203 # note", "hashed", true, 0xff010203 },
        { "copy of a name above", "base = 0xff0000ff\r\ncopy = base", "copy", true, 0xff0000ff },
        { "copy of a name below is red", "early = late\r\nlate = 0xff00ff00", "early", true, 0xffff0000 },
        { "seven digits: unknown name", "short = 0x1234567", "short", true, 0xffff0000 },
        { "later definition wins", "twice = 0xff000001\r\ntwice = 0xff000002", "twice", true, 0xff000002 },
        { "blank in name", "bad name = 0xff000001", "bad name", false, 0 },
        { "dash in name", "bad-name = 0xff000001", "bad-name", false, 0 },
        { "two = signs", "two = 0xff000001 = 3", "two", false, 0 },
        { "no =", "lonely 0xff000001", "lonely", false, 0 },
        { "commented out", "# gone = 0xff000001", "gone", false, 0 },
        { "upper-case X: a name, unknown", "upper = 0Xff000001", "upper", true, 0xffff0000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Reading only adds, so without this a name from an earlier case could still be found.
        clear_named_colours();
        read_named_colours_text (c.text);
        EXPECT_EQ (has_named_colour (c.name), c.defined);
        // For a name that is not defined the colour is not compared, as the lookup would only
        // return the fallback.
        if (c.defined)
        {
            EXPECT_EQ (get_named_colour (c.name).getARGB(), c.argb);
        }
    }
}

TEST_F (NamedColoursTest, CopyIsTakenWhenTheLineIsRead)
{
    // b takes the value a has at that moment, 0xff111111. The third line changes a to 0xff222222,
    // and b does not follow.
    read_named_colours_text ("a = 0xff111111\r\nb = a\r\na = 0xff222222");
    EXPECT_EQ (get_named_colour ("b").getARGB(), 0xff111111u);
    EXPECT_EQ (get_named_colour ("a").getARGB(), 0xff222222u);
}

TEST_F (NamedColoursTest, LookupsByMode)
{
    // This has to come before any text is read: an empty registry answers with transparent, a
    // filled one answers an unknown name with red.
    EXPECT_EQ (get_named_colour ("anything").getARGB(), 0u) << "empty registry is transparent";
    EXPECT_EQ (get_named_colour_high_contrast ("anything").getARGB(), 0u);

    read_named_colours_text ("shade4 = 0xff535353\r\nhcm_shade4 = 0xff808080\r\nacc_2 = 0xff18eaf1\r\nhcm_only = 0xff000001");
    struct Case
    {
        const char* name;
        juce::uint32 normal, high_contrast;
    };
    // In high contrast a name is first looked up with hcm_ in front: shade4 finds hcm_shade4 and
    // gives 0xff808080. acc_2 has no such partner and keeps its normal colour.
    const Case cases[] = {
        { "shade4", 0xff535353, 0xff808080 },
        { "acc_2", 0xff18eaf1, 0xff18eaf1 },
        { "unknown", 0xffff0000, 0xffff0000 },
        { "only", 0xffff0000, 0xffff0000 },   // "hcm_only" alone does not make "only" known
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (get_named_colour (c.name).getARGB(), c.normal);
        EXPECT_EQ (get_named_colour_high_contrast (c.name).getARGB(), c.high_contrast);

        // The same reference is asked in both modes, so a value it has kept from one mode must not
        // be returned in the other.
        NamedColour reference (c.name);
        set_named_colours_high_contrast (true);
        EXPECT_EQ (reference.get().getARGB(), c.high_contrast);
        // Back to normal before the next case, whose first lookup expects the normal colour.
        set_named_colours_high_contrast (false);
        EXPECT_EQ (reference.get().getARGB(), c.normal);
    }
}

TEST_F (NamedColoursTest, ReferencesCacheFollowNameChangesAndResolveOnceFilled)
{
    // Made before any colours were read (the first editor of a process):
    // not transparent for ever.
    NamedColour early ("shade4");
    // The transparent answer of an empty registry must not be kept, or the next lookup would still
    // return it after the colours have been read.
    EXPECT_EQ (early.get().getARGB(), 0u);
    read_named_colours_text ("shade4 = 0xff535353\r\nacc_2 = 0xff18eaf1");
    EXPECT_EQ (early.get().getARGB(), 0xff535353u);

    // A filled registry's value stays cached across a reload...
    read_named_colours_text ("shade4 = 0xff000007");
    EXPECT_EQ (early.get().getARGB(), 0xff535353u);
    // ...until the name changes, as the layout script does it.
    early.name = "acc_2";
    EXPECT_EQ (early.get().getARGB(), 0xff18eaf1u);
}

TEST_F (NamedColoursTest, FileLoadingAndTheUpdater)
{
    test::TempDataRoots roots;
    const auto file = roots.root().getChildFile ("colours.txt");
    ASSERT_TRUE (file.replaceWithText ("only_in_file = 0xff00aa00\r\n"));
    // A witness: as long as this name is known, the registry has not been replaced.
    read_named_colours_text ("kept = 0xff000001");

    load_named_colours_from_file (roots.root().getFullPathName());   // a folder: nothing
    load_named_colours_from_file (roots.root().getChildFile ("none.txt").getFullPathName());
    EXPECT_TRUE (has_named_colour ("kept"));

    int reloads = 0;
    // The updater is driven by hand, with reload() and timerCallback(), so the test needs no
    // message loop and no waiting.
    ColourRegistryUpdater updater (file.getFullPathName());
    updater.on_reload = [&reloads] { ++reloads; };
    updater.reload();
    EXPECT_EQ (reloads, 1);
    EXPECT_FALSE (has_named_colour ("kept")) << "a file replaces the registry";
    EXPECT_EQ (get_named_colour ("only_in_file").getARGB(), 0xff00aa00u);
    // The file's own time is stored, in milliseconds, and not the time of loading. The timer
    // compares against it to decide whether to reload.
    EXPECT_EQ (updater.last_modification_time, file.getLastModificationTime().toMilliseconds());

    updater.timerCallback();
    EXPECT_EQ (reloads, 1) << "unchanged file, no reload";
    // Five seconds is a large enough step to show even where the file system stores times
    // coarsely.
    file.setLastModificationTime (juce::Time (updater.last_modification_time + 5000));
    updater.timerCallback();
    EXPECT_EQ (reloads, 2);

    // With an empty path, reload() still tells its listener, but it reads nothing and leaves the
    // time at 0. The counter is shared with the first updater, so it goes from 2 to 3.
    ColourRegistryUpdater no_file ({});
    no_file.on_reload = [&reloads] { ++reloads; };
    no_file.reload();
    EXPECT_EQ (reloads, 3);
    EXPECT_EQ (no_file.last_modification_time, 0);
    EXPECT_TRUE (has_named_colour ("only_in_file")) << "no path leaves the registry";
}

TEST_F (NamedColoursTest, EmbeddedTextHoldsEveryNameInOrder)
{
    const auto text = embedded_text ("Colours_cpp");
    ASSERT_TRUE (text.contains ("\r\n"));

    juce::StringArray names;
    juce::StringArray lines;
    lines.addLines (text);
    // Taken by value, because the line is cut down below.
    for (auto line : lines)
    {
        // Comments go first, since an = inside one would make a comment line look like a
        // definition.
        line = line.upToFirstOccurrenceOf ("#", false, false).upToFirstOccurrenceOf ("//", false, false);
        if (! line.containsChar ('='))
            continue;
        const auto name = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();
        // A copy is resolved when its line is read, so its source must stand higher up or the
        // colour turns red. This check is stricter than the reader: eight digits without 0x would
        // be treated as a name here.
        if (! value.startsWith ("0x"))
        {
            EXPECT_TRUE (names.contains (value)) << name << " copies " << value << ", not defined above";
        }
        // Added only after the check, so a colour that copies itself is reported as well.
        names.add (name);
    }
    // The first 227 names keep their order; the list defaults, the editors'
    // frame, the MSEG display's high-contrast colours, the save dialog's back
    // and the high-contrast backs and texts follow them.
    ASSERT_EQ (names.size(), 246);
    EXPECT_EQ (names[0], "shade0");
    EXPECT_EQ (names[18], "hcm_shade05");
    EXPECT_EQ (names[30], "pink");
    EXPECT_EQ (names[226], "alert_icon_clr");
    EXPECT_EQ (names[227], "lb_hoover_clr");
    EXPECT_EQ (names[228], "lb_select_clr");
    EXPECT_EQ (names[229], "edit_frame");
    EXPECT_EQ (names[230], "hcm_mseg_area_clr");
    EXPECT_EQ (names[232], "hcm_mseg_zero_line_clr");
    // Only the neighbourhood is fixed here, not the index: the second name must directly follow
    // the first.
    EXPECT_EQ (names.indexOf ("panel_back_clr") + 1, names.indexOf ("resize_grab_light"));

    load_default_named_colours();
    // Same number as the lines counted above. A name defined twice would count twice there but
    // only once in the registry.
    EXPECT_EQ (num_named_colours(), 246);
    struct Case
    {
        const char* name;
        juce::uint32 argb;
    };
    const Case given[] = {
        { "shade0", 0xff000000 }, { "shade02", 0xff101010 }, { "shade4", 0xff535353 }, { "shade9", 0xffffffff },
        { "invisible", 0x00000000 }, { "trans_dark", 0xc0202020 }, { "tuerkis", 0xff18eaf1 }, { "lila2", 0xffb2b7ff },
        { "back_2", 0xff1e2229 }, { "tab_back_non_sel", 0xff16181d }, { "green", 0xff59aa68 },
        { "panel_back_clr", 0xff000000 },
        // by reference
        { "on_clr", 0xffffffff }, { "off_clr", 0xff909090 }, { "acc_1", 0xffb2b7ff }, { "acc_2", 0xff18eaf1 },
        { "back_5", 0xff1e2229 }, { "text_disabled", 0xff909090 }, { "block_name", 0xff18eaf1 },
        { "sel_indicator_default", 0xffd3d3d3 }, { "popup_back_clr", 0xff101010 },
        { "hcm_shade41", 0xff808080 }, { "hcm_text_on", 0xffffffff }, { "hcm_patch_back", 0xff2d2d2d },
        { "lb_hoover_clr", 0xff18eaf1 }, { "lb_select_clr", 0xffb2b7ff },
    };
    for (const auto& c : given)
        EXPECT_EQ (get_named_colour (c.name).getARGB(), c.argb) << c.name;
    // This lookup ignores the current mode, so the test can stay in normal mode.
    EXPECT_EQ (get_named_colour_high_contrast ("shade4").getARGB(), 0xff808080u);
}

} // namespace
} // namespace vlmk
