#include "samples/resynth/resynthesis_job.h"

#include "samples/resynth/decomposer.h"

namespace vlmk {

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
            decomposer.progress_hook = [&context] (double value) { context.set_progress ((float) value); };
            decomposer.aborted_hook = [&context] { return context.should_stop(); };
            auto set = decomposer.run (path, mode, osc_index);
            if (set == nullptr || ! set->is_valid())
                return false;
            p->set = std::move (set);
            return true;
        },
        [p = pending] (BackgroundJob::Outcome outcome) { p->deliver (outcome); });
}

} // namespace vlmk
