// The keytrack, math and macro pages: titles, the curve they edit, the math
// page's unbound input dial and empty block strip, the empty macro page.
#include <gtest/gtest.h>

#include "core/ids.h"
#include "panel_rig.h"
#include "state/undo.h"
#include "ui/framework/basic_widgets.h"
#include "ui/panels/block_strip_uix.h"
#include "ui/panels/mod_pages.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/linear_curve_widget.h"

namespace vlmk {
namespace {

// The number is a var so that a test can store something that is no number, such as "junk". The
// null undo manager keeps this setup out of the undo history.
juce::ValueTree numbered (const char* type, const juce::var& number)
{
    juce::ValueTree tree (type);
    tree.setProperty (MOD_SRC_INDEX, number, nullptr);
    return tree;
}

TEST (ModPages, KeytrackPageShowsItsNumberAndEditsTheSourceCurve)
{
    test::PanelRig rig;
    rig.open();
    const auto source = numbered ("KEYTRACK", 1);
    // Declared after the rig, so the page is destroyed while the editor it points to still exists.
    ModSrcKeytrackWidget page (&rig.ui(), source, rig.model().get_undo_manager());
    EXPECT_EQ (page.kit.get<TextLabel> ("src")->getText(), "KEYTRACK 1");
    auto* curve = page.kit.get<LinearCurveWidget> ("curve_edit");
    ASSERT_NE (curve, nullptr);
    // Being found in the kit does not prove that the curve is placed on the page, so its parent is
    // checked as well.
    EXPECT_TRUE (page.isParentOf (curve));
    // ValueTree equality means the same underlying node, not equal content, so this shows that the
    // curve edits the source itself and not a copy.
    EXPECT_EQ (curve->tree, source);
    EXPECT_EQ (curve->property.toString(), "LINEAR_CURVE");
    EXPECT_EQ (curve->get_tooltip(), "Click and drag to edit the curve. Double-click to remove a point");
}

TEST (ModPages, MathPageHasAnUnboundInputAndAnEmptyStrip)
{
    // Stored numbers are outside input: what is no number 1.. reads as 0.
    const std::pair<juce::var, const char*> cases[] = {
        { 2, "MATH 2" }, { 0, "MATH 0" }, { -1, "MATH 0" }, { "junk", "MATH 0" } };
    for (const auto& [number, title] : cases)
    {
        SCOPED_TRACE (number.toString());
        // Each number gets a new rig, so no page or log line carries over from the case before.
        test::PanelRig rig;
        rig.open();
        const auto source = numbered ("MATH", number);
        ModSrcMathWidget page (&rig.ui(), source, rig.model().get_undo_manager(), rig.model().get_modulation_registry());
        EXPECT_EQ (page.kit.get<TextLabel> ("src")->getText(), title);
        auto* input = page.kit.get<LabeledSlider> ("input");
        ASSERT_NE (input, nullptr);
        // The dial must exist and still have no parameter, which is why the pointer to the dial is
        // checked first.
        EXPECT_EQ (input->get_synced_param(), nullptr);
        auto* strip = page.kit.get<BlockStripWidget> ("blockchain");
        ASSERT_NE (strip, nullptr);
        EXPECT_EQ (strip->chain, nullptr);
        // The strip has its handler even though no chain is attached to it yet.
        ASSERT_NE (page.block_strip_uix, nullptr);
        EXPECT_EQ (page.kit.get<LinearCurveWidget> ("curve_edit")->tree, source);
        // The log is not cleared after opening, so lines logged while the editor and the page were
        // built are searched too.
        for (const auto& line : rig.logs.lines())
            EXPECT_FALSE (line.contains ("uikit ")) << line;
    }
}

TEST (ModPages, MacroPageIsEmpty)
{
    test::PanelRig rig;
    rig.open();
    // Even with a valid source number the macro page adds no child components, registers no ids
    // and makes no block strip handler, so code that handles pages must accept a null
    // block_strip_uix.
    ModSrcMacroWidget page (&rig.ui(), numbered ("MAC", 1), rig.model().get_undo_manager(),
                            rig.model().get_modulation_registry());
    EXPECT_EQ (page.getNumChildComponents(), 0);
    EXPECT_TRUE (page.kit.get_ids().isEmpty());
    EXPECT_EQ (page.block_strip_uix, nullptr);
}

} // namespace
} // namespace vlmk
