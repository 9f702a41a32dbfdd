// Building the preset index of 5,000 presets from nothing: a new index walks
// the three roots and reads each file's metadata. Files carry the quick
// metadata at the root (as saved presets do) or only the metadata part (as
// old files may), and a block of sample data behind it.
//
//   BM_IndexFromColdStart         a new index of its own, built on the spot
//   BM_ObserverPass/unchanged     one folder-observer pass over the library
//                                 as it stands between changes (folder
//                                 times settled): times of the files only
//   BM_ObserverPass/walking       the same pass while the folders' times are
//                                 not settled: a full walk of every root
#include "bench_main.h"

#include "platform/data_roots.h"
#include "presets/all_presets.h"
#include "presets/folder_observer.h"
#include "presets/preset_roots.h"

using namespace vlmk;

namespace {

constexpr int num_presets = 5000;

juce::ValueTree make_tree (int i, bool quick)
{
    juce::ValueTree root ("Sarn_Plugin");
    if (quick)
    {
        root.setProperty ("Q_TAGS", juce::Array<juce::var> { "BASS", "DARK" }, nullptr);
        root.setProperty ("Q_NOTES", "notes of preset " + juce::String (i), nullptr);
        root.setProperty ("Q_AUTHOR", "author " + juce::String (i % 17), nullptr);
    }
    juce::ValueTree parts ("PARTS");
    juce::ValueTree meta ("SARN_SPECIFIC_STATE");
    meta.setProperty ("TAG_LIST", juce::Array<juce::var> { "BASS", "DARK" }, nullptr);
    meta.setProperty ("AUTHOR_NAME", "author", nullptr);
    parts.appendChild (meta, nullptr);
    for (int s = 0; s < 10; ++s)
    {
        juce::ValueTree strip ("STRIP");
        for (int p = 0; p < 40; ++p)
            strip.setProperty ("p" + juce::String (p), p * 0.01 + i, nullptr);
        parts.appendChild (strip, nullptr);
    }
    juce::MemoryBlock sample (16 * 1024, true);
    parts.setProperty ("NMFSET_1", sample, nullptr);
    root.appendChild (parts, nullptr);
    return root;
}

struct Fixture
{
    Fixture() : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("preset_index_bench", "", false))
    {
        DataRoots::set_override (folder.getChildFile ("user"), folder.getChildFile ("shared"), folder.getChildFile ("home"));
        const juce::File roots[] { folder.getChildFile ("user/Velmarok/Tolvar/USER PRESETS"),
                                   folder.getChildFile ("shared/Velmarok/Tolvar/FACTORY"),
                                   folder.getChildFile ("shared/Velmarok/Tolvar/PACKS/SOME PACK") };
        for (int i = 0; i < num_presets; ++i)
        {
            const auto dir = roots[i % 3].getChildFile ("SUB " + juce::String (i % 25));
            dir.createDirectory();
            juce::FileOutputStream out (dir.getChildFile ("Preset " + juce::String (i) + ".tolvar"));
            make_tree (i, i % 10 != 0).writeToStream (out);   // one in ten without quick metadata
        }
    }
    ~Fixture()
    {
        DataRoots::clear_override();
        folder.deleteRecursively();
    }
    juce::File folder;
};

Fixture* fixture = nullptr;

void BM_IndexFromColdStart (benchmark::State& state)
{
    std::atomic<bool> stop { false };
    int listed = 0;
    for (auto _ : state)
    {
        AllPresets index (&stop);
        listed = index.get_presets().size();
        benchmark::DoNotOptimize (listed);
    }
    state.counters["presets"] = listed;
    // Seconds per preset; shown with an SI prefix ("115u" is 115 microseconds).
    state.counters["per_preset"] = benchmark::Counter (num_presets, benchmark::Counter::kIsIterationInvariantRate
                                                                     | benchmark::Counter::kInvert);
}

// Every folder below the roots, the roots included, to the given time.
void set_folder_times (juce::Time time)
{
    for (const auto& root : get_preset_roots())
    {
        walk_folder (root.folder, true, [time] (const juce::File& entry)
        {
            if (entry.isDirectory())
                entry.setLastModificationTime (time);
            return true;
        });
        root.folder.setLastModificationTime (time);
    }
}

void BM_ObserverPass (benchmark::State& state)
{
    const bool settled = state.range (0) == 0;
    const auto now = juce::Time::getCurrentTime();
    // Long ago, or ahead of the clock (never settled).
    set_folder_times (settled ? now - juce::RelativeTime::hours (1) : now + juce::RelativeTime::hours (1));
    FolderObserver observer (nullptr, 3600 * 1000);   // passes only when asked
    for (const auto& root : get_preset_roots())
        observer.add_folder (root.folder);
    const int walks_before = observer.get_walk_count();
    for (auto _ : state)
        observer.scan();
    state.counters["walks_per_pass"] = (double) (observer.get_walk_count() - walks_before) / (double) state.iterations();
    state.SetLabel (settled ? "unchanged" : "walking");
}

} // namespace

BENCHMARK (BM_IndexFromColdStart)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_ObserverPass)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (10);

int main (int argc, char** argv)
{
    const vlmk::bench::IdleSecondThread idle_thread;
    return vlmk::bench::run_with_fixture (argc, argv, fixture);
}
