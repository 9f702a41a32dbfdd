#pragma once
// The two-way link graph under the observer framework.
//
// Every signal and every listener is a Linkable. Linking two nodes enters each
// in the other's peer list, so whichever of the two dies first, the other
// forgets it. A Receiver is the listening side: when it is destroyed or calls
// disconnect_all() it leaves every signal it was connected to.
//
//     struct Panel : vlmk::Receiver { ... };
//     signal.connect (&panel, [p = &panel] (int v) { p->show (v); });
//     panel.disconnect_all();      // leaves every signal at once
//
// Not thread-safe: links are made and dissolved on the message thread.

#include <functional>

#include <juce_core/juce_core.h>

namespace vlmk {

class Linkable
{
public:
    using LinkCallback = std::function<void (Linkable*)>;

    Linkable() = default;
    virtual ~Linkable();

    Linkable (const Linkable&) = delete;
    Linkable& operator= (const Linkable&) = delete;

    // Links a and b both ways (one entry on each side per call; no duplicate
    // check), then calls b's on_link with a and a's on_link with b.
    // Neither may be null.
    static void link (Linkable* a, Linkable* b);

    // Dissolves every link of this node: each peer forgets this node, then the
    // peer's on_unlink and this node's on_unlink are called, peer by peer in
    // link order (once per link entry).
    virtual void unlink_all();

    // The peers, in the order the links were made.
    const juce::Array<Linkable*>& get_links() const noexcept { return links; }

    // Called with the new peer right after a link is made. Unused by default.
    LinkCallback on_link;
    // Called with a peer whose link to this node is being dissolved.
    LinkCallback on_unlink;

private:
    void unlink_all_links();

    juce::Array<Linkable*> links;
};

// A Linkable that listens to signals. Leaving is all-or-nothing: there is no
// way to drop one connection, a receiver leaves every signal at once.
class Receiver : public Linkable
{
public:
    Receiver() = default;
    ~Receiver() override;

    // Leaves every signal and marks the receiver dead. The object stays
    // usable and may connect again; it stays marked dead.
    virtual void disconnect_all();

    // Same as disconnect_all().
    void unlink_all() final { disconnect_all(); }

    bool is_dead() const noexcept { return dead; }

private:
    bool dead = false;

    // Weak references to a receiver read null once it is destroyed; posted
    // message-thread callbacks test them before calling.
    juce::WeakReference<Receiver>::Master masterReference;
    friend class juce::WeakReference<Receiver>;
};

} // namespace vlmk
