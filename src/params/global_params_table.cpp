// The rows of the global parameters. Ids, labels and help texts are stored
// and shown as they are; do not edit them.

#include "params/global_params.h"

namespace vlmk {

namespace {

GlobalParamRow once (const ParamDef& def)                      { return { def, 0, 0 }; }
GlobalParamRow instances (int count, int width, const ParamDef& def) { return { def, count, width }; }

} // namespace

juce::Array<GlobalParamRow> voice_param_rows()
{
    return {
        once (ParamDef ("mono_mode", "MONO", "Mono Mode")
                  .with_section ("PRESET").with_range (0.0f, 1.0f)
                  .with_help ("If active it behaves like a monophonic synth.")),
        once (ParamDef ("porta_mode", "GLISS", "Glissando")
                  .with_section ("PRESET").with_range (0.0f, 1.0f)
                  .with_help ("If active the pitch moves continuously between notes that are played legato.")),
        once (ParamDef ("legato_time", "TIME", "Legato Time")
                  .with_section ("PRESET").with_range (0.0f, 10.0f).with_centre (0.2f).with_default01 (0.5f)
                  .with_help ("The time it takes for the pitch to move between two notes.")),
    };
}

juce::Array<GlobalParamRow> osc_and_filter_param_rows()
{
    return {
        once (ParamDef ("fil_chain_mix", "WET", "Filter Chain Wet")
                  .with_section ("FIL").with_range (0.0f, 1.0f).with_default01 (1.0f)
                  .with_help ("The dry/wet of the entire filter-section.")),
        once (ParamDef ("z03_03_fil_gain", "GAIN", "Filter Gain")
                  .with_section ("FIL").with_range (-3.0f, 3.0f).with_bipolar_flag()
                  .with_help ("You can adjust the gain of the entire filter-section.")),
        instances (1, 0, ParamDef ("osc$_active", "ACTIVE", "OSC$ active")
                  .with_section ("IRIS$").with_choices ({ "OFF", "ON" }, 1)
                  .with_help ("You can switch the IRIS on and off.")),
        instances (1, 0, ParamDef ("osc$_chain_mix", "WET", "OSC$ Chain Wet")
                  .with_section ("OSC$").with_range (0.0f, 1.0f).with_default01 (1.0f)
                  .with_help ("The dry/wet of the entire OSC chain.")),
        instances (1, 0, ParamDef ("osc$_oct", "OCT", "OSC$ Oct")
                  .with_section ("OSC$").with_range (-2.0f, 2.0f).with_decimals (0).with_bipolar_flag()
                  .with_help ("Transposition in octaves.")),
        instances (1, 0, ParamDef ("osc$_p0", "SAW", "OSC$ Saw")
                  .with_section ("IRIS$").with_range (0.0f, 1.0f)
                  .with_help ("This transformer makes the timbre more saw-like.")),
        instances (1, 0, ParamDef ("osc$_p1", "SQ", "OSC$ Square")
                  .with_section ("IRIS$").with_range (0.0f, 1.0f).with_centre (0.3f)
                  .with_help ("This transformer tries to make the timbre more square like.")),
        instances (1, 0, ParamDef ("osc$_p2", "ANIM", "OSC$ Anim")
                  .with_section ("IRIS$").with_range (0.0f, 1.0f).with_centre (0.1f)
                  .with_help ("This transformer animates the signal.")),
        instances (1, 0, ParamDef ("osc$_p3", "DIRT", "OSC$ Dirt")
                  .with_section ("IRIS$").with_range (0.0f, 1.0f)
                  .with_help ("This transformer adds digital dirt and noise.")),
        instances (1, 0, ParamDef ("osc$_p4", "FM AMT", "OSC$ FM Amt")
                  .with_section ("IRIS$").with_range (0.0f, 1.0f).with_centre (0.1f)
                  .with_help ("This transformer applies frequency modulation to the IRIS.")),
        instances (1, 0, ParamDef ("osc$_p5", "BRIGHT", "OSC$ FM Ratio")
                  .with_section ("IRIS$").with_range (-4.0f, 4.0f).with_bipolar_flag()
                  .with_help ("This transformer changes the harmonic ratio of the frequency modulation.")),
        instances (1, 0, ParamDef ("osc$_p6", "INHARM", "OSC$ Inharm")
                  .with_section ("IRIS$").with_range (-0.3f, 1.0f).with_centre (0.0f).with_bipolar_flag()
                  .with_help ("This transformer adds inharmonics.")),
        instances (1, 0, ParamDef ("osc$_p7", "SYNC", "OSC$ Sync")
                  .with_section ("IRIS$").with_range (0.0f, 1.0f).with_centre (0.2f)
                  .with_help ("This transformer modifies the timbre similar to classical oscillator sync.")),
        instances (1, 0, ParamDef ("osc$_p8", "STRING", "OSC$ String")
                  .with_section ("IRIS$").with_range (0.0f, 1.0f).with_centre (0.05f)
                  .with_help ("This transformer modifies the timbre by mangling the phase and produces a string like timbre.")),
        instances (1, 0, ParamDef ("osc$_pos", "POS", "OSC$ Pos")
                  .with_section ("IRIS$").bipolar().with_mod_scale (0.5f)
                  .with_help ("The position of playback on the IRIS.")),
        instances (1, 0, ParamDef ("osc$_pA", "PURE", "OSC$ Pure")
                  .with_section ("IRIS$").with_range (0.0f, 1.0f)
                  .with_help ("This transformer purifies the signal like in a wind instrument towards a sine wave.")),
        instances (1, 0, ParamDef ("osc$_pB", "SPREAD", "OSC$ Spread")
                  .with_section ("IRIS$").with_range (0.0f, 1.0f).with_default01 (1.0f)
                  .with_help ("This transformer widens the stereo image.")),
        instances (1, 0, ParamDef ("osc$_brass", "BRASS", "OSC$ Brass")
                  .with_section ("IRIS$").with_range (0.0f, 0.7f)
                  .with_help ("This transformer modifies the timbre like in a brass instrument.")),
        instances (1, 0, ParamDef ("osc$_wtf", "WTF", "OSC$ WTF")
                  .with_section ("IRIS$").with_range (0.125f, 0.875f).with_bipolar_flag()
                  .with_help ("This allows to suppress timbral / temporal layers in the IRIS.")),
        instances (1, 0, ParamDef ("osc$_gain", "GAIN", "OSC$ Gain")
                  .with_section ("IRIS$").gain_db().with_default01 (0.7f)
                  .with_help ("The gain of the IRIS.")),
        instances (1, 0, ParamDef ("osc$_pan", "PAN", "OSC$ Pan")
                  .with_section ("IRIS$").bipolar()
                  .with_help ("The panning between left and right of the IRIS.")),
        instances (1, 0, ParamDef ("osc$_smooth", "SMOOTH", "OSC$ Smooth")
                  .with_section ("IRIS$").with_range (0.0f, 1.0f)
                  .with_help ("This transformer smoothes the temporal layers of the IRIS.")),
        instances (1, 0, ParamDef ("z05_iris$_coarse", "COARSE", "IRIS$ Coarse")
                  .with_section ("PRESET").with_range (-6.0f, 6.0f).with_unit ("ST").with_bipolar_flag()
                  .with_help ("Coarse tuning for the IRIS (+-6 semitones) - w/o impacting the OSC section.")),
        instances (1, 0, ParamDef ("z05_iris$_fine", "FINE", "IRIS$ Fine")
                  .with_section ("PRESET").with_range (-100.0f, 100.0f).with_unit ("C").with_bipolar_flag()
                  .with_help ("Fine tuning for the IRIS (+-100 cents) - w/o impacting the OSC section.")),
        instances (1, 0, ParamDef ("z07_iris$_oct", "OCT", "IRIS$ Oct")
                  .with_section ("PRESET").with_range (-2.0f, 2.0f).with_unit ("OCT").with_bipolar_flag()
                  .with_help ("Octave tuning for the IRIS (+-2 octs) - w/o impacting the OSC section.")),
        instances (1, 0, ParamDef ("z08_iris$_i2_mode", "MODE", "IRIS$ Mode")
                  .with_section ("IRIS$").with_choices ({ "WAVE", "SOFT", "GRAIN", "FLAT" }, 0)),
    };
}

juce::Array<GlobalParamRow> fx_param_rows()
{
    return {
        once (ParamDef ("fx1_wet", "SEND", "FX 1 send")
                  .with_section ("FX1").with_range (0.0f, 1.0f).with_default01 (1.0f)
                  .with_help ("The amount of signal thats been sent to FX 1. Can be modulated - per voice.")),
        once (ParamDef ("fx1_mix", "WET", "FX 1 wet")
                  .with_section ("FX1").with_range (0.0f, 1.0f).with_default01 (1.0f)
                  .with_help ("The dry/wet for the output of the FX 1 chain.")),
    };
}

juce::Array<GlobalParamRow> output_param_rows()
{
    return {
        once (ParamDef ("master_gain", "OUT", "Out Gain")
                  .with_section ("PRESET").with_range (-80.0f, 48.0f).with_centre (6.0f).with_default01 (0.5f)
                  .with_decimals (1)
                  .with_help ("The master gain.")),
        once (ParamDef ("minus_6db", "-6dB", "Minus 6dB")
                  .with_section ("PRESET").with_range (0.0f, 1.0f)
                  .with_help ("If active the output is reduced by 6 dB.")),
        once (ParamDef ("limiter_on", "ON", "Limiter On")
                  .with_section ("PRESET").with_range (0.0f, 1.0f)
                  .with_help ("This enables an analog, coloring limiter. You can also use this to drive the output hot.")),
        once (ParamDef ("osc_mix", "FADE", "Osc Fade")
                  .with_section ("IRIS2").bipolar()
                  .with_help ("This sets the relation between IRIS / OSC 1 and IRIS / OSC 2.")),
        once (ParamDef ("osc_mix_mode", "MIX", "Osc Mix Mode")
                  .with_section ("IRIS2").with_choices ({ "FADE", "RING" }, 0)
                  .with_help ("The combination mode for the two IRIS.")),
    };
}

juce::Array<GlobalParamRow> main_adsr_param_rows()
{
    return {
        once (ParamDef ("z00_main_adsr_A", "A", "Main Adsr Attack")
                  .with_section ("MOD").with_range (0.0f, 10.0f).with_centre (2.0f).with_default01 (0.4f)
                  .with_help ("The ATTACK time of the envelope.")),
        once (ParamDef ("z00_main_adsr_D", "D", "Main Adsr Decay")
                  .with_section ("MOD").with_range (0.001f, 10.0f).with_centre (3.0f).with_default01 (0.4f)
                  .with_help ("The DECAY time of the envelope.")),
        once (ParamDef ("z00_main_adsr_S", "S", "Main Adsr Sustain")
                  .with_section ("MOD").with_range (0.0f, 1.0f).with_centre (0.2f).with_default01 (0.5f)
                  .with_help ("The SUSTAIN level of the envelope.")),
        once (ParamDef ("z00_main_adsr_R", "R", "Main Adsr Release")
                  .with_section ("MOD").with_range (0.01f, 20.0f).with_centre (2.0f).with_default01 (0.4f)
                  .with_help ("The RELEASE time of the envelope.")),
        once (ParamDef ("z00_main_adsr_ratio_a", "SLEW A", "Main Adsr Slope A")
                  .with_section ("MOD").with_range (0.0001f, 100.0f).with_centre (1.0f).with_default01 (0.4f)
                  .with_help ("The slope of the attack curve.")),
        once (ParamDef ("z00_main_adsr_ratio_dr", "SLEW D", "Main Adsr Slope DR")
                  .with_section ("MOD").with_range (0.0001f, 100.0f).with_centre (1.0f).with_default01 (1.0f)
                  .with_help ("The slope of the decay and release curve.")),
        once (ParamDef ("z00_main_adsr_amt", "AMT", "Main Adsr AMT")
                  .with_section ("MOD").with_range (0.0f, 1.0f).with_default01 (1.0f)
                  .with_help ("The AMOUNT of the envelope signal.")),
    };
}

juce::Array<GlobalParamRow> adsr_param_rows()
{
    return {
        instances (2, 2, ParamDef ("z01_ADSR_$_A", "A", "Adsr $ Attack")
                  .with_section ("MOD").with_range (0.0f, 10.0f).with_centre (2.0f).with_default01 (0.4f)
                  .with_help ("The ATTACK time of the envelope.")),
        instances (2, 2, ParamDef ("z01_ADSR_$_D", "D", "Adsr $ Decay")
                  .with_section ("MOD").with_range (0.001f, 10.0f).with_centre (3.0f).with_default01 (0.4f)
                  .with_help ("The DECAY time of the envelope.")),
        instances (2, 2, ParamDef ("z01_ADSR_$_S", "S", "Adsr $ Sustain")
                  .with_section ("MOD").with_range (0.0f, 1.0f).with_default01 (0.5f)
                  .with_help ("The SUSTAIN level of the envelope.")),
        instances (2, 2, ParamDef ("z01_ADSR_$_R", "R", "Adsr $ Release")
                  .with_section ("MOD").with_range (0.01f, 20.0f).with_centre (2.0f).with_default01 (0.4f)
                  .with_help ("The RELEASE time of the envelope.")),
        instances (2, 2, ParamDef ("z01_ADSR_$_ratio_a", "SLEW A", "Adsr $ Slope A")
                  .with_section ("MOD").with_range (0.0001f, 100.0f).with_centre (1.0f).with_default01 (0.4f)
                  .with_help ("The slope of the attack curve.")),
        instances (2, 2, ParamDef ("z01_ADSR_$_ratio_dr", "SLEW D", "Adsr $ Slope DR")
                  .with_section ("MOD").with_range (0.0001f, 100.0f).with_centre (1.0f).with_default01 (1.0f)
                  .with_help ("The slope of the decay and release curve.")),
        instances (2, 2, ParamDef ("z01_ADSR_$_adsr_amt", "AMT", "Adsr $ AMT")
                  .with_section ("MOD").with_range (0.0f, 1.0f).with_default01 (1.0f)
                  .with_help ("The AMOUNT of the envelope signal.")),
    };
}

juce::Array<GlobalParamRow> lfo_param_rows()
{
    return {
        instances (3, 0, ParamDef ("cfo$_BPM", "BPM", "LFO $ BPM")
                  .with_section ("MOD").with_range (20.0f, 400.0f).with_default01 (0.263158f)
                  .with_help ("The tempo of the LFO.")),
        instances (3, 0, ParamDef ("cfo$_RATE", "RATE", "LFO $ Rate")
                  .with_section ("MOD").with_range (0.015625f, 48.0f).with_bipolar_flag()
                  .with_centre (1.0f).with_default01 (0.5f)
                  .with_help ("The rate of the LFO. Right-click to set it to an exact division.")),
        instances (3, 0, ParamDef ("cfo$_SYNC", "SYNC", "LFO $ Sync")
                  .with_section ("MOD").with_range (0.0f, 1.0f)
                  .with_help ("If active the LFO tempo is synced to the host.")),
        instances (3, 0, ParamDef ("cfo$_POLY", "POLY", "LFO $ Poly")
                  .with_section ("MOD").with_range (0.0f, 1.0f)
                  .with_help ("If active each note played has its own independent LFO. Otherwise there is one shared LFO for all voices.")),
        instances (3, 0, ParamDef ("cfo$_RETRIG", "TRIG", "LFO $ Retrig")
                  .with_section ("MOD").with_range (0.0f, 1.0f).with_default01 (1.0f)
                  .with_help ("If active the LFO restarts when a new note is played.")),
        instances (3, 0, ParamDef ("cfo$_LOOPS", "LOOP", "LFO $ Loop")
                  .with_section ("MOD").with_range (0.0f, 1.0f).with_default01 (1.0f)
                  .with_help ("If active the LFO loops.")),
        instances (3, 0, ParamDef ("cfo$_BIPOLAR", "BIP", "LFO $ Bipolar")
                  .with_section ("MOD").with_range (0.0f, 1.0f).with_default01 (1.0f)
                  .with_help ("If active the LFO generates bi-polar signal.")),
    };
}

juce::Array<GlobalParamRow> poly_param_rows()
{
    return {
        once (ParamDef ("z04_Poly", "POLY", "Poly")
                  .with_section ("PRESET")
                  .with_choices ({ "POLY 4", "POLY 8", "POLY 12", "POLY 16", "POLY 24" }, 4)
                  .with_help ("This allows to limit the polyphony.")),
    };
}

} // namespace vlmk
