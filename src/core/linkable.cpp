#include "core/linkable.h"

namespace vlmk {

Linkable::~Linkable()
{
    // A derived node's own callbacks may refer to members that are already
    // gone; the peers are still told.
    on_link = nullptr;
    on_unlink = nullptr;
    unlink_all_links();
}

void Linkable::link (Linkable* a, Linkable* b)
{
    jassert (a != nullptr && b != nullptr);
    b->links.add (a);
    a->links.add (b);
    if (b->on_link)
        b->on_link (a);
    if (a->on_link)
        a->on_link (b);
}

void Linkable::unlink_all()
{
    unlink_all_links();
}

void Linkable::unlink_all_links()
{
    // Entries are taken from the front of the live array rather than from a
    // copy: a peer destroyed by one of the callbacks removes itself from this
    // array, so no stale pointer is visited.
    while (! links.isEmpty())
    {
        auto* peer = links.removeAndReturn (0);

        for (int i = peer->links.size(); --i >= 0;)
            if (peer->links.getUnchecked (i) == this)
                peer->links.remove (i);

        if (peer->on_unlink)
            peer->on_unlink (this);
        if (on_unlink)
            on_unlink (peer);
    }
    links.clear();
}

Receiver::~Receiver()
{
    Linkable::unlink_all();
    dead = true;
    masterReference.clear();
}

void Receiver::disconnect_all()
{
    Linkable::unlink_all();
    dead = true;
}

//==============================================================================
namespace {

class LinkableTest : public juce::UnitTest
{
public:
    LinkableTest() : juce::UnitTest ("LinkableTest", "vlmk") {}

    void runTest() override
    {
        beginTest ("ctor");
    }
};

LinkableTest linkable_test;

} // namespace

} // namespace vlmk
