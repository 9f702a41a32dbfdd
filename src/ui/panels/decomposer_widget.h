#pragma once
// DecomposerWidget: the progress window of one re-synthesis, the alert
// window "RE-SYNTHESIZE ... " with a progress bar and the button "CANCEL";
// run_resynthesis starts a run and shows its window.
//
//     window = run_resynthesis (runner, request, editor, instance,
//                               [weak] (std::shared_ptr<NMFSet> set) { if (auto* p = weak.get()) p->use (set); });
//
// run_resynthesis returns at once: the run goes on in the runner (in the
// product a ResynthesisJob on a thread of its own). The window is modal for
// input but has no loop of its own; its timer shows the runner's progress,
// CANCEL cancels the run, and the window closes when the run has ended. A
// finished set reaches on_done whether or not the window still exists; a
// cancelled or failed run delivers nothing. Each end is logged under the
// instance number. Destroying the window while its run goes on cancels the
// run; the owner keeps the window beside the runner and destroys it first.
//
// Message thread only.

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/background_job.h"
#include "ui/framework/look_and_feel.h"

namespace vlmk {

struct Decomposer;
struct NMFSet;

// Runs one re-synthesis of an audio file at a time.
class ResynthesisRunner
{
public:
    struct Request
    {
        juce::String path;
        int osc_index = 1;
        // Grain analysis; else classic re-synthesis.
        bool v2 = false;
        // The colour name of the progress window's button text and outline.
        juce::String button_colour;
    };
    // On the message thread, once per run: how it ended, and the set when it
    // finished.
    using Done = std::function<void (BackgroundJob::Outcome, std::shared_ptr<NMFSet>)>;

    virtual ~ResynthesisRunner() = default;
    virtual void run (const Request& request, Done done) = 0;
    // True from run until the work has returned (its delivery may follow).
    virtual bool is_running() const = 0;
    // 0 .. 1.
    virtual float get_progress() const = 0;
    // Asks the run to stop at its next check.
    virtual void cancel() = 0;
};

// The product's runner: a ResynthesisJob (mode 2 for V2, else classic) whose
// log lines carry the instance number; configure changes the decomposer's
// settings before each run (the defaults when empty).
std::unique_ptr<ResynthesisRunner> make_job_runner (int log_instance, std::function<void (Decomposer&)> configure = {});

class DecomposerWidget : private juce::Timer
{
public:
    static constexpr const char* title = "RE-SYNTHESIZE ... ";
    static constexpr const char* cancel_text = "CANCEL";
    static constexpr int poll_ms = 100;

    // Shows the window over parent (none: centred on the screen) for the run
    // the runner has just started. button_colour names the colour of the
    // button's text and outline; the bar is "pos_bar_v2" in grain mode, else
    // "decomp_progress".
    DecomposerWidget (ResynthesisRunner& runner, juce::Component* parent, int osc_index, bool grain_mode,
                      const juce::String& button_colour);
    // Cancels the run when it still goes on.
    ~DecomposerWidget() override;

    // True until the run has ended (or the window was closed).
    bool is_open() const noexcept { return window != nullptr; }
    // The alert window while open.
    juce::AlertWindow* get_window() const noexcept { return window.get(); }
    juce::LookAndFeel& get_look_and_feel() noexcept { return look; }

    // Where the window goes: centred over the parent (the JUCE placement, in
    // `centred`), then moved for the oscillator and near the parent's top.
    static juce::Point<int> place (juce::Rectangle<int> centred, juce::Rectangle<int> parent_on_screen, int osc_index);

private:
    void timerCallback() override;
    void close();

    ResynthesisRunner& runner;
    LookAndFeel look;      // the window's own: its colours touch nothing else
    double progress = 0.0; // read by the bar
    std::unique_ptr<juce::AlertWindow> window;

    JUCE_DECLARE_NON_COPYABLE (DecomposerWidget)
};

// Starts a re-synthesis of the file in the runner and shows its window over
// parent; returns the window (the caller owns it), or null when nothing
// started: a path that is not a readable regular file (nothing logged), or a
// runner still busy with a run (logged).
std::unique_ptr<DecomposerWidget> run_resynthesis (ResynthesisRunner& runner, const ResynthesisRunner::Request& request,
                                                   juce::Component* parent, int log_instance,
                                                   std::function<void (std::shared_ptr<NMFSet>)> on_done);

} // namespace vlmk
