#pragma once
// PluginProcessor: the juce::AudioProcessor the host drives, without the
// product: the concrete processor (the_processor.h) supplies the model and
// the editor.
//
// It declares one stereo output bus "Output" and no input, cuts every host
// block into sub-blocks of at most 32 samples for the model, copies the
// model's two channels back, forwards the state calls to the model (the
// blob also keeps the bypass switch, bypass_state.h) and owns
// the per-instance services the model and the editor reach through it: the
// settings file (looked at every second and reloaded when another instance
// saved it), the undo manager, the play-head copy, the user messages,
// the bypass parameter "byps", the MPE instrument of the editor's note
// display (fed through MpeFeed, never from the audio thread) and the latency
// the model asks for.
//
//     class MyProcessor : public PluginProcessor { ... get_model(), create_ui() ... };
//     processor.request_latency (239);       // any thread; the host hears it at the next callback
//
// Threads: processBlock on the host's audio thread; state calls on any
// thread (the model moves them to the message thread); everything else on
// the message thread.

#include "core/linkable.h"
#include "core/logging.h"
#include "core/release_pool.h"
#include "model/model.h"
#include "params/settings_store.h"
#include "plugin/mpe_feed.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vlmk {

class Playhead;
class UserMessage;
class VlmkUndoManager;

class PluginProcessor : public juce::AudioProcessor,
                        public Logging,
                        public Receiver,
                        private juce::Timer
{
public:
    static constexpr int settings_reload_ms = 1000;
    static constexpr int sub_block_midi_bytes = 512;

    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================
    // Supplied by the product.
    virtual juce::AudioProcessorEditor* create_ui() = 0;
    virtual std::shared_ptr<Model> get_model() const = 0;
    virtual bool is_output_enabled() const { return true; }
    virtual void on_timer() {}

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sample_rate, int max_block) override;
    void releaseResources() override {}
    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override { return create_ui(); }
    bool hasEditor() const override { return true; }

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int size) override;

    //==============================================================================
    // Services.
    juce::PropertiesFile& get_settings() noexcept { return settings; }
    std::shared_ptr<VlmkUndoManager> get_undo_manager_ptr() const { return undo_manager; }
    VlmkUndoManager* get_undo_manager() const noexcept { return undo_manager.get(); }
    std::shared_ptr<Playhead> get_playhead() const { return playhead; }
    std::shared_ptr<UserMessage> get_user_message() const { return user_message; }
    int get_sub_block_size() const noexcept { return sub_block_size; }
    int get_voice_count() const noexcept { return voice_count; }
    std::shared_ptr<juce::MPEInstrument> get_mpe_instrument() const { return mpe_instrument; }
    MpeFeed& get_mpe_feed() noexcept { return mpe_feed; }
    std::atomic<int>& get_open_editor_count() noexcept { return open_editors; }
    std::atomic<int> last_editor_height { -1 };

    // Any thread: the latency the host is told at the next audio callback.
    void request_latency (int samples) noexcept { requested_latency.store (samples); }
    std::atomic<int>& get_requested_latency() noexcept { return requested_latency; }

    // What the model is built with: this processor's services.
    ProcessorServices make_services();

protected:
    void setup_mpe_instrument();

    std::shared_ptr<juce::AudioParameterBool> bypass;

private:
    void timerCallback() override;

    juce::SharedResourcePointer<ReleasePool> release_pool;
    juce::PropertiesFile settings;
    SettingsFileWatch settings_watch { settings };
    std::shared_ptr<VlmkUndoManager> undo_manager;
    const int sub_block_size = 32;
    const int voice_count = 24;
    std::shared_ptr<Playhead> playhead;
    std::shared_ptr<UserMessage> user_message;
    juce::MidiBuffer sub_block_midi;
    std::atomic<int> open_editors { 0 };
    std::shared_ptr<juce::MPEInstrument> mpe_instrument;
    MpeFeed mpe_feed;
    std::atomic<int> requested_latency { 0 };
    int applied_latency = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

} // namespace vlmk
