/*
 * Checks which component an id leads to in a UiKit and who deletes it. Components come from code
 * through add() or from a layout through add_from_layout(); the first to take an id holds it, and
 * clear_layout_components() removes the layout components not marked as kept before the next
 * build. Counted raises a counter when destroyed, which tells a component deleted once from one
 * leaked or deleted twice.
 */
#include "ui/framework/ui_kit.h"

#include "ui/framework/basic_widgets.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/selection_group.h"
#include "ui_rig.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// The counter belongs to the test and is declared before the kit, so it still exists when the kit
// deletes what it owns.
struct Counted : V_Layout
{
    explicit Counted (int& deaths_) : V_Layout (nullptr), deaths (deaths_) {}
    ~Counted() override { ++deaths; }
    int& deaths;
};

TEST (UiKit, CodeIdsWinKeptSurviveLayoutOnesGo)
{
    test::EditorLog logs;
    int deaths = 0;
    UiKit kit ("k");
    V_Layout from_code (nullptr);
    // With false the kit only refers to the component, which lives on the stack and must not be
    // deleted.
    kit.add ("a", &from_code, false);
    EXPECT_EQ (from_code.id, "a");
    EXPECT_EQ (from_code.getName(), "a");

    // The result is the holder of the id, not always the component passed in. A caller has to go
    // on with the result, as its own component may already be deleted.
    EXPECT_EQ (kit.add_from_layout ("a", new Counted (deaths), false), &from_code);
    EXPECT_EQ (deaths, 1) << "a layout component under a code id dies at once";

    auto* kept = new Counted (deaths);
    EXPECT_EQ (kit.add_from_layout ("kept", kept, true), kept);
    auto* plain = new Counted (deaths);
    kit.add_from_layout ("plain", plain, false);

    // The first clear deletes plain, and each round offers a new "kept" that is deleted in favour
    // of the first. With the one refused under "a" that makes 1 + 1 + 3 = 5, while kept itself is
    // still alive.
    for (int build = 0; build < 3; ++build)
    {
        kit.clear_layout_components();
        EXPECT_EQ (kit.add_from_layout ("kept", new Counted (deaths), true), kept) << "the first instance stays";
    }
    EXPECT_EQ (deaths, 1 + 1 + 3) << "plain once, three kept duplicates";
    EXPECT_EQ (kit.find ("plain"), nullptr);
    EXPECT_EQ (kit.find ("a"), &from_code);
}

TEST (UiKit, DuplicatesRenamesAndDoubleKeeps)
{
    test::EditorLog logs;
    int deaths = 0;
    {
        UiKit kit ("k");
        auto* first = new Counted (deaths);
        auto* second = new Counted (deaths);
        kit.add_from_layout ("x", first, false);
        kit.add_from_layout ("x", second, false);
        // second is refused the id but still belongs to the kit, so the clear below deletes two
        // components.
        EXPECT_EQ (kit.find ("x"), first) << "the first registration wins";
        EXPECT_EQ (logs.count ("id 'x' is taken"), 1) << "a refused duplicate is logged";

        // A component renamed after registration leaves no entry behind.
        first->setName ("renamed");
        // The entry must be found by the id used at registration; going by the current name would
        // leave "x" pointing at a deleted component.
        kit.clear_layout_components();
        EXPECT_EQ (kit.find ("x"), nullptr);
        EXPECT_EQ (deaths, 2);

        // From code with keep on a taken id: the first stays, the second is
        // neither registered nor renamed, and the kit still owns it.
        auto* holder = new Counted (deaths);
        auto* late = new Counted (deaths);
        late->setName ("late");
        kit.add ("h", holder, true);
        kit.add ("h", late, true);
        EXPECT_EQ (kit.find ("h"), holder);
        EXPECT_EQ (late->getName(), "late");
        EXPECT_EQ (as_layoutable (late)->id, "");

        // Registering one component twice with keep gives it one owner.
        auto* twice = new Counted (deaths);
        // Ownership must be taken once for the two ids, or the kit would delete the component
        // twice. Together with holder and late this brings the total from 2 to 5.
        kit.add ("t1", twice, true);
        kit.add ("t2", twice, true);
        EXPECT_EQ (kit.find ("t2"), twice);
    }
    EXPECT_EQ (deaths, 5) << "each deleted once when the kit goes";
}

// find() and find_if_present() are for ids that may be absent and stay silent; the get functions
// log each failure, whether the id is missing or the type is wrong. For "row" that is one line
// from get<V_Layout>() and two more from the label and selectable getters, 3 in all.
TEST (UiKit, LookupsLogTheirFailures)
{
    test::EditorLog logs;
    UiKit kit ("k");
    H_Layout row (nullptr);
    kit.add ("row", &row, false);

    EXPECT_EQ (kit.find ("missing"), nullptr);
    EXPECT_EQ (kit.find_if_present ("missing"), nullptr);
    EXPECT_EQ (logs.count ("uikit missing failed"), 0) << "find is silent";
    EXPECT_EQ (kit.get_component ("missing"), nullptr);
    EXPECT_EQ (kit.get<V_Layout> ("row"), nullptr) << "another type";
    EXPECT_EQ (kit.get_layoutable ("row"), &row);
    EXPECT_EQ (logs.count ("uikit missing failed"), 1);
    EXPECT_EQ (logs.count ("uikit row failed"), 1);
    EXPECT_EQ (kit.get_text_label ("row"), nullptr);
    EXPECT_EQ (kit.get_selectable ("row"), nullptr);
    EXPECT_EQ (logs.count ("uikit row failed"), 3) << "the typed getters log too";
    TextLabel label (nullptr, "l");
    SelectableLayout<V_Layout> selectable (nullptr);
    kit.add ("label", &label, false);
    kit.add ("sel", &selectable, false);
    EXPECT_EQ (kit.get_text_label ("label"), &label);
    EXPECT_EQ (kit.get_selectable ("sel"), &selectable);

    {
        // The kit does not own this one and is not told of its end, so its reference has to turn
        // null by itself.
        V_Layout short_lived (nullptr);
        kit.add ("gone", &short_lived, false);
    }
    EXPECT_EQ (kit.find ("gone"), nullptr) << "a destroyed component is not handed out";
}

TEST (UiKit, DestructionSignalAndReaderList)
{
    struct Listener : Receiver
    {
    } listener;
    int heard = 0;
    {
        // The inner block ends the kit while listener and heard still exist, so the signal sent on
        // destruction can be counted.
        UiKit kit ("k");
        kit._on_dtor.connect (&listener, [&heard] { ++heard; });
        EXPECT_EQ (kit._on_dtor.debug_name, "UiKit_on_dtor");
    }
    EXPECT_EQ (heard, 1);
}

} // namespace
} // namespace vlmk
