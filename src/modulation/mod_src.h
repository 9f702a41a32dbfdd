#pragma once
// IModSrc: a modulation source, as the summed modulation offsets read it.
//
// A source has a value per voice, a value without a voice and a display
// value. The offsets of a parameter sum these over its routes, each times the
// route's depth. Sources are read on the audio thread: the value operations
// neither lock nor allocate.

namespace vlmk {

class Voice;

class IModSrc
{
public:
    IModSrc() = default;
    virtual ~IModSrc() = default;

    // The source's value for the voice.
    virtual float get_value (Voice* voice) = 0;
    // The source's value without a voice.
    virtual float get_mono_value() = 0;
    // The value the editor shows; the voice-less value unless a source says otherwise.
    virtual float get_display_value() { return get_mono_value(); }

private:
    IModSrc (const IModSrc&) = delete;
    IModSrc& operator= (const IModSrc&) = delete;
};

} // namespace vlmk
