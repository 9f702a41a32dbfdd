// Block widgets over a real effect chain: the layout comes from a script,
// the controls bind to the block's parameters, the label drops the instance
// number and the line shows the block's overload within one tick.
#include <gtest/gtest.h>

#include "../../blocks/block_rig.h"
#include "blocks/gain_block.h"
#include "core/audio_thread.h"
#include "params/plugin_param.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/layout_reader.h"
#include "ui/framework/ui_rig.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/block_widget.h"
#include "strip_rig.h"
#include "ui/widgets/syncers.h"

namespace vlmk {
namespace {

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
                           "    Label=block_name\r\n";

class BlockWidgetTest : public ::testing::Test
{
protected:
    BlockWidgetTest()
    {
        register_basic_widget_kinds();
        register_button_kinds();
        editor.layout_reader = std::make_unique<LayoutReader> (&editor, script);
        rig.set01 ("fx1_on", 1.0f);
        chain->set_sample_rate (48000.0);
    }

    std::unique_ptr<BlockWidget> make (const juce::String& iid)
    {
        const bool filter = iid.startsWith ("Saturate");
        auto b = (filter ? filters : chain)->find_block (iid);
        EXPECT_NE (b, nullptr) << iid;
        if (b == nullptr)
            return {};
        return std::unique_ptr<BlockWidget> ((filter ? filter_factory : factory)->make_block_widget (&editor, b->make_tree()));
    }

    std::shared_ptr<PluginParam> bound (BlockWidget& w, const juce::String& id)
    {
        auto* s = as_syncable (w.kit.find (id));
        return s != nullptr ? s->get_synced_param() : nullptr;
    }

    void run (float level, int samples)
    {
        const AudioThread::Scope audio;
        for (int done = 0; done < samples; done += 32)
        {
            for (int i = 0; i < 32; ++i)
                buffer.left[i] = buffer.right[i] = level;
            chain->process (buffer, 32, 1.0f);
        }
    }

    test::EditorRig editor_rig;
    test::TestEditor editor { editor_rig };
    test::BlockRig rig;
    BlockStripState strip { "fx1", rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> chain = test::block_defs().get_fx_def()->make_chain (&strip, &rig.voices[1], &rig);
    std::shared_ptr<BlockWidgetFactory> factory = std::make_shared<BlockWidgetFactory> (chain, &rig.undo);
    BlockStripState filter_strip { "fil", rig.lock, &rig.undo, nullptr };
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
    EXPECT_EQ (factory->get_widget_name (*saturate), "SaturatorBlock");
    EXPECT_EQ (factory->get_widget_name (*gain), "GenericBlockWidget_3");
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
    EXPECT_EQ (bound (*w, "s_0"), b->get_param_ptr (3));
    EXPECT_TRUE (w->kit.find ("s_0")->isVisible());
    for (const char* hidden : { "s_1", "s_2" })
    {
        SCOPED_TRACE (hidden);
        EXPECT_FALSE (w->kit.find (hidden)->isVisible());
        EXPECT_EQ (bound (*w, hidden), nullptr);
    }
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
        EXPECT_EQ (label->frame_clr.name, c.accent);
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
    gain->get_param (GainBlock::gain)->set_value (20.0f);
    auto w = make ("GainBlock_1");
    ASSERT_NE (w, nullptr);
    ASSERT_NE (w->line, nullptr);
    EXPECT_EQ (w->line->frame_clr.name, "block_name");

    run (0.01f, 20000);
    w->timerCallback();
    EXPECT_FALSE (w->clip_shown);
    EXPECT_EQ (w->line->frame_clr.name, "block_name");

    run (0.5f, 64);
    w->timerCallback();
    EXPECT_TRUE (w->clip_shown);
    EXPECT_EQ (w->line->frame_clr.name, "block_clip_clr");

    run (0.01f, (int) VoiceBlock::overload_window + 64);
    w->timerCallback();
    EXPECT_FALSE (w->clip_shown);
    EXPECT_EQ (w->line->frame_clr.name, "block_name");
}

TEST_F (BlockWidgetTest, WidgetOutlivingItsBlockStaysQuiet)
{
    auto w = make ("GainBlock_1");
    ASSERT_NE (w, nullptr);
    chain.reset();
    EXPECT_FALSE (w->is_clipping());
    w->timerCallback();
    EXPECT_EQ (factory->make_block_widget (&editor, juce::ValueTree ("BLOCK")), nullptr);
}

} // namespace
} // namespace vlmk
