#pragma once
// MenuBuilder: a popup menu put together item by item, each item with its
// action, and shown asynchronously through a MenuPresenter.
//
//     MenuBuilder menu;
//     menu.add_item ("RESET", true, false, [weak] { if (auto w = weak.lock()) w->reset(); });
//     menu.add_separator();
//     menu.begin_sub_menu ("MORE", true);
//     menu.add_item ("ONE", true, false, [] { ... });
//     menu.end_sub_menu();
//     menu.show (presenter);
//
// As the framework's popup menu does, a separator at the top of a menu or
// right after another one is left out; so is one at the end, and a sub-menu
// that ends up empty unless it is asked to stay. The action runs
// later (when the user picks the item), so it must not hold raw pointers to
// things that may be gone by then. Message thread.

#include "platform/ui_services.h"

#include <functional>
#include <memory>
#include <vector>

namespace vlmk {

class MenuBuilder
{
public:
    using Item = MenuPresenter::Item;

    MenuBuilder();

    void add_item (const juce::String& text, bool enabled, bool ticked, std::function<void()> action);
    void add_separator();
    void add_section_header (const juce::String& text);
    // The last item added so far ends its column.
    void add_column_break();
    // Items added until end_sub_menu go into a sub-menu of that name. An
    // empty sub-menu is left out, unless kept (then it shows with nothing in it).
    void begin_sub_menu (const juce::String& text, bool enabled, bool keep_when_empty = false);
    void end_sub_menu();

    // The items of the top level (trailing separators dropped).
    std::vector<Item> get_items() const;
    bool is_empty() const { return items.empty(); }
    // Shows the menu; the picked item's action runs when it is chosen.
    void show (MenuPresenter& presenter) const;
    // Runs the action of that id (0 or unknown: nothing).
    void pick (int id) const;

private:
    std::vector<Item>& current();

    std::vector<Item> items;
    std::vector<std::vector<Item>> open_sub_menus;
    std::vector<Item> open_sub_menu_heads;
    std::vector<bool> open_sub_menu_kept;
    std::shared_ptr<std::vector<std::function<void()>>> actions;
};

} // namespace vlmk
