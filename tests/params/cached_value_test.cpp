/*
 * Checks a float that mirrors the "value" property of a ValueTree node and follows it by
 * listening. Data runs both ways: a setter compares with the cached float and then writes to the
 * node, while undo, redo and outside writes reach the cache through the tree's notifications. The
 * tests watch the two sides with listeners of their own and pay special attention to the moment
 * when node and cache differ during a notification.
 */
#include "params/cached_value.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

const juce::Identifier value_id ("value");

// Counts each property change it is told about, whatever the property, so an unexpected write of
// another property would be noticed too.
struct CountingListener : juce::ValueTree::Listener
{
    int changes = 0;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
};

TEST (CachedValue, ReadsNodeAtConstruction)
{
    // A node without the property and an invalid tree both read as 0, so a value can be built
    // before its node has been filled.
    juce::ValueTree without ("DYN_PARAM");
    EXPECT_EQ (vlmk::CachedValue (without, nullptr).get(), 0.0f);

    EXPECT_EQ (vlmk::CachedValue (juce::ValueTree(), nullptr).get(), 0.0f);

    juce::ValueTree with ("DYN_PARAM");
    with.setProperty (value_id, 0.75, nullptr);
    EXPECT_EQ (vlmk::CachedValue (with, nullptr).get(), 0.75f);
}

TEST (CachedValue, SetWritesNodeWithoutUndo)
{
    juce::UndoManager um;
    juce::ValueTree node ("DYN_PARAM");
    vlmk::CachedValue value (node, &um);

    value.set (2.5f);
    EXPECT_EQ (value.get(), 2.5f);
    EXPECT_EQ ((double) node[value_id], 2.5);
    // The value was given an undo manager, yet the plain set must leave no step in it. Recording
    // is left to set_undoable.
    EXPECT_FALSE (um.canUndo());
}

TEST (CachedValue, SetOfCachedValueTouchesNothing)
{
    juce::ValueTree node ("DYN_PARAM");
    node.setProperty (value_id, 1.0, nullptr);
    vlmk::CachedValue value (node, nullptr);
    CountingListener listener;
    // Added after the initial setProperty, so that this write is not counted.
    node.addListener (&listener);

    value.set (1.0f);
    value.set_undoable (1.0f);
    EXPECT_EQ (listener.changes, 0);
    // The tree keeps a bare pointer to its listener, and the listener is destroyed before the
    // node, so it has to be taken off here.
    node.removeListener (&listener);
}

TEST (CachedValue, OtherPropertiesAndChildrenLeaveTheCacheAlone)
{
    juce::ValueTree node ("DYN_PARAM");
    node.setProperty (value_id, 1.0, nullptr);
    vlmk::CachedValue value (node, nullptr);

    node.setProperty ("other", 5.0, nullptr);
    EXPECT_EQ (value.get(), 1.0f);
    juce::ValueTree child ("CHILD");
    node.appendChild (child, nullptr);
    // A ValueTree also reports changes in its children to the listeners of the parent. The
    // property name matches here, so the cache has to check which tree changed and not just the
    // name.
    child.setProperty (value_id, 9.0, nullptr);
    EXPECT_EQ (value.get(), 1.0f);
}

TEST (CachedValue, ComparesWithCacheNotWithNode)
{
    // A listener of the node that runs before the value's own one sees the
    // node already changed to 2 while the cache still holds 1, and calls a
    // setter there.
    struct Case
    {
        const char* name;
        float x;
        bool undoable;
        float cache_after_set;   // seen by the listener right after its call
    };
    const Case cases[] = {
        { "set: equals the cache", 1.0f, false, 1.0f },
        { "set_undoable: equals the cache", 1.0f, true, 1.0f },
        { "set: equals the node", 2.0f, false, 2.0f },
        { "set_undoable: equals the node", 2.0f, true, 2.0f },
    };
    for (const auto& c : cases)
    {
        struct SetsDuringChange : juce::ValueTree::Listener
        {
            vlmk::CachedValue* value = nullptr;
            const Case* c = nullptr;
            // Negative means that the setter has not been called yet. The cache holds 1 or 2 in
            // these cases, so a recorded result cannot be mistaken for it.
            float cache_after_set = -1.0f;
            void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
            {
                // Lets the setter run once for each case, and not before the pointer to the value
                // has been filled in.
                if (value == nullptr || cache_after_set >= 0.0f)
                    return;
                c->undoable ? value->set_undoable (c->x) : value->set (c->x);
                cache_after_set = value->get();
            }
        } early;

        juce::UndoManager um;
        juce::ValueTree node ("DYN_PARAM");
        node.setProperty (value_id, 1.0, nullptr);
        // Registered before the value is constructed, which is what puts this listener ahead of
        // the value's own.
        node.addListener (&early);
        vlmk::CachedValue value (node, &um);
        early.value = &value;
        early.c = &c;

        // This write starts the sequence: early runs its setter first, then the value's own
        // listener copies the 2. That is why the cache ends at 2 in the cases that set 1 as well.
        node.setProperty (value_id, 2.0, nullptr);
        // Equal to the cache: nothing is written, though the node differs.
        // Equal to the node: the cache takes it at once.
        EXPECT_EQ (early.cache_after_set, c.cache_after_set) << c.name;
        EXPECT_EQ ((double) node[value_id], 2.0) << c.name;
        EXPECT_EQ (value.get(), 2.0f) << c.name;
        // Setting 2 with undo adds no step either, because the node already holds 2 and the tree
        // records real changes only.
        EXPECT_FALSE (um.canUndo()) << c.name;
        node.removeListener (&early);
    }
}

TEST (CachedValue, ListenersOfTheWriteSeeTheNewCache)
{
    juce::ValueTree node ("DYN_PARAM");
    node.setProperty (value_id, 1.0, nullptr);
    juce::UndoManager um;
    vlmk::CachedValue value (node, &um);

    struct SeesCache : juce::ValueTree::Listener
    {
        const vlmk::CachedValue* value = nullptr;
        std::vector<float> seen;
        // Reads the cache from inside the notification, so a setter has to update the cache before
        // any listener of its write can look at it.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { seen.push_back (value->get()); }
    } listener;
    listener.value = &value;
    node.addListener (&listener);

    value.set (3.0f);
    value.set_undoable (4.0f);
    EXPECT_EQ (listener.seen, (std::vector<float> { 3.0f, 4.0f }));
    node.removeListener (&listener);
}

TEST (CachedValue, SetUndoableRecordsStepAndFollowsUndoRedo)
{
    juce::UndoManager um;
    juce::ValueTree node ("DYN_PARAM");
    node.setProperty (value_id, 1.0, nullptr);
    vlmk::CachedValue value (node, &um);

    // Starts a transaction of its own, so that the undo below takes back this one edit.
    um.beginNewTransaction();
    value.set_undoable (3.0f);
    EXPECT_EQ (value.get(), 3.0f);
    EXPECT_EQ ((double) node[value_id], 3.0);
    ASSERT_TRUE (um.canUndo());

    // Undo changes the node without going through the value, so the cache can learn of it only
    // from the tree's notification.
    um.undo();
    EXPECT_EQ ((double) node[value_id], 1.0);
    EXPECT_EQ (value.get(), 1.0f);

    um.redo();
    EXPECT_EQ (value.get(), 3.0f);
}

TEST (CachedValue, ExternalWriteUpdatesCache)
{
    juce::ValueTree node ("DYN_PARAM");
    vlmk::CachedValue value (node, nullptr);
    node.setProperty (value_id, -4.5, nullptr);
    EXPECT_EQ (value.get(), -4.5f);
}

TEST (CachedValue, NaNCountsAsDifference)
{
    juce::ValueTree node ("DYN_PARAM");
    vlmk::CachedValue value (node, nullptr);
    // NaN compares unequal to everything, itself included. The cache must therefore be tested in a
    // way that lets the following 0.5 through; otherwise a NaN would stay for good.
    value.set (std::numeric_limits<float>::quiet_NaN());
    value.set (0.5f);
    EXPECT_EQ (value.get(), 0.5f);
    EXPECT_EQ ((double) node[value_id], 0.5);
}

} // namespace
