#pragma once
// A play head whose position a test sets directly.
#include <juce_audio_basics/juce_audio_basics.h>

namespace vlmk::test {

class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! available)
            return {};
        return info;
    }

    PositionInfo info;
    bool available = true;

    void set_tempo (double bpm) { info.setBpm (bpm); }
    void set_playing (bool playing) { info.setIsPlaying (playing); }
    void set_ppq (double ppq) { info.setPpqPosition (ppq); }
};

} // namespace vlmk::test
