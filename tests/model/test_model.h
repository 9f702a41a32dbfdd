#pragma once
// The model core on a bare processor, with the processor services a test
// controls: an undo manager, a settings file and a play head under a
// temporary data root.

#include "bare_processor.h"
#include "pump_messages.h"
#include "temp_data_roots.h"

#include "core/user_message.h"
#include "model/model.h"
#include "params/settings_store.h"
#include "params/global_params.h"
#include "params/playhead.h"
#include "state/undo.h"

#include <atomic>
#include <memory>

namespace vlmk::test {

// Completes the pure operations; the blob form is the test's choice.
class TestModel : public Model
{
public:
    using Model::Model;

    void prepare (double) override {}
    void reset() override {}
    void request_stop() override { stop_requested = true; }
    bool state_as_xml() override { return as_xml; }

    std::atomic<bool> as_xml { true };
    std::atomic<bool> stop_requested { false };
};

struct ModelRig
{
    explicit ModelRig (bool with_services = true)
    {
        define_global_params();
        if (with_services)
        {
            settings = std::make_unique<juce::PropertiesFile> (make_settings_file_options());
            playhead = std::make_shared<Playhead> (&processor);
            services.undo_manager = &undo;
            services.settings = settings.get();
            services.playhead = playhead;
            services.user_message = &messages;
            services.open_editor_count = &open_editors;
        }
        model = std::make_shared<TestModel> (processor, services);
    }

    // A load leaves a hold on the dirty flag that a message-thread timer
    // releases; let it run so that nothing is pending when the test ends.
    ~ModelRig()
    {
        if (model != nullptr)
            if (auto state = model->get_state())
                pump_messages ([&] { return state->get_dirty_hold_count() == 0; }, 3000);
    }

    TempDataRoots roots;
    BareProcessor processor;
    VlmkUndoManager undo { 0 };
    UserMessage messages;
    std::atomic<int> open_editors { 0 };
    std::unique_ptr<juce::PropertiesFile> settings;
    std::shared_ptr<Playhead> playhead;
    ProcessorServices services;
    std::shared_ptr<TestModel> model;
};

// What the host gets from the state getter.
inline juce::MemoryBlock state_of (Model& model)
{
    juce::MemoryBlock block;
    model.get_state_information (block);
    return block;
}

} // namespace vlmk::test
