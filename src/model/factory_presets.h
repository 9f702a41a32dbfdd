#pragma once
// The factory content the build writes with the system's own code:
// "INIT.tolvar", a plain playable starting point (one saw in the oscillator
// strip, a short amplitude envelope, everything else at its default), and
// "THE TOLVAR.tolvar", the designed starting patch that the model root loads
// when it starts. Both are designed on a freshly built model, INIT first:
//
//     write_factory_presets (fresh_model, folder);    // before anything else changes the model

#include <juce_core/juce_core.h>

namespace vlmk {

class TheModel;

inline constexpr const char* init_preset_file_name = "INIT.tolvar";
inline constexpr const char* main_preset_file_name = "THE TOLVAR.tolvar";

// Designs and saves INIT, then THE TOLVAR on top of it, into the folder;
// false when a file could not be written.
bool write_factory_presets (TheModel& fresh_model, const juce::File& folder);

// Turns a model at its defaults into the init patch: one wave generator
// (saw, one stereo pair, replacing the strip's silent input) in the
// oscillator strip, the main envelope at a 5 ms attack, full sustain and a
// 0.2 s release; filter and effect strips stay empty.
void design_init_preset (TheModel& model);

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
