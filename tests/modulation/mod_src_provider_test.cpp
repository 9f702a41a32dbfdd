/*
 * Checks that ModSrcProvider hands events to its list of sources, looks them up by name and
 * number, and removes routes when a source goes. The sources write a number for each event into
 * one shared journal, which the tests compare with the expected sequence. List changes show at
 * once in lookups, while events go to the snapshot the audio side took at its last refresh, which
 * before_block performs. The tests use the provider that comes with the test synth, apart from the
 * last one, which builds its own to watch the hub.
 */
#include "modulation/mod_src_provider.h"

#include "../state/log_capture.h"
#include "allocation_guard.h"
#include "mod_src_test_synth.h"
#include "modulation/modulation_registry.h"
#include "core/ids.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vlmk;

// Records every event it receives, as text, into a shared journal sized up
// front (so that recording does not allocate).
class RecordingSource : public IModSrc
{
public:
    RecordingSource (const juce::String& source_name, const Synth& s, const juce::String& type, int index,
                     std::vector<int>& journal_)
        : IModSrc (source_name, s), type_name (type), journal (journal_)
    {
        // The index serves twice: the provider's numbering goes by it, and log puts it in front of
        // the event code.
        src_index = index;
    }

    // The codes run from 1 to 15, below the 100 that log multiplies the index by, so an entry can
    // be split again: 211 is source 2 with code 11, before.
    enum Event { started = 1, retriggered, stopped, ended, pressure, pitchbend, timbre, key_state,
                 before_voice, after_voice, before, after, rate, controller, wheel };

    void note_started (Voice*) override { log (started); }
    void note_retriggered (Voice*) override { log (retriggered); }
    void note_stopped (Voice*) override { log (stopped); }
    void voice_ended (Voice*) override { log (ended); }
    void note_pressure_changed (Voice*) override { log (pressure); }
    void note_pitchbend_changed (Voice*) override { log (pitchbend); }
    void note_timbre_changed (Voice*) override { log (timbre); }
    void note_key_state_changed (Voice*) override { log (key_state); }
    void before_voice_block (Voice*, int) override { log (before_voice); }
    void after_voice_block (Voice*, int) override { log (after_voice); }
    void before_block (int) override { log (before); }
    void after_block (int) override
    {
        log (after);
        // Read during the call, so it shows the count as a source sees it, before the provider
        // adds this block.
        count_seen_in_after = get_sample_counter()->load();
    }
    void set_sample_rate (double) override { log (rate); }
    void handle_controller (int, int, int) override { log (controller); }
    void handle_pitch_wheel (float) override { log (wheel); }

    juce::String get_type_name() const override { return type_name; }
    juce::StringArray get_param_ids() override { return param_ids; }

    juce::String type_name;
    // Empty by default: such a source owns no parameter, and removing it takes no route away.
    juce::StringArray param_ids;
    juce::int64 count_seen_in_after = -1;

private:
    void log (Event e) { journal.push_back (src_index * 100 + e); }
    // One journal for all sources records the order between them as well as the events. It is held
    // by reference, so it must outlive the last event sent to a source.
    std::vector<int>& journal;
};

class ModSrcProviderTest : public ::testing::Test
{
protected:
    // Space for 1000 entries is ample: the allocation test logs 9 calls to each of 4 sources, 36
    // entries.
    ModSrcProviderTest() { journal.reserve (1000); }

    std::shared_ptr<RecordingSource> make (const juce::String& name, const juce::String& type, int index)
    {
        return std::make_shared<RecordingSource> (name, t.synth, type, index, journal);
    }

    test::ModSrcTestSynth t;
    // Bound to the provider the synth already has, so t must be declared first.
    ModSrcProvider& provider = *t.synth.provider;
    std::vector<int> journal;
};

TEST_F (ModSrcProviderTest, ForwardsEveryEventToEverySourceInListOrder)
{
    provider.add_mod_src (make ("one", "ADSR", 1));
    provider.add_mod_src (make ("two", "CFO", 2));
    Voice* v = &t.voice (0);

    using E = RecordingSource;
    struct Case { std::function<void()> call; int event; };
    const std::vector<Case> cases {
        { [&] { provider.note_started (v); }, E::started },
        { [&] { provider.note_retriggered (v); }, E::retriggered },
        { [&] { provider.note_stopped (v); }, E::stopped },
        { [&] { provider.voice_ended (v); }, E::ended },
        { [&] { provider.note_pressure_changed (v); }, E::pressure },
        { [&] { provider.note_pitchbend_changed (v); }, E::pitchbend },
        { [&] { provider.note_timbre_changed (v); }, E::timbre },
        { [&] { provider.note_key_state_changed (v); }, E::key_state },
        { [&] { provider.before_voice_block (v, 10); }, E::before_voice },
        { [&] { provider.after_voice_block (v, 10); }, E::after_voice },
        { [&] { provider.before_block (32); }, E::before },
        { [&] { provider.after_block (32); }, E::after },
        { [&] { provider.set_sample_rate (48000.0); }, E::rate },
        { [&] { provider.handle_controller (1, 74, 64); }, E::controller },
        { [&] { provider.handle_pitch_wheel (0.5f); }, E::wheel },
    };
    for (const auto& c : cases)
    {
        journal.clear();
        c.call();
        // Both the set of calls and their order are checked: note_started must give exactly 101,
        // 201, the source added first being called first.
        EXPECT_EQ (journal, (std::vector<int> { 100 + c.event, 200 + c.event })) << c.event;
    }
}

TEST_F (ModSrcProviderTest, EmptyProviderAndNumbering)
{
    // Numbers start at 1, even for an empty type name.
    for (const char* type : { "ADSR", "CFO", "KEYTRACK", "" })
        EXPECT_EQ (provider.next_free_number (type), 1);
    provider.before_block (32);   // no source: nothing to call
    EXPECT_TRUE (journal.empty());

    provider.add_mod_src (make ("a1", "ADSR", 1));
    provider.add_mod_src (make ("a2", "ADSR", 2));
    provider.add_mod_src (make ("c1", "CFO", 1));
    // Numbers are counted per type: ADSR holds 1 and 2, so 3 is next, while CFO holds only 1 and
    // gets 2.
    EXPECT_EQ (provider.next_free_number ("ADSR"), 3);
    EXPECT_EQ (provider.next_free_number ("CFO"), 2);
    EXPECT_EQ (provider.next_free_number ("KEYTRACK"), 1);

    provider.remove_mod_src ("a1");
    // The lowest gap is filled first: with 1 gone and 2 still used, the answer is 1, not 3.
    EXPECT_EQ (provider.next_free_number ("ADSR"), 1);
    EXPECT_TRUE (provider.is_number_used ("ADSR", 2));
    EXPECT_FALSE (provider.is_number_used ("CFO", 2));
}

TEST_F (ModSrcProviderTest, LookupsByNameFindTheFirstAndLogMisses)
{
    // Must be in place before the failing lookup below, whose message it catches.
    test::LogCapture log;
    auto first = make ("same", "ADSR", 1);
    auto second = make ("same", "ADSR", 2);
    provider.add_mod_src (first);
    provider.add_mod_src (second);   // not checked: the first wins lookups

    EXPECT_EQ (provider.get_mod_src ("same"), first);
    EXPECT_TRUE (provider.has_mod_src ("same"));
    EXPECT_FALSE (provider.has_mod_src ("SAME"));

    juce::ValueTree tree (ADSR);
    tree.setProperty (object_id, "same", nullptr);
    // The name comes from the tree's object_id property, and the first match wins here as well.
    EXPECT_EQ (provider.get_mod_src_of_tree (tree), first);

    EXPECT_EQ (provider.get_mod_src ("nobody"), nullptr);
    EXPECT_TRUE (log.has ("STATIC: ERROR: ModSrcProvider::get_mod_src failed to find mod_src=nobody "
                          + juce::String::repeatedString ("#", 52)));

    // Removes just the first match, which brings the second source of that name into view.
    provider.remove_mod_src ("same");
    EXPECT_EQ (provider.get_mod_src ("same"), second);
    provider.remove_mod_src ("nobody");   // nothing happens
    EXPECT_EQ (provider.get_mod_srcs()->size(), 1);
    // A null source is not added, so the list keeps its one entry.
    provider.add_mod_src (nullptr);
    EXPECT_EQ (provider.get_mod_srcs()->size(), 1);
}

TEST_F (ModSrcProviderTest, SampleCountGrowsAfterTheSourcesAfterBlock)
{
    auto src = make ("s", "ADSR", 1);
    provider.add_mod_src (src);
    ASSERT_NE (src->get_sample_counter(), nullptr);
    for (int i = 0; i < 3; ++i)
    {
        provider.after_block (32);
        // The provider adds the block after its sources have run: they see 0, 32 and 64, and the
        // total reaches 96 after the third block.
        EXPECT_EQ (src->count_seen_in_after, 32 * i);
    }
    EXPECT_EQ (provider.get_sample_count(), 96);
    EXPECT_EQ (src->get_sample_counter()->load(), 96);
}

TEST_F (ModSrcProviderTest, AddedAndRemovedSourcesChangeAtTheNextAudioRefresh)
{
    auto kept = make ("kept", "ADSR", 1);
    provider.add_mod_src (kept);
    provider.before_block (1);   // the audio side now holds [kept]
    journal.clear();

    auto added = make ("added", "ADSR", 2);
    provider.add_mod_src (added);
    EXPECT_TRUE (provider.has_mod_src ("added"));   // the message thread sees it at once

    // A removed source still receives audio events until the next refresh,
    // and a newly added one receives them from the first refresh on.
    provider.remove_mod_src ("kept");
    provider.before_block (1);
    // The one entry is source 2 with code 11. There is no 111 from the removed source, so
    // before_block takes over the new list first and calls the sources afterwards.
    EXPECT_EQ (journal, (std::vector<int> { 211 }));
}

TEST_F (ModSrcProviderTest, RemovingASourceRemovesRoutesToItsOwnParameters)
{
    auto lock = std::make_shared<LockWithCounter>();
    // The registry is not handed to the provider directly; the shared hub links the two, so both
    // must use the same one.
    ModulationRegistry routes (lock, nullptr, t.hub);

    auto owner = make ("lfo", "CFO", 1);
    owner->param_ids = { "cfo1_RATE", "cfo1_BPM" };
    auto other = make ("env", "ADSR", 1);
    provider.add_mod_src (owner);
    provider.add_mod_src (other);

    routes.add_modulation ("env", "cfo1_RATE", 0.5f, false);
    routes.add_modulation ("env", "cutoff", 0.5f, false);
    routes.add_modulation ("lfo", "cutoff", 0.25f, false);
    ASSERT_EQ (routes.get_tree().getNumChildren(), 3);

    // This source feeds two routes, yet both stay: removal goes by a route's destination, matched
    // against the parameter ids of the source that leaves.
    provider.remove_mod_src ("env");   // owns no parameter: no route goes
    EXPECT_EQ (routes.get_tree().getNumChildren(), 3);

    provider.add_mod_src (other);
    provider.remove_mod_src ("lfo");
    // Only the route from env to cfo1_RATE goes. The routes from env and lfo to cutoff remain, the
    // second one although its source has left the provider.
    ASSERT_EQ (routes.get_tree().getNumChildren(), 2);
    for (const auto& route : routes.get_tree())
        EXPECT_NE (route[mod_dest_uuid].toString(), "cfo1_RATE");
    EXPECT_FALSE (provider.has_mod_src ("lfo"));
}

TEST_F (ModSrcProviderTest, ForwardingAllocatesNothing)
{
    for (int i = 1; i <= 4; ++i)
        provider.add_mod_src (make ("s" + juce::String (i), "ADSR", i));
    Voice* v = &t.voice (2);
    provider.before_block (32);   // first refresh
    // Clearing a vector keeps its capacity, so the journal can fill again without allocating.
    journal.clear();

    // Counting starts only now, so the cost of building the sources is not charged to the calls
    // below.
    test::AllocationGuard guard;
    provider.note_started (v);
    provider.before_voice_block (v, 10);
    provider.after_voice_block (v, 10);
    provider.before_block (32);
    provider.after_block (32);
    provider.handle_controller (1, 1, 1);
    provider.handle_pitch_wheel (-1.0f);
    provider.note_stopped (v);
    provider.voice_ended (v);
    EXPECT_EQ (guard.allocations(), 0u);
}

TEST_F (ModSrcProviderTest, HubSlotFollowsTheProvider)
{
    auto hub = std::make_shared<IModSys>();
    {
        // The provider enters itself in the hub on construction. It is a local object, so the hub
        // must not keep its address past the closing brace; destruction sets the slot back to
        // null.
        ModSrcProvider p (hub);
        EXPECT_EQ (hub->provider, &p);
    }
    EXPECT_EQ (hub->provider, nullptr);
}

} // namespace
