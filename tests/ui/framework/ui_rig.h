#pragma once
// What the editor tests share: a log read back line by line, a processor
// with its own settings file in a temporary folder, and headless rendering
// of a component into an image.
#include <atomic>
#include <memory>

#include "display_lock.h"
#include "x_errors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "bare_processor.h"
#include "pump_messages.h"
#include "core/logging.h"
#include "params/settings_store.h"
#include "temp_data_roots.h"
#include "ui/framework/plugin_ui.h"

namespace vlmk::test {

// A fresh logger writing under temporary data roots; lines are read back
// whole, time stamp included.
class EditorLog
{
public:
    EditorLog()
    {
        PluginLogger::reset_for_tests();
        roots = std::make_unique<TempDataRoots>();
        PluginLogger::instance();
    }
    ~EditorLog()
    {
        PluginLogger::reset_for_tests();
        roots.reset();
    }

    juce::StringArray lines() const
    {
        juce::StringArray result;
        result.addLines (PluginLogger::instance().get_log_file().loadFileAsString());
        result.removeEmptyStrings (false);
        return result;
    }

    // Lines containing the text.
    int count (const juce::String& text) const
    {
        int n = 0;
        for (const auto& line : lines())
            n += line.contains (text) ? 1 : 0;
        return n;
    }

    // Forgets what was logged so far.
    void clear() const { PluginLogger::instance().get_log_file().replaceWithText ({}); }

    std::unique_ptr<TempDataRoots> roots;
};

// A processor, a settings file and the per-instance values an editor needs.
struct EditorRig
{
    EditorRig() : settings (std::make_unique<juce::PropertiesFile> (make_settings_file_options())) {}

    EditorServices services()
    {
        EditorServices s;
        s.settings = settings.get();
        s.last_editor_height = &last_editor_height;
        s.open_editor_count = &open_editor_count;
        s.instance_number = 7;
        return s;
    }

    EditorLog logs;
    BareProcessor processor;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::atomic<int> last_editor_height { -1 };
    std::atomic<int> open_editor_count { 0 };
};

// An editor base whose display is given by the test.
class TestEditor : public PluginUi
{
public:
    TestEditor (EditorRig& rig, juce::Rectangle<int> display = { 0, 0, 1920, 1080 })
        : PluginUi (rig.processor, rig.services(), {}), display_area (display)
    {
    }
    juce::Rectangle<int> display_user_area() const override { return display_area; }
    juce::Rectangle<int> display_area;
};

inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, std::max (1, c.getWidth()), std::max (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// Two images of the same size, pixel for pixel.
inline bool same_pixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Counts the presses that reach a component it listens to.
struct PressCounter : juce::MouseListener
{
    explicit PressCounter (int& n) : presses (n) {}
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    int& presses;
};

// A top-level window on the display (xvfb-run), for focus, modal state and
// presses through the window's peer. Tests skip when there is no display.
class DesktopWindow : public juce::Component
{
public:
    static bool available() { return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty(); }

    explicit DesktopWindow (int w = 400, int h = 300)
    {
        forgive_x_errors();
        hold_display();
        setBounds (0, 0, w, h);
        addToDesktop (0);
        setVisible (true);
        pump_messages ([this] { return isShowing(); }, 3000);
    }
    ~DesktopWindow() override { removeFromDesktop(); }

    // A left press and release at a point of the window, as the system
    // delivers them.
    void click_at (juce::Point<int> at)
    {
        auto* peer = getPeer();
        if (peer == nullptr)
            return;
        const auto time = static_cast<juce::int64> (juce::Time::getMillisecondCounter());
        const auto source = juce::MouseInputSource::InputSourceType::mouse;
        const auto send = [&] (juce::ModifierKeys mods, juce::int64 t)
        { peer->handleMouseEvent (source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure, 0.0f, t); };
        // The pointer arrives first, as it does under a hand.
        send (juce::ModifierKeys::noModifiers, time);
        send (juce::ModifierKeys::leftButtonModifier, time + 10);
        send (juce::ModifierKeys::noModifiers, time + 20);
    }
};

// A press or release event on a component at a local position.
inline juce::MouseEvent mouse_event (juce::Component& c, juce::Point<float> at,
                                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
             now, at, now, 1, false };
}

} // namespace vlmk::test
