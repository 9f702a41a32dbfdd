// The real modulation path (sources, provider, routes, computers, parameter
// registry, modulated reads) against the straightforward per-route sums of
// modulation_reference.h, over randomised patches that change while they play.
#include "modulation/modulation_reference.h"

#include "allocation_guard.h"
#include "modulation_rig.h"
#include "bare_processor.h"
#include "core/ids.h"
#include "core/release_pool.h"
#include "modulation/linear_curve.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_midi.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_src_registry.h"
#include "modulation/modulation_registry.h"
#include "modulation/synth.h"
#include "params/global_params.h"
#include "params/host_layout.h"
#include "params/mod_sys.h"
#include "params/param_def.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "params/voice.h"
#include "state/undo.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace vlmk::test {
namespace {

constexpr int sub_block = ParamRegistry::refresh_interval;
constexpr double sample_rate = 48000.0;

// Targets on every kind of range the parameter layer makes: linear, skewed
// (centre off the middle), a modulation scale other than 1, and choices.
const char* const target_types[] = { "modref_linear", "modref_scaled", "modref_freq",
                                     "modref_time",   "modref_gain",   "modref_choice" };

void define_target_params()
{
    static const bool done = []
    {
        auto define = [] (ParamDef def)
        {
            def.is_host_param = false;
            def.register_global();
        };
        define (ParamDef ("modref_linear", "LIN", "Reference Linear").with_range (-2.0f, 5.0f));
        define (ParamDef ("modref_scaled", "SCL", "Reference Scaled").with_mod_scale (0.25f));
        define (ParamDef ("modref_freq", "FRQ", "Reference Frequency").with_range (20.0f, 20000.0f).with_centre (1000.0f));
        define (ParamDef ("modref_time", "TIM", "Reference Time")
                    .with_range (0.001f, 10.0f).with_centre (0.5f).with_mod_scale (2.0f));
        define (ParamDef ("modref_gain", "GAIN", "Reference Gain").gain_db());
        define (ParamDef ("modref_choice", "CHC", "Reference Choice").with_choices ({ "A", "B", "C", "D", "E" }, 1));
        return true;
    }();
    juce::ignoreUnused (done);
}

// Parameters of the sources themselves: reading them makes a source depend
// on modulation computed in the same pass.
const char* const source_param_ids[] = { "z01_ADSR_01_A", "z01_ADSR_01_adsr_amt", "z01_ADSR_02_D",
                                         "z01_ADSR_02_adsr_amt", "cfo1_RATE", "cfo2_RATE" };

juce::var random_curve (std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    LinearCurveData data;
    data.xs.add (0.0f);
    data.ys.add (unit (rng));
    const int inner = (int) (rng() % 3);
    float x = 0.0f;
    for (int i = 0; i < inner; ++i)
    {
        x += (1.0f - x) * (0.2f + 0.5f * unit (rng));
        data.xs.add (x);
        data.ys.add (unit (rng));
    }
    data.xs.add (1.0f);
    data.ys.add (unit (rng));
    data.rebuild_table();
    return data.to_var();
}

// An audio-side event, planned by the test and applied at the start of a pass.
struct AudioEvent
{
    enum Kind { start, release, end, controller, pressure, wheel } kind;
    int voice = 0;
    int a = 0;
    int b = 0;
};

// The real parts, built as the model builds them (minus the strips and the
// setup: expression kinds are set by hand, curves through the output stage).
class Rig : public test::ModulationRig
{
public:
    Rig (int voice_count, std::uint32_t seed)
        : ModulationRig (voice_count, sample_rate), num_voices (voice_count), rng (seed)
    {
        define_target_params();
        randomise_source_params();
        add_sources();
        set_sample_rate();
    }

    ~Rig()
    {
        // Routes into a source's own parameters tie the source to itself
        // through the parameter's sums; they go first.
        routes->remove_all();
        reference = {};
        sources.clear();
        checked.clear();
    }

    // Message thread --------------------------------------------------------
    void add_targets (int per_type)
    {
        juce::ValueTree targets ("MODREF");
        for (int i = 0; i < per_type; ++i)
            for (const auto* type : target_types)
                add_dyn_param_node (targets, type);
        params->child_added ({}, targets);
        for (const auto& node : targets)
            add_checked (get_object_id (node));
        for (auto& c : checked)
            set_random_value (*c.param);
        num_targets = (int) checked.size();
    }

    void add_source_params()
    {
        for (const auto* id : source_param_ids)
            add_checked (id);
    }

    // A route between a source and a checked parameter that has none yet;
    // false when the pair exists.
    bool add_route (int source, int param)
    {
        const auto& name = source_names[(size_t) source];
        const auto& key = checked[(size_t) param].key;
        if (routes->has_modulation (name, key))
            return false;
        routes->add_modulation (name, key, random_depth(), rng() % 2 == 0);
        route_pairs.push_back ({ source, param });
        reference.refresh (*routes, key, [this] (const juce::String& n) { return index_of_source (n); });
        return true;
    }

    void remove_route (size_t pair_index)
    {
        const auto [source, param] = route_pairs[pair_index];
        route_pairs.erase (route_pairs.begin() + (long) pair_index);
        const auto& key = checked[(size_t) param].key;
        routes->remove_modulation (source_names[(size_t) source], key);
        reference.refresh (*routes, key, [this] (const juce::String& n) { return index_of_source (n); });
    }

    // Writes the depth into the route's node as a damaged preset or a stray
    // write would: out of range, infinite, not a number.
    void set_raw_depth (size_t pair_index, double depth)
    {
        const auto [source, param] = route_pairs[pair_index];
        for (auto route : route_tree)
            if (route[mod_src_uuid].toString() == source_names[(size_t) source]
                && route[mod_dest_uuid].toString() == checked[(size_t) param].key)
                route.setProperty (value, depth, nullptr);
    }

    void set_random_value (PluginParam& p)
    {
        const auto pick = rng() % 8;
        p.set_value01 (pick == 0 ? 0.0f : pick == 1 ? 1.0f : std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
    }

    // One round of edits between two sub-blocks. Routes come and go only
    // among the parameters from first_routable on.
    void random_message_edits (int first_routable, bool routes_from_envelopes)
    {
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        if (unit (rng) < 0.15f)
            add_random_route (first_routable, routes_from_envelopes);
        if (unit (rng) < 0.10f)
        {
            std::vector<size_t> removable;
            for (size_t i = 0; i < route_pairs.size(); ++i)
                if (route_pairs[i].second >= first_routable)
                    removable.push_back (i);
            if (! removable.empty())
                remove_route (removable[rng() % removable.size()]);
        }
        if (unit (rng) < 0.10f && ! route_pairs.empty())
        {
            static const double specials[] = { std::numeric_limits<double>::quiet_NaN(),
                                               std::numeric_limits<double>::infinity(),
                                               -std::numeric_limits<double>::infinity(),
                                               1.0, -1.0, 0.0, 2.5, -7.0 };
            const double depth = rng() % 2 == 0 ? specials[rng() % std::size (specials)]
                                                : std::uniform_real_distribution<double> (-3.0, 3.0) (rng);
            set_raw_depth (rng() % route_pairs.size(), depth);
        }
        if (unit (rng) < 0.20f && ! checked.empty())
            set_random_value (*checked[rng() % checked.size()].param);
    }

    void add_random_route (int first_routable, bool from_envelopes)
    {
        const int routable = (int) checked.size() - first_routable;
        if (routable <= 0)
            return;
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            const int source = (int) (rng() % source_names.size());
            if (! from_envelopes && is_envelope (source))
                continue;
            if (add_route (source, first_routable + (int) (rng() % (unsigned) routable)))
                return;
        }
    }

    void plan_random_audio_events()
    {
        num_planned = 0;
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        auto plan = [this] (AudioEvent e)
        {
            if (num_planned < planned.size())
                planned[num_planned++] = e;
        };
        for (int i = 0; i < num_voices; ++i)
        {
            const int state = voices[(size_t) i]->active.load();
            const float u = unit (rng);
            if (state == Voice::free && u < 0.08f)
                plan ({ AudioEvent::start, i, 24 + (int) (rng() % 80), (int) (rng() % 16384) });
            else if (state == Voice::playing && u < 0.04f)
                plan ({ AudioEvent::release, i });
            else if (state == Voice::released && u < 0.10f)
                plan ({ AudioEvent::end, i });
        }
        if (unit (rng) < 0.2f)
            plan ({ AudioEvent::controller, 0, 1, (int) (rng() % 128) });
        if (unit (rng) < 0.2f)
            plan ({ AudioEvent::pressure, 0, 1 + (int) (rng() % 16), (int) (rng() % 128) });
        if (unit (rng) < 0.1f)
            plan ({ AudioEvent::wheel, 0, (int) (rng() % 16384) });
    }

    // Audio side ------------------------------------------------------------
    // One 32-sample pass as the engine runs it. The source values are taken
    // where the real path reads them: the voice-less ones after before_block,
    // a voice's right after its before_voice_block. Everything the real path
    // gives is recorded into storage sized beforehand.
    void audio_pass()
    {
        for (size_t i = 0; i < num_planned; ++i)
            apply (planned[i]);
        num_planned = 0;

        const size_t ns = sources.size();
        const size_t np = checked.size();
        provider->before_block (sub_block);
        for (size_t s = 0; s < ns; ++s)
        {
            mono_values[s] = sources[s]->get_mono_value();
            display_values[s] = sources[s]->get_display_value();
        }
        params->tick_global_modulation (sub_block);
        for (size_t p = 0; p < np; ++p)
        {
            const auto& param = *checked[p].param;
            const auto& m = param.get_modulation();
            auto* g = &global_record[p * global_fields];
            g[0] = m.get_mono_offset();
            g[1] = m.get_display_offset();
            g[2] = param.get_modulated_value();
            g[3] = param.get_modulated_value_for (nullptr);
            g[4] = param.get_value_with_local_offset();
            g[5] = param.get_modulated_value01();
            g[6] = param.get_display_modulated_value01();
        }

        for (int vi = 0; vi < num_voices; ++vi)
        {
            auto* v = voices[(size_t) vi].get();
            voice_ran[(size_t) vi] = v->active.load() != Voice::free;
            if (! voice_ran[(size_t) vi])
                continue;
            provider->before_voice_block (v, sub_block);
            for (size_t s = 0; s < ns; ++s)
                voice_values[(size_t) vi * ns + s] = sources[s]->get_value (v);
            params->tick_voice_modulation (v, sub_block);
            for (size_t p = 0; p < np; ++p)
            {
                const auto& param = *checked[p].param;
                auto* r = &voice_record[((size_t) vi * np + p) * voice_fields];
                r[0] = param.get_modulation().get_voice_offset (v);
                r[1] = param.get_modulated_value_for (v);
            }
            provider->after_voice_block (v, sub_block);
        }
        provider->after_block (sub_block);
    }

    // Message thread --------------------------------------------------------
    // Compares the last pass with the reference; tolerance 0 asks for the
    // same bits. Returns the number of mismatches and reports the first few.
    int check (int pass, float tolerance)
    {
        int mismatches = 0;
        auto compare = [&] (float real, float expected, const char* what, size_t p, int voice)
        {
            const bool ok = tolerance == 0.0f ? same_bits (real, expected)
                                              : std::abs (real - expected) <= tolerance * std::max (1.0f, std::abs (expected));
            if (ok)
                return;
            if (++mismatches + reported <= 10)
                ADD_FAILURE() << what << " of " << checked[p].param->get_spec().id << " (" << checked[p].key
                              << "), pass " << pass << ", voice " << voice << ": real " << real << ", reference "
                              << expected << " (" << reference.of (checked[p].key).size() << " routes)";
        };

        for (size_t p = 0; p < checked.size(); ++p)
        {
            const auto& param = *checked[p].param;
            const auto& list = reference.of (checked[p].key);
            const float mono = reference_offset (list, mono_values.data());
            const float display = reference_offset (list, display_values.data());
            const auto* g = &global_record[p * global_fields];
            compare (g[0], mono, "mono offset", p, -1);
            compare (g[1], display, "display offset", p, -1);
            compare (g[2], reference_modulated_value (mono, param), "modulated value", p, -1);
            compare (g[3], reference_modulated_value (mono, param), "modulated value for no voice", p, -1);
            compare (g[4], reference_modulated_value (display, param), "value with local offset", p, -1);
            compare (g[5], reference_modulated_value01 (mono, param), "modulated value01", p, -1);
            compare (g[6], reference_modulated_value01 (display, param), "display modulated value01", p, -1);

            for (int vi = 0; vi < num_voices; ++vi)
            {
                if (! voice_ran[(size_t) vi])
                    continue;
                const float offset = reference_offset (list, &voice_values[(size_t) vi * sources.size()]);
                const auto* r = &voice_record[((size_t) vi * checked.size() + p) * voice_fields];
                compare (r[0], offset, "voice offset", p, vi);
                compare (r[1], reference_modulated_value (offset, param), "modulated value for the voice", p, vi);
            }
        }
        reported += mismatches;
        return mismatches;
    }

    // Storage for the records, once the checked parameters are known.
    void size_records()
    {
        const size_t ns = sources.size(), np = checked.size(), nv = (size_t) num_voices;
        mono_values.assign (ns, 0.0f);
        display_values.assign (ns, 0.0f);
        voice_values.assign (nv * ns, 0.0f);
        global_record.assign (np * global_fields, 0.0f);
        voice_record.assign (nv * np * voice_fields, 0.0f);
        voice_ran.assign (nv, false);
    }

    int playing_count() const
    {
        int n = 0;
        for (const auto& v : voices)
            n += v->active.load() != Voice::free ? 1 : 0;
        return n;
    }

    bool is_envelope (int source) const { return sources[(size_t) source]->get_type_name() == "ADSR"; }

    struct Checked
    {
        juce::String key;
        std::shared_ptr<PluginParam> param;
    };

    const int num_voices;
    std::mt19937 rng;


    std::vector<std::shared_ptr<IModSrc>> sources;
    std::vector<juce::String> source_names;
    std::vector<Checked> checked;
    int num_targets = 0;
    std::vector<std::pair<int, int>> route_pairs;   // (source, checked parameter)
    ReferenceRoutes reference;

private:
    static constexpr size_t global_fields = 7;
    static constexpr size_t voice_fields = 2;

    void add_checked (const juce::String& key)
    {
        auto param = params->get_param (key);
        ASSERT_NE (param, nullptr) << key;
        checked.push_back ({ key, std::move (param) });
    }

    int index_of_source (const juce::String& name) const
    {
        for (size_t i = 0; i < source_names.size(); ++i)
            if (source_names[i] == name)
                return (int) i;
        return -1;
    }

    float random_depth()
    {
        switch (rng() % 10)
        {
            case 0: return std::numeric_limits<float>::quiet_NaN();   // stored as 0
            case 1: return 1.7f;                                      // stored as 1
            case 2: return 0.0f;
            default: return std::uniform_real_distribution<float> (-1.0f, 1.0f) (rng);
        }
    }

    void randomise_source_params()
    {
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        for (int n = 1; n <= 3; ++n)
        {
            const juce::String prefix = "cfo" + juce::String (n) + "_";
            params->get_param (prefix + "RATE")->set_value01 (0.3f + 0.6f * unit (rng));
            params->get_param (prefix + "POLY")->set_value01 (rng() % 2 == 0 ? 1.0f : 0.0f);
            params->get_param (prefix + "BIPOLAR")->set_value01 (rng() % 2 == 0 ? 1.0f : 0.0f);
        }
        for (int n = 1; n <= 2; ++n)
        {
            const juce::String prefix = "z01_ADSR_0" + juce::String (n) + "_";
            // Short times, so that every stage is passed within a few hundred sub-blocks.
            for (const auto* key : { "A", "D", "R" })
                params->get_param (prefix + key)->set_value01 (0.02f + 0.15f * unit (rng));
            params->get_param (prefix + "S")->set_value01 (unit (rng));
            params->get_param (prefix + "adsr_amt")->set_value01 (0.5f + 0.5f * unit (rng));
        }
    }

    void add_sources()
    {
        // Each source joins the provider before the next of its type is
        // made, so that it takes the next free number.
        auto add = [this] (juce::ValueTree tree)
        {
            auto s = source_types.create_mod_src (tree, synth);
            EXPECT_NE (s, nullptr);
            if (s == nullptr)
                return s;
            provider->add_mod_src (s);
            sources.push_back (s);
            source_names.push_back (s->get_name());
            return s;
        };
        for (int i = 0; i < 3; ++i)
            add (source_types.create_default_tree ("CFO"));
        for (int i = 0; i < 2; ++i)
            add (source_types.create_default_tree ("ADSR"));
        auto keytrack = source_types.create_default_tree ("KEYTRACK");
        keytrack.setProperty ("LINEAR_CURVE", random_curve (rng), nullptr);
        add (keytrack);
        static const int kinds[] = { MidiSrcKind::VELOCITY, MidiSrcKind::CC, MidiSrcKind::PRESSURE, MidiSrcKind::PITCHBEND };
        for (int i = 0; i < 3; ++i)
        {
            auto* exp = dynamic_cast<ModSrcExp*> (add (source_types.create_default_tree ("EXP")).get());
            ASSERT_NE (exp, nullptr);
            exp->set_kind (i == 0 ? MidiSrcKind::VELOCITY : kinds[rng() % std::size (kinds)]);
            if (rng() % 2 == 0)
            {
                juce::ValueTree curve_tree ("CURVE");
                curve_tree.setProperty ("RESPONSE", random_curve (rng), nullptr);
                exp->get_output().set_curve (std::make_shared<LinearCurve> (curve_tree, juce::Identifier ("RESPONSE")));
            }
        }
    }

    void apply (const AudioEvent& e)
    {
        auto* v = e.voice < num_voices ? voices[(size_t) e.voice].get() : nullptr;
        switch (e.kind)
        {
            case AudioEvent::start:
                v->initial_note = e.a;
                v->note_on_velocity = e.b;
                v->midi_channel = 1 + e.voice % 16;
                if (v->active.exchange (Voice::playing) == Voice::free)
                    synth.playing_voices.fetch_add (1);
                provider->note_started (v);
                break;
            case AudioEvent::release:
                v->active.store (Voice::released);
                provider->note_stopped (v);
                break;
            case AudioEvent::end:
                if (v->active.exchange (Voice::free) != Voice::free)
                    synth.playing_voices.fetch_sub (1);
                provider->voice_ended (v);
                break;
            case AudioEvent::controller:
                provider->handle_controller (1, e.a, e.b);
                break;
            case AudioEvent::pressure:
            {
                const juce::uint8 bytes[] = { (juce::uint8) (0xd0 | (e.a - 1)), (juce::uint8) e.b };
                synth.channel_tables.take (bytes, 2);
                break;
            }
            case AudioEvent::wheel:
                provider->handle_pitch_wheel ((float) e.a / 8192.0f - 1.0f);
                break;
        }
    }

    std::array<AudioEvent, 32> planned {};
    size_t num_planned = 0;
    std::vector<float> mono_values, display_values, voice_values;
    std::vector<float> global_record, voice_record;
    std::vector<bool> voice_ran;
    int reported = 0;
};

struct Case
{
    std::uint32_t seed;
    int voices;
    int targets_per_type;   // times the six kinds of range
    int initial_routes;
    int passes;
};

// A few voices with few routes; many voices; more routes than the route
// map's first size holds, so that the map grows while routes are summed.
const Case bit_exact_cases[] = {
    { 1, 8, 2, 12, 400 },
    { 7, 8, 3, 40, 400 },
    { 42, 24, 2, 30, 250 },
    { 1234, 8, 5, 200, 250 },
    { 98765, 16, 1, 6, 400 },
};

void run_bit_exact (const Case& c, bool guarded)
{
    SCOPED_TRACE ("seed " + std::to_string (c.seed));
    Rig rig (c.voices, c.seed);
    rig.add_targets (c.targets_per_type);
    for (int added = 0, attempts = 0; added < c.initial_routes && attempts < 20 * c.initial_routes; ++attempts)
        if (rig.add_route ((int) (rig.rng() % rig.sources.size()), (int) (rig.rng() % rig.checked.size())))
            ++added;
    rig.size_records();

    int mismatches = 0, voice_passes = 0;
    std::size_t allocations = 0, frees = 0;
    for (int pass = 0; pass < c.passes && mismatches == 0; ++pass)
    {
        rig.plan_random_audio_events();
        if (guarded)
        {
            AllocationGuard guard;
            rig.audio_pass();
            guard.disarm();
            allocations += guard.allocations();
            frees += guard.frees();
        }
        else
        {
            rig.audio_pass();
        }
        voice_passes += rig.playing_count();
        mismatches += rig.check (pass, 0.0f);
        rig.random_message_edits (0, true);
    }
    EXPECT_EQ (mismatches, 0);
    // The patch did play: voices ran and routes were summed.
    EXPECT_GT (voice_passes, c.passes);
    EXPECT_FALSE (rig.route_pairs.empty());
    if (guarded)
    {
        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (frees, 0u);
    }
}

TEST (ModulationReference, RandomPatchesGiveTheRouteSumsBitForBit)
{
    for (const auto& c : bit_exact_cases)
        run_bit_exact (c, false);
}

TEST (ModulationReference, TheAudioSideNeitherAllocatesNorFreesWhilePatchesChange)
{
    run_bit_exact (bit_exact_cases[1], true);
}

// Sources that read a modulated parameter of their own (an envelope's times
// and amount, an LFO's rate). The contract for those reads is the value of
// the previous sub-block: the reference takes the source values right after
// before_voice_block, before this pass refreshes any offset. The readers
// (the targets) are routed first and keep their routes, so that the
// straightforward path refreshes them before the source parameters and
// reads the previous sub-block as well; routes into the source parameters
// come only from sources that read no modulated parameter for a value, so
// that no source parameter reads another one refreshed earlier in the pass.
// The tolerance (relative 1e-6) admits a path that evaluates such a source
// at another point of the pass within the same contract.
TEST (ModulationReference, SourcesReadingModulatedParametersUseThePreviousSubBlock)
{
    for (const std::uint32_t seed : { 3u, 17u, 2024u })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        Rig rig (8, seed);
        rig.add_targets (2);
        const int first_source_param = (int) rig.checked.size();
        for (int added = 0; added < 24;)
            if (rig.add_route ((int) (rig.rng() % rig.sources.size()), (int) (rig.rng() % (unsigned) first_source_param)))
                ++added;
        // Every envelope reaches a target, so that its amount matters.
        for (int s = 0; s < (int) rig.sources.size(); ++s)
            if (rig.is_envelope (s))
                for (int p = 0; p < first_source_param && ! rig.add_route (s, p); ++p) {}
        rig.add_source_params();
        for (int added = 0; added < 6;)
        {
            const int s = (int) (rig.rng() % rig.sources.size());
            if (! rig.is_envelope (s)
                && rig.add_route (s, first_source_param + (int) (rig.rng() % std::size (source_param_ids))))
                ++added;
        }
        rig.size_records();

        int mismatches = 0;
        for (int pass = 0; pass < 400 && mismatches == 0; ++pass)
        {
            rig.plan_random_audio_events();
            rig.audio_pass();
            mismatches += rig.check (pass, 1.0e-6f);
            rig.random_message_edits (first_source_param, false);
        }
        EXPECT_EQ (mismatches, 0);
    }
}

} // namespace
} // namespace vlmk::test
