/*
 * Runs short pieces of work on a BackgroundJob and pumps the message loop to see what its
 * completion callback receives. The work runs apart from the test, while the outcome arrives only
 * once messages are pumped. The tests use that gap to destroy or restart a job between the end of
 * its work and the delivery.
 */
#include <gtest/gtest.h>

#include "core/background_job.h"
#include "pump_messages.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace vlmk;

TEST (BackgroundJob, DeliversHowTheWorkEndedOnTheMessageThread)
{
    struct Case
    {
        const char* name;
        bool result;
        bool throws;
        bool cancel;
        BackgroundJob::Outcome expected;
    };
    const Case cases[] = {
        { "finished", true, false, false, BackgroundJob::Outcome::finished },
        { "gave up", false, false, false, BackgroundJob::Outcome::failed },
        { "threw", false, true, false, BackgroundJob::Outcome::failed },
        { "cancelled", false, false, true, BackgroundJob::Outcome::cancelled },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BackgroundJob job;
        std::optional<BackgroundJob::Outcome> outcome;
        bool on_message_thread = false;
        std::atomic<bool> go { false };
        // The work spins until go is set, so is_running() and cancel() below are sure to meet a
        // job that has not finished.
        job.start ([&] (BackgroundJob::Context& ctx) {
            while (! go && ! ctx.should_stop())
                std::this_thread::yield();
            ctx.set_progress (0.5f);
            if (c.throws)
                throw std::runtime_error ("bad");
            // A cancelled job returns false here just as one that gave up does, yet its outcome
            // must be cancelled, not failed.
            return c.result && ! ctx.should_stop(); },
            [&] (BackgroundJob::Outcome o) {
                outcome = o;
                on_message_thread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            });
        EXPECT_TRUE (job.is_running());
        if (c.cancel)
            job.cancel();
        go = true;
        ASSERT_TRUE (test::pump_messages ([&] { return outcome.has_value(); }));
        EXPECT_EQ (*outcome, c.expected);
        EXPECT_TRUE (on_message_thread);
        EXPECT_FALSE (job.is_running());
        // Finishing moves the progress to 1; the other outcomes leave it at the 0.5 the work set.
        EXPECT_FLOAT_EQ (job.get_progress(), c.expected == BackgroundJob::Outcome::finished ? 1.0f : 0.5f);
    }
}

TEST (BackgroundJob, NothingIsDeliveredToAGoneOrRestartedJob)
{
    int deliveries = 0;
    {
        BackgroundJob job;
        job.start ([] (BackgroundJob::Context&) { return true; }, [&] (BackgroundJob::Outcome) { ++deliveries; });
        // Waits for the work without pumping messages, so its delivery is still pending when the
        // job goes.
        ASSERT_TRUE (job.wait_for_work (2000));
    } // gone before the message loop ran
    test::pump_for (50);
    EXPECT_EQ (deliveries, 0);

    BackgroundJob job;
    // Adds 10 where the first job adds 1, so a wrong total tells which stale callback ran.
    job.start ([] (BackgroundJob::Context&) { return true; }, [&] (BackgroundJob::Outcome) { deliveries += 10; });
    ASSERT_TRUE (job.wait_for_work (2000));
    std::optional<BackgroundJob::Outcome> second;
    job.start ([] (BackgroundJob::Context&) { return true; }, [&] (BackgroundJob::Outcome o) { second = o; });
    ASSERT_TRUE (test::pump_messages ([&] { return second.has_value(); }));
    // Pumps on after the second outcome, so that a late delivery from the replaced run would still
    // be counted.
    test::pump_for (20);
    EXPECT_EQ (deliveries, 0);
    EXPECT_EQ (*second, BackgroundJob::Outcome::finished);
}

TEST (BackgroundJob, DestroyingARunningJobStopsAndWaitsForIt)
{
    // Declared outside the block because the work writes it while the job is being destroyed. It
    // is true afterwards only if the destructor waited for the work to return.
    std::atomic<bool> returned { false };
    {
        BackgroundJob job;
        job.start ([&] (BackgroundJob::Context& ctx) {
            while (! ctx.should_stop())
                std::this_thread::yield();
            returned = true;
            return false; },
            [] (BackgroundJob::Outcome) { FAIL(); });
    }
    EXPECT_TRUE (returned);
    test::pump_for (20);
}
