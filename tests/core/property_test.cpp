/*
 * Checks observable values: a Property that announces changes, SharedProperty handles that share
 * one Property and pass its signals on, and the simpler UixState. A change travels from set() to
 * the property's two signals and from there to the same signals of every handle, in the order in
 * which the handles were attached. Much of the file is about lifetime, since a listener may
 * destroy a handle, or even the property, in the middle of an emission.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/property.h"

namespace vlmk {
namespace {

using Calls = std::vector<std::string>;

// Left incomplete on purpose: a property of pointers must compile without the full type.
struct Selectable;   // the selection groups' item type; only pointers are used

// The result of set() does not say whether the value changed: it is false here even for a real
// change, and true when a listener destroyed the property. The second argument forces an emission
// for an equal value.
TEST (Property, SetEmitsValueThenTrigger)
{
    auto p = make_shared_property<int> ("count", 1);
    Receiver r;
    Calls calls;
    p->_on_change.connect (&r, [&] (int v) { calls.push_back ("change " + std::to_string (v)); });
    p->_on_change_trigger.connect (&r, [&] { calls.push_back ("trigger"); });

    EXPECT_FALSE (p->set (1));
    EXPECT_TRUE (calls.empty());

    EXPECT_FALSE (p->set (1, true));
    EXPECT_EQ (calls, (Calls { "change 1", "trigger" }));

    calls.clear();
    EXPECT_FALSE (p->set (2));
    EXPECT_EQ (p->value, 2);
    EXPECT_EQ (calls, (Calls { "change 2", "trigger" }));
}

TEST (Property, EqualityPerValueType)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    int emitted = 0;
    Receiver r;

    auto f = make_shared_property<float> ("f", nan);
    f->_on_change_trigger.connect (&r, [&] { ++emitted; });
    // NaN is not equal to itself, so setting it emits each time. Of the five calls here just the
    // second 1.0f is silent, which leaves four.
    f->set (nan);
    f->set (1.0f);   // NaN stored: emits
    f->set (1.0f);   // equal: silent
    f->set (nan);
    f->set (nan);
    EXPECT_EQ (emitted, 4);

    emitted = 0;
    auto s = make_shared_property<juce::String> ("s", "abc");
    s->_on_change_trigger.connect (&r, [&] { ++emitted; });
    s->set ("abc");
    s->set ("ABC");   // case-sensitive
    EXPECT_EQ (emitted, 1);

    emitted = 0;
    // Any address that is not null will do, as the pointer is compared and never followed.
    Selectable* item = reinterpret_cast<Selectable*> (&emitted);
    auto sel = make_shared_property<Selectable*> ("sel", nullptr);
    sel->_on_change_trigger.connect (&r, [&] { ++emitted; });
    sel->set (item);
    sel->set (item);
    sel->set (nullptr);
    EXPECT_EQ (emitted, 2);
}

// An empty name leaves both signals of a Property without a debug name. In a handle, the trigger
// signal has the same fixed name whether or not the handle is named.
TEST (Property, DebugNames)
{
    struct Case
    {
        juce::String name, change, trigger;
    };
    const Case cases[] = {
        { "SelectionGroup::_the_selected",
          "Property SelectionGroup::_the_selected: _on_change",
          "Property SelectionGroup::_the_selected: _on_change_trigger" },
        { "", "", "" },
    };
    for (auto& c : cases)
    {
        auto p = make_shared_property<bool> (c.name, false);
        EXPECT_EQ (p->_on_change.debug_name, c.change);
        EXPECT_EQ (p->_on_change_trigger.debug_name, c.trigger);
        EXPECT_EQ (p->name, c.name);
    }

    SharedProperty<Selectable*> handle ("SelectionGroup::_the_selected", nullptr);
    EXPECT_EQ (handle._on_change.debug_name, "SharedProperty SelectionGroup::_the_selected::_on_change");
    EXPECT_EQ (handle._on_change_trigger.debug_name, "Property::_on_change_trigger");
    EXPECT_EQ (handle.property->_on_change.debug_name, "Property SelectionGroup::_the_selected: _on_change");

    SharedProperty<bool> unnamed ("", false);
    EXPECT_EQ (unnamed._on_change.debug_name, "");
    EXPECT_EQ (unnamed._on_change_trigger.debug_name, "Property::_on_change_trigger");
}

TEST (Property, SetReportsDestructionByCallback)
{
    auto handle = std::make_unique<SharedProperty<juce::String>> ("TabbedLayout::_tab_name", "a");
    // The weak pointer watches the property without keeping it alive; the handle has to stay the
    // sole owner for this test.
    std::weak_ptr<Property<juce::String>> weak = handle->property;
    Receiver r;
    bool trigger_called = false;
    auto* property = handle->property.get();
    // Destroys the last handle, and with it the property, while the property's own signal is being
    // emitted. set() must notice this, skip the trigger signal and return true without touching
    // the object again.
    property->_on_change.connect (&r, [&] (juce::String) { handle.reset(); });
    property->_on_change_trigger.connect (&r, [&] { trigger_called = true; });

    EXPECT_TRUE (property->set ("b"));
    EXPECT_TRUE (weak.expired());
    EXPECT_FALSE (trigger_called);
}

struct TwoHandles : ::testing::Test
{
    SharedProperty<juce::String> a { "ModStripState::_selected_mod_src_uuid", "x" };
    // Made as a copy of a, so both handles share one property, and a is the first in emission
    // order.
    SharedProperty<juce::String> b { a };
    Receiver listener;
    Calls calls;

    void listen (SharedProperty<juce::String>& h, const std::string& name)
    {
        // The name is captured by value because the listener outlives this call.
        h._on_change.connect (&listener, [this, name] (juce::String v) { calls.push_back (name + " change " + v.toStdString()); });
        h._on_change_trigger.connect (&listener, [this, name] { calls.push_back (name + " trigger"); });
    }
};

TEST_F (TwoHandles, EveryHandleReEmitsInCreationOrder)
{
    listen (b, "B");   // listening order does not matter, handle creation order does
    listen (a, "A");
    EXPECT_EQ (a.property, b.property);

    b.property->set ("y");
    // The property finishes its change signal for both handles before it starts the trigger
    // signal, so the lines are grouped by signal and not by handle.
    EXPECT_EQ (calls, (Calls { "A change y", "B change y", "A trigger", "B trigger" }));
    EXPECT_EQ (a.property->value, "y");
}

TEST_F (TwoHandles, CopyHasNoListenersAndLastHandleOwnsTheProperty)
{
    listen (a, "A");
    std::weak_ptr<Property<juce::String>> weak;
    {
        auto copy = std::make_unique<SharedProperty<juce::String>> (a);
        EXPECT_EQ (copy->property, a.property);
        EXPECT_EQ (copy->_on_change.num_connections(), 0);
        EXPECT_EQ (copy->name, a.name);
        // Taken from the copy, but a and b still hold the same property, so the end of the copy
        // must not destroy it.
        weak = copy->property;
    }
    EXPECT_FALSE (weak.expired());
}

TEST (SharedProperty, LastHandleDestroyedDestroysProperty)
{
    std::weak_ptr<Property<bool>> weak;
    {
        SharedProperty<bool> only ("ATVSlider::_is_enabled", true);
        weak = only.property;
    }
    EXPECT_TRUE (weak.expired());
}

// Assignment moves the handle to another property and drops its listeners, because they belonged
// to the old value. The handle keeps its own name, while the debug name of its signal becomes the
// plain name of the source.
TEST_F (TwoHandles, AssignmentRebindsAndDropsListeners)
{
    SharedProperty<juce::String> c ("c", "c0");
    listen (a, "A");
    listen (c, "C");
    // Keeps direct access to the property that a is about to leave, so that a change to it can be
    // tried later.
    auto old_property = a.property;

    a = c;
    EXPECT_EQ (a.property, c.property);
    EXPECT_EQ (a._on_change.num_connections(), 0);
    EXPECT_EQ (a._on_change_trigger.num_connections(), 0);
    EXPECT_EQ (a.name, "ModStripState::_selected_mod_src_uuid");
    EXPECT_EQ (a._on_change.debug_name, "c");

    // The old property no longer reaches a; the new one does.
    old_property->set ("old");
    EXPECT_TRUE (calls.empty());

    listen (a, "A");
    c.property->set ("new");
    // C comes first because c was attached to this property when it was made, a only by the
    // assignment.
    EXPECT_EQ (calls, (Calls { "C change new", "A change new", "C trigger", "A trigger" }));
    EXPECT_EQ (b.property->value, "old");   // b still follows the old one

    auto& same = a;
    a = same;   // self-assignment keeps everything
    EXPECT_EQ (a._on_change.num_connections(), 1);
}

TEST_F (TwoHandles, ListenerMayDestroyAnotherHandle)
{
    // Created as the third handle, so its turn in an emission comes after a and b.
    auto extra = std::make_unique<SharedProperty<juce::String>> (a);
    listen (*extra, "E");
    // Runs during a's turn and destroys a handle that the property has yet to reach. The emission
    // must skip it, which is why "E" never appears in the list.
    a._on_change.connect (&listener, [&] (juce::String) { extra.reset(); });
    a.property->set ("z");
    EXPECT_EQ (extra, nullptr);
    EXPECT_TRUE (calls.empty());
}

TEST (UixState, EmitsOnlyOnChange)
{
    UixState<juce::String> text ("start");
    EXPECT_EQ (text.value, "start");
    EXPECT_EQ (text._on_change.debug_name, "UixState::_on_change");
    Receiver r;
    juce::StringArray seen;
    text._on_change.connect (&r, [&] (juce::String v) { seen.add (v); });
    text.set ("start");
    text.set ("Start");
    text.set ("Start");
    // Of the three calls just the second emits: the first repeats the start value and the third
    // repeats "Start". The comparison is case-sensitive.
    EXPECT_EQ (seen, juce::StringArray ({ "Start" }));

    UixState<juce::File> file;
    EXPECT_EQ (file.value, juce::File());
    juce::Array<juce::File> files;
    file._on_change.connect (&r, [&] (juce::File f) { files.add (f); });
    const juce::File lower ("/tmp/tolvar/preset.tolvar"), upper ("/tmp/tolvar/PRESET.tolvar");
    file.set (lower);
    // A new File object with the same path counts as equal and stays silent.
    file.set (juce::File (lower.getFullPathName()));
    file.set (upper);
    // Files compare as the file system does. Where case does not matter, the path in capitals
    // equals the stored one and must not emit.
    const juce::Array<juce::File> expected = juce::File::areFileNamesCaseSensitive()
                                                 ? juce::Array<juce::File> { lower, upper }
                                                 : juce::Array<juce::File> { lower };
    EXPECT_EQ (files, expected);
}

} // namespace
} // namespace vlmk
