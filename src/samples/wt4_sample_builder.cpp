/*
 * Chooses for each request between building in the caller's thread and building on a background
 * job. Either way the generation counter goes up first; on the job path the worker fills a shared
 * slot that the delivery callback then empties.
 */
#include "samples/wt4_sample_builder.h"

#include "samples/nmf_set.h"

namespace vlmk {

Wt4SampleBuilder::Wt4SampleBuilder() : job ("Wt4SampleBuilder") {}

Wt4SampleBuilder::~Wt4SampleBuilder() = default;

void Wt4SampleBuilder::build (std::shared_ptr<const NMFSet> set, Ready on_ready)
{
    const int request = ++generation;
    const bool long_build = set != nullptr && set->grains != nullptr && set->grains->is_valid();
    if (! long_build)
    {
        job.cancel();
        // on_ready runs inside this call, before build() returns.
        on_ready (set == nullptr ? shared_default_wt4_sample() : std::make_shared<const Wt4Sample> (std::move (set)));
        return;
    }
    auto result = std::make_shared<std::shared_ptr<const Wt4Sample>>();
    // Starting waits for a build still running: it stops at its next check.
    job.start ([set, result] (BackgroundJob::Context& context)
               {
                   auto sample = std::make_shared<const Wt4Sample> (set, [&context] { return context.should_stop(); });
                   if (sample->stopped)
                       return false;
                   *result = std::move (sample);
                   return true;
               },
               // The job delivers only while it (and so this builder) exists.
               [this, request, result, on_ready = std::move (on_ready)] (BackgroundJob::Outcome outcome)
               {
                   // The generation test catches a build that had already finished, but was not
                   // yet delivered, when a newer request came in.
                   if (outcome == BackgroundJob::Outcome::finished && request == generation)
                       on_ready (std::move (*result));
               });
}

} // namespace vlmk
