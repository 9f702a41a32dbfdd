/*
 * Connects the host's plug-in calls to the model: each audio buffer is cut into sub-blocks with
 * their own MIDI, rendered by the model and copied out. The same MIDI goes to a feed for the MPE
 * instrument. State calls pass through to the model, and the bypass switch is added to the binary
 * blob after a save and read from it before a load. The model is fetched anew in each call, which
 * must cope with getting none.
 */
#include "plugin/plugin_processor.h"

#include "plugin/bypass_state.h"

#include "dsp/midi/note_counts.h"

#include "core/audio_thread.h"
#include "core/simd_self_test.h"
#include "core/user_message.h"
#include "params/playhead.h"
#include "params/settings_store.h"
#include "state/undo.h"

#include <optional>

namespace vlmk {

namespace {

constexpr const char* program_name = "USE PRESET CHOOSER IN PLUGIN";

juce::String wrapper_name (juce::AudioProcessor::WrapperType type)
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_Undefined:   return "Undefined";
        case juce::AudioProcessor::wrapperType_VST:         return "VST";
        case juce::AudioProcessor::wrapperType_VST3:        return "VST3";
        case juce::AudioProcessor::wrapperType_AudioUnit:   return "AU";
        case juce::AudioProcessor::wrapperType_AudioUnitv3: return "AUv3";
        case juce::AudioProcessor::wrapperType_AAX:         return "AAX";
        case juce::AudioProcessor::wrapperType_Standalone:  return "Standalone";
        case juce::AudioProcessor::wrapperType_Unity:       return "Unity";
        case juce::AudioProcessor::wrapperType_LV2:         return "LV2";
        default:                                            return {};
    }
}

} // namespace

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      Logging (PluginLogger::instance().open_instance()),
      settings (make_settings_file_options()),
      undo_manager (std::make_shared<VlmkUndoManager> (instance_number)),
      playhead (std::make_shared<Playhead> (this)),
      user_message (std::make_shared<UserMessage>())
{
    owns_instance = true;
    bypass = std::make_shared<juce::AudioParameterBool> (juce::ParameterID { "byps", 0 }, "Bypass", false);

    log ("Loaded as " + wrapper_name (wrapperType));
    log ("COMPILATION TIMESTAMP: --------------------- "
         + juce::Time::getCompilationDate().toString (true, true, true, false) + " ---------------------------------");
    // Neither check stops the construction: a failure goes to log_error and the instance still
    // loads.
    if (! juce::SystemStats::hasSSE())
        log_error ("CPU does not support SIMD version of the plugin. ");
    if (simd_self_test_failed())
        log_error ("Implementation error(s) in SIMD. ");

    // The MIDI strip writes its output back into this buffer.
    sub_block_midi.ensureSize ((size_t) juce::jmax (sub_block_midi_bytes, midi_note::strip_buffer_bytes));
    startTimer (settings_reload_ms);
}

PluginProcessor::~PluginProcessor()
{
    // Connections and the timer end first, so that no callback reaches the members released below.
    disconnect_all();
    stopTimer();
    // The model is gone: what it parked in the pool is free now. Objects that
    // hold the pool themselves would otherwise keep it (and themselves) alive
    // after the last instance, past the module's unload.
    while (release_pool->sweep() > 0) {}
    // The feed shares ownership of the instrument, so it has to let go as well before the reset
    // below can give up the processor's hold on it.
    mpe_feed.set_instrument (nullptr);
    mpe_instrument.reset();
    bypass.reset();
    user_message.reset();
    playhead.reset();
    undo_manager.reset();
}

// The undo manager, settings, user message, editor count and latency go out as raw pointers into
// this processor. Whoever holds the services must be gone before the destructor resets those
// members.
ProcessorServices PluginProcessor::make_services()
{
    ProcessorServices services;
    services.undo_manager = undo_manager.get();
    services.settings = &settings;
    services.playhead = playhead;
    services.user_message = user_message.get();
    services.open_editor_count = &open_editors;
    services.instance_number = instance_number;
    services.sub_block_size = sub_block_size;
    services.voice_count = voice_count;
    services.requested_latency = &requested_latency;
    return services;
}

const juce::String PluginProcessor::getName() const { return "Tolvar"; }

const juce::String PluginProcessor::getProgramName (int) { return program_name; }

// The host's block size is ignored because processBlock never passes the model more than
// sub_block_size samples at a time.
void PluginProcessor::prepareToPlay (double sample_rate, int)
{
    if (auto model = get_model())
        model->prepare (sample_rate);
}

void PluginProcessor::reset()
{
    if (auto model = get_model())
        model->reset();
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const auto input = layouts.getMainInputChannelSet();
    // A layout with everything disabled is accepted. Otherwise the main output must be stereo, and
    // a main input may be present only if it is disabled.
    if (output.isDisabled() && input.isDisabled())
        return true;
    if (output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.inputBuses.isEmpty() || input.isDisabled();
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const AudioThread::Scope audio_thread;

    const int requested = requested_latency.load();
    // applied_latency holds the value last reported, so the host is told once per change and not
    // in every block.
    if (requested != applied_latency)
    {
        setLatencySamples (requested);
        applied_latency = requested;
    }

    juce::ScopedNoDenormals no_denormals;
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();

    if (playhead != nullptr)
        playhead->update();
    mpe_feed.push_block (midi);

    // A host may hand fewer channels than the stereo bus (a disabled or mono
    // layout): only the channels that are there are written.
    const int channels = buffer.getNumChannels();
    float* left = channels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    int left_over = buffer.getNumSamples();

    const auto model_ptr = get_model();
    Model* model = model_ptr.get();
    if (model == nullptr)
    {
        // The host's buffer may hold old samples, so it is silenced when nothing can render. MIDI
        // is cleared here and at the normal end, so none is passed on to the host.
        buffer.clear();
        midi.clear();
        return;
    }

    // A missing bypass parameter counts as not bypassed.
    const bool output_enabled = (bypass == nullptr || bypass->get() == false) && is_output_enabled();
    const float* model_left = model->get_left_output();
    const float* model_right = model->get_right_output();

    int start = 0;
    while (left_over > 0)
    {
        // The last piece may be shorter. If sub_block_size were 64, a buffer of 150 samples would
        // run as 64, 64 and 22, starting at 0, 64 and 128. An event at sample 130 would then reach
        // the model at position 2, because addEvents shifts it by -start.
        const int n = juce::jmin (sub_block_size, left_over);
        sub_block_midi.clear();
        sub_block_midi.addEvents (midi, start, n, -start);
        // The model runs even while output is disabled, so its notes and timing keep pace with the
        // host.
        model->process (sub_block_midi, n);

        if (output_enabled)
        {
            if (left != nullptr && right != nullptr)
            {
                juce::FloatVectorOperations::copy (left + start, model_left, n);
                juce::FloatVectorOperations::copy (right + start, model_right, n);
            }
            else if (left != nullptr)
            {
                // A single channel gets the mean of both sides, so it cannot exceed the louder
                // one: 0.8 and 0.4 give 0.6.
                for (int i = 0; i < n; ++i)
                    left[start + i] = 0.5f * (model_left[i] + model_right[i]);
            }
        }
        start += n;
        left_over -= n;
    }
    midi.clear();
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    log ("received call for getStateInformation");
    auto model = get_model();
    if (model == nullptr)
        return;
    // The model has to fill the block first, because the switch is inserted into the finished
    // blob.
    model->get_state_information (dest);
    // The wrapper keeps no bypass of its own while the processor has one.
    if (bypass != nullptr && ! model->state_as_xml())
        add_bypass_to_state (dest, bypass->get());
}

void PluginProcessor::setStateInformation (const void* data, int size)
{
    log ("received call for set_plugin_state");
    auto model = get_model();
    if (model == nullptr)
        return;
    std::optional<bool> stored_bypass;
    // The size test comes before the cast, which would turn a negative int into a huge size_t. A
    // blob that cannot be loaded gives no value and leaves the parameter alone, while a loadable
    // one without the switch gives false and turns bypass off.
    if (bypass != nullptr && ! model->state_as_xml() && size > 0)
        stored_bypass = bypass_of_state (data, (size_t) size);
    model->set_state_information (data, size);
    // Set before returning: the wrapper's controller reads the parameters
    // right after the state call.
    if (stored_bypass.has_value())
        bypass->setValueNotifyingHost (*stored_bypass ? 1.0f : 0.0f);
}

void PluginProcessor::setup_mpe_instrument()
{
    // A repeated call keeps the same instrument, so listeners already attached to it stay
    // connected.
    if (mpe_instrument == nullptr)
        mpe_instrument = std::make_shared<juce::MPEInstrument>();
    mpe_instrument->setPitchbendTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    auto layout = mpe_instrument->getZoneLayout();
    // The lower zone has channel 1 as master and 15 member channels, 2 to 16. Pitch bend spans 48
    // semitones per note and 24 on the master channel.
    layout.setLowerZone (15, 48, 24);
    mpe_instrument->setZoneLayout (layout);
    // Handed over last, so that on the first call the feed finds the zones already set when it
    // delivers queued messages.
    mpe_feed.set_instrument (mpe_instrument);
}

void PluginProcessor::timerCallback()
{
    // The reload check runs first, so on_timer works with settings that are already up to date.
    settings_watch.reload_if_changed();
    on_timer();
}

} // namespace vlmk
