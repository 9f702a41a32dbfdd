#include "params/settings_store.h"

#include "core/file_utils.h"
#include "core/product.h"
#include "core/user_folders.h"

namespace vlmk {

namespace {

// A stored path is used only when it is a full path; anything else (a
// relative or garbled entry) falls back to the default.
juce::File stored_file (const juce::PropertySet& settings, const char* key, const juce::File& fallback)
{
    const auto text = settings.getValue (key, fallback.getFullPathName());
    if (! juce::File::isAbsolutePath (text))
        return fallback;
    return juce::File (text);
}

} // namespace

const juce::StringArray& settings_keys()
{
    using namespace settings_key;
    static const juce::StringArray keys {
        RECENTLY_USED_WAV_DIRS, SHOW_TOOLTIPS, LAST_TUTORIAL, LAST_AUDIO_IMPORT_DIR, LAST_USER_PRESET_SUBDIR,
        DISABLE_OPEN_GL, DEFAULT_UI_SCALE, IGNORE_STORED_UI_SIZE, REMEMBER_UI_DIMENSIONS, MASTER_TUNE,
        SAVE_ON_NAME_CHANGE, INIT_PATCH, FAVS, DISABLE_AUTOINSTALL_PACKS, CUT_TAIL_AT_DAW_STOP,
        SAVE_SAMPLES_IN_PATCH, LANE_SRC_DIRS, LANE_SRC_SAVE_DIR, USER_PATCH_DIRS, USER_PATCH_SAVE_DIR,
        PACK_DIRS, SORT_PATCHES_STRICTLY_ALPHABETICAL
    };
    return keys;
}

juce::PropertiesFile::Options make_settings_file_options()
{
    juce::PropertiesFile::Options options;
    options.applicationName = product_name;
    options.filenameSuffix = ".settings";
    // A full path: the framework's default file then lies in the data root's
    // product folder on every platform (instead of "Velmarok\Tolvar" taken as
    // one folder name below the home folder).
    options.folderName = get_user_product_folder().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 0;
    options.processLock = nullptr;
    return options;
}

bool get_show_tooltips (const juce::PropertySet& settings)
{
    return settings.getBoolValue (settings_key::SHOW_TOOLTIPS, true);
}

bool get_disable_open_gl (const juce::PropertySet& settings)
{
    return settings.getBoolValue (settings_key::DISABLE_OPEN_GL, true);
}

double get_default_ui_scale (const juce::PropertySet& settings)
{
    return settings.getDoubleValue (settings_key::DEFAULT_UI_SCALE, 1.0);
}

bool get_ignore_stored_ui_size (const juce::PropertySet& settings)
{
    return settings.getBoolValue (settings_key::IGNORE_STORED_UI_SIZE, false);
}

bool get_remember_ui_dimensions (const juce::PropertySet& settings)
{
    return settings.getBoolValue (settings_key::REMEMBER_UI_DIMENSIONS, true);
}

bool get_high_contrast_mode (const juce::PropertySet& settings)
{
    return settings.getBoolValue (settings_key::HighContrastMode, false);
}

juce::String get_last_user_preset_subdir (const juce::PropertySet& settings)
{
    return settings.getValue (settings_key::LAST_USER_PRESET_SUBDIR, {});
}

juce::File get_init_patch_file (const juce::PropertySet& settings)
{
    return stored_file (settings, settings_key::INIT_PATCH, get_init_preset_file());
}

juce::File get_last_audio_import_dir (const juce::PropertySet& settings)
{
    const auto fallback = get_samples_folder();
    const auto dir = stored_file (settings, settings_key::LAST_AUDIO_IMPORT_DIR, fallback);
    return dir.isDirectory() ? dir : fallback;
}

juce::File get_user_patch_save_dir (const juce::PropertySet& settings)
{
    return stored_file (settings, settings_key::USER_PATCH_SAVE_DIR, get_user_presets_folder());
}

bool save_property_file (juce::PropertiesFile& file)
{
    // The framework's XML form of a properties file, written by our writer.
    juce::XmlElement doc ("PROPERTIES");
    {
        const juce::ScopedLock lock (file.getLock());
        const auto& props = file.getAllProperties();
        for (int i = 0; i < props.size(); ++i)
        {
            auto* e = doc.createNewChildElement ("VALUE");
            e->setAttribute ("name", props.getAllKeys()[i]);
            // A value that holds XML is stored as such, as the framework does.
            if (auto child = juce::parseXML (props.getAllValues()[i]))
                e->addChildElement (child.release());
            else
                e->setAttribute ("val", props.getAllValues()[i]);
        }
    }
    const auto target = file.getFile();
    if (target == juce::File() || ! target.getParentDirectory().createDirectory().wasOk())
        return false;
    const auto text = doc.toString();
    if (! replace_file_with_data (target, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;
    file.setNeedsToBeSaved (false);
    return true;
}

bool write_setting (juce::PropertiesFile& settings, const juce::String& key, const juce::var& value)
{
    // Other instances share the file: start from what is on disk, or this
    // write would put back their keys as this instance last read them.
    settings.reload();
    {
        // Set in place: the framework's own save, which a change would start
        // at once, does not notice a write cut short by a full disk.
        const juce::ScopedLock lock (settings.getLock());
        settings.getAllProperties().set (key, value.toString());
    }
    // Saved now or not at all: a value the disk did not take is not written
    // later by the framework's own save either.
    if (save_property_file (settings))
        return true;
    settings.setNeedsToBeSaved (false);
    return false;
}

void set_show_tooltips (juce::PropertiesFile& settings, bool on)
{
    write_setting (settings, settings_key::SHOW_TOOLTIPS, on);
}

bool SettingsFileWatch::Stamp::operator== (const Stamp& other) const
{
    return exists == other.exists && identity == other.identity && size == other.size
           && modified_ms == other.modified_ms;
}

bool SettingsFileWatch::reload_if_changed()
{
    // Looked at before the reload: a save between the two is seen next time.
    const auto file = settings.getFile();
    Stamp now;
    now.exists = file.existsAsFile();
    if (now.exists)
    {
        now.identity = file.getFileIdentifier();
        now.size = file.getSize();
        now.modified_ms = file.getLastModificationTime().toMilliseconds();
    }
    if (looked && now == last)
        return false;
    looked = true;
    last = now;
    settings.reload();
    return true;
}

juce::File get_author_prop_file()
{
    return get_user_product_folder().getChildFile ("AUTHOR.prop");
}

juce::File get_last_saved_prop_file()
{
    return get_user_product_folder().getChildFile ("last_saved.prop");
}

juce::PropertiesFile::Options make_model_prop_file_options()
{
    return {};
}

} // namespace vlmk
