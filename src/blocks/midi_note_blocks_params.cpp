// Parameter tables of the MIDI strip's note blocks.
#include "blocks/midi_note_blocks.h"

namespace vlmk {

namespace {

// Builds the parameter tables of the chord, scale and transpose blocks, with one helper for the
// symmetric whole-number sliders. The blocks read their parameters by index, so the order of
// entries here is part of their behaviour.
ParamDef semitones (const juce::String& id, const char* short_name, const juce::String& name, float range,
                    const char* help)
{
    auto def = ParamDef (id, short_name, name).with_range (-range, range).with_bipolar_flag().with_decimals (0);
    def.help = help;
    return def;
}

} // namespace

juce::Array<ParamDef> MidiChordBlock::make_param_defs()
{
    juce::Array<ParamDef> defs;
    // The ids count from 1 but the indices from 0: T1 is parameter 0 and fills interval 0.
    for (int k = 1; k <= 6; ++k)
        defs.add (semitones ("T" + juce::String (k), "TRANS", "T" + juce::String (k), 24.0f, "Transposition in semi-tones."));
    return defs;
}

juce::Array<ParamDef> MidiScaleBlock::make_param_defs()
{
    // Must start at C and rise by semitones, since entry k becomes bit k of the scale mask.
    static const char* const names[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };
    juce::Array<ParamDef> defs;
    for (int k = 0; k < 12; ++k)
        defs.add (ParamDef ("P" + juce::String (k), names[k], names[k])
                      .with_default01 (1.0f)
                      .with_help (juce::String ("Choose whether note ") + names[k] + " should be included in the scale."));
    return defs;
}

juce::Array<ParamDef> MidiTransposeBlock::make_param_defs()
{
    // Same order as enum Param; at both maxima the shift is 24 + 12 * 3 = 60 semitones.
    return {
        semitones ("Trans", "TRANS", "Trans", 24.0f, "Transpose the incoming midi notes by semitones."),
        semitones ("Oct", "OCT", "Oct", 3.0f, "Transpose the incoming midi notes by octaves."),
    };
}

} // namespace vlmk
