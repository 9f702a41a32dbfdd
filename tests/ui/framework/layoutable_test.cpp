/*
 * Places small widgets on whole-number rectangles and compares the result with pixels worked out
 * by hand. The tests build plain component trees on the stack, set public fields such as W or
 * gray_out_alpha, and then call the function that turns those fields into bounds, alpha or
 * accessibility text. Most widgets have a null editor; the greying test needs a real one, because
 * high contrast is read from it. Containers lay out their children when their own bounds are set,
 * so children are added before setBounds. The last test covers the signals between a widget and
 * objects that outlive it.
 */
#include "ui/framework/layoutable.h"

#include "ui/framework/layout_containers.h"
#include "ui_rig.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// The smallest component that is also Layoutable: it passes itself on as the component that the
// layout part works on. With no editor given it gets null, which is enough for the tests of
// geometry, tables and signals.
struct Widget : juce::Component, Layoutable
{
    explicit Widget (PluginUi* editor = nullptr) : Layoutable (editor, this) {}
    void paint (juce::Graphics&) override {}
    void repaint_counted() { ++repaints; }
    int repaints = 0;
};

TEST (Layoutable, MarginsAndJustifiedSquares)
{
    struct Margin
    {
        const char* what;
        LayoutGeometry geometry;
        juce::Rectangle<int> cell, expected;
    };
    // Builds a geometry with a few fields changed from their defaults, so that a table row names
    // only the margins it is about.
    const auto with = [] (auto set) { LayoutGeometry g; set (g); return g; };
    // Margins are fractions of the cell, and those on one side add up: S 0.1 and A 0.05 take 15 of
    // 100 on the left and again on the right, leaving 70. A fraction of a pixel is dropped, so
    // 0.019 of 100 takes 1 and not 2. Where the margins exceed the cell, the size stops at 0 (100
    // - 70 - 70 would be -40), while the position still moves by the full left and top margin,
    // here to 70 and 200.
    const Margin margins[] = {
        { "no margins", {}, { 10, 20, 100, 50 }, { 10, 20, 100, 50 } },
        { "left and top", with ([] (auto& g) { g.L = 0.1f; g.T = 0.2f; }), { 0, 0, 100, 50 }, { 10, 10, 90, 40 } },
        { "side, vertical, all", with ([] (auto& g) { g.S = 0.1f; g.V = 0.1f; g.A = 0.05f; }), { 0, 0, 100, 100 },
          { 15, 15, 70, 70 } },
        { "truncated toward zero", with ([] (auto& g) { g.R = 0.019f; g.B = 0.019f; }), { 0, 0, 100, 100 },
          { 0, 0, 99, 99 } },
        { "more than the cell", with ([] (auto& g) { g.L = 0.7f; g.R = 0.7f; g.T = 2.0f; }), { 0, 0, 100, 100 },
          { 70, 200, 0, 0 } },
    };
    for (const auto& m : margins)
    {
        Widget widget;
        widget.W = m.geometry.W;
        widget.L = m.geometry.L;
        widget.R = m.geometry.R;
        widget.S = m.geometry.S;
        widget.V = m.geometry.V;
        widget.A = m.geometry.A;
        widget.T = m.geometry.T;
        widget.B = m.geometry.B;
        set_bounds_with_margins (&widget, m.cell);
        EXPECT_EQ (widget.getBounds(), m.expected) << m.what;
    }
    juce::Component plain;
    set_bounds_with_margins (&plain, { 3, 4, 5, 6 });
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (3, 4, 5, 6)) << "no Layoutable part: the cell itself";

    struct Square
    {
        juce::Rectangle<int> area;
        float h, v;
        juce::Rectangle<int> expected;
    };
    // The square's side is the shorter edge of the area, and the justification moves it along the
    // longer one. In 100 x 40 the spare length is 60: -1 gives x 0, 0 gives 30, 1 gives 60. An odd
    // spare length rounds down, as 101 - 40 = 61 gives 30. A value past the range stops at the
    // edge (-2 gives y 0), and 0.5 is a case of its own that returns the whole area.
    const Square squares[] = {
        { { 0, 0, 100, 40 }, 0.0f, 0.0f, { 30, 0, 40, 40 } },
        { { 0, 0, 100, 40 }, 0.5f, 0.0f, { 0, 0, 100, 40 } },
        { { 0, 0, 100, 40 }, -1.0f, 0.0f, { 0, 0, 40, 40 } },
        { { 0, 0, 100, 40 }, 1.0f, 0.0f, { 60, 0, 40, 40 } },
        { { 0, 0, 40, 101 }, 0.0f, 0.0f, { 0, 30, 40, 40 } },
        { { 0, 0, 40, 100 }, 0.0f, 1.0f, { 0, 60, 40, 40 } },
        { { 0, 0, 40, 100 }, 0.0f, -2.0f, { 0, 0, 40, 40 } },
    };
    for (const auto& s : squares)
        EXPECT_EQ (get_justified_square (s.area, s.h, s.v), s.expected);
}

TEST (Layoutable, TablesNameAndAddChild)
{
    Widget widget;
    EXPECT_EQ (widget.getName(), "layoutable");
    struct Key
    {
        const char* key;
        bool numeric;
    };
    const Key keys[] = { { "W", true }, { "Y", true }, { "header_alpha", true }, { "sharp_right", true },
                         { "gray_out_alpha", true }, { "tooltip", false }, { "frame_clr", false },
                         { "frame_back_clr", false }, { "desc", false }, { "help", false } };
    // The flag chooses the table to search: numbers and strings are registered separately, and a
    // lookup returns a pointer to the field, or null for an unknown key.
    for (const auto& k : keys)
        EXPECT_EQ (k.numeric ? widget.find_float_param (k.key) != nullptr : widget.find_string_param (k.key) != nullptr, true)
            << k.key;
    // The string table points at the name inside the colour reference, so writing through it
    // changes which colour is looked up.
    EXPECT_EQ (widget.find_string_param ("frame_clr"), &widget.frame_clr.name);

    float other = 0;
    // The table keeps the address it was given and not a copy of the value, so a registered
    // variable has to live as long as the table is used.
    widget.add_float_param ("W", &other);
    EXPECT_EQ (widget.find_float_param ("W"), &other) << "the last registration wins";

    V_Layout parent (nullptr), second (nullptr);
    parent.id = "p";
    Widget child;
    // With true the child is placed: it becomes visible, takes over the parent's id and is marked
    // as placed. That is why the id is set before this call.
    parent.add_child (&child, true);
    EXPECT_TRUE (child.isVisible()) << "shown when first placed";
    EXPECT_EQ (child.parent_id, "p");
    EXPECT_TRUE (child.placed);
    // Hidden by hand, so that the move to the second parent can show that only the first placement
    // makes a child visible.
    child.setVisible (false);
    second.add_child (&child, true);
    EXPECT_EQ (child.getParentComponent(), &second);
    EXPECT_FALSE (child.isVisible()) << "a moved component keeps its visibility";
    parent.add_child (&child, false);
    EXPECT_EQ (child.getParentComponent(), nullptr) << "only detached";

    // Never into itself or below itself.
    V_Layout outer (nullptr), inner (nullptr);
    // This order matters: once inner sits in outer, adding outer to inner would close a ring of
    // parents. The refused calls return false and leave both parents as they were.
    EXPECT_TRUE (outer.add_child (&inner, true));
    EXPECT_FALSE (outer.add_child (&outer, true));
    EXPECT_FALSE (inner.add_child (&outer, true));
    EXPECT_EQ (outer.getParentComponent(), nullptr);
    EXPECT_EQ (inner.getParentComponent(), &outer);
}

TEST (Layoutable, MarginsFromAnyFloatStayDefined)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float a;
        juce::Rectangle<int> expected;
    };
    // The margin in pixels is limited to 2^24 either way, which keeps the sums inside an int. For
    // 1e30 the left edge is 10 + 2^24 and the width, 100 - 2 * 2^24, is cut to 0. For -1e30 the
    // cell grows by 2^24 on both sides. NaN and infinity count as no margin, so the cell comes
    // back unchanged.
    const Case cases[] = {
        { 1e30f, { 10 + (1 << 24), 20 + (1 << 24), 0, 0 } },
        { -1e30f, { 10 - (1 << 24), 20 - (1 << 24), 100 + 2 * (1 << 24), 50 + 2 * (1 << 24) } },
        { nan, { 10, 20, 100, 50 } },
        { inf, { 10, 20, 100, 50 } },
    };
    for (const auto& c : cases)
    {
        Widget widget;
        widget.A = c.a;
        set_bounds_with_margins (&widget, { 10, 20, 100, 50 });
        EXPECT_EQ (widget.getBounds(), c.expected) << c.a;
    }
}

TEST (Layoutable, GrayOutAndAccessibility)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    // The tree is outer > inner and outer > plain > beyond. The walk up from a widget ends at the
    // first parent that is not Layoutable, so beyond never learns that outer is grey.
    V_Layout outer (&editor);
    juce::Component plain;
    Widget inner (&editor), beyond (&editor);
    outer.addAndMakeVisible (inner);
    outer.addAndMakeVisible (plain);
    plain.addAndMakeVisible (beyond);

    outer.set_gray_out (true);
    EXPECT_NE (outer.getComponentEffect(), nullptr);
    EXPECT_FLOAT_EQ (outer.getAlpha(), 0.6f);
    EXPECT_TRUE (inner.is_grayed_out());
    EXPECT_FALSE (beyond.is_grayed_out()) << "a plain component breaks the chain";

    // The flag and the alpha are plain fields, so nothing changes until update_alpha is called.
    // High contrast then uses 0.9 in place of the field's 0.2.
    editor.high_contrast = true;
    outer.gray_out_alpha = 0.2f;
    outer.update_alpha (true);
    // JUCE stores a component's alpha in eight bits, so 0.9 (229.5 of 255) comes back slightly off
    // and needs a tolerance. 0.6 is exactly 153 of 255 and can be compared directly.
    EXPECT_NEAR (outer.getAlpha(), 0.9f, 0.005f);
    EXPECT_FLOAT_EQ (inner.getAlpha(), 1.0f);
    outer.set_gray_out (false);
    EXPECT_FLOAT_EQ (outer.getAlpha(), 1.0f);
    EXPECT_EQ (outer.getComponentEffect(), nullptr);

    // A part greyed inside a greyed one takes no second alpha (the two
    // would multiply into a text too faint to read), whatever was greyed
    // first, and gets its own alpha back when the outer one is restored.
    outer.set_gray_out (true);
    inner.set_gray_out (true);
    EXPECT_FLOAT_EQ (inner.getAlpha(), 1.0f);
    outer.set_gray_out (false);
    EXPECT_NEAR (inner.getAlpha(), 0.9f, 0.005f) << "high contrast still on";
    editor.high_contrast = false;
    inner.update_alpha (false);
    EXPECT_FLOAT_EQ (inner.getAlpha(), 0.6f);
    outer.set_gray_out (true);
    EXPECT_FLOAT_EQ (inner.getAlpha(), 1.0f);
    // Greyed while it has no parent, so it carries its own 0.6. Joining and leaving the greyed
    // outer part must each work the alpha out again with no call from here.
    Widget late (&editor);
    late.set_gray_out (true);
    EXPECT_FLOAT_EQ (late.getAlpha(), 0.6f);
    outer.addAndMakeVisible (late);
    EXPECT_FLOAT_EQ (late.getAlpha(), 1.0f) << "placed under a greyed part";
    outer.removeChildComponent (&late);
    EXPECT_FLOAT_EQ (late.getAlpha(), 0.6f);
    outer.set_gray_out (false);
    inner.set_gray_out (false);

    inner.tooltip = "tip";
    // The three texts reach the component only through this call; setting the fields alone does
    // nothing. Title and description both come from desc, which is still empty here.
    inner.update_accessibility();
    EXPECT_EQ (inner.getTitle(), "");
    EXPECT_EQ (inner.getDescription(), "");
    EXPECT_EQ (inner.getHelpText(), "tip") << "no help: the tooltip";
    inner.desc = "Gain";
    inner.help = "Output gain";
    inner.update_accessibility();
    inner.desc = "Later";
    inner.update_accessibility();
    EXPECT_EQ (inner.getTitle(), "Gain") << "a title once set stays";
    EXPECT_EQ (inner.getDescription(), "Later");
    EXPECT_EQ (inner.getHelpText(), "Output gain");
}

TEST (Layoutable, ContainersShareByWeight)
{
    // Weights 1 and 3 split 400 pixels into cells of 100 and 300. The side margin is a fraction of
    // the widget's own cell and not of the row: 0.1 of 300 takes 30 on either side, so b starts at
    // 100 + 30 and is 240 wide.
    H_Layout row (nullptr);
    Widget a, b;
    a.W = 1;
    b.W = 3;
    b.S = 0.1f;
    row.addAndMakeVisible (a);
    row.addAndMakeVisible (b);
    row.setBounds (0, 0, 400, 50);
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, 100, 50));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (130, 0, 240, 50));

    // Here X, Y, W and H are fractions of the container and not weights: 0.25 of 200 is x 50, 0.5
    // of 100 is y 50, and the size is 100 x 25.
    FixedPosLayout fixed (nullptr);
    Widget placed;
    placed.X = 0.25f;
    placed.Y = 0.5f;
    placed.W = 0.5f;
    placed.H = 0.25f;
    fixed.addAndMakeVisible (placed);
    fixed.setBounds (0, 0, 200, 100);
    EXPECT_EQ (placed.getBounds(), juce::Rectangle<int> (50, 50, 100, 25));
}

TEST (Layoutable, DestructionLeavesNoListenerBehind)
{
    // A widget whose _on_dtor a listener hears; afterwards neither the
    // widget's observer nor its receiver part is reachable.
    struct Listener : Receiver
    {
    } listener;
    // The counter and both signal partners are declared outside the inner block, so they are still
    // alive when the widget goes and can be checked afterwards.
    int heard = 0;
    Signal<> outside { "outside" };
    {
        Widget widget;
        widget._on_dtor.connect (&listener, [&heard] { ++heard; });
        outside.connect (&widget, [] { FAIL() << "called into a destroyed widget"; });
        EXPECT_EQ (outside.num_connections(), 1);
    }
    EXPECT_EQ (heard, 1);
    EXPECT_EQ (outside.num_connections(), 0);
    // If the connection had survived, this would run the lambda with FAIL in it.
    outside.emit();
}

} // namespace
} // namespace vlmk
