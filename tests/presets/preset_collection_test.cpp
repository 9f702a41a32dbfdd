// Collections: exact file bytes, renames and deletions across collections,
// and re-reading a file changed on disk.
#include <gtest/gtest.h>

#include "pump_messages.h"
#include "temp_data_roots.h"

#include "core/linkable.h"
#include "core/user_folders.h"
#include "presets/preset_collection.h"
#include "presets/preset_roots.h"

using namespace vlmk;

namespace {

// Returns the raw bytes, so line ends are compared exactly as stored. A file that can't be read
// gives an empty block, the same as an empty file, so a check for an emptied file has to look at
// size and existence instead.
juce::MemoryBlock bytes_of (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}

juce::MemoryBlock bytes (const char* text)
{
    return { text, std::strlen (text) };
}

} // namespace

TEST (PresetCollection, FileBytesAndMembership)
{
    test::TempDataRoots data;
    std::atomic<bool> stop { false };
    // The group gets a pointer to stop, so stop is declared first and outlives it.
    PresetCollectionGroup group (&stop);
    group.add_collection ("SET 1");
    auto set = group.get_collection ("SET 1");
    EXPECT_EQ (set->file, get_collections_folder().getChildFile ("SET 1.txt"));

    const auto user = get_user_presets_folder();
    const auto a = user.getChildFile ("a.tolvar"), b = user.getChildFile ("Leads/b.tolvar");
    set->add_all ({ a.getFullPathName(), b.getFullPathName(), a.getFullPathName() });
    // The path given twice makes one line. Root name and path parts are joined by colons; the
    // one-letter file names come out in upper case, while Leads and the extension keep their case.
    // CR LF stands between keys and not after the last.
    EXPECT_EQ (bytes_of (set->file), bytes ("USER:A.tolvar\r\nUSER:Leads:B.tolvar"));
    EXPECT_TRUE (set->contains (b));
    set->toggle_member (b);
    EXPECT_FALSE (set->contains (b));
    EXPECT_EQ (bytes_of (set->file), bytes ("USER:A.tolvar"));

    // The empty path is the unsaved current state: only the flag changes.
    set->add (juce::File(), true);
    EXPECT_TRUE (set->contains (juce::File()));
    EXPECT_EQ (bytes_of (set->file), bytes ("USER:A.tolvar"));

    set->remove_all ({ a.getFullPathName() });
    EXPECT_EQ (set->file.getSize(), 0);
    EXPECT_TRUE (set->file.existsAsFile());

    // A trailing line end written outside is kept as an empty entry.
    set->file.replaceWithText ("USER:A.tolvar\n");
    // The set was emptied in memory above and the test asks for no reload, so A can only come from
    // the disk. The text splits into A and an empty entry, b becomes the third, and joining them
    // gives the blank line in the middle.
    set->add (b, true);
    EXPECT_EQ (bytes_of (set->file), bytes ("USER:A.tolvar\r\n\r\nUSER:Leads:B.tolvar"));
}

TEST (PresetCollection, RenameAndDeleteReachEveryCollection)
{
    test::TempDataRoots data;
    std::atomic<bool> stop { false };
    PresetCollectionGroup group (&stop);
    for (auto* n : { "FAVED", "SET 1", "SET 2" })
        group.add_collection (n);
    const auto user = get_user_presets_folder();
    const auto a = user.getChildFile ("a.tolvar"), b = user.getChildFile ("b.tolvar"), c = user.getChildFile ("c.tolvar");
    // c goes in before a, so the byte check after the rename can tell a key replaced in place from
    // one removed and appended.
    group.get_collection ("FAVED")->add_all ({ c.getFullPathName(), a.getFullPathName() });
    group.get_collection ("SET 2")->add (a, true);
    group.get_collection ("SET 1")->add (c, true);

    group.rename_preset (a, b);
    struct Case { const char* name; bool a, b, c; };
    // Expected membership once a has become b: FAVED and SET 2 held a and now hold b, while SET 1
    // did not hold a and must not gain b.
    const Case cases[] { { "FAVED", false, true, true }, { "SET 1", false, false, true }, { "SET 2", false, true, false } };
    for (const auto& k : cases)
    {
        auto col = group.get_collection (k.name);
        EXPECT_EQ (col->contains (a), k.a) << k.name;
        EXPECT_EQ (col->contains (b), k.b) << k.name;
        EXPECT_EQ (col->contains (c), k.c) << k.name;
    }
    EXPECT_EQ (bytes_of (group.get_collection ("FAVED")->file), bytes ("USER:C.tolvar\r\nUSER:B.tolvar"));

    group.remove_preset (c);
    for (auto* n : { "FAVED", "SET 1", "SET 2" })
        EXPECT_FALSE (group.get_collection (n)->contains (c)) << n;

    // Only the letter case changes: the key, and so the membership, stays.
    group.rename_preset (b, user.getChildFile ("B.tolvar"));
    EXPECT_TRUE (group.get_collection ("FAVED")->contains (user.getChildFile ("B.tolvar")));
    EXPECT_TRUE (group.get_collection ("SET 2")->contains (user.getChildFile ("B.tolvar")));
}

TEST (PresetCollection, AFileChangedOnDiskIsReReadAndAnnounced)
{
    test::TempDataRoots data;
    std::atomic<bool> stop { false };
    auto observer = std::make_shared<FolderObserver> (&stop, 50);
    observer->add_folder (get_collections_folder());
    PresetCollectionGroup group (observer);
    group.add_collection ("FAVED");
    group.add_collection ("SET 1");

    // The destructor disconnects before names goes, since the connected lambda writes to names by
    // reference.
    struct Listener : Receiver
    {
        ~Listener() override { disconnect_all(); }
        juce::StringArray names;
    } listener;
    group.collection_changed.connect (&listener, [&listener] (juce::String n) { listener.names.add (n); });

    auto faved = group.get_collection ("FAVED");
    // The observer records the new files (as added) before one of them
    // changes; a slow first pass would otherwise take the change as the
    // file's first state.
    observer->scan();
    faved->file.replaceWithText ("USER:X.tolvar");
    // The time is pushed ahead so that it differs from the recorded one even when this write falls
    // into the same clock step as the file's creation.
    faved->file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (3));
    ASSERT_TRUE (test::pump_messages ([&] { return ! listener.names.isEmpty(); }, 5000));
    EXPECT_EQ (listener.names, (juce::StringArray { "FAVED" }));
    // The collection object fetched before the change shows the new key, with no call to load()
    // from the test.
    EXPECT_TRUE (faved->has_key ("USER:X.tolvar"));
}
