/*
 * Turns the host's play head into one complete local position and a set of atomics for other
 * threads. Each update starts from fixed defaults and overwrites only what the host supplies, so a
 * field the host leaves out falls back to its default, not to the previous block's value.
 * Play-state edges come from comparing with the state kept by the last update that got a position.
 */
#include "params/playhead.h"

#include <cmath>

namespace vlmk {

Playhead::Playhead (juce::AudioProcessor* owner)
    : processor (owner), position (default_position())
{
}

juce::AudioPlayHead::CurrentPositionInfo Playhead::default_position()
{
    juce::AudioPlayHead::CurrentPositionInfo info;
    info.bpm = 120.0;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.timeInSamples = 0;
    info.timeInSeconds = 0.0;
    info.editOriginTime = 0.0;
    info.ppqPosition = 0.0;
    info.ppqPositionOfLastBarStart = 0.0;
    info.frameRate = juce::AudioPlayHead::FrameRate().withBaseRate (24).withPullDown();
    info.isPlaying = false;
    info.isRecording = false;
    info.ppqLoopStart = 0.0;
    info.ppqLoopEnd = 0.0;
    info.isLooping = false;
    return info;
}

void Playhead::update()
{
    // A null owner is treated like an owner without a play head: both take the branch for no
    // position.
    auto* host = processor != nullptr ? processor->getPlayHead() : nullptr;
    const auto host_position = host != nullptr ? host->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();

    // The early return leaves position, tempo, playing and was_playing as they were. If the host
    // played before the gap and is stopped after it, the first update that gets a position again
    // raises stopped.
    if (! host_position.hasValue())
    {
        // No edge can be seen without a position, so no event outlives its update.
        valid.store (false);
        started.store (false);
        stopped.store (false);
        return;
    }

    auto local = default_position();

    if (auto sig = host_position->getTimeSignature())
    {
        local.timeSigNumerator = sig->numerator;
        local.timeSigDenominator = sig->denominator;
    }
    if (auto loop = host_position->getLoopPoints())
    {
        local.ppqLoopStart = loop->ppqStart;
        local.ppqLoopEnd = loop->ppqEnd;
    }
    if (auto rate = host_position->getFrameRate())
        local.frameRate = *rate;
    if (auto seconds = host_position->getTimeInSeconds())
        local.timeInSeconds = *seconds;
    if (auto bar_start = host_position->getPpqPositionOfLastBarStart())
        local.ppqPositionOfLastBarStart = *bar_start;
    if (auto ppq = host_position->getPpqPosition())
        local.ppqPosition = *ppq;
    if (auto origin = host_position->getEditOriginTime())
        local.editOriginTime = *origin;
    if (auto host_bpm = host_position->getBpm())
    {
        // Some hosts send 0 or garbage while loading; keep the last sane tempo.
        if (std::isfinite (*host_bpm) && *host_bpm > 0.0)
            last_good_bpm = *host_bpm;
        // Tempos sent as 90, 0, 100 give 90, 90, 100. A host that sends no tempo at all skips this
        // block and gets the default 120.
        local.bpm = last_good_bpm;
    }
    if (auto samples = host_position->getTimeInSamples())
        local.timeInSamples = *samples;

    local.isPlaying = host_position->getIsPlaying();
    local.isRecording = host_position->getIsRecording();
    local.isLooping = host_position->getIsLooping();

    position = local;
    valid.store (true);

    // Each atomic is published on its own, so another thread may read a new bpm beside an older
    // ppq_position.
    bpm.store (local.bpm);
    playing.store (local.isPlaying);
    ppq_position.store (local.ppqPosition);
    time_in_samples.store (static_cast<double> (local.timeInSamples));
    ppq_of_last_bar_start.store (local.ppqPositionOfLastBarStart);

    // The play state is sampled on every update, so a stop followed by a start
    // in the next block (or the reverse) reports both edges.
    const bool previous = was_playing.load();
    const bool current = local.isPlaying;
    // Play states off, on, on, off over four updates raise started on the second and stopped on
    // the fourth.
    started.store (! previous && current);
    stopped.store (previous && ! current);
    was_playing.store (current);
}

} // namespace vlmk
