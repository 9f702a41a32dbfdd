// Sample sets whose built form would take more than the instance allows are
// refused before they are built, with a message; the rest still loads.
#include <gtest/gtest.h>

#include "pump_messages.h"
#include "temp_data_roots.h"

#include "core/logging.h"
#include "core/user_message.h"
#include "engine/the_synth.h"
#include "model/the_model.h"
#include "plugin/the_processor.h"
#include "presets/preset_meta.h"
#include "samples/nmf_set.h"
#include "samples/wt4_sample.h"

#include <cmath>

using namespace vlmk;

namespace {

// The stored form of a playable set with `length` samples of grain layers
// (a tone, a mark every 200 samples); named after its length.
juce::var stored_grain_set (int length)
{
    NMFSet set (true);
    set.name = "tone " + juce::String (length);
    for (auto& spec : set.spectra)
        for (int b = 1; b < 20; ++b)
            spec->add_partial (b, 1.0f / (float) b, 0.0f);
    set.grains = std::make_shared<Grain4Set>();
    auto& g = *set.grains;
    juce::Array<float> x;
    x.ensureStorageAllocated (length);
    for (int i = 0; i < length; ++i)
        x.add (0.25f * (float) std::sin (6.283185307179586 * 220.5 * i / 44100.0));
    for (int layer = 0; layer < 4; ++layer)
        g.layers.add (x);
    g.sample_rate = 44100.0;
    g.base_pitch = 220.5;
    g.duration = length / 44100.0;
    g.name = set.name;
    for (int m = 0; m < length; m += 200)
        g.marks.add (m);
    return set.to_var();
}

// Layer lengths just inside and well beyond what the cap admits.
int length_for_bytes (juce::int64 bytes)
{
    return (int) ((bytes - estimated_built_bytes (NMFSet (true)) - grain_fixed_bytes) / grain_bytes_per_sample);
}

struct SampleSetCap : ::testing::Test
{
    ~SampleSetCap() override
    {
        auto state = model().get_state();
        test::pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
    }

    TheModel& model() const { return *processor->get_model_root(); }
    juce::String log_text() const { return PluginLogger::instance().get_log_file().loadFileAsString(); }

    test::TempDataRoots roots;
    std::unique_ptr<TheProcessor> processor = std::make_unique<TheProcessor>();
};

TEST_F (SampleSetCap, OversizedFirstSetIsRefusedBeforeBuilding)
{
    struct Case
    {
        const char* name;
        int first_length;
        int second_length;   // 0: the default set
        bool refused;
    };
    const int over = length_for_bytes (TheModel::max_built_sets_bytes) + 20000;
    const int small = 13230;
    const Case cases[] = {
        { "small first set", small, 0, false },
        { "first set over the cap", over, 0, true },
        { "large second set beside a small first one", small, over, false },
    };
    auto& m = model();
    auto* message = processor->get_user_message().get();
    ASSERT_NE (message, nullptr);
    const auto stored_over = stored_grain_set (over);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        message->show_error ({});
        const auto stored = c.first_length == over ? stored_over : stored_grain_set (c.first_length);
        ASSERT_EQ (estimated_built_bytes (*NMFSet::from_var (stored)) > TheModel::max_built_sets_bytes, c.refused);
        if (c.second_length > 0)
            m.set_nmf_sets (c.second_length == over ? stored_over : stored_grain_set (c.second_length), 2);
        m.set_nmf_sets (stored, 1);

        // A refused set never starts the long build: the empty set is built at once.
        EXPECT_EQ (m.synth->is_building_osc_sample(), ! c.refused);
        EXPECT_EQ (m.osc_sample_set->grains != nullptr, ! c.refused);
        EXPECT_EQ (message->error_text, c.refused ? juce::String (TheModel::set_too_large_text) : juce::String());
        const auto name = "tone " + juce::String (c.first_length);
        EXPECT_EQ (log_text().contains ("Sample set '" + name + "' refused"), c.refused);
        // The stored set stays in the preset as it was.
        EXPECT_TRUE (m.plugin_state->get_nmf_set (1) == stored);

        // Without the set the oscillator plays the default sample.
        const double expected_length = c.refused ? NMFSet (true).duration : c.first_length / 44100.0;
        test::pump_messages ([&] { return m.synth->get_sample_length (1) == expected_length; }, 60000);
        EXPECT_DOUBLE_EQ (m.synth->get_sample_length (1), expected_length);
    }
}

} // namespace
