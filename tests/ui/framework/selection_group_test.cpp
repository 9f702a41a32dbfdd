/*
 * Checks that a selection group keeps at most one item selected and tells only those whose state
 * changes. Items join through add_member() or, by group name, through the editor. A select() or a
 * mouse press then sets the group's value, and the items' flags and callbacks, the _on_change
 * signal and the painted corner marks follow from it. Item records the callbacks it gets, so a
 * test can compare the whole history and not just the final state.
 */
#include "ui/framework/selection_group.h"

#include "ui/framework/basic_widgets.h"
#include "ui_rig.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

struct Item : SelectableLayout<V_Layout>
{
    explicit Item (PluginUi* editor) : SelectableLayout<V_Layout> (editor) {}
    void selection_changed (bool now) override
    {
        // Passed on first, so that the recording adds to the base class's handling and does not
        // replace it.
        SelectableLayout<V_Layout>::selection_changed (now);
        changes.add (now);
    }
    juce::Array<bool> changes;
};

// Builds a single press without a drag, with c as both the event's component and its originator.
// The tests hand it straight to the group's mouseDown(), which searches from that component, so
// neither a window nor a real position is needed.
juce::MouseEvent press_on (juce::Component& c)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
             juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false };
}

TEST (SelectionGroup, SelectingNotifiesOnlyTheTwoItemsConcerned)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    EXPECT_EQ (editor.get_selection_group ("slider"), editor.get_selection_group ("slider"));
    EXPECT_NE (editor.get_selection_group ("slider"), editor.get_selection_group ("mod_src"));

    Item a (&editor), b (&editor), c (&editor);
    for (auto* item : { &a, &b, &c })
        editor.add_to_selection_group ("slider", item);
    auto group = editor.get_selection_group ("slider");

    struct Listener : Receiver
    {
    } listener;
    juce::Array<Selectable*> heard;
    // The signal carries the newly selected item, or null when the selection is cleared.
    group->_the_selected._on_change.connect (&listener, [&heard] (Selectable* s) { heard.add (s); });

    a.select();
    b.select();
    b.select();   // already selected: nothing
    EXPECT_EQ (heard, (juce::Array<Selectable*> { &a, &b }));
    // a hears of gaining and of losing the selection, b only of gaining it, as its second select()
    // changes nothing.
    EXPECT_EQ (a.changes, (juce::Array<bool> { true, false }));
    EXPECT_EQ (b.changes, (juce::Array<bool> { true }));
    EXPECT_TRUE (c.changes.isEmpty());
    EXPECT_TRUE (b.is_selected);

    // A press on a label inside an item selects the item.
    TextLabel label (&editor, "x");
    c.addAndMakeVisible (label);
    group->mouseDown (press_on (label));
    EXPECT_EQ (group->get_selected(), &c);
}

// Takes three lifetimes in turn: a selected item dies before its group, a group dies before its
// item, and an item never has a group.
TEST (SelectionGroup, DestroyingTheSelectedItemClearsTheSelection)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    auto group = make_selection_group ("g");
    struct Listener : Receiver
    {
    } listener;
    juce::Array<Selectable*> heard;
    group->_the_selected._on_change.connect (&listener, [&heard] (Selectable* s) { heard.add (s); });
    Item survivor (&editor);
    group->add_member (&survivor);
    {
        // The inner block makes the destructor run while the group and survivor are alive; it has
        // to set the group's value back to null.
        Item doomed (&editor);
        group->add_member (&doomed);
        doomed.select();
    }
    EXPECT_EQ (group->get_selected(), nullptr);
    EXPECT_EQ (heard.getLast(), nullptr);
    EXPECT_FALSE (survivor.is_selected) << "no member takes the selection over";
    EXPECT_TRUE (survivor.changes.isEmpty());
    // A member sees the group's value through its own selection property, which must not keep the
    // address of the dead item.
    EXPECT_EQ (survivor.selection.property->value, nullptr);

    // The group dies first: the item no longer carries its mouse listener.
    group.reset();
    survivor.select();   // no crash, nothing to notify
    Item alone (&editor);
    alone.select();
    EXPECT_FALSE (alone.is_selected) << "outside any group nothing is selected";
}

// outer and nested belong to one group and lie inside each other, so a press within nested has two
// candidates.
TEST (SelectionGroup, NearestSelectableWinsAndGroupsAreIndependent)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    Item outer (&editor), nested (&editor), other (&editor);
    outer.addAndMakeVisible (nested);
    TextLabel inside_nested (&editor, "n");
    nested.addAndMakeVisible (inside_nested);
    for (auto* item : { &outer, &nested })
        editor.add_to_selection_group ("slider", item);
    editor.add_to_selection_group ("mod_src", &other);
    auto sliders = editor.get_selection_group ("slider");
    auto sources = editor.get_selection_group ("mod_src");

    // Presses reach the group through the member's mouse listener.
    struct Press
    {
        juce::Component* on;
        Selectable* selected;
    };
    // The order matters: each press moves the selection, and the last one leaves nested selected,
    // which the check after other.select() relies on.
    const Press presses[] = {
        { &inside_nested, &nested },   // the nearest Selectable up from the press
        { &outer, &outer },
        { &nested, &nested },
    };
    for (const auto& p : presses)
    {
        sliders->mouseDown (press_on (*p.on));
        EXPECT_EQ (sliders->get_selected(), p.selected);
        EXPECT_EQ (outer.is_selected, p.selected == &outer);
        EXPECT_EQ (nested.is_selected, p.selected == &nested);
    }
    EXPECT_EQ (sources->get_selected(), nullptr) << "another name, another group";
    other.select();
    EXPECT_EQ (sliders->get_selected(), &nested);
    EXPECT_EQ (sources->get_selected(), &other);

    // A press that finds no Selectable clears the selection.
    TextLabel loose (&editor, "l");
    // loose has no parent, so the search upwards ends without a Selectable.
    sliders->mouseDown (press_on (loose));
    EXPECT_EQ (sliders->get_selected(), nullptr);
    EXPECT_FALSE (nested.is_selected);
}

TEST (SelectionGroup, CornerMarks)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    auto group = make_selection_group ("g");
    Item item (&editor);
    group->add_member (&item);
    item.setBounds (0, 0, 100, 40);
    item.sel_indicator.name = "shade9";
    item.back_clr.name = "shade9";
    // Both names give opaque white, so alpha 0 means that nothing was painted there, whichever of
    // the two colours is looked for.
    set_named_colour ("shade9", juce::Colours::white);

    const auto unselected = test::render (item);
    EXPECT_EQ (unselected.getPixelAt (1, 1).getAlpha(), 0);
    item.select();
    const auto selected = test::render (item);
    // Arms 8 px long (0.2 x 40), 2.67 px thick, at each corner.
    EXPECT_GT (selected.getPixelAt (1, 1).getAlpha(), 0);
    // x = 6 lies within the 8 px arm and x = 10 beyond it. The pixel (98, 38) is 2 px from the
    // right and bottom edges, inside the 2.67 px thickness.
    EXPECT_GT (selected.getPixelAt (6, 0).getAlpha(), 0);
    EXPECT_EQ (selected.getPixelAt (10, 0).getAlpha(), 0);
    EXPECT_GT (selected.getPixelAt (98, 38).getAlpha(), 0);
    EXPECT_EQ (selected.getPixelAt (50, 20).getAlpha(), 0) << "back_clr never shows";

    // Marks follow the group's value, not a stale flag.
    Item second (&editor);
    group->add_member (&second);
    second.select();
    // item is not touched directly here: moving the group's value to second must be enough to
    // remove its marks.
    EXPECT_EQ (test::render (item).getPixelAt (1, 1).getAlpha(), 0);
}

} // namespace
} // namespace vlmk
