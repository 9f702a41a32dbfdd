/*
 * Checks how ModStripState places, selects, moves and repairs the sources of a modulation strip.
 * The fixture registers four fake types and listens to the strip tree; Events passes child changes
 * to the state, whose signals then fill the inserted, removed and moved lists. New undo
 * transactions are recorded in the same way. Edits therefore show up twice, in the tree and in the
 * recorded signals, and tests clear the lists before the step they look at.
 */
#include "modulation/mod_strip_state.h"

#include "../state/log_capture.h"
#include "params/mod_sys.h"
#include "modulation/mod_src_registry.h"
#include "core/ids.h"
#include "state/undo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vlmk;

// Inserts a main envelope at the front when the strip has none.
class FrontAdsrSanitizer : public ModStripState::ISanitizer
{
public:
    // The log is held by reference and belongs to the test, so sanitizers must not run once that
    // vector is gone.
    FrontAdsrSanitizer (std::vector<juce::String>& log, std::shared_ptr<LockWithCounter> l)
        : calls (log), lock (std::move (l)) {}

    void sanitize (ModStripState&, juce::ValueTree tree) override
    {
        // Records how many holders the lock has at this moment, which lets a test tell a run under
        // the lock (front 1) from one without it (front 0).
        calls.push_back ("front " + juce::String (lock->get_holder_count()));
        if (! tree.getChildWithName (MAIN_ADSR).isValid())
            tree.addChild (make_tree_with_object_id (MAIN_ADSR), 0, nullptr);
    }

    std::vector<juce::String>& calls;
    std::shared_ptr<LockWithCounter> lock;
};

class ModStripStateTest : public ::testing::Test, public Receiver
{
protected:
    ModStripStateTest()
    {
        register_fake (MAIN_ADSR, "MAIN_ADSR", true);
        // The one unlisted type, and the one whose name differs from its key, so a mix-up of key
        // and name shows in the transaction text.
        register_fake (EXP, "EXPRESSION", false);
        register_fake (CFO, "CFO", true);
        register_fake (ADSR, "ADSR", true);
        strip.get_tree().addListener (&events);

        strip._on_fx_inserted.connect (this, [this] (const juce::ValueTree& t, int i) {
            inserted.add (t.getType().toString() + "@" + juce::String (i));
        });
        strip._on_fx_removed.connect (this, [this] (const juce::ValueTree& t, int i) {
            removed.add (t.getType().toString() + "@" + juce::String (i));
        });
        strip._on_order_changed.connect (this, [this] (int a, int b) { moved.add (juce::String (a) + ">" + juce::String (b)); });
        undo._on_new_transaction.connect (this, [this] (juce::String name) { transactions.add (name); });
    }

    ~ModStripStateTest() override
    {
        // The connected lambdas write to members of this fixture, and the tree holds a plain
        // pointer to events. Both links are cut here, before the members are destroyed.
        disconnect_all();
        strip.get_tree().removeListener (&events);
    }

    void register_fake (const juce::Identifier& type, const juce::String& name, bool listed)
    {
        ModSrcTypeEntry entry;
        entry.default_tree = make_tree_with_object_id (type);
        // The template gets one parameter node, so a source that arrives without it can be seen to
        // have it restored.
        juce::ValueTree param (DYN_PARAM);
        param.setProperty ("type_id", "A", nullptr);
        entry.default_tree.appendChild (param, nullptr);
        entry.type_name = name;
        entry.listed_in_strip = listed;
        entry.numbered = type != MAIN_ADSR;
        registry.register_type (entry);
    }

    void fill (std::initializer_list<juce::Identifier> types)
    {
        for (const auto& t : types)
            strip.get_tree().appendChild (registry.create_default_tree (t.toString()), nullptr);
        // The appends above pass through the listener too. Clearing here leaves only later
        // insertions in the list.
        inserted.clear();
    }

    juce::StringArray types() const
    {
        juce::StringArray result;
        for (const auto& child : strip.get_tree())
            result.add (child.getType().toString());
        return result;
    }

    juce::String selected() const { return strip._selected_mod_src_uuid.property->value; }

    // Forwards the strip tree's child events as the state does.
    struct Events : juce::ValueTree::Listener
    {
        explicit Events (ModStripState& s) : owner (s) {}
        void valueTreeChildAdded (juce::ValueTree& p, juce::ValueTree& c) override { owner.child_added (p, c); }
        void valueTreeChildRemoved (juce::ValueTree& p, juce::ValueTree& c, int i) override { owner.child_removed (p, c, i); }
        void valueTreeChildOrderChanged (juce::ValueTree& p, int a, int b) override { owner.child_order_changed (p, a, b); }
        ModStripState& owner;
    };

    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    std::shared_ptr<LockWithCounter> lock = std::make_shared<LockWithCounter>();
    VlmkUndoManager undo { -1 };
    ModSrcRegistry registry { hub };
    // Needs the lock, undo manager and hub declared above it, and events below takes a reference
    // to it, so the order of these members matters.
    ModStripState strip { mod_strip, lock, &undo, hub };
    Events events { strip };
    juce::StringArray inserted, removed, moved, transactions;
};

TEST_F (ModStripStateTest, AddingPlacesListedSourcesBeforeTheUnlistedOnes)
{
    struct Case
    {
        std::initializer_list<juce::Identifier> before;
        const char* type;
        int index;
    };
    // A listed source goes before the unlisted ones and an unlisted source at the end. With
    // MAIN_ADSR, ADSR and three EXP present, CFO lands at 2 and EXP at 5.
    const Case cases[] = {
        { { MAIN_ADSR, ADSR, EXP, EXP, EXP }, "CFO", 2 },
        { { MAIN_ADSR, ADSR, EXP, EXP, EXP }, "EXP", 5 },
        { {}, "CFO", 0 },
        { {}, "EXP", 0 },
        { { MAIN_ADSR, ADSR }, "CFO", 2 },
    };
    for (const auto& c : cases)
    {
        strip.get_tree().removeAllChildren (nullptr);
        fill (c.before);
        transactions.clear();

        const auto added = strip.add_mod_src (c.type);
        ASSERT_TRUE (added.isValid()) << c.type;
        EXPECT_EQ (strip.get_tree().indexOf (added), c.index) << c.type;
        EXPECT_EQ (inserted, juce::StringArray (juce::String (c.type) + "@" + juce::String (c.index)));
        EXPECT_EQ (selected(), get_object_id (added));
        // For EXP this expects the type name, so the text is Add ModSrc EXPRESSION.
        EXPECT_EQ (transactions, juce::StringArray ("Add ModSrc " + registry.get_type_name (c.type)));
        // A fresh copy of the template, not the template itself.
        EXPECT_NE (get_object_id (added), get_object_id (registry.get_entry (c.type).default_tree));
    }

    // An unknown type must be refused before a transaction is opened, or an empty undo step would
    // remain.
    transactions.clear();
    EXPECT_FALSE (strip.add_mod_src ("MIDI").isValid());
    EXPECT_TRUE (transactions.isEmpty());
}

TEST_F (ModStripStateTest, SelectionFollowsAddsAndRemovals)
{
    // NOSRC stands for no selection and comes back when the last source is gone.
    EXPECT_EQ (selected(), "NOSRC");
    const auto a = strip.add_mod_src ("ADSR");
    const auto b = strip.add_mod_src ("CFO");
    const auto c = strip.add_mod_src ("CFO");
    EXPECT_EQ (selected(), get_object_id (c));

    strip.get_tree().removeChild (a, nullptr);   // not selected
    EXPECT_EQ (selected(), get_object_id (c));
    strip.get_tree().removeChild (c, nullptr);   // selected: the last remaining child
    EXPECT_EQ (selected(), get_object_id (b));
    strip.get_tree().removeChild (b, nullptr);
    EXPECT_EQ (selected(), "NOSRC");
    // Indices are those at the time of removal: once a has left position 0, c has moved from 2 to
    // 1 and b from 1 to 0.
    EXPECT_EQ (removed, juce::StringArray ({ "ADSR@0", "CFO@1", "CFO@0" }));
}

TEST_F (ModStripStateTest, ListedPositions)
{
    fill ({ ADSR, EXP, CFO, EXP });
    struct Case { int child; bool listed; int position; };
    // The position counts listed children only, so the CFO at child 2 has position 1. Children 4
    // and -1 do not exist and are answered like unlisted ones.
    const Case cases[] = { { 0, true, 0 }, { 1, false, -1 }, { 2, true, 1 }, { 3, false, -1 }, { 4, false, -1 }, { -1, false, -1 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (strip.is_listed_at (c.child), c.listed) << c.child;
        EXPECT_EQ (strip.listed_position_of (c.child), c.position) << c.child;
    }
    EXPECT_EQ (strip.child_index_of_listed (0), 0);
    EXPECT_EQ (strip.child_index_of_listed (1), 2);
    EXPECT_EQ (strip.child_index_of_listed (2), -1);
    EXPECT_EQ (strip.children_of_type ("EXP").size(), 2);
    EXPECT_EQ (strip.num_sources(), 4);
}

TEST_F (ModStripStateTest, MovingAndUndo)
{
    fill ({ ADSR, CFO, EXP });
    undo.clearUndoHistory();
    transactions.clear();

    // With three children the valid indices are 0 to 2, so each pair has one end outside and must
    // leave neither a change nor an undo step.
    for (auto [from, to] : { std::pair { 0, 3 }, std::pair { -1, 0 }, std::pair { 3, 0 } })
        strip.move_mod_src (from, to);
    EXPECT_TRUE (transactions.isEmpty());
    EXPECT_FALSE (undo.canUndo());

    strip.move_mod_src (0, 1);
    EXPECT_EQ (types(), juce::StringArray ({ "CFO", "ADSR", "EXP" }));
    EXPECT_EQ (moved, juce::StringArray ("0>1"));
    EXPECT_EQ (undo.getUndoDescription(), "Reorder ModSrcs");

    const auto added = strip.add_mod_src ("CFO");
    // The new CFO goes in before EXP, at index 2; the index is noted now because the undo below
    // takes the node out.
    const int index = strip.get_tree().indexOf (added);
    removed.clear();
    // Adding and moving are separate steps: the first undo removes only the new source, the second
    // restores the order. The undone add also reaches the listener as a removal.
    ASSERT_TRUE (undo.undo());
    EXPECT_FALSE (strip.get_tree().indexOf (added) >= 0);
    EXPECT_EQ (removed, juce::StringArray ("CFO@" + juce::String (index)));
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (types(), juce::StringArray ({ "ADSR", "CFO", "EXP" }));
}

TEST_F (ModStripStateTest, SanitizingALoadedStrip)
{
    std::vector<juce::String> calls;
    strip.add_sanitizer (std::make_unique<FrontAdsrSanitizer> (calls, lock));

    // A tree of another type is turned away before a sanitizer sees it.
    EXPECT_FALSE (strip.sanitize (juce::ValueTree ("fx1")));
    EXPECT_TRUE (calls.empty());

    test::LogCapture log;
    juce::ValueTree loaded (mod_strip);
    loaded.appendChild (registry.create_default_tree ("CFO"), nullptr);
    // MIDI is not registered in this fixture, so it counts as unknown and is removed.
    loaded.appendChild (make_tree_with_object_id (MIDI), nullptr);
    auto adsr = registry.create_default_tree ("ADSR");
    adsr.removeAllChildren (nullptr);   // its parameter node is restored
    loaded.appendChild (adsr, nullptr);

    ASSERT_TRUE (strip.sanitize (loaded));
    // The loaded tree is not the live one yet, and its sanitizer runs without a holder on the
    // lock.
    EXPECT_EQ (calls, std::vector<juce::String> { "front 0" });
    juce::StringArray loaded_types;
    for (const auto& child : loaded)
        loaded_types.add (child.getType().toString());
    EXPECT_EQ (loaded_types, juce::StringArray ({ "MAIN_ADSR", "CFO", "ADSR" }));
    // Child 2 is the ADSR that was emptied above; it sits there because MAIN_ADSR was put in front
    // and MIDI taken out.
    EXPECT_EQ (loaded.getChild (2).getNumChildren(), 1);
    EXPECT_TRUE (log.has ("STATIC: ERROR: Removed unknown mod source: MIDI " + juce::String::repeatedString ("#", 52)))
        << log.lines().joinIntoString ("\n");
    // The loaded tree is repaired in place; the live strip is untouched.
    EXPECT_EQ (strip.num_sources(), 0);

    // On the live strip, under the model lock.
    calls.clear();
    // The live strip is empty here, so the sanitizer adds the main envelope, this time with one
    // holder on the lock.
    strip.apply_sanitizers();
    EXPECT_EQ (calls, std::vector<juce::String> { "front 1" });
    EXPECT_EQ (types(), juce::StringArray ("MAIN_ADSR"));
}

} // namespace
