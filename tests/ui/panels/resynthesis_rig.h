#pragma once
// For the re-synthesis window tests: a runner that records its runs and ends
// them when the test says so, keeping the job's rules (it runs until its work
// "returns", a cancel stops it at once and its "cancelled" delivery follows
// on the message thread, a runner that goes drops its delivery), and a press
// of the window's "CANCEL" as the system delivers it.
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "samples/nmf_set.h"
#include "ui/panels/decomposer_widget.h"

namespace vlmk::test {

struct FakeRuns
{
    std::vector<ResynthesisRunner::Request> requests;
    ResynthesisRunner::Done done;
    float progress = 0.0f;
    bool running = false;
    int cancels = 0;

    // The work returns; its delivery comes with deliver().
    void stop_running() { running = false; }
    // Hands the run's end to the runner's caller.
    void deliver (BackgroundJob::Outcome outcome, std::shared_ptr<NMFSet> set = {})
    {
        running = false;
        if (auto call = std::move (done))
        {
            done = nullptr;
            call (outcome, std::move (set));
        }
    }
    void finish (std::shared_ptr<NMFSet> set) { deliver (BackgroundJob::Outcome::finished, std::move (set)); }
};

class FakeRunner : public ResynthesisRunner
{
public:
    explicit FakeRunner (std::shared_ptr<FakeRuns> runs_) : runs (std::move (runs_)) {}
    ~FakeRunner() override
    {
        runs->running = false;
        runs->done = nullptr;
    }

    void run (const Request& request, Done done) override
    {
        runs->requests.push_back (request);
        runs->done = std::move (done);
        runs->progress = 0.0f;
        runs->running = true;
    }
    bool is_running() const override { return runs->running; }
    float get_progress() const override { return runs->progress; }
    void cancel() override
    {
        ++runs->cancels;
        if (! runs->running)
            return;
        runs->running = false;
        juce::MessageManager::callAsync ([weak = std::weak_ptr<FakeRuns> (runs)]
        {
            if (auto live = weak.lock())
                live->deliver (BackgroundJob::Outcome::cancelled);
        });
    }

    std::shared_ptr<FakeRuns> runs;
};

// The window's button "CANCEL", or null.
inline juce::TextButton* cancel_button (const DecomposerWidget& widget)
{
    if (auto* window = widget.get_window())
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "CANCEL")
                return button;
    return nullptr;
}

// A left press and release at the centre of the button, through the peer of
// the window it is in; false without one.
inline bool press_through_peer (juce::Component& button)
{
    auto* top = button.getTopLevelComponent();
    auto* peer = top != nullptr ? top->getPeer() : nullptr;
    if (peer == nullptr)
        return false;
    const auto at = top->getLocalPoint (&button, button.getLocalBounds().getCentre()).toFloat();
    const auto time = static_cast<juce::int64> (juce::Time::getMillisecondCounter());
    const auto send = [&] (juce::ModifierKeys mods, juce::int64 t)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, t);
    };
    send (juce::ModifierKeys::noModifiers, time);
    send (juce::ModifierKeys::leftButtonModifier, time + 10);
    send (juce::ModifierKeys::noModifiers, time + 20);
    return true;
}

} // namespace vlmk::test
