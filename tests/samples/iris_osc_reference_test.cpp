#include <gtest/gtest.h>

#include "../engine/synth_rig.h"
#include "iris_reference.h"
#include "samples/iris_osc.h"
#include "samples/nmf_set.h"
#include "samples/psola_index.h"

#include <array>
#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 96000.0;

std::shared_ptr<NMFSet> layered_set()
{
    auto set = std::make_shared<NMFSet> (true);
    for (size_t k = 0; k < 4; ++k)
    {
        for (int j = 0; j < 12; ++j)
            set->spectra[k]->add_partial (4 * (int) (k + 1) + 7 * j, 1.0f / (float) (j + 1), 0.3f * (float) j);
        for (int i = 0; i < 256; ++i)
            set->envelopes[k]->values.add (0.5f + 0.5f * std::sin (0.29f * (float) (i * (k + 1))));
    }
    return set;
}

// The same layers with grain data: a 196 Hz tone of falling harmonics,
// quieter in every further layer, marked at its periods.
std::shared_ptr<const Wt4Sample> grain_sample()
{
    auto set = layered_set();
    const double sr = 44100.0;
    const int n = 44100;
    juce::Array<float> tone;
    for (int i = 0; i < n; ++i)
    {
        float v = 0.0f;
        for (int h = 1; h <= 6; ++h)
            v += std::sin (2.0f * juce::MathConstants<float>::pi * 196.0f * (float) h * (float) i / (float) sr) / (float) h;
        tone.add (0.4f * v);
    }
    set->sample_rate = sr;
    set->base_pitch = 196.0;
    set->duration = n / sr;
    auto grains = std::make_shared<Grain4Set>();
    grains->sample_rate = sr;
    grains->base_pitch = 196.0;
    grains->duration = set->duration;
    for (int k = 0; k < 4; ++k)
    {
        auto layer = tone;
        for (auto& v : layer)
            v *= 1.0f / (float) (k + 1);
        grains->layers.add (layer);
    }
    grains->marks = pitch_marks (tone.begin(), tone.size(), { 512, 384, 256, 192, 128 });
    set->grains = grains;
    return std::make_shared<const Wt4Sample> (set);
}

struct Setting
{
    const char* id;
    float value01;
};

struct Case
{
    const char* name;
    float hz;
    // The samples of the two notes: 0 wavetable, 1 grains, 2 the default
    // sample (silent).
    std::array<int, 2> samples;
    int mode;
    std::vector<Setting> settings;
    // Moved every block, one after another, so ramps start mid-ramp.
    std::vector<const char*> moving;
    // Moves only in the first note and stop a little before its end, when
    // the oscillator's own smoothers have settled and the stages' (which
    // follow them) still ramp: the second note takes those over.
    bool first_note_only = false;
};

// The oscillator against the plain per-sample form of its stages, with the
// parameters changing while it plays and blocks of uneven length. The
// reorganised loops only regroup the same float operations, so the two
// must agree sample for sample.
TEST (IrisOscReference, EveryModeMatchesThePlainForm)
{
    test::SynthRig rig { 2, 48000.0 };
    const auto wavetable = std::make_shared<const Wt4Sample> (layered_set());
    const auto grains = grain_sample();
    ASSERT_NE (grains->grain_source, nullptr);
    const auto plain = std::make_shared<const Wt4Sample> (nullptr);
    const std::shared_ptr<const Wt4Sample> samples[] = { wavetable, grains, plain };
    const bool silent[] = { false, false, true };

    const std::vector<const char*> all = { "osc1_p0", "osc1_p1", "osc1_p2", "osc1_p3", "osc1_p4", "osc1_p5", "osc1_p6", "osc1_p7",
                                           "osc1_p8", "osc1_pos", "osc1_pA", "osc1_pB", "osc1_wtf", "osc1_smooth", "osc1_brass" };
    const std::vector<Setting> everything_on = { { "osc1_p0", 0.4f }, { "osc1_p1", 0.7f }, { "osc1_p3", 0.5f }, { "osc1_p4", 0.3f },
                                                 { "osc1_p5", 0.6f }, { "osc1_p6", 0.7f }, { "osc1_p7", 0.5f }, { "osc1_p8", 0.6f },
                                                 { "osc1_pB", 0.8f }, { "osc1_brass", 0.6f } };
    const Case cases[] = {
        { "wavetable at rest", 220.0f, { 0, 0 }, 0, {}, {} },
        { "wavetable, every stage on", 220.0f, { 0, 0 }, 0, everything_on, {} },
        { "wavetable, all moving", 330.0f, { 0, 0 }, 0, everything_on, all },
        { "wavetable, dispersion and warp moving", 150.0f, { 0, 0 }, 0, everything_on, { "osc1_p8", "osc1_p7", "osc1_p0" } },
        { "depth fading", 2750.0f, { 0, 0 }, 0, everything_on, { "osc1_p4", "osc1_brass", "osc1_p1" } },
        { "no depth", 7000.0f, { 0, 0 }, 0, everything_on, { "osc1_p1", "osc1_pB" } },
        { "grain mode 0", 196.0f, { 1, 1 }, 0, everything_on, all },
        { "grain mode 1", 261.0f, { 1, 1 }, 1, everything_on, all },
        { "grain mode 2", 180.0f, { 1, 1 }, 2, everything_on, all },
        { "grain mode 3", 300.0f, { 1, 1 }, 3, everything_on, { "osc1_pos", "osc1_p1", "osc1_brass" } },
        { "the default sample", 110.0f, { 2, 2 }, 0, everything_on, { "osc1_p1", "osc1_p8" } },
        // A note after a silent one starts from the smoothers that note left.
        { "a wavetable after the default sample", 240.0f, { 2, 0 }, 0, everything_on, { "osc1_p0", "osc1_p7", "osc1_p8", "osc1_p4" } },
        { "a grain note after the default sample", 200.0f, { 2, 1 }, 1, everything_on, { "osc1_p0", "osc1_p4", "osc1_p8" } },
        { "a note mid-ramp after the default sample", 240.0f, { 2, 0 }, 0, everything_on, { "osc1_p0", "osc1_p7", "osc1_p8" }, true },
    };
    const int lengths[] = { 32, 64, 17, 128, 200, 32, 1, 96 };

    for (const auto& c : cases)
    {
        for (const char* id : all)
            rig.param (id)->reset_to_default();
        rig.param ("z08_iris1_i2_mode")->select_choice (c.mode);
        for (const auto& s : c.settings)
            rig.set01 (s.id, s.value01);

        IrisOsc osc ("osc1_", nullptr, rig.registry.get());
        test::ReferenceIris reference (osc);
        osc.set_sample_rate (rate);
        reference.set_sample_rate (rate);

        // Two notes: the second starts on the state the first left.
        for (int note = 0; note < 2; ++note)
        {
            const int which = c.samples[(size_t) note];
            const auto& sample = samples[which];
            double energy = 0.0;
            osc.start_note (sample, c.hz);
            reference.start_note (sample, c.hz);
            for (int block = 0, done = 0; done < 24000; ++block)
            {
                if (! c.moving.empty() && ! (c.first_note_only && (note > 0 || done > 24000 - 2500)))
                {
                    const char* id = c.moving[(size_t) block % c.moving.size()];
                    rig.set01 (id, 0.5f + 0.45f * std::sin (0.37f * (float) block));
                }
                const int len = lengths[(size_t) block % std::size (lengths)];
                std::vector<float> l ((size_t) len), r ((size_t) len), ref_l ((size_t) len), ref_r ((size_t) len);
                osc.render (l.data(), r.data(), len, c.hz);
                reference.render (ref_l.data(), ref_r.data(), len, c.hz);
                for (int i = 0; i < len; ++i)
                {
                    ASSERT_EQ (l[(size_t) i], ref_l[(size_t) i]) << c.name << ", note " << note << ", sample " << done + i;
                    ASSERT_EQ (r[(size_t) i], ref_r[(size_t) i]) << c.name << ", note " << note << ", sample " << done + i;
                    energy += (double) l[(size_t) i] * l[(size_t) i];
                }
                done += len;
            }
            if (silent[which])
                EXPECT_EQ (energy, 0.0) << c.name << ", note " << note;
            else
                EXPECT_GT (energy, 1e-8) << c.name << ", note " << note;
        }
    }
}

} // namespace
} // namespace vlmk
