// The re-synthesis progress window: run_resynthesis starts the run and
// returns; the window is modal without a loop of its own, follows the run's
// progress, cancels it with "CANCEL" or when destroyed, and closes when the
// run has ended; the end is logged and only a finished set reaches on_done;
// its place over the editor, its colours (on a look and feel of its own), and
// the files and runs it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "core/user_folders.h"
#include "resynthesis_rig.h"
#include "samples/nmf_set.h"
#include "ui/framework/named_colours.h"
#include "ui/framework/ui_rig.h"
#include "ui/panels/decomposer_widget.h"

namespace vlmk {
namespace {

// Fixture for the tests below: a desktop window as parent, a sound file on disk, and a fake runner
// whose runs object the tests drive by hand. They set progress or deliver an outcome there, then
// pump messages until the window has noticed.
struct WindowRig
{
    // The folder and file members are already set by their own initialisers here, so the body can
    // create them on disk.
    WindowRig()
    {
        load_default_named_colours();
        parent = std::make_unique<test::DesktopWindow> (1000, 600);
        parent->setTopLeftPosition (100, 50);
        folder.createDirectory();
        file.replaceWithText ("audio");
    }
    // Destroying the window may still cancel the run through runner, and its callback writes to
    // received. Left to the implicit destruction it would outlive received, which is declared
    // after it.
    ~WindowRig() { window.reset(); }

    // Starts a run and hands its window to the rig; the returned pointer is borrowed and lives as
    // long as rig.window holds it. A refused start gives nullptr and leaves an earlier window in
    // place.
    DecomposerWidget* start (int osc_index = 1, bool v2 = false, const juce::String& colour = "decomp_cancel",
                             const juce::String& path = {})
    {
        ResynthesisRunner::Request request;
        // An empty path stands for the rig's own file, so an empty path can't be put to
        // run_resynthesis through this method.
        request.path = path.isEmpty() ? file.getFullPathName() : path;
        request.osc_index = osc_index;
        request.v2 = v2;
        request.button_colour = colour;
        // The 3 comes back as the "(3)" in front of the log lines the tests look for.
        auto started = run_resynthesis (runner, request, parent.get(), 3,
                                        [this] (std::shared_ptr<NMFSet> set) { received.push_back (std::move (set)); });
        if (started == nullptr)
            return nullptr;
        window = std::move (started);
        return window.get();
    }

    // Finds the bar by type among the window's direct children, or gives nullptr when there is
    // none. It needs a started window.
    juce::ProgressBar* bar() const
    {
        for (auto* child : window->get_window()->getChildren())
            if (auto* b = dynamic_cast<juce::ProgressBar*> (child))
                return b;
        return nullptr;
    }
    // Reads the value through the accessibility interface, not from the pixels, which lag behind
    // because the drawn bar eases. The caller must know that bar() is not null.
    double bar_value() const { return bar()->getAccessibilityHandler()->getValueInterface()->getCurrentValue(); }
    // Pumps messages until the widget reports itself closed; false means it was still open at the
    // limit. The run must have been ended or cancelled first.
    bool closes() { return test::pump_messages ([&] { return ! window->is_open(); }, 2000); }

    test::EditorLog logs;
    // Shared with the runner, so what a test writes here is what the run reports, and the requests
    // and cancel counts can be read back. It is declared before runner, which is built from it.
    std::shared_ptr<test::FakeRuns> runs = std::make_shared<test::FakeRuns>();
    test::FakeRunner runner { runs };
    std::unique_ptr<test::DesktopWindow> parent;
    std::unique_ptr<DecomposerWidget> window;
    std::vector<std::shared_ptr<NMFSet>> received;
    juce::File folder = get_shared_product_folder().getChildFile ("decomposer_widget_test");
    juce::File file = folder.getChildFile ("sound.wav");
};

// Compares channel by channel, limits included, and ignores alpha. With tolerance 10, reds of 200
// and 210 match, while 200 and 211 don't.
bool near (juce::Colour a, juce::Colour b, int tolerance = 10)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// At scale 1 a pixel of the image has the same coordinates as a point in the component, so child
// bounds can be used directly to pick pixels.
juce::Image snapshot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

// Has to be a macro: GTEST_SKIP returns from the function it stands in, and from a helper function
// the test itself would carry on.
#define SKIP_WITHOUT_DISPLAY()                  \
    if (! test::DesktopWindow::available())     \
        GTEST_SKIP() << "no display";

TEST (DecomposerWidget, FollowsTheRunWithoutALoopAndLogsHowItEnded)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case
    {
        const char* name;
        BackgroundJob::Outcome outcome;
        bool with_set;
        const char* line;
    };
    // Only the finished case brings a set, and each outcome has its own end line in the log.
    const Case cases[] = {
        { "finished", BackgroundJob::Outcome::finished, true, "(3) Re-synthesize thread ended normally." },
        { "cancelled", BackgroundJob::Outcome::cancelled, false, "(3) Re-synthesize thread was aborted." },
        { "failed", BackgroundJob::Outcome::failed, false, "(3) Re-synthesize thread failed" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new rig for each case, so requests, cancels, received sets and log counts start from
        // nothing.
        WindowRig rig;
        auto* widget = rig.start();
        ASSERT_NE (widget, nullptr) << "returns while the run goes on";
        ASSERT_EQ (rig.runs->requests.size(), 1u);
        auto* window = widget->get_window();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "RE-SYNTHESIZE ... ");
        // With false the window counts as modal wherever it is in the modal stack, not just at the
        // front.
        EXPECT_TRUE (window->isCurrentlyModal (false));
        EXPECT_TRUE (window->isShowing());
        ASSERT_NE (test::cancel_button (*widget), nullptr);
        EXPECT_EQ (window->getNumButtons(), 1);
        ASSERT_NE (rig.bar(), nullptr);

        for (const float p : { 0.25f, 0.6f })
        {
            // Nothing is pushed to the window; it has to pick the new value up by itself while
            // messages are pumped.
            rig.runs->progress = p;
            EXPECT_TRUE (test::pump_messages ([&] { return std::abs (rig.bar_value() - p) < 1e-6; }, 2000)) << p;
        }

        rig.runs->deliver (c.outcome, c.with_set ? std::make_shared<NMFSet> (true) : nullptr);
        EXPECT_TRUE (rig.closes());
        // The window may have gone by now, so its address is compared and nothing is read through
        // it.
        EXPECT_FALSE (window != nullptr && juce::Component::getCurrentlyModalComponent() == window);
        EXPECT_EQ (rig.received.size(), c.with_set ? 1u : 0u);
        EXPECT_EQ (rig.logs.count (c.line), 1);
        // This text is part of all three end lines, so a second line with a different outcome
        // would be counted too.
        EXPECT_EQ (rig.logs.count ("Re-synthesize thread"), 1) << "one end line";
        // A run that ended by itself must not be cancelled afterwards when the window closes,
        // whatever its outcome.
        EXPECT_EQ (rig.runs->cancels, 0);
    }
}

TEST (DecomposerWidget, CancelStopsTheRunAndTheWindowClosesWhenItHasStopped)
{
    SKIP_WITHOUT_DISPLAY();
    WindowRig rig;
    auto* widget = rig.start();
    ASSERT_NE (widget, nullptr);
    auto* cancel = test::cancel_button (*widget);
    ASSERT_NE (cancel, nullptr);
    ASSERT_TRUE (test::press_through_peer (*cancel));
    // No messages are pumped by the test between the press and this check, so the cancel has to
    // come from the click itself and not from a later poll.
    EXPECT_EQ (rig.runs->cancels, 1) << "at the press, not after a wait";
    EXPECT_TRUE (rig.closes());
    // Gives a late callback the chance to arrive before received is checked to be empty.
    test::pump_for (20);
    EXPECT_TRUE (rig.received.empty());
    EXPECT_EQ (rig.logs.count ("Re-synthesize thread was aborted."), 1);

    // A run that does not stop at once keeps its window up until it has.
    rig.window.reset();
    // Counts the cancel but delivers no end, so the run seems to go on until the test delivers one
    // itself.
    struct SlowRuns : test::FakeRunner
    {
        using FakeRunner::FakeRunner;
        void cancel() override { ++runs->cancels; }
    };
    // Works on the same runs object as the rig, so its cancel count carries on from the 1 of the
    // first half.
    SlowRuns slow (rig.runs);
    ResynthesisRunner::Request request { rig.file.getFullPathName(), 2, false, "decomp_cancel" };
    // Declared after slow and therefore destroyed before it, so the runner is still there when the
    // window goes.
    auto second = run_resynthesis (slow, request, rig.parent.get(), 3, {});
    ASSERT_NE (second, nullptr);
    ASSERT_TRUE (test::press_through_peer (*test::cancel_button (*second)));
    // Several poll intervals pass, enough for a window that closed on the request rather than on
    // the end to be caught.
    test::pump_for (3 * DecomposerWidget::poll_ms);
    EXPECT_TRUE (second->is_open());
    // One cancel from the first half and at least one from this press; the bound leaves room for
    // the request being repeated.
    EXPECT_GE (rig.runs->cancels, 2);
    rig.runs->deliver (BackgroundJob::Outcome::cancelled);
    EXPECT_TRUE (test::pump_messages ([&] { return ! second->is_open(); }, 2000));
}

TEST (DecomposerWidget, DestroyedWhileItsRunGoesOnItCancelsTheRun)
{
    SKIP_WITHOUT_DISPLAY();
    WindowRig rig;
    ASSERT_NE (rig.start(), nullptr);
    rig.window.reset();
    EXPECT_EQ (rig.runs->cancels, 1);

    // A run that has ended is left alone.
    ASSERT_NE (rig.start(), nullptr);
    rig.runs->finish (std::make_shared<NMFSet> (true));
    rig.window.reset();
    // Still the 1 from the first half: destroying the window after the end added nothing.
    EXPECT_EQ (rig.runs->cancels, 1);
    EXPECT_EQ (rig.received.size(), 1u);
}

TEST (DecomposerWidget, SitsLeftOfTheCentreForOscillatorOneAndRightForTwo)
{
    SKIP_WITHOUT_DISPLAY();
    for (const int osc : { 1, 2 })
    {
        SCOPED_TRACE (osc);
        WindowRig rig;
        const auto parent = rig.parent->getScreenBounds();
        // The expected position below has 140 written out, which is the parent's top of 50 plus
        // 90, so the parent must really be where the rig put it.
        ASSERT_EQ (parent, juce::Rectangle<int> (100, 50, 1000, 600));
        auto* window = rig.start (osc)->get_window();
        const int w = window->getWidth();
        // d = 100: centred, then 110 to the left or 300 to the right; 90 below the top.
        const int expected_x = parent.getCentreX() - w / 2 + (osc == 1 ? -110 : 300);
        EXPECT_EQ (window->getScreenPosition(), juce::Point<int> (expected_x, 140));
        if (osc == 1)
            EXPECT_LT (window->getScreenBounds().getCentreX(), parent.getCentreX());
        else
            EXPECT_GT (window->getScreenBounds().getCentreX(), parent.getCentreX());
        rig.runs->finish (std::make_shared<NMFSet> (true));
        EXPECT_TRUE (rig.closes());
    }
}

TEST (DecomposerWidget, BarAndButtonTakeTheirNamedColoursOnALookOfTheWindowsOwn)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case
    {
        bool v2;
        const char* button;
        const char* bar;
        bool high_contrast;
    };
    const Case cases[] = {
        { true, "pos_bar_v2", "pos_bar_v2", false },
        { false, "decomp_cancel", "decomp_progress", false },
        { false, "decomp_cancel", "decomp_progress", true },
    };
    auto& shared_default = juce::LookAndFeel::getDefaultLookAndFeel();
    // Read before any window exists, to be compared at the end: colours set on the shared default
    // would leak into every other component using it.
    const auto default_bar = shared_default.findColour (juce::ProgressBar::foregroundColourId);
    const auto default_text = shared_default.findColour (juce::TextButton::textColourOffId);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.button) + (c.high_contrast ? " high contrast" : ""));
        WindowRig rig;
        // The mode is on only while the window is created. The checks after it has been switched
        // off again show that the window keeps the colours it started with.
        set_named_colours_high_contrast (c.high_contrast);
        auto* widget = rig.start (1, c.v2, c.button);
        set_named_colours_high_contrast (false);
        ASSERT_NE (widget, nullptr);
        auto* window = widget->get_window();
        auto* button = test::cancel_button (*widget);
        ASSERT_NE (button, nullptr);
        // Looks the expected colour up in the table that was active at creation, since the mode
        // itself is off again by now.
        const auto colour = [&] (const char* name)
        { return c.high_contrast ? get_named_colour_high_contrast (name) : get_named_colour (name); };

        EXPECT_EQ (&window->getLookAndFeel(), &widget->get_look_and_feel());
        EXPECT_EQ (window->findColour (juce::AlertWindow::backgroundColourId), colour ("panel_back_clr"));
        EXPECT_EQ (window->findColour (juce::AlertWindow::textColourId), colour ("red"));
        EXPECT_EQ (window->findColour (juce::AlertWindow::outlineColourId), colour ("shade3"));
        EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), colour ("panel_back_clr"));
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), colour (c.button));
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId), colour (c.button));
        EXPECT_EQ (button->findColour (juce::ComboBox::outlineColourId), colour (c.button));
        EXPECT_TRUE (button->isConnectedOnLeft() && button->isConnectedOnRight());
        EXPECT_FALSE (button->isConnectedOnTop() || button->isConnectedOnBottom());
        EXPECT_EQ (rig.bar()->findColour (juce::ProgressBar::foregroundColourId), colour (c.bar));
        EXPECT_EQ (rig.bar()->findColour (juce::ProgressBar::backgroundColourId), colour ("panel_back_clr"));

        // As painted: the filled part of the bar, the button's outline and its text.
        rig.runs->progress = 0.5f;
        const auto bar = rig.bar()->getBounds();
        // A tenth of the way along the bar. At progress 0.5 the fill passes this point well before
        // it settles, and the point is away from the middle, where text may be drawn.
        const juce::Point<int> in_fill (bar.getX() + bar.getWidth() / 10, bar.getCentreY());
        EXPECT_TRUE (test::pump_messages ([&] { return near (snapshot (*window).getPixelAt (in_fill.x, in_fill.y), colour (c.bar)); }, 3000));
        const auto shot = snapshot (*window);
        const auto b = button->getBounds();
        EXPECT_TRUE (near (shot.getPixelAt (b.getCentreX(), b.getY()), colour (c.button))) << "top outline";
        EXPECT_TRUE (near (shot.getPixelAt (b.getX(), b.getCentreY()), colour (c.button))) << "left outline";
        int text_pixels = 0;
        // The outline has the same colour as the text, so a margin of 3 pixels keeps it out of the
        // count. The wider tolerance of 24 takes in some of the smoothed letter edges.
        for (int y = b.getY() + 3; y < b.getBottom() - 3; ++y)
            for (int x = b.getX() + 3; x < b.getRight() - 3; ++x)
                text_pixels += near (shot.getPixelAt (x, y), colour (c.button), 24) ? 1 : 0;
        EXPECT_GT (text_pixels, 20) << "\"CANCEL\" in the button colour";

        rig.runs->finish (std::make_shared<NMFSet> (true));
        EXPECT_TRUE (rig.closes());
    }
    EXPECT_EQ (shared_default.findColour (juce::ProgressBar::foregroundColourId), default_bar) << "nothing process-wide";
    EXPECT_EQ (shared_default.findColour (juce::TextButton::textColourOffId), default_text);
}

TEST (DecomposerWidget, NothingStartsForAPathThatIsNotAReadableFileNorWhileARunGoesOn)
{
    SKIP_WITHOUT_DISPLAY();
    WindowRig rig;
    // The refused entries have names ending in .wav like the good file, so it is what they are,
    // not their extension, that decides.
    const auto dir = rig.folder.getChildFile ("dir.wav");
    dir.createDirectory();
    const auto pipe = rig.folder.getChildFile ("pipe.wav");
    // mkfifo fails if the name exists, so a pipe left by an earlier run has to go first. Opening
    // such a pipe for plain reading would block until a writer came.
    pipe.deleteFile();
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto locked = rig.folder.getChildFile ("locked.wav");
    locked.replaceWithText ("audio");
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    struct Case
    {
        const char* name;
        juce::String path;
    };
    std::vector<Case> cases = {
        { "a folder", dir.getFullPathName() },
        { "a missing file", rig.folder.getChildFile ("gone.wav").getFullPathName() },
        { "a named pipe", pipe.getFullPathName() },
        { "a relative path", "sound.wav" },
    };
    if (geteuid() != 0)   // root reads it anyway
        cases.push_back ({ "an unreadable file", locked.getFullPathName() });
    // Drops whatever the setup logged, so the empty log checked after the loop speaks for the
    // refusals alone.
    rig.logs.clear();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (rig.start (1, false, "decomp_cancel", c.path), nullptr);
        EXPECT_TRUE (rig.runs->requests.empty());
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "no window";
    }
    // A bad path is refused without a line, unlike the second run below, which leaves one.
    EXPECT_TRUE (rig.logs.lines().isEmpty());

    // A second run while one goes on: refused with a line, the first goes on.
    auto* first = rig.start();
    ASSERT_NE (first, nullptr);
    ResynthesisRunner::Request request { rig.file.getFullPathName(), 1, true, "pos_bar_v2" };
    EXPECT_EQ (run_resynthesis (rig.runner, request, rig.parent.get(), 3, {}), nullptr);
    EXPECT_EQ (rig.runs->requests.size(), 1u);
    EXPECT_EQ (rig.logs.count ("(3) Re-synthesize thread is still running: the new run for osc 1 is refused."), 1);
    EXPECT_TRUE (first->is_open());
    EXPECT_EQ (rig.runs->cancels, 0);
    chmod (locked.getFullPathName().toRawUTF8(), 0600);
}

TEST (DecomposerWidget, SavesAPictureOfTheWindow)
{
    SKIP_WITHOUT_DISPLAY();
    WindowRig rig;
    auto* widget = rig.start (1, false, "decomp_cancel");
    ASSERT_NE (widget, nullptr);
    rig.runs->progress = 0.42f;
    // The tolerance is needed here: 0.42f widened to double is not exactly 0.42, though they
    // differ by far less than 1e-6.
    ASSERT_TRUE (test::pump_messages ([&] { return std::abs (rig.bar_value() - 0.42) < 1e-6; }, 2000));
    test::pump_for (800);   // the bar eases towards its value
    auto* window = widget->get_window();
    EXPECT_EQ (window->getName(), "RE-SYNTHESIZE ... ");
    EXPECT_EQ (test::cancel_button (*widget)->getButtonText(), "CANCEL");
    const auto shot = snapshot (*window);

    // The title is written in "red" above the bar.
    int title_pixels = 0;
    // Scans the full width but stops at the bar's top edge, so nothing in the bar or below it can
    // add to the count.
    for (int y = 0; y < rig.bar()->getY(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            title_pixels += near (shot.getPixelAt (x, y), get_named_colour ("red"), 24) ? 1 : 0;
    EXPECT_GT (title_pixels, 30);

    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("screenshots");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("progress_window.png");
    // FileOutputStream appends to an existing file, so an old picture would stay in front of the
    // new one.
    file.deleteFile();
    {
        // The inner scope closes the stream, which writes out its buffer before the file size is
        // read.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    }
    EXPECT_GT (file.getSize(), 0);
    rig.runs->finish (std::make_shared<NMFSet> (true));
}

} // namespace
} // namespace vlmk
