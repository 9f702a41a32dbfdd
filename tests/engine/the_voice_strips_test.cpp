// The note reaches the blocks of both strips of a voice: a comb in either
// strip, fed noise by the wave generator, recirculates at the played note.
#include "synth_rig.h"
#include "signal_measure.h"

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

} // namespace
} // namespace vlmk
