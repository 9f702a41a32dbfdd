/*
 * Turns clicks on the browse tab into changes of the browser's filters, search and sort flags, and
 * paints the browser's state back into the widgets. The handlers for filters and sorting do not
 * redraw: they change the browser, and its list_changed signal leads to update_preset_list and
 * update_filter_columns. A change of the patch file or of a collection comes in through the
 * model's signals. Handlers look the browser up when they run instead of keeping a pointer to it.
 */
#include "ui/panels/preset_uix.h"

#include "core/text_case.h"

#include "model/the_model.h"
#include "presets/preset_browser.h"
#include "presets/preset_collection.h"
#include "state/the_state.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/layoutable.h"
#include "ui/the_ui.h"
#include "ui/widgets/preset_list.h"
#include "ui/widgets/tag_list.h"

namespace vlmk {

namespace {

// The widget ids of a column are built from its index: column 2 has its list at "browse_col_2".
const juce::String column_label (int c) { return "browse_label_" + juce::String (c); }
const juce::String column_list (int c) { return "browse_col_" + juce::String (c); }
const juce::String column_frame (int c) { return "browse_frame_" + juce::String (c); }

const char* on_off (bool on) { return on ? "text_search_on" : "text_search_off"; }

} // namespace

PresetUix::PresetUix (TheUi* editor) : TheUixBase (editor)
{
    // The default question for an existing rename target. It is a plain member, so it can be
    // replaced after construction.
    file_exists_question = [this] (const juce::File& target, std::function<void (const juce::File&)> chosen)
    { show_file_exists_dialog (target.getFullPathName(), std::move (chosen)); };
}

// The connected handlers hold a bare `this`, so they must not outlive the panel.
PresetUix::~PresetUix() { disconnect_all(); }

PresetBrowser* PresetUix::get_browser() const
{
    // The model owns the browser. Null without a model, which callers have to check.
    return model != nullptr ? model->browser.get() : nullptr;
}

std::shared_ptr<PresetCollection> PresetUix::get_favourites() const
{
    if (model == nullptr || model->collection_group == nullptr)
        return nullptr;
    return model->collection_group->get_collection ("FAVED");
}

juce::File PresetUix::current_file() const
{
    if (model == nullptr || model->get_state() == nullptr)
        return {};
    const auto path = model->get_state()->get_patch_filename();
    // An empty or relative path gives an empty File, because juce::File expects an absolute path.
    // "KICK" alone therefore counts as no current file.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::String PresetUix::preset_count_text (int count)
{
    return count != 0 ? juce::String (count) + " PRESETS SELECTED" : juce::String();
}

//==============================================================================
void PresetUix::connect_model_signals()
{
    if (model == nullptr)
        return;
    if (auto state = model->get_state())
    {
        // Both the highlighted row and the favourite icon depend on which file is loaded, so one
        // signal drives both.
        state->_on_patch_filename_change.connect (this, [this] { update_preset_list(); });
        state->_on_patch_filename_change.connect (this, [this] { update_fav_icon(); });
    }
    if (model->collection_group != nullptr)
        model->collection_group->collection_changed.connect (this, [this] (juce::String) {
            // Membership can change what the list holds and how it is sorted, so the list is
            // rebuilt whichever collection changed. The icon is refreshed even without a browser.
            if (auto* browser = get_browser())
                browser->update_list();
            update_fav_icon();
        });
}

void PresetUix::connect_component_signals()
{
    if (auto* browser = get_browser())
        browser->list_changed.connect (this, [this] {
            update_preset_list();
            update_filter_columns();
        });
}

void PresetUix::connect_user_actions()
{
    // Without a browser at this moment nothing below gets connected, the favourite icon and the
    // right-click menus included.
    auto* browser = get_browser();
    if (browser == nullptr)
        return;

    for (int c = 0; c < PresetBrowser::num_columns; ++c)
    {
        connect_column (c);
        on_mouse_down (column_label (c), [this, c] { show_column_menu (c); });
        // The frame opens the menu only while the column has no filter. In a filled column the
        // label does that, and clicks on rows go to on_column_row_clicked.
        on_mouse_down (column_frame (c), [this, c] {
            if (auto* b = get_browser(); b != nullptr && b->is_column_empty (c))
                show_column_menu (c);
        });
    }

    if (auto* list = get<PresetListWidget> ("preset_list"))
    {
        list->_on_preset_clicked.connect (this, [this] (PresetInfo preset, int) {
            if (preset.info != nullptr)
                load_preset_file (preset.info->file.getFullPathName(), {});
        });
        list->_on_preset_right_clicked.connect (this, [this] (PresetInfo preset, int row) { show_item_menu (preset, row); });
        list->_on_fav_clicked.connect (this, [this] (PresetInfo preset, int) { toggle_list_favourite (preset); });
    }

    // Pairs each switch with the flag it flips, as a pointer to member: a click on
    // "use_notes_switch" inverts search.by_notes and rebuilds the list. A new switch needs a row
    // here and a colour line in update_filter_columns.
    const std::pair<const char*, bool PresetSearch::*> search_switches[] = {
        { "use_name_switch", &PresetSearch::by_name },
        { "use_notes_switch", &PresetSearch::by_notes },
        { "use_author_switch", &PresetSearch::by_author },
        { "use_tags_switch", &PresetSearch::by_tags },
    };
    // `flag = flag` copies the pointer into the handler; before C++20 a structured binding cannot
    // be captured directly.
    for (const auto& [id, flag] : search_switches)
        on_mouse_down (id, [this, flag = flag] {
            if (auto* b = get_browser())
            {
                b->search.*flag = ! (b->search.*flag);
                b->update_list();
            }
        });

    // Follows the text while it is being typed, not only when the edit ends.
    if (auto* search = get_text_label ("search_word"))
        search->_on_text_changing.connect (this, [this] (juce::String text) {
            if (auto* b = get_browser())
                b->set_search_text (upper_case (text));
        });
    on_mouse_down ("clear_search_word", [this] {
        if (auto* b = get_browser())
        {
            // Setting the text on the search object is followed by an explicit rebuild. The label
            // is written here too, because update_filter_columns recolours the search field but
            // leaves its text alone.
            b->search.set_text ({});
            b->update_list();
            set_label_text ("search_word", b->search.text);
        }
    });

    // Same scheme as the search switches. Each key is flipped on its own, so several can be on
    // together.
    const std::pair<const char*, bool PresetSortOrder::*> sort_switches[] = {
        { "sort_by_fav", &PresetSortOrder::by_favourite },
        { "sort_by_pack", &PresetSortOrder::by_pack },
        { "sort_by_subfolder", &PresetSortOrder::by_subfolder },
        { "sort_by_name", &PresetSortOrder::by_name },
    };
    for (const auto& [id, key] : sort_switches)
        on_mouse_down (id, [this, key = key] {
            if (auto* b = get_browser())
            {
                b->sort_order.*key = ! (b->sort_order.*key);
                b->update_list();
            }
        });

    // On mouse up, because toggle_current_favourite reads the button's toggle state and needs it
    // after the flip.
    on_mouse_up ("fav_icon", [this] { toggle_current_favourite(); });
    for (const auto* id : { "fav_only", "fav_only_label" })
        on_mouse_up (id, [this] {
            if (auto* b = get_browser())
                b->toggle_first_collection();
        });
    on_right_mouse_down ("browse_btn", [this] { show_collections_menu ("browse_btn"); });
    on_right_mouse_down ("init", [this] { show_init_menu(); });
}

void PresetUix::update_view()
{
    update_preset_list();
    update_filter_columns();
    update_fav_icon();
    // The one place besides the clear button where the search text is written to its label, so a
    // fresh view shows a search that is already set.
    if (auto* browser = get_browser())
        set_label_text ("search_word", browser->search.text);
}

//==============================================================================
void PresetUix::connect_column (int column)
{
    auto* tags = dynamic_cast<TagListWidget*> (find_component (column_list (column)));
    if (tags == nullptr)
        return;
    // The new state sent by the widget is ignored. The browser decides what is selected, and the
    // redraw shows it.
    tags->_on_tag_toggled.connect (this, [this, column] (int row, bool) { on_column_row_clicked (column, row); });
}

void PresetUix::on_column_row_clicked (int column, int row)
{
    auto* browser = get_browser();
    auto* tags = dynamic_cast<TagListWidget*> (find_component (column_list (column)));
    // The row must index an existing entry: with 5 entries, 0 to 4 pass while -1 and 5 are
    // dropped.
    if (browser == nullptr || tags == nullptr || ! juce::isPositiveAndBelow (row, tags->entries.size()))
        return;
    const auto value = tags->get_name (row);
    // With the modifier held the clicked value becomes the only one selected; otherwise just that
    // value flips and the others stay.
    if (is_modifier_down())
        browser->select_only (column, value);
    else
        browser->toggle_value (column, value);
}

void PresetUix::show_column_menu (int column)
{
    if (get_browser() == nullptr)
        return;
    // Read once to lay out the menu. The items run later, when the browser may have changed, so
    // each one fetches it again.
    const bool with_filter = ! get_browser()->is_column_empty (column);
    MenuBuilder menu;
    if (with_filter)
    {
        menu.add_item ("SELECT ALL", true, false, [this, column] {
            if (auto* b = get_browser())
                b->select_all (column);
        });
        menu.add_item ("DESELECT ALL", true, false, [this, column] {
            if (auto* b = get_browser())
                b->select_none (column);
        });
    }
    // Columns 0 and 1 keep their filter: when filled they offer just SELECT ALL and DESELECT ALL.
    // From column 2 on the filter can be removed or exchanged, and an empty column 2 lists nothing
    // but the filter names.
    if (column >= 2)
    {
        if (with_filter)
        {
            menu.add_separator();
            menu.add_item ("NO FILTER", true, false, [this, column] {
                if (auto* b = get_browser())
                    b->clear_column (column);
            });
            menu.add_separator();
        }
        // The item runs after this loop is over, so it keeps its own copy of `name`.
        for (const auto& name : get_browser()->get_unused_filter_names())
            menu.add_item (name, true, false, [this, column, name] {
                if (auto* b = get_browser())
                    b->set_column_filter (column, name);
            });
    }
    show_menu (menu, nullptr, 1);
}

void PresetUix::show_init_menu()
{
    MenuBuilder menu;
    menu.add_item ("MAKE CURRENT PATCH THE INIT PRESET", true, false, [this] {
        // A failed save is reported to the user; without a model nothing happens.
        if (model != nullptr && ! model->save_as_init_patch())
            log_and_show_error ("Could not save the current patch as the init preset.");
    });
    show_menu_at (menu, "init", 1);
}

//==============================================================================
void PresetUix::update_preset_list()
{
    auto* browser = get_browser();
    const auto current = current_file();
    if (auto* list = get<PresetListWidget> ("preset_list"))
    {
        // The current file has to be set before select_current, which looks for its row. This
        // first pass covers the case where another preset was loaded but the list stayed the same.
        list->set_current_file (current);
        list->select_current (true);
        list->repaint();
        // The rows are replaced only when they differ. After that the selection is made again,
        // since the current preset may now sit in another row or be gone.
        if (browser != nullptr && ! preset_lists_equal (list->presets, browser->get_list()))
        {
            list->set_presets (browser->get_list());
            list->select_current (true);
            list->repaint();
        }
    }
    set_label_text ("preset_cnt", preset_count_text (browser != nullptr ? browser->get_list().size() : 0));
}

void PresetUix::update_filter_columns()
{
    auto* browser = get_browser();
    if (browser == nullptr)
        return;
    for (int c = 0; c < PresetBrowser::num_columns; ++c)
    {
        auto* tags = get<TagListWidget> (column_list (c));
        if (tags != nullptr)
        {
            // Emptied for columns without a filter too. Otherwise old values would stay visible,
            // and add_tag would append to them.
            tags->clear_rows();
            tags->clear_tag_entries();
        }
        // Null stands for an empty slot from here on: it picks the "CLICK TO ADD" text, the slot
        // colour and the greyed frame.
        const auto filter = browser->is_column_empty (c) ? nullptr : browser->get_column_filter (c);
        set_label_text (column_label (c), filter != nullptr ? filter->name : juce::String ("CLICK TO ADD"));
        set_label_colour (column_label (c), filter != nullptr ? "filter_label" : "empty_filter_slot");
        set_greyed_out (column_frame (c), filter == nullptr);
        // Every offered value gets a row and `selected` only sets its mark: offered BASS and PAD
        // with PAD selected gives BASS off, PAD on.
        if (filter != nullptr && tags != nullptr)
            for (const auto& value : filter->offered)
                tags->add_tag (value, filter->selected.contains (value));
    }

    const auto& search = browser->search;
    set_label_colour ("use_name_switch", on_off (search.by_name));
    set_label_colour ("use_notes_switch", on_off (search.by_notes));
    set_label_colour ("use_author_switch", on_off (search.by_author));
    set_label_colour ("use_tags_switch", on_off (search.by_tags));
    set_greyed_out ("search_field_area", ! search.is_active());
    // The frame and the cross light up for the text alone, whichever search fields are switched
    // on. The greyed area above follows is_active instead.
    const bool searching = search.text.isNotEmpty();
    set_layout_property ("search_word_frame", "frame_clr", searching ? "acc_2" : "shade5");
    set_layout_property ("clear_search_word", "cross_clr", searching ? "remove_cross_active" : "shade5");

    const auto& sort = browser->sort_order;
    set_label_colour ("sort_by_fav", on_off (sort.by_favourite));
    set_label_colour ("sort_by_pack", on_off (sort.by_pack));
    set_label_colour ("sort_by_subfolder", on_off (sort.by_subfolder));
    set_label_colour ("sort_by_name", on_off (sort.by_name));

    const bool favourites_only = browser->collection_filter.is_first_selected();
    // The button only mirrors the browser here, so no notification is sent that could be taken for
    // a click.
    if (auto* button = get_button ("fav_only"))
        button->setToggleState (favourites_only, juce::dontSendNotification);
    set_label_colour ("fav_only_label", favourites_only ? "fav_icon" : "fav_icon_off");
}

//==============================================================================
void PresetUix::update_fav_icon()
{
    auto favourites = get_favourites();
    auto* button = get_button ("fav_icon");
    if (favourites == nullptr || button == nullptr)
        return;
    // With no file loaded current_file is empty, and the icon shows whatever the collection says
    // for an empty File. No notification, as this is a display update.
    button->setToggleState (favourites->contains (current_file()), juce::dontSendNotification);
}

void PresetUix::toggle_current_favourite()
{
    auto favourites = get_favourites();
    auto* button = get_button ("fav_icon");
    // The click has already flipped the button, so its state is the wanted membership and is not
    // inverted here.
    if (favourites != nullptr && button != nullptr)
        favourites->set_member (current_file(), button->getToggleState());
}

void PresetUix::toggle_list_favourite (const PresetInfo& preset)
{
    auto favourites = get_favourites();
    if (favourites == nullptr || preset.info == nullptr)
        return;
    // A list row has no toggle button to read, so the wanted state is the opposite of the present
    // one: a member is removed, any other file is added.
    favourites->set_member (preset.info->file, ! favourites->contains (preset.info->file));
}

} // namespace vlmk
