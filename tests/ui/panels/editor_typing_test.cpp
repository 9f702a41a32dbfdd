// Typing in the product editor in a desktop window: notes typed while the
// field keeps the focus reach the state when the editor closes, when the
// host asks for the state, when a preset is saved and a second after the
// last key; the notes field takes no more than the state keeps; and the
// click that ends an edit in a text field also does what it was aimed at.
#include <gtest/gtest.h>

#include "editor_window_rig.h"
#include "core/user_folders.h"
#include "presets/preset_browser.h"
#include "presets/preset_info.h"
#include "presets/preset_meta.h"
#include "ui/framework/basic_widgets.h"
#include "ui/panels/other_uix.h"
#include "ui/panels/save_preset_dialog.h"
#include "ui/widgets/tabbed_layout.h"
#include "ui/widgets/tag_list.h"
#include "ui/widgets/text_widgets.h"

namespace vlmk {
namespace {

// The notes of a state tree (host blob or preset file), through the reader.
juce::String notes_in (const juce::ValueTree& root)
{
    const auto meta = root.getChildWithName ("PARTS").getChildWithName (ThePluginState::SARN_SPECIFIC_STATE);
    EXPECT_TRUE (meta.isValid());
    return ThePluginState::read_preset_info (meta);
}

juce::String notes_in (const juce::MemoryBlock& blob)
{
    return notes_in (juce::ValueTree::readFromData (blob.getData(), blob.getSize()));
}

juce::Array<juce::File> user_presets()
{
    return get_user_presets_folder().findChildFiles (juce::File::findFiles, true, "*.tolvar");
}

struct NotesRig : test::EditorWindowRig
{
    TextEdit& notes() const { return *ui().main_kit->get<TextEdit> ("preset_notes"); }
    ThePluginState& meta() const { return *model().plugin_state; }
    // The pause after the last key: long unless a test waits for it.
    void set_pause_ms (double ms) { ui().uix_set->find_first<OtherUix>()->notes_store_delay_ms = ms; }
    void press (UiKit& kit, const juce::String& id) { as_layoutable (kit.find (id))->observer._on_mouse_down.emit(); }

    // The notes field clicked and the text typed; the focus stays there.
    void type_notes (const juce::String& text)
    {
        click_on (notes());
        ASSERT_TRUE (notes().has_focus);
        type (text);
        ASSERT_EQ (notes().getText(), text);
        // The field reports its changes with a message of its own.
        test::pump_for (50);
        ASSERT_TRUE (notes().has_focus);
    }
};

TEST (EditorTyping, NotesTypedWithTheFocusHeldReachTheState)
{
    enum class End { close_editor, host_state, save };
    const juce::String typed = "warm pad, slow attack";
    for (const auto end : { End::close_editor, End::host_state, End::save })
    {
        SCOPED_TRACE (static_cast<int> (end));
        NotesRig rig;
        if (! rig.start())
            GTEST_SKIP() << "no display";
        rig.set_pause_ms (1.0e9);
        rig.type_notes (typed);
        ASSERT_NE (rig.meta().get_preset_info(), typed) << "not stored before the end";

        switch (end)
        {
            case End::close_editor:
                rig.close();
                EXPECT_EQ (rig.meta().get_preset_info(), typed);
                break;
            case End::host_state:
            {
                juce::MemoryBlock blob;
                rig.processor.getStateInformation (blob);
                EXPECT_EQ (notes_in (blob), typed);
                break;
            }
            case End::save:
            {
                // The patch bar's SAVE and the dialog's, pressed without
                // taking the focus from the notes.
                rig.press (*rig.ui().main_kit, "save_patch");
                ASSERT_NE (rig.ui().save_preset_dialog, nullptr);
                rig.press (rig.ui().save_preset_dialog->kit, "save");
                const auto files = user_presets();
                ASSERT_EQ (files.size(), 1);
                juce::MemoryBlock bytes;
                ASSERT_TRUE (files[0].loadFileAsData (bytes));
                EXPECT_EQ (notes_in (bytes), typed);
                EXPECT_EQ (read_preset_info (files[0]).info->notes, typed) << "the browser's quick copy too";
                break;
            }
        }
    }
}

TEST (EditorTyping, NotesAreStoredASecondAfterTheLastKey)
{
    NotesRig rig;
    if (! rig.start())
        GTEST_SKIP() << "no display";
    const auto started = juce::Time::getMillisecondCounterHiRes();
    rig.type_notes ("first words");
    // A slow build (a sanitizer) may take longer than the delay to type.
    if (juce::Time::getMillisecondCounterHiRes() - started < 900.0)
    {
        EXPECT_NE (rig.meta().get_preset_info(), "first words") << "not at once";
    }
    // The editor's ticks store them about a second after the key.
    EXPECT_TRUE (test::pump_messages ([&] { return rig.meta().get_preset_info() == "first words"; }, 5000));
    EXPECT_TRUE (rig.notes().has_focus) << "typing goes on";
}

TEST (EditorTyping, NotesFieldTakesWhatTheStateKeeps)
{
    NotesRig rig;
    if (! rig.start())
        GTEST_SKIP() << "no display";
    const int limit = ThePluginState::max_preset_info_length;
    // A paste far over the limit, then more typing.
    const auto pasted = juce::String::repeatedString ("abc ", limit / 2);
    const auto kept = pasted.substring (0, limit);
    // Long texts: compared whole, shown by their lengths.
    const auto same = [] (const juce::String& a, const juce::String& b)
    {
        return a == b ? ::testing::AssertionSuccess()
                      : ::testing::AssertionFailure() << a.length() << " characters, not " << b.length();
    };
    rig.click_on (rig.notes());
    ASSERT_TRUE (rig.notes().has_focus);
    rig.notes().insertTextAtCaret (pasted);
    rig.type ("xyz");
    EXPECT_TRUE (same (rig.notes().getText(), kept));

    rig.close();
    EXPECT_TRUE (same (rig.meta().get_preset_info(), kept));
    EXPECT_TRUE (same (rig.meta().get_tree()[ThePluginState::PRESET_INFO].toString(), kept))
        << "stored as a load gives it back";

    // Written from elsewhere, overlong notes are stored as they read back.
    rig.meta().set_preset_info (pasted + "\x01tail");
    EXPECT_TRUE (same (rig.meta().get_tree()[ThePluginState::PRESET_INFO].toString(), kept));
}

// A value row of a browser column or a tag list, clicked where it is drawn.
void click_row (test::EditorWindowRig& rig, TagListWidget& list, int row)
{
    ASSERT_GE (row, 0);
    ASSERT_LT (row, list.get_row_count());
    list.list.scrollToEnsureRowIsOnscreen (row);
    const auto bounds = list.list.getRowPosition (row, true).toFloat();
    rig.click_on (list.list, bounds.getCentre());
}

int row_named (TagListWidget& list, const juce::String& name)
{
    for (int r = 0; r < list.get_row_count(); ++r)
        if (list.get_name (r) == name)
            return r;
    return -1;
}

TEST (EditorTyping, TheClickThatEndsAnEditAlsoDoesItsOwnJob)
{
    enum class Case { search_then_clear, search_then_filter_value, notes_then_tag };
    for (const auto c : { Case::search_then_clear, Case::search_then_filter_value, Case::notes_then_tag })
    {
        SCOPED_TRACE (static_cast<int> (c));
        NotesRig rig;
        const auto user = get_user_presets_folder();
        rig.make_preset (user.getChildFile ("KEYS"), "K1");
        rig.make_preset (user.getChildFile ("PADS"), "P1");
        if (! rig.start())
            GTEST_SKIP() << "no display";
        auto& kit = *rig.ui().main_kit;
        auto& browser = *rig.model().browser;
        rig.model().preset_index->rebuild();
        ASSERT_TRUE (test::pump_messages ([&] { return browser.get_list().size() == 2; }, 5000));

        if (c == Case::notes_then_tag)
        {
            rig.press (kit, "save_patch");
            auto& dialog = *rig.ui().save_preset_dialog;
            auto& notes = *dialog.kit.get<TextEdit> ("preset_notes");
            rig.click_on (notes);
            ASSERT_TRUE (notes.has_focus);
            rig.type ("bright");
            auto& tags = *dialog.kit.get<TagListWidget> ("tags0");
            ASSERT_GT (tags.get_row_count(), 0);
            const auto tag = tags.get_name (0);
            ASSERT_FALSE (rig.meta().get_tag_list().contains (tag));
            click_row (rig, tags, 0);
            EXPECT_EQ (rig.meta().get_preset_info(), "bright") << "the edit ended";
            EXPECT_TRUE (rig.meta().get_tag_list().contains (tag)) << "and the tag was added";
            continue;
        }

        kit.get<TabbedLayout> ("main_tabs")->show_tab ("browse_tab");
        auto& search = *kit.get<TextLabel> ("search_word");
        rig.click_on (search);
        ASSERT_TRUE (search.isBeingEdited());
        rig.type ("k");
        ASSERT_TRUE (test::pump_messages ([&] { return browser.search.text == "K"; }, 2000));

        if (c == Case::search_then_clear)
        {
            rig.click_on (*kit.find ("clear_search_word"));
            EXPECT_FALSE (search.isBeingEdited()) << "the edit ended";
            EXPECT_TRUE (browser.search.text.isEmpty()) << "and the search was cleared";
            EXPECT_TRUE (search.text.isEmpty());
        }
        else
        {
            auto& folders = *kit.get<TagListWidget> ("browse_col_1");
            browser.select_all (1);
            const int keys = row_named (folders, "KEYS");
            click_row (rig, folders, keys);
            EXPECT_FALSE (search.isBeingEdited()) << "the edit ended";
            EXPECT_EQ (browser.search.text, "K");
            EXPECT_FALSE (browser.get_column_filter (1)->selected.contains ("KEYS")) << "and the value was switched off";
        }
    }
}

} // namespace
} // namespace vlmk
