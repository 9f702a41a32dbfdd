/*
 * Runs a resynthesis behind a modal progress window. run_resynthesis() checks the request, starts
 * the runner and returns the window object, whose timer polls the runner, feeds the progress bar
 * and closes the window when the run is over. Cancelling goes from the window to the runner, while
 * the result reaches the caller through the done callback, which does not depend on the window.
 * The window object keeps a reference to the runner, so the runner must outlive it.
 */
#include "ui/panels/decomposer_widget.h"

#include "core/file_utils.h"
#include "core/logging.h"
#include "samples/nmf_set.h"
#include "samples/resynth/resynthesis_job.h"
#include "ui/framework/named_colours.h"

namespace vlmk {

namespace {

// Adapts the job to the runner interface, so the window and run_resynthesis() need to know nothing
// of the job itself.
class JobRunner final : public ResynthesisRunner
{
public:
    JobRunner (int log_instance, ResynthesisJob::Configure configure) : job (log_instance, std::move (configure)) {}

    void run (const Request& request, Done done) override
    {
        job.start (request.path, request.v2 ? 2 : 1, request.osc_index, std::move (done));
    }
    bool is_running() const override { return job.is_running(); }
    float get_progress() const override { return job.get_progress(); }
    void cancel() override { job.cancel(); }

private:
    ResynthesisJob job;
};

bool is_readable_file (const juce::String& path)
{
    // Tested before the File is made, because juce::File expects an absolute path.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    return is_regular_file (file) && file.hasReadAccess();
}

} // namespace

std::unique_ptr<ResynthesisRunner> make_job_runner (int log_instance, std::function<void (Decomposer&)> configure)
{
    return std::make_unique<JobRunner> (log_instance, std::move (configure));
}

//==============================================================================
DecomposerWidget::DecomposerWidget (ResynthesisRunner& runner_, juce::Component* parent, int osc_index, bool grain_mode,
                                    const juce::String& button_colour)
    : runner (runner_)
{
    const auto button = get_named_colour_for_mode (button_colour);
    const auto back = get_named_colour_for_mode ("panel_back_clr");
    look.setColour (juce::TextButton::buttonColourId, back);
    look.setColour (juce::ComboBox::outlineColourId, button);   // the button outline
    look.setColour (juce::TextButton::textColourOnId, button);
    look.setColour (juce::TextButton::textColourOffId, button);
    look.setColour (juce::ProgressBar::backgroundColourId, back);
    look.setColour (juce::ProgressBar::foregroundColourId,
                    get_named_colour_for_mode (grain_mode ? "pos_bar_v2" : "decomp_progress"));

    window.reset (look.createAlertWindow (title, {}, cancel_text, {}, {}, juce::MessageBoxIconType::NoIcon, 1, parent));
    // The window keeps a pointer to this look, so the look must outlive it. The destructor ensures
    // that by closing the window before the members are destroyed.
    window->setLookAndFeel (&look);
    window->setColour (juce::AlertWindow::backgroundColourId, back);
    window->setColour (juce::AlertWindow::textColourId, get_named_colour_for_mode ("red"));
    window->setColour (juce::AlertWindow::outlineColourId, get_named_colour_for_mode ("shade3"));
    window->setEscapeKeyCancels (false);
    // The bar keeps a reference to the member progress and shows what timerCallback() writes into
    // it.
    window->addProgressBarComponent (progress);

    for (auto* child : window->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child))
        {
            if (! (b->isConnectedOnLeft() && b->isConnectedOnRight()))
            {
                b->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
                b->repaint();
            }
            // Replaces the button's click handler: a click only asks the runner to stop, and
            // timerCallback() closes the window once it has.
            b->onClick = [this] { runner.cancel(); };
        }

    // Without a parent the window stays where it was created.
    if (parent != nullptr)
        window->setTopLeftPosition (place (window->getBounds(), parent->getScreenBounds(), osc_index));

    // Returns at once without waiting for the user, so the timer has to watch the run. The runner
    // must already be running here, or the first tick closes the window.
    window->enterModalState (true);
    startTimer (poll_ms);
}

DecomposerWidget::~DecomposerWidget()
{
    // Cancels only while the window is still open. Once it has closed, a run in progress on the
    // same runner belongs to someone else.
    if (is_open() && runner.is_running())
        runner.cancel();
    close();
}

// Keeps the centred x and shifts it by the oscillator, so that two windows do not cover each
// other. For a parent 1000 wide and 600 high, d is 100: oscillator 1 moves 110 to the left, any
// other 300 to the right, and the top edge lies 90 below the parent's.
juce::Point<int> DecomposerWidget::place (juce::Rectangle<int> centred, juce::Rectangle<int> parent_on_screen, int osc_index)
{
    const int d = static_cast<int> (0.1f * static_cast<float> (parent_on_screen.getWidth()));
    const int shift = osc_index == 1 ? static_cast<int> (static_cast<float> (d) * -1.1f) : 3 * d;
    return { centred.getX() + shift,
             parent_on_screen.getY() + static_cast<int> (0.15f * static_cast<float> (parent_on_screen.getHeight())) };
}

void DecomposerWidget::timerCallback()
{
    // Comes first because close() deletes the window, which the rest of this method uses. While a
    // cancelled run is winding down, later ticks may call cancel() again.
    if (! runner.is_running())
    {
        close();
        return;
    }
    // CANCEL, or anything else that ended the modal state, stops the run; the
    // window stays up until the run has stopped.
    if (! window->isCurrentlyModal (false))
        runner.cancel();
    progress = static_cast<double> (runner.get_progress());
}

// May be called repeatedly: after the first time the window is null and only the timer is stopped
// again. The modal state ends before the window is deleted.
void DecomposerWidget::close()
{
    stopTimer();
    if (window == nullptr)
        return;
    window->exitModalState (0);
    window->setVisible (false);
    window.reset();
}

//==============================================================================
std::unique_ptr<DecomposerWidget> run_resynthesis (ResynthesisRunner& runner, const ResynthesisRunner::Request& request,
                                                   juce::Component* parent, int log_instance,
                                                   std::function<void (std::shared_ptr<NMFSet>)> on_done)
{
    // Both refusals return null before the runner is started, so on_done is not called for them.
    if (! is_readable_file (request.path))
        return nullptr;
    const Logging logger (log_instance);
    if (runner.is_running())
    {
        logger.log ("Re-synthesize thread is still running: the new run for osc " + juce::String (request.osc_index)
                    + " is refused.");
        return nullptr;
    }
    runner.run (request, [logger, on_done = std::move (on_done)] (BackgroundJob::Outcome outcome, std::shared_ptr<NMFSet> set)
    {
        // A run that finished without a set counts as failed. on_done is called for a finished run
        // with a set only, so a caller learns nothing through it of a cancelled or failed one.
        if (outcome == BackgroundJob::Outcome::finished && set != nullptr)
        {
            logger.log ("Re-synthesize thread ended normally.");
            if (on_done)
                on_done (std::move (set));
        }
        else if (outcome == BackgroundJob::Outcome::cancelled)
            logger.log ("Re-synthesize thread was aborted.");
        else
            logger.log ("Re-synthesize thread failed: no sample set was made.");
    });
    // Made after the run has started, since the window closes itself when it finds the runner
    // idle. request.v2 also selects the colour of the progress bar.
    return std::make_unique<DecomposerWidget> (runner, parent, request.osc_index, request.v2, request.button_colour);
}

} // namespace vlmk
