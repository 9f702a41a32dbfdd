#pragma once
// ShownTimer: the timer of a widget that follows something while it is on
// screen (a value, a meter, a play position), in place of a juce::Timer of
// its own.
//
// Every ShownTimer of the process runs on one shared tick (EditorTick), and
// a widget that is not on screen (hidden, on a tab page not shown, in no
// window) gets no callback at all. A widget shown again is called within one
// interval, so it catches up with whatever changed meanwhile. A timer made
// with `Runs::always` (the editor's own timer) runs whether or not its
// component is on screen.
//
//     class Meter : public juce::Component, public ShownTimer
//     {
//         Meter() : ShownTimer (static_cast<juce::Component&> (*this)) { startTimer (33); }
//         void timerCallback() override { if (changed()) repaint(); }
//     };
//
// What drives the tick: a timer of its own (a LoopTimer, which wakes only the
// message thread) at the shortest interval running (at most the relays' idle interval), which also carries the poll of
// the relays that bring values from other threads (core/async_relay.h): while
// the tick runs, the relays' own timer is off, so an open editor wakes the
// process once per interval and no more. After a poll that delivered, the
// tick polls at the relays' delivery interval until as many polls in a row
// as the relays would wait found nothing. Timers of one interval run
// together, after their first callback, so a tick looks at a few groups, not
// at every timer. A group runs at the first tick less than `early_ms` before
// it is due and is due again one interval later, so its interval comes out
// right on average whatever the tick.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/async_relay.h"
#include "ui/framework/loop_timer.h"

#include <vector>

namespace vlmk {

class ShownTimer
{
public:
    enum class Runs { on_screen, always };

    // The component whose being on screen lets the callback run; it must
    // outlive the timer (a base or member of the component itself).
    explicit ShownTimer (juce::Component& shown_by, Runs runs = Runs::on_screen);
    virtual ~ShownTimer();

    virtual void timerCallback() = 0;

    // Starts or restarts; the first callback comes after the interval.
    void startTimer (int interval_ms);
    void stopTimer();
    bool isTimerRunning() const noexcept { return interval > 0; }
    int getTimerInterval() const noexcept { return interval; }

    // The component and each of its parents are visible and the top one is
    // a window on the desktop. Unlike juce::Component::isShowing it asks the
    // window system nothing (that is a round trip to the X server).
    static bool is_on_screen (const juce::Component& component);

    ShownTimer (const ShownTimer&) = delete;
    ShownTimer& operator= (const ShownTimer&) = delete;

private:
    friend class EditorTick;
    juce::Component& component;
    const Runs runs;
    int interval = 0;
    juce::uint32 due_ms = 0;
};

// The one tick behind every ShownTimer: exists while a timer runs.
class EditorTick : private LoopTimer
{
public:
    // A timer runs at the first tick at most this much before it is due.
    static constexpr int early_ms = 5;

    // The shared tick, null while no ShownTimer runs.
    static EditorTick* get_instance();

    // The shortest interval running (ms).
    int get_period() const noexcept { return period; }
    // The intervals running, each once.
    int get_group_count() const noexcept { return static_cast<int> (groups.size()); }
    // The tick's own interval now (ms).
    int get_interval() const noexcept { return get_loop_timer_interval(); }
    // Callbacks delivered and timers passed over because their component
    // was not on screen, since the tick started.
    juce::int64 get_callbacks() const noexcept { return callbacks; }
    juce::int64 get_skipped() const noexcept { return skipped; }

private:
    friend class ShownTimer;

    // The timers of one interval; their callbacks come together.
    struct Group
    {
        int interval = 0;
        juce::uint32 due_ms = 0;
        std::vector<ShownTimer*> members;   // null: stopped during a walk
        int live = 0;
    };

    EditorTick();
    ~EditorTick() override;

    static void add (ShownTimer& timer);
    static void remove (ShownTimer& timer, int interval);
    void join (ShownTimer& timer);
    void leave (ShownTimer& timer, int interval);
    void update_period();
    void run_timer();
    void loop_timer_callback() override;
    // Calls the timers due at `now`.
    void run_due (juce::uint32 now);
    // After a walk: drops the timers stopped meanwhile and deletes the tick
    // when none is left (false then).
    bool settle();
    void note_due (juce::uint32 due) noexcept;

    std::vector<Group> groups;
    int live = 0;
    int period = 0;
    AsyncRelayBase::PollPace pace { true };   // the relays' poll, which the tick carries
    bool ticking = false;
    bool emptied = false;
    juce::uint32 next_due_ms = 0;
    juce::int64 callbacks = 0, skipped = 0;
};

} // namespace vlmk
