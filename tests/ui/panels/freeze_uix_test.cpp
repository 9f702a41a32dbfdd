// Section presets and the dice on a real instance: the section menus, the
// file a save writes, recalls that touch only their section (crafted files
// too), routes to replaced modules, names that stay in their folder, failed
// saves shown to the user, and the dice's steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "fake_name_prompt.h"
#include "panel_rig.h"
#include "temp_data_roots.h"
#include "blocks/block_chain.h"
#include "blocks/block_strip_state.h"
#include "blocks/voice_block.h"
#include "core/file_utils.h"
#include "core/ids.h"
#include "core/user_folders.h"
#include "core/user_message.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_provider.h"
#include "modulation/modulation_registry.h"
#include "params/plugin_param.h"
#include "presets/preset_browser.h"
#include "presets/preset_info.h"
#include "presets/preset_meta.h"
#include "state/the_state.h"
#include "state/undo.h"
#include "ui/framework/menu_text.h"
#include "ui/panels/freeze_uix.h"

namespace vlmk {
namespace {

// Opens the editor, puts a scripted name prompt in place of the services' own, and finds the
// FreezeUix that the editor built. The pointer is borrowed from the editor's set and is null if
// none was found, so tests check it first. It must not be used after the editor is closed.
struct FreezeRig : test::PanelRig
{
    FreezeRig()
    {
        open();
        ui().services.name_prompt = &prompt;
        freeze = ui().uix_set->find_first<FreezeUix>();
    }

    std::shared_ptr<PluginParam> param (const juce::String& param_id) const
    {
        return model().get_param_registry()->get_param (param_id);
    }
    // The host parameters of a section, in registry order.
    juce::StringArray params_of (const juce::String& section) const
    {
        juce::StringArray ids;
        for (const auto& param_id : model().get_param_registry()->get_host_param_ids())
            if (param (param_id)->get_spec().section == section)
                ids.add (param_id);
        return ids;
    }
    std::map<juce::String, float> all_values() const
    {
        // A copy of the host parameter values by id, so that a test can compare the whole instance
        // before and after an action.
        std::map<juce::String, float> values;
        for (const auto& param_id : model().get_param_registry()->get_host_param_ids())
            values[param_id] = param (param_id)->get_value();
        return values;
    }
    juce::File user_folder (const char* family) const
    {
        const auto folder = get_user_section_presets_folder().getChildFile (family);
        // Creating the folder here lets tests put files in it before any save has run. It also
        // means that asking for a folder is enough to make it exist.
        folder.createDirectory();
        return folder;
    }
    // The host parameter tree takes its values over on a timer; the step
    // that set them is still open then.
    void settle (const juce::String& param_id)
    {
        // Compared as floats, because the tree holds a double and the parameter a float. The wait
        // ends after two seconds whether or not the values met, and the result is not reported.
        const auto node = model().get_state()->get_root().getChildWithProperty (id, param_id);
        test::pump_messages ([&] { return static_cast<float> (double (node[value])) == param (param_id)->get_value(); }, 2000);
    }
    // The shown menu as texts, "-" for a separator.
    juce::StringArray shown_items() const
    {
        juce::StringArray texts;
        // Looks at the most recent menu and gives an empty list when none was shown. Tests clear
        // menus.shown before an action so that an older menu cannot stand in for a missing one.
        if (! menus.shown.empty())
            for (const auto& item : menus.shown.back())
                texts.add (item.id == 0 ? juce::String ("-") : item.text);
        return texts;
    }
    bool pick (const juce::String& text)
    {
        const auto* item = menus.find (text);
        return item != nullptr && menus.pick (item->id);
    }
    juce::String last_undo_name() const { return model().get_undo_manager()->getUndoDescription(); }
    int routes_to (const juce::String& destination) const
    {
        int n = 0;
        // Counts the routes under MODS whose destination is the given parameter id, so a result of
        // 0 means that nothing modulates it any more.
        for (const auto& route : model().get_state()->get_parts().getChildWithName (MODS))
            n += route[mod_dest_uuid].toString() == destination ? 1 : 0;
        return n;
    }

    test::FakeNamePrompt prompt;
    FreezeUix* freeze = nullptr;
};

// One stored parameter as it stands in a section file. The value is a var, so a test can store
// numbers that a live parameter would not hold, such as 1.0e6 or NaN.
juce::ValueTree param_node (const juce::String& param_id, const juce::var& stored)
{
    juce::ValueTree node (PARAM);
    node.setProperty (id, param_id, nullptr);
    node.setProperty (value, stored, nullptr);
    return node;
}

TEST (FreezeUix, SectionTypesAndFolders)
{
    test::TempDataRoots roots;
    const auto base = roots.user().getChildFile ("SECTION_PRESETS");
    struct Case
    {
        const char* section;
        const char* tree_type;
        const char* family;
    };
    // The digit of a section becomes "$" in the tree type, so OSC1 and OSC2 share the type OSC$
    // and the folder OSC. ARP differs, with the type midi. An empty family marks a name that is no
    // section: "osc1" still turns into "osc$", but it gets no folder because the case of the
    // letters counts.
    const Case cases[] = {
        { "ARP", "midi", "ARP" },   { "OSC1", "OSC$", "OSC" }, { "OSC2", "OSC$", "OSC" },   { "IRIS1", "IRIS$", "IRIS" },
        { "IRIS2", "IRIS$", "IRIS" }, { "FIL", "FIL", "FIL" }, { "FX1", "FX$", "FX" },     { "FX2", "FX$", "FX" },
        { "MOD", "MOD", "" },       { "osc1", "osc$", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.section);
        EXPECT_EQ (FreezeUix::get_section_tree_type (c.section), c.tree_type);
        const auto folder = FreezeUix::get_section_presets_folder (base, c.section);
        EXPECT_EQ (FreezeUix::is_section (c.section), juce::String (c.family).isNotEmpty());
        if (juce::String (c.family).isEmpty())
            EXPECT_EQ (folder, juce::File());
        else
        {
            EXPECT_EQ (folder, base.getChildFile (c.family));
            // The test makes no family folder itself, so asking for the path has to be enough for
            // the directory to exist.
            EXPECT_TRUE (folder.isDirectory());
        }
    }
}

TEST (FreezeUix, SectionMenusListSharedThenUserPresetsInListingOrder)
{
    FreezeRig rig;
    ASSERT_NE (rig.freeze, nullptr);
    struct Case
    {
        const char* press;
        bool right;
        const char* section;
        juce::StringArray items;
    };
    // The save item names the family without its digit. ARP has no entry for clearing, and an IRIS
    // section offers RESET TRANSFORMERS where the others offer REMOVE ALL MODULES. An empty press
    // calls show_section_menu directly, with no widget involved.
    const Case cases[] = {
        { "osc1_burger", false, "OSC1", { "SAVE OSC AS PRESET ... ", "-", "REMOVE ALL MODULES", "-", "REVEAL DIR" } },
        { "osc1_btn", true, "OSC1", { "SAVE OSC AS PRESET ... ", "-", "REMOVE ALL MODULES", "-", "REVEAL DIR" } },
        { "fil_burger", false, "FIL", { "SAVE FIL AS PRESET ... ", "-", "REMOVE ALL MODULES", "-", "REVEAL DIR" } },
        { "fx1_btn", true, "FX1", { "SAVE FX AS PRESET ... ", "-", "REMOVE ALL MODULES", "-", "REVEAL DIR" } },
        { "midi_btn", true, "ARP", { "SAVE ARP AS PRESET ... ", "-", "REVEAL DIR" } },
        { "", false, "IRIS2", { "SAVE IRIS AS PRESET ... ", "-", "RESET TRANSFORMERS", "-", "REVEAL DIR" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.section);
        // Without this, a press that opened nothing would be judged by the menu of the case
        // before.
        rig.menus.shown.clear();
        if (juce::String (c.press).isEmpty())
            rig.freeze->show_section_menu (c.section);
        else
        {
            auto* widget = as_layoutable (rig.ui().main_kit->find (c.press));
            ASSERT_NE (widget, nullptr);
            (c.right ? widget->observer._on_right_mouse_down : widget->observer._on_mouse_down).emit();
        }
        EXPECT_EQ (rig.shown_items(), c.items);
        ASSERT_FALSE (rig.menus.placements.empty());
        // The menu is not tied to a widget, whichever way it was opened.
        EXPECT_EQ (rig.menus.placements.back().target, nullptr);
        EXPECT_EQ (rig.menus.placements.back().min_columns, 1);
    }

    rig.menus.shown.clear();
    // Names that are no section, including the lower-case spelling and the empty one, must open no
    // menu at all.
    for (const char* unknown : { "MOD", "osc1", "" })
        rig.freeze->show_section_menu (unknown);
    EXPECT_TRUE (rig.menus.shown.empty());

    // Files of both folders, the shared ones first, each in the order the
    // file system lists it; names with markers show look-alikes.
    const auto shared = get_shared_section_presets_folder().getChildFile ("FX");
    const auto user = rig.user_folder ("FX");
    ASSERT_TRUE (shared.createDirectory());
    for (const char* name : { "ZETA", "ALPHA" })
        ASSERT_TRUE (shared.getChildFile (name).replaceWithText ("x"));
    // "50% WET" holds a character that must not reach the menu as it is. The hidden file and the
    // SUB folder made below must not be listed.
    for (const char* name : { "50% WET", "B", "A", ".hidden" })
        ASSERT_TRUE (user.getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (user.getChildFile ("SUB").createDirectory());
    // The order of a directory iterator is unspecified, so the expected names cannot be written
    // down here. They are read with the same kind of iteration, leaving out folders and names that
    // start with a dot, and are turned into their menu form.
    const auto listed = [] (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString()))
        {
            const juce::String name (entry.path().filename().string());
            if (entry.is_regular_file() && ! name.startsWith ("."))
                names.add (menu_look_alike_text (name));
        }
        return names;
    };
    juce::StringArray expected { "SAVE FX AS PRESET ... ", "-", "REMOVE ALL MODULES", "-" };
    expected.addArray (listed (shared));
    expected.add ("-");
    expected.addArray (listed (user));
    expected.addArray ({ "-", "REVEAL DIR" });

    rig.menus.shown.clear();
    // The files lie in the folder FX and the menu is opened for FX2, which shows that both FX
    // sections offer the same presets.
    rig.freeze->show_section_menu ("FX2");
    EXPECT_EQ (rig.shown_items(), expected);
    // The preset is in the list under its look-alike name, and the line after this makes sure that
    // no plain "%" is left in the menu.
    EXPECT_TRUE (expected.contains (menu_look_alike_text ("50% WET")));
    EXPECT_FALSE (rig.shown_items().joinIntoString ("|").contains ("%"));

    ASSERT_TRUE (rig.pick ("REVEAL DIR"));
    ASSERT_EQ (rig.shell.revealed.size(), 1u);
    // Presets came from two folders, but the one revealed is the user's.
    EXPECT_EQ (rig.shell.revealed.back(), user);
}

// Where both data roots are one folder (Linux without a system install),
// the menu lists each section preset once, as a user preset.
TEST (FreezeUix, SectionMenuListsEachPresetOnceWhereBothRootsAreOneFolder)
{
    FreezeRig rig;
    // Set up after the rig has opened and before a folder is asked for, so the paths below are
    // taken with both roots already joined. The assertion on the two folders confirms this before
    // the menu is judged.
    const test::OneDataRoot one_root;
    const auto user = rig.user_folder ("FIL");
    ASSERT_EQ (FreezeUix::get_section_presets_folder (get_shared_section_presets_folder(), "FIL"), user);
    ASSERT_TRUE (user.getChildFile ("WARM").replaceWithText ("x"));
    rig.menus.shown.clear();
    rig.freeze->show_section_menu ("FIL");
    // WARM stands here once, and there is no second group for shared presets. Reading both roots
    // without noticing that they are the same would list it twice.
    EXPECT_EQ (rig.shown_items(),
               juce::StringArray ({ "SAVE FIL AS PRESET ... ", "-", "REMOVE ALL MODULES", "-", "WARM", "-", "REVEAL DIR" }));
}

TEST (FreezeUix, SaveAsksForTheNameAndWritesOnlyTheSection)
{
    FreezeRig rig;
    ASSERT_NE (rig.freeze, nullptr);
    // The patch name is in small letters on purpose: the prompt has to propose it as "WARM PAD",
    // and the typed "Warm Pad" must end up in a file of that same name.
    rig.model().get_state()->set_patch_name ("warm pad", false);

    rig.press ("osc1_burger");
    ASSERT_TRUE (rig.pick ("SAVE OSC AS PRESET ... "));
    ASSERT_EQ (rig.prompt.asked.size(), 1u);
    EXPECT_EQ (rig.prompt.asked[0].title, "OSC1");
    EXPECT_EQ (rig.prompt.asked[0].message, "ENTER THE NAME OF THE PRESET:");
    EXPECT_EQ (rig.prompt.asked[0].proposed_name, "WARM PAD");
    EXPECT_EQ (rig.prompt.asked[0].area, rig.ui().getScreenBounds());
    EXPECT_EQ (rig.prompt.asked[0].owner, &rig.ui());
    ASSERT_TRUE (rig.prompt.type ("Warm Pad"));

    const auto file = rig.user_folder ("OSC").getChildFile ("WARM PAD");
    bool ok = false;
    juce::String error;
    const auto tree = load_tree_file (file, "OSC$", ok, error);
    ASSERT_TRUE (ok) << error;
    // The root carries nothing of the patch, such as its name; what was saved is in the child
    // nodes.
    EXPECT_EQ (tree.getNumProperties(), 0);

    // The section's parameters in state order, instance written as "$", then the strip.
    juce::StringArray stored_ids;
    for (const auto& node : tree)
        if (node.hasType (PARAM))
            stored_ids.add (node[id].toString());
    // Built from the live state and not from a fixed list, so added parameters need no change
    // here. For example osc1_chain_mix is expected as osc$_chain_mix. Comparing the two arrays
    // also compares the order.
    juce::StringArray expected_ids;
    for (const auto& node : rig.model().get_state()->get_root())
        if (node.hasType (PARAM) && rig.params_of ("OSC1").contains (node[id].toString()))
            expected_ids.add (node[id].toString().replace ("osc1", "osc$"));
    ASSERT_FALSE (expected_ids.isEmpty());
    EXPECT_EQ (stored_ids, expected_ids);
    EXPECT_TRUE (stored_ids.contains ("osc$_chain_mix"));
    // One child more than there are parameters leaves room for the strip and nothing else, so no
    // routes and no other section can be in the file.
    ASSERT_EQ (tree.getNumChildren(), stored_ids.size() + 1);
    const auto strip = tree.getChild (tree.getNumChildren() - 1);
    EXPECT_EQ (strip.getType().toString(), "osc$");
    // The strip is written with the object id of the live one, while its type has the "$" in place
    // of the digit.
    EXPECT_EQ (strip[object_id], rig.model().get_state()->get_parts().getChildWithName ("osc1")[object_id]);

    // Taken names are numbered in brackets without a blank.
    EXPECT_EQ (rig.freeze->propose_section_preset_name ("OSC1"), "WARM PAD(2)");
    ASSERT_TRUE (rig.user_folder ("OSC").getChildFile ("WARM PAD(2)").replaceWithText ("x"));
    EXPECT_EQ (rig.freeze->propose_section_preset_name ("OSC1"), "WARM PAD(3)");
    EXPECT_EQ (rig.freeze->propose_section_preset_name ("FIL"), "WARM PAD");

    // The IRIS sections carry the oscillator's decomposition data, no strip.
    ASSERT_TRUE (rig.freeze->save_section_preset ("IRIS1", "ENGINE"));
    const auto iris = load_tree_file (rig.user_folder ("IRIS").getChildFile ("ENGINE"), "IRIS$", ok, error);
    ASSERT_TRUE (ok) << error;
    const auto last = iris.getChild (iris.getNumChildren() - 1);
    EXPECT_EQ (last.getType(), ThePluginState::SARN_SPECIFIC_STATE);
    EXPECT_TRUE (last.hasProperty ("NMFSET_$"));
    // Goes the other way from file to section: with "$" turned back into 1, each stored parameter
    // must belong to IRIS1. Nodes of other types are passed over.
    for (const auto& node : iris)
        EXPECT_TRUE (! node.hasType (PARAM) || rig.params_of ("IRIS1").contains (node[id].toString().replace ("$", "1")))
            << node[id].toString();

    // An answer that comes after the editor closed writes nothing.
    rig.press ("fil_burger");
    ASSERT_TRUE (rig.pick ("SAVE FIL AS PRESET ... "));
    // The prompt is still open when the editor closes. The fake still accepts the answer, so the
    // callback has to cope with an editor that is gone.
    rig.close();
    ASSERT_TRUE (rig.prompt.type ("LATE"));
    EXPECT_FALSE (get_user_section_presets_folder().getChildFile ("FIL").getChildFile ("LATE").exists());
}

TEST (FreezeUix, RecallChangesOnlyItsSectionAsOneUndoStep)
{
    FreezeRig rig;
    ASSERT_NE (rig.freeze, nullptr);
    const auto osc = rig.param ("osc1_chain_mix");
    const auto fil = rig.param ("fil_chain_mix");
    ASSERT_NE (osc, nullptr);
    ASSERT_NE (fil, nullptr);
    // 0.25 goes into the file, then the live value moves to 0.75. The recall has to bring back
    // 0.25, and the undo has to return to 0.75 and not to the saved value. The filter's 0.4 must
    // not move in either step.
    osc->set_value (0.25f);
    ASSERT_TRUE (rig.freeze->save_section_preset ("OSC1", "KEEP"));
    osc->set_value (0.75f);
    fil->set_value (0.4f);

    int before = 0, after = 0;
    Receiver receiver;
    rig.model()._on_before_state_change.connect (&receiver, [&] { ++before; });
    // When the second signal arrives, the first must be exactly one ahead. This catches a wrong
    // order or a missing partner, which the final counts of 1 alone would not show.
    rig.model()._on_after_state_change.connect (&receiver, [&] { EXPECT_EQ (before, after + 1); ++after; });
    rig.press ("osc1_burger");
    ASSERT_TRUE (rig.pick ("KEEP"));
    EXPECT_FLOAT_EQ (osc->get_value(), 0.25f);
    EXPECT_FLOAT_EQ (fil->get_value(), 0.4f);
    EXPECT_EQ (before, 1);
    EXPECT_EQ (after, 1);
    EXPECT_EQ (rig.last_undo_name(), "Restored section OSC1 with KEEP");
    EXPECT_TRUE (rig.model().get_state()->is_dirty());

    // The recalled value has to be in the state tree before the step is undone, or the undo could
    // run while the tree still holds the old one.
    rig.settle ("osc1_chain_mix");
    ASSERT_TRUE (rig.model().perform_undo_step (false));
    EXPECT_FLOAT_EQ (osc->get_value(), 0.75f);
    EXPECT_FLOAT_EQ (fil->get_value(), 0.4f);

    // A missing file only logs.
    rig.logs.clear();
    // The two failures are told apart by their log lines: no file here, and below a file whose
    // content cannot be read as a tree. Both return false and leave the parameter at 0.75.
    EXPECT_FALSE (rig.freeze->restore_section_preset (rig.user_folder ("OSC"), "OSC1", "NONE"));
    EXPECT_EQ (rig.logs.count ("Cant read section as the file"), 1);
    ASSERT_TRUE (rig.user_folder ("OSC").getChildFile ("JUNK").replaceWithText ("not a tree"));
    EXPECT_FALSE (rig.freeze->restore_section_preset (rig.user_folder ("OSC"), "OSC1", "JUNK"));
    EXPECT_EQ (rig.logs.count ("Cant read section as reading value tree failed."), 1);
    EXPECT_FLOAT_EQ (osc->get_value(), 0.75f);
}

TEST (FreezeUix, CraftedFileChangesOnlyItsSection)
{
    FreezeRig rig;
    ASSERT_NE (rig.freeze, nullptr);
    auto state = rig.model().get_state();
    const auto others = rig.params_of ("OSC1");
    ASSERT_GE (others.size(), 3);
    juce::String third;
    // Finds a parameter without choices that is neither of the two used by name. The loop does not
    // stop at the first match, so the last one is taken. It will receive the NaN.
    for (const auto& param_id : others)
        if (param_id != "osc1_chain_mix" && param_id != "osc1_oct" && ! rig.param (param_id)->has_choices())
            third = param_id;
    ASSERT_TRUE (third.isNotEmpty());

    // Known starting values that differ from those in the file, so that a recall which did nothing
    // cannot pass. The values read below are what has to survive.
    rig.param ("osc1_chain_mix")->set_value (0.5f);
    rig.param ("osc1_oct")->set_value (0.0f);
    const float third_before = rig.param (third)->get_value();
    const auto fil_before = rig.param ("fil_chain_mix")->get_value();
    const auto patch_before = state->get_patch_name();
    const auto osc_strip_id = state->get_parts().getChildWithName ("osc1")[object_id].toString();
    const auto fil_modules = state->get_parts().getChildWithName ("fil").getNumChildren();
    const auto routes_before = state->get_parts().getChildWithName (MODS).getNumChildren();
    const auto author_before = ThePluginState::read_author_name (state->get_parts().getChildWithName (ThePluginState::SARN_SPECIFIC_STATE));

    // A valid OSC$ file filled with things that do not belong in it: properties on the root, a
    // parameter of another section, a route, a foreign strip and an author. The recall must
    // succeed, taking the parameters and strip of its own section and leaving out the rest.
    juce::ValueTree crafted ("OSC$");
    crafted.setProperty ("PATCH_NAME", "HACKED", nullptr);
    crafted.setProperty ("evil", 1, nullptr);
    crafted.appendChild (param_node ("osc$_chain_mix", 0.1), nullptr);
    crafted.appendChild (param_node ("osc$_chain_mix", 0.9), nullptr);   // the first counts
    crafted.appendChild (param_node ("osc$_oct", 1.0e6), nullptr);       // clamped
    // NaN cannot be clamped into a range, so the parameter must keep its value. Had it been taken,
    // the equality check below would fail, because NaN equals nothing.
    crafted.appendChild (param_node (third.replace ("osc1", "osc$"), std::numeric_limits<double>::quiet_NaN()), nullptr);
    crafted.appendChild (param_node ("fil_chain_mix", 0.0), nullptr);    // another section
    juce::ValueTree route ("MOD");
    // The route aims at a parameter of the very section being recalled, and even so it must not be
    // added to the patch.
    route.setProperty (mod_dest_uuid, "osc1_chain_mix", nullptr);
    juce::ValueTree mods (MODS);
    mods.appendChild (route, nullptr);
    crafted.appendChild (mods, nullptr);
    // An empty filter strip: if it were applied, the filter section would lose whatever modules it
    // has.
    crafted.appendChild (juce::ValueTree ("fil"), nullptr);
    juce::ValueTree meta (ThePluginState::SARN_SPECIFIC_STATE);
    meta.setProperty ("AUTHOR_NAME", "HACKED", nullptr);
    crafted.appendChild (meta, nullptr);
    juce::ValueTree strip ("osc$");
    strip.setProperty (object_id, "FORGED", nullptr);
    strip.setProperty ("evil", 2, nullptr);
    crafted.appendChild (strip, nullptr);
    ASSERT_TRUE (save_tree_file (crafted, rig.user_folder ("OSC").getChildFile ("CRAFTED")));

    ASSERT_TRUE (rig.freeze->restore_section_preset (rig.user_folder ("OSC"), "OSC1", "CRAFTED"));
    // The double 0.1 from the file narrows to exactly 0.1f, so plain equality holds. The second
    // node for the same parameter, with 0.9, must have no effect.
    EXPECT_EQ (rig.param ("osc1_chain_mix")->get_value(), 0.1f);   // through a float
    // 1.0e6 is far above the range and ends at the parameter's own maximum.
    EXPECT_FLOAT_EQ (rig.param ("osc1_oct")->get_value(), rig.param ("osc1_oct")->get_spec().max);
    EXPECT_EQ (rig.param (third)->get_value(), third_before);
    EXPECT_EQ (rig.param ("fil_chain_mix")->get_value(), fil_before);
    EXPECT_EQ (state->get_patch_name(), patch_before);
    EXPECT_FALSE (state->get_root().hasProperty ("evil"));
    EXPECT_EQ (state->get_parts().getChildWithName ("fil").getNumChildren(), fil_modules);
    EXPECT_EQ (state->get_parts().getChildWithName (MODS).getNumChildren(), routes_before);
    EXPECT_EQ (ThePluginState::read_author_name (state->get_parts().getChildWithName (ThePluginState::SARN_SPECIFIC_STATE)),
               author_before);
    const auto osc_strip = state->get_parts().getChildWithName ("osc1");
    // The live strip keeps its identity and takes neither the forged id nor the extra property.
    // The strip in the file has no modules, so the section ends up without any.
    EXPECT_EQ (osc_strip[object_id].toString(), osc_strip_id);
    EXPECT_FALSE (osc_strip.hasProperty ("evil"));
    EXPECT_EQ (osc_strip.getNumChildren(), 0);
}

TEST (FreezeUix, RoutesToModulesARecallOrClearRemovesGoInTheSameStep)
{
    FreezeRig rig;
    ASSERT_NE (rig.freeze, nullptr);
    auto& strip = *rig.model().osc1_strip;
    const auto chain = strip.get_reference_chain();
    ASSERT_NE (chain, nullptr);
    // The strip is emptied first so that the preset EMPTY is sure to hold no modules. Recalling it
    // later is one of the two ways of removing the module.
    rig.freeze->remove_section_modules ("OSC1");
    ASSERT_EQ (strip.get_tree().getNumChildren(), 0);
    ASSERT_TRUE (rig.freeze->save_section_preset ("OSC1", "EMPTY"));

    std::shared_ptr<VoiceBlock> block;
    // A route needs a parameter to aim at, so blocks without parameters are passed over. With no
    // break in the loop, the last block that fits is used.
    for (const auto& candidate : chain->all_blocks())
        if (! candidate->get_param_ids().isEmpty())
            block = candidate;
    ASSERT_NE (block, nullptr);
    auto* undo = rig.model().get_undo_manager();
    // The strip change is wrapped in a step of its own, so the undo steps made further down stay
    // separate from it.
    undo->begin_transaction ("add");
    ASSERT_TRUE (strip.add_module (block->get_key()).isValid());
    undo->end_transaction();
    const auto destination = block->get_param_ids()[0];
    const auto sources = rig.model().get_mod_src_provider()->get_mod_srcs();
    ASSERT_TRUE (sources != nullptr && ! sources->isEmpty());
    rig.model().get_modulation_registry()->add_modulation ((*sources)[0]->get_name(), destination, 0.5f, true);
    ASSERT_EQ (rig.routes_to (destination), 1);
    ASSERT_TRUE (rig.freeze->save_section_preset ("OSC1", "WITH"));

    // The same module recalled keeps its route.
    ASSERT_TRUE (rig.freeze->restore_section_preset (rig.user_folder ("OSC"), "OSC1", "WITH"));
    EXPECT_EQ (strip.get_tree().getNumChildren(), 1);
    EXPECT_EQ (rig.routes_to (destination), 1);

    struct Case
    {
        const char* name;
        std::function<void()> remove;
        const char* undo_name;
    };
    // Both ways of removing the module must take its route along. The undo at the end of a case
    // brings back module and route together, which is also the starting point the next case needs.
    const Case cases[] = {
        { "recall", [&] { rig.freeze->restore_section_preset (rig.user_folder ("OSC"), "OSC1", "EMPTY"); },
          "Restored section OSC1 with EMPTY" },
        { "menu", [&] { rig.press ("osc1_burger"); ASSERT_TRUE (rig.pick ("REMOVE ALL MODULES")); }, "Reset section OSC1" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.remove();
        EXPECT_EQ (strip.get_tree().getNumChildren(), 0);
        EXPECT_EQ (rig.routes_to (destination), 0);
        EXPECT_EQ (rig.last_undo_name(), c.undo_name);
        // A single undo has to restore both. If the route had been removed in a step of its own,
        // one of the two would still be missing here.
        ASSERT_TRUE (rig.model().perform_undo_step (false));
        EXPECT_EQ (strip.get_tree().getNumChildren(), 1);
        EXPECT_EQ (rig.routes_to (destination), 1);
    }
}

TEST (FreezeUix, NamesStayInsideTheSectionFolderAndFailedSavesAreShown)
{
    FreezeRig rig;
    ASSERT_NE (rig.freeze, nullptr);
    const auto base = get_user_section_presets_folder();
    const auto folder = rig.user_folder ("FIL");
    struct Case
    {
        const char* name;
        const char* stored;
    };
    // Characters that could form a path or are unfit for a file name are dropped and the rest is
    // kept: "../X" becomes X, and "SUB/LOW" becomes SUBLOW without a folder SUB.
    const Case cases[] = { { "../X", "X" }, { "../../Y", "Y" }, { "~HOME", "HOME" }, { "A#B;C@D,E", "ABCDE" }, { "SUB/LOW", "SUBLOW" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (rig.freeze->save_section_preset ("FIL", c.name));
        EXPECT_TRUE (is_regular_file (folder.getChildFile (c.stored)));
        // The recall is given the raw name and not the stored one, so it has to reduce the name in
        // the same way as the save did.
        EXPECT_TRUE (rig.freeze->restore_section_preset (folder, "FIL", c.name));
    }
    // These are the places the first two names would reach if they were used as paths: from FIL,
    // "../X" is in the base folder and "../../Y" is one level above it.
    EXPECT_FALSE (base.getChildFile ("X").exists());
    EXPECT_FALSE (base.getParentDirectory().getChildFile ("Y").exists());
    // Walks the whole tree below the base. A file passes if its folder is FIL or lies directly in
    // the base, so one that landed higher or deeper is reported with its path.
    for (const auto& entry : std::filesystem::recursive_directory_iterator (base.getFullPathName().toStdString()))
        EXPECT_TRUE (entry.is_directory() || juce::File (entry.path().string()).getParentDirectory() == folder
                     || juce::File (entry.path().string()).getParentDirectory().getParentDirectory() == base)
            << entry.path();

    // A name that leaves nothing and a target that cannot be replaced fail
    // visibly; the old content stays.
    ASSERT_TRUE (folder.getChildFile ("BLOCKED").createDirectory());
    for (const char* name : { "..", "BLOCKED" })
    {
        SCOPED_TRACE (name);
        rig.logs.clear();
        // Log and message are emptied for each name, so that the second case cannot pass on the
        // message left by the first.
        rig.model().get_user_message()->error_text.clear();
        EXPECT_FALSE (rig.freeze->save_section_preset ("FIL", name));
        EXPECT_EQ (rig.logs.count ("Could not save the current state"), 1);
        EXPECT_TRUE (rig.model().get_user_message()->error_text.startsWith ("Could not save the section preset"));
    }
    EXPECT_TRUE (folder.getChildFile ("BLOCKED").isDirectory());
}

TEST (FreezeUix, DiceStepsAtTicksOneSixElevenOnlyInItsSections)
{
    FreezeRig rig;
    ASSERT_NE (rig.freeze, nullptr);
    // Sections are named one by one, so OSC2, FX2 and IRIS2 are outside the dice. The comparison
    // at the end relies on this list.
    EXPECT_EQ (rig.freeze->dice_sections, juce::StringArray ({ "ARP", "OSC1", "FIL", "FX1", "IRIS1", "MOD" }));
    EXPECT_FALSE (rig.freeze->dice_held);
    EXPECT_EQ (rig.freeze->dice_countdown, -1);

    juce::Random::getSystemRandom().setSeed (36);
    rig.freeze->dice_draw = [] { return 0.0f; };   // every parameter of the sections is drawn
    const auto osc1 = rig.param ("osc1_active");
    ASSERT_NE (osc1, nullptr);
    osc1->set_value01 (1.0f);
    // Seen at once, inside the step.
    struct OffSeen : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override { seen |= v < 0.5f; }
        void parameterGestureChanged (int, bool) override {}
        bool seen = false;
    } osc1_off;
    juce::AudioProcessorParameter* host_osc1 = nullptr;
    // The listener needs the host's parameter object, which is found by its id among the
    // processor's parameters.
    for (auto* p : rig.processor.getParameters())
        if (auto* with_id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); with_id != nullptr && with_id->paramID == "osc1_active")
            host_osc1 = p;
    ASSERT_NE (host_osc1, nullptr);
    host_osc1->addListener (&osc1_off);
    Receiver receiver;
    int steps = 0;
    rig.model().get_undo_manager()->_on_new_transaction.connect (&receiver, [&] (juce::String name)
    {
        // Transactions are counted by name, so a step from another source does not disturb the
        // count.
        steps += name == "Randomize preset parameters" ? 1 : 0;
    });
    auto* dice = as_layoutable (rig.ui().main_kit->find ("dice"));
    ASSERT_NE (dice, nullptr);

    // A press released before the next tick changes nothing.
    const auto start = rig.all_values();
    // The press alone must not randomize. With the release before the first tick, that tick finds
    // nothing to do.
    dice->observer._on_mouse_down.emit();
    dice->observer._on_mouse_up.emit();
    rig.freeze->tick();
    EXPECT_EQ (steps, 0);

    dice->observer._on_mouse_down.emit();
    std::vector<int> stepped_at;
    // The steps come five ticks apart from the first one on, and a fourth would fall on tick 16.
    // So 13 ticks cover three steps, with two idle ticks after the last.
    for (int tick = 1; tick <= 13; ++tick)
    {
        const int before = steps;
        rig.freeze->tick();
        if (steps > before)
        {
            stepped_at.push_back (tick);
            EXPECT_TRUE (dice->is_grayed_out());
        }
        // Checked after each tick, with or without a step, as the dice must not leave the first
        // oscillator switched off.
        EXPECT_TRUE (osc1->is_on()) << tick;
    }
    EXPECT_EQ (stepped_at, (std::vector<int> { 1, 6, 11 }));
    dice->observer._on_mouse_up.emit();
    // Ten ticks would be long enough for two more steps if the release had not ended them. They
    // also give the button time to lose its grayed look.
    for (int tick = 0; tick < 10; ++tick)
        rig.freeze->tick();
    EXPECT_EQ (steps, 3);
    EXPECT_FALSE (dice->is_grayed_out());
    // Other threads draw from the system generator too, so the seed does not
    // fix the draws: step on until the oscillator was drawn off once.
    for (int extra = 0; extra < 30 && ! osc1_off.seen; ++extra)
    {
        rig.freeze->randomize_parameters();
        EXPECT_TRUE (osc1->is_on());
    }
    EXPECT_TRUE (osc1_off.seen) << rig.param ("osc1_active")->get_spec().section;
    // The listener is a local of this test, so it is taken off before it goes out of scope and the
    // rig shuts the processor down.
    host_osc1->removeListener (&osc1_off);

    const auto end = rig.all_values();
    std::set<juce::String> changed_sections;
    for (const auto& [param_id, before] : start)
    {
        const auto& section = rig.param (param_id)->get_spec().section;
        if (end.at (param_id) != before)
            changed_sections.insert (section);
        // Outside the dice's sections the values must match exactly. Inside them it is enough that
        // at least one parameter differs from the start.
        if (! rig.freeze->dice_sections.contains (section))
        {
            EXPECT_EQ (end.at (param_id), before) << param_id;
        }
    }
    // ARP is among the dice's sections but is not required to have changed here.
    for (const char* section : { "OSC1", "FIL", "FX1", "IRIS1", "MOD" })
        EXPECT_EQ (changed_sections.count (section), 1u) << section;
}

TEST (FreezeUix, RandomPresetComesFromTheBrowserList)
{
    FreezeRig rig;
    ASSERT_NE (rig.freeze, nullptr);
    auto& browser = *rig.model().browser;
    browser.update_list();
    // The list has to be empty for the first half, in which a press logs the reason and leaves the
    // current patch file as it was.
    ASSERT_TRUE (browser.get_list().isEmpty());
    const auto start_file = rig.model().get_state()->get_patch_filename();
    rig.logs.clear();
    rig.press ("random");
    EXPECT_EQ (rig.logs.count ("Cant pick random preset - as there is no preset in the selection list!"), 1);
    EXPECT_EQ (rig.model().get_state()->get_patch_filename(), start_file);

    const auto only = get_user_presets_folder().getChildFile ("ONLY ONE.tolvar");
    ASSERT_TRUE (rig.model().save_user_preset (only, false));
    // The list is refreshed on each poll until the saved preset turns up. The assertion that
    // follows stops the test if that takes more than five seconds.
    test::pump_messages ([&] { browser.update_list(); return browser.get_list().size() == 1; }, 5000);
    ASSERT_EQ (browser.get_list().size(), 1);
    for (int i = 0; i < 3; ++i)
    {
        rig.logs.clear();
        // With one preset in the list, each press must load it. The file name is blanked first, so
        // the check shows that this press set it and not the one before.
        rig.model().get_state()->set_patch_filename ({}, false);
        rig.press ("random");
        EXPECT_EQ (rig.logs.count ("Load random preset ONLY ONE.tolvar"), 1);
        EXPECT_EQ (juce::File (rig.model().get_state()->get_patch_filename()), only);
    }
}

// Through the window: a held dice press steps on the editor's ticks until
// the release; a right press on a tab button opens its section's menu while
// the left press stays the tab's.
TEST (FreezeUix, WindowPressesHoldTheDiceAndOpenSectionMenus)
{
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    FreezeRig rig;
    ASSERT_NE (rig.freeze, nullptr);
    // The editor's own timer is stopped so that ticks come from the on_timer calls below and from
    // nowhere else. Otherwise the number of steps would depend on how long the test takes.
    rig.ui().stopTimer();
    ASSERT_TRUE (rig.show());
    auto* peer = rig.editor->getPeer();
    ASSERT_NE (peer, nullptr);
    auto time = juce::Time::currentTimeMillis();
    // Sends one mouse event to the middle of a widget through the window's peer. The buttons
    // passed are those held at that moment: none means a move, or a release if one was down.
    // Events lie a second apart, so two presses do not make a double click. An assertion in here
    // leaves the lambda and not the test.
    const auto mouse = [&] (const char* widget_id, juce::ModifierKeys buttons)
    {
        auto* widget = rig.ui().main_kit->find (widget_id);
        ASSERT_NE (widget, nullptr);
        ASSERT_TRUE (widget->isShowing()) << widget_id;
        const auto at = rig.editor->getLocalPoint (widget, widget->getLocalBounds().getCentre()).toFloat();
        time += 1000;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, 0.0f, 0.0f, time);
    };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    int steps = 0;
    Receiver receiver;
    rig.model().get_undo_manager()->_on_new_transaction.connect (&receiver, [&] (juce::String name)
    {
        steps += name == "Randomize preset parameters" ? 1 : 0;
    });
    mouse ("dice", {});
    mouse ("dice", left);
    EXPECT_TRUE (rig.freeze->dice_held);
    // Six ticks reach the steps at ticks 1 and 6.
    for (int tick = 0; tick < 6; ++tick)
        rig.ui().on_timer();
    EXPECT_EQ (steps, 2);
    mouse ("dice", {});
    EXPECT_FALSE (rig.freeze->dice_held);
    // With the button still held, the next step would come on the fifth of these ticks, so six are
    // enough to show that the release ended it.
    for (int tick = 0; tick < 6; ++tick)
        rig.ui().on_timer();
    EXPECT_EQ (steps, 2);

    struct Case
    {
        const char* button;
        const char* save_item;
    };
    const Case cases[] = { { "osc1_btn", "SAVE OSC AS PRESET ... " }, { "midi_btn", "SAVE ARP AS PRESET ... " } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        rig.menus.shown.clear();
        // The pointer is moved there first, then the right button goes down and up. Exactly one
        // menu must come of it.
        mouse (c.button, {});
        mouse (c.button, right);
        mouse (c.button, {});
        ASSERT_EQ (rig.menus.shown.size(), 1u);
        EXPECT_EQ (rig.shown_items()[0], c.save_item);
        // 0 is JUCE's result for a menu closed without a choice, so the menu is finished before
        // the next button is pressed.
        rig.menus.pick (0);
    }
    rig.menus.shown.clear();
    // The same gesture with the left button on a tab must open no section menu.
    mouse ("fil_btn", {});
    mouse ("fil_btn", left);
    mouse ("fil_btn", {});
    EXPECT_TRUE (rig.menus.shown.empty());
    // The window is taken off the desktop while the rig is still whole, before its parts are
    // destroyed.
    rig.editor->removeFromDesktop();
}

} // namespace
} // namespace vlmk
