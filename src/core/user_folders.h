#pragma once
// The folders and files of the two data roots.
//
// The user root is the per-user application-data folder + "Velmarok", the
// shared root the all-users one + "Velmarok"; each holds the product folder
// "Tolvar". Every call computes the path anew. Functions marked "creates"
// make the folder (or file) when it is missing; every function below the
// shared product folder creates that folder too. Failures are not reported:
// the path is returned and the caller's file operation fails in its own words.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace vlmk {

juce::File get_user_root_folder();          // user base + "Velmarok"
juce::File get_shared_root_folder();        // shared base + "Velmarok"
juce::File get_user_product_folder();       // user root + "Tolvar"
juce::File get_shared_product_folder();     // shared root + "Tolvar"; creates

juce::File get_use_stats_file();            // "use_stats.txt"; creates an empty file
juce::File get_rendered_wavs_folder();      // "RENDERED WAVS"; creates

// "BLOCK_PRESETS" + (name + ".bps"): creates the folder, never the file. The
// name is reduced to one legal file name so the file stays in the folder.
juce::File get_user_block_preset_file (const juce::String& block_type_name);
juce::File get_shared_block_preset_file (const juce::String& block_type_name);

juce::File get_user_section_presets_folder();     // "SECTION_PRESETS"; creates
juce::File get_shared_section_presets_folder();   // "SECTION_PRESETS"; creates
juce::File get_collections_folder();              // "Collections"; creates
juce::File get_user_presets_folder();             // "USER PRESETS"; creates
juce::File get_packs_folder();                    // "PACKS"; creates

juce::File get_samples_folder();                  // "SAMPLES"
juce::File get_tutorials_folder();                // "TUTORIALS"
juce::File get_factory_folder();                  // "FACTORY"
juce::File get_factory_main_preset_file();        // "FACTORY" + "THE TOLVAR.tolvar"
juce::File get_init_preset_file();                // "FACTORY" + "INIT.tolvar"

// The setup folders lie directly in the maker folder.
juce::File get_user_setups_folder();              // user root + "setups"; creates
juce::File get_shared_setups_folder();            // shared root + "setups"; creates
juce::File get_most_recent_setup_file();          // + "MOST RECENT.synsetup"; creates the folder

juce::File get_user_sub_presets_file();           // "user_sub_presets.txt"
juce::File get_factory_sub_presets_file();        // "factory_sub_presets.txt"
juce::File get_manual_file();                     // "Tolvar Manual.pdf"
juce::File get_downloads_folder();                // home + "Downloads"

// The editor's typeface, made from the embedded "Exo2Regular_ttf"; null when
// the resource is missing.
juce::Typeface::Ptr get_default_typeface();

} // namespace vlmk
