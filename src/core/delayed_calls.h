#pragma once
// Calls to run on the message thread after a delay, owned by the object that
// schedules them: when the owner goes, its pending calls go with it (nothing
// is left behind to fire later or to leak at shutdown).
//
//     DelayedCalls later;
//     later.call_after (500, [this] { end_hold(); });

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace vlmk {

class DelayedCalls : private juce::Timer
{
public:
    DelayedCalls() = default;
    ~DelayedCalls() override;

    // Message thread. Calls with equal delays run in the order they were added.
    void call_after (int delay_ms, std::function<void()> call);

    int get_num_pending() const noexcept { return (int) pending.size(); }

private:
    struct Entry
    {
        juce::uint32 due;
        std::function<void()> call;
    };

    void timerCallback() override;
    void schedule_next (juce::uint32 now);

    std::vector<Entry> pending;  // by due time
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (DelayedCalls)
};

} // namespace vlmk
