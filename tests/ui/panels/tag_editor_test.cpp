// The tag lists of the save dialog: filled from the model's groups, rows
// selected after the preset's tags, a press adding or removing a tag in one
// undo step, a press with a modifier making the tag the only one of its
// group in one named step.
#include <gtest/gtest.h>

#include "panel_rig.h"
#include "presets/preset_meta.h"
#include "presets/tag_groups.h"
#include "state/undo.h"
#include "ui/framework/basic_widgets.h"
#include "ui/panels/patch_bar_uix.h"
#include "ui/panels/save_preset_dialog.h"
#include "ui/widgets/tag_list.h"

namespace vlmk {
namespace {

// Gives the tests an open save dialog and lets them address its lists by group number and tag
// text, so that no test depends on row indices.
struct TagRig : test::PanelRig
{
    TagRig()
    {
        // The editor has to be open before ui() is used here. The dialog is then shown through the
        // set's own SaveUix controller, and the callback is an empty lambda because no test here
        // saves a file.
        open();
        ui().services.input = &input;
        ui().uix_set->find_first<SaveUix>()->show_save_preset_dialog ({}, [] (const juce::File&) {});
    }

    // Each group has its own widget in the dialog's kit, with the group number at the end of its
    // id: group 4 is looked up as "tags4".
    TagListWidget& list (int group)
    {
        auto* found = dynamic_cast<TagListWidget*> (ui().save_preset_dialog->kit.find ("tags" + juce::String (group)));
        EXPECT_NE (found, nullptr);
        return *found;
    }
    // Returns the first row whose text equals the tag exactly. A tag that is not in the list adds
    // a test failure with its name and gives -1.
    int row_of (int group, const juce::String& tag)
    {
        auto& l = list (group);
        for (int row = 0; row < l.get_row_count(); ++row)
            if (l.get_name (row) == tag)
                return row;
        ADD_FAILURE() << tag;
        return -1;
    }
    // Toggles the row directly, without a mouse event. The modifiers are held in the fake input
    // only during the call and cleared afterwards, so the next press is a plain one unless it asks
    // for its own.
    void press (int group, const juce::String& tag, juce::ModifierKeys mods = {})
    {
        input.mods = mods;
        list (group).toggle_row (row_of (group, tag));
        input.mods = {};
    }
    // Collects the names in row order, not in the order of the preset's tags, so an expected list
    // with several tags has to follow the rows.
    juce::StringArray selected (int group)
    {
        juce::StringArray names;
        auto& l = list (group);
        for (int row = 0; row < l.get_row_count(); ++row)
            if (l.is_selected (row))
                names.add (l.get_name (row));
        return names;
    }
    ThePluginState& meta() const { return *model().plugin_state; }
    bool undo() const { return model().perform_undo_step (false); }

    test::FakeInputState input;
};

// Indices into the model's categories, and at the same time into the captions of the first test: 0
// is TYPE and 4 is MOOD.
constexpr int type_group = 0;
constexpr int mood_group = 4;

TEST (TagEditor, ListsShowTheGroupsAndThePresetsTags)
{
    TagRig rig;
    // The tags are written after the dialog was opened, so the lists have to follow the model. The
    // last tag is a word of neither list checked below and must not select anything there.
    rig.meta().write_tag_list ({ "PAD", "EERIE", "NOT A WORD" });
    const juce::StringArray names { "TYPE", "CHARACTER", "TIMBRE", "TONE", "MOOD", "MOTION", "SHAPE" };
    auto& kit = rig.ui().save_preset_dialog->kit;
    for (int group = 0; group < names.size(); ++group)
    {
        SCOPED_TRACE (group);
        EXPECT_EQ (rig.list (group).get_row_count(), rig.model().tag_groups->categories[group].size());
        auto* label = dynamic_cast<TextLabel*> (kit.find ("tags" + juce::String (group) + "_label"));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->text, names[group]);
    }
    EXPECT_EQ (rig.selected (type_group), juce::StringArray ({ "PAD" }));
    EXPECT_EQ (rig.selected (mood_group), juce::StringArray ({ "EERIE" }));
}

TEST (TagEditor, APressAddsOrRemovesInOneUndoStep)
{
    TagRig rig;
    // Both tags of this test are in the TYPE group: a plain press may leave two tags of one group
    // side by side, and the new one goes to the end.
    rig.meta().write_tag_list ({ "BASS" });
    rig.press (type_group, "PAD");
    EXPECT_EQ (rig.meta().get_tag_list(), juce::StringArray ({ "BASS", "PAD" }));
    rig.press (type_group, "BASS");
    EXPECT_EQ (rig.meta().get_tag_list(), juce::StringArray ({ "PAD" }));
    EXPECT_EQ (rig.selected (type_group), juce::StringArray ({ "PAD" }));

    ASSERT_TRUE (rig.undo());
    EXPECT_EQ (rig.meta().get_tag_list(), juce::StringArray ({ "BASS", "PAD" }));
    ASSERT_TRUE (rig.undo());
    EXPECT_EQ (rig.meta().get_tag_list(), juce::StringArray ({ "BASS" }));
    EXPECT_EQ (rig.selected (type_group), juce::StringArray ({ "BASS" }));
}

TEST (TagEditor, AModifierPressKeepsOtherGroupsInOneNamedStep)
{
    const juce::ModifierKeys modifiers[] = { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                                             juce::ModifierKeys::altModifier };
    for (const auto mods : modifiers)
    {
        SCOPED_TRACE (mods.getRawFlags());
        TagRig rig;
        // JOYFUL and EERIE are moods, PAD is a type, and DARK is in neither group. A modifier
        // press on SCARY drops the two moods, keeps the others in their order and appends SCARY.
        const juce::StringArray before { "JOYFUL", "PAD", "EERIE", "DARK" };
        rig.meta().write_tag_list (before);
        // Pressing a selected tag with a modifier keeps it selected.
        for (const char* tag : { "SCARY", "SCARY" })
        {
            rig.press (mood_group, tag, mods);
            EXPECT_EQ (rig.meta().get_tag_list(), juce::StringArray ({ "PAD", "DARK", "SCARY" }));
            EXPECT_EQ (rig.selected (mood_group), juce::StringArray ({ "SCARY" }));
            EXPECT_EQ (rig.selected (type_group), juce::StringArray ({ "PAD" }));
        }
        auto* undo = rig.model().get_undo_manager();
        ASSERT_NE (undo, nullptr);
        // Two undo steps from here lead back to the first list: one takes back EERIE, one the
        // first press on SCARY. The repeated press on SCARY therefore must not leave a step of its
        // own.
        rig.press (mood_group, "EERIE", mods);
        EXPECT_EQ (undo->getUndoDescription(), "Set tag 'EERIE' as only tag in group MOOD");
        ASSERT_TRUE (rig.undo());
        EXPECT_EQ (rig.meta().get_tag_list(), juce::StringArray ({ "PAD", "DARK", "SCARY" }));
        ASSERT_TRUE (rig.undo());
        EXPECT_EQ (rig.meta().get_tag_list(), before);
    }
}

TEST (TagEditor, RowsOutsideTheListChangeNothing)
{
    TagRig rig;
    rig.meta().write_tag_list ({ "PAD" });
    auto* tags = &rig.ui().save_preset_dialog->tags;
    // Covers the row before the first, the row just past the last and one far outside, each as
    // selected and as deselected. The handler is called directly, so it has to check the range
    // itself.
    for (const int row : { -1, rig.list (type_group).get_row_count(), 100000 })
        for (const bool selected : { true, false })
        {
            tags->on_tag_clicked ("tags0", rig.model().tag_groups->categories[type_group], row, selected);
            EXPECT_EQ (rig.meta().get_tag_list(), juce::StringArray ({ "PAD" }));
        }
}

} // namespace
} // namespace vlmk
