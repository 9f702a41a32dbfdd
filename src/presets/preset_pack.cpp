/*
 * Packs the presets of a folder into one zip file and unpacks such a file below the packs folder.
 * Creation copies the presets into a hidden work folder and zips that copy. Installation reads the
 * archive's list of entries by itself, unpacks the accepted entries into a staging folder while
 * checking them against that list, and only then moves them to their place. List and zip reader
 * are matched by index, so both must keep the archive's order. Errors travel as texts; an empty
 * text lets the next step run.
 */
#include "presets/preset_pack.h"

#include "core/file_utils.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "core/product.h"
#include "core/text_case.h"
#include "core/user_folders.h"
#include "presets/preset_info.h"
#include "presets/preset_roots.h"

#include <array>
#include <set>
#include <vector>

namespace vlmk {

namespace {

const juce::String what = "Pack";

// Callers must test for an empty File, which stands for every failure here. The random number
// keeps two runs for the same name apart.
juce::File make_unique_work_folder (const juce::File& parent, const juce::String& name)
{
    // Hidden, so that no walk of the library lists it while it is filled.
    const auto base = "." + make_legal_file_name (name, "pack") + "-"
                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    // This only picks a free name and reserves nothing. createDirectory also succeeds for a folder
    // that is already there and isDirectory follows links, hence the separate link test.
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

// A folder "Night" gives "Night.TolvarPack"; a second run replaces the file of the first.
std::pair<juce::File, juce::String> create_pack (const juce::File& dir)
{
    if (! dir.isDirectory())
        return { {}, "This is not a directory of presets." };

    log_static ("Create " + what + ": collect presets...");
    auto presets = find_files_with_patterns (dir, true, preset_extensions());
    // A linked file may lie anywhere, a pipe would never end: only the
    // folder's own regular files travel.
    presets.removeIf ([] (const juce::File& f) { return ! is_regular_file (f); });
    if (presets.isEmpty())
        return { {}, "The directory does not contain any preset." };

    log_static ("Create " + what + ": create temp dir for the " + what + "...");
    const auto name = dir.getFileName();
    const auto output_folder = get_rendered_wavs_folder();
    const auto temp = make_unique_work_folder (output_folder, name);
    if (temp == juce::File())
        return { {}, "Can't create the directory for the " + what + ": "
                         + child_of (output_folder, name).getFullPathName() };
    // Set up as soon as the folder exists, so each return below removes it. It must outlive the
    // zip step: the builder keeps only the files' paths and opens the copies while it writes.
    ScopeGuard remove_temp ([temp] { temp.deleteRecursively (false); });

    log_static ("Create " + what + ": iterate presets ...");
    for (const auto& preset : presets)
    {
        auto target_folder = temp;
        if (const auto sub = get_relative_path (dir, preset); sub.isNotEmpty())
        {
            target_folder = child_of (temp, sub);
            if (! target_folder.isDirectory())
                target_folder.createDirectory();
            if (! target_folder.isDirectory())
                return { {}, "Can't create the sub-directory for the " + what + ": " + target_folder.getFullPathName() };
        }
        const auto target = child_of (target_folder, preset.getFileName());
        // copyFileTo replaces an existing target, so without this test the second of two files
        // that land on the same path would silently take the first one's place.
        if (target.exists())
            return { {}, "Duplicate preset file name: " + target.getFullPathName() };
        if (! preset.copyFileTo (target) || target.getSize() != preset.getSize())
            return { {}, "Can't copy " + preset.getFullPathName() + " to " + target.getFullPathName() };
    }

    log_static ("Create " + what + ": create zipfile ...");
    juce::ZipFile::Builder builder;
    // Entry names are relative to the work folder and use "/" as zip files demand, whatever
    // separator the platform has.
    for (const auto& file : temp.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*",
                                                 juce::File::FollowSymlinks::no))
        builder.addFile (file, 7, file.getRelativePathFrom (temp).replaceCharacter ('\\', '/'));

    log_static ("Create " + what + ": write zipfile ...");
    const auto pack = child_of (output_folder, name + pack_extension);
    // Tells two failures apart: it stays false when replace_file_with gives up before it calls the
    // lambda, and is true once zipping has begun.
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
    // The pack's own name, as creation made it; only a name that is no plain
    // visible folder name ("...TolvarPack" has the name ".." without its
    // extension) is reduced to a legal one.
    auto name = upper_case (pack_file.getFileNameWithoutExtension());
    // "night pack" skips this and becomes "NIGHT PACK". A leading dot would hide the folder and a
    // separator would add a level.
    if (name.trim().isEmpty() || name.startsWithChar ('.') || name.containsAnyOf ("/\\"))
        name = upper_case (make_legal_file_name (name, "PACK"));
    return child_of (get_packs_folder(), name);
}

namespace {

// Table-driven CRC-32 that can run over data in pieces: start with 0 and pass each result into the
// next call. The characters "123456789" give 0xcbf43926, fed whole or split.
juce::uint32 crc32_of (const void* data, size_t size, juce::uint32 crc)
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    const auto* p = static_cast<const juce::uint8*> (data);
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

struct CentralEntry
{
    juce::String name;
    juce::uint32 crc = 0;
    juce::int64 size = 0;
};

juce::uint16 read16 (const juce::uint8* p) { return (juce::uint16) (p[0] | (p[1] << 8)); }
// Low byte first, whatever the machine's byte order: 50 4b 05 06 reads as 0x06054b50. The casts
// keep a high top byte out of an int's sign bit.
juce::uint32 read32 (const juce::uint8* p)
{
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

// The archive's own list of entries with their checksums and sizes, in the
// order the zip reader lists them; false when it cannot be read whole.
bool read_central_directory (const juce::File& file, std::vector<CentralEntry>& entries)
{
    entries.clear();
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    const auto length = in.getTotalLength();
    // The end record has 22 fixed bytes and a comment of at most 65535, so it fits in this tail.
    // For a file shorter than 22 bytes the search below does not run and the result is false.
    const auto tail_size = (int) std::min<juce::int64> (length, 65535 + 22);
    juce::MemoryBlock tail ((size_t) tail_size);
    if (! in.setPosition (length - tail_size) || in.read (tail.getData(), tail_size) != tail_size)
        return false;
    const auto* t = static_cast<const juce::uint8*> (tail.getData());
    int end_record = -1;
    for (int i = tail_size - 22; i >= 0; --i)
        if (read32 (t + i) == 0x06054b50)
        {
            end_record = i;
            break;
        }
    if (end_record < 0)
        return false;
    const int count = read16 (t + end_record + 10);
    const auto directory_size = (juce::int64) read32 (t + end_record + 12);
    const auto directory_offset = (juce::int64) read32 (t + end_record + 16);
    // Both values fit 32 bits, so their sum cannot overflow the 64-bit type. The cap comes before
    // the buffer is allocated and also keeps the casts to int below in range.
    if (directory_offset + directory_size > length || directory_size > 64 * 1024 * 1024)
        return false;
    juce::MemoryBlock directory ((size_t) directory_size);
    if (! in.setPosition (directory_offset) || in.read (directory.getData(), (int) directory_size) != (int) directory_size)
        return false;
    const auto* d = static_cast<const juce::uint8*> (directory.getData());
    size_t pos = 0;
    for (int i = 0; i < count; ++i)
    {
        if (pos + 46 > (size_t) directory_size || read32 (d + pos) != 0x02014b50)
            return false;
        const size_t name_length = read16 (d + pos + 28);
        // Name, extra field and comment follow the 46 fixed bytes. With 8 bytes of name, 4 of
        // extra field and no comment the next entry starts 58 bytes on.
        const size_t next = pos + 46 + name_length + read16 (d + pos + 30) + read16 (d + pos + 32);
        if (next > (size_t) directory_size)
            return false;
        entries.push_back ({ juce::String::fromUTF8 (reinterpret_cast<const char*> (d + pos + 46), (int) name_length),
                             read32 (d + pos + 16), (juce::int64) read32 (d + pos + 24) });
        pos = next;
    }
    return true;
}

// The entry's path below the target as its components, or empty when it
// could lead elsewhere: an absolute path, a drive letter, an empty, "." or
// ".." component.
juce::StringArray split_entry_path (const juce::String& stored)
{
    juce::StringArray parts;
    // Both separators count on every platform, so a ".." between backslashes is caught where a
    // backslash is a plain character too. A trailing "/" leaves an empty last part, which is why
    // folder entries also come back empty.
    parts.addTokens (stored, "/\\", "");
    if (stored.startsWithChar ('/') || stored.startsWithChar ('\\') || parts.isEmpty())
        return {};
    if (parts[0].length() >= 2 && parts[0][1] == ':' && juce::CharacterFunctions::isLetter (parts[0][0]))
        return {};
    for (const auto& part : parts)
        if (part.isEmpty() || part == "." || part == ".." || part.containsChar (0))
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

juce::File below (const juce::File& folder, const juce::StringArray& parts)
{
    auto file = folder;
    for (const auto& part : parts)
        file = child_of (file, part);
    return file;
}

// Looks at file, at each folder above it and at top itself. Names that do not exist yet are no
// links, so a path still to be created can be asked about. The parent test ends the climb when
// file does not lie below top.
bool path_has_link (const juce::File& top, const juce::File& file)
{
    for (auto f = file; f != top && f.getParentDirectory() != f; f = f.getParentDirectory())
        if (f.isSymbolicLink())
            return true;
    return top.isSymbolicLink();
}

struct Staged
{
    juce::StringArray parts;
    juce::File file;
};

// Every entry is read whole, its size and checksum compared with the
// archive's list, and written below the staging folder; nothing else is
// touched.
juce::String extract_all (juce::ZipFile& zip, const std::vector<CentralEntry>& central, const juce::File& staging,
                          const PackLimits& limits, std::vector<Staged>& staged)
{
    if (zip.getNumEntries() > limits.max_entries)
        return "The pack has too many entries.";
    juce::int64 total = 0;
    std::set<juce::String> seen;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto loggable = make_loggable (entry->filename);
        // central must have as many entries as zip, which install_pack checks before the call.
        // Equal names at the same index show that the checksum compared below belongs to this
        // entry.
        if (entry->filename != central[(size_t) i].name)
            return "The pack file is damaged.";
        const auto parts = split_entry_path (entry->filename);
        if (parts.isEmpty())
        {
            if (entry->filename.endsWithChar ('/'))
                continue;   // a folder entry
            return "The pack entry '" + loggable + "' would leave the pack's folder.";
        }
        // Comes before the skip test, so a link refuses the whole pack even under a name that
        // would be left out.
        if (entry->isSymbolicLink)
            return "The pack entry '" + loggable + "' is a link.";
        if (is_skipped_entry (parts))
            continue;
        const auto relative = parts.joinIntoString ("/");
        // Lower case, because "Saw" and "SAW" are one file on a disk that ignores case, where the
        // later entry would replace the earlier.
        if (! seen.insert (relative.toLowerCase()).second)
            return "The pack entry '" + loggable + "' is repeated.";

        const auto target = below (staging, parts);
        if (! target.isAChildOf (staging) || ! target.getParentDirectory().createDirectory().wasOk())
            return "The pack entry '" + loggable + "' would leave the pack's folder.";

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return "Can't read the pack entry '" + loggable + "'.";
        juce::String problem;
        const bool written = replace_file_with (target, [&] (juce::OutputStream& out)
        {
            juce::HeapBlock<char> buffer (16384);
            juce::int64 entry_bytes = 0;
            juce::uint32 crc = 0;
            for (;;)
            {
                const int n = in->read (buffer.get(), 16384);
                if (n <= 0)
                    break;
                entry_bytes += n;
                total += n;
                // Tested before the write, so at most one buffer is read past a limit. An entry of
                // exactly 33554432 bytes passes the default entry limit, one byte more does not.
                if (entry_bytes > limits.max_entry_bytes || total > limits.max_total_bytes)
                {
                    problem = "The pack is larger than allowed.";
                    return false;
                }
                crc = crc32_of (buffer.get(), (size_t) n, crc);
                if (! out.write (buffer.get(), (size_t) n))
                    return false;
            }
            // A read error ends the loop just like the end of the data, and the size test tells
            // them apart. An empty entry never reaches crc32_of and keeps 0, the CRC-32 of no
            // data.
            if (entry_bytes != entry->uncompressedSize || entry_bytes != central[(size_t) i].size
                || crc != central[(size_t) i].crc)
            {
                problem = "The pack entry '" + loggable + "' is damaged.";
                return false;
            }
            return true;
        });
        if (! written)
            return problem.isNotEmpty() ? problem : "Can't write " + target.getFullPathName();
        staged.push_back ({ parts, target });
    }
    return {};
}

// Moves the staged files over the installed ones. The files they replace are
// kept aside until every move succeeded; after a failure the moved files go
// and the old ones come back, so the folder is as before.
juce::String move_into_place (const juce::File& packs, const juce::File& target, const std::vector<Staged>& staged,
                              const juce::File& aside)
{
    struct Done
    {
        juce::File to, kept;
    };
    std::vector<Done> done;
    juce::Array<juce::File> made_folders;
    juce::String result;
    for (size_t i = 0; i < staged.size() && result.isEmpty(); ++i)
    {
        const auto to = below (target, staged[i].parts);
        const auto folder = to.getParentDirectory();
        for (auto f = folder; ! f.isDirectory() && f.isAChildOf (packs); f = f.getParentDirectory())
            made_folders.insert (0, f);
        // Only a regular file may be replaced; a folder under that name stops the install, and so
        // does a link on the way down from packs.
        if (path_has_link (packs, folder) || ! folder.createDirectory().wasOk() || ! folder.isDirectory()
            || (path_exists (to) && ! is_regular_file (to)))
        {
            result = "Can't install " + to.getFullPathName();
            break;
        }
        juce::File kept;
        if (path_exists (to))
        {
            kept = child_of (aside, juce::String ((int) i));
            if (! to.moveFileTo (kept))
            {
                result = "Can't install " + to.getFullPathName();
                break;
            }
        }
        // Recorded before the move, so that a failing move still has its old file brought back: if
        // the third of three files fails, done holds all three and the third is undone first.
        done.push_back ({ to, kept });
        if (! staged[i].file.moveFileTo (to))
            result = "Can't install " + to.getFullPathName();
    }
    if (result.isEmpty())
        return {};

    for (auto it = done.rbegin(); it != done.rend(); ++it)
    {
        if (is_regular_file (it->to))
            it->to.deleteFile();
        if (it->kept != juce::File())
            it->kept.moveFileTo (it->to);
    }
    for (int i = made_folders.size(); --i >= 0;)
        if (made_folders[i].isDirectory() && made_folders[i].getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
            made_folders[i].deleteFile();
    return result;
}

} // namespace

juce::String install_pack (const juce::File& file, const PackLimits& limits)
{
    if (! is_pack_file (file))
        return "The file '" + file.getFullPathName() + "' is not a pack file.";

    const auto packs = get_packs_folder();
    const auto target = get_pack_install_folder (file);

    juce::String result;
    std::vector<CentralEntry> central;
    juce::ZipFile zip (file);
    // An unequal count means the two readings of the archive disagree, and extract_all indexes one
    // by the other.
    if (! read_central_directory (file, central) || (int) central.size() != zip.getNumEntries())
        result = "The pack file '" + file.getFullPathName() + "' is damaged.";

    // Work folders inside the packs folder: the moves stay on one disk.
    std::vector<Staged> staged;
    juce::File staging, aside;
    // Captured by reference, because both are filled in later; declared after them, so it runs
    // while they still exist. On success it also deletes the replaced files that were kept aside.
    ScopeGuard remove_work ([&staging, &aside]
    {
        for (const auto& f : { staging, aside })
            if (f != juce::File())
                f.deleteRecursively (false);
    });
    if (result.isEmpty())
    {
        staging = make_unique_work_folder (packs, ".staging");
        aside = make_unique_work_folder (packs, ".replaced");
        if (staging == juce::File() || aside == juce::File())
            result = "Can't create the staging folder in " + packs.getFullPathName();
    }

    if (result.isEmpty())
        result = extract_all (zip, central, staging, limits, staged);
    // An existing folder is accepted: installing a pack again replaces files of the same name and
    // leaves the others in place.
    if (result.isEmpty() && (path_has_link (packs, target) || (path_exists (target) && ! target.isDirectory())))
        result = "Can't install into " + target.getFullPathName();
    // With every entry skipped staged is empty, nothing is moved and the target folder is not
    // created; that counts as success.
    if (result.isEmpty())
        result = move_into_place (packs, target, staged, aside);

    if (result.isNotEmpty())
        log_static_error (make_loggable (result, 1000));
    const auto macos = child_of (target, "__MACOSX");
    if (macos.isDirectory() && ! macos.isSymbolicLink())
        macos.deleteRecursively (false);
    return result;
}

} // namespace vlmk
