// Arbitrary bytes as a host blob (binary and XML form) into TheState, and as
// a setup file into Setup. Nothing may crash, leak or grow without bound.

#include "../support/bare_processor.h"
#include "state/setup.h"
#include "state/the_state.h"
#include "state/undo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using namespace vlmk;

class FuzzPart : public TheState::Part
{
public:
    explicit FuzzPart (const juce::Identifier& type) : TheState::Part (type), tree (type)
    {
        tree.setProperty ("level", 1.0, nullptr);
    }

    juce::ValueTree make_default_tree() override { return tree; }
    bool sanitize (juce::ValueTree) override { return true; }

    juce::ValueTree tree;
};

class FuzzProcessor : public test::BareProcessor
{
public:
    FuzzProcessor() : params (*this, nullptr, "Sarn_Plugin", make_layout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout make_layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> ("gain", "Gain", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
        layout.add (std::make_unique<juce::AudioParameterInt> ("steps", "Steps", 0, 16, 4));
        return layout;
    }

    juce::AudioProcessorValueTreeState params;
};

// Made before anything that starts a timer.
struct MessageThread
{
    MessageThread() { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }
};

struct Harness : MessageThread
{
    Harness()
    {
        state = std::make_unique<TheState> (0, std::make_shared<LockWithCounter>(), processor.params, &undo, nullptr);
        state->add_part (&strip);
        state->add_part (&mods);
        state->add_part (&meta);
        state->set_setup_access (setup);
        state->set_instance_values_access (instance_values);
        instance_values->init_value ("PolyCap", 8);
        setup_file = juce::File::createTempFile (".synsetup");
        setup_file.deleteFile();   // written anew for every input
    }

    FuzzProcessor processor;
    VlmkUndoManager undo { 0 };
    FuzzPart strip { "osc1" }, mods { "mod_strip" }, meta { "SARN_SPECIFIC_STATE" };
    std::shared_ptr<Setup> setup = std::make_shared<Setup> (TheSetup::type_name);
    TheSetup the_setup { setup };
    std::shared_ptr<Setup> instance_values = std::make_shared<Setup> ("SarnInstanceVals");
    std::unique_ptr<TheState> state;
    juce::File setup_file;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Never destroyed: the framework's singletons may be gone at exit.
    static auto& harness = *new Harness();

    const auto length = static_cast<int> (juce::jmin<std::size_t> (size, 1u << 30));
    harness.state->eternal_object_ids = (size % 2) == 0;

    bool applied = false;
    for (const bool as_xml : { false, true })
        applied = harness.state->read_state (data, length, as_xml, {}) || applied;

    if (applied)
    {
        // Runs the posted post-load callbacks and keeps the history bounded.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        harness.undo.clearUndoHistory();
    }

    harness.setup_file.replaceWithData (data, size);
    harness.setup->load_from_file (harness.setup_file);
    return 0;
}
