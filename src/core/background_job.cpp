#include "core/background_job.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace vlmk {

// What one start shares between the job, its thread and its delivery.
struct BackgroundJob::Run
{
    Context context;
    Work work;
    Done on_done;
    std::thread thread;
    std::atomic<bool> running { true };
    juce::WaitableEvent returned { true };
};

BackgroundJob::BackgroundJob (const juce::String& thread_name) : name (thread_name) {}

BackgroundJob::~BackgroundJob()
{
    cancel_and_wait();
}

void BackgroundJob::start (Work work, Done on_done)
{
    cancel_and_wait();

    auto r = std::make_shared<Run>();
    r->work = std::move (work);
    r->on_done = std::move (on_done);
    run = r;

    std::weak_ptr<Run> weak = r;
    r->thread = std::thread ([raw = r.get(), weak, thread_name = name]
    {
        juce::Thread::setCurrentThreadName (thread_name);
        bool ok = false;
        try
        {
            ok = raw->work (raw->context);
        }
        catch (...)
        {
            ok = false;
        }
        // Work that returned true has its result: a late cancel does not drop it.
        const auto outcome = ok ? Outcome::finished : raw->context.should_stop() ? Outcome::cancelled : Outcome::failed;
        if (outcome == Outcome::finished)
            raw->context.set_progress (1.0f);
        raw->running = false;
        raw->returned.signal();

        juce::MessageManager::callAsync ([weak, outcome]
        {
            // The job keeps the run alive; a job that has gone or restarted
            // has dropped it, and its delivery with it.
            if (auto live = weak.lock())
                if (live->on_done)
                {
                    auto done = std::move (live->on_done);
                    live->on_done = nullptr;
                    done (outcome);
                }
        });
    });
}

void BackgroundJob::cancel() noexcept
{
    if (run != nullptr)
        run->context.stop = true;
}

void BackgroundJob::cancel_and_wait()
{
    if (run == nullptr)
        return;
    run->context.stop = true;
    if (run->thread.joinable())
        run->thread.join();
    run->on_done = nullptr;
    run.reset();
}

bool BackgroundJob::is_running() const noexcept
{
    return run != nullptr && run->running.load();
}

float BackgroundJob::get_progress() const noexcept
{
    return run != nullptr ? run->context.progress.load (std::memory_order_relaxed) : 0.0f;
}

bool BackgroundJob::wait_for_work (int timeout_ms) const
{
    return run == nullptr || run->returned.wait (timeout_ms);
}

} // namespace vlmk
