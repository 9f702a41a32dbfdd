#pragma once
// The synthesiser as far as the modulation sources see it: its voices in
// voice-index order, the playing count and mono state, the sample rate, the
// per-channel pitch bend and the pressure/controller-74 tables.
//
// Declared beside the sources it serves, so that they need nothing above
// them; whoever builds the synthesiser fills it.

#include "modulation/cc74_tracker.h"
#include "params/voice.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

namespace vlmk {

class ModSourceHost;
class ModSrcProvider;
class ParamRegistry;

class Synth
{
public:
    static constexpr int default_voice_count = 24;
    static constexpr int num_channel_slots = 17;   // MIDI channels 1..16, slot 0 unused

    Synth() = default;
    virtual ~Synth() = default;

    int get_num_voices() const noexcept { return voices.size(); }
    // The voice with that index; null outside the list.
    Voice* get_voice (int voice_index) const noexcept
    {
        return juce::isPositiveAndBelow (voice_index, voices.size()) ? voices.getUnchecked (voice_index) : nullptr;
    }

    // The voices in voice-index order; voices[i]->get_index() == i.
    juce::Array<Voice*> voices;
    std::atomic<int> playing_voices { 0 };
    std::atomic<bool> mono { false };
    // Mono mode: the voice that began the phrase and the voice that holds the
    // current note; -1 when none.
    std::atomic<int> phrase_voice { -1 };
    std::atomic<int> mono_voice { -1 };
    // -1 until known. Written when the engine is prepared, which may be on
    // another thread than the one building sources: readers load it once.
    std::atomic<double> sample_rate { -1.0 };
    std::shared_ptr<ModSrcProvider> provider;
    std::shared_ptr<ParamRegistry> param_registry;
    // The model the synthesiser belongs to, as its sources see it.
    ModSourceHost* model = nullptr;
    // Pitch-bend position of each MIDI channel, -1..1.
    std::array<std::atomic<float>, num_channel_slots> pitch_bend {};
    // Last pressure and controller 74 value of each MIDI channel.
    Cc74Tracker channel_tables;

private:
    Synth (const Synth&) = delete;
    Synth& operator= (const Synth&) = delete;
};

} // namespace vlmk
