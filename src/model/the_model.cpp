/*
 * Builds the plugin's model, renders its audio sub-blocks, and loads, saves, resets and undoes its
 * sound. The constructor makes strips, state parts, chains and the synthesiser in an order the
 * later steps depend on, then loads the factory preset; the destructor takes the same web apart
 * from the sources inward. In process, MIDI runs through the MIDI chain into the synthesiser, then
 * the output stage, the recorder and the mute fade. Other threads steer that path through atomics:
 * a change of sound raises a mute, waits for audio_muted, resets the voices, edits the state and
 * lets the mute go.
 */
#include "model/the_model.h"

#include "dsp/midi/note_counts.h"

#include "blocks/block_chain_def.h"
#include "core/audio_thread.h"
#include "core/ids.h"
#include "core/logging.h"
#include "core/product.h"
#include "core/to_string.h"
#include "core/user_folders.h"
#include "core/user_message.h"
#include "engine/output_stage.h"
#include "engine/the_synth.h"
#include "model/chain_mod_strip.h"
#include "modulation/mod_src_adsr.h"
#include "modulation/mod_src_midi.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_src_registry.h"
#include "modulation/mod_strip_state.h"
#include "modulation/modulation_registry.h"
#include "modulation/synth.h"
#include "params/param_registry.h"
#include "params/playhead.h"
#include "params/plugin_param.h"
#include "params/settings_store.h"
#include "presets/preset_browser.h"
#include "presets/preset_collection.h"
#include "presets/preset_meta.h"
#include "presets/tag_groups.h"
#include "samples/nmf_set.h"
#include "samples/wt4_sample.h"
#include "state/instance_values.h"
#include "state/setup.h"
#include "state/state_reduction.h"
#include "state/undo.h"

#include <cmath>

namespace vlmk {

namespace {

// These names are written on the root of the saved state by write_preset_metadata, so they are
// part of the preset format: renaming one means that presets already saved no longer match it.
const juce::Identifier Q_TAGS ("Q_TAGS");
const juce::Identifier Q_NOTES ("Q_NOTES");
const juce::Identifier Q_AUTHOR ("Q_AUTHOR");

// "$" stands for the oscillator number and is filled in at use: for oscillator 2, "osc$_pan"
// becomes "osc2_pan".
juce::StringArray cockpit_templates()
{
    return { "osc$_p0", "osc$_p1", "osc$_p2", "osc$_p3", "osc$_p4", "osc$_p5", "osc$_p6", "osc$_p7", "osc$_p8",
             "osc$_pos", "osc$_pA", "osc$_pB", "osc$_brass", "osc$_wtf", "osc$_gain", "osc$_pan", "osc$_smooth" };
}

// A message-thread receiver that lives for one preset load.
struct PatchNameUpdater : Receiver
{
    // Ends the connection when the load's scope closes. The connected handler refers to the
    // caller's on_loaded by reference, so it must not be reachable after load_preset_file returns.
    ~PatchNameUpdater() override { disconnect_all(); }
};

} // namespace

//==============================================================================
TheModel::TheModel (juce::AudioProcessor& owner, const ProcessorServices& services)
    : Model (owner, services),
      chain_defs (services.chain_defs),
      requested_latency (services.requested_latency),
      tag_groups (std::make_shared<TagGroups>()),
      midi_strip (make_strip ("midi")),
      osc_sample_set (make_nmf_set()),
      osc2_sample_set (make_nmf_set()),
      osc1_strip (make_strip ("osc1")),
      fil_strip (make_strip ("fil")),
      fx1_strip (make_strip ("fx1")),
      out (std::make_shared<TheOut> (*get_param_registry())),
      exp1_strip (make_strip ("exp1")),
      exp2_strip (make_strip ("exp2")),
      exp3_strip (make_strip ("exp3")),
      plugin_state (std::make_shared<ThePluginState> (Model::get_undo_manager())),
      author_file (open_author_settings (get_author_prop_file())),
      cockpit_param_ids (cockpit_templates()),
      last_saved_file (std::make_unique<juce::PropertiesFile> (get_last_saved_prop_file(), make_model_prop_file_options())),
      preset_index (AllPresets::get_shared()),
      collection_group (std::make_shared<PresetCollectionGroup> (preset_index->get_observer()))
{
    // The assertion is gone in release builds, and apply_strip_defaults and make_chains
    // dereference the pointer without a test, so the owner has to supply the definitions.
    jassert (chain_defs != nullptr);
    // Swapped with the sub-block's buffer, which the MIDI strip writes into.
    filtered_midi.ensureSize ((size_t) juce::jmax (filtered_midi_bytes, midi_note::strip_buffer_bytes));
    auto state = get_state();

    // 1. The state's hooks come before anything is loaded.
    state->eternal_object_ids = true;
    state->state_converter = [this] (juce::ValueTree tree) { return convert_sibling_state (tree); };

    // 2, 3. Strips, then the defaults of their block properties.
    make_lfo_strips();
    // Walks strip_states, so the LFO strips have to be made first or they would be left without
    // their defaults.
    apply_strip_defaults();

    // 4. Source bookkeeping.
    state->_on_child_added.connect (this, [this] (juce::ValueTree child) { on_mod_src_added (child); });
    state->_on_child_removed.connect (this, [this] (juce::ValueTree child) { on_mod_src_removed (child); });

    // 5-10. The preset library's parts.
    tag_groups->add_builtin_categories();
    // make_browser looks up "FAVED" by name and makes one filter for each tag category, so the
    // categories and the collections have to exist before it runs.
    for (const auto* name : { "FAVED", "SET 1", "SET 2", "SET 3", "SET 4" })
        collection_group->add_collection (name);
    make_browser();

    // 11, 12. Setups and the author.
    make_setups();
    // Reads author_file, which was opened in the initialiser list; load_init_patch reads the same
    // setting again for each init patch.
    log ("User/Author name: " + read_author_name_setting (*author_file));

    // 13-18. Parts of the state, the synthesiser, its chains and sources.
    register_parts();
    // The synthesiser takes the model's MIDI and effects chains; it makes the
    // oscillator and filter chains of each of its voices itself.
    make_chains();
    make_synth();
    // Runs the sanitizers that register_parts added, before the strip is connected to the
    // synthesiser and the source registry.
    get_mod_strip()->apply_sanitizers();
    Model::connect_mod_strip (synth.get(), get_mod_src_provider().get(), get_mod_src_registry().get(),
                              get_mod_strip().get());

    // 19-21.
    if (auto* settings = get_settings())
        uix_states.preset_folder.set (get_user_patch_save_dir (*settings));
    else
        uix_states.preset_folder.set (get_user_presets_folder());
    // The handler hands the set to the synthesiser, so it is connected once that exists. It is
    // also connected before the factory preset loads, so that a set in that preset reaches the
    // oscillators.
    plugin_state->_on_nmf_set_1_changed.connect (this, [this] { reload_osc_sample_set(); });
    limiter_param = get_param ("limiter_on");
    // This path follows changes through the message thread; follow_limiter_switch covers the same
    // switch from the audio thread. Both end in the same latency formula, so it does no harm when
    // both report one change.
    if (limiter_param != nullptr)
        limiter_param->get_float_value()._on_value01_changed.connect_on_message_thread (this, [this] (float)
                                                                                       { update_limiter_latency(); });

    // 22.
    last_saved_file->reload();
    // Milliseconds since the epoch, kept as text by save_user_preset. Without a stored value the
    // time reads as 0.
    last_save_time = last_saved_file->getValue (last_saved_time_key, "0").getLargeIntValue();

    // 23. The main factory preset; a missing one leaves the default state.
    // No other thread can reach the model yet: the preset is applied here and
    // now, on the thread that creates the instance (a host's), so that
    // nothing of it lands after the constructor, on a state the host sets.
    const auto main_preset = get_factory_main_preset_file();
    {
        const TheState::ScopedLoadInPlace in_place (*state);
        if (! load_preset_file (main_preset, false, {}, [] {}))
            log_error ("Main factory preset missing or unreadable - starting from the default state: "
                       + main_preset.getFullPathName());
    }

    // 24.
    if (auto* undo = Model::get_undo_manager())
    {
        // Drops whatever the setup and the first load recorded, so that the user cannot undo back
        // past the starting sound. Tracking starts after that.
        undo->clearUndoHistory();
        undo->enable_tracking();
    }

    // 25. After the first load, so that it does not reach these.
    // A load replaces the sound: muted around, reset once the output is silent.
    state->_on_before_load.connect (this, [this]
    {
        // Adds a hold that the _on_state_loaded handler below gives back. When load_preset_file
        // has already muted the output, begin_mute does not wait a second time.
        begin_mute();
        reset_audio();
    });
    state->_on_state_loaded.connect (this, [this] { end_mute(); });
    // Brings the tags, notes and author on the state's root up to date just before the root is
    // written out.
    state->_on_before_save.connect (this, [this] { write_preset_metadata(); });
    if (auto* undo = Model::get_undo_manager())
        undo->_on_new_transaction.connect (this, [this] (juce::String name) { count_undo_transaction (name); });
}

TheModel::~TheModel()
{
    // Comes first, so that no signal runs a handler of this object while its parts are being taken
    // down.
    disconnect_all();

    log_usage_stats (usage_stats, "session");
    save_usage_stats (usage_stats);

    // Sources routed to parameters hold themselves through the routes: drop
    // every route before the parts go.
    get_param_registry()->clear_all_modulation();
    get_modulation_registry()->remove_all();
    // The converter captures this, so it must not stay in the state once the model is gone.
    get_state()->state_converter = nullptr;

    // The sources refer to the synthesiser, whose voices hold chains of the
    // strips: the sources go first, then the synthesiser, then the strips.
    if (auto sources = get_mod_src_provider()->get_mod_srcs())
    {
        // The names are collected first, so that no source is removed while the list of sources is
        // being walked.
        juce::StringArray names;
        for (const auto& source : *sources)
            names.add (source->get_name());
        for (const auto& name : names)
            get_mod_src_provider()->remove_mod_src (name);
    }
    // The hub holds a plain pointer into the synthesiser, set in make_synth. It is cleared before
    // the synthesiser goes, so that it does not dangle.
    get_hub()->voices = nullptr;
    synth.reset();
    log ("TheModel::dtor");
}

// Makes a strip and enters it in strip_states, over which the defaults and the state registration
// loop. The list holds plain pointers, so the caller must keep the returned pointer for as long as
// the list is used. The constructor's initialiser list calls this, so strip_states must be
// declared before the strip members in the class.
std::shared_ptr<BlockStripState> TheModel::make_strip (const juce::String& type)
{
    auto strip = std::make_shared<BlockStripState> (type, get_model_lock(), Model::get_undo_manager(),
                                                    get_modulation_registry());
    strip_states.add (strip.get());
    return strip;
}

void TheModel::make_lfo_strips()
{
    // The strip at index 0 is "cfo1", the one at index 2 is "cfo3". make_chains pairs strips and
    // definitions by this index.
    for (int n = 1; n <= 3; ++n)
        cfo_strips.add (make_strip ("cfo" + juce::String (n)));
}

void TheModel::apply_strip_defaults()
{
    for (auto* strip : strip_states)
    {
        // A strip type without a definition keeps the tree it came with.
        const auto def = chain_defs->find_def (strip->get_strip_type());
        if (def == nullptr)
            continue;
        auto tree = strip->make_default_tree();
        // hasProperty is tested as well because a missing property reads as void and would compare
        // equal to a void default, which would then not be written. The null undo manager keeps
        // the defaults out of the undo history.
        for (const auto& entry : def->block_prop_defaults)
            if (! tree.hasProperty (entry.name) || tree.getProperty (entry.name) != entry.value)   // void defaults too
                tree.setProperty (entry.name, entry.value, nullptr);
    }
}

void TheModel::make_browser()
{
    const int favourites_index = collection_group->find_collection ("FAVED");
    browser = std::make_shared<PresetBrowser> (collection_group->get_collection_at (favourites_index),
                                               collection_group, preset_index);

    browser->add_filter (make_pack_filter ("PACK"));
    browser->add_filter (make_subdir_filter ("SUBDIR"));
    for (const auto& category : tag_groups->categories)
        browser->add_filter (make_tag_category_filter (category));
    browser->add_filter (make_author_filter ("AUTHOR"));

    // The unused names are read afresh for each column, so pick 0 means the first filter that is
    // still free at that moment. The first three columns take the next free one in turn; the
    // fourth skips two of the names left and takes the third.
    for (const auto& [column, pick] : { std::pair { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 2 } })
        browser->set_column_filter (column, browser->get_unused_filter_names()[pick]);

    // Relies on the pack filter having been added first above; moving another add_filter call in
    // front of it would put these selections on the wrong filter.
    if (auto pack = browser->get_filters().getFirst())
    {
        pack->add_selected ("USER");
        pack->add_selected ("FACTORY");
    }
    // Comes last, so that the list is worked out once with the filters, columns and selections in
    // place.
    browser->update_list();
}

void TheModel::make_setups()
{
    // The tree holds the data and the typed object beside it gives access to its values; the two
    // share the tree, so loading a file into the tree is enough.
    synth_setup_tree = std::make_shared<Setup> (TheSetup::type_name);
    synth_setup = std::make_shared<TheSetup> (synth_setup_tree);
    instance_values_tree = std::make_shared<Setup> (TheInstanceVals::type_name);
    // Only the instance values travel in the host state: the synth setup is
    // the user's and lives in setup files.
    get_state()->set_instance_values_access (instance_values_tree);
    instance_values = std::make_shared<TheInstanceVals> (instance_values_tree);

    // Loaded before the synthesiser exists: connect_setup_values later reads the values from here
    // and applies them. Without a setup file the setup keeps its defaults.
    const auto most_recent = get_most_recent_setup_file();
    if (most_recent.existsAsFile())
        log (synth_setup_tree->load_from_file (most_recent));
}

void TheModel::register_parts()
{
    // The source types have to be known before connect_mod_strip gets the registry and before a
    // preset that contains such sources is loaded.
    auto registry = get_mod_src_registry();
    register_main_adsr_mod_src (*registry);
    register_expression_mod_src (*registry);
    register_cfo_mod_src (*registry);
    register_keytrack_mod_src (*registry);
    register_adsr_mod_src (*registry);

    auto state = get_state();
    state->add_listener (get_param_registry().get());
    for (auto* strip : strip_states)
        state->add_part (strip);
    state->add_part (get_mod_strip().get());
    // Adding a sanitizer does not run it; the constructor calls apply_sanitizers once the
    // synthesiser is made.
    get_mod_strip()->add_sanitizer (std::make_unique<MainAdsrSanitizer>());
    get_mod_strip()->add_sanitizer (std::make_unique<ModSrcExpSanitizer>());
    state->add_part (plugin_state.get());
    state->add_part (get_modulation_registry().get());

    // Registering the parts is not a user's edit, so nothing that it recorded may stay undoable.
    if (auto* undo = Model::get_undo_manager())
        undo->clearUndoHistory();
}

void TheModel::make_synth()
{
    // Needs make_chains to have run, since the MIDI and effects chains are copied into the
    // services here. The services also carry plain pointers to the model and to two strips, which
    // is why the destructor drops the synthesiser while those still stand.
    SynthServices services;
    services.voice_count = get_voice_count();
    services.block_size = get_sub_block_size();
    services.param_registry = get_param_registry();
    services.provider = get_mod_src_provider();
    services.mod_host = this;
    services.chain_defs = chain_defs;
    services.block_host = this;
    services.osc_strip = osc1_strip.get();
    services.fil_strip = fil_strip.get();
    services.midi_chain = midi_chain;
    services.fx_chain = fx1_chain;
    synth = std::make_shared<TheSynth> (services);
    synth->create_voices();
    // Follows create_voices, so that the tuning, CPU mode and ranges are applied to a synthesiser
    // that has its voices.
    connect_setup_values();
    get_hub()->voices = &synth->voices;
}

// Ties four values of the user's setup to the synthesiser. Connecting before applying means that a
// change between the two steps is at worst applied twice, not lost. The direct calls skip the log
// lines of the handlers.
void TheModel::connect_setup_values()
{
    // Each value: the connection first, then the current value, silently.
    synth_setup->MasterTune._on_change.connect (this, [this] (double hz)
    {
        synth->set_master_tune ((float) hz);
        log ("Changed master_pitch of A to " + juce::String (hz) + " hz.");
    });
    synth->set_master_tune ((float) synth_setup->MasterTune.get());

    synth_setup->CpuMode._on_change.connect (this, [this] (double mode) { synth->set_cpu_mode ((int) mode); });
    synth->set_cpu_mode ((int) synth_setup->CpuMode.get());

    synth_setup->PBRange._on_change.connect (this, [this] (double semitones)
    {
        synth->set_pitchbend_range ((float) semitones);
        log ("Changed pitchbend range to " + juce::String (semitones) + " semitones.");
    });
    synth->set_pitchbend_range ((float) synth_setup->PBRange.get());

    synth_setup->GlideRange._on_change.connect (this, [this] (double semitones)
    {
        synth->set_glide_range ((float) semitones);
        log ("Changed glide range to " + juce::String (semitones) + " semitones.");
    });
    synth->set_glide_range ((float) synth_setup->GlideRange.get());
}

void TheModel::make_chains()
{
    midi_chain = chain_defs->get_midi_def()->make_chain (midi_strip.get(), nullptr, this);
    // The sweep buffer gets its room here, off the audio path, because process fills filtered_midi
    // while muted.
    BlockChain::reserve_for_sweep (filtered_midi);

    fx1_chain = chain_defs->get_fx_def()->make_chain (fx1_strip.get(), nullptr, this);
    exp1_chain = chain_defs->get_exp_def (1)->make_chain (exp1_strip.get(), nullptr, this);
    exp2_chain = chain_defs->get_exp_def (2)->make_chain (exp2_strip.get(), nullptr, this);
    exp3_chain = chain_defs->get_exp_def (3)->make_chain (exp3_strip.get(), nullptr, this);
    const auto& lfo_defs = chain_defs->get_lfo_defs();
    // With fewer than three definitions cfo_chains ends up shorter than cfo_strips, so code that
    // indexes the chains has to check their own size.
    for (int i = 0; i < 3 && i < lfo_defs.size(); ++i)
        cfo_chains.add (lfo_defs[i]->make_chain (cfo_strips[i].get(), nullptr, this));
}

// Wraps the chain that belongs to a source strip in a new adapter at each call; the adapter shares
// the chain and does not copy it. An unknown id gives null.
std::shared_ptr<IModStrip> TheModel::get_mod_source_strip (const juce::String& strip_id) const
{
    std::shared_ptr<BlockChain> chain;
    if (strip_id == "exp1") chain = exp1_chain;
    else if (strip_id == "exp2") chain = exp2_chain;
    else if (strip_id == "exp3") chain = exp3_chain;
    else if (strip_id.startsWith ("cfo"))
    {
        // "cfo2" gives 2 and so index 1. A bare "cfo" gives 0 and "cfo4" gives 4; both fail the
        // range test and leave the chain null.
        const int n = strip_id.getTrailingIntValue();
        if (n >= 1 && n <= cfo_chains.size())
            chain = cfo_chains[n - 1];
    }
    return chain != nullptr ? std::make_shared<ChainModStrip> (chain) : nullptr;
}

//==============================================================================
// Audio path.

void TheModel::prepare (double rate)
{
    midi_chain->set_sample_rate (rate);
    // The synthesiser prepares its voices with their chains and the sources
    // (which prepare the LFO chains).
    synth->prepare (rate);
    out->prepare (rate);
    fx1_chain->set_sample_rate (rate);
    exp1_chain->set_sample_rate (rate);
    exp2_chain->set_sample_rate (rate);
    exp3_chain->set_sample_rate (rate);
    // Has to be set before update_limiter_latency below, which turns the limiter's time into
    // samples with this rate.
    sample_rate = rate;
    // Takes the switch as it stands, so that the first sub-block does not mistake it for a change.
    if (limiter_param != nullptr)
        limiter_seen_on = limiter_param->get_value01() > 0.5f;
    update_limiter_latency();
    // At an unchanged rate the fade is left alone, so a repeated prepare does not disturb a ramp
    // or a mute in progress.
    if (fade.get_sample_rate() != rate)
        fade.size_for (rate);
    recorder.prepare (rate);
    // No sub-block runs until the next callback.
    audio_last_ms.store (0);
}

// Clears what still sounds. The load and undo paths call it after muting, so that the cut is not
// heard. When it returns, the reset is not finished: the limiter and the held notes wait for
// apply_pending_reset.
void TheModel::reset_audio()
{
    midi_chain->request_reset();
    synth->reset_voices();
    fx1_chain->reset();
    // The voices, the limiter and the held-note count belong to the audio
    // thread: it resets them at its next sub-block.
    reset_requested.store (true);
}

void TheModel::apply_pending_reset() noexcept
{
    // Reads and clears the flag in one step. A request that arrives during the reset stays set for
    // the next sub-block, and several requests before one sub-block become a single reset.
    if (! reset_requested.exchange (false))
        return;
    out->reset_limiter();
    recorder.clear_held_notes();
}

// Renders one sub-block of n samples on the audio thread into the model's output. A pending reset
// and the limiter switch are dealt with first, so that the whole sub-block runs on one set of
// conditions.
void TheModel::process (juce::MidiBuffer& midi, int n)
{
    apply_pending_reset();
    follow_limiter_switch();

    // Read once, so that the fade's target, the dropped notes and the audio_muted report agree
    // even if a hold is taken or given back halfway through.
    const bool muted = is_muting();
    fade.assign (muted ? 0.0f : 1.0f);

    if (muted)
    {
        // While muted, notes are left out so that none starts on a sound that is about to be
        // replaced. Other events, such as controllers and pitch bend, still pass, so their values
        // stay current.
        filtered_midi.clear();
        for (const auto meta : midi)
        {
            // The mask strips the channel: 0x93, a note-on for channel 4, becomes 0x90 and is
            // dropped, while 0xB3, a controller on the same channel, becomes 0xB0 and is kept.
            const int kind = meta.data[0] & 0xf0;
            if (kind != 0x80 && kind != 0x90)
                filtered_midi.addEvent (meta.data, meta.numBytes, meta.samplePosition);
        }
        // Exchanges the storage instead of copying the events. The incoming buffer's storage stays
        // in filtered_midi and is written to at the next muted sub-block, so the two buffers keep
        // changing roles.
        midi.swapWith (filtered_midi);
    }

    // Scanned after the notes are filtered and before the MIDI chain runs, so the tables and the
    // recorder see the incoming events without what the chain makes of them.
    synth->channel_tables.scan (midi);
    recorder.scan_midi (midi);

    midi_chain->process_midi (midi, n);

    auto& output = get_output();
    auto* left = output.left.data;
    auto* right = output.right.data;
    // Zeroes the output, then the synthesiser's block start and rendering.
    synth->render_block (output, midi, n);
    out->process (output, n);
    // The recording holds the output before the fade.
    recorder.capture (output, n);

    // Skipped when no mute holds and no ramp runs, since the gain is then 1. After a mute ends the
    // ramp back up keeps this loop going until it is done.
    if (is_muting() || fade.isSmoothing())
        for (int i = 0; i < n; ++i)
        {
            // Taken once per sample for both channels; a second call for the right one would run
            // the ramp twice as fast and set the sides apart.
            const float g = fade.getNextValue();
            left[i] *= g;
            right[i] *= g;
        }

    // The events have been used up here and must not go on to whatever reads the buffer next.
    midi.clear();
    // True once the ramp has come to rest at zero; this is what wait_for_mute polls. It is stored
    // after rendering, so a waiting thread does not go ahead while the sub-block that finishes the
    // ramp is still being made.
    audio_muted.store (muted && ! fade.isSmoothing() && fade.getCurrentValue() == 0.0f);
    audio_blocks.fetch_add (1);
    audio_last_ms.store (juce::Time::getMillisecondCounter());
    // Relaxed order is enough: wait_for_mute compares the id with its own thread's, and a thread
    // sees its own earlier stores.
    audio_thread_id.store (std::this_thread::get_id(), std::memory_order_relaxed);
}

// The audio thread stores an id in each sub-block, and an atomic that is not lock-free would make
// it take a hidden lock there.
static_assert (std::atomic<std::thread::id>::is_always_lock_free);

// Blocks the caller until the audio thread reports silence, for a limited time. The mute must
// already be raised, because this function does not ask for it. A last block time of 0, as prepare
// leaves it, counts as no audio running and returns at once.
void TheModel::wait_for_mute()
{
    // An audio thread that has not run lately (not prepared, or the host
    // stopped calling) has nothing to ramp down; a call from the thread that
    // renders (inside its callback, or an offline render that loads between
    // blocks) must not wait for itself.
    if (AudioThread::is_current() || audio_thread_id.load (std::memory_order_relaxed) == std::this_thread::get_id())
        return;
    const auto start = juce::Time::getMillisecondCounter();
    const auto last_block = audio_last_ms.load();
    if (sample_rate <= 0.0 || last_block == 0 || start - last_block > (juce::uint32) audio_idle_ms)
        return;
    // After mute_wait_ms the caller goes on even if silence was not reported, so a stalled host
    // cannot hang it. The unsigned difference from start stays right when the millisecond counter
    // wraps.
    while (! audio_muted.load() && juce::Time::getMillisecondCounter() - start < (juce::uint32) mute_wait_ms)
        juce::Thread::sleep (1);
}

void TheModel::begin_mute()
{
    // Inside a mute already in force the silence has been waited for.
    const bool outer = is_muting();
    mute_holds.fetch_add (1);
    if (! outer)
        wait_for_mute();
}

void TheModel::end_mute()
{
    // Gives back one hold, so each begin_mute needs exactly one end_mute. Because the holds are
    // counted, an inner pair does not lift the mute of the outer one.
    mute_holds.fetch_sub (1);
}

// Undoes or redoes one transaction and returns whether a step was made. Steps named "switch sound"
// exchange the whole sound and are muted like a load; other steps run directly.
bool TheModel::perform_undo_step (bool redo)
{
    auto* undo = Model::get_undo_manager();
    // Pending edits are closed first, since they may be the very step to undo, and they change
    // what canUndo and the descriptions below report.
    if (undo != nullptr)
        undo->flush_pending();
    if (undo == nullptr || ! (redo ? undo->canRedo() : undo->canUndo()))
        return false;
    auto step = [this, undo, redo]
    {
        // Taken inside the step and not around the whole function, so that the wait in begin_mute
        // does not happen with the model lock held.
        const LockWithCounter::ScopedLock lock (*get_model_lock());
        return redo ? undo->redo() : undo->undo();
    };
    const auto name = redo ? undo->getRedoDescription() : undo->getUndoDescription();
    if (name != "switch sound")
        return step();

    // The first reset silences the voices of the old sound before it is exchanged; the second
    // clears what the chains and voices gathered during the exchange.
    begin_mute();
    reset_audio();
    const bool done = step();
    reset_audio();
    end_mute();
    return done;
}

//==============================================================================
// Presets and patches.

juce::String TheModel::user_preset_subdir_of (const juce::File& file)
{
    // Tells three cases apart: a file directly in the user folder gives an empty name, one a
    // single folder down gives that folder's name, and anything deeper or elsewhere gives "<>". So
    // "Bass/a" gives "Bass", while "Bass/Deep/a" gives "<>".
    const auto user_folder = get_user_presets_folder();
    const auto parent = file.getParentDirectory();
    if (parent == user_folder)
        return {};
    if (parent.getParentDirectory() == user_folder)
        return parent.getFileName();
    return "<>";
}

bool TheModel::save_user_preset (const juce::File& file, bool remember_file)
{
    const auto sub = user_preset_subdir_of (file);
    if (sub != "<>")
    {
        // The subfolder is remembered before the save is tried, so it is kept even when writing
        // the file fails.
        log ("Store last rescently used user-preset-subdir: " + sub);
        if (auto* settings = get_settings())
            write_setting (*settings, settings_key::LAST_USER_PRESET_SUBDIR, sub);
    }
    // Emitted before the file is written, so a receiver cannot take it as proof that the preset
    // was saved.
    _on_user_preset_save.emit (file);
    if (! get_state()->save_to_file (file, remember_file))
    {
        // Reported by the state; a save that did not happen is not the last one.
        log_error ("User preset not saved: " + file.getFullPathName());
        return false;
    }
    const auto now = juce::Time::currentTimeMillis();
    // The file and last_save_time get the same value, and only after a successful save, so that
    // they agree after a restart.
    last_saved_file->setValue (last_saved_time_key, juce::String (now));
    save_property_file (*last_saved_file);
    last_save_time = now;
    return true;
}

bool TheModel::save_as_init_patch()
{
    // The name is fixed, so a second call replaces the earlier init patch. The setting that points
    // to it is written only once the file has been saved; a failure leaves the former choice in
    // force.
    const auto file = get_user_presets_folder().getChildFile (juce::String ("USER_INIT") + preset_extension);
    if (! get_state()->save_to_file (file, false))
        return false;
    if (auto* settings = get_settings())
        write_setting (*settings, settings_key::INIT_PATCH, file.getFullPathName());
    return true;
}

bool TheModel::load_init_patch (const juce::StringArray& keep_param_ids)
{
    const auto factory_init = get_init_preset_file();
    juce::String path = factory_init.getFullPathName();
    if (auto* settings = get_settings())
        path = settings->getValue (settings_key::INIT_PATCH, path);
    // The absolute-path test comes before a File is built from the text, because juce::File
    // expects an absolute path. An empty, relative or vanished path falls back to the factory's
    // init patch.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
    {
        log ("There is no init patch specified by user - use the one from factory instead");
        path = factory_init.getFullPathName();
    }
    if (! juce::File (path).existsAsFile())
    {
        log_error ("The init file does not exist - cant init.");
        return false;
    }
    // The callback runs after the patch's contents are in place, so the user's own name replaces
    // the author stored in the init patch.
    return load_preset_file (juce::File (path), false, keep_param_ids, [this]
                      { plugin_state->set_author_name (read_author_name_setting (*author_file), false); });
}

bool TheModel::load_preset_file (const juce::File& file, bool remember_file, const juce::StringArray& keep_param_ids,
                                 std::function<void()> on_loaded)
{
    // The voices are reset once the output has ramped to silence.
    _on_before_state_change.emit();
    // Read before the loading flag is raised, for the same reason as in begin_mute: otherwise the
    // load would look as if it were already inside a mute.
    const bool outer = is_muting();
    loading_preset.exchange (true);
    if (! outer)
        wait_for_mute();
    // Also run when the mute was already in force, since notes of the old sound may still be held
    // in the voices.
    reset_audio();

    if (file.isAChildOf (get_tutorials_folder()))
        remember_tutorial (file);

    auto state = get_state();
    {
        PatchNameUpdater updater;
        const auto name = file.getFileNameWithoutExtension();
        // Runs at the end of the load's transaction, so the name taken from the file replaces one
        // that came with the state, and on_loaded works on the loaded state. The connection lasts
        // as long as updater, so a transaction ending after load_from_file has returned would not
        // reach it.
        state->_on_load_transaction_end.connect (&updater, [state, name, &on_loaded]
        {
            state->set_patch_name (name, false);
            if (on_loaded)
                on_loaded();
        });
        const bool result = state->load_from_file (file, remember_file, keep_param_ids);
        // Reached on success and failure alike, so the loading flag does not stay up and each
        // _on_before_state_change is followed by its counterpart.
        loading_preset.exchange (false);
        _on_after_state_change.emit();
        return result;
    }
}

void TheModel::remember_tutorial (const juce::File& file)
{
    log_static (to_string ("store last tutorial for resume:", file.getFullPathName()));
    if (auto* settings = get_settings())
        write_setting (*settings, settings_key::LAST_TUTORIAL, file.getFullPathName());
}

juce::File TheModel::get_patch_file() const
{
    // Gives an empty File when the patch has no file name or a relative one, so callers must be
    // ready for a patch that has no file.
    const auto name = get_state()->get_patch_filename();
    return name.isEmpty() || ! juce::File::isAbsolutePath (name) ? juce::File() : juce::File (name);
}

void TheModel::write_preset_metadata()
{
    auto root = get_host_parameters().state;
    const auto& meta = plugin_state->get_tree();
    // The tags go into one array value, so that they are stored as a single property on the root.
    juce::Array<juce::var> tags;
    for (const auto& t : ThePluginState::read_tag_list (meta))
        tags.add (t);
    auto* undo = Model::get_undo_manager();
    root.setProperty (Q_TAGS, tags, undo);
    root.setProperty (Q_NOTES, ThePluginState::read_preset_info (meta), undo);
    root.setProperty (Q_AUTHOR, ThePluginState::read_author_name (meta), undo);
}

// Converts a state of the sibling format through callbacks that answer from this model: which
// blocks and parameters exist, and what new sources and sample sets look like. The callbacks are
// used during the call, which is why they may capture this.
juce::ValueTree TheModel::convert_sibling_state (juce::ValueTree tree)
{
    StateReductionServices services;
    services.has_block = [this] (const juce::String& iid)
    {
        for (const auto& chain : { midi_chain, fx1_chain, exp1_chain, exp2_chain, exp3_chain })
            if (chain != nullptr && chain->find_block (iid) != nullptr)
                return true;
        for (const auto& chain : cfo_chains)
            if (chain->find_block (iid) != nullptr)
                return true;
        // Oscillator and filter chains exist once per voice, so the strip's reference chain
        // answers for them all.
        for (auto* strip : { osc1_strip.get(), fil_strip.get() })
            if (const auto& chain = strip->get_reference_chain(); chain != nullptr && chain->find_block (iid) != nullptr)
                return true;
        return false;
    };
    services.has_param = [registry = get_param_registry()] (const juce::String& id)
    { return registry->get_param (id) != nullptr; };
    services.create_default_source_tree = [registry = get_mod_src_registry()] (const juce::String& type)
    { return registry->create_default_tree (type); };
    services.default_nmf_set = [] { return NMFSet (true).to_var(); };
    return convert_sarn_state (tree, services);
}

//==============================================================================
// Cockpit, setup values, sources.

void TheModel::in_transaction (const juce::String& name, const std::function<void()>& edit)
{
    // Wraps an edit in one named undo step. Without an undo manager the edit still runs, just not
    // undoably. It runs before this function returns, which lets the callers capture their locals
    // by reference.
    auto* undo = Model::get_undo_manager();
    if (undo != nullptr)
        undo->begin_transaction (name);
    edit();
    if (undo != nullptr)
        undo->end_transaction();
}

void TheModel::reset_cockpit (int osc)
{
    const juce::String n (osc);
    in_transaction ("Reset cockpit for OSC " + n, [this, &n]
    {
        // Ids without a parameter are skipped. Defaults are limited to 0..1 before they are set,
        // and the whole reset is undone as one step.
        for (const auto& id : cockpit_param_ids)
            if (auto param = get_param (id.replace ("$", n)))
                param->set_value01 (juce::jlimit (0.0f, 1.0f, param->get_float_value().get_default_value01()));
    });
}

void TheModel::remove_cockpit_modulations (int osc)
{
    const juce::String n (osc);
    in_transaction ("Remove Cockpit-modulations for Cockpit " + n, [this, &n]
    {
        // Takes the routes off the same parameters that reset_cockpit sets, but leaves their
        // values alone.
        for (const auto& id : cockpit_param_ids)
            get_modulation_registry()->remove_modulations_of_param (id.replace ("$", n));
    });
}

void TheModel::set_osc_reference_pitch (int osc, double pitch_hz, const juce::String& label)
{
    // Oscillator 1 uses set 1 and any other number uses set 2, as in set_nmf_sets. Without a
    // readable set nothing is changed and no undo step is opened.
    auto set = NMFSet::from_var (plugin_state->get_nmf_set (osc == 1 ? 1 : 2));
    if (set == nullptr)
        return;
    set->set_pitch (pitch_hz);
    // The changed set goes back through the plugin state, so undo restores the former pitch; for
    // set 1, the state's change signal then reloads the oscillator.
    in_transaction ("Change reference pitch for osc " + juce::String (osc) + " to " + label,
                    [this, &set, osc] { set_nmf_sets (set->to_var(), osc); });
}

void TheModel::set_nmf_sets (const juce::var& set, int osc)
{
    plugin_state->set_nmf_set (osc == 1 ? 1 : 2, set);
}

void TheModel::reload_osc_sample_set()
{
    osc_sample_set = NMFSet::from_var (plugin_state->get_nmf_set (1));
    // Only the first set is built; the second stays in the state as stored.
    if (osc_sample_set != nullptr)
    {
        // The size is estimated before the set is handed on to be built, so an oversized one is
        // refused before it takes the memory. A set of exactly the limit is still accepted.
        const auto demand = estimated_built_bytes (*osc_sample_set);
        if (demand > max_built_sets_bytes)
        {
            log_error ("Sample set '" + osc_sample_set->name + "' refused: it would take "
                       + juce::String (demand / (1024 * 1024)) + " MB built, at most "
                       + juce::String (max_built_sets_bytes / (1024 * 1024)) + " MB are allowed");
            // The state changes its parts on the message thread.
            if (auto* message = get_user_message();
                message != nullptr && juce::MessageManager::existsAndIsCurrentThread())
                message->show_error (set_too_large_text);
            // Puts a newly made set in place of the refused one for playing; the stored set in the
            // plugin state is not touched.
            osc_sample_set = make_nmf_set();
        }
    }
    // Reached for a null set too, so the synthesiser and the receivers also hear that a set has
    // gone.
    synth->set_osc_sample (osc_sample_set);
    _on_osc_sample_set_changed.emit();
}

int TheModel::limiter_latency (float limiter_value01, double rate) noexcept
{
    // The cast cuts off the fraction, and 0.005f is slightly below 0.005: at 48000 Hz the product
    // is just under 240 and gives 239, at 44100 Hz it gives 220. Writing the constant as a double
    // would change the first result. A rate of 0, before prepare, gives no latency.
    return limiter_value01 > 0.5f && rate > 0.0 ? (int) (rate * (double) 0.005f) : 0;
}

void TheModel::update_limiter_latency()
{
    if (limiter_param != nullptr && requested_latency != nullptr)
        requested_latency->store (limiter_latency (limiter_param->get_value01(), sample_rate));
}

void TheModel::follow_limiter_switch() noexcept
{
    // A host that automates the switch from its audio thread may deliver the
    // value's change signal late, or on a message thread it does not run:
    // the audio thread asks for the latency itself.
    if (limiter_param == nullptr || requested_latency == nullptr)
        return;
    const bool on = limiter_param->get_value01() > 0.5f;
    // Compares sides of 0.5 and not values, so the latency is stored once per flip and not in each
    // sub-block.
    if (on != limiter_seen_on)
    {
        limiter_seen_on = on;
        requested_latency->store (limiter_latency (on ? 1.0f : 0.0f, sample_rate));
    }
}

int TheModel::output_indicator_state() const
{
    return out->get_indicator_state();
}

void TheModel::on_mod_src_added (const juce::ValueTree& child)
{
    auto count_added = [this, &child] (const juce::String& type, int& count, int max)
    {
        // A source beyond the maximum is reported and left out of the count.
        if (count == max)
        {
            log_error ("Mod src " + type + " gets added ... but there are already " + juce::String (count));
            return;
        }
        // A child without an index is taken to be the next one: with two counted it is number 3.
        // This has to be read before the count goes up. An index outside 1..max is reported, but
        // the source stays counted.
        const int idx = child.hasProperty (MOD_SRC_INDEX) ? (int) child.getProperty (MOD_SRC_INDEX) : count + 1;
        ++count;
        if (idx <= 0 || idx > max)
            log_error (type + " tree added with invalid Mod_Src_Idx=" + juce::String (idx));
    };
    if (child.hasType ("EXP"))
        count_added ("EXP", exp_count, max_exp_sources);
    else if (child.hasType ("MAC"))
        count_added ("MAC", mac_count, max_mac_sources);
}

void TheModel::on_mod_src_removed (const juce::ValueTree& child)
{
    if (child.hasType ("EXP"))
    {
        if (exp_count == 0)
            log_static_error ("ModSrc Exp gets removed, but there is no more Exp!?");
        --exp_count;
    }
    else if (child.hasType ("MAC"))
    {
        if (mac_count == 0)
            log_static_error ("ModSrc Mac gets removed, but there is no more Macs!?");
        --mac_count;
    }
}

//==============================================================================
// LFO from a sample.

TheModel::LfoFit TheModel::fit_lfo_length (double len_in_s) const
{
    // Finds a rate and tempo at which one LFO cycle lasts as long as the sample. The ranges of the
    // first LFO stand for all of them. A missing parameter gives the default result, whose
    // negative values mean that nothing fits.
    auto bpm_param = get_param ("cfo1_BPM");
    auto rate_param = get_param ("cfo1_RATE");
    if (bpm_param == nullptr || rate_param == nullptr)
        return {};
    const auto& bpm_range = bpm_param->get_float_value().get_range();
    const auto& rate_range = rate_param->get_float_value().get_range();
    const double bpm_min = bpm_range.start, bpm_max = bpm_range.end;
    const double rate_min = rate_range.start, rate_max = rate_range.end;

    // One cycle lasts 240 / bpm / rate seconds, four beats divided by the rate: at 120 bpm and
    // rate 1 that is 2 s. The highest tempo and rate therefore give the shortest cycle.
    const double shortest = 240.0 / bpm_max / rate_max;
    const double longest = 240.0 / bpm_min / rate_min;
    double p = len_in_s;
    if (p < shortest)
    {
        // Doubling keeps the cycle in a simple ratio to the sample: with a shortest cycle of 0.1
        // s, 0.03 s becomes 0.06 and then 0.12. A length of 0 does not grow, so the loop is
        // bounded and the length is then set to the shortest.
        for (int i = 0; i < 20 && p < shortest; ++i)
            p *= 2.0;
        if (p < shortest)
        {
            p = shortest;
            log_static_error ("inf loop protect!! ");
        }
    }
    if (p > longest)
    {
        // The mirror case: a long sample is halved until it fits, so that several whole cycles
        // cover it.
        for (int i = 0; i < 20 && p > longest; ++i)
            p *= 0.5;
        if (p > longest)
        {
            p = longest;
            log_static_error ("inf loop protect!! ");
        }
    }
    if (p < shortest || p > longest)
        log_static_error ("Invalid length of sample after adjusting - dont set LFO rate");

    // Starts from the current tempo, so that it is kept whenever the rate fits it: 0.5 s at 120
    // bpm gives rate 4.
    double bpm = get_bpm();
    double rate = 240.0 / p / bpm;
    // Moves a factor of two between rate and tempo. Their product, and so the cycle length, stays
    // the same: rate 40 at 120 bpm becomes rate 20 at 240 bpm.
    auto scale = [&rate, &bpm] (auto out_of_range, double rate_factor)
    {
        for (int pass = 1; out_of_range(); ++pass)
        {
            rate *= rate_factor;
            bpm /= rate_factor;
            // Stops values that scaling cannot bring into range. A tempo of 0 makes the rate
            // infinite, and halving leaves it so; the range test at the end then rejects it.
            if (pass == 21)
            {
                log_static_error ("inf loop protect!! ");
                break;
            }
        }
    };
    if (rate < rate_min)
        scale ([&] { return rate < rate_min; }, 2.0);
    if (rate > rate_max)
        scale ([&] { return rate > rate_max; }, 0.5);

    // Scaling the rate into its range may have pushed the tempo out of its own, so both are tested
    // again.
    if (rate >= rate_min && rate <= rate_max && bpm >= bpm_min && bpm <= bpm_max)
        return { rate, bpm };
    return {};
}

void TheModel::set_lfo_rate_from_sample (int lfo_index, double len_in_s)
{
    const auto fit = fit_lfo_length (len_in_s);
    log_static (to_string ("set lfo:", "len_in_s=" + juce::String (len_in_s, 10), "rate=" + juce::String (fit.rate, 10),
                           "bpm=" + juce::String (fit.bpm, 10)));
    // Negative values mark a length without a fit; the LFO then keeps its settings.
    if (fit.rate < 0.0 || fit.bpm < 0.0)
        return;
    const juce::String prefix = "cfo" + juce::String (lfo_index) + "_";
    // The exact comparison is meant: fit_lfo_length hands the current tempo back unchanged when no
    // scaling was needed, and only then can the LFO follow the host's tempo.
    if (auto sync = get_param (prefix + "SYNC"))
        sync->set_value01 (fit.bpm == get_bpm() ? 1.0f : 0.0f);
    if (auto bpm = get_param (prefix + "BPM"))
        bpm->set_value ((float) fit.bpm);
    if (auto rate = get_param (prefix + "RATE"))
        rate->set_value ((float) fit.rate);
}

void TheModel::set_lfo_from_tree (int osc, juce::ValueTree lfo_tree)
{
    // Both checks come before the first change, so a wrong tree leaves the parameters and routes
    // as they were.
    if (! lfo_tree.isValid())
    {
        log_static_error ("Cant set lfo, as value tree is invalid");
        return;
    }
    if (! lfo_tree.hasType ("CFO"))
    {
        log_static_error (to_string ("Cant set LFO as passed ValueTree has invalid type", lfo_tree.toXmlString()));
        return;
    }
    const int n = lfo_tree.getProperty (MOD_SRC_INDEX, 0);
    if (n == 0)
        log_error ("The LFO has not been fully created - this should not happen!");
    const juce::String prefix = "cfo" + juce::String (n) + "_";
    // These two are set as normalised values: 0 switches BIPOLAR off and 1 switches POLY on. Both
    // are in place before the route to the oscillator's position is added.
    if (auto bipolar = get_param (prefix + "BIPOLAR"))
        bipolar->set_value01 (0.0f);
    if (auto poly = get_param (prefix + "POLY"))
        poly->set_value01 (1.0f);
    get_modulation_registry()->add_modulation (get_object_id (lfo_tree), "osc" + juce::String (osc) + "_pos", 1.0f,
                                               false);
    // Without a sample length the LFO keeps its rate, but the route and the switches set above
    // remain.
    const double len = synth->get_sample_length (osc);
    if (len <= 0.0)
        log_static_error ("invalid length of sample - dont set LFO rate");
    else
        set_lfo_rate_from_sample (n, len);
}

// The filter and oscillator chains belong to the voices, so the first voice's chain stands for all
// of them here.
std::shared_ptr<BlockChain> TheModel::get_fil_chain() const { return synth->first_voice_fil_chain(); }
std::shared_ptr<BlockChain> TheModel::get_osc_chain() const { return synth->first_voice_osc_chain(); }
std::shared_ptr<PeakMeter> TheModel::get_left_meter() const { return out->get_left_meter(); }
std::shared_ptr<PeakMeter> TheModel::get_right_meter() const { return out->get_right_meter(); }
juce::Array<float> TheModel::get_voice_play_positions() const { return synth->get_voice_play_positions(); }

juce::Array<juce::ValueTree> TheModel::get_lfo_trees() const
{
    return get_mod_strip()->children_of_type ("CFO");
}

} // namespace vlmk
