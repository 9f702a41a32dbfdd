#pragma once
// ShownTimer: the timer of a widget that follows something while it is on
// screen (a value, a meter, a play position), in place of a juce::Timer of
// its own.
//
// Every ShownTimer of the process runs on one shared tick (one juce::Timer,
// EditorTick), and a widget that is not on screen (hidden, on a tab page not
// shown, in no window) gets no callback at all. A widget shown again is
// called at the next tick, so it catches up with whatever changed meanwhile.
//
//     class Meter : public juce::Component, public ShownTimer
//     {
//         Meter() : ShownTimer (static_cast<juce::Component&> (*this)) { startTimer (33); }
//         void timerCallback() override { if (changed()) repaint(); }
//     };
//
// The interval is kept to the tick's grain: the shared tick runs at the
// shortest interval started, and a longer one fires on the first tick at
// which at least the interval less half a tick has passed (50 ms on a 33 ms
// tick fires every 66 ms).
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vlmk {

class ShownTimer
{
public:
    // The component whose being on screen lets the callback run; it must
    // outlive the timer (a base or member of the component itself).
    explicit ShownTimer (juce::Component& shown_by);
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
    int interval = 0;
    juce::uint32 due_ms = 0;
};

// The one tick behind every ShownTimer: exists while a timer runs.
class EditorTick : private juce::Timer
{
public:
    // The shared tick, null while no ShownTimer runs.
    static EditorTick* get_instance();
    // The tick's period (ms): the shortest interval running.
    int get_period() const noexcept { return period; }
    // Callbacks delivered and timers passed over because their component
    // was not on screen, since the tick started.
    juce::int64 get_callbacks() const noexcept { return callbacks; }
    juce::int64 get_skipped() const noexcept { return skipped; }

private:
    friend class ShownTimer;
    EditorTick() = default;
    ~EditorTick() override;

    static void add (ShownTimer& timer);
    static void remove (ShownTimer& timer);
    void update_period();
    void timerCallback() override;

    std::vector<ShownTimer*> timers;
    int live = 0;
    int period = 0;
    bool ticking = false;
    juce::int64 callbacks = 0, skipped = 0;
};

} // namespace vlmk
