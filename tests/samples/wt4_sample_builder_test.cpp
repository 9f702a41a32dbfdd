/*
 * Checks on which thread and at what moment a builder hands over its sample. A set with grains is
 * built on another thread and delivered through the message loop, so it can't arrive until the
 * test pumps messages. A null set is delivered inside the call to build and displaces a grain
 * build still under way.
 */
#include <gtest/gtest.h>

#include "../support/pump_messages.h"
#include "samples/grain4_src.h"
#include "samples/nmf_set.h"
#include "samples/wt4_sample_builder.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace vlmk {
namespace {

std::shared_ptr<NMFSet> grain_set (int length)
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
            signal.add ((float) std::sin (0.0157 * i));
        grains->layers.add (signal);
    }
    // For 44100 samples the marks run 0, 400 and so on up to 44000, which makes 111.
    for (int m = 0; m < length; m += 400)
        grains->marks.add (m);
    set->grains = grains;
    set->name = "grains";
    return set;
}

TEST (Wt4SampleBuilder, GrainSetsAreBuiltOffTheMessageThread)
{
    Wt4SampleBuilder builder;
    std::shared_ptr<const Wt4Sample> delivered;
    bool delivered_on_message_thread = false;
    builder.build (grain_set (44100), [&] (std::shared_ptr<const Wt4Sample> s)
    {
        delivered_on_message_thread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        delivered = std::move (s);
    });
    // Nothing yet: the build runs on the job's thread.
    EXPECT_EQ (delivered, nullptr);
    ASSERT_TRUE (test::pump_messages ([&] { return delivered != nullptr; }, 20000));
    EXPECT_TRUE (delivered_on_message_thread);
    EXPECT_NE (delivered->grain_source, nullptr);
    EXPECT_EQ (delivered->name, "grains");
}

TEST (Wt4SampleBuilder, OnlyTheNewestRequestIsDelivered)
{
    Wt4SampleBuilder builder;
    juce::StringArray names;
    builder.build (grain_set (44100), [&] (std::shared_ptr<const Wt4Sample> s) { names.add (s->name); });
    // A set without grain data is built at once, and the older build is dropped.
    builder.build (nullptr, [&] (std::shared_ptr<const Wt4Sample> s) { names.add (s->name); });
    // Compared before any pumping, so the second sample must have arrived within build itself.
    EXPECT_EQ (names, juce::StringArray ("empty"));
    // Lets outstanding work end first and pumps afterwards, so that a delivery posted by the
    // dropped build would show up as a second name.
    ASSERT_TRUE (builder.wait_for_work (20000));
    test::pump_for (200);
    EXPECT_EQ (names, juce::StringArray ("empty"));
}

} // namespace
} // namespace vlmk
