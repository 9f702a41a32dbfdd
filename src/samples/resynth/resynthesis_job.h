#pragma once
// ResynthesisJob: one decomposition of an audio file into an NMFSet, run on
// a thread of its own with progress and cancel; the set is handed to the
// message thread.
//
//     job.start (path, 2, osc_index, [this] (BackgroundJob::Outcome o, std::shared_ptr<NMFSet> set) {
//         if (o == BackgroundJob::Outcome::finished) use (set);   // valid
//     });
//     job.get_progress();    // message thread: 0 .. 1 for a progress bar
//     job.cancel();          // the user's cancel
//
// The work owns its copy of the path and the log instance number, so an
// owner that goes away leaves nothing dangling: its destructor stops the
// work and waits, and no delivery reaches it. A finished set is always
// delivered (also when a cancel came after it was complete, or a new run is
// started before the delivery arrived); a cancelled or failed run delivers
// no set, so the caller's state stays as it was. Message thread only.

#include "core/background_job.h"
#include "samples/nmf_set.h"

#include <functional>
#include <memory>

namespace vlmk {

struct Decomposer;

class ResynthesisJob
{
public:
    using Done = std::function<void (BackgroundJob::Outcome, std::shared_ptr<NMFSet>)>;

    // Changes the decomposer's settings before a run (the defaults when empty).
    using Configure = std::function<void (Decomposer&)>;

    // log_instance: the instance number the job's log lines carry.
    explicit ResynthesisJob (int log_instance, Configure configure = {});
    // Stops a run and waits for it; its delivery is dropped with the owner.
    ~ResynthesisJob();

    // Starts a run (mode 1 classic, 2 grains; osc_index 1 or 2 chooses the
    // channel of a stereo file). done gets the set only when the outcome is
    // finished. A run not yet delivered is settled first: its done is called
    // at once, with its set when it had finished, else as cancelled.
    void start (const juce::String& path, int mode, int osc_index, Done done);

    void cancel() noexcept { job.cancel(); }
    bool is_running() const noexcept { return job.is_running(); }
    float get_progress() const noexcept { return job.get_progress(); }
    // Tests and shutdown: waits for the work to return.
    bool wait_for_work (int timeout_ms) const { return job.wait_for_work (timeout_ms); }

private:
    struct Pending;

    int log_instance;
    Configure configure;
    std::shared_ptr<Pending> pending;
    BackgroundJob job { "Resynthesis" };   // last: stopped before the rest goes
};

} // namespace vlmk
