// The browser's stages: column filters, search, collection filter, sort
// order, and the browser model that chains them.
#include <gtest/gtest.h>

#include "preset_files.h"
#include "temp_data_roots.h"

#include "core/user_folders.h"
#include "presets/preset_browser.h"
#include "presets/preset_collection.h"
#include "presets/preset_roots.h"

#include <algorithm>

using namespace vlmk;

namespace {

// No file needs to exist for these presets. The path is built from pack, sub-folder and name, so
// presets that share a name still differ by file, which the sort and collection tests rely on.
PresetInfo make (const juce::String& name, const juce::String& pack = "USER", const juce::String& sub = "<NO SUBDIRS>",
                 const juce::String& author = {}, const juce::String& notes = {}, const juce::StringArray& tags = {})
{
    return PresetInfo::make (name, juce::File ("/lib/" + pack + "/" + sub + "/" + name + ".tolvar"), pack, sub, author,
                             notes, tags);
}

juce::StringArray names_of (const juce::Array<PresetInfo>& list)
{
    juce::StringArray out;
    for (const auto& p : list)
        out.add (p.info->name);
    return out;
}

} // namespace

TEST (PresetFilter, OffersWhatReachesItAndPassesTheSelection)
{
    const juce::Array<PresetInfo> input { make ("A", "USER", "b"), make ("B", "FACTORY", "A"),
                                          make ("C", "NIGHT", "<NO SUBDIRS>", "", "", { "LEAD", "BASS" }),
                                          make ("D", "NIGHT", "VERSION 2") };
    auto pack = make_pack_filter ("PACK");
    // An empty input must offer and pass nothing. The same filter then runs through all the cases,
    // so a later apply has to replace what an earlier one left.
    pack->apply ({});
    EXPECT_TRUE (pack->offered.isEmpty());
    EXPECT_TRUE (pack->result.isEmpty());

    struct Case { juce::StringArray selected; juce::StringArray passed; };
    // A selection only narrows the list when it matches something offered. "NOWHERE" matches
    // nothing and passes everything, just like no selection. Values compare with case, so "user"
    // is not "USER" and passes everything too.
    const Case cases[] {
        { {}, { "A", "B", "C", "D" } },
        { { "NOWHERE" }, { "A", "B", "C", "D" } },
        { { "USER", "FACTORY" }, { "A", "B" } },
        { { "USER", "FACTORY", "NIGHT" }, { "A", "B", "C", "D" } },
        { { "user" }, { "A", "B", "C", "D" } },
    };
    for (const auto& c : cases)
    {
        pack->selected = c.selected;
        pack->apply (input);
        EXPECT_EQ (names_of (pack->result), c.passed) << c.selected.joinIntoString (",");
        // What is offered comes from the input and not from the selection; otherwise selecting one
        // pack would hide the others and a second could never be added.
        EXPECT_EQ (pack->offered, (juce::StringArray { "USER", "FACTORY", "NIGHT" }));
    }

    auto sub = make_subdir_filter ("SUBDIR");
    sub->apply (input);
    // Version folders come first, then the presets without a sub-folder, then the other names in
    // alphabetical order, whatever order the input had.
    EXPECT_EQ (sub->offered, (juce::StringArray { "VERSION 2", "<NO SUBDIRS>", "A", "b" }));
    // "Version 1" is recognised as a version folder in either case, yet the two spellings stay
    // separate values, the upper-case one first.
    EXPECT_EQ (sort_subdir_values ({ "Version 1", "x", "VERSION 1" }), (juce::StringArray { "VERSION 1", "Version 1", "x" }));

    TagGroups tags;
    tags.add_builtin_categories();
    auto type = make_tag_category_filter (tags.categories[0]);
    EXPECT_EQ (type->name, "TYPE");
    type->apply (input);
    // Only C has tags, and it lists LEAD before BASS: the offered values don't follow the preset's
    // own order.
    EXPECT_EQ (type->offered, (juce::StringArray { "BASS", "LEAD" }));
    type->select_only ("LEAD");
    type->apply (input);
    EXPECT_EQ (names_of (type->result), (juce::StringArray { "C" }));

    // Selection operations.
    type->toggle ("BASS");
    // LEAD was selected by select_only and BASS was just added, so this second toggle takes LEAD
    // out and leaves BASS alone.
    type->toggle ("LEAD");
    EXPECT_EQ (type->selected, (juce::StringArray { "BASS" }));
    EXPECT_FALSE (type->add_selected ("BASS"));
    // Takes the values offered by the last apply, so the selection ends up in the offered order.
    type->select_all();
    EXPECT_EQ (type->selected, (juce::StringArray { "BASS", "LEAD" }));
    type->clear_selection();
    EXPECT_TRUE (type->selected.isEmpty());
}

TEST (PresetSearch, SwitchesAndText)
{
    // "pad" stands in a different field of each preset: in the name of the first two, in the notes
    // of LEAD, and in both the author and a tag of KEYS. The result thus tells which switches were
    // obeyed.
    const juce::Array<PresetInfo> input { make ("WARM PAD"), make ("PADDED"), make ("LEAD", "USER", "<NO SUBDIRS>", "", "pad notes"),
                                          make ("KEYS", "USER", "<NO SUBDIRS>", "PADMAN", "", { "x", "Padlock" }) };
    struct Case { const char* text; bool name, notes, author, tags; juce::StringArray passed; };
    // The switches add up: a preset passes when any switched-on field contains the text, ignoring
    // case and at any position. Blank text is no search at all, and neither is a text with every
    // switch off, which is why "zzz" passes everything.
    const Case cases[] {
        { "pad", true, false, false, false, { "WARM PAD", "PADDED" } },
        { "pad", true, true, false, false, { "WARM PAD", "PADDED", "LEAD" } },
        { "pad", false, false, true, false, { "KEYS" } },
        { "padl", false, false, false, true, { "KEYS" } },
        { "pad", true, true, true, true, { "WARM PAD", "PADDED", "LEAD", "KEYS" } },
        { "   ", true, false, false, false, { "WARM PAD", "PADDED", "LEAD", "KEYS" } },
        { "zzz", false, false, false, false, { "WARM PAD", "PADDED", "LEAD", "KEYS" } },
    };
    for (const auto& c : cases)
    {
        PresetSearch search;
        search.set_text (c.text);
        search.by_name = c.name;
        search.by_notes = c.notes;
        search.by_author = c.author;
        search.by_tags = c.tags;
        search.apply (input);
        EXPECT_EQ (names_of (search.result), c.passed) << c.text << c.name << c.notes << c.author << c.tags;
    }
}

TEST (PresetSortOrder, NaturalOrderThatIsAStrictWeakOrder)
{
    struct Case { const char* a; const char* b; int sign; };
    // Runs of digits compare as numbers (2 before 10), without regard to leading zeros ("A01"
    // equals "A1") or case. A shorter name comes before its extension, and digits come before
    // letters.
    const Case cases[] {
        { "BASS 2", "BASS 10", -1 }, { "bass 2", "BASS 2", 0 }, { "A01", "A1", 0 }, { "A", "A1", -1 },
        { "X9", "X10", -1 }, { "ABC", "abd", -1 }, { "1", "A", -1 }, { "", "A", -1 },
    };
    for (const auto& c : cases)
    {
        const int r = compare_natural (c.a, c.b);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1. Swapping the
        // arguments must flip it, and a tie must stay a tie.
        EXPECT_EQ ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
        const int back = compare_natural (c.b, c.a);
        EXPECT_EQ ((back > 0) - (back < 0), -c.sign) << c.a << " / " << c.b;
    }

    // Names that mix digits, zeros, case and punctuation: the predicate must
    // be irreflexive, asymmetric and transitive, or std::sort is undefined.
    juce::Array<PresetInfo> list;
    const char* tricky[] { "a1", "A01", "a 1", "a_1", "a10", "A2", "a", "1a", "01a", "10", "9", "a1b", "a1B", "A1b2",
                           "a-1", "a.1", "ä1", "Z", "z0", "z00", "b", "B", "a1 ", "a01b" };
    // 24 names in 3 sub-folders make 72 presets. "X" and "x" differ only in case, which gives near
    // ties in the sub-folder as well as in the name.
    for (int i = 0; i < (int) std::size (tricky); ++i)
        for (const auto* sub : { "X", "x", "<NO SUBDIRS>" })
            list.add (make (tricky[i], "USER", sub));
    PresetSortOrder order (nullptr);
    // Every preset here has the same pack and author, so these two keys always tie and the
    // decision must fall through to the later ones.
    order.by_pack = order.by_author = true;
    auto less = [&] (const PresetInfo& a, const PresetInfo& b) { return order.less (a, false, b, false); };
    for (const auto& a : list)
    {
        EXPECT_FALSE (less (a, a));
        for (const auto& b : list)
        {
            EXPECT_FALSE (less (a, b) && less (b, a));
            if (! less (a, b))
                continue;
            for (const auto& c : list)
            {
                if (less (b, c))
                {
                    EXPECT_TRUE (less (a, c)) << a.info->name << " " << b.info->name << " " << c.info->name;
                }
            }
        }
    }

    // The result does not depend on the input order.
    auto shuffled = list;
    std::reverse (shuffled.begin(), shuffled.end());
    order.sort (list);
    order.sort (shuffled);
    // Compared by file, since each name occurs in three sub-folders. Names such as "a1" and "A01"
    // tie in natural order, so the sort needs a last key that separates them; without one their
    // places could depend on the input.
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i].info->file, shuffled[i].info->file);

    // The sub-folder outranks the name by default: Z comes first because it has no sub-folder, and
    // A comes last because it is in C. Within B, natural order puts "BASS 2" before "BASS 10".
    juce::Array<PresetInfo> subs { make ("BASS 10", "USER", "B"), make ("BASS 2", "USER", "B"), make ("Z", "USER", "<NO SUBDIRS>"),
                                   make ("A", "USER", "C") };
    PresetSortOrder by_default (nullptr);
    by_default.sort (subs);
    EXPECT_EQ (names_of (subs), (juce::StringArray { "Z", "BASS 2", "BASS 10", "A" }));
}

TEST (PresetCollectionFilter, UnionOfTheSelectedCollectionsAndFavouritesFirst)
{
    test::TempDataRoots data;
    // Declared before the group that receives its address, so it is destroyed after it.
    std::atomic<bool> stop { false };
    auto group = std::make_shared<PresetCollectionGroup> (&stop);
    for (auto* n : { "FAVED", "SET 1", "SET 2" })
        group->add_collection (n);
    const juce::Array<PresetInfo> input { make ("A"), make ("B"), make ("C"), make ("D") };
    // Membership goes by file. FAVED (index 0) gets B and D, SET 2 (index 2) gets D and A, and SET
    // 1 (index 1) stays empty.
    group->get_collection_at (0)->set_member (input[1].info->file, true);
    group->get_collection_at (0)->set_member (input[3].info->file, true);
    group->get_collection_at (2)->set_member (input[3].info->file, true);
    group->get_collection_at (2)->set_member (input[0].info->file, true);

    struct Case { juce::Array<int> selected; juce::StringArray passed; };
    // Unlike the column filters, a selection that matches nothing passes nothing: index 7 has no
    // collection and index 1 is empty. With 0 and 2 selected, D belongs to both but appears once,
    // and the input order is kept.
    const Case cases[] {
        { {}, { "A", "B", "C", "D" } }, { { 0 }, { "B", "D" } }, { { 0, 2 }, { "A", "B", "D" } }, { { 7 }, {} },
        { { 1 }, {} },
    };
    for (const auto& c : cases)
    {
        PresetCollectionFilter filter (group);
        filter.selected = c.selected;
        filter.apply (input);
        EXPECT_EQ (names_of (filter.result), c.passed);
    }

    PresetCollectionFilter toggler (group);
    toggler.toggle_first();
    EXPECT_TRUE (toggler.is_first_selected());
    // The first collection is now selected twice; one toggle must remove both entries, or
    // has_selection() would still be true.
    toggler.selected.add (0);
    toggler.toggle_first();
    EXPECT_FALSE (toggler.has_selection());
    // With no collection in the group there is no first one to select, so the toggle must leave
    // the selection empty.
    PresetCollectionFilter no_group (std::make_shared<PresetCollectionGroup> (&stop));
    no_group.toggle_first();
    EXPECT_FALSE (no_group.has_selection());

    PresetSortOrder order (group->get_collection_at (0));
    // Drops the default keys, so that being in FAVED is the only thing that decides the order.
    order.clear();
    order.by_favourite = true;
    auto list = input;
    order.sort (list);
    auto first_two = names_of (list);
    first_two.removeRange (2, 2);
    // The test asks only that B and D come before the others, not which of the two is first, so
    // the pair is sorted before it is compared.
    first_two.sort (false);
    EXPECT_EQ (first_two, (juce::StringArray { "B", "D" }));
}

TEST (PresetBrowser, ColumnsSelectionsAndNavigation)
{
    test::TempDataRoots data;
    const auto user = get_user_presets_folder();
    test::write_preset (user.getChildFile ("U2.tolvar"), { "ann", "", { "BASS" } });
    test::write_preset (user.getChildFile ("U10.tolvar"), { "bob", "", { "LEAD" } });
    test::write_preset (get_factory_folder().getChildFile ("Keys/F1.tolvar"));
    const auto nested = test::write_preset (get_packs_folder().getChildFile ("NIGHT/LEADS/SOFT/P1.tolvar"));

    std::atomic<bool> stop { false };
    auto group = std::make_shared<PresetCollectionGroup> (&stop);
    group->add_collection ("FAVED");
    PresetBrowser browser (group->get_collection ("FAVED"), group, &stop);
    // Columns 0 to 3 start out empty. Index 4 lies past the last column and doesn't count as an
    // empty one.
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE (browser.is_column_empty (c));
    EXPECT_FALSE (browser.is_column_empty (4));
    // The presets are listed before any filter is added: user presets first, then factory, then
    // packs, with U2 before U10 by natural order.
    EXPECT_EQ (names_of (browser.get_list()), (juce::StringArray { "U2", "U10", "F1", "P1" }));

    TagGroups tags;
    tags.add_builtin_categories();
    browser.add_filter (make_pack_filter ("PACK"));
    browser.add_filter (make_subdir_filter ("SUBDIR"));
    browser.add_filter (make_tag_category_filter (tags.categories[0]));
    browser.add_filter (make_pack_filter ("PACK"));
    // The second PACK filter is not added, because a filter of that name is already there.
    EXPECT_EQ (browser.get_filters().size(), 3);

    browser.set_column_filter (0, "PACK");
    browser.set_column_filter (1, "PACK");                // already shown: nothing
    EXPECT_TRUE (browser.is_column_empty (1));
    browser.set_column_filter (1, "NO SUCH");             // -1 stands in a column already
    EXPECT_TRUE (browser.is_column_empty (1));
    EXPECT_EQ (browser.get_unused_filter_names(), (juce::StringArray { "SUBDIR", "TYPE" }));

    browser.select_only (0, "USER");
    EXPECT_EQ (names_of (browser.get_list()), (juce::StringArray { "U2", "U10" }));
    // Past the last column or on an empty column: nothing happens.
    for (int column : { 1, 9, -1 })
    {
        // Column 1 exists but has no filter, while 9 and -1 lie outside the columns. None of the
        // four calls may reach column 0, whose selection is checked after the loop.
        browser.select_none (column);
        browser.toggle_value (column, "FACTORY");
        browser.select_all (column);
        browser.select_only (column, "FACTORY");
    }
    EXPECT_EQ (browser.get_column_filter (0)->selected, (juce::StringArray { "USER" }));

    browser.toggle_value (0, "FACTORY");
    EXPECT_EQ (names_of (browser.get_list()), (juce::StringArray { "U2", "U10", "F1" }));
    // The text is trimmed and case is ignored, so this searches for "u1". U10 contains it, U2 does
    // not, and F1 is in a selected pack but doesn't match either.
    browser.set_search_text ("  u1 ");
    EXPECT_EQ (names_of (browser.get_list()), (juce::StringArray { "U10" }));
    browser.set_search_text ("");

    const auto& list = browser.get_list();
    // Navigation wraps round at both ends of the filtered list. A file that is not in the list has
    // no neighbours, so next starts at the first file and previous at the last.
    EXPECT_EQ (browser.get_next_file (list.getLast().info->file), browser.get_first_file());
    EXPECT_EQ (browser.get_previous_file (list.getFirst().info->file), browser.get_last_file());
    EXPECT_EQ (browser.get_next_file (juce::File ("/not/listed.tolvar")), browser.get_first_file());
    EXPECT_EQ (browser.get_previous_file (juce::File ("/not/listed.tolvar")), browser.get_last_file());

    // The collection filter works together with the columns: only U10 is both in FAVED and in the
    // selected packs. Toggling again brings back the three presets of the USER and FACTORY
    // selection.
    group->get_collection ("FAVED")->set_member (user.getChildFile ("U10.tolvar"), true);
    browser.toggle_first_collection();
    EXPECT_EQ (names_of (browser.get_list()), (juce::StringArray { "U10" }));
    browser.toggle_first_collection();
    EXPECT_EQ (browser.get_list().size(), 3);

    // Revealing a nested pack preset selects its pack and innermost folder.
    browser.set_column_filter (1, "SUBDIR");
    // All packs are selected first, so that the check below can tell that revealing narrows the
    // selection to NIGHT instead of adding to it. SUBDIR must already be in a column for its value
    // to be selected.
    browser.select_all (0);
    browser.reveal_file (nested, true, true);
    EXPECT_EQ (browser.get_column_filter (0)->selected, (juce::StringArray { "NIGHT" }));
    // The preset lies in NIGHT/LEADS/SOFT, and its sub-folder value is SOFT, the folder directly
    // around it. The check asks only that SOFT is among the selected values.
    EXPECT_TRUE (browser.get_column_filter (1)->selected.contains ("SOFT"));

    // Browsing a file path changes nothing; a folder shows its presets.
    const auto before = browser.get_column_filter (0)->selected;
    EXPECT_EQ (browser.browse_directory (nested), "");
    EXPECT_EQ (browser.get_column_filter (0)->selected, before);
    // For a folder the call returns the full path of a preset in it, where a file path gave an
    // empty text. Afterwards the columns show PACK and SUBDIR, and the third is empty.
    EXPECT_EQ (browser.browse_directory (get_factory_folder().getChildFile ("Keys")),
               get_factory_folder().getChildFile ("Keys/F1.tolvar").getFullPathName());
    EXPECT_EQ (browser.get_column_filter (0)->name, "PACK");
    EXPECT_EQ (browser.get_column_filter (1)->name, "SUBDIR");
    EXPECT_TRUE (browser.is_column_empty (2));
    // Clearing takes the filter itself out of the column, not just its selection, so the column
    // counts as empty again.
    browser.clear_column (0);
    EXPECT_TRUE (browser.is_column_empty (0));
}
