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
// What beats the tick: while an editor's window is on screen, its vertical
// blanks (the window system's refresh, which the framework runs anyway), so
// the timers wake the process no more than the window does already;
// otherwise a juce::Timer of its own at the shortest interval running.
// While beats come they also carry the poll of the relays that bring values
// from other threads (core/async_relay.h). Timers of one interval run
// together, after their first callback, so a beat looks at a few groups,
// not at every timer. A group runs at the first
// beat less than `early_ms` before it is due and is due again one interval
// later, so its interval comes out right on average whatever the beat.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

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
class EditorTick : private juce::Timer
{
public:
    // A timer runs at the first beat at most this much before it is due.
    static constexpr int early_ms = 5;
    // While beats come, the tick's own timer only watches at this interval:
    // it polls the relays, so a value posted while the beats falter still
    // arrives in time, and beats missing for beat_gap_ms end the beating.
    static constexpr int watch_ms = 40;
    static constexpr int beat_gap_ms = 100;

    // The shared tick, null while no ShownTimer runs.
    static EditorTick* get_instance();

    // A beat from a shown editor's window: runs the timers that are due. The
    // editor (PluginUi) calls it at each vertical blank of its window.
    static void beat();

    // The shortest interval running (ms).
    int get_period() const noexcept { return period; }
    // The intervals running, each once.
    int get_group_count() const noexcept { return static_cast<int> (groups.size()); }
    // Whether beats drive the timers now (else the tick's own timer does).
    bool is_beating() const noexcept { return beating; }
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

    EditorTick() = default;
    ~EditorTick() override;

    static void add (ShownTimer& timer);
    static void remove (ShownTimer& timer, int interval);
    void join (ShownTimer& timer);
    void leave (ShownTimer& timer, int interval);
    void update_period();
    void run_timer();
    void timerCallback() override;
    // Calls the timers due at `now`; may delete the tick.
    void run_due (juce::uint32 now);
    void note_due (juce::uint32 due) noexcept;

    std::vector<Group> groups;
    int live = 0;
    int period = 0;
    bool ticking = false;
    bool beating = false;
    juce::uint32 next_due_ms = 0;
    juce::uint32 last_beat_ms = 0;
    juce::int64 callbacks = 0, skipped = 0;
};

} // namespace vlmk
