/*
 * Collects menu items into a tree, where a new item goes to the innermost open sub-menu or, when
 * none is open, to the top level. An item's id is the one-based place of its action in a shared
 * vector, so the id that the presenter hands back leads straight to the action. Every
 * begin_sub_menu needs its end_sub_menu before the items are read, since a sub-menu still open is
 * not yet part of the tree.
 */
#include "ui/framework/menu_builder.h"

namespace vlmk {

namespace {

void drop_trailing_separators (std::vector<MenuPresenter::Item>& list)
{
    // A kept empty sub-menu also has id 0 and no items; its sub_menu flag saves it from being
    // dropped as a separator.
    while (! list.empty() && list.back().id == 0 && ! list.back().header && ! list.back().sub_menu
           && list.back().sub_items.empty())
        list.pop_back();
    for (auto& item : list)
        drop_trailing_separators (item.sub_items);
}

bool is_separator (const MenuPresenter::Item& item)
{
    return item.id == 0 && ! item.header && ! item.sub_menu && item.sub_items.empty();
}

} // namespace

MenuBuilder::MenuBuilder() : actions (std::make_shared<std::vector<std::function<void()>>>()) {}

std::vector<MenuBuilder::Item>& MenuBuilder::current()
{
    return open_sub_menus.empty() ? items : open_sub_menus.back();
}

void MenuBuilder::add_item (const juce::String& text, bool enabled, bool ticked, std::function<void()> action)
{
    actions->push_back (std::move (action));
    Item item;
    // Taken after the push, so the first action gets id 1 and 0 stays free for entries without an
    // action.
    item.id = (int) actions->size();
    item.text = text;
    item.enabled = enabled;
    item.ticked = ticked;
    current().push_back (std::move (item));
}

void MenuBuilder::add_separator()
{
    auto& list = current();
    if (list.empty() || is_separator (list.back()))
        return;
    list.push_back ({});
}

void MenuBuilder::add_section_header (const juce::String& text)
{
    Item item;
    item.text = text;
    item.header = true;
    current().push_back (std::move (item));
}

void MenuBuilder::add_column_break()
{
    if (auto& list = current(); ! list.empty())
        list.back().column_break = true;
}

void MenuBuilder::begin_sub_menu (const juce::String& text, bool enabled, bool keep_when_empty)
{
    Item head;
    head.text = text;
    head.enabled = enabled;
    head.sub_menu = true;
    open_sub_menu_heads.push_back (std::move (head));
    open_sub_menus.emplace_back();
    open_sub_menu_kept.push_back (keep_when_empty);
}

void MenuBuilder::end_sub_menu()
{
    if (open_sub_menus.empty())
        return;
    // The sub-menu leaves the open stacks before current() is asked again, so that current() then
    // means its parent.
    auto head = std::move (open_sub_menu_heads.back());
    head.sub_items = std::move (open_sub_menus.back());
    const bool kept = open_sub_menu_kept.back();
    open_sub_menu_heads.pop_back();
    open_sub_menus.pop_back();
    open_sub_menu_kept.pop_back();
    // An empty sub-menu has nothing to open, unless it is asked to stay.
    if (kept || ! head.sub_items.empty())
        current().push_back (std::move (head));
}

std::vector<MenuBuilder::Item> MenuBuilder::get_items() const
{
    auto list = items;
    drop_trailing_separators (list);
    return list;
}

void MenuBuilder::pick (int id) const
{
    if (id > 0 && id <= (int) actions->size())
        if (const auto action = (*actions)[(size_t) (id - 1)])
            action();
}

void MenuBuilder::show (MenuPresenter& presenter) const
{
    // The callback shares ownership of the actions, so the builder may be gone when the user
    // picks.
    presenter.show (get_items(), [chosen = actions] (int id)
    {
        if (id > 0 && id <= (int) chosen->size())
            if (const auto action = (*chosen)[(size_t) (id - 1)])
                action();
    });
}

} // namespace vlmk
