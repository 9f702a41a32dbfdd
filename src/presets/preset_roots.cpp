/*
 * Keeps the list of preset roots and answers questions about files: whether one is a preset, under
 * which root it lies and which key names it. The message thread rebuilds the list when it is stale
 * and publishes it under a lock, from where other threads take copies. parse_preset_location looks
 * a file up in that list and make_preset_key turns the result into text. The listing functions
 * rest on is_preset_file, while walk_folder is a general walk that needs neither.
 */
#include "presets/preset_roots.h"

#include "core/file_utils.h"
#include "core/product.h"
#include "core/text_case.h"
#include "core/user_folders.h"
#include "platform/data_roots.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace vlmk {

namespace {

juce::int64 now_ms()
{
    return juce::Time::currentTimeMillis();
}

// stopped is how an inner level tells the outer ones to end as well; the depth bound does not set
// it, so the walk goes on with the next folder. Depth 0 lists the start folder and depth 64 is the
// last level listed.
void walk_level (const juce::File& folder, bool with_folders, const std::function<bool (const juce::File&)>& visit,
                 const std::function<bool()>& keep_going, bool& stopped, int depth)
{
    // Links are skipped, so no walk can loop; the depth bound guards against
    // a tree deeper than any user makes.
    if (depth > 64)
        return;
    juce::Array<juce::File> subfolders;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                            juce::File::findFilesAndDirectories
                                                                | juce::File::ignoreHiddenFiles,
                                                            juce::File::FollowSymlinks::no))
    {
        if (keep_going && ! keep_going())
        {
            stopped = true;
            return;
        }
        const auto& file = entry.getFile();
        if (file.isSymbolicLink())
            continue;
        if (entry.isDirectory())
        {
            if (with_folders && ! visit (file))
            {
                stopped = true;
                return;
            }
            walk_level (file, with_folders, visit, keep_going, stopped, depth + 1);
            if (stopped)
                return;
        }
        else if (! visit (file))
        {
            stopped = true;
            return;
        }
    }
}

} // namespace

// The start folder itself is not visited, and the caller is not told whether the walk was stopped.
void walk_folder (const juce::File& folder, bool with_folders, const std::function<bool (const juce::File&)>& visit,
                  const std::function<bool()>& keep_going)
{
    if (! folder.isDirectory())
        return;
    bool stopped = false;
    walk_level (folder, with_folders, visit, keep_going, stopped, 0);
}

namespace {

juce::Array<PresetRoot> make_preset_roots()
{
    // parse_preset_location takes the first root that contains a file, so the order counts should
    // one root lie inside another.
    juce::Array<PresetRoot> roots;
    roots.add ({ "USER", get_user_presets_folder() });
    roots.add ({ "FACTORY", get_factory_folder() });
    roots.add ({ get_packs_root_name(), get_packs_folder() });
    return roots;
}

// The roots other threads read: the message thread's latest list, guarded.
struct SharedRoots
{
    // Held for every access to the three fields below.
    std::mutex lock;
    juce::Array<PresetRoot> roots;
    juce::File user_base, shared_base;
};

SharedRoots& shared_roots()
{
    static SharedRoots shared;
    return shared;
}

} // namespace

// The reference must not be kept across calls: on the message thread a later call may clear and
// refill the same list.
const juce::Array<PresetRoot>& get_preset_roots()
{
    const auto user_base = DataRoots::user_base();
    const auto shared_base = DataRoots::shared_base();
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // A background job (the preset index's build) gets a copy of its own.
        thread_local juce::Array<PresetRoot> copy;
        auto& shared = shared_roots();
        const std::lock_guard<std::mutex> guard (shared.lock);
        // No age limit here: other threads get a newer list when the message thread publishes one,
        // and build it themselves only when there is none or it belongs to other data roots.
        if (shared.roots.isEmpty() || shared.user_base != user_base || shared.shared_base != shared_base)
        {
            shared.roots = make_preset_roots();
            shared.user_base = user_base;
            shared.shared_base = shared_base;
        }
        copy = shared.roots;
        return copy;
    }

    static juce::Array<PresetRoot> roots;
    static juce::int64 built_at = 0;
    static juce::File built_for_user, built_for_shared;
    const auto now = now_ms();
    // Data roots moved (tests do that) make the cached folders wrong at once.
    if (! roots.isEmpty() && (now - built_at > 1000 || user_base != built_for_user || shared_base != built_for_shared))
        roots.clear();
    if (roots.isEmpty())
    {
        roots = make_preset_roots();
        built_at = now;
        built_for_user = user_base;
        built_for_shared = shared_base;
        auto& shared = shared_roots();
        const std::lock_guard<std::mutex> guard (shared.lock);
        shared.roots = roots;
        shared.user_base = user_base;
        shared.shared_base = shared_base;
    }
    return roots;
}

juce::String extension_of (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const int dot = path.lastIndexOfChar ('.');
    const int separator = path.lastIndexOfChar (juce::File::getSeparatorChar());
    // The separator test keeps a dot in a folder name out: "/a.b/SAW" has no extension.
    return dot > separator ? path.substring (dot) : juce::String();
}

bool is_preset_file (const juce::File& file)
{
    return is_regular_file (file) && preset_extensions().contains (extension_of (file), false);
}

bool is_pack_file (const juce::File& file)
{
    return is_regular_file (file) && extension_of (file) == pack_extension;
}

bool is_tutorial_file (const juce::File& file)
{
    return is_regular_file (file) && file.isAChildOf (get_tutorials_folder());
}

bool first_is_preset_file (juce::StringArray paths)
{
    // Only the first path decides. A relative path is turned down before a File is made from it,
    // because that constructor expects an absolute one.
    return ! paths.isEmpty() && juce::File::isAbsolutePath (paths[0]) && is_preset_file (juce::File (paths[0]));
}

bool first_is_pack_file (juce::StringArray paths)
{
    return ! paths.isEmpty() && juce::File::isAbsolutePath (paths[0]) && is_pack_file (juce::File (paths[0]));
}

juce::String preset_name_from_file (const juce::File& file)
{
    return upper_case (make_legal_file_name (file.getFileNameWithoutExtension(), "PRESET"));
}

PresetLocation parse_preset_location (const juce::File& file)
{
    PresetLocation location;
    location.name = preset_name_from_file (file);

    juce::File root_folder;
    for (const auto& root : get_preset_roots())
    {
        if (file.isAChildOf (root.folder))
        {
            location.root = root.name;
            root_folder = root.folder;
            break;
        }
    }
    if (location.root.isEmpty())
        return location;

    // Climbs from the file to its root, so each name goes in front. A file in NIGHT PACK/LEADS
    // below the packs folder gives both names here; the step below moves NIGHT PACK into pack and
    // leaves LEADS.
    for (auto folder = file.getParentDirectory(); folder != root_folder && folder.getParentDirectory() != folder;
         folder = folder.getParentDirectory())
        location.subfolders.insert (0, folder.getFileName());

    // A file lying directly in the packs folder keeps "PACKS" as its pack, so its key begins
    // "PACKS:PACKS:".
    location.pack = location.root;
    if (location.root == get_packs_root_name() && ! location.subfolders.isEmpty())
    {
        location.pack = location.subfolders[0];
        location.subfolders.remove (0);
    }
    return location;
}

juce::String make_preset_key (const juce::File& file)
{
    const auto location = parse_preset_location (file);
    if (location.root.isEmpty())
        return file.getFullPathName();
    auto key = location.root + ":";
    if (location.root == get_packs_root_name())
        key << location.pack << ":";
    for (const auto& folder : location.subfolders)
        key << folder << ":";
    // The name is the upper-cased display name, the extension is as on disk: saw.tolvar ends the
    // key as SAW.tolvar.
    return key + location.name + extension_of (file);
}

namespace {

bool holds_presets_directly (const juce::File& folder)
{
    for (const auto& file : find_files (folder, false, false))
        if (is_preset_file (file))
            return true;
    return false;
}

} // namespace

bool directory_has_presets (const juce::File& folder, bool recursive)
{
    if (holds_presets_directly (folder))
        return true;
    if (recursive)
        for (const auto& sub : find_subfolder_names (folder, false))
            if (! sub.isSymbolicLink() && holds_presets_directly (sub))
                return true;
    return false;
}

juce::Array<juce::File> list_preset_files (const juce::File& folder, bool recursive)
{
    auto files = find_files (folder, recursive, true);
    files.removeIf ([] (const juce::File& f) { return ! is_preset_file (f); });
    return files;
}

juce::Array<juce::File> list_preset_root_dirs (bool factory_folder_last)
{
    juce::Array<juce::File> dirs;
    dirs.add (get_user_presets_folder());
    if (! factory_folder_last)
        dirs.add (get_factory_folder());
    // The packs folder itself is not listed, only the folders in it.
    dirs.addArray (find_subfolder_names (get_packs_folder(), true));
    if (factory_folder_last)
        dirs.add (get_factory_folder());
    return dirs;
}

juce::Array<juce::File> list_preset_folders()
{
    juce::Array<juce::File> folders;
    for (const auto& dir : list_preset_root_dirs (false))
    {
        if (! dir.isDirectory())
            continue;
        if (directory_has_presets (dir, false))
            folders.add (dir);
        // A preset in sub/deep lists sub, not deep; one a level further down lists neither.
        for (const auto& sub : find_subfolder_names (dir, true))
            if (! sub.isSymbolicLink() && directory_has_presets (sub, true))
                folders.add (sub);
    }
    return folders;
}

juce::String strip_order_prefix (const juce::String& name)
{
    auto is_prefix_char = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isDigit (c) || c == '_'; };
    // More than three characters are needed, so "01_" stays as it is and the result of a cut is
    // never empty. The third character goes whatever it is: "01 BASS" gives "BASS" too.
    if (name.length() > 3 && is_prefix_char (name[0]) && is_prefix_char (name[1]))
        return name.substring (3);
    return name;
}

juce::String get_no_subdirs_label()
{
    return "<NO SUBDIRS>";
}

juce::String get_packs_root_name()
{
    // Keys start with this text, so another spelling would change the key of each preset in a
    // pack.
    return "PACKS";
}

} // namespace vlmk
