#pragma once
// TagsUix: the tag lists "tags0" .. "tags6" (one per tag group of the
// model, with its name in "tagsN_label"). The selected rows are the tags
// the preset carries; a press on a row adds or removes its tag as one undo
// step, a press with a modifier down makes it the only tag of its group.
// TagsDialogUix does the same on the save dialog's kit, the only place that
// holds the lists.
//
//     TagsDialogUix tags (&editor, dialog_kit);
//     tags.connect_model_signals(); tags.connect_user_actions(); tags.update_view();
//
// Message thread only; the connections end with the controller.

#include "ui/panels/uix_base.h"

namespace vlmk {

struct TagGroup;

class TagsUix : public TheUixBase
{
public:
    using TheUixBase::TheUixBase;
    ~TagsUix() override;

    void connect_model_signals() override;
    void connect_user_actions() override;
    void update_view() override;

    void fill_tag_list (const juce::String& list_id, const TagGroup& group);
    void refresh_selection();
    void select_tags_in_list (const juce::String& list_id, const juce::StringArray& tags);
    void connect_tag_list (const juce::String& list_id, const TagGroup& group);
    // A row outside the list changes nothing.
    void on_tag_clicked (const juce::String& list_id, const TagGroup& group, int row, bool selected);

    static juce::String list_id_of (int group_index) { return "tags" + juce::String (group_index); }
};

class TagsDialogUix : public TagsUix
{
public:
    TagsDialogUix (TheUi* ui, UiKit& dialog_kit) : TagsUix (ui), kit (dialog_kit) {}

    UiKit& get_kit() override { return kit; }

private:
    UiKit& kit;
};

} // namespace vlmk
