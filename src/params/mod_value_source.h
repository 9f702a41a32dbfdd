#pragma once
// ModValueSource: what a parameter's modulation reads from one source: its
// value for a voice, its value without a voice and the value the editor shows.
//
// Every modulation source (IModSrc, modulation/mod_src.h) is one. The summed
// offsets of a parameter (ModValueOffsetComputer, params/param_modulation.h)
// add these values, each times its route's depth. The reads run on the audio
// thread for the sums and on the message thread for the editor, so they only
// read: no lock, no allocation, no change to the source.

namespace vlmk {

class Voice;

class ModValueSource
{
public:
    virtual ~ModValueSource() = default;

    virtual float get_value (Voice* voice) = 0;
    // The values for several voices at once: out[i] is get_value (voices[i]).
    // A refresh across voices calls it once per source.
    virtual void get_values (Voice* const* voices, int count, float* out)
    {
        for (int i = 0; i < count; ++i)
            out[i] = get_value (voices[i]);
    }
    virtual float get_mono_value() = 0;
    virtual float get_display_value() = 0;
};

} // namespace vlmk
