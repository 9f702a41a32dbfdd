/*
 * Tests the settings kept in an XML properties file: the key list, the file's place and options,
 * the fallbacks of the getters, and the watch that picks up saves made elsewhere. TempDataRoots
 * puts the user folders under a temporary root, and since it is a fixture member it is in place
 * before a test asks for the file options. Two PropertiesFile objects built from the same options
 * act as two program instances sharing one file.
 */
#include "params/settings_store.h"

#include "core/user_folders.h"
#include "temp_data_roots.h"

#include <gtest/gtest.h>

namespace {

using namespace vlmk;

class SettingsStoreTest : public ::testing::Test
{
protected:
    test::TempDataRoots roots;

    // The path is spelled out here instead of being taken from the options, so that it can serve
    // as an independent expected value.
    juce::File settings_file() const
    {
        return roots.user().getChildFile ("Velmarok").getChildFile ("Tolvar").getChildFile ("Tolvar.settings");
    }
};

TEST_F (SettingsStoreTest, KeyListInOrder)
{
    const juce::StringArray expected {
        "RECENTLY_USED_WAV_DIRS", "SHOW_TOOLTIPS", "LAST_TUTORIAL", "LAST_AUDIO_IMPORT_DIR",
        "LAST_USER_PRESET_SUBDIR", "DISABLE_OPEN_GL", "DEFAULT_UI_SCALE", "IGNORE_STORED_UI_SIZE",
        "REMEMBER_UI_DIMENSIONS", "MASTER_TUNE", "SAVE_ON_NAME_CHANGE", "INIT_PATCH", "FAVS",
        "DISABLE_AUTOINSTALL_PACKS", "CUT_TAIL_AT_DAW_STOP", "SAVE_SAMPLES_IN_PATCH", "LANE_SRC_DIRS",
        "LANE_SRC_SAVE_DIR", "USER_PATCH_DIRS", "USER_PATCH_SAVE_DIR", "PACK_DIRS",
        "SORT_PATCHES_STRICTLY_ALPHABETICAL"
    };
    EXPECT_EQ (settings_keys(), expected);
    // This setting has a getter of its own but is not part of the key list.
    EXPECT_FALSE (settings_keys().contains (settings_key::HighContrastMode));
}

TEST_F (SettingsStoreTest, OptionsPlaceTheFileInTheUserProductFolder)
{
    const auto options = make_settings_file_options();
    EXPECT_EQ (options.applicationName, "Tolvar");
    EXPECT_EQ (options.filenameSuffix, ".settings");
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_TRUE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    // With a delay of 0, PropertiesFile saves on each change instead of starting a timer;
    // WriteReachesTheFileAtOnce depends on it.
    EXPECT_EQ (options.millisecondsBeforeSaving, 0);
    EXPECT_EQ (options.processLock, nullptr);

    EXPECT_EQ (options.getDefaultFile(), settings_file());
    EXPECT_FALSE (options.getDefaultFile().getFullPathName().containsChar ('\\'));
}

TEST_F (SettingsStoreTest, DefaultsWithoutAFile)
{
    // No file exists yet, so each getter falls back to its own default. These are not all false or
    // empty: tooltips start on and the scale is 1.0.
    juce::PropertiesFile settings (make_settings_file_options());
    EXPECT_TRUE (get_show_tooltips (settings));
    EXPECT_TRUE (get_disable_open_gl (settings));
    EXPECT_EQ (get_default_ui_scale (settings), 1.0);
    EXPECT_FALSE (get_ignore_stored_ui_size (settings));
    EXPECT_TRUE (get_remember_ui_dimensions (settings));
    EXPECT_FALSE (get_high_contrast_mode (settings));
    EXPECT_EQ (get_last_user_preset_subdir (settings), "");
    EXPECT_EQ (get_init_patch_file (settings), get_init_preset_file());
    EXPECT_EQ (get_init_patch_file (settings).getFileName(), "INIT.tolvar");
    EXPECT_EQ (get_last_audio_import_dir (settings), get_samples_folder());

    const auto save_dir = get_user_patch_save_dir (settings);
    EXPECT_EQ (save_dir, get_user_presets_folder());
    EXPECT_TRUE (save_dir.isDirectory());   // reading the default creates it
}

TEST_F (SettingsStoreTest, WriteReachesTheFileAtOnce)
{
    juce::PropertiesFile settings (make_settings_file_options());
    set_show_tooltips (settings, false);

    ASSERT_TRUE (settings_file().existsAsFile());
    // The second object reads the file while the first is still alive, so the value cannot have
    // come from a save in the first one's destructor.
    juce::PropertiesFile other (make_settings_file_options());
    EXPECT_FALSE (get_show_tooltips (other));

    auto xml = juce::parseXML (settings_file());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->toString().contains ("SHOW_TOOLTIPS"));
}

// The timer's reload reads the file only when a save changed it: a value
// kept in memory survives a look at an unchanged file, and every save of
// another instance is seen, the second of two quick ones included.
TEST_F (SettingsStoreTest, WatchReloadsOnlyAChangedFile)
{
    juce::PropertiesFile mine (make_settings_file_options());
    juce::PropertiesFile other (make_settings_file_options());
    SettingsFileWatch watch (mine);
    EXPECT_TRUE (watch.reload_if_changed());   // the first look reads

    // Setting the value in the underlying property set bypasses setValue, so no save is triggered;
    // with a delay of 0, setValue would write the file at once. The lock is taken by hand because
    // this access goes around the methods that take it.
    const auto in_memory = [&] (const char* value)
    {
        const juce::ScopedLock lock (mine.getLock());
        mine.getAllProperties().set (settings_key::LAST_TUTORIAL, value);
    };
    in_memory ("only in memory");
    EXPECT_FALSE (watch.reload_if_changed());
    EXPECT_EQ (mine.getValue (settings_key::LAST_TUTORIAL), "only in memory");

    // The two saves follow each other closely and may fall within one step of the file's time
    // stamp, yet each must be noticed.
    for (const auto* value : { "first", "second" })
    {
        ASSERT_TRUE (write_setting (other, settings_key::LAST_TUTORIAL, value));
        EXPECT_TRUE (watch.reload_if_changed()) << value;
        EXPECT_EQ (mine.getValue (settings_key::LAST_TUTORIAL), value);
        // Puts a value into memory that the file does not have, so the next look shows that an
        // unchanged file is not read again.
        in_memory ("only in memory");
        EXPECT_FALSE (watch.reload_if_changed()) << value;
    }

    // A file that goes away is a change, and the memory is kept.
    ASSERT_TRUE (settings_file().deleteFile());
    EXPECT_TRUE (watch.reload_if_changed());
    EXPECT_EQ (mine.getValue (settings_key::LAST_TUTORIAL), "only in memory");
    // The missing file was reported once and is now the known state, so a second look finds no
    // change.
    EXPECT_FALSE (watch.reload_if_changed());
}

TEST_F (SettingsStoreTest, KeysIgnoreCase)
{
    juce::PropertiesFile settings (make_settings_file_options());
    write_setting (settings, "show_tooltips", false);
    EXPECT_FALSE (get_show_tooltips (settings));

    write_setting (settings, "Default_Ui_Scale", 1.5);
    // A new object reads the value from disk, which shows that the key is also matched without
    // regard to case after a save and a load.
    EXPECT_EQ (get_default_ui_scale (juce::PropertiesFile (make_settings_file_options())), 1.5);
}

TEST_F (SettingsStoreTest, StoredPathsAreChecked)
{
    juce::PropertiesFile settings (make_settings_file_options());
    const auto imports = roots.root().getChildFile ("imports");
    ASSERT_TRUE (imports.createDirectory());

    write_setting (settings, settings_key::LAST_AUDIO_IMPORT_DIR, imports.getFullPathName());
    EXPECT_EQ (get_last_audio_import_dir (settings), imports);

    ASSERT_TRUE (imports.deleteRecursively());
    // The stored path is still the same; the getter checks at each call whether the directory
    // exists and otherwise gives the samples folder.
    EXPECT_EQ (get_last_audio_import_dir (settings), get_samples_folder());

    // A value that is not a full path is not taken relative to anything.
    write_setting (settings, settings_key::INIT_PATCH, "relative/INIT.tolvar");
    EXPECT_EQ (get_init_patch_file (settings), get_init_preset_file());
    write_setting (settings, settings_key::USER_PATCH_SAVE_DIR, "");
    EXPECT_EQ (get_user_patch_save_dir (settings), get_user_presets_folder());

    // This file is not created. Unlike the import directory, the init patch only has to be a full
    // path to be returned, not an existing one.
    const auto chosen = roots.root().getChildFile ("mine.tolvar");
    write_setting (settings, settings_key::INIT_PATCH, chosen.getFullPathName());
    EXPECT_EQ (get_init_patch_file (settings), chosen);
}

TEST_F (SettingsStoreTest, ModelPropertyFiles)
{
    EXPECT_EQ (get_author_prop_file(), get_user_product_folder().getChildFile ("AUTHOR.prop"));
    EXPECT_EQ (get_last_saved_prop_file(), get_user_product_folder().getChildFile ("last_saved.prop"));

    // These files differ from the settings file in two ways: saving waits 3000 ms after a change,
    // so several changes can share one write, and key names are case-sensitive.
    const auto options = make_model_prop_file_options();
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    // The text of the keys is part of the stored format: after a rename, values saved under the
    // old key would no longer be found.
    EXPECT_STREQ (author_name_key, "NAME");
    EXPECT_STREQ (last_saved_time_key, "last_time");
}

} // namespace
