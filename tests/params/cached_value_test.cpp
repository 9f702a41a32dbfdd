#include "params/cached_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const juce::Identifier value_id ("value");

struct CountingListener : juce::ValueTree::Listener
{
    int changes = 0;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
};

TEST (CachedValue, ReadsNodeAtConstruction)
{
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
    EXPECT_FALSE (um.canUndo());
}

TEST (CachedValue, SetOfCachedValueTouchesNothing)
{
    juce::ValueTree node ("DYN_PARAM");
    node.setProperty (value_id, 1.0, nullptr);
    vlmk::CachedValue value (node, nullptr);
    CountingListener listener;
    node.addListener (&listener);

    value.set (1.0f);
    value.set_undoable (1.0f);
    EXPECT_EQ (listener.changes, 0);
    node.removeListener (&listener);
}

TEST (CachedValue, ComparesWithCacheNotWithNode)
{
    juce::ValueTree node ("DYN_PARAM");
    node.setProperty (value_id, 1.0, nullptr);
    vlmk::CachedValue value (node, nullptr);
    CountingListener listener;
    node.addListener (&listener);

    // A different property of the same node leaves the cache alone ...
    node.setProperty ("other", 5.0, nullptr);
    EXPECT_EQ (value.get(), 1.0f);
    // ... and so does a "value" change on a child node.
    juce::ValueTree child ("CHILD");
    node.appendChild (child, nullptr);
    child.setProperty (value_id, 9.0, nullptr);
    EXPECT_EQ (value.get(), 1.0f);
    node.removeListener (&listener);
}

TEST (CachedValue, SetUndoableRecordsStepAndFollowsUndoRedo)
{
    juce::UndoManager um;
    juce::ValueTree node ("DYN_PARAM");
    node.setProperty (value_id, 1.0, nullptr);
    vlmk::CachedValue value (node, &um);

    um.beginNewTransaction();
    value.set_undoable (3.0f);
    EXPECT_EQ (value.get(), 3.0f);
    EXPECT_EQ ((double) node[value_id], 3.0);
    ASSERT_TRUE (um.canUndo());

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
    value.set (std::numeric_limits<float>::quiet_NaN());
    value.set (0.5f);
    EXPECT_EQ (value.get(), 0.5f);
    EXPECT_EQ ((double) node[value_id], 0.5);
}

} // namespace
