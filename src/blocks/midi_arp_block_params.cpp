// Parameter table of the arpeggiator block, in table order (the switches
// Sync and Retrig are moved behind the others by the registration).
#include "blocks/midi_arp_block.h"

namespace vlmk {

// Builds the table that gives each arpeggiator control its range, default, choices and help text.
// Every entry is built first and placed in the returned list at the end, so the order of that
// list, not of the definitions, fixes the parameter indices.
juce::Array<ParamDef> MidiArpBlock::make_param_defs()
{
    auto rate_def = ParamDef ("Rate", "RATE", "Rate").with_range (0.015625f, 48.0f).with_centre (4.0f)
                        .with_bipolar_flag().with_help ("The rate of the arpeggio notes.");
    // The default is a fraction of the range: 20 + 0.263158 * 380 gives 120 BPM.
    auto bpm_def = ParamDef ("Bpm", "BPM", "BPM").with_range (20.0f, 400.0f).with_default01 (0.263158f)
                       .with_help ("The tempo of the arpeggio.");
    auto sync_def = ParamDef ("Sync", "SYNC", "Sync").with_choices ({ "OFF", "ON" }, 0)
                        .with_help ("If active the tempo is synced with the host tempo.");
    auto pattern_def = ParamDef ("Pattern", "PAT", "Pattern").with_range (0.0f, 7.0f)
                           .with_help ("Choose the pattern of the arpeggio.");
    auto oct_def = ParamDef ("Oct", "OCT", "Octave").with_range (0.0f, 4.0f).with_default01 (0.3f).with_decimals (0)
                       .with_help ("Choose how many octaves can be used by the arpeggio.");
    auto gate_def = ParamDef ("Gate", "GATE", "Gate").with_range (0.01f, 4.0f).with_centre (0.95f).with_default01 (0.5f)
                        .with_help ("The length of the generated notes.");
    auto steps_def = ParamDef ("Steps", "RESTART", "Restart").with_range (3.0f, 32.0f).with_centre (16.0f)
                         .with_decimals (0).with_help ("The amount of steps of the arpeggio pattern.");
    // The choices stand in the order of enum Retrig, 0 to 3, so default 1 is NOTE-ON.
    auto retrig_def = ParamDef ("Retrig", "RETRIG", "Retrig").with_choices ({ "FREE", "NOTE-ON", "LEGATO", "TRANSPORT" }, 1)
                          .with_help ("The re-trigger mode for the arpeggio.");
    // With Sync and Retrig moved away, the rest must run Rate, Bpm, Pattern, Oct, Gate, Steps, the
    // order enum Param numbers 0 to 5.
    return { rate_def, bpm_def, sync_def, pattern_def, oct_def, gate_def, steps_def, retrig_def };
}

} // namespace vlmk
