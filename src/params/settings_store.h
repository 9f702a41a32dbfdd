#pragma once
// The per-user settings file and its keys.
//
// One XML settings file per user, "Tolvar.settings" in the user product
// folder, shared by every instance and host. Key names are compared without
// regard to case, and every change is written to the file at once. The
// processor owns the juce::PropertiesFile; the model, the editor and the
// panels read and write it through the functions below, which carry the
// default of each key.
//
//     juce::PropertiesFile settings (make_settings_file_options());
//     if (get_show_tooltips (settings)) ...
//     set_show_tooltips (settings, false);    // on disk when this returns
//
// The model root also keeps two small property files of its own in the user
// product folder, "AUTHOR.prop" and "last_saved.prop", with the framework's
// default options (3000 ms save delay, key names compared with case).

#include <juce_data_structures/juce_data_structures.h>

namespace vlmk {

// The key list, in its fixed order.
namespace settings_key {
inline constexpr const char* RECENTLY_USED_WAV_DIRS = "RECENTLY_USED_WAV_DIRS";
inline constexpr const char* SHOW_TOOLTIPS = "SHOW_TOOLTIPS";
inline constexpr const char* LAST_TUTORIAL = "LAST_TUTORIAL";
inline constexpr const char* LAST_AUDIO_IMPORT_DIR = "LAST_AUDIO_IMPORT_DIR";
inline constexpr const char* LAST_USER_PRESET_SUBDIR = "LAST_USER_PRESET_SUBDIR";
inline constexpr const char* DISABLE_OPEN_GL = "DISABLE_OPEN_GL";
inline constexpr const char* DEFAULT_UI_SCALE = "DEFAULT_UI_SCALE";
inline constexpr const char* IGNORE_STORED_UI_SIZE = "IGNORE_STORED_UI_SIZE";
inline constexpr const char* REMEMBER_UI_DIMENSIONS = "REMEMBER_UI_DIMENSIONS";
inline constexpr const char* MASTER_TUNE = "MASTER_TUNE";
inline constexpr const char* SAVE_ON_NAME_CHANGE = "SAVE_ON_NAME_CHANGE";
inline constexpr const char* INIT_PATCH = "INIT_PATCH";
inline constexpr const char* FAVS = "FAVS";
inline constexpr const char* DISABLE_AUTOINSTALL_PACKS = "DISABLE_AUTOINSTALL_PACKS";
inline constexpr const char* CUT_TAIL_AT_DAW_STOP = "CUT_TAIL_AT_DAW_STOP";
inline constexpr const char* SAVE_SAMPLES_IN_PATCH = "SAVE_SAMPLES_IN_PATCH";
inline constexpr const char* LANE_SRC_DIRS = "LANE_SRC_DIRS";
inline constexpr const char* LANE_SRC_SAVE_DIR = "LANE_SRC_SAVE_DIR";
inline constexpr const char* USER_PATCH_DIRS = "USER_PATCH_DIRS";
inline constexpr const char* USER_PATCH_SAVE_DIR = "USER_PATCH_SAVE_DIR";
inline constexpr const char* PACK_DIRS = "PACK_DIRS";
inline constexpr const char* SORT_PATCHES_STRICTLY_ALPHABETICAL = "SORT_PATCHES_STRICTLY_ALPHABETICAL";

// Read by the editor, but not part of the list.
inline constexpr const char* HighContrastMode = "HighContrastMode";
} // namespace settings_key

// The 22 keys of the list, in order.
const juce::StringArray& settings_keys();

// Application "Tolvar", suffix ".settings", XML, key names without case,
// saved at once (0 ms), no inter-process lock, per user. The folder is the
// user product folder, so the default file is that folder + "Tolvar.settings".
juce::PropertiesFile::Options make_settings_file_options();

// Readers, each with the key's default.
bool get_show_tooltips (const juce::PropertySet& settings);             // true
bool get_disable_open_gl (const juce::PropertySet& settings);           // true
double get_default_ui_scale (const juce::PropertySet& settings);        // 1.0
bool get_ignore_stored_ui_size (const juce::PropertySet& settings);     // false
bool get_remember_ui_dimensions (const juce::PropertySet& settings);    // true
bool get_high_contrast_mode (const juce::PropertySet& settings);        // false
juce::String get_last_user_preset_subdir (const juce::PropertySet& settings);  // ""
// The factory init preset "INIT.tolvar" when unset.
juce::File get_init_patch_file (const juce::PropertySet& settings);
// The factory samples folder when unset or not an existing folder.
juce::File get_last_audio_import_dir (const juce::PropertySet& settings);
// The user presets folder (created when missing) when unset.
juce::File get_user_patch_save_dir (const juce::PropertySet& settings);

// The one writer pattern: store the value, then save the file at once.
// False when the disk did not take it.
bool write_setting (juce::PropertiesFile& settings, const juce::String& key, const juce::var& value);

// Writes the properties file in the framework's XML form through a temporary
// sibling that replaces it only when whole; false (old file kept) otherwise.
bool save_property_file (juce::PropertiesFile& file);
void set_show_tooltips (juce::PropertiesFile& settings, bool on);

// Reloads a settings file from disk, but only when the file changed since
// the last look: another instance's save replaces the file, which changes
// its identity, size or modification time. Reading the file's attributes
// costs far less than reading and parsing the whole file.
//
//     SettingsFileWatch watch (settings);
//     watch.reload_if_changed();     // on a timer: sees every other save
//
// Message thread only.
class SettingsFileWatch
{
public:
    // The first look always reloads.
    explicit SettingsFileWatch (juce::PropertiesFile& watched) : settings (watched) {}

    // True when it reloaded the file.
    bool reload_if_changed();

private:
    struct Stamp
    {
        bool exists = false;
        juce::int64 identity = 0, size = 0, modified_ms = 0;
        bool operator== (const Stamp& other) const;
    };

    juce::PropertiesFile& settings;
    bool looked = false;
    Stamp last;
};

// The model root's own property files.
inline constexpr const char* author_name_key = "NAME";
inline constexpr const char* last_saved_time_key = "last_time";
juce::File get_author_prop_file();        // user product folder + "AUTHOR.prop"
juce::File get_last_saved_prop_file();    // user product folder + "last_saved.prop"
juce::PropertiesFile::Options make_model_prop_file_options();

} // namespace vlmk
