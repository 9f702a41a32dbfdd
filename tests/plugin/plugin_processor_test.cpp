// The host-facing processor: sub-blocks, bypass, MIDI, latency, layouts, the
// MPE feed, the settings reload and the crash log. The callback's splitting
// is watched through a model that records what it is handed; everything else
// runs on the product's processor.
#include <gtest/gtest.h>

#include "allocation_guard.h"
#include "pump_messages.h"
#include "temp_data_roots.h"

#include "core/logging.h"
#include "core/release_pool.h"
#include "modulation/mod_strip_state.h"
#include "model/the_model.h"
#include "params/global_params.h"
#include "params/plugin_param.h"
#include "params/settings_store.h"
#include "plugin/bypass_state.h"
#include "plugin/crash_log.h"
#include "plugin/the_processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vlmk;

namespace {

// Records every sub-block and fills its output with the sub-block's number.
class ProbeModel : public Model
{
public:
    using Model::Model;

    struct Call
    {
        int n = 0;
        std::vector<int> positions;
        std::vector<int> statuses;
    };

    void prepare (double) override {}
    void reset() override {}
    void request_stop() override {}
    void process (juce::MidiBuffer& midi, int n) override
    {
        Call call { n, {}, {} };
        for (const auto meta : midi)
        {
            call.positions.push_back (meta.samplePosition);
            call.statuses.push_back (meta.data[0]);
        }
        calls.push_back (call);
        for (int i = 0; i < n; ++i)
        {
            get_left_output()[i] = (float) calls.size();
            get_right_output()[i] = -(float) calls.size();
        }
    }

    std::vector<Call> calls;
};

class ProbeProcessor : public PluginProcessor
{
public:
    ProbeProcessor()
    {
        define_global_params();
        model = std::make_shared<ProbeModel> (*this, make_services());
        setup_mpe_instrument();
    }
    ~ProbeProcessor() override { model.reset(); }

    juce::AudioParameterBool* bypass_param() const { return bypass.get(); }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypass.get(); }
    juce::AudioProcessorEditor* create_ui() override { return nullptr; }
    std::shared_ptr<Model> get_model() const override { return model; }

    std::shared_ptr<ProbeModel> model;
};

struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            reported.push_back (p->getLatencySamples());
    }
    std::vector<int> reported;
};

struct Fixture : ::testing::Test
{
    test::TempDataRoots roots;
};

using PluginProcessorTest = Fixture;

} // namespace

TEST_F (PluginProcessorTest, HostBlocksAreCutIntoSubBlocksWithTheirMidi)
{
    struct Case
    {
        int block;
        std::vector<int> event_samples;
        std::vector<int> sizes;
        std::vector<std::vector<int>> positions;
    };
    const std::vector<Case> cases {
        { 70, { 40 }, { 32, 32, 6 }, { {}, { 8 }, {} } },
        { 64, { 32, 31, 0 }, { 32, 32 }, { { 0, 31 }, { 0 } } },
        { 33, { 32 }, { 32, 1 }, { {}, { 0 } } },
        { 0, { 0 }, {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.block);
        ProbeProcessor p;
        juce::AudioBuffer<float> buffer (2, juce::jmax (1, c.block));
        buffer.setSize (2, c.block, false, false, true);
        juce::MidiBuffer midi;
        for (int s : c.event_samples)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), s);
        p.processBlock (buffer, midi);

        EXPECT_TRUE (midi.isEmpty());
        ASSERT_EQ (p.model->calls.size(), c.sizes.size());
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            EXPECT_EQ (p.model->calls[i].n, c.sizes[i]);
            auto got = p.model->calls[i].positions;
            auto want = c.positions[i];
            std::sort (got.begin(), got.end());
            std::sort (want.begin(), want.end());
            EXPECT_EQ (got, want) << "sub-block " << i;
        }
        // Each sub-block's output lands at its place in the host block.
        for (int s = 0; s < c.block; ++s)
        {
            EXPECT_EQ (buffer.getSample (0, s), (float) (s / 32 + 1));
            EXPECT_EQ (buffer.getSample (1, s), -(float) (s / 32 + 1));
        }
    }
}

TEST_F (PluginProcessorTest, BypassKeepsTheHostChannelsWhileTheModelRuns)
{
    for (const float value : { 0.0f, 0.5f, 1.0f })
    {
        ProbeProcessor p;
        p.bypass_param()->setValueNotifyingHost (value);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        buffer.setSample (0, 5, 0.25f);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.model->calls.size(), 2u) << value;
        const bool bypassed = value >= 0.5f;
        EXPECT_EQ (buffer.getSample (0, 5), bypassed ? 0.25f : 1.0f) << value;
        EXPECT_EQ (buffer.getSample (1, 40), bypassed ? 0.0f : -2.0f) << value;
    }
    ProbeProcessor p;
    EXPECT_EQ (p.getBypassParameter(), p.getBypassParameter());
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (p.getBypassParameter())->paramID, "byps");
}

// The bypass switch goes with the host state, in a blob the state tree reads
// as before; a state without it loads as not bypassed.
TEST_F (PluginProcessorTest, BypassIsKeptWithTheState)
{
    enum class Blob { processor, model_only, garbage };
    struct Case
    {
        const char* name;
        Blob blob;
        bool saved;           // the switch when the state was written
        bool before_load;
        bool expected;
    };
    const Case cases[] {
        { "saved bypassed, cleared before loading", Blob::processor, true, false, true },
        { "saved active, set before loading", Blob::processor, false, true, false },
        { "a state without the switch loads active", Blob::model_only, true, true, false },
        { "a refused state leaves the switch", Blob::garbage, false, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TheProcessor p;
        auto* bypass = p.getBypassParameter();
        auto gain = p.get_model()->get_param ("master_gain");
        ASSERT_NE (gain, nullptr);
        gain->set_value01 (0.25f);
        bypass->setValueNotifyingHost (c.saved ? 1.0f : 0.0f);

        juce::MemoryBlock blob;
        if (c.blob == Blob::processor)
            p.getStateInformation (blob);
        else if (c.blob == Blob::model_only)
            p.get_model()->get_state_information (blob);
        else
            blob.append ("not a state at all", 18);

        gain->set_value01 (0.75f);
        bypass->setValueNotifyingHost (c.before_load ? 1.0f : 0.0f);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (bypass->getValue() >= 0.5f, c.expected);
        EXPECT_NEAR (gain->get_value01(), c.blob == Blob::garbage ? 0.75f : 0.25f, 1.0e-4f);
    }

    // The blob is still one tree, and the model alone reads the sound from it.
    TheProcessor p;
    p.get_model()->get_param ("master_gain")->set_value01 (0.25f);
    p.getBypassParameter()->setValueNotifyingHost (1.0f);
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    const auto tree = juce::ValueTree::readFromData (blob.getData(), blob.getSize());
    ASSERT_TRUE (tree.getChildWithName ("PARTS").isValid());
    EXPECT_TRUE ((bool) tree.getProperty ("Bypass"));

    TheProcessor older_reader;
    older_reader.get_model()->set_state_information (blob.getData(), (int) blob.getSize());
    EXPECT_NEAR (older_reader.get_model()->get_param ("master_gain")->get_value01(), 0.25f, 1.0e-4f);
}

// A blob that already holds the switch (one loaded and handed back) keeps
// one switch, the new one; a blob that holds no tree is left alone.
TEST_F (PluginProcessorTest, TheSwitchIsWrittenOnceIntoABlob)
{
    TheProcessor p;
    juce::MemoryBlock model_blob;
    p.get_model()->get_state_information (model_blob);

    for (const bool last : { true, false })
    {
        auto once = model_blob;
        ASSERT_TRUE (add_bypass_to_state (once, last));
        auto twice = model_blob;
        ASSERT_TRUE (add_bypass_to_state (twice, ! last));
        ASSERT_TRUE (add_bypass_to_state (twice, last));
        EXPECT_EQ (once, twice);
        EXPECT_EQ (bypass_of_state (twice.getData(), twice.getSize()), std::optional<bool> (last));
        // Apart from the switch, the same tree as the model wrote.
        auto tree = juce::ValueTree::readFromData (twice.getData(), twice.getSize());
        tree.removeProperty (bypass_state_property, nullptr);
        EXPECT_TRUE (tree.isEquivalentTo (juce::ValueTree::readFromData (model_blob.getData(), model_blob.getSize())));
    }

    juce::MemoryBlock empty;
    EXPECT_FALSE (add_bypass_to_state (empty, true));
    EXPECT_TRUE (empty.isEmpty());
    EXPECT_EQ (bypass_of_state (model_blob.getData(), model_blob.getSize()), std::optional<bool> (false));
}

TEST_F (PluginProcessorTest, OutputLayoutsWithFewerChannelsAreWrittenOnlyWhereChannelsExist)
{
    ProbeProcessor p;
    // A disabled output: no channel at all.
    juce::AudioBuffer<float> none (0, 64);
    juce::MidiBuffer midi;
    p.processBlock (none, midi);
    EXPECT_EQ (p.model->calls.size(), 2u);

    // A mono output gets the average of the two model channels.
    juce::AudioBuffer<float> mono (1, 40);
    mono.clear();
    p.processBlock (mono, midi);
    for (int s = 0; s < 40; ++s)
        EXPECT_EQ (mono.getSample (0, s), 0.0f);
}

TEST_F (PluginProcessorTest, ACallbackWithoutAModelLeavesSilence)
{
    ProbeProcessor p;
    p.model.reset();
    juce::AudioBuffer<float> buffer (2, 48);
    buffer.applyGain (0.0f);
    buffer.setSample (1, 3, 0.75f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 48), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
}

TEST_F (PluginProcessorTest, BusLayouts)
{
    ProbeProcessor p;
    using Set = juce::AudioChannelSet;
    auto layout = [] (std::vector<Set> in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        for (auto& s : in)
            l.inputBuses.add (s);
        l.outputBuses.add (out);
        return l;
    };
    struct Case { const char* name; juce::AudioProcessor::BusesLayout layout; bool supported; };
    const Case cases[] {
        { "stereo out, no input", layout ({}, Set::stereo()), true },
        { "stereo out, disabled input", layout ({ Set::disabled() }, Set::stereo()), true },
        { "mono out", layout ({}, Set::mono()), false },
        { "stereo in", layout ({ Set::stereo() }, Set::stereo()), false },
        { "all disabled", layout ({ Set::disabled() }, Set::disabled()), true },
        { "5.1 out", layout ({}, Set::create5point1()), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (c.layout), c.supported) << c.name;

    EXPECT_EQ (p.getNumPrograms(), 1);
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    for (int i : { 0, 1, 99 })
        EXPECT_EQ (p.getProgramName (i), "USE PRESET CHOOSER IN PLUGIN");
}

TEST_F (PluginProcessorTest, RequestedLatencyReachesTheHostOnceAtTheNextCallback)
{
    ProbeProcessor p;
    LatencyListener listener;
    p.addListener (&listener);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;

    p.request_latency (239);
    EXPECT_EQ (p.getLatencySamples(), 0);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getLatencySamples(), 239);
    p.request_latency (239);
    p.processBlock (buffer, midi);
    p.request_latency (0);
    p.processBlock (buffer, midi);
    p.processBlock (buffer, midi);
    p.removeListener (&listener);
    EXPECT_EQ (listener.reported, (std::vector<int> { 239, 0 }));
}

// The audio thread never calls the MPE instrument (whose lock and listeners
// belong to the editor); the message thread hands it the notes.
TEST_F (PluginProcessorTest, TheMpeInstrumentIsFedOnTheMessageThread)
{
    struct Watcher : juce::MPEInstrument::Listener
    {
        void noteAdded (juce::MPENote) override { threads.push_back (std::this_thread::get_id()); }
        std::vector<std::thread::id> threads;
    };

    ProbeProcessor p;
    Watcher watcher;
    p.get_mpe_instrument()->addListener (&watcher);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, 0.5f), 3);
    // A pitch-bend-range RPN on channel 2: withheld from the instrument, not from the model.
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 101, 0), 4);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 100, 0), 4);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 6, 12), 4);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 38, 0), 4);

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 32);
        p.processBlock (buffer, midi);
    });
    audio.join();
    EXPECT_TRUE (watcher.threads.empty());
    EXPECT_EQ (p.model->calls.at (0).statuses.size(), 5u);
    // The data-entry controller that completes the RPN stays behind.
    EXPECT_EQ (p.get_mpe_feed().pending(), 4);

    ASSERT_TRUE (test::pump_messages ([&] { return ! watcher.threads.empty(); }));
    EXPECT_EQ (watcher.threads.front(), std::this_thread::get_id());
    p.get_mpe_instrument()->removeListener (&watcher);
}

// Two instances share the settings file: what one saved survives the
// other's next write, and the other sees it after its reload.
TEST_F (PluginProcessorTest, InstancesKeepTheSettingsFileInStep)
{
    ProbeProcessor a, b;
    write_setting (a.get_settings(), settings_key::LAST_TUTORIAL, "from a");
    write_setting (b.get_settings(), settings_key::SHOW_TOOLTIPS, false);

    juce::PropertiesFile on_disk (make_settings_file_options());
    EXPECT_EQ (on_disk.getValue (settings_key::LAST_TUTORIAL), "from a");
    EXPECT_FALSE (on_disk.getBoolValue (settings_key::SHOW_TOOLTIPS, true));

    ASSERT_TRUE (test::pump_messages ([&] { return a.get_settings().getBoolValue (settings_key::SHOW_TOOLTIPS, true) == false; },
                                      3000));
}

//==============================================================================
TEST_F (PluginProcessorTest, CrashLogFileNameAndContent)
{
    const auto folder = roots.root().getChildFile ("crashlogs");
    const juce::Time time (2024, 11, 31, 23, 59, 58, 250, true);
    EXPECT_EQ (crash_log_file_name (time), "crashlog_31 Dec 2024 23-59-58.txt");
    EXPECT_EQ (crash_log_file_name (juce::Time (2024, 2, 5, 9, 5, 7, 0, true)), "crashlog_5 Mar 2024 9-05-07.txt");

    const auto file = write_crash_log_file (folder, time, "Exception 0x", "frame 1\nframe 2\n");
    write_crash_log_file (folder, time, "Exception 0x", "again\n");
    ASSERT_TRUE (folder.isDirectory());
    EXPECT_EQ (file.getParentDirectory(), folder);
    EXPECT_EQ (file.loadFileAsString(),
               "Sarn crashed: Exception 0x\r\nframe 1\r\nframe 2\r\nSarn crashed: Exception 0x\r\nagain\r\n");

    // A plug-in never leaves a process-wide handler of its own behind; on
    // this platform it installs none.
    {
        CrashHandlerInstall install;
       #if JUCE_WINDOWS
        EXPECT_TRUE (CrashHandlerInstall::is_installed());
       #else
        EXPECT_FALSE (CrashHandlerInstall::is_installed());
       #endif
    }
    EXPECT_FALSE (CrashHandlerInstall::is_installed());
}

//==============================================================================
TEST_F (PluginProcessorTest, ProductProcessorLogsItsStartAndItsTeardown)
{
    PluginLogger::reset_for_tests();
    {
        TheProcessor first;
        TheProcessor second;
        EXPECT_FALSE (first.get_model_root()->is_stop_requested());
        EXPECT_EQ (first.get_model(), first.get_model_root());
    }

    const auto log = PluginLogger::instance().get_log_file().loadFileAsString();
    const int loaded = log.indexOf ("Loaded as ");
    const int stamp = log.indexOf ("COMPILATION TIMESTAMP: --------------------- ");
    const int ctor = log.indexOf ("TheProcessor::ctor ... ");
    const int params = log.indexOf ("TheProcessor::add params ... ");
    const int defined = log.indexOf ("Defined ");
    EXPECT_TRUE (loaded >= 0 && loaded < stamp && stamp < ctor && ctor < params && params < defined) << log;
    const auto count = log.fromFirstOccurrenceOf ("Defined ", false, false).upToFirstOccurrenceOf (" ", false, false);
    EXPECT_GT (count.getIntValue(), 0);
    EXPECT_EQ (log.indexOf (defined + 1, "Defined " + count + " host parameters."),
               log.lastIndexOf ("Defined " + count + " host parameters.")) ;
    // The model goes with the processor, before the processor's own end.
    EXPECT_LT (log.indexOf ("TheModel::dtor"), log.indexOf ("TheProcessor::dtor"));
    EXPECT_GE (log.indexOf ("TheModel::dtor"), 0);
}

// An instance leaves nothing in the process-wide release pool: objects it
// parked there (some of them holding the pool) go with it.
TEST_F (PluginProcessorTest, AnInstanceLeavesNothingInTheReleasePool)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    while (pool->sweep() > 0) {}
    const int before = pool->get_num_entries();
    {
        TheProcessor p;
        auto& model = *p.get_model_root();
        model.get_mod_strip()->add_mod_src ("CFO");
        model.get_mod_strip()->add_mod_src ("ADSR");
        p.prepareToPlay (48000.0, 512);
        EXPECT_GT (pool->get_num_entries(), before);
    }
    EXPECT_EQ (pool->get_num_entries(), before);
}
