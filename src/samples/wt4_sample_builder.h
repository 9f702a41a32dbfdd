#pragma once
// Wt4SampleBuilder: builds the playable form of an NMF set where building
// takes long (a set with grain data analyses and filters every layer eight
// times), on a background job, and hands the finished sample to the
// message thread. A set without grain data is built at once: it takes
// milliseconds.
//
//     builder.build (set, [this] (std::shared_ptr<const Wt4Sample> s) { slot.store (s); });   // message thread
//
// Only the newest request is delivered: a build asked for while one runs
// replaces it (the older one stops at its next check between building steps
// and its result is dropped); the builder's destructor stops a running
// build the same way. Message thread only; the callback runs there, never
// after the builder is gone.

#include "core/background_job.h"
#include "samples/wt4_sample.h"

#include <functional>
#include <memory>

namespace vlmk {

class Wt4SampleBuilder
{
public:
    using Ready = std::function<void (std::shared_ptr<const Wt4Sample>)>;

    Wt4SampleBuilder();
    ~Wt4SampleBuilder();

    void build (std::shared_ptr<const NMFSet> set, Ready on_ready);
    bool is_building() const noexcept { return job.is_running(); }
    // Waits for a running build's work to end (tests, shutdown).
    bool wait_for_work (int timeout_ms) const { return job.wait_for_work (timeout_ms); }

private:
    // Counts requests: a delivery for an older one is dropped.
    int generation = 0;
    BackgroundJob job;

    JUCE_DECLARE_NON_COPYABLE (Wt4SampleBuilder)
};

} // namespace vlmk
