// The note reaches the blocks of both strips of a voice: a comb in either
// strip, fed noise by the wave generator, recirculates at the played note.
// The blocks every voice holds take memory for their delay rings only once
// they join a strip.
#include "synth_rig.h"
#include "signal_measure.h"
#include "resident_memory.h"

#include "blocks/comb_filter_block.h"
#include "blocks/diffuser_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;

// The autocorrelation of signal[from, from + count) at a lag, in double.
double autocorrelation (const std::vector<float>& signal, int from, int count, int lag)
{
    double sum = 0.0;
    for (int i = from; i < from + count; ++i)
        sum += (double) signal[(size_t) i] * signal[(size_t) (i + lag)];
    return sum;
}

// The lag in [lo, hi] where that autocorrelation peaks.
int autocorrelation_peak (const std::vector<float>& signal, int from, int count, int lo, int hi)
{
    int best = lo;
    double best_value = autocorrelation (signal, from, count, lo);
    for (int lag = lo + 1; lag <= hi; ++lag)
        if (const double value = autocorrelation (signal, from, count, lag); value > best_value)
        {
            best = lag;
            best_value = value;
        }
    return best;
}

TEST (TheVoiceStrips, ACombInEitherStripRecirculatesAtTheNote)
{
    struct Case
    {
        const char* strip;
        int note;
        bool inserted_while_playing;   // the block joins the strip mid-note
    };
    const Case cases[] = {
        { "osc1", 57, false }, { "osc1", 69, false }, { "osc1", 81, false }, { "fil", 57, false },
        { "fil", 69, false },  { "fil", 81, false },  { "fil", 69, true },   { "osc1", 69, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.strip) + " note " + juce::String (c.note)
                      + (c.inserted_while_playing ? " inserted while playing" : ""));
        test::SynthRig rig (1, rate);
        rig.open_envelope();
        rig.add_wave_generator (4);   // noise
        const bool in_filter_strip = juce::String (c.strip) == "fil";
        auto chain = in_filter_strip ? rig.synth->first_voice_fil_chain() : rig.synth->first_voice_osc_chain();
        auto comb = chain->find_block ("CombFil_1");
        ASSERT_NE (comb, nullptr);
        auto& strip = in_filter_strip ? rig.fil_strip : rig.osc_strip;
        rig.set01 ("fil_on", in_filter_strip ? 1.0f : 0.0f);
        rig.set ("fil_chain_mix", 1.0f);
        // A block joins the strip at its defaults.
        auto insert_comb = [&]
        {
            strip->add_module (comb->get_key());
            const juce::String prefix = juce::String (c.strip) + "_CombFil_1_";
            rig.set01 (prefix + "IsOn", 1.0f);
            rig.set (prefix + "Amt", 1.0f);
            rig.set (prefix + "FB", 0.9f);
            rig.set (prefix + "Harm", 20000.0f);
            rig.set (prefix + "Damp", 20.0f);
        };
        if (! c.inserted_while_playing)
            insert_comb();
        rig.play ({ test::note_on (1, c.note) }, 4000);
        if (c.inserted_while_playing)
            insert_comb();
        rig.play ({}, 12000);
        ASSERT_GT (test::peak (rig.left, 8000, 4000), 1.0e-3f);
        // The loop of one period of the note, give or take the loop's own
        // latency, and strongly correlated (a comb left at its lowest
        // tuning recirculates near 1920 and hardly correlates there).
        const double period = rate / test::note_hz (c.note);
        const int lag = autocorrelation_peak (rig.left, 8000, 4000, (int) (0.6 * period), (int) (1.4 * period));
        EXPECT_NEAR (lag, period, 3.0);
        EXPECT_GT (autocorrelation (rig.left, 8000, 4000, lag) / autocorrelation (rig.left, 8000, 4000, 0), 0.5);
    }
}

// The delay rings of a comb or diffuser block.
std::vector<const CircularBuffer*> rings_of (const VoiceBlock& block)
{
    std::vector<const CircularBuffer*> rings;
    if (const auto* comb = dynamic_cast<const CombFilterBlock*> (&block))
        for (int channel : { 0, 1 })
            rings.push_back (&comb->get_comb (channel).get_ring());
    if (const auto* sweet = dynamic_cast<const DiffusorBlock*> (&block); sweet != nullptr && sweet->get_diffuser() != nullptr)
        for (const auto* chain : { &sweet->get_diffuser()->get_left(), &sweet->get_diffuser()->get_right() })
            for (int i = 0; i < chain->get_num_stages(); ++i)
                rings.push_back (&chain->get_stage (i).get_ring());
    return rings;
}

// Resident pages of the rings' samples in use, and their count.
std::pair<int, int> resident_ring_pages (const std::vector<const CircularBuffer*>& rings)
{
    int resident = 0, pages = 0;
    for (const auto* ring : rings)
        for (const bool page : test::resident_pages (ring->samples.getRawDataPointer(), (size_t) ring->size * sizeof (float)))
        {
            resident += page ? 1 : 0;
            ++pages;
        }
    return { resident, pages };
}

TEST (TheVoiceStrips, BlockRingsTakeMemoryOnlyInAStrip)
{
    // Out of the strip, no page of the rings is resident in any voice. A block
    // that joins the strip at rest or while notes sound has them resident
    // before the audio thread runs it: the render takes no page fault. So
    // does a prepare at a higher rate with the block in the strip. (Every
    // case runs twice, the faults counted the second time: the first brings
    // the code's own pages in.)
    struct Case
    {
        const char* strip;
        const char* block;
        bool while_playing;
        double later_rate;   // a prepare after the block joined (0: none)
    };
    const Case cases[] = {
        { "osc1", "CombFil_1", false, 0.0 },      { "fil", "CombFil_2", true, 0.0 },
        { "osc1", "Diffuser_1", true, 0.0 },      { "fil", "Diffuser_2", false, 0.0 },
        { "osc1", "CombFil_1", false, 192000.0 }, { "fil", "Diffuser_1", false, 96000.0 },
    };
    constexpr int voices = 4;
    const auto run = [&] (const Case& c, bool counted)
    {
        SCOPED_TRACE (juce::String (c.strip) + " " + c.block + (c.while_playing ? " while playing" : " at rest")
                      + " then at " + juce::String (c.later_rate));
        test::SynthRig rig (voices, rate);
        rig.open_envelope();
        rig.add_wave_generator (4);   // noise
        const bool in_filter_strip = juce::String (c.strip) == "fil";
        rig.set01 ("fil_on", in_filter_strip ? 1.0f : 0.0f);
        rig.set ("fil_chain_mix", 1.0f);
        std::vector<const CircularBuffer*> rings;
        for (int v = 0; v < voices; ++v)
        {
            auto* voice = rig.synth->get_the_voice (v);
            auto chain = in_filter_strip ? voice->get_fil_chain() : voice->get_osc_chain();
            auto block = chain->find_block (c.block);
            ASSERT_NE (block, nullptr);
            for (const auto* ring : rings_of (*block))
                rings.push_back (ring);
        }
        ASSERT_FALSE (rings.empty());
        EXPECT_EQ (resident_ring_pages (rings).first, 0);

        // A chord before, so that the framework's note list has its room.
        const std::vector<test::TimedEvent> chord { test::note_on (1, 57), test::note_on (2, 64), test::note_on (3, 69) };
        rig.play (chord, 64);
        rig.play ({ test::note_off (1, 57), test::note_off (2, 64), test::note_off (3, 69) }, 4800);
        ASSERT_EQ (rig.synth->get_sounding_count(), 0);
        if (c.while_playing)
            rig.play (chord, 4000);
        auto block = (in_filter_strip ? rig.synth->first_voice_fil_chain() : rig.synth->first_voice_osc_chain())->find_block (c.block);
        (in_filter_strip ? rig.fil_strip : rig.osc_strip)->add_module (block->get_key());
        rig.set01 (juce::String (c.strip) + "_" + c.block + "_IsOn", 1.0f);
        if (c.later_rate > 0.0)
        {
            rig.synth->prepare (c.later_rate);
            rings.clear();
            for (int v = 0; v < voices; ++v)
            {
                auto* voice = rig.synth->get_the_voice (v);
                for (const auto* ring : rings_of (*(in_filter_strip ? voice->get_fil_chain() : voice->get_osc_chain())->find_block (c.block)))
                    rings.push_back (ring);
            }
        }
        const auto [resident, pages] = resident_ring_pages (rings);
        EXPECT_EQ (resident, pages);

        // The output's own pages written beforehand: only the render's count.
        rig.clear_output();
        rig.left.resize (20000);
        rig.right.resize (20000);
        rig.clear_output();
        const long before = test::thread_page_faults();
        rig.play (c.while_playing ? std::vector<test::TimedEvent> {} : chord, 12000);
        const long faults = test::thread_page_faults() - before;
        if (counted && test::page_faults_are_exact())
        {
            EXPECT_EQ (faults, 0);
        }
        EXPECT_GT (test::peak (rig.left, 6000, 6000), 1.0e-3f);
        for (float v : rig.left)
            ASSERT_TRUE (std::isfinite (v));
    };
    for (const bool counted : { false, true })
        for (const auto& c : cases)
            run (c, counted);
}

} // namespace
} // namespace vlmk
