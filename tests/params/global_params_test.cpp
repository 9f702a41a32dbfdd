/*
 * Checks the parameters that define_global_params registers against a hand-written table of rows.
 * Rows with a "$" pattern are first expanded into numbered instances, giving 79 expected entries
 * that the tests compare with the registered specs, the host parameters built from them and the
 * order of the host layout. Several tests read one table that is filled once per process, while
 * the tests for repeated and concurrent definition fill tables of their own. A new or changed
 * parameter therefore needs its row here, in registration order, and the literal counts must
 * follow.
 */
#include "params/global_params.h"
#include "params/host_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace vlmk {
namespace {

// The rows as the product stores and shows them. "plain" is the default value
// through the skew, as written (rounded for reading).
struct Row
{
    // A "$" in id, name or section stands for the instance number and is replaced during
    // expansion. The short name and the help text are compared as they stand, so a "$" in them
    // would be expected literally.
    const char* id;
    const char* name;
    const char* short_name;
    const char* section;
    // min, max and centre are plain values, while default01 is a position from 0 to 1 along the
    // skewed range. The centre is the plain value reached at position 0.5, so a default01 of 0.5
    // means the default equals the centre.
    float min, max, centre, default01;
    // The number of decimals matters here, because it sets how closely the real default must
    // agree. Writing "1.19" in place of "1.191" would loosen the check tenfold.
    const char* plain;
    // With 0 the row yields one entry and its text stays as written. With n it yields entries
    // numbered 1 to n, so 1 is not the same as 0: "osc$_p0" becomes "osc1_p0".
    int instances = 0;
    // Only the value 2 has an effect, padding numbers below 10 with a zero: "z01_ADSR_$_A" gives
    // "z01_ADSR_01_A", while "cfo$_BPM" with width 0 gives "cfo1_BPM".
    int width = 0;
    const char* unit = "";
    // The defaults from here on are expectations too: a row that leaves a field out demands that
    // the registered spec holds exactly this value.
    int decimals = -1;
    bool bipolar = false;
    float mod_scale = 1.0f;
    // A row with entries here is treated as a choice parameter: it is expected not to be
    // automatable, and its default is worked out as an index instead of through the skew.
    std::vector<const char*> choices = {};
    // The label that default01 must select. It is compared only when the row has choices, so a
    // change to default01 or to the number of choices has to keep the two in step.
    const char* default_choice = "";
    const char* help = "";
};

// The expected values are written out by hand instead of being read from the code under test, so
// an accidental change there shows up as a mismatch. The designated initialisers must follow the
// order in which Row declares its fields, so moving a field means moving it in the rows that use
// it.
const std::vector<Row>& rows()
{
    // Built on the first call and kept until the program ends, which lets other code hold pointers
    // to single rows.
    static const std::vector<Row> table = {
        // voice
        { .id = "mono_mode", .name = "Mono Mode", .short_name = "MONO", .section = "PRESET",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 0, .plain = "0",
          .help = "If active it behaves like a monophonic synth." },
        { .id = "porta_mode", .name = "Glissando", .short_name = "GLISS", .section = "PRESET",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 0, .plain = "0",
          .help = "If active the pitch moves continuously between notes that are played legato." },
        { .id = "legato_time", .name = "Legato Time", .short_name = "TIME", .section = "PRESET",
          .min = 0, .max = 10, .centre = 0.2f, .default01 = 0.5f, .plain = "0.2",
          .help = "The time it takes for the pitch to move between two notes." },

        // oscillator and filter section
        { .id = "fil_chain_mix", .name = "Filter Chain Wet", .short_name = "WET", .section = "FIL",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 1, .plain = "1",
          .help = "The dry/wet of the entire filter-section." },
        { .id = "z03_03_fil_gain", .name = "Filter Gain", .short_name = "GAIN", .section = "FIL",
          .min = -3, .max = 3, .centre = 0, .default01 = 0.5f, .plain = "0", .bipolar = true,
          .help = "You can adjust the gain of the entire filter-section." },
        { .id = "osc$_active", .name = "OSC$ active", .short_name = "ACTIVE", .section = "IRIS$",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 1, .plain = "1", .instances = 1,
          .choices = { "OFF", "ON" }, .default_choice = "ON",
          .help = "You can switch the IRIS on and off." },
        { .id = "osc$_chain_mix", .name = "OSC$ Chain Wet", .short_name = "WET", .section = "OSC$",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 1, .plain = "1", .instances = 1,
          .help = "The dry/wet of the entire OSC chain." },
        { .id = "osc$_oct", .name = "OSC$ Oct", .short_name = "OCT", .section = "OSC$",
          .min = -2, .max = 2, .centre = 0, .default01 = 0.5f, .plain = "0", .instances = 1,
          .decimals = 0, .bipolar = true,
          .help = "Transposition in octaves." },
        { .id = "osc$_p0", .name = "OSC$ Saw", .short_name = "SAW", .section = "IRIS$",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 0, .plain = "0", .instances = 1,
          .help = "This transformer makes the timbre more saw-like." },
        { .id = "osc$_p1", .name = "OSC$ Square", .short_name = "SQ", .section = "IRIS$",
          .min = 0, .max = 1, .centre = 0.3f, .default01 = 0, .plain = "0", .instances = 1,
          .help = "This transformer tries to make the timbre more square like." },
        { .id = "osc$_p2", .name = "OSC$ Anim", .short_name = "ANIM", .section = "IRIS$",
          .min = 0, .max = 1, .centre = 0.1f, .default01 = 0, .plain = "0", .instances = 1,
          .help = "This transformer animates the signal." },
        { .id = "osc$_p3", .name = "OSC$ Dirt", .short_name = "DIRT", .section = "IRIS$",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 0, .plain = "0", .instances = 1,
          .help = "This transformer adds digital dirt and noise." },
        { .id = "osc$_p4", .name = "OSC$ FM Amt", .short_name = "FM AMT", .section = "IRIS$",
          .min = 0, .max = 1, .centre = 0.1f, .default01 = 0, .plain = "0", .instances = 1,
          .help = "This transformer applies frequency modulation to the IRIS." },
        { .id = "osc$_p5", .name = "OSC$ FM Ratio", .short_name = "BRIGHT", .section = "IRIS$",
          .min = -4, .max = 4, .centre = 0, .default01 = 0.5f, .plain = "0", .instances = 1, .bipolar = true,
          .help = "This transformer changes the harmonic ratio of the frequency modulation." },
        { .id = "osc$_p6", .name = "OSC$ Inharm", .short_name = "INHARM", .section = "IRIS$",
          .min = -0.3f, .max = 1, .centre = 0, .default01 = 0.5f, .plain = "0", .instances = 1, .bipolar = true,
          .help = "This transformer adds inharmonics." },
        { .id = "osc$_p7", .name = "OSC$ Sync", .short_name = "SYNC", .section = "IRIS$",
          .min = 0, .max = 1, .centre = 0.2f, .default01 = 0, .plain = "0", .instances = 1,
          .help = "This transformer modifies the timbre similar to classical oscillator sync." },
        { .id = "osc$_p8", .name = "OSC$ String", .short_name = "STRING", .section = "IRIS$",
          .min = 0, .max = 1, .centre = 0.05f, .default01 = 0, .plain = "0", .instances = 1,
          .help = "This transformer modifies the timbre by mangling the phase and produces a string like timbre." },
        { .id = "osc$_pos", .name = "OSC$ Pos", .short_name = "POS", .section = "IRIS$",
          .min = -1, .max = 1, .centre = 0, .default01 = 0.5f, .plain = "0", .instances = 1, .bipolar = true,
          .mod_scale = 0.5f,
          .help = "The position of playback on the IRIS." },
        { .id = "osc$_pA", .name = "OSC$ Pure", .short_name = "PURE", .section = "IRIS$",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 0, .plain = "0", .instances = 1,
          .help = "This transformer purifies the signal like in a wind instrument towards a sine wave." },
        { .id = "osc$_pB", .name = "OSC$ Spread", .short_name = "SPREAD", .section = "IRIS$",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 1, .plain = "1", .instances = 1,
          .help = "This transformer widens the stereo image." },
        { .id = "osc$_brass", .name = "OSC$ Brass", .short_name = "BRASS", .section = "IRIS$",
          .min = 0, .max = 0.7f, .centre = 0.35f, .default01 = 0, .plain = "0", .instances = 1,
          .help = "This transformer modifies the timbre like in a brass instrument." },
        { .id = "osc$_wtf", .name = "OSC$ WTF", .short_name = "WTF", .section = "IRIS$",
          .min = 0.125f, .max = 0.875f, .centre = 0.5f, .default01 = 0.5f, .plain = "0.5", .instances = 1,
          .bipolar = true,
          .help = "This allows to suppress timbral / temporal layers in the IRIS." },
        { .id = "osc$_gain", .name = "OSC$ Gain", .short_name = "GAIN", .section = "IRIS$",
          .min = -120, .max = 24, .centre = 0, .default01 = 0.7f, .plain = "11.1", .instances = 1,
          .decimals = 1,
          .help = "The gain of the IRIS." },
        { .id = "osc$_pan", .name = "OSC$ Pan", .short_name = "PAN", .section = "IRIS$",
          .min = -1, .max = 1, .centre = 0, .default01 = 0.5f, .plain = "0", .instances = 1, .bipolar = true,
          .help = "The panning between left and right of the IRIS." },
        { .id = "osc$_smooth", .name = "OSC$ Smooth", .short_name = "SMOOTH", .section = "IRIS$",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 0, .plain = "0", .instances = 1,
          .help = "This transformer smoothes the temporal layers of the IRIS." },
        { .id = "z05_iris$_coarse", .name = "IRIS$ Coarse", .short_name = "COARSE", .section = "PRESET",
          .min = -6, .max = 6, .centre = 0, .default01 = 0.5f, .plain = "0", .instances = 1, .unit = "ST",
          .bipolar = true,
          .help = "Coarse tuning for the IRIS (+-6 semitones) - w/o impacting the OSC section." },
        { .id = "z05_iris$_fine", .name = "IRIS$ Fine", .short_name = "FINE", .section = "PRESET",
          .min = -100, .max = 100, .centre = 0, .default01 = 0.5f, .plain = "0", .instances = 1, .unit = "C",
          .bipolar = true,
          .help = "Fine tuning for the IRIS (+-100 cents) - w/o impacting the OSC section." },
        { .id = "z07_iris$_oct", .name = "IRIS$ Oct", .short_name = "OCT", .section = "PRESET",
          .min = -2, .max = 2, .centre = 0, .default01 = 0.5f, .plain = "0", .instances = 1, .unit = "OCT",
          .bipolar = true,
          .help = "Octave tuning for the IRIS (+-2 octs) - w/o impacting the OSC section." },
        { .id = "z08_iris$_i2_mode", .name = "IRIS$ Mode", .short_name = "MODE", .section = "IRIS$",
          .min = 0, .max = 3, .centre = 1.5f, .default01 = 0, .plain = "0", .instances = 1,
          .choices = { "WAVE", "SOFT", "GRAIN", "FLAT" }, .default_choice = "WAVE" },

        // FX section
        { .id = "fx1_wet", .name = "FX 1 send", .short_name = "SEND", .section = "FX1",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 1, .plain = "1",
          .help = "The amount of signal thats been sent to FX 1. Can be modulated - per voice." },
        { .id = "fx1_mix", .name = "FX 1 wet", .short_name = "WET", .section = "FX1",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 1, .plain = "1",
          .help = "The dry/wet for the output of the FX 1 chain." },

        // output and oscillator mix
        { .id = "master_gain", .name = "Out Gain", .short_name = "OUT", .section = "PRESET",
          .min = -80, .max = 48, .centre = 6, .default01 = 0.5f, .plain = "6", .decimals = 1,
          .help = "The master gain." },
        { .id = "minus_6db", .name = "Minus 6dB", .short_name = "-6dB", .section = "PRESET",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 0, .plain = "0",
          .help = "If active the output is reduced by 6 dB." },
        { .id = "limiter_on", .name = "Limiter On", .short_name = "ON", .section = "PRESET",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 0, .plain = "0",
          .help = "This enables an analog, coloring limiter. You can also use this to drive the output hot." },
        { .id = "osc_mix", .name = "Osc Fade", .short_name = "FADE", .section = "IRIS2",
          .min = -1, .max = 1, .centre = 0, .default01 = 0.5f, .plain = "0", .bipolar = true,
          .help = "This sets the relation between IRIS / OSC 1 and IRIS / OSC 2." },
        { .id = "osc_mix_mode", .name = "Osc Mix Mode", .short_name = "MIX", .section = "IRIS2",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 0, .plain = "0",
          .choices = { "FADE", "RING" }, .default_choice = "FADE",
          .help = "The combination mode for the two IRIS." },

        // main envelope
        { .id = "z00_main_adsr_A", .name = "Main Adsr Attack", .short_name = "A", .section = "MOD",
          .min = 0, .max = 10, .centre = 2, .default01 = 0.4f, .plain = "1.191",
          .help = "The ATTACK time of the envelope." },
        { .id = "z00_main_adsr_D", .name = "Main Adsr Decay", .short_name = "D", .section = "MOD",
          .min = 0.001f, .max = 10, .centre = 3, .default01 = 0.4f, .plain = "2.036",
          .help = "The DECAY time of the envelope." },
        { .id = "z00_main_adsr_S", .name = "Main Adsr Sustain", .short_name = "S", .section = "MOD",
          .min = 0, .max = 1, .centre = 0.2f, .default01 = 0.5f, .plain = "0.2",
          .help = "The SUSTAIN level of the envelope." },
        { .id = "z00_main_adsr_R", .name = "Main Adsr Release", .short_name = "R", .section = "MOD",
          .min = 0.01f, .max = 20, .centre = 2, .default01 = 0.4f, .plain = "0.9569",
          .help = "The RELEASE time of the envelope." },
        { .id = "z00_main_adsr_ratio_a", .name = "Main Adsr Slope A", .short_name = "SLEW A", .section = "MOD",
          .min = 0.0001f, .max = 100, .centre = 1, .default01 = 0.4f, .plain = "0.2271",
          .help = "The slope of the attack curve." },
        { .id = "z00_main_adsr_ratio_dr", .name = "Main Adsr Slope DR", .short_name = "SLEW D", .section = "MOD",
          .min = 0.0001f, .max = 100, .centre = 1, .default01 = 1, .plain = "100",
          .help = "The slope of the decay and release curve." },
        { .id = "z00_main_adsr_amt", .name = "Main Adsr AMT", .short_name = "AMT", .section = "MOD",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 1, .plain = "1",
          .help = "The AMOUNT of the envelope signal." },

        // further envelopes
        { .id = "z01_ADSR_$_A", .name = "Adsr $ Attack", .short_name = "A", .section = "MOD",
          .min = 0, .max = 10, .centre = 2, .default01 = 0.4f, .plain = "1.191", .instances = 2, .width = 2,
          .help = "The ATTACK time of the envelope." },
        { .id = "z01_ADSR_$_D", .name = "Adsr $ Decay", .short_name = "D", .section = "MOD",
          .min = 0.001f, .max = 10, .centre = 3, .default01 = 0.4f, .plain = "2.036", .instances = 2, .width = 2,
          .help = "The DECAY time of the envelope." },
        { .id = "z01_ADSR_$_S", .name = "Adsr $ Sustain", .short_name = "S", .section = "MOD",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 0.5f, .plain = "0.5", .instances = 2, .width = 2,
          .help = "The SUSTAIN level of the envelope." },
        { .id = "z01_ADSR_$_R", .name = "Adsr $ Release", .short_name = "R", .section = "MOD",
          .min = 0.01f, .max = 20, .centre = 2, .default01 = 0.4f, .plain = "0.9569", .instances = 2, .width = 2,
          .help = "The RELEASE time of the envelope." },
        { .id = "z01_ADSR_$_ratio_a", .name = "Adsr $ Slope A", .short_name = "SLEW A", .section = "MOD",
          .min = 0.0001f, .max = 100, .centre = 1, .default01 = 0.4f, .plain = "0.2271", .instances = 2, .width = 2,
          .help = "The slope of the attack curve." },
        { .id = "z01_ADSR_$_ratio_dr", .name = "Adsr $ Slope DR", .short_name = "SLEW D", .section = "MOD",
          .min = 0.0001f, .max = 100, .centre = 1, .default01 = 1, .plain = "100", .instances = 2, .width = 2,
          .help = "The slope of the decay and release curve." },
        { .id = "z01_ADSR_$_adsr_amt", .name = "Adsr $ AMT", .short_name = "AMT", .section = "MOD",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 1, .plain = "1", .instances = 2, .width = 2,
          .help = "The AMOUNT of the envelope signal." },

        // LFOs and polyphony
        { .id = "cfo$_BPM", .name = "LFO $ BPM", .short_name = "BPM", .section = "MOD",
          .min = 20, .max = 400, .centre = 210, .default01 = 0.263158f, .plain = "120", .instances = 3,
          .help = "The tempo of the LFO." },
        { .id = "cfo$_RATE", .name = "LFO $ Rate", .short_name = "RATE", .section = "MOD",
          .min = 0.015625f, .max = 48, .centre = 1, .default01 = 0.5f, .plain = "1", .instances = 3,
          .bipolar = true,
          .help = "The rate of the LFO. Right-click to set it to an exact division." },
        { .id = "cfo$_SYNC", .name = "LFO $ Sync", .short_name = "SYNC", .section = "MOD",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 0, .plain = "0", .instances = 3,
          .help = "If active the LFO tempo is synced to the host." },
        { .id = "cfo$_POLY", .name = "LFO $ Poly", .short_name = "POLY", .section = "MOD",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 0, .plain = "0", .instances = 3,
          .help = "If active each note played has its own independent LFO. Otherwise there is one shared LFO for all voices." },
        { .id = "cfo$_RETRIG", .name = "LFO $ Retrig", .short_name = "TRIG", .section = "MOD",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 1, .plain = "1", .instances = 3,
          .help = "If active the LFO restarts when a new note is played." },
        { .id = "cfo$_LOOPS", .name = "LFO $ Loop", .short_name = "LOOP", .section = "MOD",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 1, .plain = "1", .instances = 3,
          .help = "If active the LFO loops." },
        { .id = "cfo$_BIPOLAR", .name = "LFO $ Bipolar", .short_name = "BIP", .section = "MOD",
          .min = 0, .max = 1, .centre = 0.5f, .default01 = 1, .plain = "1", .instances = 3,
          .help = "If active the LFO generates bi-polar signal." },
        { .id = "z04_Poly", .name = "Poly", .short_name = "POLY", .section = "PRESET",
          .min = 0, .max = 4, .centre = 2, .default01 = 1, .plain = "4",
          .choices = { "POLY 4", "POLY 8", "POLY 12", "POLY 16", "POLY 24" }, .default_choice = "POLY 24",
          .help = "This allows to limit the polyphony." },
    };
    return table;
}

// One concrete parameter after expansion. It owns the texts that depend on the instance number and
// refers back to the row for everything that instances share.
struct Expected
{
    std::string id, name, section;
    // Not owned. It stays valid because it points into the static table, which is const and
    // therefore never reallocates its rows.
    const Row* row;
};

// Turns the rows into concrete parameters, keeping table order and listing all instances of a row
// before the next row starts: cfo1_BPM, cfo2_BPM, cfo3_BPM, then cfo1_RATE. The 20 rows without
// instances, 24 with one, 7 with two and 7 with three add up to 20 + 24 + 14 + 21 = 79.
std::vector<Expected> expanded_rows()
{
    std::vector<Expected> result;
    for (const auto& row : rows())
    {
        // Adds one entry for the current row, using the given text as its instance number.
        auto fill = [&] (const juce::String& number)
        {
            auto put = [&] (const char* text)
            {
                // Replaces each "$" in the text and leaves text without one unchanged, so the
                // fixed section "MOD" passes through for a numbered row.
                return juce::String (text).replace ("$", number).toStdString();
            };
            result.push_back ({ put (row.id), put (row.name), put (row.section), &row });
        };

        // Swapping "$" for itself leaves the text as written. The loop below does not run for such
        // a row, so exactly one entry results.
        if (row.instances == 0)
            fill ("$");
        // Numbering starts at 1, not 0. With width 2, instance 2 becomes "02" and an instance 10
        // would stay "10"; otherwise the bare number is used.
        for (int i = 1; i <= row.instances; ++i)
            fill ((row.width == 2 && i < 10 ? "0" : "") + juce::String (i));
    }
    return result;
}

// Gives half a unit in the last written decimal, the largest error that rounding for reading can
// cause. "1.191" has three places and allows 0.0005, while "100" has none and allows 0.5.
double tolerance_of (const std::string& text)
{
    const auto point = text.find ('.');
    const int places = point == std::string::npos ? 0 : (int) (text.size() - point - 1);
    // The small extra keeps a value that lies right at the rounding limit from failing through
    // floating-point error.
    return 0.5 * std::pow (10.0, -places) + 1e-6;
}

// Works out the default in double precision from the row alone, as a second reference beside the
// rounded text. It needs a centre strictly between min and max, since either end would make the
// logarithms below unusable.
double plain_reference (const Row& row)
{
    // Choices are evenly spaced from index 0, so the default is a share of the last index:
    // z04_Poly has five choices and default01 1, giving 1 * 4 = 4. The test for an empty list also
    // keeps the unsigned size() - 1 from wrapping round.
    if (! row.choices.empty())
        return row.default01 * (row.choices.size() - 1);
    // Chosen so that the centre's share of the range, raised to the skew, gives 0.5. For
    // z00_main_adsr_A the centre 2 in 0 to 10 is a share of 0.2, so the skew is log(0.5) /
    // log(0.2), about 0.4307. A centre in the middle gives skew 1, a linear range.
    const double skew = std::log (0.5) / std::log (((double) row.centre - row.min) / ((double) row.max - row.min));
    // The inverse mapping from position to plain value. With default01 0.4 and skew 0.4307 the
    // share is 0.4 ^ 2.3219, about 0.1191, which over a range of 10 gives the 1.191 written in the
    // row.
    return row.min + ((double) row.max - row.min) * std::pow ((double) row.default01, 1.0 / skew);
}

// Gives the tests that only read a shared, filled table, whichever of them runs first. It is const
// so that no test can change what another one sees.
const ParamSpecTable& defined_once()
{
    static ParamSpecTable table;
    // The comma expression runs the definition for its effect and then yields true. As the
    // initialiser of a static local it runs once, even if threads get here together, and the table
    // must be declared before it because it is passed in.
    static const bool done = (define_global_params (table), true);
    (void) done;
    return table;
}

TEST (GlobalParamsTest, DefinesSeventyNineParameters)
{
    const auto expected = expanded_rows();
    // Checks the test's own expansion first and stops if it is off, since the comparisons below
    // would then say nothing useful about the registered parameters.
    ASSERT_EQ (expected.size(), 79u);
    EXPECT_EQ (defined_once().size(), 79);
    EXPECT_EQ (global_param_defs().size(), 79);

    // Registration order: the groups and rows in table order.
    const auto defs = global_param_defs();
    // Compares by position, so two swapped definitions fail here even though both ids exist. The
    // index is printed to show where the order first differs.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (defs.getReference ((int) i).id.toStdString(), expected[i].id) << i;
}

// Compares the fields of each registered spec with its row, looking the spec up by its expanded
// id. Order plays no part here.
TEST (GlobalParamsTest, EveryRowIsRegisteredAsWritten)
{
    const auto& table = defined_once();

    for (const auto& e : expanded_rows())
    {
        const auto& row = *e.row;
        // Adds the id to the message of any failure in this pass, as the checks below do not name
        // the parameter themselves.
        SCOPED_TRACE (e.id);
        // A missing id ends the whole test here, before the lookup below asks for a spec that is
        // not there.
        ASSERT_TRUE (table.contains (e.id));

        const auto spec = table.get (e.id);
        const bool is_choice = ! row.choices.empty();

        EXPECT_EQ (spec.id.toStdString(), e.id);
        EXPECT_EQ (spec.name.toStdString(), e.name);
        EXPECT_EQ (spec.short_name.toStdString(), row.short_name);
        EXPECT_EQ (spec.section.toStdString(), e.section);
        EXPECT_EQ (spec.unit.toStdString(), row.unit);
        EXPECT_EQ (spec.help_text.toStdString(), row.help);
        EXPECT_TRUE (spec.module.isEmpty());
        EXPECT_EQ (spec.decimals, row.decimals);
        EXPECT_TRUE (spec.is_host_param);
        // Choice parameters are still expected to be host parameters, but not automatable ones;
        // all others must be both.
        EXPECT_EQ (spec.is_automatable, ! is_choice);
        EXPECT_EQ (spec.is_bipolar, row.bipolar);
        EXPECT_EQ (spec.modulation_scale, row.mod_scale);
        EXPECT_EQ (spec.version, 1);
        // Like the version and the empty module above, this is one literal for all parameters, so
        // there is no column for it. A parameter that needs another value would need a new field
        // in Row.
        EXPECT_EQ (spec.order, -666);
        // The ranges are compared with a tolerance of a few float steps, while modulation_scale
        // above must match exactly.
        EXPECT_FLOAT_EQ (spec.min, row.min);
        EXPECT_FLOAT_EQ (spec.max, row.max);
        EXPECT_FLOAT_EQ (spec.centre, row.centre);
        EXPECT_FLOAT_EQ (spec.default01, row.default01);

        juce::StringArray choices;
        for (auto* c : row.choices)
            choices.add (c);
        // Compares the labels and their order. For a row without choices both lists must be empty.
        EXPECT_EQ (spec.choices, choices);

        if (is_choice)
        {
            // Turns the normalised default into an index by rounding to the nearest choice. For
            // osc1_active, 1 * (2 - 1) = 1 selects "ON"; for z08_iris1_i2_mode, 0 * 3 = 0 selects
            // "WAVE".
            const int index = (int) std::lround (spec.default01 * (float) (spec.choices.size() - 1));
            EXPECT_EQ (spec.choices[index].toStdString(), row.default_choice);
        }
    }
}

// Builds a real host parameter from each spec and checks the value it starts with, so it covers
// the conversion from default01 to a plain value and not just the stored numbers.
TEST (GlobalParamsTest, DefaultsThroughTheSkewAreTheWrittenValues)
{
    const auto& table = defined_once();

    for (const auto& e : expanded_rows())
    {
        SCOPED_TRACE (e.id);
        const auto spec = table.get (e.id);

        // As the host sees it.
        const auto param = ParamSpec::make_apvts_parameter (spec, nullptr);
        // Read before anything sets the parameter, so this is its default as a plain value, not a
        // position from 0 to 1.
        const double value = param->get();

        // Checks against the written text within its rounding. For osc1_gain the value is about
        // 11.105 and the text "11.1" allows 0.05.
        EXPECT_NEAR (value, std::stod (e.row->plain), tolerance_of (e.row->plain));
        // The second check scales with the range instead of the decimals: 0.0144 for osc1_gain. It
        // matters most for whole-number texts such as "0", where the check above allows half a
        // unit.
        EXPECT_NEAR (value, plain_reference (*e.row), 1e-4 * (e.row->max - e.row->min));
        // Half way along the range must give the centre, which pins the skew itself even where the
        // default lies at an end and would come out right with any skew. For z08_iris1_i2_mode
        // that is 1.5, between two choices, so the conversion must not round to whole steps.
        EXPECT_NEAR (param->range.convertFrom0to1 (0.5f), spec.centre, 1e-4 * (spec.max - spec.min));
    }
}

// Spells out ids and texts in full, independently of the expansion above, so a mistake in the
// padding or the "$" replacement cannot hide by being the same on both sides.
TEST (GlobalParamsTest, InstanceNumbersAreWrittenAsStored)
{
    const auto& table = defined_once();
    for (const char* id : { "z01_ADSR_01_A", "z01_ADSR_02_adsr_amt", "cfo1_RATE", "cfo3_RATE", "cfo3_BIPOLAR",
                            "osc1_p0", "osc1_active", "osc1_chain_mix", "osc1_oct", "z05_iris1_coarse",
                            "z08_iris1_i2_mode" })
        EXPECT_TRUE (table.contains (id)) << id;

    // Near misses that must stay unknown: a number without its padding, one past the last
    // instance, padding where none belongs, a second oscillator, and the raw pattern with its "$"
    // left in.
    for (const char* id : { "z01_ADSR_1_A", "z01_ADSR_03_A", "cfo01_RATE", "cfo4_RATE", "osc2_p0", "osc$_p0" })
        EXPECT_FALSE (table.contains (id)) << id;

    // The section is numbered as well, and parameters that share an id prefix can differ in it:
    // osc1_p0 belongs to IRIS1 but osc1_oct to OSC1.
    EXPECT_EQ (table.get ("osc1_p0").section, "IRIS1");
    EXPECT_EQ (table.get ("osc1_oct").section, "OSC1");
    EXPECT_EQ (table.get ("z05_iris1_coarse").name, "IRIS1 Coarse");
    EXPECT_EQ (table.get ("cfo2_BPM").name, "LFO 2 BPM");
    EXPECT_EQ (table.get ("z01_ADSR_02_S").name, "Adsr 02 Sustain");
}

// Pins the order of the host layout, which is sorted by id and so differs from the registration
// order checked earlier.
TEST (GlobalParamsTest, HostLayoutListsTheIdsInCodePointOrder)
{
    std::vector<std::string> expected;
    for (const auto& e : expanded_rows())
        expected.push_back (e.id);
    // std::string compares by character code, without regard to language or case folding, which is
    // the order expected of the layout. A sort that ignores case would give another result.
    std::sort (expected.begin(), expected.end());

    std::vector<std::string> ids;
    for (const auto& entry : host_param_entries (defined_once()))
        ids.push_back (entry.id.toStdString());

    EXPECT_EQ (ids, expected);
    // Stops here on a wrong count, so that front() and back() are never called on an empty list.
    ASSERT_EQ (ids.size(), 79u);
    EXPECT_EQ (ids.front(), "cfo1_BIPOLAR");
    EXPECT_EQ (ids.back(), "z08_iris1_i2_mode");
    // Digits sort before "_", upper case before lower case.
    EXPECT_LT (std::find (ids.begin(), ids.end(), "osc1_smooth"), std::find (ids.begin(), ids.end(), "osc_mix"));
    // "B" has code 66 and "a" has 97, so osc1_pB comes first although a dictionary would put "pan"
    // before "pB". In the line above, "1" with 49 comes before "_" with 95.
    EXPECT_LT (std::find (ids.begin(), ids.end(), "osc1_pB"), std::find (ids.begin(), ids.end(), "osc1_pan"));
}

// Requires the definition to be repeatable: a second run on a filled table may neither add entries
// nor alter the ones present. It checks this on a local table first and then on the process-wide
// one.
TEST (GlobalParamsTest, RunningAgainChangesNothing)
{
    ParamSpecTable table;
    define_global_params (table);
    const auto first = table.all_specs();

    define_global_params (table);
    // An unchanged size rules out duplicates, and the loop below rules out changed contents;
    // neither check would be enough alone.
    EXPECT_EQ (table.size(), 79);
    for (const auto& spec : first)
        EXPECT_EQ (table.get (spec.id), spec);

    // The process-wide table, as every processor fills it.
    define_global_params();
    // Taken after the first run and compared with itself after the second, not with 79, so the
    // check does not depend on what else the process has put into the shared table.
    const int count = param_spec_table().size();
    define_global_params();
    EXPECT_EQ (param_spec_table().size(), count);
    // Ties the two forms of the call together: looked up globally, each parameter must equal the
    // one that the local table received.
    for (const auto& spec : first)
        EXPECT_EQ (get_param_spec (spec.id), spec) << spec.id;
}

// Lets two threads fill the same table at once and expects the result of a single run, with
// nothing lost, doubled or half written.
TEST (GlobalParamsTest, TwoProcessorsDefiningAtOnceGiveOneTable)
{
    // Filled here, before any thread starts, so the comparison data does not come from the
    // concurrent runs.
    const auto& reference = defined_once();

    // Each round is another chance for the two threads to overlap differently. The table must
    // start empty each time, and a latch can be used only once, so both are created anew inside
    // the loop.
    for (int round = 0; round < 20; ++round)
    {
        ParamSpecTable table;
        std::latch start (2);
        // Each thread waits until both have arrived, so that one does not finish before the other
        // has even started. The captures are references, so both threads work on the same latch
        // and table although each gets its own copy of the lambda.
        auto define = [&] { start.arrive_and_wait(); define_global_params (table); };

        std::thread a (define), b (define);
        // Both threads must have ended before the table is read below and before it and the latch
        // go out of scope at the end of the round.
        a.join();
        b.join();

        // Fatal checks end the test at the first bad round instead of repeating the same failure
        // in the rounds that follow.
        ASSERT_EQ (table.size(), 79);
        for (const auto& spec : reference.all_specs())
            ASSERT_EQ (table.get (spec.id), spec) << spec.id;
    }
}

} // namespace
} // namespace vlmk
