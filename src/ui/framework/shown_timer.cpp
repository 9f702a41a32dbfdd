#include "ui/framework/shown_timer.h"

#include <algorithm>
#include <utility>

namespace vlmk {

namespace {

EditorTick* tick_instance = nullptr;

// Millisecond counters wrap: compared by their difference.
bool earlier (juce::uint32 a, juce::uint32 b) noexcept { return static_cast<int> (a - b) < 0; }

} // namespace

ShownTimer::ShownTimer (juce::Component& shown_by, Runs runs_when) : component (shown_by), runs (runs_when) {}

ShownTimer::~ShownTimer() { stopTimer(); }

void ShownTimer::startTimer (int interval_ms)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int old_interval = interval;
    interval = std::max (1, interval_ms);
    due_ms = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (interval);
    if (old_interval == 0)
    {
        EditorTick::add (*this);
        return;
    }
    tick_instance->leave (*this, old_interval);
    tick_instance->join (*this);
}

void ShownTimer::stopTimer()
{
    if (! isTimerRunning())
        return;
    JUCE_ASSERT_MESSAGE_THREAD
    const int old_interval = std::exchange (interval, 0);
    EditorTick::remove (*this, old_interval);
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

// The tick carries the relays' poll for as long as it exists; it starts as
// if its polls had found nothing for a while.
EditorTick::EditorTick() { AsyncRelayBase::hold_poll (true); }

EditorTick::~EditorTick()
{
    stop_loop_timer();
    AsyncRelayBase::hold_poll (false);
}

void EditorTick::add (ShownTimer& timer)
{
    if (tick_instance == nullptr)
        tick_instance = new EditorTick();
    ++tick_instance->live;
    tick_instance->join (timer);
}

void EditorTick::remove (ShownTimer& timer, int interval)
{
    auto* tick = tick_instance;
    if (tick == nullptr)
        return;
    tick->leave (timer, interval);
    --tick->live;
    if (tick->ticking)
        return;   // the walk compacts and deletes
    if (tick->live == 0)
    {
        tick_instance = nullptr;
        delete tick;
        return;
    }
    tick->update_period();
}

void EditorTick::join (ShownTimer& timer)
{
    auto group = std::find_if (groups.begin(), groups.end(), [&] (const Group& g) { return g.interval == timer.interval; });
    if (group == groups.end())
    {
        groups.push_back ({ timer.interval, timer.due_ms, {}, 0 });
        group = groups.end() - 1;
    }
    group->members.push_back (&timer);
    ++group->live;
    note_due (group->due_ms);
    if (! ticking)
        update_period();
}

void EditorTick::leave (ShownTimer& timer, int interval)
{
    for (auto& group : groups)
    {
        if (group.interval != interval)
            continue;
        const auto it = std::find (group.members.begin(), group.members.end(), &timer);
        if (it == group.members.end())
            return;
        --group.live;
        // A callback may stop timers (its own or others) while the tick walks
        // the groups: the slot is emptied and the groups compacted after the walk.
        if (ticking)
        {
            *it = nullptr;
            emptied = true;
        }
        else
        {
            group.members.erase (it);
        }
        break;
    }
    if (! ticking)
        groups.erase (std::remove_if (groups.begin(), groups.end(), [] (const Group& g) { return g.live == 0; }),
                      groups.end());
}

void EditorTick::note_due (juce::uint32 due) noexcept
{
    if (earlier (due, next_due_ms))
        next_due_ms = due;
}

void EditorTick::update_period()
{
    int shortest = 0;
    for (const auto& group : groups)
        if (group.live > 0 && (shortest == 0 || group.interval < shortest))
            shortest = group.interval;
    if (shortest == period)
        return;
    period = shortest;
    run_timer();
}

void EditorTick::run_timer()
{
    const int wanted = period > 0 ? std::min (period, pace.interval()) : 0;
    if (wanted == 0)
        stop_loop_timer();
    else if (get_loop_timer_interval() != wanted)
        start_loop_timer (wanted);
}

void EditorTick::loop_timer_callback()
{
    // A delivery may stop or start timers: the walk's rules hold meanwhile.
    ticking = true;
    const bool pace_changed = pace.note (AsyncRelayBase::poll_now());
    ticking = false;

    const auto now = juce::Time::getMillisecondCounter();
    if (! earlier (now, next_due_ms - static_cast<juce::uint32> (early_ms)))
        run_due (now);
    if (! settle())
        return;   // deleted: the loop timer touches nothing after its callback
    if (pace_changed)
        run_timer();
}

void EditorTick::run_due (juce::uint32 now)
{
    ticking = true;
    next_due_ms = now + 60000u;
    const auto early = static_cast<juce::uint32> (early_ms);
    // Indices, not references: a callback may start timers, which may add a
    // group or a member (and may run in this walk).
    for (size_t g = 0; g < groups.size(); ++g)
    {
        if (groups[g].live == 0)
            continue;
        if (earlier (now, groups[g].due_ms - early))
        {
            note_due (groups[g].due_ms);
            continue;
        }
        // One interval on, but never sooner than half of it: a late tick
        // brings no burst of callbacks.
        const auto step = static_cast<juce::uint32> (groups[g].interval);
        auto due = groups[g].due_ms + step;
        if (earlier (due, now + step / 2))
            due = now + step / 2;
        groups[g].due_ms = due;
        note_due (due);

        for (size_t i = 0; i < groups[g].members.size(); ++i)
        {
            auto* timer = groups[g].members[i];
            if (timer == nullptr || earlier (now, timer->due_ms - early))
                continue;   // started since the group's last round: its first callback comes later
            timer->due_ms = due;
            if (timer->runs == ShownTimer::Runs::on_screen && ! ShownTimer::is_on_screen (timer->component))
            {
                ++skipped;
                continue;
            }
            ++callbacks;
            timer->timerCallback();
        }
    }
    ticking = false;
}

bool EditorTick::settle()
{
    if (std::exchange (emptied, false))
        for (auto& group : groups)
            group.members.erase (std::remove (group.members.begin(), group.members.end(), nullptr), group.members.end());
    groups.erase (std::remove_if (groups.begin(), groups.end(), [] (const Group& g) { return g.live == 0; }), groups.end());
    if (live == 0)
    {
        tick_instance = nullptr;
        delete this;
        return false;
    }
    update_period();
    return true;
}

} // namespace vlmk
