#pragma once
// Headless stand-ins for the desktop services: they record what was asked
// and answer when the test says so.

#include "platform/input_state.h"
#include "platform/ui_services.h"

#include <functional>
#include <vector>

namespace vlmk::test {

class FakeFileChooser final : public FileChooserService
{
public:
    void choose (const Request& r, std::function<void (const juce::File&)> chosen) override
    {
        requests.push_back (r);
        pending = std::move (chosen);
    }
    // Answers the last request; false when none is open.
    bool pick (const juce::File& f)
    {
        if (! pending)
            return false;
        auto p = std::move (pending);
        pending = nullptr;
        p (f);
        return true;
    }
    void dismiss() { pending = nullptr; }

    std::vector<Request> requests;
    std::function<void (const juce::File&)> pending;
};

class FakeMenuPresenter final : public MenuPresenter
{
public:
    void show (const std::vector<Item>& items, std::function<void (int)> picked) override
    {
        shown.push_back (items);
        pending = std::move (picked);
    }
    void show_placed (const std::vector<Item>& items, const Placement& placement, std::function<void (int)> picked) override
    {
        placements.push_back (placement);
        show (items, std::move (picked));
    }
    // Picks an item id (0 dismisses); false when no menu is open.
    bool pick (int id)
    {
        if (! pending)
            return false;
        auto p = std::move (pending);
        pending = nullptr;
        p (id);
        return true;
    }
    // The first item (searching sub-menus) with this text; nullptr if none.
    const Item* find (const juce::String& text) const
    {
        return shown.empty() ? nullptr : find_in (shown.back(), text);
    }

    std::vector<std::vector<Item>> shown;
    std::vector<Placement> placements;
    std::function<void (int)> pending;

private:
    static const Item* find_in (const std::vector<Item>& items, const juce::String& text)
    {
        for (const auto& i : items)
        {
            if (i.text == text)
                return &i;
            if (auto* s = find_in (i.sub_items, text))
                return s;
        }
        return nullptr;
    }
};

class FakeShell final : public ShellServices
{
public:
    void reveal (const juce::File& f) override { revealed.push_back (f); }
    bool open_document (const juce::File& f) override
    {
        opened.push_back (f);
        return true;
    }
    bool open_link (const juce::URL& u) override
    {
        links.push_back (u.toString (true));
        return true;
    }
    bool drag_file_out (const juce::File& f, juce::Component*) override
    {
        dragged.push_back (f);
        return true;
    }

    std::vector<juce::File> revealed, opened, dragged;
    std::vector<juce::String> links;
};

// The pointer and the modifier keys as the test sets them.
class FakeInputState final : public InputState
{
public:
    juce::Point<float> mouse_position() const override { return position; }
    juce::ModifierKeys modifiers() const override { return mods; }

    // Puts the pointer at a point of the component.
    void move_to (const juce::Component& c, juce::Point<float> local) { position = c.localPointToGlobal (local); }

    juce::Point<float> position;
    juce::ModifierKeys mods;
};

} // namespace vlmk::test
