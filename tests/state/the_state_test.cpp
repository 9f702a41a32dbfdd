/*
 * Checks how TheState registers parts, passes tree events on to listeners, keeps its dirty flag,
 * cleans patch names and forgets destroyed listeners. Most tests build a StateFixture, change a
 * part's ValueTree without an undo manager and then look at three places: the part's own records,
 * the state's signals and is_dirty(). Many writes serve to reach a known starting point, so the
 * order of the statements matters. In particular, the dirty flag is cleared again after each setup
 * step that would set it.
 */
#include "the_state_fixture.h"
#include "log_capture.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

using test::RecordingPart;
using test::StateFixture;

// Added to the state itself rather than registered as a part, so it shows what a plain listener
// hears beside the parts.
struct EverythingListener : TheState::Listener
{
    void property_changed (const juce::ValueTree&, const juce::Identifier& property) override
    {
        properties.add (property.toString());
    }
    void child_added (const juce::ValueTree&, const juce::ValueTree& child) override
    {
        children.add (child.getType().toString());
    }
    juce::StringArray properties;
    juce::StringArray children;
};

// Serves as the receiver that connect() asks for; some tests use it for that alone and let the
// lambda write to a local variable instead.
struct SignalCounter : Receiver
{
    int added = 0;
    int dirty_emits = 0;
};

TEST (TheStateTest, RegistrationBuildsPartsAndDefaultsWithoutDirtyOrSignals)
{
    test::TempDataRoots roots;
    test::StateProcessor processor;
    VlmkUndoManager undo (0);
    TheState state (0, std::make_shared<LockWithCounter>(), processor.params, &undo, nullptr);
    SignalCounter counter;
    // Connected before the parts are registered, so that a signal sent by add_part would be
    // counted.
    state._on_child_added.connect (&counter, [&counter] (juce::ValueTree) { ++counter.added; });
    state._on_unsaved_state_change.connect (&counter, [&counter] (bool) { ++counter.dirty_emits; });

    RecordingPart first ("osc1"), second ("mod_strip");
    state.add_part (&first);
    state.add_part (&second);

    const auto parts = state.get_parts();
    // ValueTree's == compares the node, not the content, so this proves that the state's list sits
    // inside the processor's own parameter tree.
    EXPECT_EQ (processor.params.state.getChildWithName (PARTS), parts);
    EXPECT_EQ (get_object_id (parts).length(), 32);
    ASSERT_EQ (state.get_num_parts(), 2);
    EXPECT_EQ (parts.getChild (0), first.tree);   // the part's own tree, not a copy
    EXPECT_EQ (parts.getChild (1), second.tree);
    EXPECT_EQ (state.get_part_of_type ("mod_strip"), &second);

    const auto defaults = state.get_default_state();
    ASSERT_EQ (defaults.getNumChildren(), 2);
    EXPECT_TRUE (defaults.getChild (0).isEquivalentTo (first.tree));
    // Equal content but another node: the defaults are a deep copy, which is why the later write
    // of 0.25 leaves their level at 1.0.
    EXPECT_NE (defaults.getChild (0), first.tree);
    EXPECT_FALSE (state.is_dirty());
    EXPECT_EQ (counter.added, 0);
    EXPECT_EQ (counter.dirty_emits, 0);

    // Defaults stay as they were at registration.
    first.tree.setProperty ("level", 0.25, nullptr);
    EXPECT_EQ (static_cast<double> (defaults.getChild (0)["level"]), 1.0);
}

TEST (TheStateTest, PropertyChangesReachInterestedListenersAndMarkDirty)
{
    // Declared before the fixture, so it records from the state's construction on and outlives it.
    test::LogCapture capture;
    StateFixture f;
    EverythingListener everything;
    f.state->add_listener (&everything);

    f.strip.tree.setProperty ("level", 0.5, nullptr);
    EXPECT_EQ (f.strip.changed_properties, juce::StringArray ("level"));
    // The write was made in strip's tree, so meta hears nothing, while the general listener hears
    // it whichever part it came from.
    EXPECT_TRUE (f.meta.changed_properties.isEmpty());
    EXPECT_TRUE (everything.properties.contains ("level"));
    EXPECT_TRUE (f.state->is_dirty());
    EXPECT_TRUE (capture.has ("0: unsaved state property changed to true"));

    // The same value again: the framework does not notify.
    f.strip.tree.setProperty ("level", 0.5, nullptr);
    EXPECT_EQ (f.strip.changed_properties.size(), 1);

    // A property without a default is logged and still forwarded.
    f.strip.tree.setProperty ("extra", 1, nullptr);
    EXPECT_TRUE (capture.has ("0: ERROR - TheState::valueTreePropertyChanged called with property that has no default value. "
                              + juce::String::repeatedString ("#", 52)));
    EXPECT_TRUE (f.strip.changed_properties.contains ("extra"));

    // Two levels down: dirty, but no property_changed.
    f.state->set_dirty (false);
    // inner hangs below module and module below strip's tree. Appending module marks the state
    // dirty by itself, so the flag is cleared once more before the write to inner that is under
    // test.
    juce::ValueTree module ("MODULE"), inner ("INNER");
    module.appendChild (inner, nullptr);
    f.strip.tree.appendChild (module, nullptr);
    f.state->set_dirty (false);
    // Drops "level" and "extra" from the earlier steps, so that an empty list afterwards speaks
    // for the nested write alone.
    f.strip.changed_properties.clear();
    inner.setProperty ("depth", 3, nullptr);
    EXPECT_TRUE (f.strip.changed_properties.isEmpty());
    EXPECT_TRUE (f.state->is_dirty());
}

TEST (TheStateTest, ChildEventsFollowTheBranchOfTheListener)
{
    test::TempDataRoots roots;
    StateFixture f;
    SignalCounter counter;
    juce::StringArray removed;
    f.state->_on_child_added.connect (&counter, [&counter] (juce::ValueTree) { ++counter.added; });
    f.state->_on_child_removed.connect (&counter, [&removed] (juce::ValueTree child) { removed.add (child.getType().toString()); });

    // MODULE goes in first and SUB is then added inside it, so both appends happen within strip's
    // branch and each is reported. Removing MODULE takes SUB along but gives one removal signal,
    // for the top of the removed branch.
    juce::ValueTree module ("MODULE");
    f.strip.tree.appendChild (module, nullptr);
    module.appendChild (juce::ValueTree ("SUB"), nullptr);
    f.strip.tree.removeChild (module, nullptr);

    EXPECT_EQ (f.strip.added_children, juce::StringArray ("MODULE", "SUB"));
    EXPECT_TRUE (f.meta.added_children.isEmpty());
    EXPECT_EQ (counter.added, 2);
    EXPECT_EQ (removed, juce::StringArray ("MODULE"));
    EXPECT_TRUE (f.state->is_dirty());
}

TEST (TheStateTest, DirtyFlagIsWrittenOnlyOnChangeAndSuppressedWhileUndoRedo)
{
    test::TempDataRoots roots;
    StateFixture f;
    juce::Array<bool> emitted;
    SignalCounter counter;
    f.state->_on_unsaved_state_change.connect (&counter, [&emitted] (bool v) { emitted.add (v); });

    // The state starts clean, so clearing it emits nothing; of the two set_dirty (true) calls that
    // follow, the first alone is a change.
    f.state->set_dirty (false);
    EXPECT_TRUE (emitted.isEmpty());
    f.state->set_dirty (true);
    f.state->set_dirty (true);
    EXPECT_EQ (emitted, juce::Array<bool> (true));

    f.state->set_dirty (false);
    // No delay is started to end the mode, so it stays on for the rest of the test. The property
    // write would otherwise set the flag.
    f.state->enter_undo_redo_mode();
    f.strip.tree.setProperty ("level", 0.1, nullptr);
    EXPECT_FALSE (f.state->is_dirty());
    f.state->set_dirty (true);   // an explicit set still works
    EXPECT_TRUE (f.state->is_dirty());
}

TEST (TheStateTest, PatchNameIsMadeLegalAndUndoableByName)
{
    test::TempDataRoots roots;
    StateFixture f;
    juce::StringArray transactions;
    SignalCounter counter;
    f.undo._on_new_transaction.connect (&counter, [&transactions] (juce::String name) { transactions.add (name); });
    int name_changes = 0;
    f.state->_on_patch_name_change.connect (&counter, [&name_changes] { ++name_changes; });

    EXPECT_EQ (f.state->get_patch_name(), "PRESET");
    EXPECT_EQ (f.state->get_patch_filename(), "");

    // Ten characters six times make 60. Cut to 40, the text ends in a space, and trimming leaves
    // 39 characters.
    const juce::String sixty = juce::String::repeatedString ("abcdefghi ", 6);
    struct Case { juce::String input; juce::String stored; };
    // The order of the rows matters, because each name is compared with the one stored by the row
    // before. Characters that are not legal are dropped, and a name with nothing left falls back
    // to "PRESET".
    const Case cases[] = {
        { "  Deep:Bass?  ", "DeepBass" },
        { ":::", "PRESET" },
        { "   ", "PRESET" },
        { sixty, sixty.substring (0, 40).trim() },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (f.state->set_patch_name (c.input, true), c.stored) << c.input;
        EXPECT_EQ (f.state->get_patch_name(), c.stored) << c.input;
    }

    // "PRESET" to "PRESET" opened nothing; the others one transaction each.
    EXPECT_EQ (transactions, juce::StringArray ("Change patchname", "Change patchname", "Change patchname"));
    // The three changes are "PRESET" to "DeepBass", back to "PRESET", and from there to the long
    // name.
    EXPECT_EQ (name_changes, 3);

    // The raw input differs from the stored name, but its shortened form is equal, so no fourth
    // transaction opens.
    f.state->set_patch_name (sixty, true);
    EXPECT_EQ (transactions.size(), 3);

    f.state->set_patch_name ("Lead", true);
    // One undo takes back the "Lead" transaction alone and uncovers the 39-character name.
    f.undo.undo();
    EXPECT_EQ (f.state->get_patch_name(), sixty.substring (0, 40).trim());
}

TEST (TheStateTest, DestroyedListenerLeavesTheList)
{
    test::TempDataRoots roots;
    StateFixture f;
    {
        EverythingListener temporary;
        f.state->add_listener (&temporary);
        // Adding the same listener twice makes two entries: two parts and two of these give 4. The
        // destructor at the end of the block must remove both, which brings the list back to 2.
        f.state->add_listener (&temporary);
        EXPECT_EQ (f.state->get_listeners().size(), 4);
    }
    EXPECT_EQ (f.state->get_listeners().size(), 2);
    f.strip.tree.appendChild (juce::ValueTree ("MODULE"), nullptr);   // must not reach the dead listener
    EXPECT_EQ (f.strip.added_children.size(), 1);
}

} // namespace
} // namespace vlmk
