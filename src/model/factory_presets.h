#pragma once
// The factory content the build writes with the system's own code:
// "INIT.tolvar", the state of a freshly built model as it stands, and
// "THE TOLVAR.tolvar", the designed starting patch that the model root loads
// when it starts.
//
//     write_init_preset (fresh_model, folder);        // before anything changes it
//     design_main_preset (model);
//     model.get_state()->save_to_file (folder.getChildFile (main_preset_file_name), false);

#include <juce_core/juce_core.h>

namespace vlmk {

class TheModel;

inline constexpr const char* init_preset_file_name = "INIT.tolvar";
inline constexpr const char* main_preset_file_name = "THE TOLVAR.tolvar";

// Saves the model's state as "INIT.tolvar" in the folder; false on failure.
bool write_init_preset (TheModel& model, const juce::File& folder);

// Turns the model's state into the main factory patch: parameters, sources,
// routes and metadata.
void design_main_preset (TheModel& model);

// Saves the model's state as "THE TOLVAR.tolvar" in the folder; false on failure.
bool write_main_preset (TheModel& model, const juce::File& folder);

// The copy of the factory presets that travels with the program: the
// plug-in bundle's "Contents/Resources/FACTORY", or "FACTORY" beside the
// Standalone app. An invalid file when there is none.
juce::File find_bundled_factory_folder (const juce::File& program_file);

// Puts each factory preset of `from` into `to` where it is missing or
// differs (a newer build's), so that an instance finds them on a machine
// where only the program was installed. Returns how many were copied.
int install_factory_presets (const juce::File& from, const juce::File& to);

} // namespace vlmk
