// Typing in the product editor in a desktop window: notes typed while the
// field keeps the focus reach the state when the editor closes, when the
// host asks for the state, when a preset is saved and a second after the
// last key; the notes field takes no more than the state keeps.
#include <gtest/gtest.h>

#include "editor_window_rig.h"
#include "core/user_folders.h"
#include "presets/preset_info.h"
#include "presets/preset_meta.h"
#include "ui/panels/other_uix.h"
#include "ui/panels/save_preset_dialog.h"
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
    rig.type_notes ("first words");
    EXPECT_NE (rig.meta().get_preset_info(), "first words") << "not at once";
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

} // namespace
} // namespace vlmk
