#include "ui/framework/shown_timer.h"

#include <algorithm>

namespace vlmk {

namespace {
EditorTick* tick_instance = nullptr;
}

ShownTimer::ShownTimer (juce::Component& shown_by) : component (shown_by) {}

ShownTimer::~ShownTimer() { stopTimer(); }

void ShownTimer::startTimer (int interval_ms)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool was_running = isTimerRunning();
    interval = std::max (1, interval_ms);
    due_ms = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (interval);
    if (! was_running)
        EditorTick::add (*this);
    else
        tick_instance->update_period();
}

void ShownTimer::stopTimer()
{
    if (! isTimerRunning())
        return;
    JUCE_ASSERT_MESSAGE_THREAD
    interval = 0;
    EditorTick::remove (*this);
}

bool ShownTimer::is_on_screen (const juce::Component& shown)
{
    for (auto* c = &shown;; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;
        if (c->getParentComponent() == nullptr)
            return c->isOnDesktop();
    }
}

//==============================================================================
EditorTick* EditorTick::get_instance() { return tick_instance; }

EditorTick::~EditorTick() { stopTimer(); }

void EditorTick::add (ShownTimer& timer)
{
    if (tick_instance == nullptr)
        tick_instance = new EditorTick();
    tick_instance->timers.push_back (&timer);
    ++tick_instance->live;
    tick_instance->update_period();
}

void EditorTick::remove (ShownTimer& timer)
{
    auto* tick = tick_instance;
    if (tick == nullptr)
        return;
    auto& all = tick->timers;
    const auto it = std::find (all.begin(), all.end(), &timer);
    if (it == all.end())
        return;
    --tick->live;
    // A callback may stop timers (its own or others) while the tick walks
    // the list: the slot is emptied and the list compacted after the walk.
    if (tick->ticking)
    {
        *it = nullptr;
        return;
    }
    all.erase (it);
    if (tick->live == 0)
    {
        tick_instance = nullptr;
        delete tick;
        return;
    }
    tick->update_period();
}

void EditorTick::update_period()
{
    int shortest = 0;
    for (auto* timer : timers)
        if (timer != nullptr && (shortest == 0 || timer->interval < shortest))
            shortest = timer->interval;
    if (shortest == period)
        return;
    period = shortest;
    if (period > 0)
        startTimer (period);
    else
        stopTimer();
}

void EditorTick::timerCallback()
{
    ticking = true;
    const auto now = juce::Time::getMillisecondCounter();
    const int early = period / 2;
    // Timers started by a callback are appended and may run in this walk.
    for (size_t i = 0; i < timers.size(); ++i)
    {
        auto* timer = timers[i];
        if (timer == nullptr || static_cast<int> (now - timer->due_ms) < -early)
            continue;
        if (! ShownTimer::is_on_screen (timer->component))
        {
            ++skipped;
            continue;
        }
        timer->due_ms = now + static_cast<juce::uint32> (timer->interval);
        ++callbacks;
        timer->timerCallback();
    }
    ticking = false;
    timers.erase (std::remove (timers.begin(), timers.end(), nullptr), timers.end());
    if (live == 0)
    {
        tick_instance = nullptr;
        delete this;   // the framework touches no timer after its callback
        return;
    }
    update_period();
}

} // namespace vlmk
