// The folder observer: what a pass reports, late roots, stopping and
// destruction while a walk runs.
#include <gtest/gtest.h>

#include "preset_files.h"
#include "pump_messages.h"
#include "temp_data_roots.h"

#include "core/linkable.h"
#include "presets/folder_observer.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>

using namespace vlmk;

namespace {

constexpr int fast_poll_ms = 50;

struct Recorder : Receiver
{
    explicit Recorder (FolderObserver& o) : observer (o)
    {
        o._on_added.connect (this, [this] (juce::File f) { events.add ("added " + f.getFileName()); });
        o._on_removed.connect (this, [this] (juce::File f) { events.add ("removed " + f.getFileName()); });
        o._on_changed.connect (this, [this] (juce::File f) { events.add ("changed " + f.getFileName()); });
        o._on_folder_changed.connect (this, [this] (juce::File f) { events.add ("folder " + f.getFileName()); });
    }
    ~Recorder() override { disconnect_all(); }

    // Waits (as long as a loaded machine may need) until the polling thread
    // has reported every expected event, then makes sure one more whole pass
    // has run and everything posted before it has arrived. The result is the
    // distinct events, sorted, or a note on an event reported more than once
    // that a pass can only report once. A change seen by two passes (a busy
    // machine, a poll late) is reported again; an addition or removal is not.
    juce::StringArray take (juce::StringArray expected)
    {
        test::pump_messages ([&]
        {
            for (const auto& e : expected)
                if (! events.contains (e))
                    return false;
            return true;
        }, 30000);
        observer.scan();
        std::atomic<bool> flushed { false };
        juce::MessageManager::callAsync ([&flushed] { flushed = true; });
        test::pump_messages ([&] { return flushed.load(); }, 30000);

        auto out = events;
        events.clear();
        for (const auto& e : out)
            if ((e.startsWith ("added ") || e.startsWith ("removed ")) && out.indexOf (e, false, out.indexOf (e) + 1) >= 0)
                return { "repeated: " + e };
        out.removeDuplicates (false);
        out.sort (false);
        return out;
    }

    FolderObserver& observer;
    juce::StringArray events;
};

void set_time (const juce::File& f, juce::int64 ms)
{
    f.setLastModificationTime (juce::Time (ms));
}

juce::StringArray sorted (juce::StringArray a)
{
    a.sort (false);
    return a;
}

// Files appear in the observed folder whole, in one rename: a file written in
// place (or through a temporary sibling) could be seen half-made.
void put (const juce::File& staging, const juce::File& target, const juce::String& text)
{
    const auto made = staging.getChildFile ("made");
    ASSERT_TRUE (made.replaceWithText (text));
    ASSERT_TRUE (made.replaceFileIn (target));
}

} // namespace

TEST (FolderObserver, ReportsAddedChangedRemovedAndRenamed)
{
    test::TempDataRoots data;
    const auto dir = data.root().getChildFile ("watched");
    const auto staging = data.root().getChildFile ("staging");
    staging.createDirectory();
    dir.getChildFile ("sub").createDirectory();
    dir.getChildFile ("old.txt").replaceWithText ("x");
    std::atomic<bool> stop { false };
    FolderObserver observer (&stop, fast_poll_ms);
    Recorder r (observer);
    observer.add_folder (dir);
    EXPECT_EQ (r.take ({}), juce::StringArray());   // what was there is never "added"

    const auto file = dir.getChildFile ("new.txt");
    put (staging, file, "x");
    EXPECT_EQ (r.take ({ "added new.txt", "folder watched" }), sorted ({ "added new.txt", "folder watched" }));

    set_time (file, file.getLastModificationTime().toMilliseconds() + 5000);
    EXPECT_EQ (r.take ({ "changed new.txt", "folder watched" }), sorted ({ "changed new.txt", "folder watched" }));

    // Same second, other size: a half-written file completing. The new
    // content gets the old time before it is moved in, so no poll can see
    // the file with a new time in between.
    const auto time = file.getLastModificationTime().toMilliseconds();
    const auto completed = staging.getChildFile ("completed.txt");
    completed.replaceWithText ("longer text");
    set_time (completed, time);
    ASSERT_TRUE (completed.replaceFileIn (file));
    EXPECT_EQ (r.take ({ "changed new.txt", "folder watched" }), sorted ({ "changed new.txt", "folder watched" }));

    ASSERT_TRUE (dir.getChildFile ("old.txt").moveFileTo (dir.getChildFile ("renamed.txt")));
    EXPECT_EQ (r.take ({ "added renamed.txt", "removed old.txt", "folder watched" }),
               sorted ({ "added renamed.txt", "folder watched", "removed old.txt" }));

    file.deleteFile();
    EXPECT_EQ (r.take ({ "removed new.txt", "folder watched" }), sorted ({ "removed new.txt", "folder watched" }));

    // A hidden file is never reported; a file in a sub-folder changes the
    // sub-folder too. Times count in whole seconds, so the folder gets a time
    // of its own after the file went in.
    put (staging, dir.getChildFile (".hidden"), "x");
    put (staging, dir.getChildFile ("sub/inner.txt"), "x");
    set_time (dir.getChildFile ("sub"), 1000000);
    EXPECT_EQ (r.take ({ "added inner.txt", "changed sub", "folder watched" }),
               sorted ({ "added inner.txt", "changed sub", "folder watched" }));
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

    // The folder appears with its content in one rename.
    const auto made = data.root().getChildFile ("made");
    made.getChildFile ("PACK/a.tolvar").create();
    ASSERT_TRUE (made.moveFileTo (late));
    EXPECT_EQ (r.take ({ "added PACK", "added a.tolvar", "folder late" }),
               sorted ({ "added PACK", "added a.tolvar", "folder late" }));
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
        test::pump_for (4 * fast_poll_ms);
        EXPECT_TRUE (r.events.isEmpty());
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

TEST (FolderObserver, AnUnchangedLibraryCostsNoWalk)
{
    test::TempDataRoots data;
    const auto dir = data.root().getChildFile ("library");
    const auto staging = data.root().getChildFile ("staging");
    staging.createDirectory();
    const auto sub = dir.getChildFile ("sub");
    sub.createDirectory();
    dir.getChildFile ("a.txt").replaceWithText ("x");
    sub.getChildFile ("b.txt").replaceWithText ("x");
    const auto old = juce::Time::currentTimeMillis() - 3600 * 1000;
    for (const auto& f : { dir.getChildFile ("a.txt"), sub.getChildFile ("b.txt"), sub, dir })
        set_time (f, old);

    std::atomic<bool> stop { false };
    FolderObserver observer (&stop, 3600 * 1000);   // passes only when asked
    Recorder r (observer);
    // One pass, then what it reported.
    auto pass = [&] (juce::StringArray expected)
    {
        observer.scan();
        return r.take (std::move (expected));
    };
    observer.add_folder (dir);
    for (int i = 0; i < 3; ++i)
        observer.scan();
    EXPECT_EQ (pass ({}), juce::StringArray());
    EXPECT_EQ (observer.get_walk_count(), 0);

    // A file changed in place is found by its time and size alone.
    set_time (sub.getChildFile ("b.txt"), old + 5000);
    EXPECT_EQ (pass ({ "changed b.txt", "folder library" }), sorted ({ "changed b.txt", "folder library" }));
    sub.getChildFile ("b.txt").replaceWithText ("longer");
    set_time (sub.getChildFile ("b.txt"), old + 5000);
    set_time (sub, old);
    EXPECT_EQ (pass ({ "changed b.txt", "folder library" }), sorted ({ "changed b.txt", "folder library" }));
    EXPECT_EQ (observer.get_walk_count(), 0);

    // A new file changes its folder's time: that folder is walked.
    put (staging, sub.getChildFile ("c.txt"), "x");
    EXPECT_EQ (pass ({ "added c.txt", "changed sub", "folder library" }),
               sorted ({ "added c.txt", "changed sub", "folder library" }));
    EXPECT_GT (observer.get_walk_count(), 0);

    // A folder time the last walk saw too soon after it (here: ahead of the
    // clock) is no proof: every pass walks until one has seen it settled.
    set_time (sub, juce::Time::currentTimeMillis() + 600 * 1000);
    observer.scan();
    const int walks = observer.get_walk_count();
    observer.scan();
    EXPECT_EQ (observer.get_walk_count(), walks + 1);
    set_time (sub, old);
    observer.scan();
    const int settled = observer.get_walk_count();
    observer.scan();
    EXPECT_EQ (observer.get_walk_count(), settled);
    pass ({});

    // A removal changes the folder's time as well.
    dir.getChildFile ("a.txt").deleteFile();
    EXPECT_EQ (pass ({ "removed a.txt", "folder library" }), sorted ({ "folder library", "removed a.txt" }));
    EXPECT_GT (observer.get_walk_count(), settled);
}

#if defined(__linux__)
namespace {

// The nice value of this process's thread of that name (-100 when none).
int nice_of_thread (const juce::String& name)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim() != name)
            continue;
        // The command name stands in parentheses; the nice value is the
        // 17th field after them.
        std::ifstream in (task.getChildFile ("stat").getFullPathName().toStdString());
        std::string stat ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        std::istringstream fields (stat.substr (stat.rfind (')') + 2));
        std::string field;
        for (int i = 0; i < 17 && fields >> field; ++i)
        {
        }
        return std::stoi (field);
    }
    return -100;
}

} // namespace

// The framework starts threads on Linux at the normal priority whatever it
// is asked: the polling thread lowers itself, and only itself.
TEST (FolderObserver, PollsAtTheLowestPriority)
{
    test::TempDataRoots data;
    const int own = nice_of_thread (juce::File ("/proc/thread-self/comm").loadFileAsString().trim());
    FolderObserver observer (nullptr, fast_poll_ms);
    int nice = -100;
    test::pump_messages ([&] { return (nice = nice_of_thread ("folder observer")) == 19; }, 3000);
    EXPECT_EQ (nice, 19);
    EXPECT_EQ (nice_of_thread (juce::File ("/proc/thread-self/comm").loadFileAsString().trim()), own);
}
#endif
