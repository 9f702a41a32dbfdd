#pragma once
// BackgroundJob: one piece of long work (an analysis, a training, a folder
// walk) on a thread of its own, with progress, cancel and a result delivered
// on the message thread.
//
// The work owns its data and checks `should_stop` often. When it returns,
// `on_done` runs on the message thread with how it ended, unless the job
// object has gone by then (the delivery holds only a weak reference): a
// result is delivered once or not at all, never to a dead owner.
//
//     job.start ([data] (BackgroundJob::Context& c) {
//         for (int i = 0; i < n; ++i) { if (c.should_stop()) return false; ...; c.set_progress (i / (float) n); }
//         return true; },
//         [this] (BackgroundJob::Outcome o) { if (o == BackgroundJob::Outcome::finished) use (result); });
//
// start, cancel and the destructor are called on the message thread; the
// destructor asks the work to stop and waits for it. Work that returns true
// is reported finished even when a cancel came after it had ended. Nothing
// here may be called on the audio thread.

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vlmk {

class BackgroundJob
{
public:
    enum class Outcome { finished, cancelled, failed };

    class Context
    {
    public:
        bool should_stop() const noexcept { return stop.load (std::memory_order_relaxed); }
        // 0..1; values outside are clamped.
        void set_progress (float p) noexcept { progress.store (juce::jlimit (0.0f, 1.0f, p), std::memory_order_relaxed); }

    private:
        friend class BackgroundJob;
        std::atomic<bool> stop { false };
        std::atomic<float> progress { 0.0f };
    };

    // True when the work finished; false when it gave up (cancelled if a stop
    // was asked for, else failed). An exception counts as failed.
    using Work = std::function<bool (Context&)>;
    using Done = std::function<void (Outcome)>;

    explicit BackgroundJob (const juce::String& thread_name = "BackgroundJob");
    ~BackgroundJob();

    // Starts the work; a job already running is cancelled and waited for
    // first (its delivery is dropped).
    void start (Work work, Done on_done);

    // Asks the work to stop; work that then gives up reports `cancelled`.
    void cancel() noexcept;

    // Cancels and waits for the thread to end; the pending delivery is dropped.
    void cancel_and_wait();

    bool is_running() const noexcept;
    float get_progress() const noexcept;

    // Waits for the work to return (tests, shutdown); true when it did.
    bool wait_for_work (int timeout_ms) const;

private:
    struct Run;
    juce::String name;
    std::shared_ptr<Run> run;

    JUCE_DECLARE_NON_COPYABLE (BackgroundJob)
};

} // namespace vlmk
