// The shipped layout script, built by the real owner of each definition: the
// editor of a real instance, every modulation-source page through the mod
// tab's controller, both preset dialogs through the save controller, and the
// widget of every block type through the controller of a strip that offers
// it. No build logs a layout, kit or lookup failure, and every definition
// the script holds is built by one of them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "panels/panel_rig.h"
#include "pump_messages.h"
#include "x_errors.h"
#include "blocks/block_chain.h"
#include "blocks/block_chain_def.h"
#include "blocks/block_strip_state.h"
#include "blocks/voice_block.h"
#include "core/ids.h"
#include "core/user_folders.h"
#include "engine/the_synth.h"
#include "modulation/mod_strip_state.h"
#include "params/plugin_param.h"
#include "ui/framework/binary_resources.h"
#include "ui/framework/layout_reader.h"
#include "ui/framework/layout_script.h"
#include "ui/framework/named_colours.h"
#include "ui/panels/mod_sys_uix.h"
#include "ui/panels/patch_bar_uix.h"
#include "ui/widgets/block_widget.h"
#include "ui/widgets/mod_src_items.h"
#include "ui/widgets/syncers.h"
#include "ui/widgets/text_toggle_button.h"

namespace vlmk {
namespace {

bool is_failure (const juce::String& line)
{
    for (const char* failure : { "ERROR: while parsing", "Did not found definition of '", "invalid parameter: '", "is taken",
                                 "UixSet failed", "Cant bring up" })
        if (line.contains (failure))
            return true;
    return line.contains ("uikit ") && line.contains (" failed");
}

// Definitions that no owner of ours builds: block-widget definitions that
// no block type names, and the macro page (the macro source's page is
// empty). The layout reader's own test builds them with parts made there.
const juce::StringArray ownerless_definitions { "GenericBlockWidget_1", "DryWetBlock", "BTTFBlock",
                                                "AtariPunkWidget", "GlurpWidget", "GenericBlockWidget_4",
                                                "NoisfyBlock", "ModalFilterBlockWidget", "FShiftWidget",
                                                "RouteBlockWidget", "FourPlusOne", "mod_src_macro_page" };

void collect_block_widgets (juce::Component& root, juce::Array<BlockWidget*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (auto* widget = dynamic_cast<BlockWidget*> (child))
            found.add (widget);
        collect_block_widgets (*child, found);
    }
}

class LayoutLint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::forgive_x_errors();
        ui = &rig.open();
        ui->stopTimer();
        note_built();
        ASSERT_EQ (rig.logs.count ("Read dynamic layout from binary description."), 1) << "the log is captured";
        expect_clean ("editor");
        mod_sys = ui->uix_set->find_mod_sys_uix();
        ASSERT_NE (mod_sys, nullptr);
    }

    // Every failure line logged since the last check, with the line after it
    // (the reader's report gives the script line there).
    void expect_clean (const juce::String& what)
    {
        const auto lines = rig.logs.lines();
        for (int i = 0; i < lines.size(); ++i)
            if (is_failure (lines[i]))
                ADD_FAILURE() << what << ": " << lines[i] << "\n" << lines[i + 1];
        rig.logs.clear();
    }
    // The kits the reader has built and that still live.
    void note_built()
    {
        for (auto* kit : ui->layout_reader->get_kits())
            built.addIfNotAlreadyThere (kit->get_name());
    }
    void settle() { test::pump_messages ([&] { return ! mod_sys->has_pending_strip_changes(); }, 3000); }

    // Adds a source of the type through the strip and returns its page; a
    // type the strip cannot add gets the page the controller's factory makes.
    juce::Component* add_source_page (const juce::String& type, std::unique_ptr<juce::Component>& own_page)
    {
        auto source = rig.model().get_mod_strip()->add_mod_src (type);
        settle();
        if (source.isValid())
            return mod_sys->find_page (get_object_id (source));
        juce::ValueTree tree (type);
        tree.setProperty (MOD_SRC_INDEX, 1, nullptr);
        own_page.reset (make_mod_src_widget (ui, &rig.model(), tree));
        return own_page.get();
    }

    // Puts each block type alone into the first strip whose chain holds it
    // and hands the widget that the strip's controller made for it.
    void for_each_block_widget (const std::function<void (const BlockType&, const std::shared_ptr<VoiceBlock>&, BlockWidget&)>& check)
    {
        auto& model = rig.model();
        // The modulation blocks live in the strip of an LFO's page.
        if (! model.get_mod_strip()->get_tree().getChildWithName ("CFO").isValid())
        {
            model.get_mod_strip()->add_mod_src ("CFO");
            settle();
        }
        const auto cfo = model.get_mod_strip()->get_tree().getChildWithName ("CFO");
        ASSERT_TRUE (cfo.isValid());
        const int lfo = (int) cfo[MOD_SRC_INDEX];
        ASSERT_TRUE (lfo >= 1 && lfo <= model.cfo_strips.size());
        struct Strip
        {
            std::shared_ptr<BlockStripState> state;
            std::shared_ptr<BlockChain> chain;
        };
        const Strip strips[] = {
            { model.midi_strip, model.midi_chain },
            { model.osc1_strip, model.synth->first_voice_osc_chain() },
            { model.fil_strip, model.synth->first_voice_fil_chain() },
            { model.fx1_strip, model.fx1_chain },
            { model.exp1_strip, model.exp1_chain },
            { model.cfo_strips[lfo - 1], model.cfo_chains[lfo - 1] },
        };
        for (const auto& type : block_types())
        {
            SCOPED_TRACE (type.type_id);
            const Strip* home = nullptr;
            for (const auto& strip : strips)
                if (home == nullptr && ! strip.chain->blocks_of_type (type.type_id).isEmpty())
                    home = &strip;
            ASSERT_NE (home, nullptr) << "no strip offers the type";
            home->state->remove_all_modules();
            const auto block = home->chain->blocks_of_type (type.type_id).getFirst();
            ASSERT_TRUE (home->state->add_module (BlockKey::from_tree (block->make_tree())).isValid());

            // The editor's strips and the pages (a hidden tab is out of the window).
            juce::Array<BlockWidget*> widgets;
            for (const char* id : { "midi_strip", "osc1_strip", "fil_strip", "fx1_strip" })
                collect_block_widgets (*ui->main_kit->find (id), widgets);
            for (const auto& source : model.get_mod_strip()->get_tree())
                if (auto* page = mod_sys->find_page (get_object_id (source)))
                    collect_block_widgets (*page, widgets);
            BlockWidget* shown = nullptr;
            for (auto* widget : widgets)
                if (widget->block.lock() == block)
                    shown = widget;
            ASSERT_NE (shown, nullptr) << "no widget for the block";
            check (type, block, *shown);
        }
    }

    test::PanelRig rig;
    TheUi* ui = nullptr;
    ModSysUix* mod_sys = nullptr;
    juce::StringArray built;
};

void collect_bound_params (juce::Component& root, std::set<PluginParam*>& bound)
{
    for (auto* child : root.getChildren())
    {
        if (auto* control = as_syncable (child))
            if (auto param = control->get_synced_param())
                bound.insert (param.get());
        collect_bound_params (*child, bound);
    }
}

TEST_F (LayoutLint, EveryOwnerBuildsItsDefinitionsCleanly)
{
    auto& model = rig.model();

    // The pages of every source type, the fixed ones included.
    for (const char* type : { "ADSR", "KEYTRACK", "CFO", "MIDI", "MATH", "MAC" })
    {
        SCOPED_TRACE (type);
        std::unique_ptr<juce::Component> own_page;
        EXPECT_NE (add_source_page (type, own_page), nullptr);
        note_built();
        expect_clean (type);
    }
    for (const char* type : { "MAIN_ADSR", "EXP" })
    {
        const auto tree = model.get_mod_strip()->get_tree().getChildWithName (type);
        ASSERT_TRUE (tree.isValid()) << type;
        EXPECT_NE (mod_sys->find_page (get_object_id (tree)), nullptr) << type;
    }

    // The macro item, as its item class builds it.
    {
        ModSrcWidget item (ui, "macro_mod_item", juce::ValueTree ("MAC"));
        note_built();
        for (const char* part : { "mac", "mac_name", "svl", "label", "value", "ATV" })
            EXPECT_TRUE (item.isParentOf (item.kit.find (part))) << part;
        expect_clean ("macro_mod_item");
    }

    // Both preset dialogs, as the save controller opens them.
    auto* save = ui->uix_set->find_first<SaveUix>();
    ASSERT_NE (save, nullptr);
    save->show_save_preset_dialog ({}, [] (const juce::File&) {});
    save->show_file_exists_dialog (get_user_presets_folder().getChildFile ("PAD.tolvar").getFullPathName(),
                                   [] (const juce::File&) {});
    EXPECT_NE (ui->save_preset_dialog, nullptr);
    EXPECT_NE (ui->file_exists_dialog, nullptr);
    note_built();
    expect_clean ("dialogs");

    // Every block type, added to the first strip whose chain holds it; the
    // strip's controller makes the widget.
    EXPECT_EQ (block_types().size(), 38u);
    for_each_block_widget ([&] (const BlockType& type, const std::shared_ptr<VoiceBlock>&, BlockWidget& shown)
    {
        for (const char* part : { "frame", "is_on", "burger", "block_name", "line" })
            EXPECT_TRUE (shown.isParentOf (shown.kit.find (part))) << part;
        note_built();
        expect_clean (type.type_id + " (" + shown.layout_name + ")");
    });

    for (const auto& name : ui->layout_reader->get_definition_names())
        EXPECT_TRUE (built.contains (name) || ownerless_definitions.contains (name)) << name << " is built by no owner";
}

// Every parameter of every block type can be set from its widget: some
// control of the widget is bound to it, and so is the power switch.
TEST_F (LayoutLint, EveryBlockWidgetHasAControlForEachParameter)
{
    // The delay's tempo is set through the tempo menu of its tempo label.
    struct ByMenu
    {
        const char* type;
        const char* param;
        const char* label;
    };
    const ByMenu by_menu[] = { { "DelayFx", "BPM", "bpm_value" } };

    for_each_block_widget ([&] (const BlockType& type, const std::shared_ptr<VoiceBlock>& block, BlockWidget& shown)
    {
        std::set<PluginParam*> bound;
        collect_bound_params (shown, bound);
        const int count = block->get_generic_count() + block->get_specific_count();
        for (int i = 0; i < count; ++i)
        {
            const auto param = block->get_param_ptr (i);
            ASSERT_NE (param, nullptr) << i;
            const auto name = param->get_spec().short_name;
            const ByMenu* menu = nullptr;
            for (const auto& m : by_menu)
                if (type.type_id == m.type && name == m.param)
                    menu = &m;
            if (menu != nullptr)
            {
                EXPECT_TRUE (shown.isParentOf (shown.kit.find (menu->label))) << type.type_id << ": " << menu->label;
            }
            else
            {
                EXPECT_EQ (bound.count (param.get()), 1u)
                    << type.type_id << " (" << shown.layout_name << "): no control for " << name;
            }
        }
        if (block->on_param != nullptr)
        {
            EXPECT_EQ (bound.count (block->on_param.get()), 1u) << type.type_id << ": no power switch";
        }
    });
}

// Every component the editor makes in code has a place in the main window
// (a parent layout; the tabs not shown are out of the window), except the
// fifth browser column. The output switches are switches.
TEST_F (LayoutLint, CodeMadeComponentsArePlaced)
{
    for (const char* id : { "ogl_master", "main_rows", "vlmk_logo", "tolvar_logo", "patch_layout", "patch_prev",
                            "patch_next", "mpe_display", "level_meter_L", "level_meter_R", "user_message", "tooltips",
                            "midi_strip", "osc1_strip", "fil_strip", "fx1_strip", "osc1_iris", "osc1_iris_pos",
                            "osc1_layout", "osc_mid_layout", "preset_notes", "exp1", "exp2", "exp3", "preset_list",
                            "browse_col_0", "browse_col_1", "browse_col_2", "browse_col_3", "fav_icon", "fav_only",
                            "voice_indicator", "copy_to_r", "copy_to_l", "wave_drag", "clip_ind", "mod_matrix", "dice",
                            "random", "freeze_prev", "freeze_next", "fork1" })
    {
        auto* component = ui->main_kit->find (id);
        ASSERT_NE (component, nullptr) << id;
        EXPECT_NE (component->getParentComponent(), nullptr) << id << " is not placed";
    }
    for (const char* id : { "lim_btn", "minus_6db_btn" })
        EXPECT_NE (dynamic_cast<TextToggleButton*> (ui->main_kit->find (id)), nullptr) << id;
}

//==============================================================================
// Colours. Contrast after WCAG 2: relative luminance of the sRGB channels.
double luminance (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v)
    {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

double contrast (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// The colour names the script gives under the keys the test accepts.
juce::StringArray script_colours (const std::function<bool (const juce::String&)>& is_wanted_key)
{
    juce::StringArray names;
    for (const auto& line : parse_layout_script (embedded_text ("Layout_cpp")))
        for (int i = 1; i + 2 < line.tokens.size(); ++i)
            if (line.tokens[i + 1] == "=" && is_wanted_key (line.tokens[i]) && line.tokens[i + 2].startsWith ("\""))
                names.addIfNotAlreadyThere (line.tokens[i + 2].removeCharacters ("\""));
    return names;
}

juce::StringArray script_colours (const juce::StringArray& keys)
{
    return script_colours ([&keys] (const juce::String& key) { return keys.contains (key); });
}

// A misspelt colour name draws opaque red: every name the script gives a
// colour key is defined.
TEST (LayoutColours, EveryColourTheScriptNamesIsDefined)
{
    load_default_named_colours();
    const auto names = script_colours ([] (const juce::String& key) { return key.contains ("clr"); });
    EXPECT_GT (names.size(), 50);
    for (const auto& name : names)
        EXPECT_TRUE (has_named_colour (name)) << name;
}

// In high contrast every text and symbol colour of the script and of the
// widgets' own defaults reads on the backs it is drawn on: 4.5:1 on the dark
// backs (WCAG's ratio for text), 3:1 on high_contrast_gray, on which no light
// colour reaches 4.5:1 (WCAG's ratio for large text). Every back the script
// names is among the checked ones.
TEST (LayoutColours, HighContrastTextsReadOnTheirBacks)
{
    load_default_named_colours();
    auto texts = script_colours ({ "text_clr", "text_clr_1", "text_clr_2", "text_off_clr", "on_clr", "off_clr",
                                   "normal_clr", "sel_clr", "hoover_clr", "note_clr", "disabled_clr", "cross_clr" });
    texts.addArray ({ "text_normal", "text_on", "text_off", "text_disabled", "text_selected", "slider_normal_text",
                      "slider_selected_text", "mod_sel", "mod_normal", "symb_off", "symb_normal", "symb_on",
                      "symb_hoover", "burger_normal", "burger_hoovered", "text_search_on", "text_search_off",
                      "active_tag", "inactive_tag", "fav_icon", "fav_icon_off", "grayed_out_label", "filter_label",
                      "tooltip", "overwrite", "versionize", "panic", "save_alert", "tutorial_clr", "block_name",
                      "preset_clr", "save_preset_label", "preset_name_alert_info", "lb_hoover_clr", "lb_select_clr",
                      "dialog_red", "dialog_green", "decomp_cancel", "decomp_progress", "tab_clr", "tab_sel_on" });
    texts.removeDuplicates (false);
    texts.removeString ("invisible");

    struct Back
    {
        const char* name;
        double ratio;
        juce::StringArray texts;   // empty: every text colour
    };
    const std::vector<Back> backs {
        { "shade0", 4.5, {} },          // the window
        { "back_2", 4.5, {} },          // framed panels
        { "block_back", 4.5, {} },      // block widgets
        { "back_3", 4.5, {} },          // text editors while editing
        { "dialog_back", 4.5, {} },     // the save dialog
        { "tab_back_non_sel", 4.5, {} },
        { "popup_back_clr", 4.5, { "popup_text_normal", "popup_header", "popup_tick_clr" } },
        { "popup_back_highlighted", 4.5, { "popup_text_highlighted" } },
        { "mod_mat_back", 4.5, { "mod_mad_text", "mod_mat_param", "table_arrow" } },
        { "mad_mat_header_back", 4.5, { "mad_mat_header_text" } },
        { "patch_back", 4.5, { "preset_clr", "text_normal" } },
        { "shade3", 3.0, { "acc_1" } },  // the author editor while editing
    };
    juce::StringArray checked;
    for (const auto& back : backs)
        checked.add (back.name);
    for (const auto& name : script_colours ({ "frame_back_clr", "edit_back_clr", "back_clr" }))
        EXPECT_TRUE (checked.contains (name)) << name << " is a back whose texts nobody checks";

    for (const auto& back : backs)
    {
        ASSERT_TRUE (has_named_colour (back.name)) << back.name;
        const auto ground = get_named_colour_high_contrast (back.name);
        for (const auto& text : back.texts.isEmpty() ? texts : back.texts)
        {
            ASSERT_TRUE (has_named_colour (text)) << text;
            EXPECT_GE (contrast (get_named_colour_high_contrast (text), ground), back.ratio) << text << " on " << back.name;
        }
    }
}

// The background runs from gradient_top to the panel colour; the progress
// window of the re-synthesis draws with its own four colours.
TEST (LayoutColours, NamesTheEditorDrawsWithArePresent)
{
    load_default_named_colours();
    for (const char* name : { "gradient_top", "panel_back_clr", "decomp_cancel", "decomp_progress", "pos_bar_v2", "red" })
        EXPECT_TRUE (has_named_colour (name)) << name;
    EXPECT_NE (get_named_colour ("gradient_top"), get_named_colour ("panel_back_clr"));
}

} // namespace
} // namespace vlmk
