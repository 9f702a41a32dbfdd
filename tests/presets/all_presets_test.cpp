// The preset index follows the disk: create, overwrite, delete, rename, late
// readable files and the packs folder.
#include <gtest/gtest.h>

#include "preset_files.h"
#include "pump_messages.h"
#include "temp_data_roots.h"

#include "core/linkable.h"
#include "core/user_folders.h"
#include "presets/all_presets.h"
#include "presets/preset_browser.h"
#include "presets/preset_collection.h"
#include "presets/preset_pack.h"

using namespace vlmk;

namespace {

constexpr int fast_poll_ms = 50;

struct Counter : Receiver
{
    explicit Counter (AllPresets& index) { index._on_changed.connect (this, [this] { ++changes; }); }
    ~Counter() override { disconnect_all(); }
    int changes = 0;
};

juce::StringArray names (const AllPresets& index)
{
    juce::StringArray out;
    for (const auto& p : index.get_presets())
        out.add (p.info->name);
    return out;
}

} // namespace

TEST (AllPresets, BuildsFromTheRootsAndFollowsTheDisk)
{
    test::TempDataRoots data;
    const auto user = get_user_presets_folder();
    test::write_preset (user.getChildFile ("A.tolvar"));
    test::write_preset (get_factory_folder().getChildFile ("Bass/B.tolvar"));
    test::write_preset (get_packs_folder().getChildFile ("P/C.tolvar"));
    user.getChildFile ("readme.txt").replaceWithText ("x");
    user.getChildFile ("junk.tolvar").replaceWithText ("x");

    std::atomic<bool> stop { false };
    AllPresets index (&stop, fast_poll_ms);
    Counter counter (index);
    EXPECT_EQ (names (index), (juce::StringArray { "A", "B", "C" }));

    auto wait_changes = [&] (int n) { return test::pump_messages ([&] { return counter.changes >= n; }, 5000); };

    test::write_preset (user.getChildFile ("New.tolvar"));
    ASSERT_TRUE (wait_changes (1));
    EXPECT_EQ (names (index), (juce::StringArray { "A", "B", "C", "NEW" }));

    // Overwriting keeps the place.
    test::write_preset (user.getChildFile ("A.tolvar"), { "new author", "", {} });
    user.getChildFile ("A.tolvar").setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    ASSERT_TRUE (wait_changes (2));
    EXPECT_EQ (index.get_presets()[0].info->author, "NEW AUTHOR");
    EXPECT_EQ (names (index), (juce::StringArray { "A", "B", "C", "NEW" }));

    ASSERT_TRUE (user.getChildFile ("New.tolvar").moveFileTo (user.getChildFile ("Renamed.tolvar")));
    ASSERT_TRUE (wait_changes (4));
    EXPECT_EQ (names (index), (juce::StringArray { "A", "B", "C", "RENAMED" }));

    get_factory_folder().getChildFile ("Bass/B.tolvar").deleteFile();
    ASSERT_TRUE (wait_changes (5));
    EXPECT_EQ (names (index), (juce::StringArray { "A", "C", "RENAMED" }));

    // Files that are no presets never change the list.
    test::write_preset (user.getChildFile ("Upper.TOLVAR"));
    user.getChildFile ("readme.txt").deleteFile();
    test::pump_for (6 * fast_poll_ms);
    EXPECT_EQ (counter.changes, 5);
}

TEST (AllPresets, AFileFirstSeenHalfWrittenIsTakenInWhenComplete)
{
    test::TempDataRoots data;
    const auto file = get_user_presets_folder().getChildFile ("Slow.tolvar");
    std::atomic<bool> stop { false };
    AllPresets index (&stop, fast_poll_ms);
    Counter counter (index);

    // The first bytes only: not readable yet.
    juce::MemoryOutputStream whole;
    test::make_preset_tree ({}).writeToStream (whole);
    file.replaceWithData (whole.getData(), 6);
    test::pump_for (6 * fast_poll_ms);
    EXPECT_TRUE (index.get_presets().isEmpty());

    file.replaceWithData (whole.getData(), whole.getDataSize());
    ASSERT_TRUE (test::pump_messages ([&] { return counter.changes >= 1; }, 5000));
    EXPECT_EQ (names (index), (juce::StringArray { "SLOW" }));
}

TEST (AllPresets, AnInstalledPackIsListedUnderItsName)
{
    test::TempDataRoots data;
    const auto src = data.root().getChildFile ("Night");
    test::write_preset (src.getChildFile ("Leads/Saw.tolvar"));
    test::write_preset (src.getChildFile ("Pad.tolvar"));
    const auto pack = create_pack (src).first;

    std::atomic<bool> stop { false };
    AllPresets index (&stop, fast_poll_ms);
    ASSERT_TRUE (index.get_presets().isEmpty());
    ASSERT_EQ (install_pack (pack), "");
    ASSERT_TRUE (test::pump_messages ([&] { return index.get_presets().size() >= 2; }, 5000));
    test::pump_for (4 * fast_poll_ms);

    juce::StringArray keys;
    for (const auto& p : index.get_presets())
        keys.add (p.info->key);
    keys.sort (false);
    // Nothing of the staging folder is ever listed.
    EXPECT_EQ (keys, (juce::StringArray { "PACKS:NIGHT:Leads:SAW.tolvar", "PACKS:NIGHT:PAD.tolvar" }));
}

TEST (AllPresets, InstancesShareOneIndexBuiltOffTheMessageThread)
{
    test::TempDataRoots data;
    const auto user = get_user_presets_folder();
    test::write_preset (user.getChildFile ("A.tolvar"));
    test::write_preset (get_factory_folder().getChildFile ("Bass/B.tolvar"));
    test::write_preset (get_packs_folder().getChildFile ("P/C.tolvar"));

    std::weak_ptr<AllPresets> gone;
    {
        auto index = AllPresets::get_shared (fast_poll_ms);
        EXPECT_EQ (AllPresets::get_shared(), index);
        auto group = std::make_shared<PresetCollectionGroup> (index->get_observer());
        group->add_collection ("FAVED");

        // A browser made before the list is in shows it once it is.
        struct Lists : Receiver
        {
            ~Lists() override { disconnect_all(); }
            int changes = 0;
        } lists;
        PresetBrowser early (group->get_collection ("FAVED"), group, index);
        early.list_changed.connect (&lists, [&lists] { ++lists.changes; });
        Counter counter (*index);
        ASSERT_TRUE (test::pump_messages ([&] { return index->is_ready(); }, 10000));
        EXPECT_EQ (counter.changes, 1);
        EXPECT_EQ (lists.changes, 1);
        auto listed = names (*index);
        listed.sort (false);
        EXPECT_EQ (listed, (juce::StringArray { "A", "B", "C" }));
        EXPECT_EQ (early.get_list().size(), 3);

        // One made later has it at once.
        PresetBrowser late (group->get_collection ("FAVED"), group, AllPresets::get_shared());
        EXPECT_EQ (late.get_list().size(), 3);

        // The one observer follows the presets and the collections.
        test::write_preset (user.getChildFile ("New.tolvar"));
        ASSERT_TRUE (test::pump_messages ([&] { return counter.changes >= 2; }, 10000));
        EXPECT_TRUE (names (*index).contains ("NEW"));
        EXPECT_EQ (late.get_list().size(), 4);

        juce::StringArray changed_collections;
        Lists collection_listener;
        group->collection_changed.connect (&collection_listener, [&] (juce::String n) { changed_collections.add (n); });
        auto faved = group->get_collection ("FAVED");
        index->get_observer()->scan();   // the collection file is known: a change is a change
        faved->file.replaceWithText ("USER:A.tolvar");
        faved->file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (3));
        ASSERT_TRUE (test::pump_messages ([&] { return ! changed_collections.isEmpty(); }, 10000));
        EXPECT_EQ (changed_collections, (juce::StringArray { "FAVED" }));
        EXPECT_TRUE (faved->has_key ("USER:A.tolvar"));
        gone = index;
    }
    // It goes with its last holder; the next one builds anew.
    EXPECT_TRUE (gone.expired());
    auto next = AllPresets::get_shared (fast_poll_ms);
    ASSERT_TRUE (test::pump_messages ([&] { return next->is_ready(); }, 10000));
    EXPECT_EQ (next->get_presets().size(), 4);
}

TEST (AllPresets, ASharedIndexDroppedWhileBuildingDeliversNothing)
{
    test::TempDataRoots data;
    for (int i = 0; i < 300; ++i)
        test::write_preset (get_user_presets_folder().getChildFile ("P" + juce::String (i) + ".tolvar"));
    for (int round = 0; round < 3; ++round)
        AllPresets::get_shared (fast_poll_ms);
    // Whatever the dropped builds posted finds no index.
    test::pump_for (100);
    auto index = AllPresets::get_shared (fast_poll_ms);
    ASSERT_TRUE (test::pump_messages ([&] { return index->is_ready(); }, 20000));
    EXPECT_EQ (index->get_presets().size(), 300);
}
