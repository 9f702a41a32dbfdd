// The resonator's parameter table and module properties.
#include "blocks/reso_block.h"

namespace vlmk {

// The order must match the Param enum, since the audio code looks the values up by index.
juce::Array<ParamDef> ResoBlock::make_param_defs()
{
    // The normalised default 1.0 is the top of the range.
    auto reso_def = ParamDef ("Reso", "RESO", "Reso").with_centre (0.2f).with_default01 (1.0f)
                        .with_help ("The amount of resonance.");
    // The default 0.5 sits on the centre 0, so a new block adds no spread.
    auto inharm_def = ParamDef ("Inharm", "INHARM", "Inharm").with_range (-3.0f, 3.0f).with_centre (0.0f)
                          .with_default01 (0.5f).with_bipolar_flag().with_help ("You can add inharmonics, as if the resonator has metal parts.");
    auto track_def = ParamDef ("Track", "TRACK", "Track").bipolar()
                         .with_help ("This changes the pitch of the resonator with the note you are playing.");
    // Zero decimals fit bank_pitch, which rounds to whole semitones.
    auto pitch_def = ParamDef ("Pitch", "PITCH", "Pitch").with_range (-24.0f, 24.0f).with_centre (0.0f)
                         .with_default01 (0.5f).with_bipolar_flag().with_decimals (0).with_help ("Retune the resonator.");
    auto amt_def = ParamDef ("Amt", "AMT", "Amt").with_centre (0.5f).with_default01 (0.5f)
                       .with_help ("The amount of the resonator.");
    return { reso_def, inharm_def, track_def, pitch_def, amt_def };
}

juce::NamedValueSet ResoBlock::make_module_prop_defs()
{
    juce::NamedValueSet props;
    // Void means that no fingerprint is stored, so reload_banks ends up with the default bank.
    props.set ("coeffs_L", juce::var());
    props.set ("coeffs_R", juce::var());
    return props;
}

} // namespace vlmk
