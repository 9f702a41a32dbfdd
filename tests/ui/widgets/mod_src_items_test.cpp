// The modulation-source items on a real instance: the names a source tree
// is shown by (also from damaged trees), a CC source relabelled at once, the
// selected look shared by modulation items and expression items through the
// group "mod_src", the remove buttons on hover and the E1..E3 tooltips.
// Mouse tests need a display.
#include "value_widget_rig.h"

#include "core/ids.h"
#include "ui/framework/basic_widgets.h"
#include "ui/widgets/attenuverter.h"
#include "ui/widgets/mod_src_items.h"
#include "ui/widgets/mod_src_value.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// An argument left void leaves its property out, so a tree without a CC number differs from one
// that stores 0. The MIDI cases pass 0 as cc merely to reach midi_src, which also puts a CC_NUM
// into those trees.
juce::ValueTree source_tree (const char* type, juce::var index, juce::var cc = {}, juce::var midi_src = {})
{
    juce::ValueTree tree { juce::Identifier (type) };
    if (! index.isVoid())
        tree.setProperty (MOD_SRC_INDEX, index, nullptr);
    if (! cc.isVoid())
        tree.setProperty (CC_NUM, cc, nullptr);
    if (! midi_src.isVoid())
        tree.setProperty (MIDI_SRC, midi_src, nullptr);
    return tree;
}

struct ModSrcItems : ::testing::Test
{
    // The body of this constructor runs before the members of a derived fixture are built, so the
    // items that ItemWindow holds as members already find their widget kinds registered.
    ModSrcItems()
    {
        register_basic_widget_kinds();
        register_mod_src_value_kind();
    }

    juce::String label_of (ModSrcItemWidgetBase& item, UiKit& kit)
    {
        EXPECT_NE (item.get_selectable_layout(), nullptr);
        auto* label = kit.get_text_label ("label");
        return label != nullptr ? label->text : juce::String ("<none>");
    }

    test::ValueWidgetRig rig;
};

TEST_F (ModSrcItems, LabelsFromTheSourceTree)
{
    const juce::var nan { std::numeric_limits<double>::quiet_NaN() };
    struct Case { juce::ValueTree tree; const char* text; };
    // STRIKE and MAIN_ADSR have fixed names and need no index. CC numbers 0 and 128 both read as
    // invalid, and so does the text "1e300", whose value no int can hold. A NaN index shows as 0,
    // but a NaN MIDI source leaves the suffix blank and does not turn into the PRESS of source 0.
    const Case cases[] = {
        { source_tree ("CFO", 1), "LFO 1" },
        { source_tree ("STRIKE", {}), "VELOCITY" },
        { source_tree ("MAIN_ADSR", {}), "MAIN ADSR" },
        { source_tree ("ADSR", 3), "ADSR 3" },
        { source_tree ("CC", 1, 0), "INVALID CC" },
        { source_tree ("CC", 1, 128), "INVALID CC" },
        { source_tree ("CC", 1, 1), "MODWHEEL" },
        { source_tree ("CC", 1, "1e300"), "INVALID CC" },
        { source_tree ("MIDI", 2, 0, 4), "MIDI 2 - PB" },
        { source_tree ("MIDI", 1, 0, 1), "MIDI 1 - VEL" },
        { source_tree ("MIDI", 3, 0, 0), "MIDI 3 - PRESS" },
        // Outside input: no number reads as 0, never as a wild cast.
        { source_tree ("CFO", nan), "LFO 0" },
        { source_tree ("EXP", "x2"), "EXP 0" },
        { source_tree ("MIDI", 2, nan, nan), "MIDI 2 - " },
    };
    for (const auto& c : cases)
    {
        // The tree's XML in the trace tells which case of the table failed.
        SCOPED_TRACE (c.tree.toXmlString());
        ModSrcWidget item (rig.editor.get(), "mod_item", c.tree);
        EXPECT_EQ (label_of (item, item.kit), c.text);
    }
}

// A juce::ValueTree is a handle to shared data, so a property set through the test's own handle
// reaches the item. No messages are pumped between the change and the check: the label must follow
// within the setProperty call.
TEST_F (ModSrcItems, ControllerChangesRelabelAtOnce)
{
    auto cc = source_tree ("CC", 1, 0);
    ModSrcWidget cc_item (rig.editor.get(), "mod_item", cc);
    EXPECT_EQ (label_of (cc_item, cc_item.kit), "INVALID CC");
    cc.setProperty (CC_NUM, 1, nullptr);
    EXPECT_EQ (label_of (cc_item, cc_item.kit), "MODWHEEL");

    auto midi = source_tree ("MIDI", 2, 0, 1);
    ModSrcWidget midi_item (rig.editor.get(), "mod_item", midi);
    // The source goes from 1 to 4 while the index stays 2, so just the suffix of the label may
    // change, to PB.
    midi.setProperty (MIDI_SRC, 4, nullptr);
    EXPECT_EQ (label_of (midi_item, midi_item.kit), "MIDI 2 - PB");
}

TEST_F (ModSrcItems, ExpressionTooltips)
{
    struct Case { const char* name; const char* tooltip; };
    // E4 shows that a name without a tooltip still makes a complete item, with its label, slider
    // and source text.
    const Case cases[] = {
        { "E1", "Expression 1 - this is modulation source for NOTE-ONSET - usually set to midi-velocity." },
        { "E2", "Expression 2 - this is modulation source for INTENSITY - eg modwheel or MPE-pressure." },
        { "E3", "Expression 3 - this is modulation source for TIMBRE - eg CC11 or MPE-slide." },
        { "E4", "" },
    };
    for (const auto& c : cases)
    {
        ModSrcExpItemWidget item (rig.editor.get(), c.name);
        auto* label = item.kit.get_text_label ("label");
        // Fatal, because the next lines dereference the label.
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->text, c.name);
        EXPECT_EQ (label->get_tooltip(), c.tooltip);
        EXPECT_NE (item.get_atv_slider(), nullptr);
        EXPECT_NE (item.kit.get_text_label ("source"), nullptr) << "made by the script";
        // The property name is the same whichever expression the item stands for.
        EXPECT_EQ (item.selection._is_selected.name, "ModSrcSetupWidget::_is_selected");
    }
}

// Two modulation items and "exp1" in one window, as the editor shows them.
struct ItemWindow : ModSrcItems
{
    // The items are stacked at y 0, 80 and 160, each 300 wide and 60 high, which leaves gaps of 20
    // pixels and free space to the right and below for a pointer that must touch no item.
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs and then finds
        // no children to remove.
        if (! rig.open_window())
            GTEST_SKIP() << "no display";
        rig.editor->setSize (400, 300);
        int y = 0;
        for (auto* c : std::initializer_list<juce::Component*> { &lfo, &adsr, &exp })
        {
            rig.editor->addAndMakeVisible (*c);
            c->setBounds (0, y, 300, 60);
            y += 80;
        }
        // The tests aim at the "svl" inside each item, so its bounds have to be settled before a
        // position is computed from them.
        for (auto* c : std::initializer_list<juce::Component*> { &lfo, &adsr, &exp })
            as_layoutable (c)->relayout();
        // The display's pointer is wherever an earlier test left it: over
        // no item, so that no hover starts before the test's own moves.
        juce::Desktop::setMousePosition (rig.editor->localPointToGlobal (juce::Point<int> (350, 290)));
        test::pump_for (50);
    }
    // Detaches the items without deleting them, as the fixture owns them as members. They are
    // destroyed before the rig, which belongs to the base class, so the editor outlives them.
    void TearDown() override { rig.editor->removeAllChildren(); }

    // The centre of an item's "svl" in editor coordinates.
    juce::Point<float> svl_centre (ModSrcItemWidgetBase& item)
    {
        auto* svl = item.get_selectable_layout();
        // The conversion goes through the parent chain, so the item must already be a child of the
        // editor.
        return rig.editor->getLocalArea (svl, svl->getLocalBounds()).getCentre().toFloat();
    }

    // Whether the top-left corner pixel of an item's "svl" shows mod_sel.
    bool marks_shown (ModSrcItemWidgetBase& item)
    {
        auto* svl = item.get_selectable_layout();
        const auto shot = test::render (*svl);
        // The match is exact: a corner that is blended with something else counts as not marked.
        return shot.getPixelAt (0, 0) == NamedColour ("mod_sel").get();
    }

    // Gives the name of the colour and not its value, so the checks hold whatever palette is
    // loaded.
    juce::String label_colour (UiKit& kit) { return kit.get_text_label ("label")->text_clr.name; }

    ModSrcWidget lfo { rig.editor.get(), "mod_item", source_tree ("CFO", 1) };
    ModSrcWidget adsr { rig.editor.get(), "mod_item", source_tree ("ADSR", 1) };
    ModSrcExpItemWidget exp { rig.editor.get(), "E1" };
};

TEST_F (ItemWindow, APressHighlightsOnlyThePressedItem)
{
    struct Case { ModSrcItemWidgetBase* pressed; };
    // The order goes from a modulation item to the expression item and back to a modulation item,
    // so the selection crosses between the two item types in both directions.
    const Case cases[] = { { &lfo }, { &exp }, { &adsr } };
    for (const auto& c : cases)
    {
        rig.click (svl_centre (*c.pressed));
        test::pump_for (20);
        const std::pair<ModSrcItemWidgetBase*, UiKit*> items[] = { { &lfo, &lfo.kit }, { &adsr, &adsr.kit }, { &exp, &exp.kit } };
        for (const auto& [item, kit] : items)
        {
            // True for one of the three items per press. The other two are checked as well, so a
            // highlight left over from the previous press fails.
            const bool pressed = item == c.pressed;
            SCOPED_TRACE (kit->get_name() + (pressed ? " pressed" : " other"));
            EXPECT_EQ (label_colour (*kit), pressed ? "mod_sel" : "mod_normal");
            EXPECT_EQ (item->get_selectable_layout()->sel_indicator.name, pressed ? "mod_sel" : "invisible");
            EXPECT_EQ (marks_shown (*item), pressed);
        }
    }
}

TEST_F (ItemWindow, HiddenSelectionWhileAnotherTabShows)
{
    rig.click (svl_centre (lfo));
    ASSERT_EQ (label_colour (lfo.kit), "mod_sel");
    // Hiding changes the look alone. The text and the corner mark go back to normal while the
    // selection property stays true.
    lfo.set_selection_hidden (true);
    EXPECT_EQ (label_colour (lfo.kit), "mod_normal");
    EXPECT_FALSE (marks_shown (lfo));
    EXPECT_TRUE (lfo.selection._is_selected.property->value) << "still the group's selection";

    // Hidden before the press, so that the press selects an item that may not show it. The lfo
    // item is still hidden from above and has lost the selection too, so it stays normal on both
    // counts.
    exp.set_selection_hidden (true);
    rig.click (svl_centre (exp));
    EXPECT_EQ (label_colour (exp.kit), "mod_normal") << "selected, not shown";
    EXPECT_EQ (label_colour (lfo.kit), "mod_normal");
    exp.set_selection_hidden (false);
    EXPECT_EQ (label_colour (exp.kit), "mod_sel") << "shown at once";
    EXPECT_TRUE (marks_shown (exp));

    // An item made while its group already selected something starts right.
    ModSrcExpItemWidget later (rig.editor.get(), "E2");
    // The group's selection is E1 at this point, so a new E2 must come up unselected. It is never
    // laid out, hence the check on the colour name alone.
    EXPECT_EQ (label_colour (later.kit), "mod_normal");
}

TEST_F (ItemWindow, RemoveButtonsOnlyWhileTheMouseIsOver)
{
    auto* lfo_buttons = lfo.kit.get_component ("buttons");
    auto* adsr_buttons = adsr.kit.get_component ("buttons");
    ASSERT_NE (lfo_buttons, nullptr);
    EXPECT_FALSE (lfo_buttons->isVisible());
    EXPECT_FALSE (adsr_buttons->isVisible());

    // Empty modifiers mean that no button is held: this is a plain move.
    rig.mouse (svl_centre (lfo), {});
    EXPECT_TRUE (lfo_buttons->isVisible());
    EXPECT_FALSE (adsr_buttons->isVisible());
    // Going straight to the neighbour must hide the first item's buttons as well as show the
    // second's.
    rig.mouse (svl_centre (adsr), {});
    EXPECT_FALSE (lfo_buttons->isVisible());
    EXPECT_TRUE (adsr_buttons->isVisible());
    // The items end at x 300 and y 220, so this point is over none of them.
    rig.mouse ({ 390.0f, 290.0f }, {});
    EXPECT_FALSE (adsr_buttons->isVisible());
}

} // namespace
} // namespace vlmk
