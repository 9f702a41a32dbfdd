// The model root on the product's processor: construction and teardown
// order, the factory presets, the mute around a preset load, latency,
// presets and patches, the LFO fitting and the bookkeeping.
#include <gtest/gtest.h>

#include "allocation_guard.h"
#include "pump_messages.h"

#include "core/audio_thread.h"
#include "temp_data_roots.h"

#include "core/ids.h"
#include "core/logging.h"
#include "core/user_folders.h"
#include "model/factory_presets.h"
#include "model/the_model.h"
#include "modulation/mod_strip_state.h"
#include "modulation/modulation_registry.h"
#include "engine/the_synth.h"
#include "samples/nmf_set.h"
#include "params/param_registry.h"
#include "params/playhead.h"
#include "params/plugin_param.h"
#include "params/settings_store.h"
#include "plugin/the_processor.h"
#include "presets/preset_browser.h"
#include "presets/preset_collection.h"
#include "presets/preset_meta.h"
#include "state/instance_values.h"
#include "state/setup.h"
#include "state/undo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vlmk;

namespace {

// Fixture whose tests call make() themselves, because many must first write preset or setup files
// or reset the logger, and the processor reads those during construction. A test that wants the
// processor gone early resets it; the destructor copes with both cases.
struct ModelTestBase : ::testing::Test
{
    ~ModelTestBase() override
    {
        // The pointer is null when a test has already torn its processor down, and settle() would
        // dereference it.
        if (processor != nullptr)
            settle();
        processor.reset();
    }

    void make()
    {
        // The new processor is constructed before the assignment destroys an old one. Tests that
        // call make() repeatedly therefore settle and reset first, so two instances never share
        // the data root at once.
        processor = std::make_unique<TheProcessor>();
    }
    // The reference lives only as long as the current processor, so it has to be fetched again
    // after each reset and make().
    TheModel& model() const { return *processor->get_model_root(); }

    // Lets the state's post-load holds run out.
    void settle()
    {
        auto state = model().get_state();
        // The result of the wait is dropped: if the holds have not run out when the limit is
        // reached, the test goes on without failing here.
        test::pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
    }

    // Writes both factory presets into this test's shared data root.
    void write_factory_content()
    {
        // A processor of its own, destroyed when the function ends, so the files are on disk
        // before the test constructs the one it examines. It is independent of the fixture's
        // pointer, which may still be null.
        TheProcessor writer;
        auto& m = *writer.get_model_root();
        // ASSERT_TRUE in a helper returns from the helper only. The calling test records the
        // failure but keeps running, so it can still meet missing files later.
        ASSERT_TRUE (write_factory_presets (m, get_factory_folder()));
        // The same wait as settle(), repeated because that one works on the fixture's processor
        // and not on this local one.
        auto state = m.get_state();
        test::pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
    }

    // Reads the file anew on each call, so text taken earlier does not show lines logged since.
    juce::String log_text() const { return PluginLogger::instance().get_log_file().loadFileAsString(); }

    // Declared before the processor, so the temporary folders exist when it is constructed and are
    // removed only after it is gone. Swapping the two members would break both.
    test::TempDataRoots roots;
    std::unique_ptr<TheProcessor> processor;
};

using TheModelTest = ModelTestBase;

// Keeps child order and duplicates, so comparing the result with a list checks the sequence of the
// parts as well as their presence.
juce::StringArray child_types (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());
    return types;
}

} // namespace

TEST_F (TheModelTest, ConstructionBuildsThePartsInTheirOrder)
{
    make();
    auto& m = model();

    juce::StringArray strips;
    for (auto* s : m.get_strip_states())
        strips.add (s->get_strip_type());
    const juce::StringArray expected_strips { "midi", "osc1", "fil", "fx1", "exp1", "exp2", "exp3", "cfo1", "cfo2", "cfo3" };
    EXPECT_EQ (strips, expected_strips);

    // The strips come first in the state tree, in the order of the strip list, followed by the
    // three other parts. The live state and the default state must both have this layout.
    auto parts = expected_strips;
    parts.addArray ({ "mod_strip", "SARN_SPECIFIC_STATE", "MODS" });
    EXPECT_EQ (child_types (m.get_state()->get_parts()), parts);
    EXPECT_EQ (child_types (m.get_state()->get_default_state()), parts);

    // The browser shows PACK, SUBDIR, TYPE and TONE, with USER and FACTORY selected.
    const juce::StringArray columns { "PACK", "SUBDIR", "TYPE", "TONE" };
    // Only the first four of the ten filters checked below are shown as columns.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ (m.browser->get_column_filter (c)->name, columns[c]);
    EXPECT_EQ (m.browser->get_filters().getFirst()->selected, (juce::StringArray { "USER", "FACTORY" }));
    EXPECT_EQ (m.browser->get_filters().size(), 10);

    for (const auto* name : { "FAVED", "SET 1", "SET 2", "SET 3", "SET 4" })
        EXPECT_TRUE (get_collections_folder().getChildFile (juce::String (name) + ".txt").existsAsFile()) << name;
    ASSERT_NE (m.browser->get_favourites(), nullptr);
    EXPECT_EQ (m.browser->get_favourites()->name, "FAVED");

    EXPECT_FALSE (m.get_undo_manager()->canUndo());
    EXPECT_EQ (m.uix_states.main_tab.value, "osc1_btn");
    EXPECT_EQ (m.uix_states.preset_list_tab.value, "preset_list_btn");
    EXPECT_EQ (m.uix_states.preset_folder.value, get_user_presets_folder());
    // The ids are templates: the $ stands for the oscillator number, so osc$_p0 becomes osc1_p0
    // for oscillator 1, as the cockpit reset test does.
    EXPECT_EQ (m.cockpit_param_ids.size(), 17);
    EXPECT_EQ (m.cockpit_param_ids[0], "osc$_p0");
    EXPECT_EQ (m.cockpit_param_ids[16], "osc$_smooth");
    EXPECT_EQ (m.cfo_chains.size(), 3);

    // Called twice to show that repeating the request is harmless and the flag stays set.
    m.request_stop();
    m.request_stop();
    EXPECT_TRUE (m.is_stop_requested());
}

TEST_F (TheModelTest, EveryVoicesCopyOfAModuleIsFoundInTheBlockRegistry)
{
    make();
    struct Case
    {
        std::shared_ptr<BlockChain> chain;
        int copies;
    };
    // The filter chain exists once per voice, so a lookup must find as many copies as the synth
    // has voices. The effect chain is shared by all voices and has a single copy.
    for (const auto& c : { Case { model().get_fil_chain(), model().synth->getNumVoices() },
                           Case { model().get_fx_chain(), 1 } })
    {
        SCOPED_TRACE (c.chain->strip_type());
        auto gain = c.chain->find_block ("GainBlock_1");
        ASSERT_NE (gain, nullptr);
        const auto copies = gain->find_instances();
        ASSERT_EQ ((int) copies.size(), c.copies);
        // Instances come back as weak references, locked here to compare ids. A copy carries the
        // same numbered id as the block it was looked up from, which is what ties the copies
        // together.
        for (const auto& copy : copies)
            EXPECT_EQ (copy.lock()->numbered_id, gain->numbered_id);
    }
}

TEST_F (TheModelTest, ModulePropertiesWithVoidDefaultsExistInTheirStrips)
{
    // A block can only write a property its strip tree already has.
    make();
    for (auto* strip : model().get_strip_states())
    {
        if (strip->get_strip_type() != "fil" && strip->get_strip_type() != "osc1")
            continue;
        // The property name is the strip type followed by the leaf, for example
        // fil_ResoBlock_1_coeffs_L. The default tree is asked, since a property with a void
        // default is easily lost there.
        for (const char* leaf : { "_ResoBlock_1_coeffs_L", "_ResoBlock_2_coeffs_R" })
            EXPECT_TRUE (strip->make_default_tree().hasProperty (strip->get_strip_type() + leaf)) << leaf;
    }
}

TEST_F (TheModelTest, AMissingMainFactoryPresetIsLoggedAndLeavesTheDefaultState)
{
    // Done before make(), because the message is logged while the constructor runs.
    PluginLogger::reset_for_tests();
    make();
    EXPECT_TRUE (log_text().contains ("Main factory preset missing or unreadable")) << log_text();
    // The loading flag must not stay set after a failed load, or the model would keep its output
    // muted and hold notes back.
    EXPECT_FALSE (model().is_loading_preset());
    EXPECT_FALSE (model().get_undo_manager()->canUndo());
}

TEST_F (TheModelTest, FactoryPresetsAreWrittenAndTheMainOneLoadsAtStart)
{
    // Has to precede make(): the main preset is loaded during construction, so files written later
    // would not be picked up.
    write_factory_content();
    ASSERT_TRUE (get_init_preset_file().existsAsFile());
    ASSERT_TRUE (get_factory_main_preset_file().existsAsFile());

    make();
    auto& m = model();
    EXPECT_EQ (m.get_state()->get_patch_name(), "THE TOLVAR");
    EXPECT_EQ (m.plugin_state->get_author_name(), "Velmarok");
    // The main preset has one modulation and the init preset none, so this count shows that the
    // modulation part was replaced too and not just the patch name.
    EXPECT_EQ (m.get_modulation_registry()->get_tree().getNumChildren(), 1);
    // The first load is not an undo step.
    EXPECT_FALSE (m.get_undo_manager()->canUndo());

    m.load_init_patch ({});
    EXPECT_EQ (m.get_state()->get_patch_name(), "INIT");
    EXPECT_EQ (m.get_modulation_registry()->get_tree().getNumChildren(), 0);
}

// A host creates the instance on a thread of its own while the message
// thread dispatches nothing, then sets a saved state on the message thread
// (a project being reopened): the constructor has applied the main preset
// itself, and nothing of it lands on the host's state afterwards.
TEST_F (TheModelTest, AnInstanceMadeOnAHostThreadStartsWithItsPresetAndKeepsTheHostsState)
{
    write_factory_content();
    juce::MemoryBlock saved;
    // This first instance only produces the host's saved state, with INIT loaded so that it
    // differs from the main preset the second instance starts with.
    make();
    ASSERT_TRUE (model().load_init_patch ({}));
    processor->getStateInformation (saved);
    settle();
    processor.reset();

    // The message thread sits in join() while the constructor runs. A constructor that waited for
    // a posted call to be dispatched would never return, and the test would hang here.
    std::thread host ([this] { make(); });
    host.join();
    auto& m = model();
    EXPECT_EQ (m.get_state()->get_patch_name(), "THE TOLVAR");
    EXPECT_FALSE (m.get_undo_manager()->canUndo());

    // The state is set before any messages are pumped. If the constructor had left work posted,
    // settle() would run it after this call and the name would change from INIT back to THE
    // TOLVAR.
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    settle();
    EXPECT_EQ (m.get_state()->get_patch_name(), "INIT");
    EXPECT_EQ (m.get_modulation_registry()->get_tree().getNumChildren(), 0);
}

// A preset load ramps the output to silence before the state changes: the
// audio thread has seen the mute by the time the load applies the state.
TEST_F (TheModelTest, APresetLoadWaitsForTheAudioThreadToMute)
{
    write_factory_content();
    // A host with small blocks and one with large blocks far apart.
    struct Case { int block; int pause_ms; };
    // At 48000 Hz a block of 4096 samples covers about 85 ms, more than the whole 20 ms fade,
    // while one of 512 covers about 11 ms, so the fade needs two of them. The wait for the mute
    // has to work for both.
    for (const auto& c : { Case { 512, 2 }, Case { 4096, 80 } })
    {
        SCOPED_TRACE (c.block);
        make();
        auto& m = model();
        processor->prepareToPlay (48000.0, c.block);

        std::atomic<bool> running { true };
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, c.block);
            juce::MidiBuffer midi;
            while (running.load())
            {
                processor->processBlock (buffer, midi);
                std::this_thread::sleep_for (std::chrono::milliseconds (c.pause_ms));
            }
        });

        // With 80 ms between calls only about 62 host blocks fit into 5 seconds, so reaching 300
        // relies on the counter advancing several times per host block.
        ASSERT_TRUE (test::pump_messages ([&] { return m.get_audio_blocks() > 300; }, 5000));
        std::vector<bool> muted_when_applied;
        Receiver receiver;
        // The handler records the mute at the moment the state is about to be replaced. Collecting
        // into a vector also proves that the load happened exactly once.
        m.get_state()->_on_before_load.connect (&receiver, [&] { muted_when_applied.push_back (m.is_audio_muted()); });
        EXPECT_TRUE (m.load_preset_file (get_init_preset_file(), false, {}, {}));
        // The mute is lifted by processing further blocks, so the audio thread may be stopped only
        // after this wait.
        EXPECT_TRUE (test::pump_messages ([&] { return ! m.is_audio_muted(); }));
        running = false;
        audio.join();
        EXPECT_EQ (muted_when_applied, std::vector<bool> { true });
        // Disconnected before the teardown so that later signals cannot add to this round's
        // result.
        receiver.disconnect_all();
        settle();
        processor.reset();
    }
}

TEST_F (TheModelTest, TheFadeTakesItsFirstTargetAtOnceAndRampsOver20Milliseconds)
{
    make();
    auto& m = model();
    m.prepare (48000.0);
    // The float 0.02f is slightly below 0.02, so the product is about 959.99998 and floors to 959.
    // Computing with a double 0.02 would give 960 and no longer match the ramp.
    const int steps = (int) std::floor ((double) 0.02f * 48000.0);
    ASSERT_EQ (steps, 959);
    juce::MidiBuffer midi;

    // The first block after prepare() jumps straight to the target of 1 instead of ramping up from
    // silence.
    m.process (midi, 32);
    EXPECT_EQ (m.get_fade().getCurrentValue(), 1.0f);

    m.loading_preset = true;
    for (int done = 0; done < steps; done += 32)
    {
        // 959 is not a multiple of 32: after 29 blocks of 32, which make 928 samples, the last
        // call takes the remaining 31, so the ramp ends exactly on a block boundary.
        const int n = juce::jmin (32, steps - done);
        m.process (midi, n);
        // A linear ramp: after the first 32 samples the gain is 1 - 32/959, about 0.9666.
        const float expected = 1.0f - (float) (done + n) / (float) steps;
        EXPECT_NEAR (m.get_fade().getCurrentValue(), expected, 1e-4f) << done + n;
    }
    EXPECT_EQ (m.get_fade().getCurrentValue(), 0.0f);
    // One more block runs after the ramp has reached zero before the mute is checked, so the test
    // does not demand it in the very block that completes the fade.
    m.process (midi, 32);
    EXPECT_TRUE (m.is_audio_muted());

    m.loading_preset = false;
    m.process (midi, 32);
    // The way back up ramps as well, giving 32/959, about 0.033, after one block. The mute is
    // already off at this point, not only once the gain is back at 1.
    EXPECT_NEAR (m.get_fade().getCurrentValue(), 32.0f / (float) steps, 1e-4f);
    EXPECT_FALSE (m.is_audio_muted());
}

// While a preset loads only note messages are held back; the slide and
// pressure tables still follow the controllers.
TEST_F (TheModelTest, WhileMutedControllersStillReachTheChannelTables)
{
    make();
    auto& m = model();
    m.prepare (48000.0);
    // Set before the first block, so the fade has no earlier target to ramp down from.
    m.loading_preset = true;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (3, 60, 0.5f), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, 100), 1);
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 50), 2);
    m.process (midi, 32);
    // The buffer ends up empty, controllers included, yet the tables below hold their values. The
    // controllers must therefore be read before the events are discarded.
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (m.synth->channel_tables.get_slide (3), 100);
    EXPECT_EQ (m.synth->channel_tables.get_pressure (1), 50);
}

TEST_F (TheModelTest, LatencyFollowsTheLimiterSwitchAtTheCurrentRate)
{
    struct Case { double rate; int samples; };
    // Each expected latency is just under 5 ms at its rate: 239 samples at 48000 Hz is about 4.98
    // ms, and 479 at 96000 Hz about 4.99 ms.
    for (const auto& c : { Case { 48000.0, 239 }, Case { 44100.0, 220 }, Case { 96000.0, 479 } })
    {
        SCOPED_TRACE (c.rate);
        make();
        processor->prepareToPlay (c.rate, 512);
        auto* limiter = processor->getParameters()[0];
        for (auto* p : processor->getParameters())
            if (auto* with_id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); with_id->paramID == "limiter_on")
                limiter = p;
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;

        // A host automates the switch from its own thread.
        std::thread host ([&] { limiter->setValueNotifyingHost (1.0f); });
        // Joined before any pumping, so the parameter change must return without needing the
        // message thread. The new latency is worked out afterwards, while messages are dispatched.
        host.join();
        ASSERT_TRUE (test::pump_messages ([&] { return processor->get_requested_latency().load() == c.samples; }));
        // The request and the reported latency are separate steps: the host still sees 0 until the
        // next processBlock() takes the requested value over. Switching the limiter off below goes
        // through the same two steps.
        EXPECT_EQ (processor->getLatencySamples(), 0);
        processor->processBlock (buffer, midi);
        EXPECT_EQ (processor->getLatencySamples(), c.samples);

        limiter->setValueNotifyingHost (0.0f);
        ASSERT_TRUE (test::pump_messages ([&] { return processor->get_requested_latency().load() == 0; }));
        processor->processBlock (buffer, midi);
        EXPECT_EQ (processor->getLatencySamples(), 0);
        settle();
        processor.reset();
    }
}

//==============================================================================
TEST_F (TheModelTest, UserPresetSubfolderRule)
{
    const auto user = get_user_presets_folder();
    struct Case { juce::File file; const char* expected; };
    // An empty result means the file lies directly in the user folder, and a name means exactly
    // one level down. The marker <> covers both deeper nesting and files outside the user folder.
    const Case cases[] {
        { user.getChildFile ("A.tolvar"), "" },
        { user.getChildFile ("BASS/A.tolvar"), "BASS" },
        { user.getChildFile ("BASS/DEEP/A.tolvar"), "<>" },
        { roots.root().getChildFile ("elsewhere/A.tolvar"), "<>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TheModel::user_preset_subdir_of (c.file), c.expected) << c.file.getFullPathName();
}

TEST_F (TheModelTest, AFailedSaveIsReportedAndNotRecordedAsLastSaved)
{
    make();
    auto& m = model();
    auto& settings = processor->get_settings();

    // The target's folder is a plain file: nothing can be written there.
    const auto blocker = get_user_presets_folder().getChildFile ("BLOCKER");
    // With a plain file named BLOCKER in place, BLOCKER/A.tolvar can have no parent folder, so the
    // save fails on any platform without touching permissions.
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_FALSE (m.save_user_preset (blocker.getChildFile ("A.tolvar"), false));
    EXPECT_EQ (m.get_last_save_time(), 0);
    // Passes if the properties file was never created or if it exists without the key. Other code
    // may write the file, so its mere existence proves nothing.
    EXPECT_FALSE (get_last_saved_prop_file().existsAsFile()
                  && juce::PropertiesFile (get_last_saved_prop_file(), make_model_prop_file_options())
                         .containsKey (last_saved_time_key));

    // Taken before the save, so the recorded time can be compared with it without knowing its
    // exact value.
    const auto before = juce::Time::currentTimeMillis();
    const auto good = get_user_presets_folder().getChildFile ("BASS/MY PAD.tolvar");
    EXPECT_TRUE (m.save_user_preset (good, false));
    EXPECT_TRUE (good.existsAsFile());
    EXPECT_GE (m.get_last_save_time(), before);
    // A fresh PropertiesFile reads from disk, so this checks what was stored and not a value
    // cached in the model. The 64-bit getter is needed because milliseconds since 1970 do not fit
    // into 32 bits.
    EXPECT_EQ (juce::PropertiesFile (get_last_saved_prop_file(), make_model_prop_file_options())
                   .getValue (last_saved_time_key).getLargeIntValue(),
               m.get_last_save_time());
    EXPECT_EQ (settings.getValue (settings_key::LAST_USER_PRESET_SUBDIR), "BASS");
    EXPECT_EQ (m.get_state()->get_patch_name(), "MY PAD");
}

TEST_F (TheModelTest, InitPatchFallsBackToTheFactoryOne)
{
    write_factory_content();
    PluginLogger::reset_for_tests();
    make();
    auto& m = model();
    ASSERT_TRUE (m.save_as_init_patch());
    const auto user_init = get_user_presets_folder().getChildFile ("USER_INIT.tolvar");
    EXPECT_TRUE (user_init.existsAsFile());
    EXPECT_EQ (processor->get_settings().getValue (settings_key::INIT_PATCH), user_init.getFullPathName());

    // The setting still holds the path of the deleted file, which is the case that must fall back
    // to the factory preset.
    ASSERT_TRUE (user_init.deleteFile());
    // A different name first, so that finding INIT afterwards can only come from the load.
    m.get_state()->set_patch_name ("SOMETHING", false);
    m.load_init_patch ({});
    EXPECT_TRUE (log_text().contains ("There is no init patch specified by user - use the one from factory instead"));
    EXPECT_EQ (m.get_state()->get_patch_name(), "INIT");
    EXPECT_EQ (m.plugin_state->get_author_name(), read_author_name_setting (*m.author_file));

    // Now neither init file exists. The load has to leave the current state alone, which the name
    // KEPT shows.
    get_init_preset_file().deleteFile();
    m.get_state()->set_patch_name ("KEPT", false);
    m.load_init_patch ({});
    EXPECT_TRUE (log_text().contains ("The init file does not exist - cant init."));
    EXPECT_EQ (m.get_state()->get_patch_name(), "KEPT");
}

TEST_F (TheModelTest, HostStateCarriesTheInstanceValuesButNotTheSynthSetup)
{
    make();
    auto& m = model();
    m.instance_values->PolyCap.set (5);
    m.synth_setup->MasterTune.set (442.0);
    juce::MemoryBlock block;
    processor->getStateInformation (block);

    // Both values are changed after saving, so the load reveals which one the state carries:
    // PolyCap returns from 9 to 5, while MasterTune stays at 436 and does not go back to 442.
    m.instance_values->PolyCap.set (9);
    m.synth_setup->MasterTune.set (436.0);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (m.instance_values->PolyCap.get(), 5);
    EXPECT_EQ (m.synth_setup->MasterTune.get(), 436.0);

    // Also from a host thread, which the model moves to the message thread.
    m.instance_values->PolyCap.set (11);
    std::atomic<bool> done { false };
    std::thread host ([&] { processor->setStateInformation (block.getData(), (int) block.getSize()); done = true; });
    // Messages are pumped until the call has returned, and only then is the thread joined. Joining
    // first would block the message thread that the host's call depends on.
    ASSERT_TRUE (test::pump_messages ([&] { return done.load(); }));
    host.join();
    EXPECT_EQ (m.instance_values->PolyCap.get(), 5);
}

//==============================================================================
TEST_F (TheModelTest, ResettingTheCockpitIsOneUndoStep)
{
    make();
    auto& m = model();
    auto registry = m.get_param_registry();
    juce::Array<std::shared_ptr<PluginParam>> params;
    for (const auto& id : m.cockpit_param_ids)
        if (auto p = registry->get_param (id.replace ("$", "1")))
            params.add (p);
    ASSERT_EQ (params.size(), 17);
    juce::Array<float> changed;
    for (auto& p : params)
    {
        // Each edit gets a transaction of its own, so undoing the reset must bring back these
        // edited values and not the defaults.
        m.get_undo_manager()->begin_transaction ("edit " + p->get_spec().id);
        // Picks a value at least 0.4 away from the default: a default of 0.7 gives 0.1, and one of
        // 0.5 gives 0.9. A reset that did nothing could not pass.
        const float v = p->get_float_value().get_default_value01() > 0.5f ? 0.1f : 0.9f;
        p->set_value01 (v);
        // Reads the value back instead of keeping v, so the comparison after the undo also holds
        // for a parameter that stores something slightly different.
        changed.add (p->get_value01());
    }
    // The host parameter tree records its values on its own timer: let it.
    const auto flush = [] { test::pump_messages ([] { return false; }, 700); };
    // The predicate is never true, so this pumps for the full 700 ms. Without it the edits could
    // still be waiting for the timer when the reset begins its own transaction.
    flush();
    m.reset_cockpit (1);
    flush();
    for (auto& p : params)
        EXPECT_NEAR (p->get_value01(), p->get_float_value().get_default_value01(), 1e-6f) << p->get_spec().id;
    EXPECT_EQ (m.get_undo_manager()->getUndoDescription(), "Reset cockpit for OSC 1");
    m.get_undo_manager()->undo();
    flush();
    for (int i = 0; i < params.size(); ++i)
        EXPECT_NEAR (params[i]->get_value01(), changed[i], 1e-6f) << params[i]->get_spec().id;
    // The usage count is kept under the action without its target, so the ending "for OSC 1" is
    // dropped, and the undo does not take the count back.
    EXPECT_EQ (m.get_usage_stats().counts.at ("Reset cockpit"), 1);
}

TEST_F (TheModelTest, ExpressionAndMacroSourcesAreCounted)
{
    PluginLogger::reset_for_tests();
    make();
    auto& m = model();
    auto source = [] (const char* type, int index)
    {
        juce::ValueTree tree (type);
        if (index != 0)
            tree.setProperty (MOD_SRC_INDEX, index, nullptr);
        return tree;
    };
    // The first three sources are counted. The fourth is only logged, so the count stays at 3.
    for (int i = 1; i <= 4; ++i)
        m.on_mod_src_added (source ("EXP", i));
    EXPECT_EQ (m.get_exp_count(), 3);
    EXPECT_TRUE (log_text().contains ("Mod src EXP gets added ... but there are already 3"));

    // An index of 5 is reported as invalid, but the source is counted all the same.
    m.on_mod_src_added (source ("MAC", 5));
    EXPECT_EQ (m.get_mac_count(), 1);
    EXPECT_TRUE (log_text().contains ("MAC tree added with invalid Mod_Src_Idx=5"));

    // The count goes from 1 to 0 and then to -1. It is not held at zero, and the second removal is
    // the one that writes the log line.
    m.on_mod_src_removed (source ("MAC", 5));
    m.on_mod_src_removed (source ("MAC", 5));
    EXPECT_EQ (m.get_mac_count(), -1);
    EXPECT_TRUE (log_text().contains ("ModSrc Mac gets removed, but there is no more Macs!?"));
}

TEST_F (TheModelTest, LfoLengthFitting)
{
    make();
    auto& m = model();
    struct Case { double length; double bpm; double rate; double fitted_bpm; };
    // One cycle lasts 240 / (rate * bpm) seconds. A length of 3 at 120 bpm gives 240 / (2/3 * 120)
    // = 3. A length of 1000 is fitted with 0.016 at 30 bpm, a cycle of 500, half the length. Where
    // nothing fits, both fields are -1.
    const Case cases[] {
        { 2.0, 120.0, 1.0, 120.0 },
        { 3.0, 120.0, 2.0 / 3.0, 120.0 },
        { 1000.0, 120.0, 0.016, 30.0 },
        { 0.001, 120.0, -1.0, -1.0 },
    };
    for (const auto& c : cases)
    {
        processor->get_playhead()->bpm = c.bpm;
        const auto fit = m.fit_lfo_length (c.length);
        EXPECT_NEAR (fit.rate, c.rate, 1e-9) << c.length;
        EXPECT_NEAR (fit.bpm, c.fitted_bpm, 1e-9) << c.length;
        // Wherever a fit exists, one cycle lasts the sample length times a power of two.
        if (fit.rate > 0.0)
        {
            // For the length of 1000 the ratio is 500 / 1000, whose log2 is -1. A whole number
            // here means that sample and cycle stay aligned by doubling or halving.
            const double cycles = std::log2 ((240.0 / (fit.rate * fit.bpm)) / c.length);
            EXPECT_NEAR (cycles, std::round (cycles), 1e-9);
        }
    }

    processor->get_playhead()->bpm = 120.0;
    m.set_lfo_rate_from_sample (1, 1000.0);
    EXPECT_NEAR (m.get_param ("cfo1_BPM")->get_value(), 30.0f, 1e-3f);
    EXPECT_NEAR (m.get_param ("cfo1_RATE")->get_value(), 0.016f, 1e-4f);
    // The fit used 30 bpm and not the playhead's 120, so the LFO cannot run in sync. The length of
    // 2 below fits at 120 itself, and sync comes on.
    EXPECT_FALSE (m.get_param ("cfo1_SYNC")->is_on());
    m.set_lfo_rate_from_sample (1, 2.0);
    EXPECT_TRUE (m.get_param ("cfo1_SYNC")->is_on());
}

//==============================================================================
TEST_F (TheModelTest, TeardownAddsTheUndoCountsToTheUsageFile)
{
    make();
    // The three transactions differ in their tag but share the key "Add tag": two from this
    // instance and one from the next give 3.
    model().get_undo_manager()->begin_transaction ("Add tag BASS");
    model().get_undo_manager()->begin_transaction ("Add tag PAD");
    settle();
    // The counts reach the file during teardown, so this instance must be gone before the next one
    // is made. The second teardown has to add to the stored numbers, not overwrite them.
    processor.reset();
    make();
    model().get_undo_manager()->begin_transaction ("Add tag LEAD");
    settle();
    processor.reset();

    UsageStats stats;
    ASSERT_TRUE (usage_stats_from_var (juce::JSON::parse (get_use_stats_file().loadFileAsString()), stats));
    EXPECT_EQ (stats.counts.at ("Add tag"), 3);
}

//==============================================================================
namespace {

// RMS of both channels over the samples.
double rms (const juce::AudioBuffer<float>& buffer, int start, int count)
{
    // Summed in double, because many small squares added in float would lose precision. The buffer
    // must have two channels, and count must be above zero since it is a divisor.
    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < start + count; ++i)
            sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    return std::sqrt (sum / (2.0 * count));
}

// Drives a prepared processor the way a host does and collects the output. It holds a reference,
// so run() must not be called once the processor has been reset.
struct Render
{
    explicit Render (TheProcessor& p, double rate = 48000.0, int block = 512) : processor (p), host_block (block)
    {
        processor.prepareToPlay (rate, block);
        midi.ensureSize (4096);
    }

    // Renders whole host blocks; events at sample 0 of the first block.
    juce::AudioBuffer<float> run (int blocks, std::vector<juce::MidiMessage> events = {})
    {
        juce::AudioBuffer<float> out (2, blocks * host_block);
        juce::AudioBuffer<float> block (2, host_block);
        for (int b = 0; b < blocks; ++b)
        {
            // Cleared for each block, so the events are sent once and nothing left in the buffer
            // by the previous call is fed in again.
            midi.clear();
            if (b == 0)
                for (auto& e : events)
                    midi.addEvent (e, 0);
            processor.processBlock (block, midi);
            // Appends the block at its offset: with 512 samples per block, block 3 starts at
            // sample 1536.
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, b * host_block, block, ch, 0, host_block);
        }
        return out;
    }

    TheProcessor& processor;
    int host_block;
    juce::MidiBuffer midi;
};

std::vector<juce::MidiMessage> chord_on() { return { juce::MidiMessage::noteOn (1, 60, 0.8f), juce::MidiMessage::noteOn (1, 64, 0.8f), juce::MidiMessage::noteOn (1, 67, 0.8f) }; }
// Releases exactly the notes and channel of chord_on(). A note missing here would keep sounding
// and spoil the check for silence.
std::vector<juce::MidiMessage> chord_off() { return { juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::noteOff (1, 64), juce::MidiMessage::noteOff (1, 67) }; }

// Besides infinities and NaN it rejects nonzero values below 1e-30, which catches tails decaying
// towards the slow denormal range. Exact zero is accepted.
bool all_finite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)) || (b.getSample (ch, i) != 0.0f && std::abs (b.getSample (ch, i)) < 1.0e-30f))
                return false;
    return true;
}

} // namespace

TEST_F (TheModelTest, AChordSoundsWhileHeldAndFadesAfterRelease)
{
    // The defaults must come first: the factory files written for the second pass stay in the
    // shared data root, and any processor made after that would load the main preset.
    for (const bool with_factory : { false, true })
    {
        SCOPED_TRACE (with_factory ? "THE TOLVAR" : "defaults");
        if (with_factory)
            write_factory_content();
        make();
        Render render (*processor);
        // Ten blocks without notes must be exactly zero, so whatever is heard later is due to the
        // chord.
        const auto before = render.run (10);
        const auto held = render.run (100, chord_on());
        // 400 blocks of 512 samples are about 4.3 seconds, which leaves the release and the
        // effects time to die away before the last 100 ms are measured.
        const auto released = render.run (400, chord_off());
        EXPECT_EQ (rms (before, 0, before.getNumSamples()), 0.0);
        EXPECT_TRUE (all_finite (held) && all_finite (released));
        if (! with_factory)
        {
            // A fresh model's oscillator strip is empty: its voices run silent.
            EXPECT_EQ (rms (held, 0, held.getNumSamples()), 0.0);
            settle();
            processor.reset();
            continue;
        }
        EXPECT_GT (rms (held, held.getNumSamples() - 4800, 4800), 1.0e-3);
        EXPECT_LT (rms (released, released.getNumSamples() - 4800, 4800), 1.0e-5);
        settle();
        processor.reset();
    }
}

// While a preset loads, notes are held back and the output is silent; a
// note sent after the load sounds.
TEST_F (TheModelTest, NotesDuringALoadAreHeldBack)
{
    write_factory_content();
    make();
    Render render (*processor);
    // The flag is set by hand, so the mute lasts exactly as long as this test wants and no real
    // load changes the state.
    model().loading_preset = true;
    const auto muted = render.run (40, chord_on());
    model().loading_preset = false;
    // No events are sent here. Silence shows that the chord from the muted stretch was dropped and
    // not queued for later.
    const auto after = render.run (40);
    EXPECT_EQ (rms (muted, 0, muted.getNumSamples()), 0.0);
    EXPECT_EQ (rms (after, 0, after.getNumSamples()), 0.0);
    const auto played = render.run (40, chord_on());
    EXPECT_GT (rms (played, played.getNumSamples() - 4800, 4800), 1.0e-3);
}

TEST_F (TheModelTest, TenSecondsOfEightNotesAllocateNothing)
{
    write_factory_content();
    make();
    Render render (*processor);
    std::vector<juce::MidiMessage> notes;
    for (int i = 0; i < 8; ++i)
        notes.push_back (juce::MidiMessage::noteOn (1, 40 + 5 * i, 0.8f));
    // The MIDI strip lets its reset after the first preset load run out first.
    render.run (4);
    // The notes start before the guard is armed, so the measurement covers steady playing and not
    // the start of the voices.
    render.run (2, notes);
    // Buffers made outside the measured part. Render::run() is not used for it because it
    // allocates its output on each call.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    bool clean = true;
    test::AllocationGuard guard;
    {
        const AudioThread::Scope audio;
        // 480000 / 512 is rounded down to 937 blocks, slightly less than ten seconds.
        for (int b = 0; b < 48000 * 10 / 512; ++b)
        {
            processor->processBlock (block, midi);
            // The result is gathered in a flag, because a test macro inside the loop could
            // allocate and be counted by the guard.
            clean = clean && all_finite (block);

        }
    }
    // Disarmed before the expectations, which may allocate themselves.
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    EXPECT_EQ (guard.waits(), 0u);
    EXPECT_TRUE (clean);
    // The notes must still sound at the end, otherwise the loop would have measured idle voices.
    EXPECT_GT (rms (block, 0, 512), 1.0e-4);
}

// The recorder starts at the first note after silence, from that note's
// position, and captures what the output stage gives; a note while the
// preset loads never arms it, and after a reset of the audio the next note
// starts a new phrase even if a key was held.
TEST_F (TheModelTest, TheRecorderFollowsPhrasesOfTheIncomingNotes)
{
    make();
    auto& m = model();
    m.prepare (48000.0);
    // 1440000 samples are 30 seconds at 48000 Hz. The 2880000 at 96000 Hz below are the same time,
    // so the capacity follows the rate.
    EXPECT_EQ (m.recorder.get_capacity(), 1440000);
    juce::MidiBuffer midi;
    auto sub_block = [&] (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
    {
        midi.clear();
        for (const auto& [message, position] : events)
            midi.addEvent (message, position);
        m.process (midi, 32);
    };

    m.loading_preset = true;
    sub_block ({ { juce::MidiMessage::noteOn (1, 60, 0.8f), 3 } });
    EXPECT_EQ (m.recorder.get_state(), Recorder::off);
    m.loading_preset = false;

    sub_block ({ { juce::MidiMessage::noteOn (1, 60, 0.8f), 10 } });
    EXPECT_EQ (m.recorder.get_state(), Recorder::recording);
    // Recording begins at the note's position within the block: 32 - 10 = 22 samples.
    EXPECT_EQ (m.recorder.get_recording_position(), 22);
    sub_block ({ { juce::MidiMessage::noteOn (1, 64, 0.8f), 0 }, { juce::MidiMessage::noteOff (1, 60), 5 } });
    // A further full block gives 22 + 32 = 54. Releasing note 60 does not end the phrase, since
    // note 64 is still held.
    EXPECT_EQ (m.recorder.get_recording_position(), 54);

    m.reset_audio();
    sub_block ({});
    sub_block ({ { juce::MidiMessage::noteOn (1, 67, 0.8f), 30 } });
    // Note 64 was never released, yet the note at position 30 starts a new phrase with 32 - 30 = 2
    // samples. Had the reset kept the held key, the position would not start over.
    EXPECT_EQ (m.recorder.get_recording_position(), 2);

    m.prepare (48000.0);
    EXPECT_EQ (m.recorder.get_state(), Recorder::off);
    m.prepare (96000.0);
    EXPECT_EQ (m.recorder.get_capacity(), 2880000);
}

TEST_F (TheModelTest, TheUsersSetupReachesTheSynthesiser)
{
    {
        // Saved as the most recent setup before the processor exists, because that file is read
        // during construction. The scope ends before make(), so only the file carries the values
        // over.
        auto setup = std::make_shared<vlmk::Setup> (TheSetup::type_name);
        TheSetup values (setup);
        values.CpuMode.set (1.9);
        values.MasterTune.set (442.0);
        ASSERT_TRUE (setup->save_to_file (get_most_recent_setup_file(), true).startsWith ("Saved setup as"));
    }
    PluginLogger::reset_for_tests();
    make();
    auto& m = model();
    // The stored 1.9 arrives as 1: the mode is cut to a whole number, not rounded.
    EXPECT_EQ (m.synth->get_cpu_mode(), 1);
    EXPECT_EQ (m.synth->get_master_tune(), 442.0f);
    // The two ranges were not set in the saved setup, so they show their defaults.
    EXPECT_EQ (m.synth->get_pitchbend_range(), 2.0f);
    EXPECT_EQ (m.synth->get_glide_range(), 2.0f);
    // Applied at construction without a log line; later changes log theirs.
    EXPECT_FALSE (log_text().contains ("Changed master_pitch"));

    // No messages are pumped before the checks, so a change to the setup has to reach the synth
    // within the call to set().
    m.synth_setup->MasterTune.set (440.0);
    m.synth_setup->PBRange.set (12.0);
    m.synth_setup->GlideRange.set (2.5);
    EXPECT_EQ (m.synth->get_master_tune(), 440.0f);
    EXPECT_EQ (m.synth->get_pitchbend_range(), 12.0f);
    EXPECT_EQ (m.synth->get_glide_range(), 2.5f);
    const auto log = log_text();
    EXPECT_TRUE (log.contains ("Changed master_pitch of A to 440 hz."));
    EXPECT_TRUE (log.contains ("Changed pitchbend range to 12 semitones."));
    EXPECT_TRUE (log.contains ("Changed glide range to 2.5 semitones."));
}

TEST_F (TheModelTest, AReferencePitchIsOneUndoStepAndReachesTheSampleSlot)
{
    make();
    auto& m = model();
    int changes = 0;
    Receiver receiver;
    m._on_osc_sample_set_changed.connect (&receiver, [&] { ++changes; });
    // Kept to show that a change for oscillator 1 leaves the second slot untouched.
    const auto slot2_before = m.plugin_state->get_nmf_set (2);

    m.set_osc_reference_pitch (1, 440.0, "A");
    EXPECT_EQ (m.get_undo_manager()->getUndoDescription(), "Change reference pitch for osc 1 to A");
    EXPECT_EQ (changes, 1);
    ASSERT_NE (m.osc_sample_set, nullptr);
    EXPECT_EQ (m.osc_sample_set->base_pitch, 440.0);
    EXPECT_TRUE (m.plugin_state->get_nmf_set (2) == slot2_before);
    receiver.disconnect_all();
}

// A machine with only the program installed gets the factory presets from
// the copy beside it; a newer build's copy replaces an older one.
TEST_F (TheModelTest, FactoryPresetsAreInstalledFromTheProgramsOwnCopy)
{
    const auto bundle = roots.root().getChildFile ("Tolvar.vst3/Contents");
    const auto program = bundle.getChildFile ("x86_64-linux/Tolvar.so");
    const auto bundled = bundle.getChildFile ("Resources/FACTORY");
    // The folder does not exist yet, so the search gives an empty File and not a path that merely
    // could exist.
    EXPECT_EQ (find_bundled_factory_folder (program), juce::File());
    ASSERT_TRUE (bundled.createDirectory());
    bundled.getChildFile (init_preset_file_name).replaceWithText ("init v1");
    bundled.getChildFile (main_preset_file_name).replaceWithText ("main v1");
    // The search starts from the program's own path: Resources lies beside the architecture folder
    // that holds the program, both inside Contents.
    ASSERT_EQ (find_bundled_factory_folder (program), bundled);

    const auto factory = get_factory_folder();
    struct Case { const char* name; std::function<void()> before; int copied; };
    // The cases build on one another and must stay in this order, each starting from what the last
    // one installed. In the newer build the text changes from v1 to v2 at equal length, so
    // comparing sizes alone would miss it.
    const Case cases[] {
        { "fresh machine", [] {}, 2 },
        { "already installed", [] {}, 0 },
        { "newer build", [&] { bundled.getChildFile (main_preset_file_name).replaceWithText ("main v2"); }, 1 },
        { "one deleted", [&] { factory.getChildFile (init_preset_file_name).deleteFile(); }, 1 },
    };
    for (const auto& c : cases)
    {
        c.before();
        // The return value counts the files actually copied, so 0 means that both were already up
        // to date.
        EXPECT_EQ (install_factory_presets (bundled, factory), c.copied) << c.name;
        EXPECT_TRUE (factory.getChildFile (main_preset_file_name).hasIdenticalContentTo (bundled.getChildFile (main_preset_file_name)))
            << c.name;
    }
    // An empty source folder, which is what a failed search returns, copies nothing.
    EXPECT_EQ (install_factory_presets (juce::File(), factory), 0);
}

// Host parameter values reach the state tree on a timer. Each still joins the
// transaction it was made in, even when the next one begins before the timer
// runs, and an undo straight after a change takes that change back.
TEST_F (TheModelTest, HostParameterChangesJoinTheirOwnTransaction)
{
    make();
    settle();
    auto& m = model();
    auto& undo = *m.get_undo_manager();
    auto* gain = m.get_host_parameters().getParameter ("master_gain");
    // Despite its name, this variable holds the limiter switch.
    auto* filter = m.get_host_parameters().getParameter ("limiter_on");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (filter, nullptr);
    // Drops whatever construction left behind, so the steps undone below can only be the two made
    // here.
    undo.clearUndoHistory();
    const float gain_before = gain->getValue(), filter_before = filter->getValue();

    undo.begin_transaction ("Change Param Out Gain");
    gain->setValueNotifyingHost (0.9f);
    undo.end_transaction();
    undo.begin_transaction ("Change Param Limiter On");
    // Flips the switch whatever its start value, so the change is real and there is something to
    // undo.
    filter->setValueNotifyingHost (filter_before > 0.5f ? 0.0f : 1.0f);
    // No end: the change is still waiting when the undo comes.

    ASSERT_TRUE (undo.canUndo());
    // No messages were pumped since the changes, so the step must first collect the waiting values
    // itself. Otherwise it would find the limiter's transaction empty and undo the wrong thing.
    EXPECT_TRUE (m.perform_undo_step (false));
    EXPECT_EQ (filter->getValue(), filter_before);
    EXPECT_FLOAT_EQ (gain->getValue(), 0.9f) << "the gain change is a step of its own";
    EXPECT_EQ (undo.getUndoDescription(), "Change Param Out Gain");
    EXPECT_TRUE (m.perform_undo_step (false));
    EXPECT_FLOAT_EQ (gain->getValue(), gain_before);
}

