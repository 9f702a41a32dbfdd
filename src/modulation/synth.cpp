#include "modulation/synth.h"

#include "modulation/mod_src_provider.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vlmk {

Synth::Synth() : juce::MPESynthesiser (note_tracker)
{
    note_tracker.set_listener (this);
    note_tracker.setPressureTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    note_tracker.setTimbreTrackingMode (juce::MPEInstrument::allNotesOnChannel);
}

Synth::Synth (int voice_count_, int block_size_, std::shared_ptr<ModSrcProvider> provider_,
              std::shared_ptr<ParamRegistry> param_registry_)
    : Synth()
{
    provider = std::move (provider_);
    param_registry = std::move (param_registry_);
    voice_count = juce::jmax (1, voice_count_);
    block_size = juce::jlimit (1, default_block_size, block_size_);
    voices.ensureStorageAllocated (voice_count);
}

Synth::~Synth() = default;

//==============================================================================
void Synth::add_voice (Voice* voice)
{
    if (voice == nullptr)
        return;
    // The framework takes the voices lock and reserves its steal list.
    addVoice (voice);
    voice->synth = this;
    voice->set_index (voices.size());
    voices.add (voice);
    pass_voices.assign ((size_t) voices.size(), nullptr);
    prepared.assign ((size_t) voices.size(), 0);
    note_bits.resize (((size_t) voices.size() + 63) / 64, 0);
    voice_added (voice);
}

void Synth::prepare (double rate)
{
    if (rate == sample_rate.load())
        return;
    sample_rate.store (rate);
    // Releases every note of the tracker, then stops every voice without
    // tail. (The framework's own rate change holds the voices lock while it
    // takes the instrument's lock, the reverse of the order in which MIDI
    // reaches the voices; here each lock is taken in the rendering order.
    // Audio is stopped, so the tracker needs no lock here.)
    note_tracker.release_all_notes();
    juce::MPESynthesiserBase::setCurrentPlaybackSampleRate (rate);
    {
        const juce::ScopedLock lock (voicesLock);
        for (auto* voice : voices)
            voice->noteStopped (false);
    }
    prepare_hook (rate);
    if (provider != nullptr)
        provider->set_sample_rate (rate);
    for (auto* voice : voices)
    {
        voice->amp_envelope.sample_rate = rate;
        voice->prepare (rate);
    }
}

void Synth::set_master_tune (float hz)
{
    if (hz == master_tune.load (std::memory_order_relaxed))
        return;
    master_tune.store (hz, std::memory_order_relaxed);
    update_master_tune();
}

std::shared_ptr<PluginParam> Synth::get_param (const juce::String& id) const
{
    return param_registry != nullptr ? param_registry->get_param (id) : nullptr;
}

//==============================================================================
void Synth::render_block (StereoBuffer& output, juce::MidiBuffer& midi, int n)
{
    if (n <= 0)
        return;
    n = juce::jmin (n, block_size, output.get_size());
    // Not prepared yet: silence (the framework cannot render without a rate).
    // Else the stretches cover the n samples, and mix_fx writes each.
    if (! (sample_rate.load (std::memory_order_relaxed) > 0.0))
    {
        output.clear (n);
        return;
    }
    if (track_after_midi_strip)
        channel_tables.scan (midi);
    begin_block (output, midi, n);
    // A view of the two channels; within 32 channels the framework's buffer
    // uses its own preallocated pointer space.
    juce::AudioBuffer<float> view (output.channels, 2, n);
    current_output = &output;
    // Without an event in it the sub-block is one stretch. The framework's
    // loop would render it the same way under its note-state lock, which
    // only guards against a rate change (never made while rendering).
    if (const auto next = midi.findNextSamplePosition (0); next == midi.cend() || (*next).samplePosition >= n)
        renderNextSubBlock (view, 0, n);
    else
        renderNextBlock (view, midi, 0, n);
    current_output = nullptr;
    end_block (output, midi, n);
}

void Synth::render_block (float* left, float* right, juce::MidiBuffer& midi, int n)
{
    n = juce::jmin (n, block_output.get_size());
    if (n <= 0)
        return;
    render_block (block_output, midi, n);
    std::memcpy (left, block_output.left.data, sizeof (float) * (size_t) n);
    std::memcpy (right, block_output.right.data, sizeof (float) * (size_t) n);
}

void Synth::handleMidiEvent (const juce::MidiMessage& message)
{
    if (message.isPitchWheel())
    {
        const int channel = message.getChannel();
        const float bend = juce::jlimit (-1.0f, 1.0f, (float) (message.getPitchWheelValue() - 8192) / 8192.0f);
        if (juce::isPositiveAndBelow (channel, num_channel_slots))
            pitch_bend[(size_t) channel].store (bend, std::memory_order_relaxed);
        if (channel == 1 && provider != nullptr)
            provider->handle_pitch_wheel (bend);
    }
    juce::MPESynthesiser::handleMidiEvent (message);
}

void Synth::handleController (int midi_channel, int controller, int value)
{
    if (provider != nullptr)
        provider->handle_controller (midi_channel, controller, value);
}

void Synth::noteAdded (juce::MPENote note)
{
    juce::MPESynthesiser::noteAdded (note);
    const int total = juce::jmin (voices.size(), (int) note_bits.size() * 64);
    for (int i = 0; i < total; ++i)
        if (voices.getUnchecked (i)->has_note())
            note_bits[(size_t) i / 64] |= std::uint64_t { 1 } << (i % 64);
}

void Synth::turnOffAllVoices (bool allow_tail_off)
{
    juce::MPESynthesiser::turnOffAllVoices (allow_tail_off);
    note_tracker.release_all_notes();
}

void Synth::renderNextSubBlock (juce::AudioBuffer<float>& output, int start_sample, int n)
{
    if (n <= 0 || current_output == nullptr)
        return;
    if (provider != nullptr)
        provider->before_block (n);
    if (param_registry != nullptr)
        param_registry->tick_global_modulation (n);

    StereoBuffer view (*current_output, start_sample);
    clear_buses (n);

    if (needs_steal())
        if (auto* victim = pick_voice_to_steal (nullptr); victim != nullptr
                                                          && victim->amp_envelope.stage != AnalogADSR::stage_idle)
            victim->amp_envelope.force_release();

    // The voices the pass found active render in voice order, as the
    // framework's own loop would (a render ends at most its own voice and
    // starts none), without visiting the idle ones again. No voices lock:
    // the voices are added before audio starts and changed from here on only
    // by this thread (other threads post requests), so the lock would guard
    // nothing and cost a lock and an unlock every sub-block.
    prepare_voices (n);
    for (int i = 0; i < pass_count; ++i)
        if (auto* voice = pass_voices[(size_t) i]; voice->has_note())
            voice->renderNextBlock (output, start_sample, n);
    pass_stamp = 0;
    if (pass_count > 0)
        voices_rendered (pass_voices.data(), pass_count);
    pass_count = 0;

    mix_fx (view, n);
    if (provider != nullptr)
        provider->after_block (n);
}

void Synth::prepare_voices (int n) noexcept
{
    pass_count = 0;
    int count = 0;
    // The voices that may hold a note, in voice order, each marked with the
    // stamp this pass takes if it finds any; one found without a note leaves
    // the set.
    const int total = std::min ({ voices.size(), (int) pass_voices.size(), (int) prepared.size() });
    auto* const* list = voices.begin();
    auto** pass = pass_voices.data();
    const auto stamp = last_stamp + 1;
    for (size_t w = 0; w < note_bits.size(); ++w)
    {
        for (auto bits = note_bits[w]; bits != 0; bits &= bits - 1)
        {
            const int bit = std::countr_zero (bits);
            const int i = (int) w * 64 + bit;
            if (i >= total)
                break;
            auto* voice = list[i];
            if (voice->has_note())
            {
                pass[count++] = voice;
                prepared[(size_t) i] = stamp;
            }
            else
                note_bits[w] &= ~(std::uint64_t { 1 } << bit);
        }
    }
    if (count == 0)
        return;
    if (provider != nullptr)
        provider->before_voices_block (pass_voices.data(), count, n);
    if (param_registry != nullptr)
        param_registry->tick_voices_modulation (pass_voices.data(), count, n);
    pass_stamp = last_stamp = stamp;
    pass_count = count;
    voices_prepared (pass_voices.data(), count, n);
}

} // namespace vlmk
