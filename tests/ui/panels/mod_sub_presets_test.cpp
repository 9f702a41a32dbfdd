// Sub-presets: the menu's items, saving the page's values under a cleaned
// name, applying one as a single undo step that resets the unstored dials,
// reading list files (pairs, types, invalid entries) and hostile lists
// (too big, too deep, non-numbers, unparsable, out-of-range values).
#include <gtest/gtest.h>

#include <memory>

#include "panel_rig.h"
#include "params/plugin_param.h"
#include "state/undo.h"
#include "ui/framework/look_and_feel.h"
#include "ui/framework/named_colours.h"
#include "ui/framework/plugin_ui.h"
#include "ui/panels/mod_sub_presets.h"
#include "ui/widgets/labeled_slider.h"

namespace vlmk {
namespace {

// The two lists are parallel: the dial at an index is bound to the parameter at the same index,
// for example slider_S to main_adsr_S. Reordering one alone would make the checks compare the
// wrong pairs.
const juce::StringArray dial_ids { "slider_A", "slider_D", "slider_S", "slider_R", "slider_ratio_A", "slider_ratio_DR" };
const juce::StringArray param_ids { "main_adsr_A", "main_adsr_D", "main_adsr_S", "main_adsr_R", "main_adsr_ratio_a",
                                    "main_adsr_ratio_dr" };

// Sets up an open editor, six bound dials and two list files in a temporary folder of its own. The
// presets object comes last because it is given the kit, the files and the undo manager.
struct SubPresetRig : test::PanelRig
{
    SubPresetRig()
    {
        open();
        for (int i = 0; i < dial_ids.size(); ++i)
        {
            auto dial = std::make_shared<LabeledSlider> (&ui(), true);
            dial->bind (param (param_ids[i]), undo());
            kit.add (dial_ids[i], dial);
        }
        // A folder name not yet in use keeps each rig's lists apart. Only the folder is created;
        // the two files do not exist until a test or a save writes them.
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("sub_presets", "", false);
        folder.createDirectory();
        user_file = folder.getChildFile ("user_sub_presets.txt");
        factory_file = folder.getChildFile ("factory_sub_presets.txt");
        presets = std::make_unique<ModSrcSubPresets> (&ui(), "ADSR", kit, dial_ids, user_file, factory_file, undo());
    }
    ~SubPresetRig()
    {
        // The presets object goes first, before the folder with its files is deleted.
        presets.reset();
        user_file.getParentDirectory().deleteRecursively();
    }

    VlmkUndoManager* undo() const { return model().get_undo_manager(); }
    // A parameter not registered under the plain id is looked up with the prefix, for example
    // z00_main_adsr_A.
    std::shared_ptr<PluginParam> param (const juce::String& id) const
    {
        auto found = model().get_param_registry()->get_param (id);
        return found != nullptr ? found : model().get_param_registry()->get_param ("z00_" + id);
    }
    juce::StringArray menu_texts()
    {
        juce::StringArray texts;
        // Items with id 0 are separators and are written as "|", so the expected lists show where
        // the groups begin.
        for (const auto& item : presets->make_menu (nullptr).get_items())
            texts.add (item.id == 0 ? juce::String ("|") : item.text);
        return texts;
    }
    // Goes the way of a user: shows the menu, finds the item by its text and picks it by id. False
    // means that no item has that text or that the pick failed.
    bool pick (const juce::String& text)
    {
        presets->show_menu (nullptr);
        const auto* item = menus.find (text);
        return item != nullptr && menus.pick (item->id);
    }

    UiKit kit { "adsr_page" };
    juce::File user_file, factory_file;
    std::unique_ptr<ModSrcSubPresets> presets;
};

TEST (SubPresets, MenuListsFactoryThenUserPresetsOfTheType)
{
    SubPresetRig rig;
    // Neither list file exists yet, so only the save item is offered.
    EXPECT_EQ (rig.menu_texts(), juce::StringArray (juce::String ("SAVE SUB-PRESET AS ...")));

    rig.factory_file.replaceWithText (R"([["ADSR","FAST","slider_A",0.01],["CFO","LFO ONE","slider_A",1]])");
    // HALF is listed although its last dial has no value, since one complete pair is enough.
    // BROKEN has no pair, X has no numeric value, "text" is no array, and the lower-case type does
    // not match ADSR.
    rig.user_file.replaceWithText (R"([["ADSR","BROKEN"],["ADSR","HALF","slider_A",2,"slider_D"],["ADSR","A%B$C","slider_S",0.5],
                                      ["adsr","LOWER","slider_A",1],"text",["ADSR","X","slider_A","not a number"]])");
    // LFO ONE is absent because its type is CFO. The literal is split because B and C are hex
    // digits and would otherwise be read as part of the escapes before them.
    const juce::StringArray listed { juce::String ("SAVE SUB-PRESET AS ..."), juce::String ("|"), juce::String ("FAST"),
                                     juce::String ("|"), juce::String ("HALF"),
                                     juce::String::fromUTF8 ("A\xe2\x80\xb0" "B\xc5\x9e" "C") };
    EXPECT_EQ (rig.menu_texts(), listed);

    // Entries of the type but none valid still get their separator.
    rig.factory_file.deleteFile();
    rig.user_file.replaceWithText (R"([["ADSR","ONLY NAME"]])");
    EXPECT_EQ (rig.menu_texts(), juce::StringArray (juce::String ("SAVE SUB-PRESET AS ...")));

    // The reader still returns the entry, marked invalid, so dropping it is left to the menu.
    const auto presets = SubPresetList (rig.user_file).read ("ADSR");
    ASSERT_EQ (presets.size(), 1);
    EXPECT_FALSE (presets[0].is_valid());
}

// Follows a save from the menu item through the name prompt to the file, then reads the file back
// as JSON.
TEST (SubPresets, SavingStoresTheDialsUnderTheCleanedName)
{
    SubPresetRig rig;
    // Moves one dial to a chosen value, so the file has to hold current values to pass.
    rig.param ("main_adsr_A")->set_value (1.25f);
    ASSERT_TRUE (rig.pick ("SAVE SUB-PRESET AS ..."));
    ASSERT_EQ (rig.prompt.asked.size(), 1u);
    EXPECT_EQ (rig.prompt.asked[0].title, "ADSR");
    EXPECT_EQ (rig.prompt.asked[0].message, "ENTER THE NAME OF THE PRESET:");
    EXPECT_EQ (rig.prompt.asked[0].proposed_name, "NEW PRESET");
    EXPECT_EQ (rig.prompt.asked[0].owner, &rig.ui());
    ASSERT_NE (PluginUi::get_shared_look_and_feel(), nullptr);
    EXPECT_EQ (PluginUi::get_shared_look_and_feel()->findColour (juce::TextEditor::backgroundColourId), NamedColour ("shade1").get());
    EXPECT_EQ (PluginUi::get_shared_look_and_feel()->findColour (juce::AlertWindow::backgroundColourId),
               NamedColour ("panel_back_clr").get());
    ASSERT_TRUE (rig.prompt.type ("my env.1"));

    const auto text = rig.user_file.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // With each CRLF pair removed no newline may be left, so a single bare LF among the line ends
    // fails, as does a doubled CR.
    EXPECT_FALSE (text.contains ("\r\r") || text.replace ("\r\n", "").containsChar ('\n'));
    const auto stored = juce::JSON::parse (text);
    ASSERT_TRUE (stored.isArray());
    ASSERT_EQ (stored.size(), 1);
    const auto& element = stored[0];
    // An element is the type, the name and then id and value pairs: 2 + 2 * 6 = 14 entries. Dial
    // 2, slider_S, has its id at 6 and its value at 7.
    ASSERT_EQ (element.size(), 2 + 2 * dial_ids.size());
    EXPECT_EQ (element[0].toString(), "ADSR");
    // The typed name "my env.1" is stored in upper case and without the dot.
    EXPECT_EQ (element[1].toString(), "MY ENV1");
    for (int i = 0; i < dial_ids.size(); ++i)
    {
        EXPECT_EQ (element[2 + 2 * i].toString(), dial_ids[i]);
        // The stored number is the parameter's plain value, not its 0 to 1 position.
        EXPECT_FLOAT_EQ (static_cast<float> (element[3 + 2 * i]), rig.param (param_ids[i])->get_value());
    }
    // The same name again is appended again.
    rig.presets->save_current (rig.presets->user_list, "MY ENV1");
    const auto texts = rig.menu_texts();
    // Index 0 is the save item and 1 the separator, so the two equal names stand at 2 and 3; the
    // second search starts at 3 to skip the first.
    EXPECT_EQ (texts.indexOf ("MY ENV1"), 2);
    EXPECT_EQ (texts.indexOf ("MY ENV1", false, 3), 3);
}

TEST (SubPresets, ApplyingIsOneStepThatResetsTheUnstoredDials)
{
    SubPresetRig rig;
    // Moves all six parameters to 0.9 first, so that a dial left untouched by the preset can be
    // told from one that was reset.
    for (const auto& id : param_ids)
        rig.param (id)->set_value01 (0.9f);
    // slider_other is none of the page's dials and must not disturb the rest of the entry.
    rig.user_file.replaceWithText (R"([["ADSR","SNAP","slider_A",0.5,"slider_other",3]])");
    ASSERT_TRUE (rig.pick ("SNAP"));
    EXPECT_FLOAT_EQ (rig.param ("main_adsr_A")->get_value(), 0.5f);
    // Starts at 1 because index 0 is slider_A, the only dial with a stored value; the others must
    // return to their defaults.
    for (int i = 1; i < param_ids.size(); ++i)
        EXPECT_FLOAT_EQ (rig.param (param_ids[i])->get_value01(), rig.param (param_ids[i])->get_spec().default01) << param_ids[i];
    // The undo description is waited for with running messages, up to 2000 ms, and need not be
    // there right after the pick.
    ASSERT_TRUE (test::pump_messages ([&] { return rig.undo()->getUndoDescription() == "Used Subpreset from ADSR::SNAP"; }, 2000));
    // A depth other than 0 would mean that a transaction was left open.
    EXPECT_EQ (rig.undo()->transaction_depth, 0);
}

// A list that cannot be read must make the save fail and leave the file as it was; one that parses
// gets the new entry appended.
TEST (SubPresets, HostileListsAreReadSafelyAndNeverReplaced)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool parses;
    };
    const auto deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    // Each of the 60000 entries has 26 characters, about 1.56 million in all. The closing [] takes
    // up the last comma, so the text is well-formed and is refused for its size, not its syntax.
    const auto big = "[" + juce::String::repeatedString ("[\"ADSR\",\"N\",\"slider_A\",1],", 60000) + "[]]";
    const Case cases[] = {
        { "deep", deep, false },
        { "big", big, false },
        { "unparsable", "[[\"ADSR\",\"N\",", false },
        { "object", R"({"kept": 1})", true },
        { "out of range", R"([["ADSR","HUGE","slider_A",1e300,"slider_D",-5,"slider_S",1e999]])", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SubPresetRig rig;
        rig.user_file.replaceWithText (c.text);
        SubPresetList list (rig.user_file);
        // Reloading reports whether the text was accepted, and saving must agree with it.
        EXPECT_EQ (list.reload(), c.parses);
        const bool saved = rig.presets->save_current (rig.presets->user_list, "NEW");
        EXPECT_EQ (saved, c.parses);
        if (! c.parses)
        {
            // The refused save must not have changed the user's text.
            EXPECT_EQ (rig.user_file.loadFileAsString(), c.text);
            continue;
        }
        const auto stored = juce::JSON::parse (rig.user_file.loadFileAsString());
        // The old content counts as one element and NEW as the second. An object that is no list
        // is therefore kept as element 0 instead of being lost.
        ASSERT_EQ (stored.size(), 2);
        EXPECT_EQ (stored[1][1].toString(), "NEW");
        if (juce::String (c.name) == "object")
            EXPECT_EQ (static_cast<int> (stored[0]["kept"]), 1);
        else
        {
            ASSERT_TRUE (rig.pick ("HUGE"));
            const auto& spec_a = rig.param ("main_adsr_A")->get_spec();
            // The stored 1e300 is limited to the parameter's maximum, and -5 below to the minimum.
            EXPECT_FLOAT_EQ (rig.param ("main_adsr_A")->get_value(), spec_a.max);
            EXPECT_FLOAT_EQ (rig.param ("main_adsr_D")->get_value(), rig.param ("main_adsr_D")->get_spec().min);
            // 1e999 is beyond the range of a double, so only a finite result is asked for, not a
            // certain value.
            EXPECT_TRUE (std::isfinite (rig.param ("main_adsr_S")->get_value()));
        }
    }
}

TEST (SubPresets, PromptColoursNeedAnOpenEditor)
{
    {
        // Opens and closes an editor, so the check below covers the state after the last one has
        // gone, not just a fresh process.
        SubPresetRig rig;
    }
    ASSERT_EQ (PluginUi::get_shared_look_and_feel(), nullptr);
    // Without a shared look and feel the call must return quietly and must not create one.
    set_sub_preset_prompt_colours();
    EXPECT_EQ (PluginUi::get_shared_look_and_feel(), nullptr);
}

TEST (SubPresets, AnswersAfterTheOwnerWentDoNothing)
{
    SubPresetRig rig;
    ASSERT_TRUE (rig.pick ("SAVE SUB-PRESET AS ..."));
    // The prompt is still waiting when its presets object is destroyed, so the answer arrives with
    // no owner left.
    rig.presets.reset();
    // The prompt itself accepts the text, but nothing is saved: the rig never created the file, so
    // its absence proves it.
    EXPECT_TRUE (rig.prompt.type ("LATE"));
    EXPECT_FALSE (rig.user_file.exists());
}

} // namespace
} // namespace vlmk
