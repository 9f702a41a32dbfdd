/*
 * Checks the common behaviour of FloatValue and three kinds built on it: one bound to a host
 * parameter, one to a ValueTree node and one to a modulation route. Each offers a plain value and
 * a normalised 0..1 value, and reports changes and gestures through signals that Recorder
 * collects. How often and on which thread a change is reported is part of what is tested, so the
 * expected lists are exact wherever the number of emissions is fixed. Host changes from another
 * thread arrive later, through the message loop.
 */
#include "bare_processor.h"
#include "params/float_value.h"

#include "allocation_guard.h"
#include "pump_messages.h"
#include "core/ids.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using namespace vlmk;

const juce::Identifier value_id ("value");

// Records what a FloatValue emits, and on which thread.
struct Recorder : Receiver
{
    explicit Recorder (FloatValue& v)
    {
        v._on_value01_changed.connect (this, [this] (float x)
        {
            // Both vectors grow together, so the same index gives a value and whether it arrived
            // on the message thread.
            values.push_back (x);
            on_message_thread.push_back (juce::MessageManager::existsAndIsCurrentThread());
        });
        v._on_gesture_changed.connect (this, [this] (bool g) { gestures.push_back (g); });
    }

    std::vector<float> values;
    std::vector<bool> on_message_thread;
    std::vector<bool> gestures;
};

class TestProcessor : public vlmk::test::BareProcessor
{
public:
    TestProcessor()
    {
        // addParameter passes ownership to the processor. The raw pointers kept below are valid
        // for as long as it lives.
        addParameter (gain = new juce::AudioParameterFloat (juce::ParameterID { "gain", 1 }, "Gain",
                                                            juce::NormalisableRange<float> (0.0f, 10.0f), 5.0f));
        addParameter (mode = new juce::AudioParameterFloat (juce::ParameterID { "mode", 1 }, "Mode",
                                                            juce::NormalisableRange<float> (0.0f, 3.0f), 0.0f));
    }

    juce::AudioParameterFloat* gain;
    juce::AudioParameterFloat* mode;

};

// A value whose range conversions can be counted.
class CountingValue : public FloatValue
{
public:
    float plain = 2.0f;
    // Mutable because get_range is const. Each call counts as one conversion by the base class.
    mutable int range_reads = 0;
    juce::NormalisableRange<float> range { 0.0f, 4.0f };

    float get_value() const override { return plain; }
    // On the range 0..4 this is a plain value of 1.
    float get_default_value01() const override { return 0.25f; }
    void set_value01_async (float) override {}
    void begin_gesture() override { _on_gesture_changed.emit (true); }
    void end_gesture() override { _on_gesture_changed.emit (false); }
    // Stores the value without emitting _on_value01_changed, so the tests on this class see
    // gesture signals alone.
    void set_value01 (float x) override { plain = range.convertFrom0to1 (x); }
    const juce::NormalisableRange<float>& get_range() const override { ++range_reads; return range; }
};

//==============================================================================
TEST (FloatValue, NormalisedValueIsCachedAgainstThePlainValue)
{
    CountingValue v;
    EXPECT_EQ (v.get_value01(), 0.5f);
    EXPECT_EQ (v.range_reads, 1);
    EXPECT_EQ (v.get_value01(), 0.5f);
    EXPECT_EQ (v.range_reads, 1);

    // Written behind the back of the base class, with no signal. The cached result must be dropped
    // because the plain value it was computed from no longer matches.
    v.plain = 3.0f;
    EXPECT_EQ (v.get_value01(), 0.75f);
    EXPECT_EQ (v.range_reads, 2);
}

TEST (FloatValue, ResetToDefaultIsOneGestureUnlessAtDefault)
{
    CountingValue v;
    Recorder rec (v);
    v.reset_to_default();
    EXPECT_EQ (v.plain, 1.0f);
    EXPECT_EQ (rec.gestures, (std::vector<bool> { true, false }));

    // This is the next float above 1, so the test for being at the default needs a tolerance.
    // Without one, a further pair of gesture signals would appear.
    v.plain = 1.0f + 1e-7f;
    v.reset_to_default();
    EXPECT_EQ (rec.gestures.size(), 2u);
}

TEST (FloatValue, DecimalsAndTexts)
{
    CountingValue v;
    EXPECT_EQ (v.value_to_text (0.5f), "0.50");   // 2 by default

    struct Case { int decimals; float value; const char* text; };
    // Zero or fewer decimals selects the general format, which shows only the digits needed, so
    // 0.5 stays 0.5 and is not rounded to a whole number.
    const Case cases[] = {
        { 3, 1.5f, "1.500" },
        { 1, -6.0f, "-6.0" },
        { 0, 0.5f, "0.5" },
        { 0, 1234.5678f, "1234.57" },   // general format, 6 significant digits
        { -1, 0.25f, "0.25" },
    };
    for (const auto& c : cases)
    {
        v.set_decimals (c.decimals);
        EXPECT_EQ (v.value_to_text (c.value), juce::String (c.text)) << c.decimals;
    }
    // The leading number is read and the unit after it ignored. Text without a number gives 0.
    EXPECT_EQ (v.text_to_value ("12.5 dB"), 12.5f);
    EXPECT_EQ (v.text_to_value ("abc"), 0.0f);
}

TEST (FloatValue, PlainConversionsClampAndSnap)
{
    CountingValue v;
    // Steps of 1 on 0..4 make snapping visible: 2.7 would be 0.675 unsnapped, but goes to 3 first
    // and gives 0.75. Inputs outside 0..1 are clamped to the ends.
    v.range.interval = 1.0f;
    EXPECT_EQ (v.to_value (0.6f), 2.0f);     // 2.4 snaps to 2
    EXPECT_EQ (v.to_value (1.5f), 4.0f);
    EXPECT_EQ (v.to_value (-1.0f), 0.0f);
    EXPECT_EQ (v.to_value01 (2.7f), 0.75f);  // snapped to 3 first
    EXPECT_EQ (v.get_default_value(), 1.0f);
}

//==============================================================================
class HostParameterTest : public ::testing::Test
{
protected:
    // Each test gets a fresh processor. The values under test refer to its parameters, and as
    // locals of the test body they are gone before it.
    TestProcessor processor;
};

TEST_F (HostParameterTest, NamesAndDefaults)
{
    HostParameter v (*processor.gain, 1, true);
    EXPECT_EQ (v.definition_id, "gain");
    EXPECT_EQ (v.registry_key, "gain");
    EXPECT_EQ (v.undo_name, "Change Param Gain");
    EXPECT_EQ (v.get_value(), 5.0f);
    EXPECT_EQ (v.get_value01(), 0.5f);
    EXPECT_EQ (v.get_default_value01(), 0.5f);
    EXPECT_EQ (v.value_to_text (2.0f), "2.0");
    // Compares addresses: the value uses the parameter's own range and not a copy of it.
    EXPECT_EQ (&v.get_range(), &processor.gain->range);
}

TEST_F (HostParameterTest, EditOnMessageThreadEmitsOnceWithRequest)
{
    HostParameter v (*processor.gain, 2, true);
    Recorder rec (v);
    v.set_value01 (0.25f);
    EXPECT_EQ (processor.gain->get(), 2.5f);
    // The edit also comes back through the parameter's own notification, and this must not add a
    // second emission.
    EXPECT_EQ (rec.values, (std::vector<float> { 0.25f }));

    // The stored value reads back different from the request: one more emission.
    v.set_value01 (1.5f);
    // The extra emission repeats the request, 1.5, rather than a clamped value, so listeners have
    // to cope with numbers above 1.
    EXPECT_EQ (rec.values, (std::vector<float> { 0.25f, 1.5f, 1.5f }));

    v.set_value01_async (0.5f);   // on the message thread: at once
    EXPECT_EQ (rec.values.back(), 0.5f);
    EXPECT_EQ (rec.values.size(), 4u);
}

TEST_F (HostParameterTest, GesturesReachHostAndListenersOnce)
{
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        std::vector<bool> seen;
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { seen.push_back (starting); }
    } host;
    processor.gain->addListener (&host);

    HostParameter v (*processor.gain, 2, true);
    Recorder rec (v);
    v.begin_gesture();
    v.set_value01 (0.1f);
    v.end_gesture();
    EXPECT_EQ (host.seen, (std::vector<bool> { true, false }));
    EXPECT_EQ (rec.gestures, (std::vector<bool> { true, false }));
    // The listener is a local and dies before the processor, which still holds a pointer to it.
    processor.gain->removeListener (&host);
}

TEST_F (HostParameterTest, AutomationOffTheMessageThreadIsRelayed)
{
    HostParameter automatable (*processor.gain, 2, true);
    HostParameter fixed (*processor.mode, 0, false);
    Recorder rec_a (automatable);
    Recorder rec_f (fixed);

    // Both start at 1, so the checks for 0 can pass only if the thread has really stored its
    // counts.
    std::size_t allocations = 1, frees = 1;
    std::thread audio ([&]
    {
        // Created inside the thread, so the memory needed to start the thread is not measured.
        test::AllocationGuard guard;
        for (int i = 1; i <= 100; ++i)
        {
            processor.gain->setValueNotifyingHost ((float) i / 100.0f);
            processor.mode->setValueNotifyingHost ((float) i / 100.0f);
        }
        allocations = guard.allocations();
        frees = guard.frees();
    });
    // After the join the counts can be read without a race, and all 100 changes have been made.
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_TRUE (rec_a.values.empty());   // nothing runs on the changing thread

    ASSERT_TRUE (test::pump_messages ([&] { return ! rec_a.values.empty(); }));
    // Keeps the loop running a little longer, so that surplus deliveries would arrive before the
    // count is checked.
    test::pump_for (30);
    // Coalesced: the latest value, delivered on the message thread.
    EXPECT_LE (rec_a.values.size(), 2u);
    EXPECT_EQ (rec_a.values.back(), 1.0f);
    for (bool on_mt : rec_a.on_message_thread)
        EXPECT_TRUE (on_mt);

    // A parameter the host may not automate re-emits only message-thread changes.
    EXPECT_TRUE (rec_f.values.empty());
    processor.mode->setValueNotifyingHost (0.0f);
    EXPECT_EQ (rec_f.values, (std::vector<float> { 0.0f }));
}

TEST_F (HostParameterTest, ConcurrentReadersLeaveNoStalePair)
{
    // The host moves the value while several threads read it; once it rests,
    // every read gives the normalised value of the resting value, however the
    // readers' cache updates interleaved.
    HostParameter v (*processor.gain, 2, true);
    // Reaches setValue through the base class, because AudioParameterFloat makes its own override
    // private.
    juce::AudioProcessorParameter& host = *processor.gain;
    constexpr int num_readers = 4;
    constexpr int rounds = 5000;
    constexpr int moves_per_round = 4;

    std::atomic<bool> stop { false };
    // One counter for each reader, so the main thread can tell that every one of them has made
    // progress.
    std::array<std::atomic<int>, num_readers> reads {};
    std::vector<std::thread> readers;
    for (int r = 0; r < num_readers; ++r)
        readers.emplace_back ([&, r]
        {
            while (! stop.load())
            {
                v.get_value01();
                reads[(size_t) r].fetch_add (1);
            }
        });

    int stale_rounds = 0;
    for (int round = 0; round < rounds; ++round)
    {
        // The four moves follow one another closely while the readers run, so that cache updates
        // from older values may still be under way when the last one lands.
        for (int i = 0; i < moves_per_round; ++i)
            host.setValue ((float) ((round * moves_per_round + i) % 101) / 100.0f);

        // Every reader has read the resting value a few times.
        for (int r = 0; r < num_readers; ++r)
            for (const int seen = reads[(size_t) r].load(); reads[(size_t) r].load() < seen + 3;)
                std::this_thread::yield();

        // If a new plain value were stored next to an old normalised one, the pair would look
        // valid from then on, and this comparison would fail.
        if (v.get_value01() != host.getValue())
            ++stale_rounds;
    }
    stop = true;
    for (auto& t : readers)
        t.join();

    EXPECT_EQ (stale_rounds, 0);
}

//==============================================================================
TEST (ValueTreeParameter, WritesPlainDefaultOnlyWhenMissing)
{
    juce::UndoManager um;
    auto node = make_tree_with_object_id (DYN_PARAM);
    node.setProperty (type_id, "z00_glide", nullptr);

    // The arguments after the node are minimum, maximum, normalised default and the plain value at
    // the centre. The default 0.5 is therefore the centre, 2.5, and the node stores that plain
    // number.
    ValueTreeParameter v (node, 0.0f, 10.0f, 0.5f, 2.5f, &um, "GLIDE");
    EXPECT_NEAR ((double) node[value_id], 2.5, 1e-5);
    EXPECT_NEAR (v.get_value(), 2.5f, 1e-5f);
    EXPECT_NEAR (v.get_value01(), 0.5f, 1e-6f);
    // Filling in the default must not become something the user can undo.
    EXPECT_FALSE (um.canUndo());
    EXPECT_EQ (v.definition_id, "z00_glide");
    EXPECT_EQ (v.registry_key, get_object_id (node));
    EXPECT_EQ (v.undo_name, "Change Param GLIDE");

    juce::ValueTree stored ("DYN_PARAM");
    stored.setProperty (value_id, 7.0, nullptr);
    ValueTreeParameter kept (stored, 0.0f, 10.0f, 0.5f, 2.5f, &um, "X");
    EXPECT_EQ ((double) stored[value_id], 7.0);
    // Without a type property the definition is "INVALID", and without an object id the key is
    // empty. Neither keeps the value from working.
    EXPECT_EQ (kept.definition_id, "INVALID");
    EXPECT_EQ (kept.registry_key, "");
}

TEST (ValueTreeParameter, SkewPutsCentreAtHalf)
{
    juce::ValueTree node ("DYN_PARAM");
    ValueTreeParameter v (node, 0.0f, 10.0f, 0.0f, 2.5f, nullptr, "X");
    const auto& range = v.get_range();
    EXPECT_NEAR (range.convertTo0to1 (2.5f), 0.5f, 1e-6f);
    // The centre is a quarter of the way along the range, so the skew is log 0.5 / log 0.25 = 0.5,
    // and 0.25^0.5 gives the wanted 0.5.
    EXPECT_NEAR (range.skew, std::log (0.5f) / std::log (0.25f), 1e-6f);
    EXPECT_EQ (v.get_value(), 0.0f);
}

TEST (ValueTreeParameter, UndoableEditEmitsTwiceAndUndoOnce)
{
    juce::UndoManager um;
    juce::ValueTree node ("DYN_PARAM");
    ValueTreeParameter v (node, 0.0f, 1.0f, 0.0f, 0.5f, &um, "X");
    Recorder rec (v);

    um.beginNewTransaction();
    v.set_value01 (0.75f);
    EXPECT_EQ ((double) node[value_id], 0.75);
    // One emission comes from the tree listener when the node changes, the other from the setter
    // itself. Undo goes through the node alone and therefore emits once.
    EXPECT_EQ (rec.values, (std::vector<float> { 0.75f, 0.75f }));

    v.set_value01 (0.75f);   // unchanged: only the direct emission
    EXPECT_EQ (rec.values.size(), 3u);

    um.undo();
    EXPECT_EQ (v.get_value(), 0.0f);
    EXPECT_EQ (rec.values.size(), 4u);
    EXPECT_EQ (rec.values.back(), 0.0f);

    v.begin_gesture();
    v.end_gesture();
    EXPECT_EQ (rec.gestures, (std::vector<bool> { true, false }));
}

TEST (ValueTreeParameter, AsyncSetSkipsTheUndoManager)
{
    juce::UndoManager um;
    juce::ValueTree node ("DYN_PARAM");
    ValueTreeParameter v (node, -1.0f, 1.0f, 0.5f, 0.0f, &um, "X");
    // Empties the history first, so that canUndo afterwards speaks for the async set alone.
    um.clearUndoHistory();
    v.set_value01_async (1.0f);
    EXPECT_EQ (v.get_value(), 1.0f);
    EXPECT_FALSE (um.canUndo());
}

//==============================================================================
TEST (ModulationDepthParam, StoresDepthAsPlainValue)
{
    juce::UndoManager um;
    auto route = make_tree_with_object_id (MOD);
    ModulationDepthParam depth (route, &um, "mod_depth");

    // Depth runs from -1 to 1, so no modulation is stored as 0 and lies at 0.5 on the normalised
    // scale.
    EXPECT_EQ ((double) route[value_id], 0.0);
    EXPECT_EQ (depth.get_value01(), 0.5f);
    EXPECT_EQ (depth.get_default_value01(), 0.5f);
    EXPECT_EQ (depth.undo_name, "Change ModDepth mod_depth");
    EXPECT_EQ (depth.definition_id, "INVALID");
    EXPECT_EQ (depth.registry_key, get_object_id (route));

    Recorder rec (depth);
    depth.set_value01 (1.0f);
    EXPECT_EQ ((double) route[value_id], 1.0);
    depth.set_value01 (0.0f);
    EXPECT_EQ ((double) route[value_id], -1.0);
    EXPECT_EQ (depth.get_value(), -1.0f);
    // Tree listener (read back) and direct emission per change.
    EXPECT_EQ (rec.values, (std::vector<float> { 1.0f, 1.0f, 0.0f, 0.0f }));

    // The normalised default 0.5 becomes a plain 0, and the whole reset is wrapped in one gesture.
    depth.reset_to_default();
    EXPECT_EQ ((double) route[value_id], 0.0);
    EXPECT_EQ (rec.gestures, (std::vector<bool> { true, false }));

    route.setProperty (value_id, 0.5, nullptr);   // an outside write (undo, load)
    EXPECT_EQ (depth.get_value(), 0.5f);
    // Listeners receive the normalised form of the plain 0.5, which is (0.5 + 1) / 2 = 0.75.
    EXPECT_EQ (rec.values.back(), 0.75f);
}

} // namespace
