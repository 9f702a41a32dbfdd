// A grain build superseded by a newer one, or left by its builder, stops
// and delivers nothing; the newest build is delivered.
#include "samples/nmf_set.h"
#include "samples/wt4_sample_builder.h"

#include "pump_messages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vlmk {
namespace {

// Four sine layers of equal length with a mark every 400 samples; at 44100 a length of 88200 lasts
// 2 s and 22050 half a second. The name stays with the set so that a delivery shows which build it
// came from.
std::shared_ptr<NMFSet> named_grain_set (const juce::String& name, int length)
{
    auto set = std::make_shared<NMFSet> (true);
    auto grains = std::make_shared<Grain4Set>();
    grains->sample_rate = 44100.0;
    grains->base_pitch = 110.0;
    grains->duration = length / 44100.0;
    for (int k = 0; k < 4; ++k)
    {
        juce::Array<float> signal;
        for (int i = 0; i < length; ++i)
            signal.add ((float) std::sin (0.0157 * (k + 1) * i));
        grains->layers.add (signal);
    }
    for (int m = 0; m < length; m += 400)
        grains->marks.add (m);
    set->grains = grains;
    set->name = name;
    return set;
}

TEST (Wt4SampleBuilderStop, ANewerGrainBuildSupersedesTheRunningOne)
{
    Wt4SampleBuilder builder;
    juce::StringArray names;
    bool newest_has_grains = false;
    const auto record = [&] (std::shared_ptr<const Wt4Sample> s)
    {
        names.add (s->name);
        newest_has_grains = s->grain_source != nullptr;
    };
    // No messages are pumped between the three calls, so a finished build gets no chance to
    // deliver before the next one replaces it.
    builder.build (named_grain_set ("first", 88200), record);
    builder.build (named_grain_set ("second", 88200), record);
    builder.build (named_grain_set ("third", 22050), record);
    ASSERT_TRUE (test::pump_messages ([&] { return ! names.isEmpty(); }, 30000));
    // Keeps pumping after the first delivery, so that a late one from a superseded build would
    // still land in names and fail the comparison.
    test::pump_for (100);
    EXPECT_EQ (names, juce::StringArray ("third"));
    EXPECT_TRUE (newest_has_grains);
}

TEST (Wt4SampleBuilderStop, ABuilderLeftMidBuildDeliversNothing)
{
    // Declared outside the builder's scope, because the callback holds it by reference and must
    // still find it alive during the pumping below.
    int deliveries = 0;
    {
        Wt4SampleBuilder builder;
        builder.build (named_grain_set ("left", 88200), [&] (std::shared_ptr<const Wt4Sample>) { ++deliveries; });
    }
    test::pump_for (100);
    EXPECT_EQ (deliveries, 0);
}

} // namespace
} // namespace vlmk
