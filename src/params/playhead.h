#pragma once
// The instance's copy of the host's transport and tempo.
//
// The processor calls `update` once at the start of every audio callback. It
// copies the host position, publishes tempo, play state and positions as
// atomics that any thread may read, and derives two one-update events:
// `started` (stopped -> playing) and `stopped` (playing -> stopped).
//
//     auto playhead = std::make_shared<Playhead> (processor);
//     playhead->update();                       // audio thread
//     double bpm = playhead->bpm.load();        // any thread

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vlmk {

class Playhead
{
public:
    explicit Playhead (juce::AudioProcessor* owner);

    // Audio thread only: reads the owner's host play head.
    void update();

    // The last position read from the host; audio thread only.
    const juce::AudioPlayHead::CurrentPositionInfo& get_position() const noexcept { return position; }

    // The position every update starts from: 120 bpm, 4/4, zero positions,
    // 23.976 fps, stopped.
    static juce::AudioPlayHead::CurrentPositionInfo default_position();

    // Published values (relaxed reads from any thread).
    std::atomic<bool> valid { false };
    std::atomic<bool> playing { false };
    std::atomic<double> bpm { 120.0 };
    std::atomic<double> ppq_position { 0.0 };
    std::atomic<double> time_in_samples { 0.0 };
    std::atomic<double> ppq_of_last_bar_start { 0.0 };
    std::atomic<bool> started { false };
    std::atomic<bool> stopped { false };

private:
    juce::AudioProcessor* processor;
    juce::AudioPlayHead::CurrentPositionInfo position;
    std::atomic<bool> was_playing { false };
    double last_good_bpm = 120.0;

    JUCE_DECLARE_NON_COPYABLE (Playhead)
};

} // namespace vlmk
