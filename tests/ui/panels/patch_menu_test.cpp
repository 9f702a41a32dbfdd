// The main patch menu: its items and root sub-menus, literal preset names,
// the init, pack, reveal, guide, option and link actions.
#include <gtest/gtest.h>

#include "panel_rig.h"
#include "core/logging.h"
#include "core/user_folders.h"
#include "core/user_message.h"
#include "params/settings_store.h"
#include "presets/preset_pack.h"
#include "state/the_state.h"
#include "ui/framework/look_and_feel.h"
#include "ui/framework/menu_text.h"
#include "ui/panels/patch_bar_uix.h"
#include "ui/widgets/block_widget.h"

namespace vlmk {
namespace {

// Opens the patch menu of a running editor and checks what it shows and what its items do. A test
// presses patch_burger, reads the newest entry in menus.shown, and picks an item by the id found
// through its text. The effect is then read from where it lands: the recorded chooser requests,
// the shell, the settings, the model's state or the user message. Item lists are compared as one
// flat string built by describe_all, so order, headers and separators are checked together. Files
// go into the folders that the product's own folder functions return, so the menu and the test
// look at the same place.
struct MenuRig : test::PanelRig
{
    MenuRig()
    {
        // The editor has to be open before its uix_set can be searched, so bar is filled here and
        // keeps its null default until then.
        open();
        bar = ui().uix_set->find_first<SaveUix>();
    }

    // Returns a reference to the newest entry in menus.shown, so read it before the menu is opened
    // again.
    const std::vector<MenuPresenter::Item>& open_menu()
    {
        press ("patch_burger");
        return menus.shown.back();
    }
    // Opens the menu and picks the item with the text.
    bool choose (const juce::String& text)
    {
        // A fresh menu is opened for each choice, so the id comes from the menu on show and not
        // from an earlier one. The result is false when no item has exactly this text or when the
        // pick is refused, which is why callers assert it.
        open_menu();
        const auto* item = menus.find (text);
        return item != nullptr && menus.pick (item->id);
    }
    UserMessage& message() const { return *model().get_user_message(); }

    SaveUix* bar = nullptr;
};

// The order of the checks matters. A sub-menu is recognised by its flag or by its children, so an
// empty root still reads "> FACTORY". Headers come before the id test, so a header with id 0 reads
// "# ..." and not as a separator.
juce::String describe (const MenuPresenter::Item& item)
{
    if (item.sub_menu || ! item.sub_items.empty())
        return "> " + item.text;
    if (item.header)
        return "# " + item.text;
    // An item that is neither a sub-menu nor a header and has id 0 counts as a separator, and its
    // text is ignored.
    return item.id == 0 ? juce::String ("--") : item.text;
}

// Does not descend into sub-menus: one with ten presets is still a single "> NAME" entry. Call it
// again on sub_items to see a level below.
juce::String describe_all (const std::vector<MenuPresenter::Item>& items)
{
    juce::StringArray texts;
    for (const auto& item : items)
        texts.add (describe (item));
    return texts.joinIntoString (" | ");
}

TEST (PatchMenu, ItemsInOrderWithASeparatorBeforeThePacks)
{
    MenuRig rig;
    rig.make_preset (get_user_presets_folder(), "MINE");
    rig.make_preset (get_factory_folder(), "FAC");
    // The tail starts with its own " | ", so it can follow directly after the last root or the
    // last pack. Both expectations below share it and differ just in what stands before it.
    const auto tail = juce::String (" | -- | LOAD PRESET ... | LOAD INIT PRESET | MAKE CURRENT PATCH THE INIT PRESET | -- | SAVE"
                                    " | SAVE PRESET AS ... | -- | INSTALL PACK ... | CREATE PACK ... | # LOCATIONS | OPEN USER GUIDE"
                                    " | -- | > REVEAL... | # USER INTERFACE | SCALE UI SMALL | SCALE UI NORMAL | SCALE UI BIG | -- | ")
                      + make_tick_item_text ("REMEMBER UI DIMENSIONS", true) + " | "
                      + make_tick_item_text ("USE OPENGL", true) + " | # WWW | COMMUNITY | WEBSITE | PRODUCT PAGE";

    EXPECT_EQ (describe_all (rig.open_menu()), "# PRESETS & PACKS | > USER PRESETS | > FACTORY" + tail);
    EXPECT_EQ (rig.logs.count ("UixSet failed"), 0);
    EXPECT_EQ (rig.menus.placements.back().min_columns, 1);
    EXPECT_EQ (rig.menus.placements.back().target, rig.ui().main_kit->find ("patch_burger"));

    // B PACK is made first, yet A PACK must be listed first, so the order can't be that of
    // creation. The packs also bring a separator that the first menu did not have.
    for (const auto* pack : { "B PACK", "A PACK" })
        rig.make_preset (get_packs_folder().getChildFile (pack), "P");
    EXPECT_EQ (describe_all (rig.open_menu()), "# PRESETS & PACKS | > USER PRESETS | > FACTORY | -- | > A PACK | > B PACK" + tail);

    const auto* reveal = rig.menus.find ("REVEAL...");
    ASSERT_NE (reveal, nullptr);
    EXPECT_EQ (describe_all (reveal->sub_items),
               "LOGFILE | -- | USER PRESET DIR | FACTORY DIR | PACKS DIR | RENDERS DIR | CHANGELOG");
}

// The user and factory roots keep their sub-menus while they hold nothing
// (a user with no presets of their own still sees where they would go), and
// so does an empty sub-folder.
TEST (PatchMenu, RootAndFolderSubMenusStayWhenEmpty)
{
    MenuRig rig;
    // The empty folder goes into the user root alone, so the test covers a root with one empty
    // child and a factory root to which it adds nothing.
    ASSERT_TRUE (get_user_presets_folder().getChildFile ("EMPTY").createDirectory());
    rig.open_menu();
    for (const char* root : { "USER PRESETS", "FACTORY" })
    {
        const auto* item = rig.menus.find (root);
        ASSERT_NE (item, nullptr) << root;
        // The flag is checked and not the children, because an empty root has no sub_items that
        // would mark it as a sub-menu.
        EXPECT_TRUE (item->sub_menu) << root;
    }
    const auto* user = rig.menus.find ("USER PRESETS");
    ASSERT_EQ (user->sub_items.size(), 1u);
    EXPECT_EQ (describe (user->sub_items[0]), "> EMPTY");
    EXPECT_TRUE (user->sub_items[0].sub_items.empty());
}

TEST (PatchMenu, RootSubMenusListFoldersWithoutPrefixAndNamesLiterally)
{
    MenuRig rig;
    const auto user = get_user_presets_folder();
    // LOW lies two levels down, in 02_LEADS/DEEPER, and this folder is made before 01_BASS. The
    // menu must still show BASS before LEADS, both without their number prefix and ahead of the
    // presets that lie directly in the root.
    rig.make_preset (user.getChildFile ("02_LEADS").getChildFile ("DEEPER"), "LOW");
    rig.make_preset (user.getChildFile ("01_BASS"), "SUB");
    rig.make_preset (user, "50% WET");
    rig.make_preset (user, juce::CharPointer_UTF8 ("Z$ \xc2\xa7"));
    rig.open_menu();
    const auto* root = rig.menus.find ("USER PRESETS");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (describe_all (root->sub_items), "> BASS | > LEADS | " + menu_look_alike_text ("50% WET") + " | "
                                                   + menu_look_alike_text (juce::CharPointer_UTF8 ("Z$ \xc2\xa7")));
    for (const auto& item : root->sub_items)
    {
        // The item text goes through the parser that looks for markers in menu texts. It must find
        // no tick box and give the text back unchanged, otherwise a preset name could alter how
        // its item is drawn.
        const auto markers = LookAndFeel::parse_item_markers (item.text);
        EXPECT_FALSE (markers.has_tick_box) << item.text;
        EXPECT_EQ (markers.text, item.text);
    }
    const auto* leads = rig.menus.find ("LEADS");
    ASSERT_NE (leads, nullptr);
    ASSERT_EQ (leads->sub_items.size(), 1u);
    // The one entry directly under LEADS is picked by its id and must load LOW, so ids have to
    // work for nested items as well as for those at the top level.
    ASSERT_TRUE (rig.menus.pick (leads->sub_items[0].id));
    EXPECT_EQ (rig.model().get_state()->get_patch_name(), "LOW");
}

TEST (PatchMenu, InitItemsLoadAndMakeTheInitPreset)
{
    MenuRig rig;
    auto state = rig.model().get_state();
    state->set_patch_name ("MADE INIT", false);
    ASSERT_TRUE (rig.choose ("MAKE CURRENT PATCH THE INIT PRESET"));
    const auto init = get_user_presets_folder().getChildFile ("USER_INIT.tolvar");
    EXPECT_TRUE (init.existsAsFile());
    EXPECT_EQ (rig.model().get_settings()->getValue (settings_key::INIT_PATCH), init.getFullPathName());

    // The state gets another name first, so the patch in memory differs from the stored init
    // preset before that is loaded.
    state->set_patch_name ("OTHER", false);
    ASSERT_TRUE (rig.choose ("LOAD INIT PRESET"));
    EXPECT_EQ (state->get_patch_filename(), init.getFullPathName());
    // Removes the setting again, so that INIT_PATCH does not go on naming this test's file.
    rig.model().get_settings()->removeValue (settings_key::INIT_PATCH);
}

TEST (PatchMenu, RevealAndGuideGoThroughTheShell)
{
    MenuRig rig;
    struct Case
    {
        const char* item;
        juce::File target;
    };
    const Case cases[] = {
        { "USER PRESET DIR", get_user_presets_folder() },
        { "FACTORY DIR", get_factory_folder() },
        { "PACKS DIR", get_packs_folder() },
        { "RENDERS DIR", get_rendered_wavs_folder() },
        { "CHANGELOG", get_shared_product_folder().getChildFile ("_CHANGELOG.txt") },
        { "LOGFILE", PluginLogger::instance().get_log_file() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        ASSERT_TRUE (rig.choose (c.item));
        // Guards the back() below, which must not be called on an empty list.
        ASSERT_FALSE (rig.shell.revealed.empty());
        EXPECT_EQ (rig.shell.revealed.back(), c.target);
    }

    // The first choice comes before the manual file is written and must open nothing. The same
    // item is chosen again once the file exists, and then opens exactly that file, so the order of
    // these steps is the test.
    ASSERT_TRUE (rig.choose ("OPEN USER GUIDE"));
    EXPECT_TRUE (rig.shell.opened.empty());
    ASSERT_TRUE (get_manual_file().replaceWithText ("pdf"));
    ASSERT_TRUE (rig.choose ("OPEN USER GUIDE"));
    ASSERT_EQ (rig.shell.opened.size(), 1u);
    EXPECT_EQ (rig.shell.opened[0], get_manual_file());
}

TEST (PatchMenu, WebLinksOpenOnlyHttpsAddresses)
{
    MenuRig rig;
    // The three items can be picked but must add no link here. The address check itself is then
    // tested by calling open_web_link directly.
    for (const auto* item : { "COMMUNITY", "WEBSITE", "PRODUCT PAGE" })
        ASSERT_TRUE (rig.choose (item));
    EXPECT_TRUE (rig.shell.links.empty());

    // Four addresses go in and one link comes out: the empty, http and file addresses are dropped,
    // and the https one is passed on unchanged.
    for (const auto* address : { "", "http://example.org", "file:///etc/passwd", "https://example.org/chat" })
        rig.bar->open_web_link (address);
    ASSERT_EQ (rig.shell.links.size(), 1u);
    EXPECT_EQ (rig.shell.links[0], "https://example.org/chat");
}

TEST (PatchMenu, OptionItemsWriteTheirSettings)
{
    MenuRig rig;
    auto& settings = rig.ui().get_settings();
    // A scale other than 1.0 is stored first, so the reset becomes visible: turning REMEMBER UI
    // DIMENSIONS off must bring the default scale back from 1.4 to 1.0.
    write_setting (settings, settings_key::DEFAULT_UI_SCALE, 1.4);
    ASSERT_TRUE (get_remember_ui_dimensions (settings));
    ASSERT_TRUE (rig.choose (make_tick_item_text ("REMEMBER UI DIMENSIONS", true)));
    EXPECT_FALSE (get_remember_ui_dimensions (settings));
    EXPECT_DOUBLE_EQ (get_default_ui_scale (settings), 1.0);
    rig.open_menu();
    // The text is built with the same second argument as before although the setting is now off.
    // The tick is carried by the item's ticked field, not by that argument.
    const auto* remember = rig.menus.find (make_tick_item_text ("REMEMBER UI DIMENSIONS", true));
    ASSERT_NE (remember, nullptr);
    EXPECT_FALSE (remember->ticked);

    // Twice in the same editor: the setting is back and the item matches it.
    const bool disabled = get_disable_open_gl (settings);
    // The first pick must flip the setting and the second must restore it. With disabled true the
    // expected values are false, then true.
    for (const bool expected : { ! disabled, disabled })
    {
        rig.open_menu();
        // The item's text can take either form while the setting changes, so both are tried before
        // the test gives up.
        const auto* gl = rig.menus.find (make_tick_item_text ("USE OPENGL", false));
        if (gl == nullptr)
            gl = rig.menus.find (make_tick_item_text ("USE OPENGL", true));
        ASSERT_NE (gl, nullptr);
        ASSERT_TRUE (rig.menus.pick (gl->id));
        EXPECT_EQ (get_disable_open_gl (settings), expected);
    }
    rig.open_menu();
    const auto* gl = rig.menus.find (make_tick_item_text ("USE OPENGL", true));
    ASSERT_NE (gl, nullptr) << "the editor runs without OpenGL, as the setting says";
    // An unticked item at the end needs a rig that starts with OpenGL disabled, since the two
    // picks have brought that starting value back.
    EXPECT_FALSE (gl->ticked);
}

TEST (PatchMenu, InstallPackChoosesAPackFileFromDownloads)
{
    MenuRig rig;
    ASSERT_TRUE (rig.choose ("INSTALL PACK ..."));
    ASSERT_EQ (rig.chooser.requests.size(), 1u);
    const auto& request = rig.chooser.requests[0];
    EXPECT_EQ (request.title, "Select a .TolvarPack file.");
    EXPECT_EQ (request.patterns, "*.TolvarPack");
    EXPECT_EQ (request.initial, get_downloads_folder());
    EXPECT_FALSE (request.save);
    // The file has the right extension but is no archive, so it is accepted as a choice and the
    // error must come from the installation.
    const auto bogus = test::make_temp_folder ("packs").getChildFile ("X.TolvarPack");
    ASSERT_TRUE (bogus.replaceWithText ("no zip"));
    ASSERT_TRUE (rig.chooser.pick (bogus));
    EXPECT_FALSE (rig.message().error_text.isEmpty());
    bogus.getParentDirectory().deleteRecursively();
}

TEST (PatchMenu, CreatePackCopiesThenRemovesOnlyTheBuiltPack)
{
    MenuRig rig;
    const auto source = get_user_presets_folder().getChildFile ("NIGHT");
    rig.make_preset (source, "ONE");
    const auto renders = get_rendered_wavs_folder();
    // An unrelated file in the folder where packs are built. It has to survive each case, which
    // shows that the clean-up removes the pack and not the folder's contents.
    const auto keep = renders.getChildFile ("take.wav");
    ASSERT_TRUE (keep.replaceWithText ("audio"));
    const auto out = test::make_temp_folder ("packout");
    // A plain file used as if it were a folder: no file can be created below it, so the copy in
    // the unwritable case must fail.
    const auto a_file = out.getChildFile ("file");
    ASSERT_TRUE (a_file.replaceWithText ("x"));

    enum class Target { copy, unwritable, same, cancel };
    struct Case
    {
        Target target;
        // Whether the built pack remains in the renders folder. It goes after a successful copy
        // elsewhere. It stays when the copy fails, when the question is cancelled, and when the
        // target is the built file itself, where removing it would delete the user's only pack.
        bool built_left;
        const char* message_start;   // info on success, error on failure; "" none
    };
    const Case cases[] = {
        { Target::copy, false, "Successfully created pack " },
        { Target::unwritable, true, "Can't copy the pack " },
        { Target::same, true, "Successfully created pack " },
        { Target::cancel, true, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.target));
        // The message object is shared by the cases, so a text left from the previous one could
        // satisfy the check below.
        rig.message().info_text.clear();
        rig.message().error_text.clear();
        ASSERT_TRUE (rig.choose ("CREATE PACK ..."));
        const auto& request = rig.chooser.requests.back();
        EXPECT_EQ (request.title, "Select a directory containing the presets.");
        EXPECT_EQ (request.initial, get_user_presets_folder());
        EXPECT_TRUE (request.folder);
        ASSERT_TRUE (rig.chooser.pick (source));
        // The second question comes after the build: its proposed file name is that of a pack
        // which already exists in the renders folder.
        const auto& store = rig.chooser.requests.back();
        ASSERT_EQ (store.title, "Select a location to store the pack.");
        EXPECT_TRUE (store.save);
        const auto built = renders.getChildFile (store.initial.getFileName());
        ASSERT_TRUE (built.existsAsFile());

        juce::File target;
        switch (c.target)
        {
            case Target::copy: target = out.getChildFile ("MINE.TolvarPack"); break;
            case Target::unwritable: target = a_file.getChildFile ("MINE.TolvarPack"); break;
            case Target::same: target = built; break;
            case Target::cancel: rig.chooser.dismiss(); break;
        }
        // In the cancel case target keeps its default value, because the chooser was already
        // dismissed and there is nothing to pick.
        if (target != juce::File())
        {
            ASSERT_TRUE (rig.chooser.pick (target));
        }

        EXPECT_EQ (built.existsAsFile(), c.built_left);
        EXPECT_TRUE (keep.existsAsFile());
        const auto shown = c.target == Target::unwritable ? rig.message().error_text : rig.message().info_text;
        EXPECT_TRUE (shown.startsWith (c.message_start)) << shown;
        if (c.target == Target::copy)
        {
            // The text names the pack by the file name it was built under, not by the name picked
            // for the copy.
            EXPECT_EQ (shown, "Successfully created pack " + built.getFileName());
            EXPECT_EQ (target.getSize(), built.existsAsFile() ? built.getSize() : target.getSize());
            // install_pack returns an error text, so an empty one means that the copy is a
            // complete pack.
            EXPECT_TRUE (install_pack (target).isEmpty());
        }
        if (c.target == Target::unwritable)
        {
            // The error must give both paths: where the pack still lies and where it could not go.
            EXPECT_TRUE (shown.contains (built.getFullPathName())) << shown;
            EXPECT_TRUE (shown.contains (target.getFullPathName())) << shown;
        }
        // Three of the four cases leave the pack behind, so it is removed before the next one
        // starts.
        built.deleteFile();
    }
    out.deleteRecursively();
}

TEST (PatchMenu, CreatePackReportsAFailedBuild)
{
    MenuRig rig;
    const auto empty = get_user_presets_folder().getChildFile ("EMPTY");
    ASSERT_TRUE (empty.createDirectory());
    ASSERT_TRUE (rig.choose ("CREATE PACK ..."));
    ASSERT_TRUE (rig.chooser.pick (empty));
    // Still one request: after a failed build the user is not asked where to store the pack.
    EXPECT_EQ (rig.chooser.requests.size(), 1u);
    EXPECT_FALSE (rig.message().error_text.isEmpty());
}

} // namespace
} // namespace vlmk
