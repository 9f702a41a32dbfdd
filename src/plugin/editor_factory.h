#pragma once
// The editor's entry point, as the processor calls it. The editor sits above
// the processor and defines this function; the processor only declares it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vlmk {

class Model;
class UserMessage;

juce::AudioProcessorEditor* create_plugin_editor (juce::AudioProcessor& processor, Model* model,
                                                  juce::PropertiesFile* settings, UserMessage* user_message,
                                                  int instance_number, std::atomic<int>& last_editor_height,
                                                  std::atomic<int>& open_editor_count);

} // namespace vlmk
