// The modulation matrix on a real instance's routings: one row per routing,
// the missing-routing log line, geometry from n_lines, sorting that keeps
// every cell on its own row's routing, REMOVE as one undo step posted after
// the click, and the texts and separators of the painted cells. Tests with
// mouse input need a display.
#include "value_widget_rig.h"

#include "ui/widgets/attenuverter.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/mod_matrix.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// The routings lead and the matrix follows: tests change a routing, and the two connections turn
// that into row changes. Rows added by hand are used where a test needs one that has no routing
// behind it.
struct ModMatrix : ::testing::Test
{
    void SetUp() override
    {
        source = rig.first_source();
        // Every routing in these tests starts at this source. A fatal failure in SetUp keeps the
        // test body from running without one.
        ASSERT_TRUE (source.isNotEmpty());
        rig.editor->setSize (510, 240);
        rig.editor->addAndMakeVisible (matrix);
        matrix.setBounds (0, 0, 510, 240);
        // What the modulation tab's controller does.
        rig.routes()._on_modulation_added.connect (&tab, [this] (juce::String s, juce::String d)
                                                   { matrix.add_row (rig.routes().get_modulation_info (s, d)); });
        rig.routes()._on_modulation_removed.connect (&tab, [this] (juce::String s, juce::String d) { matrix.remove_row (s, d); });
    }
    // Detaches the children without deleting them, which suits the matrix: it is a member here and
    // the editor does not own it.
    void TearDown() override { rig.editor->removeAllChildren(); }

    // Never touches the matrix: the row arrives through the signal connected in SetUp.
    void add (const char* destination, float depth) { rig.routes().add_modulation (source, destination, depth, false); }
    // Lists the rows in their present order, so a sort can be checked as a plain list of ids.
    juce::StringArray destinations() const
    {
        juce::StringArray ids;
        for (const auto& r : matrix.rows)
            ids.add (r.destination_id);
        return ids;
    }

    // The order of these members matters. The matrix is built from the rig's editor, so the rig
    // comes first and is destroyed last; tab, which the connections are tied to, goes before the
    // matrix they call.
    test::ValueWidgetRig rig;
    ModMatrixWidget matrix { rig.editor.get() };
    Receiver tab;
    juce::String source;
};

TEST_F (ModMatrix, OneRowPerRoutingAndALogLineForAnAbsentOne)
{
    add ("osc1_chain_mix", 0.5f);
    // The signal has already added this row, so adding the same source and destination again must
    // leave the count at 1.
    matrix.add_row (rig.routes().get_modulation_info (source, "osc1_chain_mix"));
    EXPECT_EQ (matrix.getNumRows(), 1) << "a duplicate add";

    // Forgets whatever was logged while setting up, so that the count of 1 below belongs to this
    // removal alone.
    rig.logs.clear();
    matrix.remove_row (source, "fil_chain_mix");
    EXPECT_EQ (matrix.getNumRows(), 1);
    EXPECT_EQ (rig.logs.count ("Cant remove modulation from mod-matrix as it does not exist: src=" + source + " dest=fil_chain_mix"), 1);

    rig.routes().remove_modulation (source, "osc1_chain_mix");
    EXPECT_EQ (matrix.getNumRows(), 0);
}

TEST_F (ModMatrix, GeometryFromTheLineCount)
{
    struct Case { float n_lines; int height; int header; int row; };
    // The figures fit a row of height / (lines + 2), with at least one line, and a header of one
    // and a half rows. 240 / 12 gives 20 and 30; zero lines count as one, so 240 / 3 gives 80 and
    // 120. At a height of 6 the row stays at 1 px while the header drops to 0.
    const Case cases[] = { { 10.0f, 240, 30, 20 }, { 0.0f, 240, 120, 80 }, { -3.0f, 30, 15, 10 }, { 10.0f, 6, 0, 1 } };
    for (const auto& c : cases)
    {
        matrix.n_lines = c.n_lines;
        matrix.setBounds (0, 0, 510, c.height);
        // JUCE calls resized from setBounds only when the size changes. The second case keeps 510
        // x 240 and alters just n_lines, so the layout has to be asked for.
        matrix.resized();
        EXPECT_EQ (matrix.table.getHeaderHeight(), c.header) << c.n_lines << " " << c.height;
        EXPECT_EQ (matrix.table.getRowHeight(), c.row) << c.n_lines << " " << c.height;
    }
    // All six columns inside the width, in their order on screen.
    auto& header = matrix.table.getHeader();
    // An index past the end of a StringArray yields an empty string, so a seventh column would
    // fail the name check too.
    const juce::StringArray names { "REMOVE", "MOD SRC", "DEPTH", "PARAM", "SECTION", "MODULE" };
    int total = 0;
    for (int i = 0; i < header.getNumColumns (true); ++i)
    {
        EXPECT_EQ (header.getColumnName (header.getColumnIdOfIndex (i, true)), names[i]);
        total += header.getColumnWidth (header.getColumnIdOfIndex (i, true));
    }
    EXPECT_EQ (header.getNumColumns (true), 6);
    EXPECT_LE (total, 510);
    // Rounding six widths down to whole pixels loses less than 6 px in all, so the total may fall
    // as low as 505 but no further.
    EXPECT_GE (total, 505);
}

TEST_F (ModMatrix, SortingKeepsEveryCellOnItsRowsRouting)
{
    // The signs matter: backwards by value gives 0.75, 0.1, -0.5, whereas an order by magnitude
    // would put -0.5 second.
    add ("osc1_chain_mix", -0.5f);
    add ("fil_chain_mix", 0.75f);
    add ("osc1_pan", 0.1f);
    ASSERT_EQ (matrix.getNumRows(), 3);
    EXPECT_EQ (destinations(), juce::StringArray ({ "osc1_chain_mix", "fil_chain_mix", "osc1_pan" })) << "added order";

    // DEPTH backwards, called as the table calls it (the header's own later
    // column update must not be what puts the cells right).
    test::render (matrix);
    // The render above has already created cell components for the added order, so this call must
    // bind them anew and not merely reorder the rows.
    matrix.sortOrderChanged (ModMatrixWidget::depth, false);
    EXPECT_EQ (destinations(), juce::StringArray ({ "fil_chain_mix", "osc1_pan", "osc1_chain_mix" }));

    for (int row = 0; row < matrix.getNumRows(); ++row)
    {
        const auto& info = matrix.rows.getReference (row);
        SCOPED_TRACE (info.destination_id);
        auto* knob = dynamic_cast<ATVSlider*> (matrix.table.getCellComponent (ModMatrixWidget::depth, row));
        ASSERT_NE (knob, nullptr);
        // The knob has to hold the depth parameter of this row's own routing. Left on its old
        // binding, it would change the depth of another routing.
        EXPECT_EQ (knob->get_bound_object_id(), rig.routes().get_modulation (source, info.destination_id)->depth->registry_key);
        EXPECT_EQ (knob->target_param_id, info.destination_id);
        auto* label = dynamic_cast<ParamLabel*> (matrix.table.getCellComponent (ModMatrixWidget::param, row));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->param_id, info.destination_id);
        auto* remove = dynamic_cast<MMRemoveBtn*> (matrix.table.getCellComponent (ModMatrixWidget::remove, row));
        ASSERT_NE (remove, nullptr);
        // The button knows only a row index, not a routing, so a stale index would remove the
        // wrong one.
        EXPECT_EQ (remove->row, row);
    }

    // Later adds keep the order; equal keys keep theirs (one source only).
    add ("osc1_gain", 0.9f);
    // The depth sort is still in force, so 0.9 goes above 0.75 and not to the end.
    EXPECT_EQ (destinations()[0], "osc1_gain");
    // All four rows share one source and compare as equal, so only a stable sort leaves the depth
    // order as it was.
    matrix.sortOrderChanged (ModMatrixWidget::mod_src, true);
    EXPECT_EQ (destinations(), juce::StringArray ({ "osc1_gain", "fil_chain_mix", "osc1_pan", "osc1_chain_mix" }));
}

TEST_F (ModMatrix, MissingParameterOrRoutingReadsEmpty)
{
    add ("osc1_chain_mix", 0.5f);
    // It has neither a routing nor a parameter, so sorting, texts and cells all meet the null
    // pointer.
    ModulationInfo orphan { "nowhere", "no_param", "LFO 9", nullptr };
    matrix.add_row (orphan);
    ASSERT_EQ (matrix.getNumRows(), 2);
    for (int column : { ModMatrixWidget::section, ModMatrixWidget::module, ModMatrixWidget::depth, ModMatrixWidget::param })
        matrix.sortOrderChanged (column, false);
    // The sorts may have moved the orphan, so it is looked up by its source and not by a fixed
    // index.
    for (int r = 0; r < matrix.getNumRows(); ++r)
    {
        if (matrix.rows.getReference (r).source_id != "nowhere")
            continue;
        EXPECT_EQ (matrix.cell_text (r, ModMatrixWidget::section), "");
        EXPECT_EQ (matrix.cell_text (r, ModMatrixWidget::module), "");
        EXPECT_EQ (matrix.cell_text (r, ModMatrixWidget::mod_src), "LFO 9");
        EXPECT_EQ (matrix.depth_of (matrix.rows.getReference (r)), 0.0f);
        // With no component to reuse, the call makes a new one that belongs to the caller, hence
        // the delete below.
        auto* label = dynamic_cast<ParamLabel*> (matrix.refreshComponentForCell (r, ModMatrixWidget::param, false, nullptr));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->text, "");
        delete label;
    }

    // A reused knob whose routing went is unbound; cells past the end are none.
    const auto row_of = [this] (const juce::String& id)
    {
        for (int r = 0; r < matrix.getNumRows(); ++r)
            if (matrix.rows.getReference (r).source_id == id)
                return r;
        return -1;
    };
    auto* knob = new ATVSlider (rig.editor.get());
    // Stands in for the table, which passes in a cell's existing component. Getting the same
    // pointer back means the knob was bound again and not replaced.
    ASSERT_EQ (matrix.refreshComponentForCell (row_of (source), ModMatrixWidget::depth, false, knob), knob);
    EXPECT_TRUE (knob->get_bound_object_id().isNotEmpty());
    rig.routes().remove_modulation (source, "osc1_chain_mix");   // its row goes with it
    // The removal took the row along, so it is put back by hand, now without a routing. The knob
    // must then let go of the old depth parameter and return to 0.
    matrix.add_row (ModulationInfo { source, "osc1_chain_mix", "stale", rig.param ("osc1_chain_mix") });
    ASSERT_EQ (matrix.refreshComponentForCell (row_of (source), ModMatrixWidget::depth, false, knob), knob);
    EXPECT_TRUE (knob->get_bound_object_id().isEmpty());
    EXPECT_EQ (knob->getValue(), 0.0);
    // As JUCE requires, a component that is passed in but not returned must be deleted by the
    // callee. The knob is gone after this call and may not be used again.
    EXPECT_EQ (matrix.refreshComponentForCell (matrix.getNumRows(), ModMatrixWidget::depth, false, knob), nullptr)
        << "deleted, not kept";
}

TEST_F (ModMatrix, PaintedTextsSeparatorsAndParamTooltips)
{
    add ("osc1_chain_mix", 0.5f);
    ModulationInfo exp { "EXP_2", "osc1_chain_mix", "EXP 2", rig.param ("osc1_chain_mix") };
    // Goes straight into rows, past add_row, and lands at index 1 behind the routed row.
    matrix.rows.add (exp);
    EXPECT_EQ (matrix.cell_text (1, ModMatrixWidget::mod_src), "E 2");
    EXPECT_EQ (matrix.cell_text (1, ModMatrixWidget::section), "OSC") << rig.param ("osc1_chain_mix")->get_spec().section;

    const int w = 40, h = 20;
    juce::Image cell (juce::Image::ARGB, w, h, true);
    {
        // The inner scope ends the drawing context before any pixel is read.
        juce::Graphics g (cell);
        matrix.paintCell (g, 0, ModMatrixWidget::section, w, h, false);
    }
    const auto line = matrix.header_line_clr.get();
    // The separator is the last two columns of the cell, x = 38 and 39 of 40; 37 is already
    // outside it.
    EXPECT_EQ (cell.getPixelAt (w - 1, h / 2), line);
    EXPECT_EQ (cell.getPixelAt (w - 2, h / 2), line);
    EXPECT_NE (cell.getPixelAt (w - 3, h / 2), line);

    ParamLabel label (rig.editor.get(), &matrix);
    label.param_id = "osc1_chain_mix";
    label.setSize (60, 20);
    // Painting is what settles the tooltip, so the label is rendered before each reading. No
    // slider in the kit is bound to the parameter yet.
    test::render (label);
    EXPECT_EQ (label.get_tooltip(), "Currently this parameter is not used in the preset.");

    LabeledSlider slider (rig.editor.get(), true);
    rig.editor->main_kit->add ("mix", &slider, false);
    // Binding the slider to the parameter is what makes it count as used. The label finds out at
    // its next paint.
    slider.sync (rig.param ("osc1_chain_mix"), &rig.undo());
    test::render (label);
    EXPECT_EQ (label.get_tooltip(), "The name of the modulated parameter. Click to locate and select this parameter in the UI");
}

TEST_F (ModMatrix, RemoveOnTheLastRowIsOneUndoStep)
{
    if (! rig.open_window())
        GTEST_SKIP() << "no display";
    add ("osc1_chain_mix", 0.5f);
    add ("fil_chain_mix", 0.25f);
    // Lets the table create its cells for the two new rows before one of them is looked up.
    test::pump_for (50);
    const int last = matrix.getNumRows() - 1;
    const auto destination = matrix.rows.getReference (last).destination_id;
    auto* button = matrix.table.getCellComponent (ModMatrixWidget::remove, last);
    ASSERT_NE (button, nullptr);
    // Clicks are given in the editor's coordinates, so the button's centre is converted from its
    // own.
    const auto at = rig.editor->getLocalArea (button, button->getLocalBounds()).getCentre().toFloat();
    // Taken after the adds, so that any steps they left in the history do not count.
    const int steps_before = rig.undo().getUndoDescriptions().size();

    rig.click (at);
    // Removing the routing also takes away the row and its button, which is still handling the
    // click at this moment. The work therefore waits for the message loop.
    EXPECT_TRUE (rig.routes().has_modulation (source, destination)) << "posted, not done inside the click";
    EXPECT_TRUE (test::pump_messages ([&] { return ! rig.routes().has_modulation (source, destination); }, 2000));
    EXPECT_EQ (matrix.getNumRows(), 1);
    const auto history = rig.undo().getUndoDescriptions();
    EXPECT_EQ (history.size(), steps_before + 1);
    // The newest step comes first in the history.
    EXPECT_EQ (history[0], "Remove Modulation for " + destination);
    test::pump_for (50);
}

TEST_F (ModMatrix, ARemovalPostedForAClosedMatrixDoesNothing)
{
    add ("osc1_chain_mix", 0.5f);
    {
        ModMatrixWidget closing (rig.editor.get());
        // This second matrix has no connection to the routings' signals, so its row has to be
        // added by hand.
        closing.add_row (rig.routes().get_modulation_info (source, "osc1_chain_mix"));
        // Only posts the removal. The matrix is destroyed at the end of this scope, before the
        // queue runs, so the message finds its target gone when the pump below delivers it.
        closing.request_removal (0);
    }
    test::pump_for (50);
    EXPECT_TRUE (rig.routes().has_modulation (source, "osc1_chain_mix"));
}

} // namespace
} // namespace vlmk
