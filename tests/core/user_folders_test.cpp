/*
 * Checks the product's fixed names and the paths built from them, together with what each path
 * function creates on disk. The central test is a table run against fresh temporary roots, so
 * every row starts from an empty machine and its side effects can be seen alone. Smaller tests
 * then cover repeated calls, preset names that contain path separators, and the default typeface.
 */
#include "core/product.h"
#include "core/user_folders.h"

#include "temp_data_roots.h"

#include <gtest/gtest.h>

#include <functional>

namespace vlmk {

// Literal text is repeated here on purpose of comparison: these names end up in paths and file
// names, so changing a constant must fail a test instead of passing along with it.
TEST (ProductConstants, Values)
{
    EXPECT_STREQ (product_name, "Tolvar");
    EXPECT_STREQ (maker_name, "Velmarok");
    EXPECT_STREQ (preset_extension, ".tolvar");
    EXPECT_EQ (preset_extensions(), juce::StringArray { ".tolvar" });
    EXPECT_STREQ (pack_extension, ".TolvarPack");
    EXPECT_STREQ (log_file_name, "Tolvar_logfile.txt");
    EXPECT_STREQ (state_root_type, "Sarn_Plugin");
    EXPECT_EQ (state_root_type_id(), juce::Identifier ("Sarn_Plugin"));
    EXPECT_TRUE (juce::URL (maker_web_address).isWellFormed());
    EXPECT_TRUE (juce::String (maker_web_address).startsWith ("https://"));
}

// Each function against its path below the temporary roots, and what it
// creates on a machine where nothing exists yet.
TEST (UserFolders, PathsAndCreationOnDemand)
{
    // What a call may leave behind: nothing at the returned path, the returned folder itself, the
    // returned file itself (empty), or just the folder that will hold the returned file.
    enum class Creates { nothing, leaf_folder, leaf_file, parent_folder };

    // One path function with its expected result. The expected path is itself a function of the
    // roots, because the roots are created anew for each row and don't exist while the table is
    // built.
    struct Case
    {
        const char* name;
        std::function<juce::File()> function;
        std::function<juce::File (const test::TempDataRoots&)> expected;
        Creates creates;
        // True when the path lies below the shared product folder. Asking for such a path creates
        // that product folder, even if the requested entry itself is not created.
        bool below_shared_product;
    };

    const auto user_root = [] (const test::TempDataRoots& r) { return r.user().getChildFile ("Velmarok"); };
    const auto shared_root = [] (const test::TempDataRoots& r) { return r.shared().getChildFile ("Velmarok"); };
    const auto user_product = [=] (const test::TempDataRoots& r) { return user_root (r).getChildFile ("Tolvar"); };
    const auto shared_product = [=] (const test::TempDataRoots& r) { return shared_root (r).getChildFile ("Tolvar"); };
    // Builds an expected-path function one or two levels below a base. For example, in
    // (user_product, "BLOCK_PRESETS", "Delay.bps") yields Velmarok/Tolvar/BLOCK_PRESETS/Delay.bps
    // under the user root. The names are captured as pointers, so they must outlive the table, as
    // string literals do.
    const auto in = [] (auto base, const char* a, const char* b = nullptr) {
        return [=] (const test::TempDataRoots& r) {
            auto f = base (r).getChildFile (a);
            return b != nullptr ? f.getChildFile (b) : f;
        };
    };

    // The last two columns are independent. "samples" creates no SAMPLES folder, yet its shared
    // product folder appears; "shared setups" creates its own folder but sits beside the product
    // folder, so its flag is false.
    const Case cases[] = {
        { "user root", get_user_root_folder, user_root, Creates::nothing, false },
        { "shared root", get_shared_root_folder, shared_root, Creates::nothing, false },
        { "user product", get_user_product_folder, user_product, Creates::nothing, false },
        { "shared product", get_shared_product_folder, shared_product, Creates::leaf_folder, true },
        { "use stats", get_use_stats_file, in (user_product, "use_stats.txt"), Creates::leaf_file, false },
        { "rendered", get_rendered_wavs_folder, in (user_product, "RENDERED WAVS"), Creates::leaf_folder, false },
        { "user block preset", [] { return get_user_block_preset_file ("Delay"); },
          in (user_product, "BLOCK_PRESETS", "Delay.bps"), Creates::parent_folder, false },
        { "shared block preset", [] { return get_shared_block_preset_file ("Delay"); },
          in (shared_product, "BLOCK_PRESETS", "Delay.bps"), Creates::parent_folder, true },
        { "user sections", get_user_section_presets_folder, in (user_product, "SECTION_PRESETS"), Creates::leaf_folder, false },
        { "shared sections", get_shared_section_presets_folder, in (shared_product, "SECTION_PRESETS"), Creates::leaf_folder, true },
        { "collections", get_collections_folder, in (user_product, "Collections"), Creates::leaf_folder, false },
        { "user presets", get_user_presets_folder, in (user_product, "USER PRESETS"), Creates::leaf_folder, false },
        { "packs", get_packs_folder, in (shared_product, "PACKS"), Creates::leaf_folder, true },
        { "samples", get_samples_folder, in (shared_product, "SAMPLES"), Creates::nothing, true },
        { "tutorials", get_tutorials_folder, in (shared_product, "TUTORIALS"), Creates::nothing, true },
        { "factory", get_factory_folder, in (shared_product, "FACTORY"), Creates::nothing, true },
        { "main preset", get_factory_main_preset_file, in (shared_product, "FACTORY", "THE TOLVAR.tolvar"), Creates::nothing, true },
        { "init preset", get_init_preset_file, in (shared_product, "FACTORY", "INIT.tolvar"), Creates::nothing, true },
        { "user setups", get_user_setups_folder, in (user_root, "setups"), Creates::leaf_folder, false },
        { "shared setups", get_shared_setups_folder, in (shared_root, "setups"), Creates::leaf_folder, false },
        { "recent setup", get_most_recent_setup_file, in (user_root, "setups", "MOST RECENT.synsetup"), Creates::parent_folder, false },
        { "user sub presets", get_user_sub_presets_file, in (user_product, "user_sub_presets.txt"), Creates::nothing, false },
        { "factory sub presets", get_factory_sub_presets_file, in (shared_product, "factory_sub_presets.txt"), Creates::nothing, true },
        { "manual", get_manual_file, in (shared_product, "Tolvar Manual.pdf"), Creates::nothing, true },
        { "downloads", get_downloads_folder, [] (const test::TempDataRoots& r) { return r.home().getChildFile ("Downloads"); },
          Creates::nothing, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Must be constructed inside the loop and before the call: folders created by an earlier
        // row would hide a missing creation or look like an unwanted one.
        test::TempDataRoots roots;
        const auto expected = c.expected (roots);
        const auto result = c.function();

        EXPECT_EQ (result.getFullPathName(), expected.getFullPathName());
        // These two comparisons work in both directions, so a folder created where none was
        // announced fails just like a missing one.
        EXPECT_EQ (result.isDirectory(), c.creates == Creates::leaf_folder);
        EXPECT_EQ (result.existsAsFile(), c.creates == Creates::leaf_file);
        if (c.creates == Creates::leaf_file)
        {
            EXPECT_EQ (result.getSize(), 0);
        }
        if (c.creates == Creates::parent_folder || c.creates == Creates::leaf_file)
        {
            EXPECT_TRUE (result.getParentDirectory().isDirectory());
        }
        // Checked for every row, so a user path that touches the shared product folder is caught
        // too.
        EXPECT_EQ (shared_product (roots).isDirectory(), c.below_shared_product);
        // When nothing may be created, even the maker folders above the path must be absent. Rows
        // below the shared product folder are left out because that folder brings its parents with
        // it.
        if (c.creates == Creates::nothing && ! c.below_shared_product)
        {
            EXPECT_FALSE (user_root (roots).exists());
            EXPECT_FALSE (shared_root (roots).exists());
        }
    }
}

TEST (UserFolders, UseStatsFileIsCreatedOnce)
{
    test::TempDataRoots roots;
    const auto first = get_use_stats_file();
    ASSERT_TRUE (first.existsAsFile());
    // The file is created empty, so this content stands for counts saved earlier. A second call
    // that created the file again would wipe it.
    ASSERT_TRUE (first.replaceWithText ("{\"a b\": 3}"));

    const auto second = get_use_stats_file();
    EXPECT_EQ (second, first);
    EXPECT_EQ (second.loadFileAsString(), "{\"a b\": 3}");
}

// Separators, parent steps, a backslash and a colon in a preset name must not move the file to
// another folder. The exact replacement name is left open; the parent and the extension are what
// count.
TEST (UserFolders, BlockPresetNamesStayInsideTheirFolder)
{
    test::TempDataRoots roots;
    const auto folder = roots.user().getChildFile ("Velmarok").getChildFile ("Tolvar").getChildFile ("BLOCK_PRESETS");

    for (const char* name : { "../../escape", "sub/dir", "..\\x", "a:b" })
    {
        const auto file = get_user_block_preset_file (name);
        EXPECT_EQ (file.getParentDirectory(), folder) << name;
        EXPECT_TRUE (file.getFileName().endsWith (".bps")) << name;
        EXPECT_FALSE (file.exists()) << name;
    }
    // Asking for the paths creates BLOCK_PRESETS but nothing in it, so a name such as "sub/dir"
    // must not leave a "sub" folder either.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (UserFolders, DefaultTypefaceIsTheEmbeddedExo2)
{
    const auto typeface = get_default_typeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Exo 2");
    // A positive width shows that the typeface has usable glyphs and not just the right name.
    EXPECT_GT (typeface->getStringWidth ("Tolvar"), 0.0f);
}

} // namespace vlmk
