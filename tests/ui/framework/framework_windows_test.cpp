// The framework's windows as this build compiles them: a window's refresh
// stops while it has nothing to paint, and the desktop stops asking for a
// pointer that stays where it is. A repaint, a move, a refresh listener and
// a global mouse listener still get what they ask for.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "peer_mouse.h"
#include "pump_messages.h"
#include "x_errors.h"

namespace vlmk {
namespace {

struct Painted : public juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::black);
    }
    int paints = 0;
};

struct Window
{
    Window()
    {
        test::forgive_x_errors();
        content.setBounds (40, 40, 200, 120);
        content.addToDesktop (0);
        content.setVisible (true);
    }
    ~Window() { content.removeFromDesktop(); }
    Painted content;
};

TEST (WindowRefresh, AnIdleWindowPaintsWhatItIsAskedTo)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    Window window;
    auto& content = window.content;
    ASSERT_TRUE (test::pump_messages ([&] { return content.paints > 0; }, 2000));
    for (int round = 0; round < 3; ++round)
    {
        test::pump_for (250);   // nothing to paint: the refresh has stopped
        const int before = content.paints;
        if (round == 1)
            content.setBounds (content.getBounds().translated (10, 0).withSizeKeepingCentre (220, 130));
        else
            content.repaint();
        EXPECT_TRUE (test::pump_messages ([&] { return content.paints > before; }, 1000)) << "round " << round;
    }

    // A refresh listener of a window whose refresh has stopped is called
    // from the window's next repaint on, and for as long as it listens.
    test::pump_for (250);
    int beats = 0;
    {
        juce::VBlankAttachment listener (&content, [&] { ++beats; });
        content.repaint();
        ASSERT_TRUE (test::pump_messages ([&] { return beats >= 3; }, 1000));
        const int before = beats;
        test::pump_for (200);
        EXPECT_GT (beats, before) << "nothing to paint, but a listener";
    }
    const int painted = content.paints;
    content.repaint();
    EXPECT_TRUE (test::pump_messages ([&] { return content.paints > painted; }, 1000));
}

struct GlobalMoves : public juce::MouseListener
{
    GlobalMoves() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~GlobalMoves() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }
    void mouseMove (const juce::MouseEvent&) override { ++moves; }
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    int moves = 0, downs = 0;
};

TEST (DesktopPointer, AGlobalListenerHearsTheWindowsAfterThePointerRested)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    Window window;
    GlobalMoves listener;
    test::pump_for (1500);   // the pointer rests: the desktop has stopped asking for it
    test::PeerMouse mouse { *window.content.getPeer() };
    for (int round = 0; round < 2; ++round)
    {
        const int moves = listener.moves, downs = listener.downs;
        mouse.send ({ 20.0f + 30.0f * static_cast<float> (round), 30.0f }, false);
        mouse.click ({ 60.0f, 40.0f });
        EXPECT_GT (listener.moves, moves) << "round " << round;
        EXPECT_EQ (listener.downs, downs + 1) << "round " << round;
        test::pump_for (1500);
    }
}

} // namespace
} // namespace vlmk
