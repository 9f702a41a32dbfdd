/*
 * Wires a TheState to a processor with two parameters, an undo manager, a lock, a message object
 * and two parts that note the callbacks they get. Tests write to a part's tree directly and then
 * read that part's counters and name lists. Copies of a ValueTree share one node, so the tree a
 * part hands to the state is the one the test edits. The fixture owns everything it passes to the
 * state, so all of that must outlive it.
 */
#pragma once
// A TheState over a small parameter set with two parts, for the state tests.

#include "bare_processor.h"
#include "core/user_message.h"
#include "core/ids.h"
#include "state/setup.h"
#include "state/the_state.h"
#include "state/undo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vlmk::test {

// A part with a few defaults that records what the state tells it.
class RecordingPart : public TheState::Part
{
public:
    explicit RecordingPart (const juce::Identifier& type) : TheState::Part (type), tree (type)
    {
        tree.setProperty ("level", 1.0, nullptr);
        tree.setProperty ("mode", "A", nullptr);
    }

    juce::ValueTree make_default_tree() override { return tree; }

    // Leaves the loaded tree untouched and returns the preset answer, so a test chooses the
    // outcome through sanitize_result before it loads.
    bool sanitize (juce::ValueTree loaded) override
    {
        ++sanitize_calls;
        juce::ignoreUnused (loaded);
        return sanitize_result;
    }

    // Refuses just the one name held in refused_property: with "level" set there, "level" gives
    // false and "mode" gives true.
    bool accepts_property (const juce::ValueTree&, const juce::Identifier& property) override
    {
        return property.toString() != refused_property;
    }

    void property_changed (const juce::ValueTree&, const juce::Identifier& property) override
    {
        changed_properties.add (property.toString());
    }

    void child_added (const juce::ValueTree&, const juce::ValueTree& child) override
    {
        added_children.add (child.getType().toString());
    }

    void state_loaded() override { ++loaded_calls; }
    void before_load() override { ++before_load_calls; }

    juce::ValueTree tree;
    bool sanitize_result = true;
    juce::String refused_property;
    int sanitize_calls = 0;
    int loaded_calls = 0;
    int before_load_calls = 0;
    juce::StringArray changed_properties;
    juce::StringArray added_children;
};

class StateProcessor : public BareProcessor
{
public:
    StateProcessor() : params (*this, nullptr, "Sarn_Plugin", make_layout()) {}

    // Static because the initialiser of params calls it while the processor is still being built.
    static juce::AudioProcessorValueTreeState::ParameterLayout make_layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> ("gain", "Gain", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
        layout.add (std::make_unique<juce::AudioParameterFloat> ("cutoff", "Cutoff", juce::NormalisableRange<float> (20.0f, 20000.0f), 1000.0f));
        return layout;
    }

    juce::AudioProcessorValueTreeState params;
};

struct StateFixture
{
    StateFixture()
    {
        state = std::make_unique<TheState> (0, lock, processor.params, &undo, nullptr, &messages);
        state->add_part (&strip);
        state->add_part (&meta);
    }

    // The state goes first, while the parts, undo manager and parameters it was given are still
    // alive.
    ~StateFixture() { state.reset(); }

    // The id must be "gain" or "cutoff": getParameter returns null for an unknown one, and the
    // result is dereferenced here.
    juce::RangedAudioParameter& param (const juce::String& param_id) { return *processor.params.getParameter (param_id); }

    StateProcessor processor;
    VlmkUndoManager undo { 0 };
    UserMessage messages;
    std::shared_ptr<LockWithCounter> lock = std::make_shared<LockWithCounter>();
    RecordingPart strip { "osc1" };
    RecordingPart meta { "SARN_SPECIFIC_STATE" };
    std::unique_ptr<TheState> state;
};

} // namespace vlmk::test
