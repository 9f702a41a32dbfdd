#pragma once
// Synth: the MPE synthesiser base, and the face of it that the modulation
// sources see.
//
// The note tracker (an MPE instrument whose note store never grows, so notes
// start and end without allocating) turns MIDI into notes, and the framework
// hands each new note to the first free voice (its own voice stealing stays
// off). This base
// adds what every synthesiser of the product shares: the voice list in
// voice-index order, the ticking of the global modulation sources and the
// refresh of the parameters' global modulation every 32 samples around each
// rendered stretch, the voices' modulation pass before any voice renders,
// the per-channel tables of pitch bend, pressure and controller 74, the
// master tune, and the mono flags that the sources read.
// The product's synthesiser (engine/the_synth.h) completes the virtual steps.
//
//     synth.add_voice (voice);                 // message thread, each voice
//     synth.prepare (48000.0);                 // message thread
//     synth.render_block (out, midi, n);       // audio thread, n <= 32
//
// A default-constructed Synth is a bare face (no provider, no voices of the
// framework): modulation tests fill its fields by hand.
//
// Declared beside the sources it serves, so that they need nothing above
// them.

#include "dsp/stereo_buffer.h"
#include "modulation/cc74_tracker.h"
#include "modulation/fixed_mpe_instrument.h"
#include "params/voice.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vlmk {

class ModSourceHost;
class ModSrcProvider;
class ParamRegistry;
class PluginParam;

// Holds the note tracker so that it is built before the framework's
// synthesiser, which keeps a reference to it, and outlives it.
struct SynthNoteTracker
{
    FixedMpeInstrument note_tracker;
};

class Synth : private SynthNoteTracker, public juce::MPESynthesiser
{
public:
    static constexpr int default_voice_count = 24;
    static constexpr int default_block_size = 32;
    static constexpr int num_channel_slots = 17;   // MIDI channels 1..16, slot 0 unused

    // A face without provider or registry.
    Synth();
    Synth (int voice_count, int block_size, std::shared_ptr<ModSrcProvider> provider,
           std::shared_ptr<ParamRegistry> param_registry);
    ~Synth() override;

    int get_num_voices() const noexcept { return voices.size(); }
    // The voice with that index; null outside the list.
    Voice* get_voice (int voice_index) const noexcept
    {
        return juce::isPositiveAndBelow (voice_index, voices.size()) ? voices.getUnchecked (voice_index) : nullptr;
    }

    //==============================================================================
    // Message thread.

    // Adds the voice to the framework's array (which owns it from now on),
    // numbers it and appends it to the voice list; then voice_added.
    void add_voice (Voice* voice);
    // Nothing for the rate of the last call; else releases every note, stops
    // every voice without tail, hands the rate to the hook, the sources and
    // every voice. Not while audio runs.
    void prepare (double rate);
    // When it differs: stores it and update_master_tune.
    void set_master_tune (float hz);
    float get_master_tune() const noexcept { return master_tune.load (std::memory_order_relaxed); }
    // The registry's parameter of the id; null when none.
    std::shared_ptr<PluginParam> get_param (const juce::String& id) const;

    //==============================================================================
    // Audio thread.

    // One sub-block (n <= block size) into the output's first n samples (an
    // unprepared synthesiser gives silence): the expression tables scanned when
    // track_after_midi_strip is set, then begin_block, the framework's
    // rendering of the MIDI and end_block.
    void render_block (StereoBuffer& output, juce::MidiBuffer& midi, int n);
    // The same into two channels of at least n samples (the model's output
    // buffers), through the synthesiser's own 32-sample buffer.
    void render_block (float* left, float* right, juce::MidiBuffer& midi, int n);
    // Pitch bend of the channel, -1..1; 0 for channel 1, whose bend applies
    // to every note (see get_master_bend).
    float get_channel_bend (int channel) const noexcept
    {
        return channel == 1 || ! juce::isPositiveAndBelow (channel, num_channel_slots)
                   ? 0.0f
                   : pitch_bend[(size_t) channel].load (std::memory_order_relaxed);
    }
    float get_master_bend() const noexcept { return pitch_bend[1].load (std::memory_order_relaxed); }
    // Whether the stretch's modulation pass ran the voice's sources' before
    // block and its modulation refresh; clears the mark. A voice that was not
    // in the pass (rendered on its own, or started within the stretch) runs
    // both itself.
    bool take_voice_prepared (const Voice* voice) noexcept
    {
        const int i = voice != nullptr ? voice->get_index() : -1;
        if (pass_stamp == 0 || ! juce::isPositiveAndBelow (i, (int) prepared.size())
            || prepared[(size_t) i] != pass_stamp)
            return false;
        prepared[(size_t) i] = 0;
        return true;
    }

    // Framework: stores pitch bend per channel (channel 1 also reaches the
    // sources' pitch wheel), then the framework's handling.
    void handleMidiEvent (const juce::MidiMessage& message) override;
    // Forwards to every source.
    void handleController (int midi_channel, int controller, int value) override;
    // Framework: every voice off, then every note of the tracker released
    // (the framework's own release does not reach the tracker's notes).
    void turnOffAllVoices (bool allow_tail_off) override;
    // Framework: starts (or steals) a voice for the note; the pass visits
    // that voice from then on.
    void noteAdded (juce::MPENote note) override;

    // The tracker that turns MIDI into notes (its store never grows).
    FixedMpeInstrument& get_note_tracker() noexcept { return note_tracker; }
    const FixedMpeInstrument& get_note_tracker() const noexcept { return note_tracker; }
    // These hide the framework's, which reach only the base instrument's
    // settings and notes.
    void setZoneLayout (juce::MPEZoneLayout layout) { note_tracker.setZoneLayout (layout); }
    void enableLegacyMode (int pitchbend_range = 2, juce::Range<int> channel_range = { 1, 17 })
    {
        note_tracker.enableLegacyMode (pitchbend_range, channel_range);
    }
    void setPressureTrackingMode (juce::MPEInstrument::TrackingMode mode) { note_tracker.setPressureTrackingMode (mode); }
    void setPitchbendTrackingMode (juce::MPEInstrument::TrackingMode mode) { note_tracker.setPitchbendTrackingMode (mode); }
    void setTimbreTrackingMode (juce::MPEInstrument::TrackingMode mode) { note_tracker.setTimbreTrackingMode (mode); }

    //==============================================================================
    // The steps a product synthesiser completes; empty here.
    virtual void voice_added (Voice*) {}
    virtual void prepare_hook (double /*rate*/) {}
    virtual void begin_block (StereoBuffer& /*output*/, juce::MidiBuffer& /*midi*/, int /*n*/) {}
    virtual void clear_buses (int /*n*/) {}
    // The output view of the rendered stretch, overwritten: every stretch
    // writes its part of the output, which render_block does not clear.
    virtual void mix_fx (StereoBuffer& output, int n) { output.clear (n); }
    virtual void end_block (StereoBuffer& /*output*/, juce::MidiBuffer& /*midi*/, int /*n*/) {}
    virtual void reset_voices() {}
    virtual void update_master_tune() {}
    virtual bool arp_active() { return false; }
    virtual bool needs_steal() { return false; }
    virtual Voice* pick_voice_to_steal (Voice* /*excluded*/) { return nullptr; }
    // Under the voices lock: the voices the pass is about to render, after
    // their modulation refresh, and the same voices after the pass.
    virtual void voices_prepared (Voice* const* /*voices*/, int /*count*/, int /*n*/) {}
    virtual void voices_rendered (Voice* const* /*voices*/, int /*count*/) {}

    //==============================================================================
    // The face the sources read.

    // The voices in voice-index order; voices[i]->get_index() == i. (The
    // framework's own owning array of the same voices has the same name in
    // the base; this list hides it.)
    juce::Array<Voice*> voices;
    // Voices whose state is not idle.
    std::atomic<int> playing_voices { 0 };
    std::atomic<bool> mono { false };
    // Mono mode: the voice that renders (began the phrase) and the voice of
    // the most recent held key, whose pitch it follows; -1 when none.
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

    int voice_count = default_voice_count;
    int block_size = default_block_size;
    // Whether render_block scans the expression tables itself (the product's
    // model scans them before its MIDI strip instead).
    bool track_after_midi_strip = true;

protected:
    // One stretch of a sub-block: sources before, global modulation refresh,
    // buses cleared, at most one steal, then under the voices lock the
    // modulation pass and the voices, the effects mix, sources after and the
    // sample count.
    void renderNextSubBlock (juce::AudioBuffer<float>& output, int start_sample, int n) override;

    std::atomic<float> master_tune { 440.0f };

private:
    // Under the voices lock: the voices the framework is about to render (the
    // active ones, in voice-index order) take the sources' before block, each
    // source for all of them, and then one modulation refresh together; each
    // is marked prepared.
    void prepare_voices (int n) noexcept;

    StereoBuffer* current_output = nullptr;
    // Sized by add_voice: the pass's voices and the marks by voice index.
    std::vector<Voice*> pass_voices;
    int pass_count = 0;
    // A voice's mark is the stamp of the pass that prepared it; pass_stamp is
    // that of the pass under way (0 between passes), so that the marks a
    // pass leaves untaken need no clearing. 64 bits never wrap.
    std::vector<std::uint64_t> prepared;
    std::uint64_t pass_stamp = 0, last_stamp = 0;
    // One bit per voice that may hold a note, by voice index: set where the
    // framework starts notes (noteAdded), dropped by the pass for a voice it
    // finds without one. The pass looks at these voices only.
    std::vector<std::uint64_t> note_bits;
    StereoBuffer block_output { default_block_size };

    Synth (const Synth&) = delete;
    Synth& operator= (const Synth&) = delete;
};

} // namespace vlmk
