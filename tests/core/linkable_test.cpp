/*
 * Tests the two-way links between Linkable nodes and the Receiver kind, which can also be marked
 * dead. Linking enters each node in the other's list, and unlinking or destroying either side must
 * clear both lists while the callbacks run in a fixed order. The tests read the lists directly and
 * record callbacks as text or counts. Several of them destroy a node while its peer lives on, once
 * even from inside a callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/linkable.h"

namespace vlmk {
namespace {

using Links = juce::Array<Linkable*>;

// Records on_unlink calls as "<node>:<peer>".
struct Recorder
{
    std::vector<std::string> calls;

    void watch (Linkable& node, const std::string& node_name, const std::vector<std::pair<Linkable*, std::string>>& names)
    {
        // The name table is copied into the callback, but the recorder is captured by pointer, so
        // it has to outlive each node it watches. Peers are only compared by address.
        node.on_unlink = [this, node_name, names] (Linkable* peer)
        {
            std::string peer_name = "?";
            for (auto& [p, n] : names)
                if (p == peer)
                    peer_name = n;
            calls.push_back (node_name + ":" + peer_name);
        };
    }
};

TEST (LinkableTest, LinkEntersEachNodeInTheOther)
{
    Receiver r;
    Linkable s;
    Linkable::link (&r, &s);
    EXPECT_EQ (r.get_links(), Links ({ &s }));
    EXPECT_EQ (s.get_links(), Links ({ &r }));
}

TEST (LinkableTest, DestroyingEitherSideLeavesNoStaleEntry)
{
    {
        Receiver r;
        {
            Linkable s;
            Linkable::link (&r, &s);
        }
        EXPECT_TRUE (r.get_links().isEmpty());
        // Losing a peer empties the list but does not mark the receiver dead.
        EXPECT_FALSE (r.is_dead());
    }
    {
        Linkable s;
        {
            Receiver r;
            Linkable::link (&r, &s);
        }
        EXPECT_TRUE (s.get_links().isEmpty());
    }
}

TEST (LinkableTest, DoubleLinkGivesTwoEntriesAndTwoUnlinkCalls)
{
    Recorder rec;
    Receiver r;
    Linkable s;
    rec.watch (s, "S", { { &r, "R" } });

    Linkable::link (&r, &s);
    Linkable::link (&r, &s);
    // A repeated link is not merged. Each call adds an entry on both sides, and each entry later
    // brings its own unlink callback.
    EXPECT_EQ (r.get_links(), Links ({ &s, &s }));
    EXPECT_EQ (s.get_links(), Links ({ &r, &r }));

    r.unlink_all();
    EXPECT_TRUE (r.get_links().isEmpty());
    EXPECT_TRUE (s.get_links().isEmpty());
    EXPECT_EQ (rec.calls, (std::vector<std::string> { "S:R", "S:R" }));
}

TEST (LinkableTest, UnlinkCallsPeerThenSelfInLinkOrder)
{
    Recorder rec;   // outlives the nodes, whose destructors still call back
    Linkable n, p1, p2, p3;
    const std::vector<std::pair<Linkable*, std::string>> names { { &n, "N" }, { &p1, "P1" }, { &p2, "P2" }, { &p3, "P3" } };
    for (auto& [node, name] : names)
        rec.watch (*node, name, names);

    // The order of these calls fixes n's list as P2, P1, P3, whichever argument n was. Unlinking
    // follows that list, and for each link the peer's callback comes before n's own.
    Linkable::link (&n, &p2);
    Linkable::link (&p1, &n);
    Linkable::link (&n, &p3);
    Linkable::link (&p1, &p3);

    n.unlink_all();
    EXPECT_EQ (rec.calls, (std::vector<std::string> { "P2:N", "N:P2", "P1:N", "N:P1", "P3:N", "N:P3" }));
    EXPECT_TRUE (n.get_links().isEmpty());
    EXPECT_TRUE (p2.get_links().isEmpty());
    // Links that do not involve n are untouched.
    EXPECT_EQ (p1.get_links(), Links ({ &p3 }));
    EXPECT_EQ (p3.get_links(), Links ({ &p1 }));

    rec.calls.clear();
    n.unlink_all();   // nothing left
    EXPECT_TRUE (rec.calls.empty());
}

TEST (LinkableTest, OnLinkIsCalledForSecondNodeFirst)
{
    Linkable a, b;
    std::vector<std::string> calls;
    a.on_link = [&] (Linkable* peer) { calls.push_back (peer == &b ? "a<-b" : "a<-?"); };
    b.on_link = [&] (Linkable* peer) { calls.push_back (peer == &a ? "b<-a" : "b<-?"); };
    Linkable::link (&a, &b);
    EXPECT_EQ (calls, (std::vector<std::string> { "b<-a", "a<-b" }));
}

TEST (LinkableTest, PeerDestroyedByAnUnlinkCallbackIsNotVisited)
{
    Linkable n, first;
    auto* second = new Linkable();
    int calls_with_second = 0;
    // The pointer is cleared before the delete runs, so it already reads null while the node's
    // destructor makes its callbacks.
    first.on_unlink = [&] (Linkable*) { delete std::exchange (second, nullptr); };
    n.on_unlink = [&] (Linkable* peer) { calls_with_second += (peer != &first); };

    Linkable::link (&n, &first);
    Linkable::link (&n, second);
    n.unlink_all();

    EXPECT_EQ (second, nullptr);
    // Deleting the second node unlinks it from n and counts once. If unlink_all still visited its
    // old entry, it would touch a destroyed node or count it again.
    EXPECT_EQ (calls_with_second, 1);   // from the second node's own destructor
    EXPECT_TRUE (n.get_links().isEmpty());
    EXPECT_TRUE (first.get_links().isEmpty());
}

TEST (LinkableTest, DisconnectAllMarksDeadAndAllowsNewLinks)
{
    Receiver r;
    Linkable s1, s2;
    Linkable::link (&r, &s1);
    EXPECT_FALSE (r.is_dead());

    r.disconnect_all();
    EXPECT_TRUE (r.is_dead());
    EXPECT_TRUE (s1.get_links().isEmpty());

    Linkable::link (&r, &s2);
    EXPECT_EQ (r.get_links(), Links ({ &s2 }));
    // The dead mark stays after a new link, so a dead receiver can have peers.
    EXPECT_TRUE (r.is_dead());

    // unlink_all on a receiver is disconnect_all.
    Receiver other;
    // The call goes through the base type and must still reach the receiver's behaviour, or the
    // mark would be missing.
    static_cast<Linkable&> (other).unlink_all();
    EXPECT_TRUE (other.is_dead());
}

TEST (LinkableTest, WeakReferenceReadsNullAfterDestruction)
{
    auto* r = new Receiver();
    juce::WeakReference<Receiver> first (r);
    juce::WeakReference<Receiver> second (r);
    EXPECT_EQ (first.get(), r);
    EXPECT_EQ (second.get(), r);
    delete r;
    // Both references must go null, not just the one created first.
    EXPECT_EQ (first.get(), nullptr);
    EXPECT_EQ (second.get(), nullptr);
}

} // namespace
} // namespace vlmk
