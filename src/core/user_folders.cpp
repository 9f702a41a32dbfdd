/*
 * Builds every path from the user base, shared base or home folder that DataRoots supplies, adding
 * the maker and product names and then a fixed file or folder name. Folders the program writes to
 * mostly pass through ensure_folder, while other paths are only computed. Nothing is cached, so a
 * folder deleted while the program runs is made again by the next call that creates it. The
 * embedded typeface is loaded here too.
 */
#include "core/user_folders.h"

#include "core/product.h"
#include "platform/data_roots.h"

#include "BinaryData.h"

namespace vlmk {

namespace {

juce::File ensure_folder (const juce::File& folder)
{
    // createDirectory makes missing parents as well, so the user root and product folder need no
    // creation step of their own. If a plain file already has this name, creation fails and the
    // path is returned all the same.
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::File block_preset_file (const juce::File& product_folder, const juce::String& block_type_name)
{
    const auto folder = ensure_folder (product_folder.getChildFile ("BLOCK_PRESETS"));
    // getChildFile follows separators and ".." in its argument, so the name is made legal first.
    // Illegal characters are dropped, not replaced: "A/B" becomes "AB.bps", the same file as for a
    // block type named "AB".
    return folder.getChildFile (juce::File::createLegalFileName (block_type_name + ".bps"));
}

} // namespace

juce::File get_user_root_folder() { return DataRoots::user_base().getChildFile (maker_name); }

juce::File get_shared_root_folder() { return DataRoots::shared_base().getChildFile (maker_name); }

juce::File get_user_product_folder() { return get_user_root_folder().getChildFile (product_name); }

juce::File get_shared_product_folder()
{
    const auto folder = get_shared_root_folder().getChildFile (product_name);
    // Tests exists() where ensure_folder tests isDirectory(), so no creation is tried when a plain
    // file has this name.
    if (folder.getFullPathName().isEmpty() || ! folder.exists())
        folder.createDirectory();
    return folder;
}

juce::File get_use_stats_file()
{
    const auto file = get_user_product_folder().getChildFile ("use_stats.txt");
    // create() also makes missing parent folders and leaves the content of an existing file alone.
    if (! file.existsAsFile())
        file.create();
    return file;
}

juce::File get_rendered_wavs_folder() { return ensure_folder (get_user_product_folder().getChildFile ("RENDERED WAVS")); }

juce::File get_user_block_preset_file (const juce::String& block_type_name)
{
    return block_preset_file (get_user_product_folder(), block_type_name);
}

juce::File get_shared_block_preset_file (const juce::String& block_type_name)
{
    return block_preset_file (get_shared_product_folder(), block_type_name);
}

juce::File get_user_section_presets_folder() { return ensure_folder (get_user_product_folder().getChildFile ("SECTION_PRESETS")); }
juce::File get_shared_section_presets_folder() { return ensure_folder (get_shared_product_folder().getChildFile ("SECTION_PRESETS")); }
juce::File get_collections_folder() { return ensure_folder (get_user_product_folder().getChildFile ("Collections")); }
juce::File get_user_presets_folder() { return ensure_folder (get_user_product_folder().getChildFile ("USER PRESETS")); }
juce::File get_packs_folder() { return ensure_folder (get_shared_product_folder().getChildFile ("PACKS")); }

// The SAMPLES, TUTORIALS and FACTORY paths are not created here, so callers must be ready to find
// them missing.
juce::File get_samples_folder() { return get_shared_product_folder().getChildFile ("SAMPLES"); }
juce::File get_tutorials_folder() { return get_shared_product_folder().getChildFile ("TUTORIALS"); }
juce::File get_factory_folder() { return get_shared_product_folder().getChildFile ("FACTORY"); }
juce::File get_factory_main_preset_file() { return get_factory_folder().getChildFile ("THE TOLVAR.tolvar"); }
juce::File get_init_preset_file() { return get_factory_folder().getChildFile ("INIT.tolvar"); }

juce::File get_user_setups_folder() { return ensure_folder (get_user_root_folder().getChildFile ("setups")); }
juce::File get_shared_setups_folder() { return ensure_folder (get_shared_root_folder().getChildFile ("setups")); }
juce::File get_most_recent_setup_file() { return get_user_setups_folder().getChildFile ("MOST RECENT.synsetup"); }

juce::File get_user_sub_presets_file() { return get_user_product_folder().getChildFile ("user_sub_presets.txt"); }
juce::File get_factory_sub_presets_file() { return get_shared_product_folder().getChildFile ("factory_sub_presets.txt"); }

juce::File get_manual_file()
{
    return get_shared_product_folder().getChildFile (juce::String (product_name) + " Manual.pdf");
}

juce::File get_downloads_folder() { return DataRoots::home().getChildFile ("Downloads"); }

juce::Typeface::Ptr get_default_typeface()
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("Exo2Regular_ttf", size);
    // getNamedResource gives a null pointer for an unknown name.
    if (data == nullptr || size <= 0)
        return {};
    // Each call builds a typeface from the font data again, so a caller that needs it repeatedly
    // should keep the returned pointer.
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

} // namespace vlmk
