#include "presets/preset_pack.h"

#include "core/file_utils.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "core/product.h"
#include "core/user_folders.h"
#include "presets/preset_info.h"
#include "presets/preset_roots.h"

#include <set>

namespace vlmk {

namespace {

const juce::String what = "Pack";

juce::File make_unique_work_folder (const juce::File& parent, const juce::String& name)
{
    // Hidden, so that no walk of the library lists it while it is filled.
    const auto base = "." + make_legal_file_name (name, "pack") + "-"
                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    auto folder = parent.getNonexistentChildFile (base, "", false);
    return folder.createDirectory().wasOk() && folder.isDirectory() && ! folder.isSymbolicLink() ? folder : juce::File();
}

bool has_preset_extension (const juce::String& path)
{
    for (const auto& ext : preset_extensions())
        if (path.endsWithIgnoreCase (ext))
            return true;
    return false;
}

} // namespace

std::pair<juce::File, juce::String> create_pack (const juce::File& dir)
{
    if (! dir.isDirectory())
        return { {}, "This is not a directory of presets." };

    log_static ("Create " + what + ": collect presets...");
    auto presets = find_files_with_patterns (dir, true, preset_extensions());
    // A linked file may lie anywhere; only the folder's own files travel.
    presets.removeIf ([] (const juce::File& f) { return f.isSymbolicLink(); });
    if (presets.isEmpty())
        return { {}, "The directory does not contain any preset." };

    log_static ("Create " + what + ": create temp dir for the " + what + "...");
    const auto name = dir.getFileName();
    const auto output_folder = get_rendered_wavs_folder();
    const auto temp = make_unique_work_folder (output_folder, name);
    if (temp == juce::File())
        return { {}, "Can't create the directory for the " + what + ": "
                         + output_folder.getChildFile (name).getFullPathName() };
    ScopeGuard remove_temp ([temp] { temp.deleteRecursively (false); });

    log_static ("Create " + what + ": iterate presets ...");
    for (const auto& preset : presets)
    {
        auto target_folder = temp;
        if (const auto sub = get_relative_path (dir, preset); sub.isNotEmpty())
        {
            target_folder = temp.getChildFile (sub);
            if (! target_folder.isDirectory())
                target_folder.createDirectory();
            if (! target_folder.isDirectory())
                return { {}, "Can't create the sub-directory for the " + what + ": " + target_folder.getFullPathName() };
        }
        const auto target = target_folder.getChildFile (preset.getFileName());
        if (target.exists())
            return { {}, "Duplicate preset file name: " + target.getFullPathName() };
        if (! preset.copyFileTo (target) || target.getSize() != preset.getSize())
            return { {}, "Can't copy " + preset.getFullPathName() + " to " + target.getFullPathName() };
    }

    log_static ("Create " + what + ": create zipfile ...");
    juce::ZipFile::Builder builder;
    for (const auto& file : temp.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*",
                                                 juce::File::FollowSymlinks::no))
        builder.addFile (file, 7, file.getRelativePathFrom (temp).replaceCharacter ('\\', '/'));

    log_static ("Create " + what + ": write zipfile ...");
    const auto pack = output_folder.getChildFile (name + pack_extension);
    bool opened = false;
    const bool written = replace_file_with (pack, [&builder, &opened] (juce::OutputStream& out)
    {
        opened = true;
        return builder.writeToStream (out, nullptr);
    });
    if (! written)
        return { {}, (opened ? "Can't zip " : "Can't save ") + pack.getFullPathName() };

    log_static ("Create " + what + ": cleanup ...");
    return { pack, {} };
}

//==============================================================================
juce::File get_pack_install_folder (const juce::File& pack_file)
{
    // "...TolvarPack" has the name ".." without its extension.
    const auto name = make_legal_file_name (pack_file.getFileNameWithoutExtension(), "PACK").toUpperCase();
    return get_packs_folder().getChildFile (name);
}

namespace {

// The entry's path below the target as its components, or empty when it is
// not a plain relative path of legal names.
juce::StringArray split_entry_path (const juce::String& stored)
{
    juce::StringArray parts;
    parts.addTokens (stored, "/\\", "");
    if (stored.startsWithChar ('/') || stored.startsWithChar ('\\') || parts.isEmpty())
        return {};
    for (const auto& part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            return {};
    return parts;
}

// Hidden entries (and the resource forks of "__MACOSX") and files that are
// no presets are left out.
bool is_skipped_entry (const juce::StringArray& parts)
{
    for (const auto& part : parts)
        if (part == "__MACOSX" || part.startsWithChar ('.'))
            return true;
    return ! has_preset_extension (parts[parts.size() - 1]);
}

// Each part one legal name: no drive letters, no characters a path treats
// specially.
bool has_legal_parts (const juce::StringArray& parts)
{
    for (const auto& part : parts)
        if (make_legal_file_name (part, {}) != part)
            return false;
    return true;
}

bool path_has_link (const juce::File& top, const juce::File& file)
{
    for (auto f = file; f != top && f.getParentDirectory() != f; f = f.getParentDirectory())
        if (f.isSymbolicLink())
            return true;
    return top.isSymbolicLink();
}

juce::String extract_all (juce::ZipFile& zip, const juce::File& staging, const PackLimits& limits,
                          juce::Array<juce::String>& extracted)
{
    if (zip.getNumEntries() > limits.max_entries)
        return "The pack has too many entries.";
    juce::int64 total = 0;
    std::set<juce::String> seen;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto loggable = make_loggable (entry->filename);
        const auto parts = split_entry_path (entry->filename);
        if (parts.isEmpty())
        {
            if (entry->filename.endsWithChar ('/'))
                continue;   // a folder entry
            return "The pack entry '" + loggable + "' would leave the pack's folder.";
        }
        if (entry->isSymbolicLink)
            return "The pack entry '" + loggable + "' is a link.";
        if (is_skipped_entry (parts))
            continue;
        if (! has_legal_parts (parts))
            return "The pack entry '" + loggable + "' would leave the pack's folder.";
        const auto relative = parts.joinIntoString ("/");
        if (! seen.insert (relative.toLowerCase()).second)
            return "The pack entry '" + loggable + "' is repeated.";

        const auto target = staging.getChildFile (relative);
        if (! target.isAChildOf (staging) || ! target.getParentDirectory().createDirectory().wasOk())
            return "The pack entry '" + loggable + "' would leave the pack's folder.";

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return "Can't read the pack entry '" + loggable + "'.";
        juce::FileOutputStream out (target);
        if (! out.openedOk())
            return "Can't write " + target.getFullPathName();
        juce::HeapBlock<char> buffer (16384);
        juce::int64 entry_bytes = 0;
        for (;;)
        {
            const int n = in->read (buffer.get(), 16384);
            if (n <= 0)
                break;
            entry_bytes += n;
            total += n;
            if (entry_bytes > limits.max_entry_bytes || total > limits.max_total_bytes)
                return "The pack is larger than allowed.";
            if (! out.write (buffer.get(), (size_t) n))
                return "Can't write " + target.getFullPathName();
        }
        out.flush();
        if (out.getStatus().failed())
            return "Can't write " + target.getFullPathName();
        if (entry_bytes != entry->uncompressedSize)
            return "The pack entry '" + loggable + "' is damaged.";
        extracted.add (relative);
    }
    return {};
}

} // namespace

juce::String install_pack (const juce::File& file, const PackLimits& limits)
{
    if (! is_pack_file (file))
        return "The file '" + file.getFullPathName() + "' is not a pack file.";

    juce::ZipFile zip (file);
    const auto packs = get_packs_folder();
    const auto target = get_pack_install_folder (file);

    juce::String result;
    juce::Array<juce::String> extracted;
    const auto staging = make_unique_work_folder (packs, ".staging");
    if (staging == juce::File())
        result = "Can't create the staging folder in " + packs.getFullPathName();
    ScopeGuard remove_staging ([staging] { if (staging != juce::File()) staging.deleteRecursively (false); });

    if (result.isEmpty())
        result = extract_all (zip, staging, limits, extracted);
    if (result.isEmpty() && (path_has_link (packs, target) || (target.exists() && ! target.isDirectory())))
        result = "Can't install into " + target.getFullPathName();

    // Whole: move every staged file into place, over what is there.
    for (int i = 0; result.isEmpty() && i < extracted.size(); ++i)
    {
        const auto from = staging.getChildFile (extracted[i]);
        const auto to = target.getChildFile (extracted[i]);
        if (path_has_link (packs, to.getParentDirectory()) || ! to.getParentDirectory().createDirectory().wasOk()
            || to.isDirectory() || ! from.moveFileTo (to))
            result = "Can't install " + to.getFullPathName();
    }

    if (result.isNotEmpty())
        log_static_error (make_loggable (result, 1000));
    const auto macos = target.getChildFile ("__MACOSX");
    if (macos.isDirectory() && ! macos.isSymbolicLink())
        macos.deleteRecursively (false);
    return result;
}

} // namespace vlmk
