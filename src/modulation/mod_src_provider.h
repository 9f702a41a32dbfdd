#pragma once
// ModSrcProvider: the modulation sources of one instance.
//
// It holds the sources as a list that the audio thread reads without waiting
// and the message thread replaces as a whole, forwards every voice, block
// and MIDI event of the synthesiser to every source in list order, keeps the
// running count of processed samples, finds sources by name and numbers new
// sources within their type.
//
//     provider->add_mod_src (registry.create_mod_src (tree, synth));   // message thread
//     provider->note_started (voice);                                  // audio thread
//     provider->after_block (32);                                      // sample count += 32
//
// The forwarding operations try the list's lock once and otherwise keep
// their snapshot; they never allocate or free (every published list is
// parked in the ReleasePool). A removed source may still receive events
// until the audio side's next successful refresh.

#include "core/linkable.h"
#include "core/release_pool.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_output.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vlmk {

struct IModSys;
class Voice;

class ModSrcProvider : public Receiver
{
public:
    using SourceList = juce::Array<std::shared_ptr<IModSrc>>;

    // Enters itself in the hub's provider slot; publishes an empty list.
    explicit ModSrcProvider (std::shared_ptr<IModSys> hub);
    ~ModSrcProvider() override;

    // Message thread.
    // Appends the source (null is ignored) and hands it the sample counter.
    void add_mod_src (const std::shared_ptr<IModSrc>& source);
    // Removes the first source of that name and every route to a parameter
    // the source owns; nothing happens for an unknown name.
    void remove_mod_src (const juce::String& name);
    // The first source of that name; null and an error line when none.
    std::shared_ptr<IModSrc> get_mod_src (const juce::String& name) const;
    std::shared_ptr<IModSrc> get_mod_src_of_tree (const juce::ValueTree& source_tree) const;
    bool has_mod_src (const juce::String& name) const;
    // The smallest number from 1 that no source of the type name uses.
    int next_free_number (const juce::String& type_name) const;
    // Whether a source of the type name uses the number.
    bool is_number_used (const juce::String& type_name, int number) const;
    // The latest list.
    std::shared_ptr<const SourceList> get_mod_srcs() const;
    IModSys* get_hub() const noexcept { return hub.get(); }

    // Audio thread.
    void note_started (Voice* voice);
    void note_retriggered (Voice* voice);
    void note_stopped (Voice* voice);
    void voice_ended (Voice* voice);
    void note_pressure_changed (Voice* voice);
    void note_pitchbend_changed (Voice* voice);
    void note_timbre_changed (Voice* voice);
    void note_key_state_changed (Voice* voice);
    void before_voice_block (Voice* voice, int num_samples);
    // before_voice_block for several voices: each source takes them all
    // before the next source does.
    void before_voices_block (Voice* const* voices, int count, int num_samples);
    void after_voice_block (Voice* voice, int num_samples)
    {
        // Inline: once per voice and sub-block. A source that only forwards
        // to its output stage is passed by.
        if (const auto* published = mod_srcs.get_realtime())
            for (const auto& target : published->after_voice_blocks)
            {
                if (target.output != nullptr)
                    target.output->after_voice_block (voice, num_samples);
                else
                    target.source->after_voice_block (voice, num_samples);
            }
    }
    void before_block (int num_samples);
    // The sources' after_block, then the sample count grows by n.
    void after_block (int num_samples);
    void set_sample_rate (double rate);
    void handle_controller (int midi_channel, int controller, int value);
    void handle_pitch_wheel (float position);

    juce::int64 get_sample_count() const noexcept { return sample_count.load (std::memory_order_relaxed); }

private:
    // A published list with the plain pointers the audio side walks: every
    // source, and those that take voice block events.
    struct VoiceBlockTarget
    {
        IModSrc* source;
        ModSrcOutput* output;   // the source's get_voice_block_output
    };
    struct Published
    {
        SourceList list;
        std::vector<IModSrc*> all;
        std::vector<IModSrc*> voice_blocks;
        std::vector<VoiceBlockTarget> after_voice_blocks;   // the voice_blocks sources
    };

    template <typename Fn>
    void for_each_source (Fn&& fn);
    template <typename Fn>
    void for_each_voice_block_source (Fn&& fn);

    void publish (const SourceList& list);

    // A pool exists while the provider does, so no list is released on the
    // audio thread.
    juce::SharedResourcePointer<ReleasePool> release_pool;
    std::shared_ptr<IModSys> hub;
    LockedSharedRef<const Published> mod_srcs;
    std::atomic<juce::int64> sample_count { 0 };

    JUCE_DECLARE_NON_COPYABLE (ModSrcProvider)
};

} // namespace vlmk
