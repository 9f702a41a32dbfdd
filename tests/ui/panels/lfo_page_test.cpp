// The LFO page: its parts and title, the division labels after SNAP and
// VSNAP, the retrigger look after LOOP, the shape and division menus and
// what their items write (one named undo step each), LFO preset files
// written and read back, hostile preset files, and menu answers that come
// after the page went.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/ids.h"
#include "core/user_message.h"
#include "modulation/lfo_preset_values.h"
#include "modulation/mod_strip_state.h"
#include "modulation/mseg_shape.h"
#include "panel_rig.h"
#include "params/plugin_param.h"
#include "presets/preset_info.h"
#include "state/undo.h"
#include "sub_block_driver.h"
#include "x_errors.h"
#include "ui/framework/basic_widgets.h"
#include "ui/panels/lfo_page.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/mseg_display.h"
#include "ui/widgets/text_toggle_button.h"

namespace vlmk {
namespace {

using Items = std::vector<MenuPresenter::Item>;

// Turns a menu into a flat string list so a test can compare the items and their order in one go.
// An item with id 0 counts as a separator and becomes "|", whatever its text.
juce::StringArray texts_of (const Items& items)
{
    juce::StringArray texts;
    for (const auto& item : items)
        texts.add (item.id == 0 ? juce::String ("|") : item.text);
    return texts;
}

// A page for a source tree made by hand from the given number. The tree, not the page, holds the
// shape and the divisions, so a test can drop the page, change the tree and build a new page on
// it. The switches live in the model's parameters, whose ids start with "cfo" and that number.
struct LfoRig : test::PanelRig
{
    explicit LfoRig (int number = 1)
    {
        open();
        source = juce::ValueTree ("CFO");
        source.setProperty (MOD_SRC_INDEX, number, nullptr);
        make_page();
    }
    // The page goes first, while the tree and the base rig's ui, undo manager and registries that
    // it was given still exist.
    ~LfoRig() { page.reset(); }

    // Building the widget and binding it to its parameters are two steps, and both are needed
    // before a test looks at it. The new page is made before the assignment drops an old one, so
    // reset the page first where two must not overlap.
    void make_page()
    {
        page = std::make_unique<ModSrcCfoWidget> (&ui(), source, undo(), model().get_modulation_registry());
        page->kit.sync_widgets_to_params (source, *model().get_param_registry(), undo());
    }

    VlmkUndoManager* undo() const { return model().get_undo_manager(); }
    ModSrcCfoUix& uix() const { return *page->cfo_uix; }
    std::shared_ptr<PluginParam> param (const juce::String& id) const { return model().get_param_registry()->get_param (id); }
    TextLabel* label (const juce::String& id) const { return page->kit.get<TextLabel> (id); }
    MSEGDisplay* display() const { return page->kit.get<MSEGDisplay> ("mseg"); }
    juce::File folder() const { return get_lfo_presets_folder(); }

    // Opens the menu of the widget and returns its texts ("|" for separators).
    juce::StringArray open_menu (const juce::String& id)
    {
        // Emits the mouse-down signal directly, with no real mouse event. The rig keeps a history
        // of shown menus, so for a widget that opens none, such as "flip", the result is the texts
        // of an earlier menu, or nothing.
        as_layoutable (page->kit.find (id))->observer._on_mouse_down.emit();
        return menus.shown.empty() ? juce::StringArray() : texts_of (menus.shown.back());
    }
    bool pick (const juce::String& text)
    {
        // The text must match in full, trailing blanks included, as in "SAVE AS PRESET ... ".
        // False means either that no item has the text or that the presenter did not take its id.
        const auto* item = menus.find (text);
        return item != nullptr && menus.pick (item->id);
    }
    // Returns void because the ASSERT macros need it. A failed assertion leaves just this helper,
    // so the calling test still runs on.
    void pick_shape (const juce::String& text)
    {
        open_menu ("burger");
        ASSERT_TRUE (pick (text)) << text;
    }

    juce::ValueTree source;
    std::unique_ptr<ModSrcCfoWidget> page;
};

// Decodes the stored value, so tests compare shapes and not their raw stored form.
MSEGShape shape_of (const juce::ValueTree& tree) { return mseg_from_var (tree[MSEG]); }

TEST (LfoPage, BuildsItsPartsTitleAndBindings)
{
    LfoRig rig (2);
    auto& kit = rig.page->kit;
    for (const char* id : { "mseg", "blockchain", "flip", "flop", "src", "burger", "rate", "rate_label", "bpm",
                            "bpm_txt", "sync", "retrig", "loop", "bipolar", "poly", "hsnap", "hsnap_val", "vsnap",
                            "vsnap_val" })
        EXPECT_TRUE (rig.page->isParentOf (kit.find (id))) << id;
    EXPECT_EQ (rig.label ("src")->getText(), "LFO 2");
    // The source number counts from 1 and the chains from 0, so LFO 2 belongs to index 1.
    EXPECT_EQ (kit.get<BlockStripWidget> ("blockchain")->chain, rig.model().cfo_chains[1]);

    // "cfo$_..." binds to the plain number.
    const std::pair<const char*, const char*> bound[] = {
        { "rate", "cfo2_RATE" }, { "sync", "cfo2_SYNC" }, { "retrig", "cfo2_RETRIG" },
        { "loop", "cfo2_LOOPS" }, { "bipolar", "cfo2_BIPOLAR" }, { "poly", "cfo2_POLY" } };
    for (const auto& [id, param_id] : bound)
    {
        const auto synced = as_syncable (kit.find (id))->get_synced_param();
        // Needed before the comparison: two null pointers would be equal, and an unbound widget
        // with an unknown parameter id would pass. The comparison itself asks for the same
        // parameter object, not just an equal value.
        ASSERT_NE (synced, nullptr) << id;
        EXPECT_EQ (synced, rig.param (param_id)) << id;
    }
    for (const auto& line : rig.logs.lines())
    {
        EXPECT_FALSE (line.contains ("uikit ")) << line;
        EXPECT_FALSE (line.contains ("UixSet failed")) << line;
    }
}

TEST (LfoPage, SourceNumberOutsideTheChainsGivesAnEmptyStrip)
{
    // Covers numbers below 1, one above the chains, the largest int, where adding to the number
    // would overflow, a text and a NaN.
    for (const juce::var& number : { juce::var (0), juce::var (-1), juce::var (4), juce::var (std::numeric_limits<int>::max()),
                                    juce::var ("x"), juce::var (std::nan ("")) })
    {
        SCOPED_TRACE (number.toString());
        LfoRig rig;
        // The rig's constructor has already built a page for number 1. It is dropped before the
        // number changes, so the page under test sees the odd number from its start.
        rig.page.reset();
        rig.source.setProperty (MOD_SRC_INDEX, number, nullptr);
        rig.make_page();
        EXPECT_EQ (rig.page->kit.get<BlockStripWidget> ("blockchain")->chain, nullptr);
        // There is nothing to compare here; the tick has to get through without a chain.
        rig.page->cfo_uix->tick();
    }
}

TEST (LfoPage, DivisionLabelsFollowSnapAndVsnap)
{
    struct Case
    {
        juce::var stored;   // void: absent
        const char* text;
        const char* colour;
        int divisions;
    };
    // Divisions from -1 to 64 are kept, and everything else reads as the default 8: 64 stays 64,
    // while 65, NaN and 2 to the power of 31, which does not fit an int, give 8. Both -1 and 0 use
    // the "text_off" colour, but just -1 is shown as "OFF".
    const Case cases[] = {
        { {}, "8", "lfo_snap_clr", 8 },
        { -1, "OFF", "text_off", -1 },
        { 0, "0", "text_off", 0 },
        { 16, "16", "lfo_snap_clr", 16 },
        { 64, "64", "lfo_snap_clr", 64 },
        { juce::var (juce::int64 (1) << 31), "8", "lfo_snap_clr", 8 },
        { 65, "8", "lfo_snap_clr", 8 },
        { std::nan (""), "8", "lfo_snap_clr", 8 },
    };
    LfoRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        // Both properties get the same value, so one expected text, colour and count serves the
        // horizontal and the vertical side.
        for (const auto& property : { SNAP, VSNAP })
        {
            // A property set to a void value would still exist in the tree, so the absent case has
            // to remove it.
            if (c.stored.isVoid())
                rig.source.removeProperty (property, nullptr);
            else
                rig.source.setProperty (property, c.stored, nullptr);
        }
        // Called directly, so the checks do not depend on when a property change reaches the
        // labels.
        rig.uix().update_snap_view();
        for (const char* label : { "hsnap_val", "vsnap_val" })
            EXPECT_EQ (rig.label (label)->getText(), c.text) << label;
        for (const char* label : { "hsnap", "hsnap_val", "vsnap", "vsnap_val" })
            EXPECT_EQ (rig.label (label)->text_clr.name, c.colour) << label;
        EXPECT_EQ (rig.display()->h_snap, c.divisions);
        EXPECT_EQ (rig.display()->v_snap, c.divisions);
    }
}

TEST (LfoPage, RetriggerLooksSwitchedOnWhileLoopingIsOff)
{
    LfoRig rig;
    auto* retrig = rig.page->kit.get<TextToggleButton> ("retrig");
    // The retrigger parameter stays off through the whole test, so the change of colour and
    // tooltip can come from the loop switch alone.
    rig.param ("cfo1_RETRIG")->set_value01 (0.0f);
    rig.param ("cfo1_LOOPS")->set_value01 (0.0f);
    rig.uix().tick();
    EXPECT_EQ (retrig->off_clr.name, "mseg_retrig_forced_on");
    EXPECT_EQ (retrig->get_tooltip(), "The LFO is in ONE_SHOT mode and hence re-triggers on note on when it had reached end before.");
    rig.param ("cfo1_LOOPS")->set_value01 (1.0f);
    rig.uix().tick();
    EXPECT_EQ (retrig->off_clr.name, "text_off");
    EXPECT_EQ (retrig->get_tooltip(), "When active the LFO starts again with every note on. Click to toggle.");
}

TEST (LfoPage, MenusOfferTheirItemsInOrder)
{
    LfoRig rig;
    // The expected division menu, split at blanks. The two menus differ just in the 24 of the
    // third group. It is passed as "24 " with its blank, since "24|" would otherwise become a
    // single token.
    const auto divisions = [] (const juce::String& third)
    {
        return juce::StringArray::fromTokens ("OFF | 4 8 16 32 | 3 6 9 12 " + third + "| 5 10 15 20 30 | 7 14 11 13 19", false);
    };
    // The caption and the value beside it must both open the same menu.
    for (const char* id : { "hsnap", "hsnap_val" })
        EXPECT_EQ (rig.open_menu (id), divisions ("")) << id;
    for (const char* id : { "vsnap", "vsnap_val" })
        EXPECT_EQ (rig.open_menu (id), divisions ("24 ")) << id;
    // The menu is placed at the widget that was clicked, here the value and not its caption.
    EXPECT_EQ (rig.menus.placements.back().target, rig.page->kit.find ("vsnap_val"));

    EXPECT_EQ (rig.open_menu ("burger"),
               juce::StringArray ({ "SAVE AS PRESET ... ", "|", "SINE", "RAMP", "SQUARE", "TRI", "ADSR", "FLAT", "|", "REVEAL DIR" }));
    // The test has not created the folder itself; it has to be there once the menu has been
    // opened.
    EXPECT_TRUE (rig.folder().isDirectory());
    EXPECT_TRUE (rig.pick ("REVEAL DIR"));
    ASSERT_EQ (rig.shell.revealed.size(), 1u);
    EXPECT_EQ (rig.shell.revealed[0], rig.folder());

    // Preset files in folder order, named up to the last dot, markers as look-alikes.
    for (const char* name : { "MY.SHAPE", "plain", "A%B$C" })
        rig.folder().getChildFile (name).replaceWithText ("x");
    // The 200 letters come back as 64 in the menu, so a long file name is cut for display.
    rig.folder().getChildFile (juce::String::repeatedString ("L", 200)).replaceWithText ("x");
    // Must not show up; the item count below would be one higher if it did.
    rig.folder().getChildFile (".hidden").replaceWithText ("x");
    const auto texts = rig.open_menu ("burger");
    for (const char* shown : { "MY", "PLAIN" })
        EXPECT_TRUE (texts.contains (shown)) << shown;
    // The look-alikes for % and $ as UTF-8 bytes. The literal is split after each escape because B
    // and C are hex digits and would be read as part of it.
    EXPECT_TRUE (texts.contains (juce::String::fromUTF8 ("A\xe2\x80\xb0" "B\xc5\x9e" "C"))) << texts.joinIntoString (",");
    EXPECT_TRUE (texts.contains (juce::String::repeatedString ("L", 64)));
    // Ten items as in the menu without presets, then four presets and one more separator. REVEAL
    // DIR stays last, with a separator right before it.
    EXPECT_EQ (texts.size(), 10 + 5) << texts.joinIntoString (",");
    EXPECT_EQ (texts[texts.size() - 2], "|");
}

TEST (LfoPage, ShapeItemsWriteShapeAndSwitchesAsOneStep)
{
    struct Case
    {
        const char* name;
        MSEGShape shape;
        float retrig;    // expected; -1: kept
        float bipolar;
    };
    // Just ADSR and FLAT touch the retrigger switch, and both turn it on. Every shape sets
    // bipolar, to off for RAMP and ADSR and to on for the others.
    const Case cases[] = {
        { "SINE", mseg_preset_sine(), -1.0f, 1.0f },
        { "RAMP", mseg_default(), -1.0f, 0.0f },
        { "SQUARE", mseg_preset_square(), -1.0f, 1.0f },
        { "TRI", mseg_preset_tri(), -1.0f, 1.0f },
        { "ADSR", mseg_preset_envelope(), 1.0f, 0.0f },
        { "FLAT", mseg_preset_flat(), 1.0f, 1.0f },
    };
    LfoRig rig;
    // Has to survive each pick below, as a shape item leaves the divisions alone.
    rig.source.setProperty (SNAP, 5, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const float kept = 0.0f;
        rig.param ("cfo1_RETRIG")->set_value01 (kept);
        // Starts at the opposite of the expected value, so a pick that does not write the switch
        // fails the test.
        rig.param ("cfo1_BIPOLAR")->set_value01 (c.bipolar > 0.5f ? 0.0f : 1.0f);
        rig.pick_shape (c.name);
        EXPECT_EQ (shape_of (rig.source), c.shape);
        EXPECT_EQ (rig.param ("cfo1_RETRIG")->get_value01(), c.retrig < 0.0f ? kept : c.retrig);
        EXPECT_EQ (rig.param ("cfo1_BIPOLAR")->get_value01(), c.bipolar);
        EXPECT_EQ (rig.display()->bipolar, c.bipolar > 0.5f);
        EXPECT_EQ (static_cast<int> (rig.source[SNAP]), 5);
        EXPECT_EQ (rig.undo()->getUndoDescription(), juce::String ("Change MSEG curve to ") + c.name);
        // Zero means that the pick closed each transaction it opened; an open one would take in
        // later changes.
        EXPECT_EQ (rig.undo()->transaction_depth, 0);
    }
    // The last pick was FLAT, so a single undo must bring back the shape of ADSR, the one before
    // it.
    rig.undo()->undo();
    EXPECT_EQ (shape_of (rig.source), mseg_preset_envelope());
}

TEST (LfoPage, DivisionFlipAndFlopAreNamedUndoSteps)
{
    LfoRig rig;
    // Written without the undo manager, so this starting shape is not an undo step itself.
    rig.source.setProperty (MSEG, mseg_to_var (mseg_preset_envelope()), nullptr);

    rig.open_menu ("hsnap_val");
    ASSERT_TRUE (rig.pick ("12"));
    EXPECT_EQ (static_cast<int> (rig.source[SNAP]), 12);
    EXPECT_EQ (rig.label ("hsnap_val")->getText(), "12");
    EXPECT_EQ (rig.undo()->getUndoDescription(), "Change SNAP for MSEG");
    rig.open_menu ("vsnap");
    ASSERT_TRUE (rig.pick ("OFF"));
    EXPECT_EQ (static_cast<int> (rig.source[VSNAP]), -1);
    EXPECT_EQ (rig.undo()->getUndoDescription(), "Change VSNAP for MSEG");
    rig.undo()->undo();
    // The property was absent before the pick, so undo has to remove it again, not write a
    // default. The label then falls back to 8.
    EXPECT_FALSE (rig.source.hasProperty (VSNAP));
    EXPECT_EQ (rig.label ("vsnap_val")->getText(), "8");

    // The click acts at once here, without a menu; the helper serves just to send it.
    rig.open_menu ("flip");
    EXPECT_EQ (shape_of (rig.source), mseg_flip (mseg_preset_envelope()));
    EXPECT_EQ (rig.undo()->getUndoDescription(), "Flip MSEG curve");
    rig.open_menu ("flop");
    EXPECT_EQ (shape_of (rig.source), mseg_flop (mseg_flip (mseg_preset_envelope())));
    EXPECT_EQ (rig.undo()->getUndoDescription(), "Flop MSEG curve");
}

TEST (LfoPage, PresetFileRoundTrip)
{
    LfoRig rig;
    rig.model().get_state()->set_patch_name ("Warm pad", false);
    rig.source.setProperty (MSEG, mseg_to_var (mseg_preset_tri()), nullptr);
    rig.source.setProperty (SNAP, 16, nullptr);
    rig.param ("cfo1_RETRIG")->set_value01 (1.0f);
    rig.param ("cfo1_BIPOLAR")->set_value01 (0.0f);

    rig.open_menu ("burger");
    // Written while the menu is already open, so the proposed name must be worked out after the
    // pick. "Warm pad" becomes "WARM PAD", which is taken, and so "WARM PAD(2)" is proposed.
    rig.folder().getChildFile ("WARM PAD").replaceWithText ("taken");
    ASSERT_TRUE (rig.pick ("SAVE AS PRESET ... "));
    ASSERT_EQ (rig.prompt.asked.size(), 1u);
    EXPECT_EQ (rig.prompt.asked[0].title, "LFO");
    EXPECT_EQ (rig.prompt.asked[0].message, "ENTER THE NAME OF THE PRESET:");
    EXPECT_EQ (rig.prompt.asked[0].proposed_name, "WARM PAD(2)");
    EXPECT_EQ (rig.prompt.asked[0].owner, &rig.ui());
    // The typed name loses its dot and is put in capitals, so the file is called MYTRI. With the
    // dot kept, the menu would cut the name to "MY".
    ASSERT_TRUE (rig.prompt.type ("my.tri"));

    const auto file = rig.folder().getChildFile ("MYTRI");
    ASSERT_TRUE (file.existsAsFile());
    bool ok = false;
    juce::String error;
    const auto stored = load_tree_file (file, "LFO", ok, error);
    ASSERT_TRUE (ok) << error;
    EXPECT_EQ (stored.getNumChildren(), 0);
    ASSERT_EQ (stored.getNumProperties(), 5);
    const char* order[] = { "MSEG", "RETRIG", "BIPOLAR", "SNAP", "VSNAP" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (stored.getPropertyName (i).toString(), order[i]);
    EXPECT_EQ (mseg_from_var (stored[MSEG]), mseg_preset_tri());
    EXPECT_EQ (static_cast<double> (stored["RETRIG"]), 1.0);
    EXPECT_EQ (static_cast<double> (stored["BIPOLAR"]), 0.0);
    EXPECT_EQ (static_cast<int> (stored[SNAP]), 16);
    // The source never had this property. The file holds -1 for it, and reading the file back
    // writes that -1 to the source.
    EXPECT_EQ (static_cast<int> (stored[VSNAP]), -1);

    // Read back over another shape.
    rig.pick_shape ("SINE");
    // SINE has just changed the shape and turned bipolar on. With SNAP removed too, the 16 checked
    // below can come from the file alone.
    rig.source.removeProperty (SNAP, nullptr);
    rig.open_menu ("burger");
    ASSERT_TRUE (rig.pick ("MYTRI"));
    EXPECT_EQ (shape_of (rig.source), mseg_preset_tri());
    EXPECT_EQ (rig.param ("cfo1_RETRIG")->get_value01(), 1.0f);
    EXPECT_EQ (rig.param ("cfo1_BIPOLAR")->get_value01(), 0.0f);
    EXPECT_EQ (static_cast<int> (rig.source[SNAP]), 16);
    EXPECT_EQ (static_cast<int> (rig.source[VSNAP]), -1);
    EXPECT_EQ (rig.undo()->getUndoDescription(), "Change MSEG curve to MYTRI");

    // The same name again replaces the file without a question.
    rig.uix().save_lfo_preset ("MYTRI", rig.folder());
    EXPECT_TRUE (rig.prompt.confirmations.empty());
}

TEST (LfoPage, PresetNamesStayInTheFolderAndFailedWritesAreShown)
{
    LfoRig rig;
    const auto folder = rig.folder();
    // The tests above got the folder by opening the menu. This one calls the save directly, so it
    // creates the folder first.
    folder.createDirectory();
    // The dots and slashes are dropped from the name, which leaves ESCAPE inside the folder. The
    // check after it looks two levels up, where the unchanged path would have led.
    EXPECT_TRUE (rig.uix().save_lfo_preset ("../../ESCAPE", folder));
    EXPECT_TRUE (folder.getChildFile ("ESCAPE").existsAsFile());
    EXPECT_FALSE (folder.getParentDirectory().getParentDirectory().getChildFile ("ESCAPE").exists());

    // A folder where the file should go: the write fails, the folder stays.
    folder.getChildFile ("BUSY").createDirectory();
    folder.getChildFile ("BUSY").getChildFile ("inside").replaceWithText ("kept");
    // Cleared first, so the text found below must come from this failed save.
    rig.model().get_user_message()->error_text.clear();
    EXPECT_FALSE (rig.uix().save_lfo_preset ("BUSY", folder));
    EXPECT_TRUE (folder.getChildFile ("BUSY").getChildFile ("inside").existsAsFile());
    EXPECT_EQ (rig.model().get_user_message()->error_text, "Could not save the current state");
}

// A stored shape with the given number of points, spread evenly from 0 to 1 at the same height: a
// count of 3 gives 0, 0.5 and 1. The count must be at least 2, as 1 would divide zero by zero.
juce::var many_points (int count)
{
    juce::Array<juce::var> points { 8593248.33, count };
    for (int i = 0; i < count; ++i)
        points.add (juce::Array<juce::var> { 2473187.314, double (i) / (count - 1), 0.5, 0.0 });
    return points;
}

TEST (LfoPage, HostilePresetFilesChangeNothingOrReadValidated)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> write;
        int readable;   // 1 or 0; -1: either, as the file size cap decides
    };
    // Makes a writer that saves an "LFO" tree after the given function has filled it. The function
    // is captured by copy because the writer is called long after this call has returned.
    const auto tree_file = [] (std::function<void (juce::ValueTree&)> fill)
    {
        return [fill] (const juce::File& file)
        {
            juce::ValueTree tree ("LFO");
            fill (tree);
            ASSERT_TRUE (save_tree_file (tree, file));
        };
    };
    const Case cases[] = {
        { "other type", [] (const juce::File& f) { save_tree_file (juce::ValueTree ("STATE"), f); }, 0 },
        { "text", [] (const juce::File& f) { f.replaceWithText ("not a tree"); }, 0 },
        { "one gigabyte", [] (const juce::File& f)
          {
              juce::FileOutputStream out (f);
              // Moving to the far position and writing one byte gives a file just over one
              // gigabyte without writing all its content.
              out.setPosition (juce::int64 (1) << 30);
              out.writeByte (0);
          }, 0 },
        { "deep nesting", [] (const juce::File& f)
          {
              juce::ValueTree root ("LFO"), at = root;
              // Each new child hangs below the one before, which makes a chain 5000 levels deep
              // and not a wide tree.
              for (int i = 0; i < 5000; ++i)
              {
                  juce::ValueTree child ("N");
                  at.appendChild (child, nullptr);
                  at = child;
              }
              save_tree_file (root, f);
          }, -1 },
        { "nan switches", tree_file ([] (juce::ValueTree& t)
          {
              t.setProperty ("RETRIG", std::nan (""), nullptr);
              t.setProperty ("BIPOLAR", std::numeric_limits<double>::infinity(), nullptr);
          }), 1 },
        { "million points", tree_file ([] (juce::ValueTree& t) { t.setProperty (MSEG, many_points (1000000), nullptr); }), -1 },
        { "huge snap", tree_file ([] (juce::ValueTree& t)
          {
              // A snap that does not fit an int, a vertical snap below -1 and a switch value above
              // 1, all in a file that is still readable.
              t.setProperty (SNAP, juce::int64 (1) << 31, nullptr);
              t.setProperty (VSNAP, -7, nullptr);
              t.setProperty ("RETRIG", 5.0, nullptr);
          }), 1 },
    };
    LfoRig rig;
    const auto folder = rig.folder();
    folder.createDirectory();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile ("HOSTILE");
        // Every case uses the same path, so whatever the last one left there has to go, a folder
        // included.
        file.deleteRecursively();
        c.write (file);
        // Each case starts from the same known values, so whatever the load changes or leaves
        // alone can be told apart.
        rig.source.setProperty (MSEG, mseg_to_var (mseg_preset_tri()), nullptr);
        rig.source.setProperty (SNAP, 16, nullptr);
        rig.source.setProperty (VSNAP, 4, nullptr);
        rig.param ("cfo1_RETRIG")->set_value01 (0.0f);
        rig.param ("cfo1_BIPOLAR")->set_value01 (0.0f);
        rig.logs.clear();

        const bool read = rig.uix().load_lfo_preset (file, "HOSTILE");
        if (c.readable >= 0)
        {
            EXPECT_EQ (read, c.readable == 1);
        }
        // The message has to appear exactly when the load returns false, also in the cases that
        // may go either way.
        const bool logged = rig.logs.lines().joinIntoString ("\n").contains ("Cant read LFO as reading value tree failed.");
        EXPECT_EQ (logged, ! read);
        if (! read)
        {
            EXPECT_EQ (shape_of (rig.source), mseg_preset_tri());
            continue;
        }
        // Validated: a broken shape reads as the default, broken values as absent.
        bool ok = false;
        juce::String error;
        // The same file is read a second time through the validating reader, and its points are
        // the expected shape. This holds for a default shape as well as for one that was accepted.
        const auto values = read_lfo_preset_values (load_tree_file (file, "LFO", ok, error));
        EXPECT_EQ (shape_of (rig.source), values.points);
        const float retrig = rig.param ("cfo1_RETRIG")->get_value01();
        EXPECT_TRUE (retrig == 0.0f || retrig == 1.0f);
        const int snap = rig.source[SNAP];
        EXPECT_TRUE (snap >= -1 && snap <= 64) << snap;
        // No readable case carries a usable VSNAP: two files lack it and one holds -7. The 4 set
        // above must therefore stay.
        EXPECT_EQ (static_cast<int> (rig.source[VSNAP]), 4);
        file.deleteFile();
    }
}

TEST (LfoPage, AnswersAfterThePageWentDoNothing)
{
    LfoRig rig;
    rig.open_menu ("burger");
    const auto* item = rig.menus.find ("SINE");
    ASSERT_NE (item, nullptr);
    // The id is copied now, because opening the menu again below may replace the item this pointer
    // refers to.
    const int sine = item->id;
    ASSERT_TRUE (rig.pick ("SAVE AS PRESET ... "));
    // Opened once more so that a menu and the name prompt are both waiting when the page is
    // destroyed.
    rig.open_menu ("burger");
    rig.page.reset();
    // The tree outlives the page. A late SINE would replace this triangle, which the check below
    // would notice.
    rig.source.setProperty (MSEG, mseg_to_var (mseg_preset_tri()), nullptr);
    // Both answers are accepted by the rig, yet neither the tree nor the preset folder may change.
    EXPECT_TRUE (rig.menus.pick (sine));
    EXPECT_TRUE (rig.prompt.type ("LATE"));
    EXPECT_EQ (shape_of (rig.source), mseg_preset_tri());
    EXPECT_FALSE (rig.folder().getChildFile ("LATE").exists());
}

// A real LFO of the patch, its page in a window, a held note: the display
// shows a position dot that moves.
TEST (LfoPage, PositionDotMovesUnderAHeldNote)
{
    // The plain rig is used here because the source has to be one that the patch's own modulation
    // strip created, not a loose tree.
    test::PanelRig rig;
    rig.open();
    const auto source = rig.model().get_mod_strip()->add_mod_src ("CFO");
    ASSERT_TRUE (source.isValid());
    auto* undo = rig.model().get_undo_manager();
    ModSrcCfoWidget page (&rig.ui(), source, undo, rig.model().get_modulation_registry());
    page.kit.sync_widgets_to_params (source, *rig.model().get_param_registry(), undo);
    auto& uix = *page.cfo_uix;
    // Retrigger is left as it is and bipolar is turned on, the same pair that the SINE item
    // writes.
    uix.set_shape ("SINE", mseg_preset_sine(), -1.0f, 1.0f, lfo_value_absent_division, lfo_value_absent_division);

    test::forgive_x_errors();
    ASSERT_TRUE (rig.show());
    rig.editor->addAndMakeVisible (page);
    page.setBounds (0, 0, 600, 200);
    ASSERT_TRUE (page.isShowing());

    // Per voice: no dot before the note.
    rig.model().get_param_registry()->get_param (uix.param_id ("_POLY"))->set_value01 (1.0f);
    test::SubBlockDriver driver (rig.processor, 48000.0, 64);
    auto* display = page.kit.get<MSEGDisplay> ("mseg");
    const auto until = juce::Time::getMillisecondCounter() + 300;
    // Each round renders 2400 samples, 50 ms of audio at 48 kHz, between messages. The audio must
    // run here too, or missing dots would prove nothing about the missing note.
    test::pump_messages ([&] { driver.render (2400); return juce::Time::getMillisecondCounter() > until; }, 1000);
    EXPECT_TRUE (display->dots.empty());

    // The note starts at the first sample of the block, and no note-off follows, so it stays held
    // to the end of the test.
    driver.render (64, { { 0, juce::MidiMessage::noteOn (1, 60, 0.8f) } });
    juce::Array<juce::Point<int>> seen;
    test::pump_messages ([&]
    {
        driver.render (2400);
        // Collects distinct centres only. A dot that stands still adds one entry, however many
        // rounds pass, and the wait then ends at its time limit with fewer than three.
        if (! display->dots.empty())
            seen.addIfNotAlreadyThere (display->dots.front()->getBounds().getCentre());
        return seen.size() >= 3;
    }, 5000);
    EXPECT_GE (seen.size(), 3);
    // The page is a local object that the editor shows but does not own, so it is taken out before
    // it is destroyed.
    rig.editor->removeChildComponent (&page);
}

} // namespace
} // namespace vlmk
