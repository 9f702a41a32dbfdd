// Saving presets and setups over existing files when the disk fills up part-way,
// and reading them when a pipe stands where the file should be.
#include "the_state_fixture.h"
#include "core/file_size_limit.h"
#include "temp_data_roots.h"

#include "core/file_utils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vlmk {
namespace {

// The result of loadFileAsData() is not looked at: an unreadable file gives an empty block, which
// then differs from the old data it is compared with.
juce::MemoryBlock contents (const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data;
}

// Gathers the non-empty texts sent while it exists, so the place where it is created decides which
// saves it hears.
struct Shown : Receiver
{
    explicit Shown (UserMessage& messages)
    {
        messages._on_message.connect (this, [this] (UserMessage::Msg m) { if (m.text.isNotEmpty()) texts.add (m.text); });
    }
    // The connected lambda holds this, so the connection must end before texts is destroyed.
    ~Shown() override { disconnect_all(); }
    juce::StringArray texts;
};

TEST (StateFileWrites, APresetSavedOverAnotherOnAFullDiskKeepsTheOldOne)
{
    test::TempDataRoots roots;
    test::StateFixture f;
    const auto folder = roots.root().getChildFile ("presets");
    folder.createDirectory();
    const auto target = folder.getChildFile ("Old.tolvar");
    juce::MemoryBlock old_data (20000);
    // A pattern that depends on the position, unlike the run of "n" in the state, so a partly
    // overwritten or shifted file cannot compare equal.
    for (size_t i = 0; i < old_data.getSize(); ++i)
        static_cast<char*> (old_data.getData())[i] = (char) ('a' + i % 26);
    f.state->set_patch_name ("Before", false);

    struct Case
    {
        int notes;    // about the size of the state
        rlim_t limit;
    };
    // A state below the write buffer's size reaches the disk only at the flush.
    const Case cases[] { { 20000, 0 }, { 20000, 10000 }, { 20000, 16384 }, { 20000, 19000 }, { 8000, 4000 }, { 8000, 7900 } };
    // The limits cover a disk that takes nothing (0), one that stops midway (10000) and one that
    // stops shortly before the end (7900 with 8000 notes).
    for (const auto& c : cases)
    {
        // Written anew for each case, so every round starts from the same 20000 bytes.
        ASSERT_TRUE (target.replaceWithData (old_data.getData(), old_data.getSize()));
        f.strip.tree.setProperty ("notes", juce::String::repeatedString ("n", c.notes), nullptr);
        // The limited run hands back one string, so the outcome, the shown texts and the patch
        // name are joined with "|". The name must still be "Before": a save that succeeds would
        // rename the patch after the file.
        const auto result = test::run_with_file_size_limit (c.limit, [&]
        {
            Shown shown (f.messages);
            const bool saved = f.state->save_to_file (target, true);
            return ((saved ? juce::String ("saved") : juce::String ("failed")) + "|" + shown.texts.joinIntoString ("|")
                    + "|" + f.state->get_patch_name()).toStdString();
        });
        EXPECT_EQ (juce::String (result), "failed|Save failed - no permission to access the file " + target.getFullPathName()
                                              + "|Before") << c.notes << " " << c.limit;
        EXPECT_EQ (contents (target), old_data) << c.notes << " " << c.limit;
        // One entry means that no half-written helper file stays behind next to the preset.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << c.limit;
    }

    Shown shown (f.messages);
    // The same save without the limit works, so the failures above came from the limit and left
    // nothing that blocks a later save.
    ASSERT_TRUE (f.state->save_to_file (target, true));
    EXPECT_EQ (shown.texts, juce::StringArray ("Successfully wrote current state as 'Old.tolvar'"));
    EXPECT_GT (target.getSize(), 8000);
    EXPECT_EQ (f.state->get_patch_name(), "Old");
}

TEST (StateFileWrites, ASetupSavedOnAFullDiskKeepsTheOldOne)
{
    test::TempDataRoots roots;
    vlmk::Setup setup ("VlmkSynthSetup");
    // A name of 5000 characters takes the setup well past the limit of 2000 used below.
    setup.init_value ("SetupName", juce::String::repeatedString ("s", 5000));
    const auto file = roots.root().getChildFile ("setups/Stage.synsetup");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("old", 3000)));
    const auto old_data = contents (file);

    const auto result = test::run_with_file_size_limit (2000, [&] { return setup.save_to_file (file, true).toStdString(); });
    EXPECT_EQ (juce::String (result), "Save failed - no permission to access the file " + file.getFullPathName());
    EXPECT_EQ (contents (file), old_data);
    EXPECT_EQ (setup.save_to_file (file, true), "Saved setup as " + file.getFullPathName());
}

// Opening a pipe normally blocks until the other end is opened too, so code that opened one of
// these would hang instead of returning an error.
TEST (StateFileWrites, PipesNamedLikePresetsOrSetupsAreNotOpened)
{
    test::TempDataRoots roots;
    test::StateFixture f;
    const auto folder = roots.root().getChildFile ("p");
    folder.createDirectory();
    const auto preset = folder.getChildFile ("Pipe.tolvar");
    const auto setup_file = folder.getChildFile ("Pipe.synsetup");
    // Mode 0600 lets the owner read and write, so a refusal comes from the kind of file and not
    // from its permissions.
    ASSERT_EQ (::mkfifo (preset.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::mkfifo (setup_file.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_FALSE (f.state->set_plugin_state_from_file (preset, false, {}));
    vlmk::Setup setup ("VlmkSynthSetup");
    // Starts as true, so the check below shows that load_from_file() really wrote false.
    bool loaded = true;
    EXPECT_EQ (setup.load_from_file (setup_file, &loaded),
               "Cant load setup - no permission to access the file " + setup_file.getFullPathName());
    EXPECT_FALSE (loaded);

    // Nor written over.
    EXPECT_FALSE (f.state->save_to_file (preset, false));
    EXPECT_EQ (setup.save_to_file (setup_file, false),
               "Save failed - no permission to access the file " + setup_file.getFullPathName());
    // This would turn true if a save had replaced the pipe with an ordinary file.
    EXPECT_FALSE (is_regular_file (preset));
    EXPECT_FALSE (is_regular_file (setup_file));
}

} // namespace
} // namespace vlmk
