#pragma once
// The editor's entry point, as the processor calls it. The editor sits above
// the processor and defines this function; the processor only declares it.
// Null menus mean desktop menus of the editor's own, null input the
// desktop's (InputState::standard()); tests pass fakes. The MPE instrument is the
// processor's own (the editor only listens to it); null: no note display.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace vlmk {

class InputState;
class MenuPresenter;
class Model;
class UserMessage;

juce::AudioProcessorEditor* create_plugin_editor (juce::AudioProcessor& processor, Model* model,
                                                  juce::PropertiesFile* settings, UserMessage* user_message,
                                                  int instance_number, std::atomic<int>& last_editor_height,
                                                  std::atomic<int>& open_editor_count,
                                                  MenuPresenter* menus = nullptr, InputState* input = nullptr,
                                                  std::shared_ptr<juce::MPEInstrument> mpe_instrument = {});

} // namespace vlmk
