#include "samples/resynth/resynthesis_job.h"

#include "samples/resynth/decomposer.h"

namespace vlmk {

namespace {

// A set delivered as finished must come back with its grain data from the
// stored form that presets and the host keep.
bool keeps_grains_when_stored (const NMFSet& set)
{
    if (set.grains == nullptr)
        return true;
    if (! set.grains->is_valid())
        return false;
    const Grain4Set stored (set.grains->to_var());
    return stored.is_valid() && stored.marks == set.grains->marks && stored.layers.size() == set.grains->layers.size()
           && stored.layers.getReference (0).size() == set.grains->layers.getReference (0).size();
}

} // namespace

// What one run shares between its work (which fills in the set) and its
// delivery (which hands it on, once).
struct ResynthesisJob::Pending
{
    std::shared_ptr<NMFSet> set;
    Done done;

    void deliver (BackgroundJob::Outcome outcome)
    {
        if (! done)
            return;
        auto call = std::move (done);
        done = nullptr;
        call (outcome, outcome == BackgroundJob::Outcome::finished ? set : nullptr);
    }
};

ResynthesisJob::ResynthesisJob (int log_instance_, Configure configure_)
    : log_instance (log_instance_), configure (std::move (configure_))
{
}

ResynthesisJob::~ResynthesisJob() = default;

void ResynthesisJob::start (const juce::String& path, int mode, int osc_index, Done done)
{
    // The run before this one reports how it ended before the new one starts:
    // a set it has finished is handed over, not dropped with its delivery.
    if (pending != nullptr)
    {
        job.cancel_and_wait();
        auto previous = std::move (pending);
        previous->deliver (previous->set != nullptr ? BackgroundJob::Outcome::finished : BackgroundJob::Outcome::cancelled);
    }

    pending = std::make_shared<Pending>();
    pending->done = std::move (done);
    const int instance = log_instance;

    job.start (
        [p = pending, path, mode, osc_index, instance, configure = configure] (BackgroundJob::Context& context)
        {
            Decomposer decomposer (&instance);
            if (configure)
                configure (decomposer);
            // Grain mode's mark search comes first and takes about this share of the time.
            const double search_share = mode == 2 ? 0.15 : 0.0;
            decomposer.search_progress_hook = [&context, search_share] (double value)
            { context.set_progress ((float) (search_share * value)); };
            decomposer.progress_hook = [&context, search_share] (double value)
            { context.set_progress ((float) (search_share + (1.0 - search_share) * value)); };
            decomposer.aborted_hook = [&context] { return context.should_stop(); };
            auto set = decomposer.run (path, mode, osc_index);
            if (set == nullptr || ! set->is_valid())
                return false;
            if (! keeps_grains_when_stored (*set))
            {
                decomposer.log ("Grain4Nmf: " + path + " grain data does not survive storing, import failed.");
                return false;
            }
            p->set = std::move (set);
            return true;
        },
        [p = pending] (BackgroundJob::Outcome outcome) { p->deliver (outcome); });
}

} // namespace vlmk
