// The SETUP panel on a real editor: value menus at their value widgets, what
// the labels show, renaming, the setup file menu (SAVE/OVERWRITE, shared and
// user files, loads, reveal), failures shown or logged, names kept inside
// the setups folder, the expression sources, and the most-recent file
// written once per gesture and never by a mere mouse gesture.
#include <gtest/gtest.h>

#include "panel_rig.h"
#include "x_errors.h"
#include "core/file_utils.h"
#include "core/user_folders.h"
#include "core/user_message.h"
#include "modulation/midi_cc_names.h"
#include "state/setup.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/menu_text.h"
#include "ui/panels/setup_uix.h"
#include "ui/widgets/mod_src_items.h"

namespace vlmk {
namespace {

using Items = std::vector<MenuPresenter::Item>;

// Drops the separators, which have id 0 and no sub-menu. An entry that opens a sub-menu stays even
// with id 0, so the counts in the tests cover everything that has a text to read.
juce::StringArray texts_of (const Items& items)
{
    juce::StringArray texts;
    for (const auto& item : items)
        if (item.id != 0 || ! item.sub_items.empty())
            texts.add (item.text);
    return texts;
}

struct SetupRig : test::PanelRig
{
    SetupRig()
    {
        open();
        panel = ui().uix_set->find_first<TheSetupUix>();
        // The very setup the model uses, not a copy. Setting a value on it stands for a change
        // from outside the panel, which the labels have to follow.
        setup = model().get_synth_setup()->setup;
    }

    // A missing label yields a text naming its id, so the comparison fails with a readable message
    // instead of a crash.
    juce::String label_text (const juce::String& id) const
    {
        auto* label = ui().main_kit->get<TextLabel> (id);
        return label != nullptr ? label->text : "<missing " + id + ">";
    }
    TextLabel* source_label (int n) const
    {
        // The label lives in the kit of the expression widget, not in the main kit, so the widget
        // "exp1" to "exp3" is found first and asked for its "source".
        auto* item = ui().main_kit->get<ModSrcExpItemWidget> ("exp" + juce::String (n));
        return item != nullptr ? item->kit.get<TextLabel> ("source") : nullptr;
    }
    bool pick (const juce::String& text)
    {
        // An entry that is not in the menu gives false, so the ASSERT_TRUE around a pick also
        // proves that the entry was offered.
        const auto* item = menus.find (text);
        return item != nullptr && menus.pick (item->id);
    }
    void open_menu (const juce::String& id)
    {
        press (id);
        // Recorded menus pile up with the newest at the back, so a test that counts them clears
        // the list first. A failure ends only this helper, not the test that called it.
        ASSERT_FALSE (menus.shown.empty()) << id;
    }

    TheSetupUix* panel = nullptr;
    std::shared_ptr<Setup> setup;
};

// A setup file as another instance (or an earlier session) writes it.
void write_setup_file (const juce::File& file, const juce::String& name, double pb_range)
{
    // TheSetup works on the tree it is given, so values set through it end up in the tree, and the
    // tree is what is written to the file.
    auto tree = std::make_shared<Setup> (TheSetup::type_name);
    TheSetup other (tree);
    other.SetupName.set (name);
    other.PBRange.set (pb_range);
    // Starts as false, so a save that reports nothing counts as failed.
    bool saved = false;
    tree->save_to_file (file, false, &saved);
    ASSERT_TRUE (saved) << file.getFullPathName();
}

// A number of the setup in the file; -1 when it does not load.
double loaded_value (const juce::File& file, const juce::String& key)
{
    auto tree = std::make_shared<Setup> (TheSetup::type_name);
    TheSetup loaded (tree);
    bool ok = false;
    tree->load_from_file (file, &ok);
    // A file that loads but lacks the key gives -1 as well, so the result only says something when
    // compared with a value that is not negative.
    return ok ? static_cast<double> (tree->get_value (key, -1.0)) : -1.0;
}

TEST (SetupPanel, LayoutHoldsEveryWidgetThePanelUses)
{
    SetupRig rig;
    auto& kit = *rig.ui().main_kit;
    EXPECT_NE (kit.get<ImageActionButton> ("setup_burger"), nullptr);
    for (const auto* id : { "setup_label", "master_label", "master_pitch", "glide_label", "glide_range", "pb_label",
                            "pb_range", "cpu_label", "cpu_value", "setup_name" })
        EXPECT_NE (kit.get<TextLabel> (id), nullptr) << id;
    for (int n = 1; n <= 3; ++n)
        EXPECT_NE (rig.source_label (n), nullptr) << n;
    auto* name = kit.get<TextLabel> ("setup_name");
    ASSERT_NE (name, nullptr);
    EXPECT_TRUE (name->isEditableOnSingleClick()) << "edited in place";
    // The switch is a float, with anything above one half meaning on.
    EXPECT_GT (name->only_uppercase, 0.5f);
    EXPECT_EQ (rig.source_label (1)->get_tooltip(), "Right-click to choose a different midi-input.");
    // Covers the opening of the editor in the rig's constructor, where a panel that could not be
    // set up would show only in the log.
    EXPECT_EQ (rig.logs.count ("UixSet failed"), 0);
}

TEST (SetupPanel, ValueMenusOpenAtTheValueWidgetAndSetTheirKey)
{
    SetupRig rig;
    ASSERT_NE (rig.panel, nullptr);
    struct Case
    {
        const char* opener;
        const char* anchor;
        int count;
        const char* first;
        const char* last;
        int min_columns;
        const char* choice;
        const char* log_line;
        const char* key;
        double value;
    };
    // Each menu is opened once from its caption and once from its value, and both times belongs at
    // the value. The pitches run from 410 to 469 inclusive, hence 60 entries. Rows that share a
    // key pick different values, such as 443 and then 410, so the second cannot pass on the result
    // of the first.
    const Case cases[] = {
        { "master_label", "master_pitch", 60, "410", "469", 6, "443", "Change mastertune to 443", "MasterTune", 443.0 },
        { "master_pitch", "master_pitch", 60, "410", "469", 6, "410", "Change mastertune to 410", "MasterTune", 410.0 },
        { "glide_label", "glide_range", 18, "0", "60", 3, "36", "Change glide range to 36", "GlideRange", 36.0 },
        { "glide_range", "glide_range", 18, "0", "60", 3, "12", "Change glide range to 12", "GlideRange", 12.0 },
        { "pb_label", "pb_range", 17, "0", "48", 3, "24", "Change pb range to 24", "PBRange", 24.0 },
        { "pb_range", "pb_range", 17, "0", "48", 3, "0", "Change pb range to 0", "PBRange", 0.0 },
        { "cpu_label", "cpu_value", 4, "ECO", "ULTRA", 1, "HIGH", "Change cpu to HIGH vidx=2", "CpuMode", 2.0 },
        { "cpu_value", "cpu_value", 4, "ECO", "ULTRA", 1, "ULTRA", "Change cpu to ULTRA vidx=3", "CpuMode", 3.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.opener);
        // Needed for the count of one below, since the menus of earlier rows would still be in the
        // list.
        rig.menus.shown.clear();
        rig.open_menu (c.opener);
        ASSERT_EQ (rig.menus.shown.size(), 1u) << "one menu per press";
        const auto texts = texts_of (rig.menus.shown.back());
        EXPECT_EQ (texts.size(), c.count);
        EXPECT_EQ (texts[0], c.first);
        EXPECT_EQ (texts[texts.size() - 1], c.last);
        EXPECT_EQ (rig.menus.placements.back().target, rig.ui().main_kit->find (c.anchor));
        EXPECT_EQ (rig.menus.placements.back().min_columns, c.min_columns);

        // Emptied after the menu is open, so the single log line counted below belongs to the
        // pick.
        rig.logs.clear();
        ASSERT_TRUE (rig.pick (c.choice));
        EXPECT_EQ (static_cast<double> (rig.setup->get_value (c.key, -1.0)), c.value);
        EXPECT_EQ (rig.logs.count (c.log_line), 1);
        EXPECT_EQ (rig.label_text (c.anchor), c.choice) << "shown at once";
        EXPECT_TRUE (rig.label_text ("setup_name").endsWith ("*"));
    }
    // Relies on the order of the table: its last row leaves the mode at ULTRA.
    EXPECT_EQ (rig.ui().main_kit->get<TextLabel> ("cpu_value")->text_clr.name, "ultra_clr");
}

TEST (SetupPanel, LabelsShowTheValuesAndTheCpuModeInItsColour)
{
    SetupRig rig;
    struct Case
    {
        double cpu;
        const char* cpu_text;
        const char* colour;
        double tune;
        const char* tune_text;
        double glide;
        const char* glide_text;
    };
    // The mode is cut to a whole number, not rounded: 2.9 is still HIGH. Values outside the four
    // modes, 4 and -1, show no text and the normal colour. Numbers keep only the decimals they
    // need, so 440.0 reads "440" and 442.25 stays as it is.
    const Case cases[] = {
        { 3.0, "ULTRA", "ultra_clr", 440.0, "440", 2.5, "2.5" },
        { 2.9, "HIGH", "high_clr", 442.25, "442.25", 0.0, "0" },
        { 0.0, "ECO", "eco_clr", 415.0, "415", 60.0, "60" },
        { 1.0, "SMART", "smart_clr", 469.0, "469", 12.0, "12" },
        { 4.0, "", "text_normal", 440.0, "440", 2.0, "2" },
        { -1.0, "", "text_normal", 440.0, "440", 2.0, "2" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cpu);
        // Written straight into the setup without a menu, and the labels are read with no message
        // pumping in between, so they have to update within the call.
        rig.setup->set_value ("CpuMode", c.cpu);
        rig.setup->set_value ("MasterTune", c.tune);
        rig.setup->set_value ("GlideRange", c.glide);
        EXPECT_EQ (rig.label_text ("cpu_value"), c.cpu_text);
        EXPECT_EQ (rig.ui().main_kit->get<TextLabel> ("cpu_value")->text_clr.name, c.colour);
        EXPECT_EQ (rig.label_text ("master_pitch"), c.tune_text);
        EXPECT_EQ (rig.label_text ("glide_range"), c.glide_text);
    }
    // Asked after the loop so that it covers each mode in the table, including the two out of
    // range.
    EXPECT_EQ (rig.logs.count ("Did not found definition of"), 0);
}

TEST (SetupPanel, RenamingSetsTheNameAndMarksTheSetupModified)
{
    SetupRig rig;
    auto* name = rig.ui().main_kit->get<TextLabel> ("setup_name");
    ASSERT_NE (name, nullptr);
    EXPECT_EQ (name->allowed_chars, TheSetupUix::setup_name_chars);
    EXPECT_EQ (name->text, "DEFAULT");

    // Stands for a finished edit of the label. The setup keeps the name as typed, while the label
    // shows it in upper case with the mark for unsaved changes.
    name->_on_text_edited.emit ("Live Rig 2");
    EXPECT_EQ (rig.setup->get_value ("SetupName", {}).toString(), "Live Rig 2");
    EXPECT_EQ (name->text, "LIVE RIG 2*");
    EXPECT_EQ (rig.logs.count ("Changed setup name to Live Rig 2"), 1);
}

TEST (SetupPanel, FileMenuSavesListsLoadsAndReveals)
{
    SetupRig rig;
    const auto user = get_user_setups_folder();
    // Any change of a value sets the mark, which the save below has to remove again.
    rig.setup->set_value ("PBRange", 24.0);
    EXPECT_EQ (rig.label_text ("setup_name"), "DEFAULT*");

    rig.open_menu ("setup_label");
    EXPECT_EQ (rig.menus.placements.back().target, rig.ui().main_kit->find ("setup_burger"))
        << "at the gear also when opened from the label";
    // Without a file of this name the first entry reads SAVE; once DEFAULT.synsetup exists, the
    // same place reads OVERWRITE.
    EXPECT_EQ (texts_of (rig.menus.shown.back()), (juce::StringArray { "SAVE", "REVEAL SETUP DIR" }));
    ASSERT_TRUE (rig.pick ("SAVE"));
    EXPECT_EQ (loaded_value (user.getChildFile ("DEFAULT.synsetup"), "PBRange"), 24.0);
    EXPECT_EQ (rig.label_text ("setup_name"), "DEFAULT") << "saving clears the mark";

    // Two dots in the file name show how much is cut off: "MY.RIG.synsetup" must become "MY.RIG",
    // not "MY".
    write_setup_file (user.getChildFile ("live").getChildFile ("MY.RIG.synsetup"), "MY.RIG", 7.0);
    write_setup_file (get_shared_setups_folder().getChildFile ("STAGE.synsetup"), "STAGE", 5.0);
    // The name inside the file is "WET", so finding "50% WET" below proves that the menu lists
    // file names and not stored setup names.
    write_setup_file (user.getChildFile ("50% WET.synsetup"), "WET", 4.0);
    // Present on disk so that its absence from the menu means something.
    write_setup_file (get_most_recent_setup_file(), "LAST", 3.0);
    rig.open_menu ("setup_burger");
    const auto texts = texts_of (rig.menus.shown.back());
    EXPECT_EQ (texts[0], "OVERWRITE");
    EXPECT_EQ (texts[1], "STAGE") << "shared setups first";
    EXPECT_TRUE (texts.contains ("MY.RIG")) << "sub-folders, only the last extension cut";
    EXPECT_TRUE (texts.contains ("DEFAULT"));
    // A percent sign in a menu text introduces options, so it is replaced by a character that
    // looks like it; the next check makes sure that none is left.
    EXPECT_TRUE (texts.contains (menu_look_alike_text ("50% WET"))) << "no option marker from a file name";
    EXPECT_FALSE (texts.joinIntoString ("|").containsChar ('%'));
    EXPECT_FALSE (texts.contains ("MOST RECENT"));
    // OVERWRITE, the shared STAGE, the three user files MY.RIG, DEFAULT and 50% WET, and the
    // reveal entry.
    EXPECT_EQ (texts.size(), 6);
    EXPECT_EQ (texts[5], "REVEAL SETUP DIR");

    rig.logs.clear();
    ASSERT_TRUE (rig.pick ("MY.RIG"));
    EXPECT_EQ (rig.label_text ("pb_range"), "7");
    // No mark after the name: loading leaves the setup unmodified.
    EXPECT_EQ (rig.label_text ("setup_name"), "MY.RIG");
    EXPECT_EQ (rig.logs.count ("Loaded setup from " + user.getChildFile ("live").getChildFile ("MY.RIG.synsetup").getFullPathName()), 1);

    rig.open_menu ("setup_burger");
    ASSERT_TRUE (rig.pick ("REVEAL SETUP DIR"));
    ASSERT_EQ (rig.shell.revealed.size(), 1u);
    EXPECT_EQ (rig.shell.revealed[0], user);
}

TEST (SetupPanel, AFailedSaveIsShownAndABrokenFileLeavesTheSetup)
{
    SetupRig rig;
    const auto user = get_user_setups_folder();
    // A folder in the place of the target file makes the write fail. It also occupies the name,
    // which is why the entry picked below is OVERWRITE.
    ASSERT_TRUE (user.getChildFile ("DEFAULT.synsetup").createDirectory());
    ASSERT_TRUE (user.getChildFile ("BROKEN.synsetup").replaceWithText ("not a setup"));
    rig.setup->set_value ("PBRange", 12.0);

    rig.open_menu ("setup_label");
    ASSERT_TRUE (rig.pick ("OVERWRITE"));
    auto& message = *rig.processor.get_user_message();
    EXPECT_TRUE (message.error_text.contains ("Save failed")) << message.error_text;
    EXPECT_EQ (rig.label_text ("setup_name"), "DEFAULT*") << "still unsaved";

    rig.open_menu ("setup_label");
    ASSERT_TRUE (rig.pick ("BROKEN"));
    EXPECT_EQ (rig.logs.count ("Cant load setup - the file " + user.getChildFile ("BROKEN.synsetup").getFullPathName()), 1);
    // The value set before the failed load is still there, so a broken file neither resets nor
    // half fills the setup.
    EXPECT_EQ (rig.label_text ("pb_range"), "12");
}

TEST (SetupPanel, SetupNamesBecomeOneFileInsideTheSetupsFolder)
{
    SetupRig rig;
    const auto user = get_user_setups_folder();
    // Path steps, separators of both kinds, a home shortcut, an empty name and punctuation. Each
    // has to end as one file directly in the user folder, and even "" and ".." must give a usable
    // file name.
    for (const auto* name : { "../X", "a/b/c", "~/evil", "..", "", "..\\..\\up", "#1, @home; now" })
    {
        SCOPED_TRACE (name);
        rig.panel->rename_setup (name);
        const auto target = rig.panel->get_setup_target_file();
        EXPECT_EQ (target.getParentDirectory(), user);
        EXPECT_TRUE (target.getFileName().endsWith (".synsetup"));
        rig.open_menu ("setup_burger");
        // Taken by position, because the first entry is SAVE or OVERWRITE depending on whether an
        // earlier name in the loop already led to the same file.
        ASSERT_TRUE (rig.pick (texts_of (rig.menus.shown.back())[0]));
        EXPECT_TRUE (target.existsAsFile());
    }
    // The place where "../X" would have landed had it been followed as a path.
    EXPECT_FALSE (user.getSiblingFile ("X.synsetup").exists());
}

TEST (SetupPanel, ExpressionSourcesShowShortNamesAndTheirMenuSetsTheKeys)
{
    SetupRig rig;
    struct Case
    {
        int mode, cc;
        const char* shown;
    };
    // Mode 6 is the controller mode and the only one here whose text depends on the number: 1
    // reads MODW, 74 reads "CC 74 " with a trailing space. The other modes have names of their
    // own.
    const Case cases[] = {
        { 0, 1, "PRESS" }, { 1, 1, "VELO" }, { 6, 1, "MODW" }, { 6, 74, "CC 74 " }, { 2, 1, "SLIDE" }, { 4, 1, "PITCHBEND" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        rig.setup->set_value ("E1Mode", c.mode);
        rig.setup->set_value ("E1CC", c.cc);
        EXPECT_EQ (rig.panel->get_exp_source_text (1), c.shown);
        ASSERT_NE (rig.source_label (1), nullptr);
        EXPECT_EQ (rig.source_label (1)->text, c.shown);
    }

    // A number unlike any set by the picks below, so that the first pick can be seen to leave it
    // alone.
    rig.setup->set_value ("E2CC", 5);
    // This menu answers to the right button, and it opens at the whole expression widget instead
    // of at the label that was pressed.
    rig.source_label (2)->observer._on_right_mouse_down.emit();
    ASSERT_EQ (rig.menus.shown.size(), 1u);
    EXPECT_EQ (rig.menus.placements.back().target, rig.ui().main_kit->find ("exp2"));
    ASSERT_TRUE (rig.pick ("SLIDE"));
    EXPECT_EQ (static_cast<int> (rig.setup->get_value ("E2Mode", -1)), 2);
    EXPECT_EQ (static_cast<int> (rig.setup->get_value ("E2CC", -1)), 5) << "no controller: the number stays";

    rig.source_label (2)->observer._on_right_mouse_down.emit();
    // The list of names starts at controller 1, so index 73 is controller 74. Picking it sets the
    // mode and the number together.
    ASSERT_TRUE (rig.pick (get_cc_menu_names()[73]));
    EXPECT_EQ (static_cast<int> (rig.setup->get_value ("E2Mode", -1)), 6);
    EXPECT_EQ (static_cast<int> (rig.setup->get_value ("E2CC", -1)), 74);
    EXPECT_EQ (rig.source_label (2)->text, "CC 74 ");
}

TEST (SetupPanel, MostRecentFileIsWrittenOncePerChangeAndNotByAMouseGesture)
{
    // The gesture is sent through the window's native peer, which exists only when the editor is
    // really on screen.
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    SetupRig rig;
    // Keeps the periodic work of the ui out of the run, leaving the events sent below and the
    // message pumping.
    rig.ui().stopTimer();
    ASSERT_TRUE (rig.show());
    const auto recent = get_most_recent_setup_file();
    // Written after the editor opened, with content that differs from this setup, so an unwanted
    // write by the panel would replace it and be noticed.
    write_setup_file (recent, "OTHER", 9.0);
    const auto before = recent.loadFileAsString();

    // A press and drag over the label, through the window.
    auto* label = rig.ui().main_kit->find ("setup_label");
    ASSERT_TRUE (label != nullptr && label->isShowing());
    auto* peer = rig.editor->getPeer();
    // The peer expects positions relative to the editor, so the centre of the label is converted.
    const auto at = rig.editor->getLocalPoint (label, label->getLocalBounds().getCentre()).toFloat();
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto now = juce::Time::currentTimeMillis();
    using Source = juce::MouseInputSource::InputSourceType;
    // A move without buttons first, so that the pointer is already over the label when the press
    // arrives.
    peer->handleMouseEvent (Source::mouse, at, {}, 0.0f, 0.0f, now);
    peer->handleMouseEvent (Source::mouse, at, left, 0.0f, 0.0f, now + 10);
    // Eight steps of 3 pixels, 24 in all, with times that rise from now + 20 to now + 90; the
    // release follows at now + 200.
    for (int step = 1; step <= 8; ++step)
        peer->handleMouseEvent (Source::mouse, at.translated (3.0f * step, 1.0f), left, 0.0f, 0.0f, now + 10 + 10 * step);
    peer->handleMouseEvent (Source::mouse, at.translated (24.0f, 1.0f), {}, 0.0f, 0.0f, now + 200);
    EXPECT_EQ (rig.menus.shown.size(), 1u) << "one menu for the gesture";
    // Result 0 closes the menu without a choice, so nothing in the setup changes.
    rig.menus.pick (0);
    // The file is written with a delay, so a wrong write needs time to happen before the count is
    // checked.
    test::pump_for (150);
    EXPECT_EQ (rig.panel->most_recent_writes, 0);
    EXPECT_EQ (recent.loadFileAsString(), before) << "the other instance's write survives";

    rig.open_menu ("pb_label");
    ASSERT_TRUE (rig.pick ("24"));   // a value and the modified flag: one gesture
    ASSERT_TRUE (test::pump_messages ([&] { return rig.panel->most_recent_writes > 0; }, 2000));
    // The wait above ends at the first write; this one gives a second write the chance to show up,
    // which the count of one then rules out.
    test::pump_for (150);
    EXPECT_EQ (rig.panel->most_recent_writes, 1);
    EXPECT_EQ (loaded_value (recent, "PBRange"), 24.0);
    EXPECT_TRUE (rig.setup->is_modified()) << "the automatic write keeps the mark";

    rig.setup->set_value ("GlideRange", 5.0);
    // Closed without pumping messages, so the delayed write has had no turn yet and the closing
    // itself has to carry it out.
    rig.close();
    EXPECT_EQ (loaded_value (recent, "GlideRange"), 5.0) << "a change just before the editor closes is written too";
}

} // namespace
} // namespace vlmk
