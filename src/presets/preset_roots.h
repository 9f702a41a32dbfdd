#pragma once
// Where presets live: the three preset roots ("USER", "FACTORY", "PACKS"),
// which files are presets, packs or tutorials, the display name of a preset,
// its location below its root and the key that names it independently of
// where the data folders are installed.
//
//     auto key = make_preset_key (file);   // "PACKS:NIGHT PACK:LEADS:SAW.tolvar"
//     auto where = parse_preset_location (file);
//
// Message thread: the root list is a process-wide cache without a lock.
// Walks here never follow links.

#include <juce_core/juce_core.h>

#include <functional>

namespace vlmk {

struct PresetRoot
{
    juce::String name;
    juce::File folder;
};

struct PresetLocation
{
    juce::String root;            // empty under no root
    juce::String pack;            // the root, or the pack folder's name under "PACKS"
    juce::StringArray subfolders; // outermost first
    juce::String name;            // preset_name_from_file
};

// Cached; rebuilt by the first call more than 1000 ms after the last build
// or after the data roots moved. Off the message thread: a copy for the
// calling thread, valid until its next call.
const juce::Array<PresetRoot>& get_preset_roots();

bool is_preset_file (const juce::File& file);
bool is_pack_file (const juce::File& file);
bool is_tutorial_file (const juce::File& file);
bool first_is_preset_file (juce::StringArray paths);
bool first_is_pack_file (juce::StringArray paths);

// The file name without extension, made legal (fallback "PRESET"), upper case.
juce::String preset_name_from_file (const juce::File& file);
PresetLocation parse_preset_location (const juce::File& file);
// root ":" [pack ":"] subfolders... name extension; a file under no root
// gives its full path.
juce::String make_preset_key (const juce::File& file);

// Presets directly in the folder, or (recursive) directly in one of its
// immediate sub-folders.
bool directory_has_presets (const juce::File& folder, bool recursive);
juce::Array<juce::File> list_preset_files (const juce::File& folder, bool recursive);
juce::Array<juce::File> list_preset_root_dirs (bool factory_folder_last);
juce::Array<juce::File> list_preset_folders();
// "01_BASS" gives "BASS".
juce::String strip_order_prefix (const juce::String& folder_name);

juce::String get_no_subdirs_label();   // "<NO SUBDIRS>"
juce::String get_packs_root_name();    // "PACKS"

// The text of the file's extension from its last dot after the last path
// separator; empty when there is none.
juce::String extension_of (const juce::File& file);

// Visits every non-hidden entry below the folder, depth first, parents
// before their children. Links (to files or folders) are neither visited nor
// followed. The visitor returns false to stop the walk; so does keep_going
// when it returns false, checked before each entry.
void walk_folder (const juce::File& folder, bool with_folders, const std::function<bool (const juce::File&)>& visit,
                  const std::function<bool()>& keep_going = {});

} // namespace vlmk
