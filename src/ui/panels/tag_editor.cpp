/*
 * Keeps the tag lists and the tags of the current state equal in both directions. A press on a row
 * ends in on_tag_clicked, which edits the state's tag list; the state's change signal, or the
 * refresh at the end of that handler, then sets the selection of all rows from the state. The
 * state is thus the only truth, and a row's own flip is just a request. List ids and groups are
 * tied together by index, through list_id_of.
 */
#include "ui/panels/tag_editor.h"

#include "model/the_model.h"
#include "presets/preset_meta.h"
#include "presets/tag_groups.h"
#include "ui/framework/basic_widgets.h"
#include "ui/widgets/tag_list.h"

namespace vlmk {

// The handlers call methods of this class, so they are cut here, before the base part takes over
// the destruction.
TagsUix::~TagsUix() { disconnect_all(); }

void TagsUix::connect_model_signals()
{
    // Tag changes from elsewhere, not only presses on these lists, reach the rows this way.
    if (model != nullptr && model->plugin_state != nullptr)
        model->plugin_state->_on_tag_list_changed.connect (this, [this] { refresh_selection(); });
}

void TagsUix::connect_user_actions()
{
    if (model == nullptr || model->tag_groups == nullptr)
        return;
    const auto& groups = model->tag_groups->categories;
    for (int i = 0; i < groups.size(); ++i)
        connect_tag_list (list_id_of (i), groups.getReference (i));
}

void TagsUix::update_view()
{
    if (model == nullptr || model->tag_groups == nullptr)
        return;
    const auto& groups = model->tag_groups->categories;
    for (int i = 0; i < groups.size(); ++i)
        fill_tag_list (list_id_of (i), groups.getReference (i));
    refresh_selection();
}

void TagsUix::fill_tag_list (const juce::String& list_id, const TagGroup& group)
{
    // Only adds rows and clears none, so it expects a list that has not been filled yet.
    if (auto* list = get<TagListWidget> (list_id))
        for (const auto& word : group.words)
            list->add_tag (word, false);
    set_label_text (list_id + "_label", group.name);
}

void TagsUix::refresh_selection()
{
    if (model == nullptr || model->plugin_state == nullptr || model->tag_groups == nullptr)
        return;
    const auto tags = model->plugin_state->get_tag_list();
    for (int i = 0; i < model->tag_groups->categories.size(); ++i)
        select_tags_in_list (list_id_of (i), tags);
}

void TagsUix::select_tags_in_list (const juce::String& list_id, const juce::StringArray& tags)
{
    auto* list = get<TagListWidget> (list_id);
    if (list == nullptr)
        return;
    // Tags match rows by name and case. A word found in two groups is selected in both; a tag that
    // no group lists has no row but stays in the state.
    for (int row = 0; row < list->get_row_count(); ++row)
        list->set_selected (row, tags.contains (list->get_name (row)));
    list->repaint();
}

void TagsUix::connect_tag_list (const juce::String& list_id, const TagGroup& group)
{
    if (auto* list = get<TagListWidget> (list_id))
        list->_on_tag_toggled.connect (this, [this, list_id, group] (int row, bool selected)
                                       { on_tag_clicked (list_id, group, row, selected); });
}

void TagsUix::on_tag_clicked (const juce::String& list_id, const TagGroup& group, int row, bool selected)
{
    auto* list = get<TagListWidget> (list_id);
    if (list == nullptr || row < 0 || row >= list->get_row_count() || model == nullptr || model->plugin_state == nullptr)
        return;
    const auto tag = list->get_name (row);
    if (tag.isEmpty())
        return;
    auto& meta = *model->plugin_state;
    if (is_modifier_down())
    {
        // The group's words go and the pressed one is added: with a group of A, B, C and the tags
        // X, A, B, a press on C leaves X, C. Tags of other groups survive. The selected flag plays
        // no part here.
        const auto before = meta.get_tag_list();
        auto tags = before;
        for (const auto& word : group.words)
            tags.removeString (word);
        tags.add (tag);
        // With X, C already set, another such press on C gives the same list and so makes no undo
        // step.
        if (tags != before)
        {
            begin_undo_transaction ("Set tag '" + tag + "' as only tag in group " + group.name);
            meta.write_tag_list (tags);
            end_undo_transaction();
        }
    }
    else if (selected)
        meta.add_tag (tag);
    else
        meta.remove_tag (tag);
    // A press that changed nothing leaves the row as the list flipped it.
    refresh_selection();
}

} // namespace vlmk
