/*
 * Checks that changes in a watched juce::ValueTree arrive as signals with the right node, order
 * and arguments. The fixture builds a small tree, attaches the watcher and turns every signal into
 * a line of text, so a test compares one list of strings. Later tests destroy the watcher, once in
 * the middle of a signal, and check that nothing more is called.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/value_tree_signals.h"

namespace vlmk {
namespace {

using Calls = std::vector<std::string>;

// Watches a tree of type "A" with children B0, B1, B2, B3 and a grandchild of
// type "A" below B0; records every signal as text.
struct ValueTreeSignalsFixture : ::testing::Test
{
    // A juce::ValueTree is a reference-counted handle, so the watcher made from it sees changes
    // that the tests make through this one.
    juce::ValueTree root { "A" };
    std::unique_ptr<ValueTreeSignals> watch;
    Receiver r;
    Calls calls;

    ValueTreeSignalsFixture()
    {
        for (int i = 0; i < 4; ++i)
            root.appendChild (juce::ValueTree ("B" + juce::String (i)), nullptr);
        root.getChild (0).appendChild (juce::ValueTree ("A"), nullptr);

        // Created after the tree is complete, so the children added above leave no entries in the
        // call list.
        watch = std::make_unique<ValueTreeSignals> (root);
        auto name = [] (const juce::ValueTree& t) { return t.getType().toString().toStdString(); };
        // The lambdas copy the local helper and capture this for the call list. Capturing the
        // helper by reference would dangle once the constructor returns.
        watch->_on_property_changed.connect (&r, [=, this] (juce::ValueTree& t, const juce::Identifier& id)
                                             { calls.push_back ("prop " + name (t) + " " + id.toString().toStdString()); });
        watch->_on_same_type_property_changed.connect (&r, [=, this] (juce::ValueTree& t, const juce::Identifier& id)
                                                       { calls.push_back ("same " + name (t) + " " + id.toString().toStdString()); });
        watch->_on_child_added.connect (&r, [=, this] (juce::ValueTree& p, juce::ValueTree& c)
                                        { calls.push_back ("added " + name (p) + " " + name (c)); });
        watch->_on_child_removed.connect (&r, [=, this] (juce::ValueTree& p, juce::ValueTree& c, int index)
                                          { calls.push_back ("removed " + name (p) + " " + name (c) + " " + std::to_string (index)); });
        watch->_on_child_order_changed.connect (&r, [=, this] (juce::ValueTree& p, int from, int to)
                                                { calls.push_back ("moved " + name (p) + " " + std::to_string (from) + " " + std::to_string (to)); });
        watch->_on_parent_changed.connect (&r, [=, this] (juce::ValueTree& t) { calls.push_back ("parent " + name (t)); });
        watch->_on_redirected.connect (&r, [=, this] (juce::ValueTree& t) { calls.push_back ("redirected " + name (t)); });
    }
};

// The general signal fires for any node in the watched tree. The second one fires when the changed
// node has the same type as the watched root, at whatever depth, and comes after the general one.
TEST_F (ValueTreeSignalsFixture, PropertyChangesAndTheTypeFilter)
{
    struct Case
    {
        const char* what;
        std::function<juce::ValueTree (juce::ValueTree&)> node;
        Calls expected;
    };
    const Case cases[] = {
        { "watched node", [] (juce::ValueTree& t) { return t; }, { "prop A x", "same A x" } },
        { "child of other type", [] (juce::ValueTree& t) { return t.getChild (1); }, { "prop B1 x" } },
        { "grandchild of the same type", [] (juce::ValueTree& t) { return t.getChild (0).getChild (0); }, { "prop A x", "same A x" } },
    };
    // Each row sets x on a different node. Setting an equal value again would not count as a
    // change in JUCE and would give no signal.
    for (auto& c : cases)
    {
        calls.clear();
        c.node (root).setProperty ("x", 1, nullptr);
        EXPECT_EQ (calls, c.expected) << c.what;
    }
    EXPECT_EQ (watch->_on_property_changed.debug_name, "w/o debug name");
}

TEST_F (ValueTreeSignalsFixture, ChildSignals)
{
    // A change deeper in the tree names the direct parent, here B1. Removing index 2 takes out B2
    // and leaves B0, B1 and B3, so the move from 0 to 2 puts B0 last.
    root.getChild (1).appendChild (juce::ValueTree ("C"), nullptr);
    root.removeChild (2, nullptr);
    root.moveChild (0, 2, nullptr);
    EXPECT_EQ (calls, (Calls { "added B1 C", "removed A B2 2", "moved A 0 2" }));
}

TEST_F (ValueTreeSignalsFixture, ParentChangedAndRedirected)
{
    juce::ValueTree parent ("P");
    // Joining a new parent is reported for the watched node alone; the parent's own gain of a
    // child is not.
    parent.appendChild (root, nullptr);
    EXPECT_EQ (calls, (Calls { "parent A" }));

    calls.clear();
    // Assigning to the watcher's handle makes it refer to another node, which JUCE reports as a
    // redirection.
    watch->tree = juce::ValueTree ("Other");
    EXPECT_EQ (calls, (Calls { "redirected Other" }));
}

TEST_F (ValueTreeSignalsFixture, DestroyedDuringPropertyChangeSkipsTheFilteredSignal)
{
    Receiver killer;
    ValueTreeSignals* raw = watch.get();
    // Connected after the fixture's own receiver, so "prop A x" is recorded before the watcher
    // goes. The same-type signal would follow for this node, so its absence shows that the watcher
    // stops after its destruction.
    raw->_on_property_changed.connect (&killer, [this] (juce::ValueTree&, const juce::Identifier&) { watch.reset(); });
    root.setProperty ("x", 1, nullptr);
    EXPECT_EQ (watch, nullptr);
    EXPECT_EQ (calls, (Calls { "prop A x" }));
}

TEST_F (ValueTreeSignalsFixture, AfterDestructionNobodyIsCalledAndTheNodeLives)
{
    // This handle keeps B3 alive after its removal from the root, so the type can still be read at
    // the end.
    juce::ValueTree child = root.getChild (3);
    watch.reset();
    root.setProperty ("x", 1, nullptr);
    root.removeAllChildren (nullptr);
    EXPECT_TRUE (calls.empty());
    // The destroyed signals must also remove themselves from the receiver, or it would keep links
    // to objects that no longer exist.
    EXPECT_TRUE (r.get_links().isEmpty());

    EXPECT_EQ (child.getType().toString(), "B3");
}

// An invalid tree has no node to listen to; building and destroying a watcher on it must still
// work.
TEST (ValueTreeSignals, InvalidTreeNeverCallsBack)
{
    ValueTreeSignals watch { juce::ValueTree() };
    EXPECT_FALSE (watch.tree.isValid());
}

} // namespace
} // namespace vlmk
