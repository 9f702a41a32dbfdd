/*
 * Drives a Playhead through a fake host and checks the values it publishes after each update(). A
 * test fills in the host's position, calls update(), then reads the atomics and the position
 * struct. The Playhead keeps state between updates, namely the last good tempo and the previous
 * play state, so the order of the calls within a test is part of what it checks. Without attach()
 * the processor has no play head at all.
 */
#include "bare_processor.h"
#include "params/playhead.h"

#include "fake_play_head.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using vlmk::test::BareProcessor;

// The Playhead is given a pointer to the processor, so the processor is declared first: it is
// built before the Playhead and destroyed after it.
class PlayheadTest : public ::testing::Test
{
protected:
    BareProcessor processor;
    vlmk::test::FakePlayHead host;
    vlmk::Playhead playhead { &processor };

    void attach() { processor.setPlayHead (&host); }
};

TEST_F (PlayheadTest, InitialValuesBeforeAnyUpdate)
{
    EXPECT_FALSE (playhead.valid.load());
    EXPECT_FALSE (playhead.playing.load());
    EXPECT_EQ (playhead.bpm.load(), 120.0);
    EXPECT_EQ (playhead.ppq_position.load(), 0.0);
    EXPECT_FALSE (playhead.started.load());
    EXPECT_FALSE (playhead.stopped.load());

    const auto& pos = playhead.get_position();
    EXPECT_EQ (pos.timeSigNumerator, 4);
    EXPECT_EQ (pos.timeSigDenominator, 4);
    EXPECT_EQ (pos.frameRate.getType(), juce::AudioPlayHead::fps23976);
    EXPECT_FALSE (pos.isPlaying);
}

TEST_F (PlayheadTest, WithoutHostPlayHeadStaysInvalidAt120)
{
    playhead.update();
    EXPECT_FALSE (playhead.valid.load());
    EXPECT_EQ (playhead.bpm.load(), 120.0);
}

TEST_F (PlayheadTest, HostWithoutPositionLeavesValuesAndClearsEvents)
{
    attach();
    // A tempo other than 120 and a running transport make it visible that the second update leaves
    // both alone.
    host.set_tempo (90.0);
    host.set_playing (true);
    playhead.update();
    // The event has to be set first, or its clearing by the next update would prove nothing.
    ASSERT_TRUE (playhead.started.load());

    host.available = false;
    playhead.update();
    EXPECT_FALSE (playhead.valid.load());
    EXPECT_EQ (playhead.bpm.load(), 90.0);
    EXPECT_TRUE (playhead.playing.load());
    EXPECT_FALSE (playhead.started.load());
}

TEST_F (PlayheadTest, PublishesHostPosition)
{
    attach();
    host.info.setBpm (133.5);
    host.info.setIsPlaying (true);
    host.info.setPpqPosition (17.25);
    host.info.setPpqPositionOfLastBarStart (16.0);
    // 2^40 does not fit into 32 bits, so a narrowing on the way would show. A double holds it
    // exactly, which allows the exact comparison below.
    host.info.setTimeInSamples ((int64_t) 1 << 40);
    host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
    host.info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 4.0, 8.0 });
    host.info.setIsLooping (true);
    playhead.update();

    EXPECT_TRUE (playhead.valid.load());
    EXPECT_TRUE (playhead.playing.load());
    EXPECT_EQ (playhead.bpm.load(), 133.5);
    EXPECT_EQ (playhead.ppq_position.load(), 17.25);
    EXPECT_EQ (playhead.ppq_of_last_bar_start.load(), 16.0);
    EXPECT_EQ (playhead.time_in_samples.load(), std::ldexp (1.0, 40));

    const auto& pos = playhead.get_position();
    EXPECT_EQ (pos.timeSigNumerator, 7);
    EXPECT_EQ (pos.timeSigDenominator, 8);
    EXPECT_EQ (pos.ppqLoopStart, 4.0);
    EXPECT_EQ (pos.ppqLoopEnd, 8.0);
    EXPECT_TRUE (pos.isLooping);
    // Values the host leaves out come from the defaults.
    EXPECT_EQ (pos.frameRate.getType(), juce::AudioPlayHead::fps23976);
    EXPECT_EQ (pos.timeInSeconds, 0.0);
}

TEST_F (PlayheadTest, TempoFallbacks)
{
    attach();
    // The rows run in order on one Playhead and depend on each other: the bad tempos give 100
    // because the row before them set it. A host that reports no tempo gives 120 even after a good
    // 150, so the last good value serves only for bad reports.
    struct Case { bool has_tempo; double host_bpm; double expected; };
    const Case cases[] = {
        { false, 0.0, 120.0 },                                     // none reported: default
        { true, 100.0, 100.0 },
        { true, 0.0, 100.0 },                                      // not positive: last good
        { true, -5.0, 100.0 },
        { true, std::numeric_limits<double>::quiet_NaN(), 100.0 },
        { true, std::numeric_limits<double>::infinity(), 100.0 },
        { true, 150.0, 150.0 },
        { false, 0.0, 120.0 },
    };
    for (const auto& c : cases)
    {
        // Clearing the position drops the tempo of the previous row, so a row without a tempo
        // really reports none.
        host.info = {};
        if (c.has_tempo)
            host.info.setBpm (c.host_bpm);
        playhead.update();
        EXPECT_EQ (playhead.bpm.load(), c.expected) << c.host_bpm;
        // The struct must carry the corrected tempo as well, not the raw one from the host.
        EXPECT_EQ (playhead.get_position().bpm, c.expected);
    }
}

TEST_F (PlayheadTest, FirstBadTempoFallsBackTo120)
{
    attach();
    // No good tempo has been seen yet, so the value fallen back on is the initial 120.
    host.set_tempo (0.0);
    playhead.update();
    EXPECT_EQ (playhead.bpm.load(), 120.0);
}

TEST_F (PlayheadTest, TransportEdgesLastOneUpdateEach)
{
    attach();
    // Play state per update, then the expected started / stopped after it.
    struct Step { bool playing; bool started; bool stopped; };
    // An event is set only in the update where the play state differs from the one before. The
    // first row gives no stop because the state starts as not playing, and the last rows flip in
    // each update, so one event must clear while the other is set.
    const Step steps[] = {
        { false, false, false },
        { true,  true,  false },   // start
        { true,  false, false },
        { false, false, true  },   // stop
        { false, false, false },
        { true,  true,  false },   // start
        { false, false, true  },   // stop in the very next block
        { true,  true,  false },   // and a start right after it
        { false, false, true  },
    };
    int n = 0;
    for (const auto& s : steps)
    {
        host.set_playing (s.playing);
        playhead.update();
        EXPECT_EQ (playhead.started.load(), s.started) << "update " << n;
        EXPECT_EQ (playhead.stopped.load(), s.stopped) << "update " << n;
        EXPECT_EQ (playhead.playing.load(), s.playing) << "update " << n;
        ++n;
    }
}

} // namespace
