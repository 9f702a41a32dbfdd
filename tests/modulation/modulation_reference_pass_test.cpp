// The engine's modulation pass (every voice's before block, each source for
// all voices, then one refresh of all the due voices) against the same voices
// driven one by one (before block, refresh, reads, after block per voice):
// two identical instances, the same notes, routes and sub-block lengths, and
// every voice's offsets and modulated values equal to the last bit.
#include "allocation_guard.h"
#include "modulation_rig.h"

#include "core/ids.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_midi.h"
#include "modulation/modulation_registry.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "params/voice.h"

#include <gtest/gtest.h>

#include <bit>
#include <iterator>
#include <cstdint>
#include <random>
#include <vector>

namespace vlmk::test {
namespace {

// Destinations: the sources' own parameters (an envelope's times and amount,
// the LFOs' rates: sources that read modulated values) and host parameters.
const char* const destination_ids[] = { "z01_ADSR_01_A",  "z01_ADSR_01_adsr_amt", "z01_ADSR_02_D", "cfo1_RATE",
                                        "cfo2_RATE",      "cfo3_RATE",            "master_gain",   "legato_time",
                                        "z01_ADSR_02_S" };

const int expression_kinds[] = { MidiSrcKind::VELOCITY, MidiSrcKind::CC, MidiSrcKind::PRESSURE };

class Instance : public ModulationRig
{
public:
    explicit Instance (std::uint32_t seed) : ModulationRig (8, 48000.0)
    {
        // The nine sources of a patch under fixed ids: the routes' order (and
        // so every float sum) is the same in both instances.
        int number = 0;
        for (const auto* type : { "CFO", "CFO", "CFO", "ADSR", "ADSR", "KEYTRACK", "EXP", "EXP", "EXP" })
        {
            auto tree = source_types.create_default_tree (type);
            tree.setProperty (object_id, "source-" + juce::String (++number), nullptr);
            if (auto source = source_types.create_mod_src (tree, synth))
            {
                provider->add_mod_src (source);
                names.add (source->get_name());
            }
        }
        int kind = 0;
        for (const auto& name : names)
            if (auto* exp = dynamic_cast<ModSrcExp*> (provider->get_mod_src (name).get()))
                exp->set_kind (expression_kinds[(size_t) kind++ % std::size (expression_kinds)]);
        set_sample_rate();
        std::mt19937 rng (seed);
        for (const auto* id : destination_ids)
            if (auto p = params->get_param (id))
                targets.push_back (p);
        // Three routes per destination on average, from random sources.
        for (int i = 0; i < 3 * (int) targets.size(); ++i)
        {
            const auto& source = names[(int) (rng() % (unsigned) names.size())];
            const auto& target = targets[rng() % targets.size()];
            const float depth = std::uniform_real_distribution<float> (-1.0f, 1.0f) (rng);
            if (! routes->has_modulation (source, target->get_spec().id))
                routes->add_modulation (source, target->get_spec().id, depth, false);
        }
        values.resize (voice_list.size() * targets.size() * 2);
        pass.resize ((size_t) voice_list.size());
    }

    void start (int i, int note)
    {
        auto* v = voice_list[i];
        v->initial_note = note;
        v->note_on_velocity = 2000 + 300 * note;
        v->midi_channel = 2 + i;
        v->active = Voice::playing;
        provider->note_started (v);
        // As a voice's note start does before its first render.
        provider->before_voice_block (v, 10);
        provider->after_voice_block (v, 10);
        params->update_voice_modulation (v);
    }
    void release (int i)
    {
        voice_list[i]->active = Voice::released;
        provider->note_stopped (voice_list[i]);
    }
    void end (int i)
    {
        voice_list[i]->active = Voice::free;
        provider->voice_ended (voice_list[i]);
    }

    // One stretch; the sounding voices take part, in voice order.
    void run (int n, bool as_pass)
    {
        provider->before_block (n);
        params->tick_global_modulation (n);
        int count = 0;
        for (auto* v : voice_list)
            if (v->active.load() != Voice::free)
                pass[(size_t) count++] = v;
        if (as_pass)
        {
            provider->before_voices_block (pass.data(), count, n);
            params->tick_voices_modulation (pass.data(), count, n);
        }
        for (int k = 0; k < count; ++k)
        {
            auto* v = pass[(size_t) k];
            if (! as_pass)
            {
                provider->before_voice_block (v, n);
                params->tick_voice_modulation (v, n);
            }
            auto* out = &values[(size_t) v->get_index() * targets.size() * 2];
            for (const auto& t : targets)
            {
                *out++ = t->get_modulation().get_voice_offset (v);
                *out++ = t->get_modulated_value_for (v);
            }
            provider->after_voice_block (v, n);
        }
        provider->after_block (n);
    }

    juce::StringArray names;
    std::vector<std::shared_ptr<PluginParam>> targets;
    std::vector<float> values;   // [voice][target][offset, value]
    std::vector<Voice*> pass;
};

TEST (ModulationPass, AllVoicesAtOnceGiveTheValuesOfTheVoicesOneByOne)
{
    struct Case
    {
        std::uint32_t seed;
        std::vector<int> stretches;   // sub-block lengths, cycled: short ones split the refresh interval
    };
    const Case cases[] = { { 1, { 32 } }, { 7, { 10, 22 } }, { 99, { 7, 25, 32, 16, 16 } }, { 2024, { 31, 1, 32 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("seed " + std::to_string (c.seed));
        Instance by_pass (c.seed), one_by_one (c.seed);
        ASSERT_EQ (by_pass.names.size(), 9);
        ASSERT_GE (by_pass.targets.size(), 6u);
        ASSERT_GT (by_pass.routes->get_num_modulations(), 10);
        std::mt19937 events (c.seed + 1);
        std::size_t allocations = 0;
        int mismatches = 0;
        for (int step = 0; step < 600; ++step)
        {
            // Notes start, stop and end between stretches, as MIDI splits them.
            for (int i = 0; i < 8; ++i)
            {
                const int state = by_pass.voice_list[i]->active.load();
                const unsigned u = events() % 100;
                const int note = 30 + (int) (events() % 60);
                for (auto* instance : { &by_pass, &one_by_one })
                {
                    if (state == Voice::free && u < 6)
                        instance->start (i, note);
                    else if (state == Voice::playing && u < 3)
                        instance->release (i);
                    else if (state == Voice::released && u < 8)
                        instance->end (i);
                }
            }
            if (events() % 10 == 0)
            {
                const int value = (int) (events() % 128);
                by_pass.provider->handle_controller (1, 1, value);
                one_by_one.provider->handle_controller (1, 1, value);
            }
            const int n = c.stretches[(size_t) step % c.stretches.size()];
            {
                AllocationGuard guard;
                by_pass.run (n, true);
                guard.disarm();
                allocations += guard.allocations() + guard.frees();
            }
            one_by_one.run (n, false);
            for (size_t k = 0; k < by_pass.values.size(); ++k)
                if (std::bit_cast<std::uint32_t> (by_pass.values[k]) != std::bit_cast<std::uint32_t> (one_by_one.values[k])
                    && ++mismatches <= 5)
                    ADD_FAILURE() << "step " << step << ", voice " << k / (by_pass.targets.size() * 2) << ", "
                                  << by_pass.targets[k / 2 % by_pass.targets.size()]->get_spec().id << ": "
                                  << by_pass.values[k] << " against " << one_by_one.values[k];
        }
        EXPECT_EQ (mismatches, 0);
        EXPECT_EQ (allocations, 0u);
    }
}

} // namespace
} // namespace vlmk::test
