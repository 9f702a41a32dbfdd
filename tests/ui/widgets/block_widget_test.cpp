// Block widgets over real chains: the layout comes from a script, the
// controls bind to the block's parameters, the label drops the instance
// number, the line shows the overload of a playing copy within one tick, and
// the module menu saves, resets, removes, exchanges and loads modules.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "../../blocks/block_rig.h"
#include "blocks/block_registry.h"
#include "blocks/gain_block.h"
#include "blocks/juno_chorus_block.h"
#include "blocks/midi_arp_block.h"
#include "blocks/mm_filter_block.h"
#include "blocks/mod_sys_blocks.h"
#include "blocks/note_mod_block.h"
#include "blocks/ott_block.h"
#include "blocks/reso_block.h"
#include "blocks/time_fx_blocks.h"
#include "blocks/wave_gen_block.h"
#include "../../dsp/resonator/test_wav.h"
#include "allocation_guard.h"
#include "core/audio_thread.h"
#include "core/user_folders.h"
#include "core/user_message.h"
#include "display_lock.h"
#include "fake_name_prompt.h"
#include "fake_ui_services.h"
#include "params/plugin_param.h"
#include "presets/block_preset_set.h"
#include "pump_messages.h"
#include "temp_data_roots.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/layout_reader.h"
#include "ui/framework/look_and_feel.h"
#include "ui/framework/menu_text.h"
#include "ui/framework/ui_rig.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/block_displays.h"
#include "ui/widgets/block_widget.h"
#include "ui/widgets/curve_map.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/rate_labels.h"
#include "strip_rig.h"
#include "ui/widgets/syncers.h"
#include "x_errors.h"

namespace vlmk {
namespace {

// Drives block widgets from module tree to screen text: a factory looks up the block a tree names,
// picks a layout from this script and lets the block add and bind its own controls, which the
// tests then read back by id through the widget's kit. State reaches a widget in two ways, by
// timerCallback, which the tests call by hand, and by messages, which they pump; emitted mouse
// signals stand for clicks. Menus and name questions go to fakes that record them and run the
// choice when a test picks it. Bare, Greys and Sliders are layouts that tests put in place of a
// block's own through widget_overrides.
const char* const script = "NL=GenericBlockWidget_3\r\n"
                           "    HL=head\r\n"
                           "        TextButton=is_on\r\n"
                           "        TextButton=burger\r\n"
                           "        Label=block_name\r\n"
                           "    Label=line frame_clr=\"block_name\"\r\n"
                           "    VL=controls\r\n"
                           "        TextButton=p_0\r\n"
                           "        TextButton=p_1\r\n"
                           "        TextButton=p_2\r\n"
                           "        TextButton=s_0\r\n"
                           "        TextButton=s_1\r\n"
                           "        TextButton=s_2\r\n"
                           "NL=GenericBlockWidget_0\r\n"
                           "    Label=block_name frame_clr=\"block_acc\"\r\n"
                           "NL=Bare\r\n"
                           "    Label=block_name\r\n"
                           "NL=Greys\r\n"
                           "    Label=block_name\r\n"
                           "    Label=p_1\r\n"
                           "    Label=p_2\r\n"
                           "    Label=p_3\r\n"
                           "    Label=s_2\r\n"
                           "    Label=low_lo\r\n"
                           "    Label=high_lo\r\n"
                           "NL=ModSysBlock2\r\n"
                           "    Label=block_name\r\n"
                           "    Slider=p_0\r\n"
                           "    Slider=p_1\r\n"
                           "NL=Juno60ChorusWidget\r\n"
                           "    Label=block_name\r\n"
                           "    Label=led1\r\n"
                           "    Label=led2\r\n"
                           "    Label=led3\r\n"
                           "    TextButton=btn_1\r\n"
                           "    TextButton=btn_2\r\n"
                           "    TextButton=btn_3\r\n"
                           "    Label=lab_1\r\n"
                           "    Label=lab_2\r\n"
                           "    Label=lab_3\r\n"
                           "    TextButton=s_0\r\n"
                           "NL=ModVisBlock\r\n"
                           "    Label=block_name\r\n"
                           "    Visu\r\n"
                           "NL=LoopholeWidget\r\n"
                           "    Label=block_name\r\n"
                           "    matrix\r\n"
                           "NL=Sliders\r\n"
                           "    Label=block_name\r\n"
                           "    Slider=p_0\r\n"
                           "    Slider=p_1\r\n"
                           "    Slider=p_2\r\n"
                           "    Slider=p_3\r\n"
                           "    Slider=p_4\r\n"
                           "    Slider=p_5\r\n"
                           "NL=MidiArpWidget\r\n"
                           "    Label=block_name\r\n"
                           "    Label=bpm\r\n"
                           "    Label=bpm_value\r\n"
                           "    Label=rate_label\r\n"
                           "    Slider=p_0\r\n"
                           "    Slider=p_1\r\n"
                           "    Slider=p_2\r\n"
                           "    Slider=p_3\r\n"
                           "    Slider=p_4\r\n"
                           "    Slider=p_5\r\n"
                           "    TextButton=s_0\r\n"
                           "    TextButton=s_1\r\n"
                           "NL=DelayFxBlockWidget\r\n"
                           "    Label=block_name\r\n"
                           "    Label=bpm\r\n"
                           "    Label=bpm_value\r\n"
                           "    Label=rate_label\r\n"
                           "    Slider=p_0\r\n"
                           "    Slider=p_1\r\n"
                           "    Slider=p_2\r\n"
                           "    Slider=p_3\r\n"
                           "    Slider=p_4\r\n"
                           "    TextButton=s_0\r\n"
                           "    TextButton=s_1\r\n"
                           "    TextButton=s_2\r\n"
                           "NL=ResoBlockWid\r\n"
                           "    Label=block_name\r\n"
                           "    Slider=p_0\r\n"
                           "    Slider=p_1\r\n"
                           "    Slider=p_2\r\n"
                           "    Slider=p_3\r\n"
                           "    Slider=p_4\r\n"
                           "    VFDL=drop_lo\r\n"
                           "        prev\r\n"
                           "        Label=src_label\r\n"
                           "        next\r\n"
                           "NL=RndTrigBlock\r\n"
                           "    Label=block_name\r\n"
                           "    Label=led\r\n";

class BlockWidgetTest : public ::testing::Test
{
protected:
    BlockWidgetTest()
    {
        register_basic_widget_kinds();
        register_button_kinds();
        // The tests cast what the script's Slider lines produce to LabeledSlider, so this maker
        // has to be set before a layout is built.
        set_builtin_widget_maker ("Slider", [] (PluginUi* e) { return new LabeledSlider (e, true); });
        editor.layout_reader = std::make_unique<LayoutReader> (&editor, script);
        editor.services.menus = &menus;
        editor.services.name_prompt = &prompt;
        rig.set01 ("fx1_on", 1.0f);
        chain->set_sample_rate (48000.0);
    }

    // Puts the module of that block into the strip (the chain follows).
    juce::ValueTree add (const juce::String& iid)
    {
        // The key comes from the chain's own block, so the strip's tree and the chain agree on the
        // ids. An unknown id fails the test and gives an invalid tree instead of a null access.
        auto b = chain->find_block (iid);
        EXPECT_NE (b, nullptr) << iid;
        return b != nullptr ? strip.add_module (b->get_key()) : juce::ValueTree();
    }

    juce::StringArray strip_ids() const
    {
        // Read from the strip's tree and not from the chain. Tests that care whether the chain
        // followed ask active_block_index as well.
        juce::StringArray ids;
        for (const auto& module : strip.get_tree())
            ids.add (BlockKey::from_tree (module).instance_id);
        return ids;
    }

    // The last menu shown, one text per item: "-" a separator, "#" a header,
    // "[...]" a sub-menu, "*" ticked, "~" disabled, "|" a column break after.
    static juce::StringArray describe (const std::vector<MenuPresenter::Item>& items)
    {
        juce::StringArray texts;
        for (const auto& i : items)
        {
            // The order of these checks matters: a sub-menu or a header may have the id 0 too, so
            // the separator is what is left with id 0. The marks are then put in front one after
            // the other, so a ticked and disabled item would read "~*NAME".
            juce::String t = ! i.sub_items.empty() ? "[" + i.text + "]"
                             : i.header            ? "#" + i.text
                             : i.id == 0           ? juce::String ("-")
                                                   : i.text;
            if (i.ticked)
                t = "*" + t;
            if (! i.enabled)
                t = "~" + t;
            if (i.column_break)
                t << "|";
            texts.add (t);
        }
        return texts;
    }
    // Gives an empty array when no menu was shown, so a case that expects no items can compare
    // against an empty list.
    juce::StringArray shown_menu() const { return menus.shown.empty() ? juce::StringArray() : describe (menus.shown.back()); }

    // Opens the widget's module menu and picks the item of that text.
    bool pick (BlockWidget& w, const juce::String& text)
    {
        // The menu is opened anew for each pick, because the ids belong to the menu shown last. A
        // text that is not in it gives false and runs nothing.
        w.show_module_menu();
        const auto* item = menus.find (text);
        return item != nullptr && menus.pick (item->id);
    }

    std::unique_ptr<BlockWidget> make (const juce::String& iid)
    {
        // Blocks are found by chain, and the factory has to belong to the same chain or it would
        // not find the block. Ids that start with "Saturate" are looked up in the filter chain,
        // others in the effects chain. Tests with oscillator, expression or MIDI blocks build
        // their own factory.
        const bool filter = iid.startsWith ("Saturate");
        auto b = (filter ? filters : chain)->find_block (iid);
        EXPECT_NE (b, nullptr) << iid;
        if (b == nullptr)
            return {};
        return std::unique_ptr<BlockWidget> ((filter ? filter_factory : factory)->make_block_widget (&editor, b->make_tree()));
    }

    std::shared_ptr<PluginParam> bound (BlockWidget& w, const juce::String& id)
    {
        // Null means either that the control cannot be synced or that nothing is bound to it.
        // Tests of a control that must be bound therefore compare with the block's parameter and
        // not just with null.
        auto* s = as_syncable (w.kit.find (id));
        return s != nullptr ? s->get_synced_param() : nullptr;
    }

    void run (float level, int samples)
    {
        const AudioThread::Scope audio;
        // Rounds up to whole blocks of 32: 64 samples are two passes, 20000 are 625. The buffer is
        // filled again for each pass, since the chain works in that same buffer and would
        // otherwise get its own output back as input.
        for (int done = 0; done < samples; done += 32)
        {
            for (int i = 0; i < 32; ++i)
                buffer.left[i] = buffer.right[i] = level;
            chain->process (buffer, 32, 1.0f);
        }
    }

    test::EditorRig editor_rig;
    test::TestEditor editor { editor_rig };
    test::FakeMenuPresenter menus;
    test::FakeNamePrompt prompt;
    test::BlockRig rig;
    BlockStripState strip { "fx1", rig.lock, &rig.undo, nullptr };
    test::StripForwarder forward { strip };
    std::shared_ptr<BlockChain> chain = test::block_defs().get_fx_def()->make_chain (&strip, nullptr, &rig);
    std::shared_ptr<BlockWidgetFactory> factory = std::make_shared<BlockWidgetFactory> (chain, &rig.undo);
    BlockStripState filter_strip { "fil", rig.lock, &rig.undo, nullptr };
    // This chain belongs to a voice, while the effects chain above is made with no voice. Both are
    // declared after the rig and the strips they point to, and so are destroyed before them.
    std::shared_ptr<BlockChain> filters =
        test::block_defs().get_filter_def()->make_chain (&filter_strip, &rig.voices[1], &rig);
    std::shared_ptr<BlockWidgetFactory> filter_factory = std::make_shared<BlockWidgetFactory> (filters, &rig.undo);
    StereoBuffer buffer { 32 };
};

TEST_F (BlockWidgetTest, LayoutNames)
{
    auto saturate = filters->find_block ("Saturate_1");
    auto gain = chain->find_block ("GainBlock_1");
    ASSERT_NE (saturate, nullptr);
    ASSERT_NE (gain, nullptr);
    // A block may name a layout of its own, as the saturator does, and otherwise gets a generic
    // one with a number at its end: 3 for the gain here, 0 for the block without parameters
    // further down.
    EXPECT_EQ (factory->get_widget_name (*saturate), "SaturatorBlock");
    EXPECT_EQ (factory->get_widget_name (*gain), "GenericBlockWidget_3");
    // Overrides are keyed by type id and belong to one factory. The filter factory still answers
    // with the block's own layout, and other types of this factory are not touched.
    factory->widget_overrides["Saturate"] = "Bare";
    EXPECT_EQ (factory->get_widget_name (*saturate), "Bare");
    EXPECT_EQ (filter_factory->get_widget_name (*saturate), "SaturatorBlock");
    EXPECT_EQ (factory->get_widget_name (*gain), "GenericBlockWidget_3");

    class Plain : public VoiceBlock
    {
    public:
        Plain() : VoiceBlock ("fx1_Plain_1", "Plain_1", "Plain", 0) {}
    } plain;
    EXPECT_EQ (factory->get_widget_name (plain), "GenericBlockWidget_0");
}

TEST_F (BlockWidgetTest, ThreeGenericAndOneSwitchParameter)
{
    // The layout put in place offers three p_ and three s_ controls, but the block has three
    // generic parameters and one specific one. This leaves s_1 and s_2 over, and they must be
    // hidden and unbound instead of showing a dead control.
    filter_factory->widget_overrides["Saturate"] = "GenericBlockWidget_3";
    auto b = filters->find_block ("Saturate_1");
    ASSERT_NE (b, nullptr);
    ASSERT_EQ (b->get_generic_count(), 3);
    ASSERT_EQ (b->get_specific_count(), 1);
    auto w = make ("Saturate_1");
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->kit.get_name(), "GenericBlockWidget_3");

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_NE (b->get_param_ptr (i), nullptr);
        EXPECT_EQ (bound (*w, "p_" + juce::String (i)), b->get_param_ptr (i));
    }
    ASSERT_NE (b->get_param_ptr (3), nullptr);
    // The flat parameter index runs through the generic parameters first: 0 to 2 are p_0 to p_2,
    // and index 3 is the first specific one, s_0.
    EXPECT_EQ (bound (*w, "s_0"), b->get_param_ptr (3));
    EXPECT_TRUE (w->kit.find ("s_0")->isVisible());
    for (const char* hidden : { "s_1", "s_2" })
    {
        SCOPED_TRACE (hidden);
        EXPECT_FALSE (w->kit.find (hidden)->isVisible());
        EXPECT_EQ (bound (*w, hidden), nullptr);
    }
    // A block need not have a switch. Where it has none, the layout's power button is hidden, the
    // same way as other controls left over.
    if (b->on_param != nullptr)
    {
        EXPECT_EQ (bound (*w, "is_on"), b->on_param);
    }
    else
    {
        EXPECT_FALSE (w->kit.find ("is_on")->isVisible());
    }
}

TEST_F (BlockWidgetTest, LabelDropsTheInstanceNumberAndMovability)
{
    struct Case
    {
        const char* iid;
        bool movable;
    };
    for (const auto& c : { Case { "GainBlock_1", true }, Case { "GainBlock_2", true } })
    {
        SCOPED_TRACE (c.iid);
        auto b = chain->find_block (c.iid);
        ASSERT_NE (b, nullptr);
        auto w = make (c.iid);
        ASSERT_NE (w, nullptr);
        auto* label = w->kit.get_text_label ("block_name");
        ASSERT_NE (label, nullptr);
        // Both instances are compared with the block's short name, so GainBlock_1 and GainBlock_2
        // must not differ by their numbers here.
        EXPECT_EQ (label->getText(), b->upper_short_name());
        EXPECT_EQ (w->allows_strip_drag(), c.movable);
        EXPECT_EQ (label->tooltip, b->description);
    }
}

TEST_F (BlockWidgetTest, GroupDecidesMovabilityAndAccent)
{
    struct Case
    {
        const char* iid;
        int order;
        bool movable;
        const char* accent;
    };
    // The orders sit on both sides of each border: below 0 is the left group, 0 to 999 the middle,
    // 1000 and up the right. Blocks of the outer groups are fixed in the strip, so their widgets
    // refuse to be dragged.
    const Case cases[] = {
        { "Left_1", -1, false, "block_left_acc" },
        { "First_1", 0, true, "block_acc" },
        { "Last_1", 999, true, "block_acc" },
        { "Right_1", 1000, false, "block_right_acc" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.iid);
        chain->add_block (std::make_shared<test::OrderedBlock> (c.iid, c.order), c.iid);
        auto w = make (c.iid);
        ASSERT_NE (w, nullptr);
        EXPECT_EQ (w->allows_strip_drag(), c.movable);
        auto* label = w->kit.get_text_label ("block_name");
        ASSERT_NE (label, nullptr);
        // The script gives this frame the colour "block_acc", so the names for the left and right
        // groups show that the widget replaced it after the layout was read.
        EXPECT_EQ (label->frame_clr.name, c.accent);
        // Either form passes: a layout that has no power button, or one whose button was hidden.
        EXPECT_FALSE (w->kit.find ("is_on") != nullptr && w->kit.find ("is_on")->isVisible());
    }
}

TEST_F (BlockWidgetTest, GreyedOutWhileSwitchedOff)
{
    auto gain = chain->find_block ("GainBlock_1");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (gain->on_param, nullptr);
    auto w = make ("GainBlock_1");
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (bound (*w, "is_on"), gain->on_param);
    // The border value counts as off: 0.5 greys the widget out and 0.51 does not. Going from 0 to
    // 1 and back to 0.5 also shows that the grey state is set and cleared by the tick.
    for (const float v : { 0.0f, 1.0f, 0.5f, 0.51f })
    {
        SCOPED_TRACE (v);
        gain->on_param->set_value01 (v);
        w->timerCallback();
        EXPECT_EQ (w->is_grayed_out(), v <= 0.5f);
    }
}

TEST_F (BlockWidgetTest, MissingModuleGivesNoWidget)
{
    EXPECT_EQ (factory->make_block_widget (&editor, BlockKey::make_tree ({ "Nope_1", "Nope", "NOPE", "Nope", 1 })),
               nullptr);
}

TEST_F (BlockWidgetTest, LineShowsOverloadWithinOneTick)
{
    chain->insert_block ("GainBlock_1", 0);
    auto gain = chain->find_block ("GainBlock_1");
    ASSERT_NE (gain, nullptr);
    // With this gain the level 0.01 stays below the overload mark and 0.5 goes above it, so the
    // steps below need to change the level alone.
    gain->get_param (GainBlock::gain)->set_value (20.0f);
    auto w = make ("GainBlock_1");
    ASSERT_NE (w, nullptr);
    ASSERT_NE (w->line, nullptr);
    EXPECT_EQ (w->line->frame_clr.name, "block_name");

    run (0.01f, 20000);
    w->timerCallback();
    EXPECT_FALSE (w->clip_shown);
    EXPECT_EQ (w->line->frame_clr.name, "block_name");

    // Two blocks of loud signal and a single tick must be enough to turn the line; no further tick
    // is allowed for it.
    run (0.5f, 64);
    w->timerCallback();
    EXPECT_TRUE (w->clip_shown);
    EXPECT_EQ (w->line->frame_clr.name, "block_clip_clr");

    // The quiet stretch is one overload window plus two blocks, so that the loud samples lie
    // further back than the window when the widget asks again.
    run (0.01f, (int) VoiceBlock::overload_window + 64);
    w->timerCallback();
    EXPECT_FALSE (w->clip_shown);
    EXPECT_EQ (w->line->frame_clr.name, "block_name");
}

TEST_F (BlockWidgetTest, WidgetOutlivingItsBlockStaysQuiet)
{
    auto w = make ("GainBlock_1");
    ASSERT_NE (w, nullptr);
    // Takes the block away from under a living widget. Its queries must then answer as for a quiet
    // block, and the factory must give no widget instead of reaching into the chain that went.
    chain.reset();
    EXPECT_FALSE (w->is_clipping());
    w->timerCallback();
    EXPECT_EQ (factory->make_block_widget (&editor, juce::ValueTree ("BLOCK")), nullptr);
}

//==============================================================================
// Module menu.

TEST_F (BlockWidgetTest, ModuleMenuItemsFollowTheBlocksGroupAndPresets)
{
    // MIDI blocks need a strip of their own here, because the strip shapes the menu: these modules
    // can be saved and reset but are offered neither removal nor exchange.
    BlockStripState midi_strip { "midi", rig.lock, &rig.undo, nullptr };
    test::StripForwarder midi_forward { midi_strip };
    auto midi_chain = test::block_defs().get_midi_def()->make_chain (&midi_strip, nullptr, &rig);
    auto midi_factory = std::make_shared<BlockWidgetFactory> (midi_chain, &rig.undo);
    auto midi_block = midi_chain->all_blocks().getFirst();
    ASSERT_TRUE (midi_block->instance_id.startsWith ("Midi"));
    // The block has to be in the strip's tree. For a block that is not, the menu leaves out
    // saving, resetting and removing, as the GainBlock_2 cases show.
    midi_strip.add_module (midi_block->get_key());

    chain->add_block (std::make_shared<test::OrderedBlock> ("Left_1", -1), "LEFT");
    chain->add_block (std::make_shared<test::OrderedBlock> ("Right_1", 1000), "RIGHT");
    for (const char* iid : { "GainBlock_1", "Left_1", "Right_1" })
        add (iid);

    const juce::String save = BlockWidget::save_item_text;
    struct Case
    {
        const char* iid;
        bool with_preset;
        juce::StringArray items;
    };
    // Outer blocks may be removed but not exchanged. The separator in front of the presets needs
    // something above it, so GainBlock_2 with a preset shows the preset alone. WIDE is ticked
    // because it was made from the values the block still has.
    const Case cases[] = {
        { "GainBlock_1", false, { save, "-", "RESET TO DEFAULTS", "REMOVE MODULE", "[EXCHANGE MODULE]" } },
        { "GainBlock_1", true, { save, "-", "RESET TO DEFAULTS", "REMOVE MODULE", "[EXCHANGE MODULE]", "-", "*WIDE" } },
        { "Left_1", false, { save, "-", "RESET TO DEFAULTS", "REMOVE MODULE" } },
        { "Right_1", false, { save, "-", "RESET TO DEFAULTS", "REMOVE MODULE" } },
        { "GainBlock_2", false, {} },   // not in the strip
        { "GainBlock_2", true, { "*WIDE" } },
        { "Midi", false, { save, "-", "RESET TO DEFAULTS" } },
        { "Midi", true, { save, "-", "RESET TO DEFAULTS", "-", "*WIDE" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.iid) + (c.with_preset ? " with preset" : ""));
        const bool midi = juce::String (c.iid) == "Midi";
        auto b = midi ? midi_block : chain->find_block (c.iid);
        ASSERT_NE (b, nullptr);
        BlockPresetSet presets (b->type_id);
        // Preset files are kept per type, so GainBlock_1 and GainBlock_2 read the same one. Each
        // case rewrites the file, even when it has no preset, or it would see what the case before
        // left there.
        presets.user_presets.clear();
        if (c.with_preset)
            presets.user_presets.set ("WIDE", block_preset_to_var (b->create_block_preset ("WIDE")));
        presets.save_user_file();

        std::unique_ptr<BlockWidget> w ((midi ? midi_factory : factory)->make_block_widget (&editor, b->make_tree()));
        ASSERT_NE (w, nullptr);
        menus.shown.clear();
        w->show_module_menu();
        EXPECT_EQ (shown_menu(), c.items);
        // An empty menu and no menu both compare equal to an empty list above. This tells them
        // apart: with no items, no menu may be opened at all.
        if (c.items.isEmpty())
        {
            EXPECT_TRUE (menus.shown.empty());
        }
    }
    const auto removed = BlockPresetSet (midi_block->type_id).user_file().deleteFile();
    EXPECT_TRUE (removed);
}

TEST_F (BlockWidgetTest, HeaderOpensTheModuleMenu)
{
    add ("GainBlock_1");
    auto w = make ("GainBlock_1");
    ASSERT_NE (w, nullptr);
    // Two ways lead to the same menu, the left button on the burger and the right button on the
    // name, and each click must open it once.
    w->kit.get_layoutable ("burger")->observer._on_mouse_down.emit();
    EXPECT_EQ (menus.shown.size(), 1u);
    w->kit.get_layoutable ("block_name")->observer._on_right_mouse_down.emit();
    EXPECT_EQ (menus.shown.size(), 2u);
    EXPECT_EQ (shown_menu()[0], BlockWidget::save_item_text);
    ASSERT_EQ (menus.placements.size(), 2u);
    EXPECT_EQ (menus.placements.back().target, nullptr) << "at the mouse";
    EXPECT_EQ (menus.placements.back().owner, &editor);
    EXPECT_EQ (menus.placements.back().min_columns, 1);
    EXPECT_EQ (menus.placements.back().item_height, editor.getHeight() / 30);

    // Without power button and burger: both are logged, the menu stays on
    // the name.
    factory->widget_overrides["GainBlock"] = "Bare";
    auto bare = make ("GainBlock_1");
    ASSERT_NE (bare, nullptr);
    const auto label = chain->find_block ("GainBlock_1")->display_label();
    EXPECT_EQ (editor_rig.logs.count ("Found a block widget w/o burger " + label), 1);
    // The count is exact: making this one widget looks for the power button twice, and each failed
    // lookup is logged. Another lookup of is_on while the widget is made would change the number.
    EXPECT_EQ (editor_rig.logs.count ("uikit is_on failed"), 2);
    bare->kit.get_layoutable ("block_name")->observer._on_right_mouse_down.emit();
    EXPECT_EQ (menus.shown.size(), 3u);
}

TEST_F (BlockWidgetTest, ExchangeMenuOfTheRealChainBreaksBeforeTheLastSection)
{
    add ("GainBlock_1");
    auto w = make ("GainBlock_1");
    ASSERT_NE (w, nullptr);
    w->show_module_menu();
    const auto* exchange = menus.find ("EXCHANGE MODULE");
    ASSERT_NE (exchange, nullptr);
    const auto items = describe (exchange->sub_items);
    // REVERBS 2 + 3, DELAYS 2 + 3, MOD FX 2 + 4: past 12 lines before OTHER.
    ASSERT_EQ (items.size(), 4 + 3 * 3 + 5);
    EXPECT_EQ (items[0], "#REVERBS");
    EXPECT_EQ (items[4], "#DELAYS");
    EXPECT_EQ (items[8], "#MOD FX");
    // A header counts as two lines: 5 after the reverbs, 10 after the delays, 16 after the
    // modulation effects. The last is the first section end past 12, so the break sits on item 12,
    // the last entry before the OTHER header.
    EXPECT_TRUE (items[12].endsWith ("|")) << items[12];
    EXPECT_EQ (items[13], "#OTHER");
    // GAIN is listed by its free second instance.
    const auto gain_name = chain->find_block ("GainBlock_2")->display_name;
    EXPECT_EQ (items[14], gain_name);
}

TEST_F (BlockWidgetTest, TypeMenuListsEachTypeOnceAndBreaksColumns)
{
    BlockStripState own_strip { "fx1", rig.lock, &rig.undo, nullptr };
    // Made without a block definition, so the chain holds just the blocks added below and the
    // expected list can be complete.
    auto own = std::make_shared<BlockChain> (&own_strip, nullptr);
    // Seven sections of two types; section "-" is a plain separator; B has
    // its first instance in use, N both.
    const char* rows[][2] = { { "A_1", "S1" }, { "B_1", "S1" }, { "B_2", "S1" }, { "C_1", "S2" }, { "D_1", "S2" },
                              { "E_1", "S3" }, { "F_1", "S3" }, { "G_1", "-" }, { "H_1", "-" }, { "I_1", "S5" },
                              { "J_1", "S5" }, { "K_1", "S6" }, { "L_1", "S6" }, { "M_1", "S7" }, { "N_1", "S7" },
                              { "N_2", "S7" } };
    for (const auto& row : rows)
        own->add_block (std::make_shared<test::OrderedBlock> (row[0], 0), row[1]);
    // With B_1 in use, B is offered through B_2. With both instances of N in use there is nothing
    // left to insert, so the type stays listed but disabled.
    for (const char* busy : { "B_1", "N_1", "N_2" })
        own->find_block (busy)->in_use = true;

    auto own_factory = std::make_shared<BlockWidgetFactory> (own, &rig.undo);
    MenuBuilder menu;
    juce::StringArray chosen;
    build_module_menu (*own_factory, menu, [&] (const BlockKey& key, std::shared_ptr<VoiceBlock> b)
    {
        chosen.add (key.instance_id + "/" + b->instance_id);
    });
    // Three sections with a header and two types each come to 4 + 4 + 4 = 12 lines, which is not
    // yet past the limit. The separator section passes it, so the break comes after H, and the
    // count starts again: the last three sections reach 12 and need no break.
    const juce::StringArray expected { "#S1", "A", "B", "#S2", "C", "D", "#S3", "E", "F", "-", "G", "H|",
                                       "#S5", "I", "J", "#S6", "K", "L", "#S7", "M", "~N" };
    const auto items = menu.get_items();
    EXPECT_EQ (describe (items), expected);

    for (const auto& item : items)
        if (item.text == "B" || item.text == "N")
            menu.pick (item.id);
    // Picking the disabled N must not reach the callback. For B the key and the block handed over
    // name the same free instance.
    EXPECT_EQ (chosen, juce::StringArray ({ "B_2/B_2" }));
}

TEST_F (BlockWidgetTest, ResetAndExchangeAreOneUndoStepEach)
{
    add ("ReverbFx_1");
    add ("GainBlock_1");
    auto gain = chain->find_block ("GainBlock_1");
    auto gain_param = gain->get_param_ptr (GainBlock::gain);
    // The edit gets a named step of its own. The last check of this test relies on it: once the
    // exchange is undone, "Gain" must be the newest step again.
    rig.undo.begin_transaction ("Gain");
    gain_param->set_value (-12.0f);
    rig.undo.end_transaction();
    // Lets messages that the edit left behind arrive now, so they do not end up in the step of the
    // reset that follows.
    test::pump_for (300);
    const float default_value = gain_param->get_float_value().get_default_value();
    auto w = make ("GainBlock_1");
    ASSERT_NE (w, nullptr);

    ASSERT_TRUE (pick (*w, "RESET TO DEFAULTS"));
    EXPECT_NEAR (gain_param->get_value(), default_value, 1e-3);
    // The step's name is waited for, as it shows up after messages have run and not when the pick
    // returns.
    ASSERT_TRUE (test::pump_messages ([&] { return rig.undo.getUndoDescription() == "Reset module fx1_GainBlock_1 GainBlock_1"; }));
    rig.undo.undo();
    ASSERT_TRUE (test::pump_messages ([&] { return std::abs (gain_param->get_value() + 12.0f) < 1e-3f; }));

    const auto before = strip_ids();
    ASSERT_EQ (before, juce::StringArray ({ "ReverbFx_1", "GainBlock_1" }));
    w->show_module_menu();
    const auto* exchange = menus.find ("EXCHANGE MODULE");
    ASSERT_NE (exchange, nullptr);
    const auto shimmer_name = chain->find_block ("ShimmerFx_1")->display_name;
    // The replacement is an item inside the exchange sub-menu; the fake finds and picks it by the
    // same calls as a top-level item.
    const auto* shimmer = menus.find (shimmer_name);
    ASSERT_NE (shimmer, nullptr);
    ASSERT_TRUE (menus.pick (shimmer->id));
    EXPECT_EQ (strip_ids(), juce::StringArray ({ "ReverbFx_1", "ShimmerFx_1" }));
    EXPECT_EQ (rig.undo.getUndoDescription(), "Exchange module ");
    // The new module takes the old one's place, index 1, instead of going to the end, and the
    // chain's active list has to match the strip's tree.
    EXPECT_EQ (chain->active_block_index ("ShimmerFx_1"), 1);
    EXPECT_EQ (chain->active_block_index ("GainBlock_1"), -1);

    // A single undo has to bring back the old module and take out the new one. Two steps would
    // leave the strip half exchanged after this call.
    rig.undo.undo();
    EXPECT_EQ (strip_ids(), before);
    EXPECT_EQ (chain->active_block_index ("GainBlock_1"), 1);
    EXPECT_EQ (chain->active_block_index ("ShimmerFx_1"), -1);
    EXPECT_EQ (rig.undo.getUndoDescription(), "Gain");
}

TEST_F (BlockWidgetTest, FailedExchangeIsRolledBackAndReported)
{
    UserMessage messages;
    editor.services.user_message = &messages;
    add ("GainBlock_1");
    auto w = make ("GainBlock_1");
    ASSERT_NE (w, nullptr);
    w->show_module_menu();
    const auto* shimmer = menus.find (chain->find_block ("ShimmerFx_1")->display_name);
    ASSERT_NE (shimmer, nullptr);
    const int shimmer_id = shimmer->id;
    // The chosen type joins the strip before the choice arrives.
    add ("ShimmerFx_1");
    // Closes the step that holds the two added modules, so that rolling back the failed exchange
    // cannot take them along.
    rig.undo.beginNewTransaction ("Before");
    const auto before = strip_ids();
    const auto undo_steps = rig.undo.getUndoDescriptions().size();

    juce::Array<UserMessage::Msg> shown;
    Receiver listener;
    messages._on_message.connect (&listener, [&] (UserMessage::Msg m) { shown.add (m); });
    ASSERT_TRUE (menus.pick (shimmer_id));
    // The strip already holds ShimmerFx_1, so the exchange cannot put it in a second time. The
    // gain block must still be at its old place, in the tree as well as in the chain.
    EXPECT_EQ (strip_ids(), before);
    EXPECT_EQ (chain->active_block_index ("GainBlock_1"), before.indexOf ("GainBlock_1"));
    EXPECT_EQ (rig.undo.getUndoDescriptions().size(), undo_steps);
    // The rolled back exchange must not come back through redo either, and the number of undo
    // steps stays as it was.
    EXPECT_FALSE (rig.undo.canRedo());
    // The report to the user arrives through the message loop, so it is waited for, unlike the
    // state of the strip, which is checked right after the pick.
    ASSERT_TRUE (test::pump_messages ([&] { return ! shown.isEmpty(); }));
    EXPECT_TRUE (shown.getFirst().is_error);
    EXPECT_TRUE (shown.getFirst().text.contains ("exchange")) << shown.getFirst().text;
}

TEST_F (BlockWidgetTest, RemoveTakesTheBlocksOwnModule)
{
    add ("ReverbFx_1");
    add ("GainBlock_1");
    add ("GainBlock_2");
    // Two modules of one type are in the strip and the widget belongs to the second. Removing by
    // type or by the first match would take GainBlock_1 instead.
    auto w = make ("GainBlock_2");
    ASSERT_NE (w, nullptr);
    ASSERT_TRUE (pick (*w, "REMOVE MODULE"));
    EXPECT_EQ (strip_ids(), juce::StringArray ({ "ReverbFx_1", "GainBlock_1" }));
    EXPECT_EQ (rig.undo.getUndoDescription(), "Remove Module GainBlock_2 from fx1");
}

TEST_F (BlockWidgetTest, PresetNamesShowLookAlikesAndLoadByTheirName)
{
    add ("GainBlock_1");
    auto gain = chain->find_block ("GainBlock_1");
    auto gain_param = gain->get_param_ptr (GainBlock::gain);
    gain_param->set_value (-6.0f);
    BlockPresetSet presets (gain->type_id);
    presets.user_presets.clear();
    // The preset stores -6, and the value is then moved to 0 so that the preset does not match the
    // block and is shown without a tick.
    ASSERT_TRUE (presets.add_user_preset (gain->create_block_preset ("A$%")));
    gain_param->set_value (0.0f);

    auto w = make ("GainBlock_1");
    ASSERT_NE (w, nullptr);
    w->show_module_menu();
    // A copy of the list, because the reference taken from it is used on while the menu fake goes
    // through its own lists.
    const auto items = menus.shown.back();
    const auto& shown = items.back();
    EXPECT_EQ (shown.text, menu_look_alike_text ("A$%"));
    EXPECT_FALSE (shown.ticked);
    const auto markers = LookAndFeel::parse_item_markers (shown.text);
    // The characters in this name would otherwise read as markers of an item. The look-alike text
    // must pass through the parser unchanged, with no tick box.
    EXPECT_EQ (markers.text, shown.text);
    EXPECT_FALSE (markers.has_tick_box);
    EXPECT_TRUE (markers.is_on);
    // The menu shows the look-alike text but has to load by the stored name, "A$%". A lookup by
    // the shown text would find no preset and leave the gain at 0.
    ASSERT_TRUE (menus.pick (shown.id));
    EXPECT_NEAR (gain_param->get_value(), -6.0f, 1e-3);

    w->show_module_menu();
    EXPECT_TRUE (menus.shown.back().back().ticked);
    EXPECT_TRUE (presets.user_file().deleteFile());
}

// Where both data roots are one folder, the one preset file is the user's:
// its presets are listed once, not a second time (ticked) as factory ones.
TEST_F (BlockWidgetTest, ModulePresetsShowOnceWhereBothRootsAreOneFolder)
{
    // Has to stand before the preset set is made and live to the end of the test, since the preset
    // set and the widget both work out their file paths from the data roots.
    const test::OneDataRoot one_root;
    add ("GainBlock_1");
    auto gain = chain->find_block ("GainBlock_1");
    BlockPresetSet presets (gain->type_id);
    ASSERT_EQ (presets.user_file(), presets.factory_file());
    presets.user_presets.clear();
    auto gain_param = gain->get_param_ptr (GainBlock::gain);
    gain_param->set_value (-6.0f);
    ASSERT_TRUE (presets.add_user_preset (gain->create_block_preset ("MINE")));
    gain_param->set_value (0.0f);

    auto w = make ("GainBlock_1");
    ASSERT_NE (w, nullptr);
    w->show_module_menu();
    auto texts = shown_menu();
    const int shown = texts.size();
    texts.removeString ("MINE");
    // Removing the exact text "MINE" and comparing sizes gives the number of such entries. It is
    // unticked because the gain was moved from the stored -6 to 0.
    EXPECT_EQ (shown - texts.size(), 1) << shown_menu().joinIntoString (" | ");
    EXPECT_EQ (shown_menu()[shown - 1], "MINE") << "listed last, as the user's";
    EXPECT_TRUE (presets.user_file().deleteFile());
}

TEST_F (BlockWidgetTest, SaveAsAsksForTheNameAndBeforeReplacing)
{
    UserMessage messages;
    editor.services.user_message = &messages;
    add ("GainBlock_1");
    auto gain = chain->find_block ("GainBlock_1");
    auto gain_param = gain->get_param_ptr (GainBlock::gain);
    BlockPresetSet presets (gain->type_id);
    presets.user_presets.clear();
    presets.save_user_file();
    auto w = make ("GainBlock_1");
    ASSERT_NE (w, nullptr);
    auto stored_gain = [&] (const juce::String& name)
    {
        // Reads the file again for each question, so the answer is what the widget wrote to disk
        // and not what this set had in memory. A missing preset gives 1000, far from the gains
        // used here, so the comparison fails instead of dereferencing null.
        presets.reload();
        const auto* v = presets.user_presets.getVarPointer (juce::Identifier (name));
        return v != nullptr ? (double) block_preset_from_var (*v).parameters["Gain"] : 1000.0;
    };

    gain_param->set_value (-3.0f);
    ASSERT_TRUE (pick (*w, BlockWidget::save_item_text));
    ASSERT_EQ (prompt.asked.size(), 1u);
    EXPECT_EQ (prompt.asked[0].title, gain->upper_short_name());
    EXPECT_EQ (prompt.asked[0].message, "ENTER THE NAME OF THE PRESET:");
    EXPECT_EQ (prompt.asked[0].proposed_name, presets.make_unique_name (*gain));
    EXPECT_EQ (prompt.asked[0].area, editor.getScreenBounds());
    EXPECT_EQ (prompt.asked[0].owner, &editor);
    // The typed name is cleaned before it is stored: letters become capitals and the dot is
    // dropped, while the blank stays, so "my pad.b" is saved as "MY PADB".
    ASSERT_TRUE (prompt.type ("my pad.b"));
    EXPECT_NEAR (stored_gain ("MY PADB"), -3.0, 1e-3);
    // The name was free, so no question about replacing may have come up.
    EXPECT_TRUE (prompt.confirmations.empty());

    // The same name again: nothing is replaced until the user agrees.
    gain_param->set_value (-9.0f);
    for (const bool agree : { false, true })
    {
        SCOPED_TRACE (agree);
        ASSERT_TRUE (pick (*w, BlockWidget::save_item_text));
        ASSERT_TRUE (prompt.type ("MY PADB"));
        // Between typing the name and answering the question the old value, -3, must still be on
        // disk. Refusing keeps it, agreeing writes -9.
        EXPECT_NEAR (stored_gain ("MY PADB"), -3.0, 1e-3);
        ASSERT_TRUE (prompt.answer (agree));
        EXPECT_NEAR (stored_gain ("MY PADB"), agree ? -9.0 : -3.0, 1e-3);
    }
    EXPECT_EQ (prompt.confirmations.size(), 2u);
    EXPECT_EQ (prompt.confirmations[0].owner, &editor);

    // A save that cannot write says so.
    juce::Array<UserMessage::Msg> shown;
    Receiver listener;
    messages._on_message.connect (&listener, [&] (UserMessage::Msg m) { shown.add (m); });
    const auto file = presets.user_file();
    ASSERT_TRUE (file.deleteFile());
    // A directory in the place of the preset file makes writing fail. It has to be removed
    // recursively at the end, or the directory would block later saves of this type.
    ASSERT_TRUE (file.createDirectory());
    ASSERT_TRUE (pick (*w, BlockWidget::save_item_text));
    ASSERT_TRUE (prompt.type ("OTHER"));
    ASSERT_TRUE (test::pump_messages ([&] { return ! shown.isEmpty(); }));
    EXPECT_TRUE (shown.getFirst().is_error);
    EXPECT_TRUE (file.deleteRecursively());
}

TEST_F (BlockWidgetTest, ActionsThatOutliveTheirWidgetOrBlockDoNothing)
{
    add ("GainBlock_1");
    auto gain_param = chain->find_block ("GainBlock_1")->get_param_ptr (GainBlock::gain);
    gain_param->set_value (-12.0f);
    const auto before = strip_ids();
    for (const char* text : { BlockWidget::save_item_text, "RESET TO DEFAULTS", "REMOVE MODULE" })
    {
        SCOPED_TRACE (text);
        auto w = make ("GainBlock_1");
        ASSERT_NE (w, nullptr);
        w->show_module_menu();
        const auto* item = menus.find (text);
        ASSERT_NE (item, nullptr);
        // The id is copied while the widget lives, then the widget goes and the choice comes in
        // afterwards, as when a strip is rebuilt under an open menu.
        const int id = item->id;
        w.reset();
        // The pick itself succeeds, since the item is still known to the fake. The action behind
        // it has to notice that its widget has gone and leave the strip, the value and the prompt
        // alone.
        ASSERT_TRUE (menus.pick (id));
        EXPECT_EQ (strip_ids(), before);
        EXPECT_NEAR (gain_param->get_value(), -12.0f, 1e-3);
        EXPECT_TRUE (prompt.asked.empty());
    }

    // The name question answered after the widget has gone.
    auto w = make ("GainBlock_1");
    ASSERT_TRUE (pick (*w, BlockWidget::save_item_text));
    w.reset();
    ASSERT_TRUE (prompt.type ("LATE"));
    // Made after the answer came in, so it would read a preset that the late answer had saved.
    BlockPresetSet presets ("GainBlock");
    EXPECT_FALSE (presets.has_user_preset ("LATE"));
}

TEST (BlockMenuTexts, OptionMarkersReadBack)
{
    struct Case
    {
        juce::String text;
        bool tick_box, on;
    };
    const Case cases[] = {
        { make_option_item_text ("MONO"), true, true },
        { make_tick_item_text ("MONO", true), true, true },
        { make_tick_item_text ("MONO", false), true, false },
        { "MONO", false, true },
        { menu_look_alike_text (juce::String (juce::CharPointer_UTF8 ("MO%NO$\xc2\xa7"))), false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto markers = LookAndFeel::parse_item_markers (c.text);
        // A plain text has no tick box and counts as on; a box may be on or off. When a box was
        // found, its markers must be gone from the text, otherwise the text comes back unchanged.
        EXPECT_EQ (markers.has_tick_box, c.tick_box);
        EXPECT_EQ (markers.is_on, c.on);
        EXPECT_EQ (markers.text, c.tick_box ? juce::String ("MONO") : c.text);
    }
    EXPECT_EQ (menu_look_alike_text ("A$%"), juce::String (juce::CharPointer_UTF8 ("A\xc5\x9e\xe2\x80\xb0")));
}

TEST_F (BlockWidgetTest, LineFollowsThePlayingCopies)
{
    BlockStripState osc_strip { "osc1", rig.lock, &rig.undo, nullptr };
    test::StripForwarder osc_forward { osc_strip };
    const auto& osc_def = test::block_defs().get_osc_def();
    // Two chains on one strip, one for each voice, give the gain block two copies. The widget is
    // made from the first, so what it shows for the second voice has to come from its list of
    // copies.
    auto first = osc_def->make_chain (&osc_strip, &rig.voices[0], &rig);
    auto second = osc_def->make_chain (&osc_strip, &rig.voices[1], &rig);
    if (auto on = rig.param (osc_def->on_param_id))
        on->set_value01 (1.0f);
    first->set_sample_rate (48000.0);
    second->set_sample_rate (48000.0);
    auto gain = first->find_block ("GainBlock_1");
    ASSERT_NE (gain, nullptr);
    osc_strip.add_module (gain->get_key());
    // Set through the first copy, but the overload below is played in the second: the copies share
    // the parameter.
    gain->get_param (GainBlock::gain)->set_value (20.0f);
    auto osc_factory = std::make_shared<BlockWidgetFactory> (first, &rig.undo);
    std::unique_ptr<BlockWidget> w (osc_factory->make_block_widget (&editor, gain->make_tree()));
    ASSERT_NE (w, nullptr);
    ASSERT_NE (w->line, nullptr);
    EXPECT_EQ (w->block_copies.size(), 2u);

    auto play = [&] (BlockChain& c, float level)
    {
        const AudioThread::Scope audio;
        for (int done = 0; done < 2048; done += 32)
        {
            for (int i = 0; i < 32; ++i)
                buffer.left[i] = buffer.right[i] = level;
            c.process (buffer, 32, 1.0f);
        }
    };
    // The audio is played once, before the steps. What changes afterwards is the state of voice 1,
    // so a line that turns must have turned because of that state.
    play (*second, 0.5f);
    struct Step
    {
        int active;
        bool clip;
    };
    // The overloaded copy counts while its voice plays and also after release, when it can still
    // sound. For a free voice it is left out, although its audio has not changed.
    for (const auto& step : { Step { Voice::playing, true }, Step { Voice::free, false }, Step { Voice::released, true } })
    {
        SCOPED_TRACE (step.active);
        rig.voices[1].active = step.active;
        w->timerCallback();
        EXPECT_EQ (w->clip_shown, step.clip);
        EXPECT_EQ (w->line->frame_clr.name, step.clip ? "block_clip_clr" : "block_name");
    }

    // Copies prepared anew, then one of them gone, while the widget ticks.
    first->set_sample_rate (96000.0);
    second->set_sample_rate (96000.0);
    w->timerCallback();
    // Preparing the copies for another sample rate does not clear the overload; voice 1 is still
    // in its released state from the last step.
    EXPECT_TRUE (w->clip_shown);
    // Both the modules and the second chain go while the widget keeps its list of two copies. The
    // next tick must cope with the dead entry and put the line back to its normal colour.
    osc_strip.remove_all_modules();
    second.reset();
    EXPECT_EQ (gain->find_instances().size(), 1u);
    w->timerCallback();
    EXPECT_FALSE (w->is_clipping());
    EXPECT_EQ (w->line->frame_clr.name, "block_name");
}

//==============================================================================
// The blocks' editor hooks.

class HookBlock : public test::OrderedBlock
{
public:
    HookBlock() : OrderedBlock ("Hook_1", 0) {}

    void add_extra_widgets (BlockUi& ui) override
    {
        // The name label comes from the layout, so whether it can be found tells if the hook ran
        // before or after the layout was read.
        calls.add (ui.find ("block_name") == nullptr ? "extra before layout" : "extra after layout");
        extra = std::make_shared<juce::Component>();
        // A widget added here is known before the layout runs, which is how a layout line can
        // refer to it by id. The pointer is shared, so the test can compare it with what the kit
        // returns.
        ui.add ("extra", extra);
    }
    void bind_ui (BlockUi& ui) override
    {
        calls.add (ui.find ("block_name") != nullptr ? "bind after layout" : "bind before layout");
        // The tick captures the block without owning it. The test keeps the hook block alive until
        // after the last tick.
        ui.set_on_tick ([this] { ++ticks; });
        ui.set_greyed_out ("block_name", true);
    }

    juce::StringArray calls;
    std::shared_ptr<juce::Component> extra;
    int ticks = 0;
};

TEST_F (BlockWidgetTest, BlocksAddWidgetsBeforeTheLayoutAndBindAfterIt)
{
    auto hook = std::make_shared<HookBlock>();
    chain->add_block (hook, "OTHER");
    auto w = make ("Hook_1");
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (hook->calls, juce::StringArray ({ "extra before layout", "bind after layout" }));
    EXPECT_EQ (w->kit.find ("extra"), hook->extra.get());
    EXPECT_TRUE (w->kit.get_layoutable ("block_name")->is_grayed_out());
    w->timerCallback();
    w->timerCallback();
    EXPECT_EQ (hook->ticks, 2);
}

TEST_F (BlockWidgetTest, BlocksGreyOutTheControlsTheirModesDoNotUse)
{
    BlockStripState osc_strip { "osc1", rig.lock, &rig.undo, nullptr };
    auto osc = test::block_defs().get_osc_def()->make_chain (&osc_strip, &rig.voices[0], &rig);
    auto wave = osc->blocks_of_type ("WaveGenBlock").getFirst();
    ASSERT_NE (wave, nullptr);
    auto osc_factory = std::make_shared<BlockWidgetFactory> (osc, &rig.undo);
    // The Greys layout has plain labels under the ids of the controls, which is enough here:
    // greying works by id and needs no slider.
    osc_factory->widget_overrides["WaveGenBlock"] = "Greys";
    std::unique_ptr<BlockWidget> w (osc_factory->make_block_widget (&editor, wave->make_tree()));
    ASSERT_NE (w, nullptr);
    auto greyed_as = [&] (const juce::StringArray& expected)
    {
        // Goes through all four ids and compares both ways, so a control greyed out by mistake
        // fails as much as one left active.
        for (const char* id : { "p_1", "p_2", "p_3", "s_2" })
            if (w->kit.get_layoutable (id)->is_grayed_out() != expected.contains (id))
                return false;
        return true;
    };
    struct Mode
    {
        int unison, wave_form;
    };
    // The list ends with the values it began with, so that controls greyed out by the modes in
    // between must become active again.
    for (const auto& m : { Mode { 0, 0 }, Mode { 2, 0 }, Mode { 2, 3 }, Mode { 0, 4 }, Mode { 0, 0 } })
    {
        SCOPED_TRACE (juce::String (m.unison) + " " + juce::String (m.wave_form));
        wave->get_specific_param_ptr (WaveGenBlock::unison)->set_value ((float) m.unison);
        wave->get_specific_param_ptr (WaveGenBlock::wave_form)->set_value ((float) m.wave_form);
        EXPECT_TRUE (test::pump_messages ([&] { return greyed_as (WaveGenBlock::greyed_out_controls (m.unison, m.wave_form)); }));
    }

    auto ott = chain->blocks_of_type ("OttBlock").getFirst();
    ASSERT_NE (ott, nullptr);
    factory->widget_overrides["OttBlock"] = "Greys";
    auto bands = make (ott->instance_id);
    ASSERT_NE (bands, nullptr);
    struct Bands
    {
        float low, high;
    };
    // Each band switch is turned off once while the other is on, then both are on. A band that
    // greyed out the wrong control, or one that never recovered, would fail.
    for (const auto& b : { Bands { 0.0f, 1.0f }, Bands { 1.0f, 0.0f }, Bands { 1.0f, 1.0f } })
    {
        SCOPED_TRACE (juce::String (b.low) + " " + juce::String (b.high));
        ott->get_specific_param_ptr (MultiBandCompressorBlock::use_low)->set_value01 (b.low);
        ott->get_specific_param_ptr (MultiBandCompressorBlock::use_high)->set_value01 (b.high);
        EXPECT_TRUE (test::pump_messages ([&]
        {
            return bands->kit.get_layoutable ("low_lo")->is_grayed_out() == (b.low < 0.5f)
                   && bands->kit.get_layoutable ("high_lo")->is_grayed_out() == (b.high < 0.5f);
        }));
    }
}

TEST_F (BlockWidgetTest, ModulationBlocksBindTheirTextsAndLed)
{
    BlockStripState exp_strip { "exp1", rig.lock, &rig.undo, nullptr };
    auto exp_chain = test::block_defs().get_exp_def (1)->make_chain (&exp_strip, nullptr, &rig);
    auto exp_factory = std::make_shared<BlockWidgetFactory> (exp_chain, &rig.undo);

    auto soft = exp_chain->blocks_of_type ("ModSysSoft").getFirst();
    ASSERT_NE (soft, nullptr);
    std::unique_ptr<BlockWidget> w (exp_factory->make_block_widget (&editor, soft->make_tree()));
    ASSERT_NE (w, nullptr);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        auto* slider = dynamic_cast<LabeledSlider*> (w->kit.find ("p_" + juce::String (i)));
        ASSERT_NE (slider, nullptr);
        for (const float ms : { 0.5f, 5.0f, 123.4f })
        {
            soft->get_param_ptr (i)->set_value (ms);
            // The text follows the parameter through messages, so it is waited for and not read at
            // once.
            EXPECT_TRUE (test::pump_messages ([&] { return slider->get_label_text() == ModSysSoftBlock::format_ms (ms); }))
                << slider->get_label_text();
        }
    }

    // A note start lights the LED at the next tick, the tick after puts it out.
    auto trig = std::dynamic_pointer_cast<ModSysRndTrigBlock> (exp_chain->blocks_of_type ("RndTrig").getFirst());
    ASSERT_NE (trig, nullptr);
    std::unique_ptr<BlockWidget> lamp (exp_factory->make_block_widget (&editor, trig->make_tree()));
    ASSERT_NE (lamp, nullptr);
    auto* led = lamp->kit.get_layoutable ("led");
    ASSERT_NE (led, nullptr);
    EXPECT_TRUE (led->is_grayed_out());
    // The start is announced from outside the widget and without a voice. The LED must not change
    // before a tick reads it.
    trig->mod_note_started (nullptr);
    juce::String lit;
    // Four ticks for one note start give "*...": the first takes the start and lights the LED, the
    // second puts it out, and the later ones must not see the same start again.
    for (int tick = 0; tick < 4; ++tick)
    {
        lamp->timerCallback();
        lit << (led->is_grayed_out() ? "." : "*");
    }
    EXPECT_EQ (lit, "*...");
}

// The chorus shows its mode as three lamps and hides the choice; a press on
// a mode button or its label selects that mode as one edit. The visualiser
// and the looper add their displays, which stay harmless once the block goes.
TEST_F (BlockWidgetTest, DisplayBlocksBindTheirOwnWidgets)
{
    auto juno = std::dynamic_pointer_cast<Juno60ChorusBlock> (chain->blocks_of_type ("J60Chorus").getFirst());
    ASSERT_NE (juno, nullptr);
    std::unique_ptr<BlockWidget> w (factory->make_block_widget (&editor, juno->make_tree()));
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->layout_name, "Juno60ChorusWidget");
    ASSERT_NE (w->kit.find ("s_0"), nullptr);
    EXPECT_FALSE (w->kit.find ("s_0")->isVisible());
    const auto lamps = [&]
    {
        juce::String shown;
        for (int i = 1; i <= 3; ++i)
            shown << (w->kit.get_layoutable ("led" + juce::String (i))->is_grayed_out() ? "." : "*");
        return shown;
    };
    EXPECT_EQ (lamps(), "*..");
    // Button and label number n select mode n - 1, and lamp n lights for it. The chorus starts in
    // mode 0, so the first press, on btn_3, is a real change to mode 2.
    const struct { const char* id; int mode; const char* lit; } presses[] = {
        { "btn_3", 2, "..*" }, { "lab_2", 1, ".*." }, { "btn_1", 0, "*.." }, { "lab_3", 2, "..*" },
    };
    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.id);
        const int steps = rig.undo.getNumActionsInCurrentTransaction();
        w->kit.get_layoutable (press.id)->observer._on_mouse_down.emit();
        // The parameter changes within the press itself, while the lamps follow by message and are
        // waited for below.
        EXPECT_EQ (juno->get_specific_param (Juno60ChorusBlock::mode), press.mode);
        EXPECT_TRUE (test::pump_messages ([&] { return lamps() == press.lit; })) << lamps();
        // Compared with the count before the press, so a press may add one undo action at most.
        EXPECT_LE (rig.undo.getNumActionsInCurrentTransaction() - steps, 1);
    }

    BlockStripState exp_strip { "exp1", rig.lock, &rig.undo, nullptr };
    auto vis_chain = test::block_defs().get_exp_def (1)->make_chain (&exp_strip, nullptr, &rig);
    auto vis = std::dynamic_pointer_cast<ModSysVisBlock> (vis_chain->blocks_of_type ("ModVis").getFirst());
    ASSERT_NE (vis, nullptr);
    auto vis_factory = std::make_shared<BlockWidgetFactory> (vis_chain, &rig.undo);
    std::unique_ptr<BlockWidget> visu (vis_factory->make_block_widget (&editor, vis->make_tree()));
    ASSERT_NE (visu, nullptr);
    auto* values = dynamic_cast<ModSysVisWid*> (visu->kit.find ("Visu"));
    ASSERT_NE (values, nullptr);
    EXPECT_TRUE (visu->isParentOf (values));
    // The display holds its block weakly. This is what lets the block go further down while the
    // display is still alive.
    EXPECT_EQ (values->block.lock(), vis);

    auto looper = chain->blocks_of_type ("Loophole").getFirst();
    ASSERT_NE (looper, nullptr);
    std::unique_ptr<BlockWidget> loop (factory->make_block_widget (&editor, looper->make_tree()));
    ASSERT_NE (loop, nullptr);
    auto* matrix = dynamic_cast<LooperMatrix*> (loop->kit.find ("matrix"));
    ASSERT_NE (matrix, nullptr);
    EXPECT_TRUE (loop->isParentOf (matrix));

    // Blocks gone: the displays poll and paint nothing.
    vis_chain.reset();
    vis.reset();
    chain.reset();
    looper.reset();
    juno.reset();
    values->update_from_block();
    matrix->update_from_looper();
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    // Painted directly into an image, so no window is needed to show that painting works without a
    // block.
    values->paint (g);
    matrix->paint (g);
}

TEST_F (BlockWidgetTest, RatioControlsOfferTheirValueMenu)
{
    BlockStripState osc_strip { "osc1", rig.lock, &rig.undo, nullptr };
    auto osc = test::block_defs().get_osc_def()->make_chain (&osc_strip, &rig.voices[0], &rig);
    auto osc_factory = std::make_shared<BlockWidgetFactory> (osc, &rig.undo);
    juce::StringArray names;
    for (const auto& entry : ratio_value_menu())
        names.add (entry.first);
    for (const char* type : { "AmpMod", "RingMod", "OrbMod" })
    {
        SCOPED_TRACE (type);
        auto b = osc->blocks_of_type (type).getFirst();
        ASSERT_NE (b, nullptr);
        osc_factory->widget_overrides[type] = "ModSysBlock2";
        std::unique_ptr<BlockWidget> w (osc_factory->make_block_widget (&editor, b->make_tree()));
        ASSERT_NE (w, nullptr);
        menus.shown.clear();
        // The right button on the second slider opens the value menu; its texts must be those of
        // the shared table, in the same order.
        w->kit.get_layoutable ("p_1")->observer._on_right_mouse_down.emit();
        ASSERT_EQ (menus.shown.size(), 1u);
        EXPECT_EQ (shown_menu(), names);
        const auto* item = menus.find ("-2.5");
        ASSERT_NE (item, nullptr);
        ASSERT_TRUE (menus.pick (item->id));
        // The text "-2.5" must arrive as the number -2.5 in parameter 1, so the sign must not be
        // lost on the way. The choice is then a named undo step, which appears after messages have
        // run.
        EXPECT_FLOAT_EQ (b->get_param (1)->get_value(), -2.5f);
        const auto transaction = "Set value for param " + b->get_param (1)->get_spec().short_name;
        EXPECT_TRUE (test::pump_messages ([&] { return rig.undo.getUndoDescription() == transaction; }))
            << rig.undo.getUndoDescription();
    }
}

TEST_F (BlockWidgetTest, CurveBlockShowsItsCurveParameter)
{
    BlockStripState exp_strip { "exp1", rig.lock, &rig.undo, nullptr };
    auto exp_chain = test::block_defs().get_exp_def (1)->make_chain (&exp_strip, nullptr, &rig);
    auto curve = exp_chain->blocks_of_type ("ModSysCurve").getFirst();
    ASSERT_NE (curve, nullptr);
    auto exp_factory = std::make_shared<BlockWidgetFactory> (exp_chain, &rig.undo);
    std::unique_ptr<BlockWidget> w (exp_factory->make_block_widget (&editor, curve->make_tree()));
    ASSERT_NE (w, nullptr);
    // No layout in the script names curve_display, so finding it shows that the block brings this
    // widget itself.
    auto* display = dynamic_cast<CurveMapWidget*> (w->kit.find ("curve_display"));
    ASSERT_NE (display, nullptr);
    ASSERT_NE (curve->get_param_ptr (0), nullptr);
    EXPECT_EQ (display->param, curve->get_param_ptr (0));
}

// Rate controls show their formatted value while dragged and their name
// once released; text controls show their prefix and value.
TEST_F (BlockWidgetTest, ControlsShowTheTextsTheirBlocksBind)
{
    BlockStripState osc_strip { "osc1", rig.lock, &rig.undo, nullptr };
    BlockStripState exp_strip { "exp1", rig.lock, &rig.undo, nullptr };
    BlockStripState midi_strip { "midi", rig.lock, &rig.undo, nullptr };
    const std::map<juce::String, std::shared_ptr<BlockChain>> chains {
        { "osc1", test::block_defs().get_osc_def()->make_chain (&osc_strip, &rig.voices[0], &rig) },
        { "fil", filters },
        { "fx1", chain },
        { "exp1", test::block_defs().get_exp_def (1)->make_chain (&exp_strip, nullptr, &rig) },
        { "midi", test::block_defs().get_midi_def()->make_chain (&midi_strip, nullptr, &rig) },
    };
    struct Case
    {
        const char* strip;
        const char* type;
        const char* id;
        float value;
        const char* text;   // null: a rate control
    };
    // The text cases cover the sign and the zero: 5 gives "TRANS+5", -2 gives "OCT-2", and 0 drops
    // the number and leaves "TRANS". The MIDI transposer puts a blank before its number.
    const Case cases[] = {
        { "osc1", "CarrierMod", "p_1", 4.0f, nullptr },   { "osc1", "CombFil", "p_1", 0.0f, nullptr },
        { "osc1", "TransposeBlock", "p_1", 0.0f, nullptr }, { "fil", "AnalogFil", "p_0", 1000.0f, nullptr },
        { "fil", "MultiFil", "p_0", 1000.0f, nullptr },     { "fx1", "ShimmerFx", "p_1", 0.0f, nullptr },
        { "exp1", "ModSysJit", "p_1", 0.0f, nullptr },
        { "osc1", "TransposeBlock", "p_0", 5.0f, "TRANS+5" }, { "osc1", "TransposeBlock", "p_2", -2.0f, "OCT-2" },
        { "osc1", "TransposeBlock", "p_0", 0.0f, "TRANS" },
        { "midi", "MidiTransposer", "p_0", 7.0f, "TRANS +7" }, { "midi", "MidiTransposer", "p_1", -1.0f, "OCT -1" },
        { "midi", "MidiChords", "p_3", 12.0f, "T+12" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + c.id);
        const auto& strip_chain = chains.at (c.strip);
        auto b = strip_chain->blocks_of_type (c.type).getFirst();
        ASSERT_NE (b, nullptr);
        auto made_by = std::make_shared<BlockWidgetFactory> (strip_chain, &rig.undo);
        // Replaces the block's own layout by six plain sliders, so the controls p_0 to p_5 exist
        // for each type in the table.
        made_by->widget_overrides[c.type] = "Sliders";
        std::unique_ptr<BlockWidget> w (made_by->make_block_widget (&editor, b->make_tree()));
        ASSERT_NE (w, nullptr);
        auto* slider = dynamic_cast<LabeledSlider*> (w->kit.find (c.id));
        ASSERT_NE (slider, nullptr);
        ASSERT_NE (slider->param, nullptr);
        slider->param->set_value (c.value);
        if (c.text != nullptr)
        {
            EXPECT_TRUE (test::pump_messages ([&] { return slider->get_label_text() == c.text; })) << slider->get_label_text();
            continue;
        }
        // No real drag happens: the signal alone makes the control show its value, and the value
        // must still be the one set above. The release signal then brings the name back.
        slider->observer._on_mouse_drag.emit();
        ASSERT_FLOAT_EQ (slider->param->get_value(), c.value);
        EXPECT_EQ (slider->get_label_text(), default_drag_value_text (slider, c.value));
        // Guards the check after the release: if value text and name were the same, the switch
        // back could not be seen.
        EXPECT_NE (slider->get_label_text(), slider->param->get_spec().short_name);
        slider->observer._on_mouse_up.emit();
        EXPECT_EQ (slider->get_label_text(), slider->param->get_spec().short_name);
    }
    // Across all cases no block tried to set up a control that its layout lacks.
    EXPECT_EQ (editor_rig.logs.count ("UixSet failed"), 0);
}

// The chord greys out its unused intervals but the first free one; the
// multimode filter greys out Offset while it runs one filter.
TEST_F (BlockWidgetTest, BlocksGreyOutWhatTheirValuesLeaveUnused)
{
    BlockStripState midi_strip { "midi", rig.lock, &rig.undo, nullptr };
    auto midi = test::block_defs().get_midi_def()->make_chain (&midi_strip, nullptr, &rig);
    auto chord = midi->blocks_of_type ("MidiChords").getFirst();
    ASSERT_NE (chord, nullptr);
    auto midi_factory = std::make_shared<BlockWidgetFactory> (midi, &rig.undo);
    midi_factory->widget_overrides["MidiChords"] = "Sliders";
    std::unique_ptr<BlockWidget> w (midi_factory->make_block_widget (&editor, chord->make_tree()));
    ASSERT_NE (w, nullptr);
    const auto greys = [&]
    {
        juce::String shown;
        for (int k = 0; k < 6; ++k)
            shown << (w->kit.get_layoutable ("p_" + juce::String (k))->is_grayed_out() ? "." : "*");
        return shown;
    };
    // Zero means unused. With 4 and 7 set, the third interval is the first free one and stays
    // active, "***...". With just the third set, the first is free and the second is greyed out,
    // "*.*...". With all six in use nothing is greyed.
    const struct { std::array<float, 6> t; const char* shown; } chords[] = {
        { { 0, 0, 0, 0, 0, 0 }, "*....." }, { { 4, 7, 0, 0, 0, 0 }, "***..." },
        { { 0, 0, 12, 0, 0, 0 }, "*.*..." }, { { 1, 2, 3, 4, 5, 6 }, "******" },
    };
    for (const auto& c : chords)
    {
        SCOPED_TRACE (c.shown);
        for (int k = 0; k < 6; ++k)
            chord->get_param_ptr (k)->set_value (c.t[(size_t) k]);
        w->timerCallback();
        EXPECT_EQ (greys(), c.shown);
    }

    auto mm = filters->blocks_of_type ("MultiFil").getFirst();
    ASSERT_NE (mm, nullptr);
    filter_factory->widget_overrides["MultiFil"] = "Sliders";
    std::unique_ptr<BlockWidget> f (filter_factory->make_block_widget (&editor, mm->make_tree()));
    ASSERT_NE (f, nullptr);
    EXPECT_TRUE (f->kit.find ("p_2")->isVisible());
    // The single mode stands between the two others, so Offset has to be greyed out and then come
    // back.
    for (const int routing : { MmFilterBlock::parallel, MmFilterBlock::single, MmFilterBlock::serial })
    {
        SCOPED_TRACE (routing);
        mm->get_specific_param_ptr (1)->set_value ((float) routing);
        EXPECT_TRUE (test::pump_messages ([&]
        {
            return f->kit.get_layoutable ("p_3")->is_grayed_out() == (routing == MmFilterBlock::single);
        }));
    }
}

// The arpeggiator's and the delay's rate label and tempo open their menus;
// each choice is one undo step.
TEST_F (BlockWidgetTest, TempoBlocksOfferRateAndTempoMenus)
{
    BlockStripState midi_strip { "midi", rig.lock, &rig.undo, nullptr };
    auto midi = test::block_defs().get_midi_def()->make_chain (&midi_strip, nullptr, &rig);
    auto midi_factory = std::make_shared<BlockWidgetFactory> (midi, &rig.undo);
    // The "|" marks are column breaks. The arpeggiator's menu has 6 and 6 bar entries and then
    // three groups of 5 notes, which makes five columns.
    const juce::StringArray bars { "1 bar", "1.5 bars", "2 bar", "3 bars", "4 bars", "6 bars|",
                                   "8 bars", "12 bars", "16 bars", "24 bars", "32 bars", "64 bars|" };
    const juce::StringArray short_bars { "1 bar", "1.5 bars", "2 bar", "3 bars", "4 bars|" };
    const juce::StringArray notes { "1/2", "1/4", "1/8", "1/16", "1/32|", "1/2d", "1/4d", "1/8d", "1/16d", "1/32d|",
                                    "1/2t", "1/4t", "1/8t", "1/16t", "1/32t" };
    struct Case
    {
        std::shared_ptr<BlockChain> chain;
        std::shared_ptr<BlockWidgetFactory> factory;
        const char* type;
        int rate, bpm, sync;
        const char* rate_undo;
        juce::StringArray bars;
    };
    const Case cases[] = {
        { midi, midi_factory, "MidiArp", MidiArpBlock::rate, MidiArpBlock::bpm, MidiArpBlock::sync, "set arp rate", bars },
        { chain, factory, "DelayFx", FxDelayBlock::rate, FxDelayBlock::bpm, FxDelayBlock::sync, "set delay rate", short_bars },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto b = c.chain->blocks_of_type (c.type).getFirst();
        ASSERT_NE (b, nullptr);
        std::unique_ptr<BlockWidget> w (c.factory->make_block_widget (&editor, b->make_tree()));
        ASSERT_NE (w, nullptr);
        auto rate = b->get_param_ptr (c.rate);
        auto bpm = b->get_param_ptr (c.bpm);
        auto sync = b->get_specific_param_ptr (c.sync);
        // Puts the starting values into a step of their own and lets late messages arrive, so that
        // the undo after a menu choice takes back that choice and not the set-up.
        const auto set_up = [&] (std::function<void()> change)
        {
            rig.undo.begin_transaction ("Before");
            change();
            rig.undo.end_transaction();
            test::pump_for (300);
        };
        const auto undo_once = [&] (const juce::String& name, std::function<bool()> restored)
        {
            // Waits until the choice's step has its name before undoing; an earlier undo could hit
            // the set-up step.
            EXPECT_TRUE (test::pump_messages ([&] { return rig.undo.getUndoDescription() == name; }))
                << rig.undo.getUndoDescription();
            rig.undo.undo();
            EXPECT_TRUE (test::pump_messages (restored));
        };

        set_up ([&] { rate->set_value (4.0f); });
        menus.shown.clear();
        w->kit.get_layoutable ("rate_label")->observer._on_mouse_down.emit();
        ASSERT_EQ (menus.shown.size(), 1u);
        EXPECT_EQ (menus.placements.back().min_columns, 5);
        auto expected = c.bars;
        expected.addArray (notes);
        EXPECT_EQ (shown_menu(), expected);
        ASSERT_TRUE (menus.pick (menus.find ("1/8d")->id));
        // The rate counts notes per bar: 1/4 is 4 and 1/8 is 8. A dotted note lasts half as long
        // again, so 1/8d is 8 / 1.5 = 16 / 3.
        EXPECT_NEAR (rate->get_value(), 16.0f / 3.0f, 1e-4);
        undo_once (c.rate_undo, [&] { return std::abs (rate->get_value() - 4.0f) < 1e-3f; });

        set_up ([&]
        {
            // Sync starts switched on, because choosing a tempo has to switch it off, and the undo
            // must bring back both sync and the 90.
            sync->set_value01 (1.0f);
            bpm->set_value (90.0f);
        });
        for (const char* id : { "bpm", "bpm_value" })
        {
            menus.shown.clear();
            w->kit.get_layoutable (id)->observer._on_mouse_down.emit();
            ASSERT_EQ (menus.shown.size(), 1u) << id;
            const auto tempos = shown_menu();
            EXPECT_EQ (menus.placements.back().min_columns, 18);
            // The tempos run from 20 to 199 in steps of one, 199 - 20 + 1 = 180 items. In 18
            // columns that is ten to a column.
            EXPECT_EQ (tempos.size(), 180);
            EXPECT_EQ (tempos[0], "20");
            EXPECT_EQ (tempos[179], "199");
        }
        ASSERT_TRUE (menus.pick (menus.find ("120")->id));
        // One choice changes two parameters, the sync switch and the tempo, and both must belong
        // to the same undo step.
        EXPECT_LT (sync->get_value01(), 0.5f);
        EXPECT_EQ (bpm->get_value(), 120.0f);
        undo_once ("change LFO bpm", [&] { return sync->get_value01() > 0.5f && std::abs (bpm->get_value() - 90.0f) < 1e-3f; });
    }
}

// The framework's own menu lays the 180 tempos out in 18 columns of 10 (a
// popup of 4 columns ran off a 1080-line screen); where 18 do not fit beside
// the mouse, the framework takes one column less.
TEST_F (BlockWidgetTest, TempoMenuOpensInEighteenColumns)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display";
    test::forgive_x_errors();
    test::hold_display();
    auto w = make ("DelayFx_1");
    ASSERT_NE (w, nullptr);
    editor.setSize (800, 800);
    // Without a menu service the widget falls back to the framework's popup, which is what this
    // test measures.
    editor.services.menus = nullptr;
    // New desktop windows are added behind the ones already there, so a component at or past this
    // index was opened by the click.
    const int before = juce::Desktop::getInstance().getNumComponents();
    // The window is made at once (no message is needed for it).
    w->kit.get_layoutable ("bpm_value")->observer._on_mouse_down.emit();
    juce::Component* window = nullptr;
    for (int i = before; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        window = juce::Desktop::getInstance().getComponent (i);
    ASSERT_NE (window, nullptr) << "no menu window";
    std::set<int> columns;
    int items = 0;
    // The popup's items are child components. Counting their different x positions gives the
    // number of columns without knowing how wide a column is.
    for (auto* item : window->getChildren())
        if (item->isVisible() && item->getWidth() > 0)
        {
            columns.insert (item->getX());
            ++items;
        }
    EXPECT_EQ (items, 180);
    EXPECT_GE (columns.size(), 17u);
    EXPECT_LE (columns.size(), 18u);
    // The popup is closed, and messages run for a moment so that it can finish before the widget
    // it was opened from is destroyed.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    test::pump_for (50);
}

// Each tick writes the tempo, the rate name, the rate tooltip and what the
// block's values leave unused.
TEST_F (BlockWidgetTest, TempoBlocksRefreshTheirLabels)
{
    BlockStripState midi_strip { "midi", rig.lock, &rig.undo, nullptr };
    auto midi = test::block_defs().get_midi_def()->make_chain (&midi_strip, nullptr, &rig);
    auto midi_factory = std::make_shared<BlockWidgetFactory> (midi, &rig.undo);
    auto arp = std::dynamic_pointer_cast<MidiArpBlock> (midi->blocks_of_type ("MidiArp").getFirst());
    ASSERT_NE (arp, nullptr);
    std::unique_ptr<BlockWidget> w (midi_factory->make_block_widget (&editor, arp->make_tree()));
    ASSERT_NE (w, nullptr);
    auto text_of = [&] (BlockWidget& widget, const char* id) { return widget.kit.get_text_label (id)->text; };
    auto* steps = dynamic_cast<LabeledSlider*> (w->kit.find ("p_5"));
    auto* pattern = dynamic_cast<LabeledSlider*> (w->kit.find ("p_2"));
    ASSERT_NE (steps, nullptr);
    ASSERT_NE (pattern, nullptr);
    // Sync is switched off so that the label shows the block's own tempo parameter, which the
    // cases below set.
    arp->get_specific_param_ptr (MidiArpBlock::sync)->set_value01 (0.0f);
    const struct { float rate, bpm, steps; const char* rate_text; const char* bpm_text; const char* steps_text; } arps[] = {
        { 4.0f, 133.4f, 2.0f, "1/4", "133", "OFF" },
        { 3.9f, 119.6f, 8.0f, "1/4 +", "120", "STPS 8" },
        { 48.0f, 20.0f, 4.0f, "1/32t", "20", "STPS 4" },
    };
    // The tempo is rounded, 133.4 to "133" and 119.6 to "120". A rate between two names takes the
    // near one with a plus, 3.9 to "1/4 +", and 48 is 32 * 1.5, the triplet "1/32t". Below 4 the
    // steps read OFF and are greyed out; exactly 4 is already in use.
    for (const auto& a : arps)
    {
        SCOPED_TRACE (a.rate_text);
        arp->get_param_ptr (MidiArpBlock::rate)->set_value (a.rate);
        arp->get_param_ptr (MidiArpBlock::bpm)->set_value (a.bpm);
        arp->get_param_ptr (MidiArpBlock::steps)->set_value (a.steps);
        EXPECT_TRUE (test::pump_messages ([&] { return steps->get_label_text() == a.steps_text; })) << steps->get_label_text();
        // The slider's text has arrived by message above; the rate name, the tempo, the tooltip
        // and the grey state are written by this tick.
        w->timerCallback();
        EXPECT_EQ (text_of (*w, "rate_label"), a.rate_text);
        EXPECT_EQ (text_of (*w, "bpm_value"), a.bpm_text);
        EXPECT_EQ (w->kit.get_layoutable ("p_0")->get_tooltip(), arp->rate_tooltip());
        EXPECT_EQ (w->kit.get_layoutable ("p_5")->is_grayed_out(), a.steps < 4.0f);
        EXPECT_EQ (pattern->get_label_text(), arp->pattern_name());
    }

    auto delay = std::dynamic_pointer_cast<FxDelayBlock> (chain->blocks_of_type ("DelayFx").getFirst());
    ASSERT_NE (delay, nullptr);
    std::unique_ptr<BlockWidget> d (factory->make_block_widget (&editor, delay->make_tree()));
    ASSERT_NE (d, nullptr);
    for (const float ping_pong : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (ping_pong);
        delay->get_specific_param_ptr (FxDelayBlock::ping_pong)->set_value01 (ping_pong);
        delay->get_param_ptr (FxDelayBlock::rate)->set_value (2.0f);
        d->timerCallback();
        // The third switch has no use while ping-pong is off. The second pass turns it on and must
        // bring the control back.
        EXPECT_EQ (d->kit.get_layoutable ("s_2")->is_grayed_out(), ping_pong < 0.5f);
        EXPECT_EQ (text_of (*d, "rate_label"), "1/2");
        EXPECT_EQ (d->kit.get_layoutable ("p_0")->get_tooltip(), "The rate of the delay is " + delay->get_rate_text());
    }
    EXPECT_EQ (editor_rig.logs.count ("UixSet failed"), 0);
}

// The blocks whose ticks refresh labels and greys, each on a strip of its own
// (the chord's sliders in a layout that has them).
struct TickingBlock
{
    const char* strip_id;
    const char* type;
};
constexpr TickingBlock ticking_blocks[] = { { "midi", "MidiArp" }, { "midi", "MidiChords" }, { "fx1", "DelayFx" } };

// A widget may outlive its block (a drag holds it while a host state
// replaces the strip): its ticks then change nothing and read nothing of the
// block (the address sanitizer sees any read of it).
TEST_F (BlockWidgetTest, TicksAfterTheBlockWentDoNothing)
{
    for (const auto& c : ticking_blocks)
    {
        SCOPED_TRACE (c.type);
        // Strip and chain are made on the heap, so that they can be destroyed in the middle of the
        // test while the widget stays.
        auto own_strip = std::make_unique<BlockStripState> (c.strip_id, rig.lock, &rig.undo, nullptr);
        const auto& def = juce::String (c.strip_id) == "midi" ? test::block_defs().get_midi_def() : test::block_defs().get_fx_def();
        auto own_chain = def->make_chain (own_strip.get(), nullptr, &rig);
        auto own_factory = std::make_shared<BlockWidgetFactory> (own_chain, &rig.undo);
        own_factory->widget_overrides["MidiChords"] = "Sliders";
        auto block = own_chain->blocks_of_type (c.type).getFirst();
        ASSERT_NE (block, nullptr);
        std::unique_ptr<BlockWidget> w (own_factory->make_block_widget (&editor, block->make_tree()));
        ASSERT_NE (w, nullptr);
        w->timerCallback();
        // What no tick of these blocks writes.
        auto* rate_or_interval = w->kit.get_layoutable ("p_0");
        ASSERT_NE (rate_or_interval, nullptr);
        // Marks that a working tick would overwrite: the tempo blocks write this control's
        // tooltip, and the chord's first interval is active whether it is used or free. If both
        // marks are still there, the tick did nothing.
        rate_or_interval->set_tooltip ("left alone");
        rate_or_interval->set_gray_out (true);

        const std::weak_ptr<VoiceBlock> gone = block;
        block.reset();
        own_factory.reset();
        // The chain was made with a plain pointer to the strip, so it has to go first.
        own_chain.reset();
        own_strip.reset();
        const juce::SharedResourcePointer<ReleasePool> pool;
        // Sweeps until the pool has nothing more to let go, as it may still hold released objects.
        // The block must really be gone at the check below, or the tick after it would prove
        // nothing.
        while (pool->sweep() > 0) {}
        ASSERT_TRUE (gone.expired());
        w->timerCallback();
        EXPECT_EQ (rate_or_interval->get_tooltip(), "left alone");
        EXPECT_TRUE (rate_or_interval->is_grayed_out());
    }
}

// While nothing changes, a tick formats no text and allocates nothing.
TEST_F (BlockWidgetTest, TicksAllocateNothingWhileNothingChanges)
{
    for (const auto& c : ticking_blocks)
    {
        SCOPED_TRACE (c.type);
        BlockStripState own_strip { c.strip_id, rig.lock, &rig.undo, nullptr };
        const auto& def = juce::String (c.strip_id) == "midi" ? test::block_defs().get_midi_def() : test::block_defs().get_fx_def();
        auto own_chain = def->make_chain (&own_strip, nullptr, &rig);
        auto own_factory = std::make_shared<BlockWidgetFactory> (own_chain, &rig.undo);
        own_factory->widget_overrides["MidiChords"] = "Sliders";
        const auto block = own_chain->blocks_of_type (c.type).getFirst();
        ASSERT_NE (block, nullptr);
        std::unique_ptr<BlockWidget> w (own_factory->make_block_widget (&editor, block->make_tree()));
        ASSERT_NE (w, nullptr);
        // The first tick may write its texts and allocate for them. It has to run before the guard
        // starts counting.
        w->timerCallback();
        test::AllocationGuard guard { test::AllocationGuard::Mode::count_only };
        for (int tick = 0; tick < 3; ++tick)
            w->timerCallback();
        const auto allocations = guard.allocations(), frees = guard.frees();
        // The counts are copied and the guard is disarmed before the checks, so that whatever the
        // test framework allocates is not counted.
        guard.disarm();
        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (frees, 0u);
    }
}

// The resonator trains from a dropped WAV or its neighbours in the sample
// folder and names the source; other drops change nothing.
TEST_F (BlockWidgetTest, ResonatorTrainsFromDroppedAndSteppedFiles)
{
    // Has to come first: the samples folder used below is looked up under these temporary roots.
    test::TempDataRoots roots;
    test::StripForwarder filter_forward { filter_strip };
    auto tree = filter_strip.make_default_tree();
    // The strip's tree gets the properties that the filter definition expects before the block is
    // inserted, among them those the resonator works with.
    for (const auto& entry : test::block_defs().get_filter_def()->block_prop_defaults)
        tree.setProperty (entry.name, entry.value, nullptr);
    filters->insert_block ("ResoBlock_1", 0);
    auto reso = std::dynamic_pointer_cast<ResoBlock> (filters->find_block ("ResoBlock_1"));
    ASSERT_NE (reso, nullptr);
    std::unique_ptr<BlockWidget> w (filter_factory->make_block_widget (&editor, reso->make_tree()));
    ASSERT_NE (w, nullptr);
    // The script lists prev and next by name without a widget kind, so the buttons come from the
    // block, and the layout has to place them inside the widget.
    for (const char* id : { "prev", "next" })
    {
        auto* button = dynamic_cast<ImageActionButton*> (w->kit.find (id));
        ASSERT_NE (button, nullptr) << id;
        EXPECT_TRUE (w->isParentOf (button)) << id;
    }
    EXPECT_TRUE (w->kit.find ("p_2")->isVisible());
    const auto source = [&] { return w->kit.get_text_label ("src_label")->text; };
    EXPECT_EQ (source(), "OVERTONES");

    const auto folder = get_samples_folder();
    folder.createDirectory();
    const auto write = [&] (const char* name, double hz)
    {
        const auto f = folder.getChildFile (name);
        // Half a second at 48 kHz with a single partial. The two files differ in pitch and name,
        // so training from one is a real change from the other.
        EXPECT_TRUE (test::write_wav (f, 48000.0, { test::partial_tone (48000.0, 24000, { { hz, 0.5 } }) }));
        return f;
    };
    const auto bell = write ("BELL.wav", 400.0);
    write ("CHIME.wav", 700.0);
    // The text file and the folder lie among the samples so that stepping and the menu have
    // something to skip.
    folder.getChildFile ("notes.txt").replaceWithText ("not audio");
    folder.getChildFile ("sub").createDirectory();

    auto* zone = dynamic_cast<FileDropBehaviour*> (w->kit.find ("drop_lo"));
    ASSERT_NE (zone, nullptr);
    ASSERT_TRUE (zone->is_interested_in_files && zone->on_files_dropped);
    const auto stored = reso->get_property ("coeffs_L");
    for (const auto& files : { juce::StringArray(), juce::StringArray (folder.getChildFile ("notes.txt").getFullPathName()),
                               juce::StringArray (folder.getChildFile ("sub").getFullPathName()),
                               juce::StringArray (folder.getChildFile ("GONE.wav").getFullPathName()) })
    {
        SCOPED_TRACE (files.joinIntoString (","));
        EXPECT_FALSE (zone->is_interested_in_files (files));
        // Called although the zone has just said it is not interested: the drop handler has to
        // refuse the files by itself, leave the stored coefficients as they are and start no
        // training.
        zone->on_files_dropped (files);
        EXPECT_FALSE (reso->is_training());
        EXPECT_EQ (reso->get_property ("coeffs_L"), stored);
    }

    const auto trained_as = [&] (const juce::String& name)
    {
        // Training goes on after the drop returns, so the test waits up to ten seconds until it
        // has ended and the label names the source. Checking the label alone could let the next
        // step start too early.
        return test::pump_messages ([&] { return ! reso->is_training() && source() == name; }, 10000);
    };
    ASSERT_TRUE (zone->is_interested_in_files (juce::StringArray (bell.getFullPathName())));
    zone->on_files_dropped (juce::StringArray (bell.getFullPathName()));
    ASSERT_TRUE (trained_as ("BELL")) << source();
    // The files are taken in the order of their names: after BELL comes CHIME, and stepping back
    // leads to BELL again.
    w->kit.get_layoutable ("next")->observer._on_mouse_down.emit();
    ASSERT_TRUE (trained_as ("CHIME")) << source();
    w->kit.get_layoutable ("prev")->observer._on_mouse_down.emit();
    ASSERT_TRUE (trained_as ("BELL")) << source();

    EXPECT_TRUE (rig.undo.getUndoDescription().startsWith ("Change reso-fingerprint for ")) << rig.undo.getUndoDescription();
    // Each training is one undo step. The last one went from CHIME to BELL, so undoing it gives
    // CHIME back, the label included.
    rig.undo.undo();
    EXPECT_TRUE (trained_as ("CHIME")) << source();

    // The source label's menu: the default, the chooser, then the folder's
    // audio files; a file trains, DEFAULT goes back to the overtones.
    w->kit.get_layoutable ("src_label")->observer._on_mouse_down.emit();
    ASSERT_FALSE (menus.shown.empty());
    juce::StringArray texts;
    int bell_id = 0, default_id = 0;
    for (const auto& item : menus.shown.back())
    {
        texts.add (item.text);
        if (item.text == "BELL")
            bell_id = item.id;
        if (item.text == "DEFAULT")
            default_id = item.id;
    }
    // A separator has an empty text, which is why two bars follow each other. Neither the text
    // file nor the folder is listed.
    EXPECT_EQ (texts.joinIntoString ("|"), "DEFAULT||CHOOSE WAV ...||BELL|CHIME");
    ASSERT_TRUE (menus.pick (bell_id));
    ASSERT_TRUE (trained_as ("BELL")) << source();
    // The menu is opened again, but the id of DEFAULT from the first time is used; the items come
    // in the same order, so the id still fits.
    w->kit.get_layoutable ("src_label")->observer._on_mouse_down.emit();
    ASSERT_TRUE (menus.pick (default_id));
    EXPECT_TRUE (trained_as ("OVERTONES")) << source();
}

} // namespace
} // namespace vlmk
