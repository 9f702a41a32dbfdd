#pragma once
// TheModel: the model root of one instance. It completes the model core with
// everything the instrument is made of and wires it together: the ten block
// strips and their chains, the synthesiser with its voices, the output stage
// and recorder, the user's synth setup and the instance values, the preset
// metadata, the two sample sets, the preset library's tag categories,
// collections and browser, the author and last-saved property files and the
// usage counts of this instance. It implements the small interfaces the
// lower layers call (BlockHost for the blocks, ModSourceServices for the
// modulation sources). Nothing below it includes it.
//
//     auto model = std::make_shared<TheModel> (processor, processor.make_services());
//     model->prepare (48000.0);                         // message thread
//     model->process (sub_block_midi, n);              // audio thread, n <= 32
//     model->load_preset_file (file, false, {}, {});   // message thread; mutes around the load
//
// Construction builds and connects the parts in a fixed order (strips before
// their registration and chains, voices before the per-voice chains, the
// state's hooks before the first preset load) and ends by loading the main
// factory preset "THE TOLVAR.tolvar"; destruction disconnects first, then
// saves the usage counts and takes the parts apart in reverse.
//
// Threads: process on the audio thread, which takes no lock and never
// allocates; requests from the message thread that change the running sound
// (reset_audio) are flags the audio thread honours at its next sub-block.

#include "blocks/block_chain.h"
#include "blocks/block_host.h"
#include "blocks/block_registry.h"
#include "blocks/block_strip_state.h"
#include "core/linkable.h"
#include "core/property.h"
#include "core/signal.h"
#include "dsp/param_ramp.h"
#include "engine/recorder.h"
#include "model/model.h"
#include "modulation/mod_source_services.h"
#include "presets/usage_stats.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace vlmk {

struct NMFSet;
class AllPresets;
class PresetBrowser;
class PresetCollectionGroup;
class Setup;
class SynthChainDefs;
class TagGroups;
class TheInstanceVals;
class ThePluginState;
class TheSetup;
class TheSynth;
class TheOut;
class PeakMeter;

// Editor choices kept while no editor is open.
struct UixStateSet
{
    UixState<juce::File> preset_folder;
    UixState<juce::File> training_audio_folder;
    UixState<juce::String> main_tab { "osc1_btn" };
    UixState<juce::String> preset_list_tab { "preset_list_btn" };
};

class TheModel : public Model,
                 public Receiver,
                 public BlockHost,
                 public ModSourceServices
{
public:
    static constexpr float fade_seconds = 0.02f;
    static constexpr int filtered_midi_bytes = 12296;
    static constexpr int max_exp_sources = 3;
    static constexpr int max_mac_sources = 4;

    TheModel (juce::AudioProcessor& processor, const ProcessorServices& services);
    ~TheModel() override;

    //==============================================================================
    // Model
    void prepare (double sample_rate) override;
    void reset() override {}
    void process (juce::MidiBuffer& midi, int num_samples) override;
    void request_stop() override { stop_requested.exchange (true); }
    bool state_as_xml() override { return false; }

    // BlockHost
    std::shared_ptr<ParamRegistry> get_param_registry() const override { return Model::get_param_registry(); }
    VlmkUndoManager* get_undo_manager() const noexcept override { return Model::get_undo_manager(); }
    std::shared_ptr<Playhead> get_playhead() const override { return Model::get_playhead(); }
    std::shared_ptr<BlockRegistry> get_block_registry() const override { return block_registry; }

    // ModSourceServices
    std::shared_ptr<IModStrip> get_mod_source_strip (const juce::String& strip_id) const override;
    std::shared_ptr<TheSetup> get_synth_setup() const override { return synth_setup; }

    //==============================================================================
    // Audio path.

    // Message thread: silences the running sound at the audio thread's next
    // sub-block (voices, MIDI strip, effects, limiter, held-note count).
    void reset_audio();

    // Message thread: the undo manager's undo (redo when redo is set); false
    // when there is nothing to undo. A step that switched the sound ("switch
    // sound") is muted around like a load: the output ramps to silence, the
    // audio path is reset before and after the step, then ramps back.
    bool perform_undo_step (bool redo);

    //==============================================================================
    // Presets and patches (message thread).

    // False when the save failed; then "last_time" is not touched.
    bool save_user_preset (const juce::File& file, bool remember_file);
    bool save_as_init_patch();
    // False when no init file exists or its load failed.
    bool load_init_patch (const juce::StringArray& keep_param_ids);
    // Mutes the output around the load: the audio thread has ramped to
    // silence (bounded wait) before the audio path is reset and the state
    // changes, and ramps back afterwards. Host state loads are muted the
    // same way.
    bool load_preset_file (const juce::File& file, bool remember_file, const juce::StringArray& keep_param_ids,
                           std::function<void()> on_loaded);
    void remember_tutorial (const juce::File& file);
    juce::File get_patch_file() const;
    void write_preset_metadata();
    juce::ValueTree convert_sibling_state (juce::ValueTree tree);
    // "" directly in the user presets folder, the folder's name one level
    // down, "<>" anywhere else.
    static juce::String user_preset_subdir_of (const juce::File& file);

    //==============================================================================
    // Cockpit, setup values, sources (message thread).
    void reset_cockpit (int osc);
    void remove_cockpit_modulations (int osc);
    void set_osc_reference_pitch (int osc, double pitch_hz, const juce::String& label);
    void set_nmf_sets (const juce::var& set, int osc);
    void reload_osc_sample_set();
    void update_limiter_latency();
    void count_undo_transaction (const juce::String& name) { usage_stats.count_action (name); }
    int output_indicator_state() const;
    void on_mod_src_added (const juce::ValueTree& child);
    void on_mod_src_removed (const juce::ValueTree& child);

    std::shared_ptr<BlockChain> get_fx_chain() const { return fx1_chain; }
    std::shared_ptr<BlockChain> get_fil_chain() const;
    std::shared_ptr<BlockChain> get_osc_chain() const;
    std::shared_ptr<PeakMeter> get_left_meter() const;
    std::shared_ptr<PeakMeter> get_right_meter() const;
    juce::Array<float> get_voice_play_positions() const;

    //==============================================================================
    // LFO from a sample (message thread).
    struct LfoFit
    {
        double rate = -1.0;
        double bpm = -1.0;
    };
    LfoFit fit_lfo_length (double len_in_s) const;
    void set_lfo_rate_from_sample (int lfo_index, double len_in_s);
    void set_lfo_from_tree (int osc, juce::ValueTree lfo_tree);
    juce::Array<juce::ValueTree> get_lfo_trees() const;

    //==============================================================================
    // What the tests, the editor and the tools read.
    bool is_loading_preset() const noexcept { return loading_preset.load(); }
    bool is_stop_requested() const noexcept { return stop_requested.load(); }
    double get_sample_rate() const noexcept { return sample_rate; }
    const ParamRamp& get_fade() const noexcept { return fade; }
    int get_exp_count() const noexcept { return exp_count; }
    int get_mac_count() const noexcept { return mac_count; }
    const UsageStats& get_usage_stats() const noexcept { return usage_stats; }
    juce::int64 get_last_save_time() const noexcept { return last_save_time; }
    const juce::Array<BlockStripState*>& get_strip_states() const noexcept { return strip_states; }
    const SynthChainDefs* get_chain_defs() const noexcept { return chain_defs; }
    // Sub-blocks the audio thread has completed (the mute handshake).
    juce::uint32 get_audio_blocks() const noexcept { return audio_blocks.load(); }
    // Whether the audio thread's last sub-block ended fully muted.
    bool is_audio_muted() const noexcept { return audio_muted.load(); }

    // How long a preset load waits at most for the audio thread to ramp to
    // silence, and after how long without a sub-block audio counts as stopped.
    static constexpr int mute_wait_ms = 250;
    static constexpr int audio_idle_ms = 250;
    // Most heap the built sample sets of one instance may take (only the
    // first oscillator's set is built); a set that would take more is
    // refused before it is built.
    static constexpr juce::int64 max_built_sets_bytes = 256 * 1024 * 1024;
    static constexpr const char* set_too_large_text = "Can't load sample - it needs more than 256 MB of memory";

private:
    void apply_strip_defaults();
    void make_lfo_strips();
    void make_browser();
    void make_setups();
    void register_parts();
    void make_synth();
    void make_chains();
    void connect_setup_values();
    // Until the audio thread has run its sub-blocks past the fade (or the
    // wait ends, or no audio runs, or the caller is the thread that renders).
    void wait_for_mute();
    // A mute of its own around a state change: raised, then the wait for the
    // silence; lowered when the change is done. Holds nest.
    void begin_mute();
    void end_mute();
    // Audio thread: the mute of a preset load or of a held mute.
    bool is_muting() const noexcept { return loading_preset.load() || mute_holds.load() > 0; }
    void apply_pending_reset() noexcept;
    // One named undo transaction around the edit.
    void in_transaction (const juce::String& name, const std::function<void()>& edit);
    std::shared_ptr<BlockStripState> make_strip (const juce::String& type);

public:
    //==============================================================================
    // Members that other parts use directly; declared in construction order.
    // The live blocks (every chain's); first, so that it outlasts them.
    const std::shared_ptr<BlockRegistry> block_registry = std::make_shared<BlockRegistry>();
    const SynthChainDefs* const chain_defs;
    std::atomic<int>* const requested_latency;
    UsageStats usage_stats;
    std::atomic<bool> loading_preset { false };
    juce::MidiBuffer filtered_midi;
    double sample_rate = -1.0;
    std::shared_ptr<Setup> synth_setup_tree;
    std::shared_ptr<Setup> instance_values_tree;
    std::shared_ptr<TheSetup> synth_setup;
    std::shared_ptr<TheInstanceVals> instance_values;
    std::shared_ptr<TagGroups> tag_groups;
    juce::Array<BlockStripState*> strip_states;
    std::shared_ptr<BlockStripState> midi_strip;
    std::shared_ptr<BlockChain> midi_chain;
    std::shared_ptr<TheSynth> synth;
    std::shared_ptr<NMFSet> osc_sample_set;
    std::shared_ptr<NMFSet> osc2_sample_set;
    std::shared_ptr<BlockStripState> osc1_strip;
    std::shared_ptr<BlockStripState> fil_strip;
    Signal<> _on_osc_sample_set_changed;
    std::shared_ptr<BlockStripState> fx1_strip;
    std::shared_ptr<BlockChain> fx1_chain;
    std::shared_ptr<TheOut> out;
    std::shared_ptr<BlockStripState> exp1_strip, exp2_strip, exp3_strip;
    std::shared_ptr<BlockChain> exp1_chain, exp2_chain, exp3_chain;
    juce::Array<std::shared_ptr<BlockStripState>> cfo_strips;
    juce::Array<std::shared_ptr<BlockChain>> cfo_chains;
    Recorder recorder;
    std::shared_ptr<ThePluginState> plugin_state;
    std::unique_ptr<juce::PropertiesFile> author_file;
    UixStateSet uix_states;
    Signal<juce::File> _on_user_preset_save;
    int exp_count = 0;
    int mac_count = 0;
    const juce::StringArray cockpit_param_ids;
    // Around a state replacement: a preset-file load here, an undo or redo
    // and a section recall in the editor.
    Signal<> _on_before_state_change { "TheModel::_on_before_state_change" };
    Signal<> _on_after_state_change { "TheModel::_on_after_state_change" };
    ParamRamp fade { fade_seconds };
    std::unique_ptr<juce::PropertiesFile> last_saved_file;
    juce::int64 last_save_time = 0;
    std::atomic<bool> stop_requested { false };
    // Shared with every instance in the process, as is its folder observer.
    std::shared_ptr<AllPresets> preset_index;
    std::shared_ptr<PresetCollectionGroup> collection_group;
    std::shared_ptr<PresetBrowser> browser;

private:
    // The latency the limiter switch asks for at the rate.
    static int limiter_latency (float limiter_value01, double rate) noexcept;
    // Audio thread: a changed switch is seen at the next sub-block, wherever
    // the change came from.
    void follow_limiter_switch() noexcept;

    std::shared_ptr<PluginParam> limiter_param;
    bool limiter_seen_on = false;
    std::atomic<bool> reset_requested { false };
    std::atomic<int> mute_holds { 0 };
    std::atomic<juce::uint32> audio_blocks { 0 };
    std::atomic<juce::uint32> audio_last_ms { 0 };
    // The thread that ran the last sub-block.
    std::atomic<std::thread::id> audio_thread_id {};
    // Whether the audio thread's last sub-block ran muted with the fade at 0.
    std::atomic<bool> audio_muted { false };

    JUCE_DECLARE_NON_COPYABLE (TheModel)
};

} // namespace vlmk
