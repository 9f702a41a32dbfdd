// The folder observer: what a pass reports, late roots, stopping and
// destruction while a walk runs.
#include <gtest/gtest.h>

#include "preset_files.h"
#include "pump_messages.h"
#include "temp_data_roots.h"

#include "core/linkable.h"
#include "presets/folder_observer.h"

#include <atomic>

using namespace vlmk;

namespace {

constexpr int fast_poll_ms = 50;

struct Recorder : Receiver
{
    explicit Recorder (FolderObserver& o)
    {
        o._on_added.connect (this, [this] (juce::File f) { events.add ("added " + f.getFileName()); });
        o._on_removed.connect (this, [this] (juce::File f) { events.add ("removed " + f.getFileName()); });
        o._on_changed.connect (this, [this] (juce::File f) { events.add ("changed " + f.getFileName()); });
        o._on_folder_changed.connect (this, [this] (juce::File f) { events.add ("folder " + f.getFileName()); });
    }
    ~Recorder() override { disconnect_all(); }

    // Waits for the events, then a little longer for any that should not come.
    juce::StringArray take (int count)
    {
        test::pump_messages ([&] { return events.size() >= count; }, 5000);
        test::pump_for (4 * fast_poll_ms);
        auto out = events;
        events.clear();
        return out;
    }

    // The distinct events, sorted: a busy machine may see one change in
    // two passes, which only makes the index read the file again.
    juce::StringArray take_distinct (int count)
    {
        auto out = take (count);
        out.removeDuplicates (false);
        out.sort (false);
        return out;
    }

    juce::StringArray events;
};

void set_time (const juce::File& f, juce::int64 ms)
{
    f.setLastModificationTime (juce::Time (ms));
}

} // namespace

TEST (FolderObserver, ReportsAddedChangedRemovedAndRenamed)
{
    test::TempDataRoots data;
    const auto dir = data.root().getChildFile ("watched");
    dir.getChildFile ("sub").createDirectory();
    dir.getChildFile ("old.txt").replaceWithText ("x");
    std::atomic<bool> stop { false };
    FolderObserver observer (&stop, fast_poll_ms);
    Recorder r (observer);
    observer.add_folder (dir);
    EXPECT_TRUE (r.take (0).isEmpty());   // what was there is never "added"

    const auto file = dir.getChildFile ("new.txt");
    file.replaceWithText ("x");
    EXPECT_EQ (r.take (2), (juce::StringArray { "added new.txt", "folder watched" }));

    set_time (file, file.getLastModificationTime().toMilliseconds() + 5000);
    EXPECT_EQ (r.take_distinct (2), (juce::StringArray { "changed new.txt", "folder watched" }));

    // Same second, other size: a half-written file completing. The new
    // content gets the old time before it is moved in, so no poll can see
    // the file with a new time in between.
    const auto time = file.getLastModificationTime().toMilliseconds();
    const auto completed = data.root().getChildFile ("completed.txt");
    completed.replaceWithText ("longer text");
    set_time (completed, time);
    ASSERT_TRUE (completed.moveFileTo (file));
    EXPECT_EQ (r.take_distinct (2), (juce::StringArray { "changed new.txt", "folder watched" }));

    ASSERT_TRUE (dir.getChildFile ("old.txt").moveFileTo (dir.getChildFile ("renamed.txt")));
    auto events = r.take (3);
    events.sort (false);
    EXPECT_EQ (events, (juce::StringArray { "added renamed.txt", "folder watched", "removed old.txt" }));

    file.deleteFile();
    EXPECT_EQ (r.take (2), (juce::StringArray { "removed new.txt", "folder watched" }));

    // A hidden file is never reported; a file in a sub-folder changes the sub-folder too.
    dir.getChildFile (".hidden").replaceWithText ("x");
    set_time (dir.getChildFile ("sub"), 1000000);
    dir.getChildFile ("sub/inner.txt").replaceWithText ("x");
    events = r.take (3);
    events.sort (false);
    EXPECT_EQ (events, (juce::StringArray { "added inner.txt", "changed sub", "folder watched" }));
}

TEST (FolderObserver, AFolderThatAppearsLaterIsObserved)
{
    test::TempDataRoots data;
    const auto late = data.root().getChildFile ("late");
    std::atomic<bool> stop { false };
    FolderObserver observer (&stop, fast_poll_ms);
    Recorder r (observer);
    observer.add_folder (late);
    test::pump_for (3 * fast_poll_ms);

    late.getChildFile ("PACK/a.tolvar").create();
    auto events = r.take (3);
    events.sort (false);
    EXPECT_EQ (events, (juce::StringArray { "added PACK", "added a.tolvar", "folder late" })) << events.joinIntoString (" | ");
}

TEST (FolderObserver, StopFlagAndDestructionEndAWalkBetweenFiles)
{
    test::TempDataRoots data;
    const auto dir = data.root().getChildFile ("many");
    for (int i = 0; i < 3000; ++i)
        dir.getChildFile ("f" + juce::String (i / 100) + "/" + juce::String (i)).create();

    // The stop flag ends polling: nothing new is reported after it.
    {
        std::atomic<bool> stop { false };
        FolderObserver observer (&stop, fast_poll_ms);
        Recorder r (observer);
        observer.add_folder (dir);
        stop = true;
        test::pump_for (3 * fast_poll_ms);
        dir.getChildFile ("after").create();
        EXPECT_TRUE (r.take (0).isEmpty());
    }

    // Destroyed in the middle of passes, again and again: no event arrives
    // from a gone observer and nothing waits long.
    for (int round = 0; round < 20; ++round)
    {
        std::atomic<bool> stop { false };
        auto observer = std::make_unique<FolderObserver> (&stop, 1);
        {
            Recorder r (*observer);
            observer->add_folder (dir);
            dir.getChildFile ("r" + juce::String (round)).create();
            juce::Thread::sleep (round % 5);
            const auto start = juce::Time::getMillisecondCounter();
            observer.reset();
            EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
        }
        test::pump_for (5);
    }
}
