/*
 * Reads files under a size cap, replaces them by way of a temporary sibling, and lists, filters
 * and names files in folders. The readers share read_capped, which accepts regular files only. The
 * replace functions all end in replace_file_with, which writes through CheckedOutput and renames
 * only once the size on disk agrees. Listing runs from find_files through the wildcard filter, and
 * stepping to a neighbouring file uses that same sorted list.
 */
#include "core/file_utils.h"

#include "platform/system_info.h"
#include "core/patch_name_order.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace vlmk {

namespace {

std::filesystem::path fs_path (const juce::File& file)
{
   #if JUCE_WINDOWS
    // The wide form keeps characters that a narrow string, read in the system code page, would
    // lose.
    return std::filesystem::path (file.getFullPathName().toWideCharPointer());
   #else
    return std::filesystem::path (file.getFullPathName().toStdString());
   #endif
}

// Reads up to max_bytes + 1 bytes, so that a caller sees a file that grew
// past its cap.
#if ! JUCE_WINDOWS
bool read_capped (const juce::File& file, juce::int64 max_bytes, bool whole, juce::MemoryBlock& data,
                  juce::int64& file_size)
{
    data.reset();
    file_size = 0;
    if (file.getFullPathName().isEmpty() || max_bytes < 0)
        return false;
    // Non-blocking: opening a pipe for reading would wait for a writer.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so links
    // end here too.
    if (fd < 0)
        return false;
    ScopeGuard close_fd ([fd] { ::close (fd); });
    struct stat info {};
    // fstat asks about the descriptor already open, so type and size belong to the very file that
    // is read, whatever happens to the path meanwhile.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size < 0)
        return false;
    file_size = (juce::int64) info.st_size;
    if (whole && file_size > max_bytes)
        return false;
    // A start read stops at the cap or at the size just seen, whichever is smaller: cap 100 and a
    // file of 40 bytes ask for 40. A whole read with cap 100 asks for 101, and a total of 101 is
    // refused below.
    const auto wanted = whole ? max_bytes + 1 : std::min (max_bytes, file_size);
    juce::MemoryOutputStream out (data, false);
    char buffer[16384];
    juce::int64 total = 0;
    while (total < wanted)
    {
        const auto chunk = (size_t) std::min<juce::int64> ((juce::int64) sizeof (buffer), wanted - total);
        const auto n = ::read (fd, buffer, chunk);
        if (n < 0)
        {
            // A signal interrupted the call before it read anything, so trying again loses no
            // data.
            if (errno == EINTR)
                continue;
            data.reset();
            return false;
        }
        // This is how a whole read normally ends. In a start read it means the file shrank after
        // fstat, and the shorter data is kept.
        if (n == 0)
            break;
        out.write (buffer, (size_t) n);
        total += n;
    }
    out.flush();
    data.setSize ((size_t) total);
    if (whole && total > max_bytes)
    {
        data.reset();
        return false;
    }
    return true;
}
#else
// Does the same through the framework's stream: type and size are taken from the path before it is
// opened, and the one byte past the cap again shows a file that grew.
bool read_capped (const juce::File& file, juce::int64 max_bytes, bool whole, juce::MemoryBlock& data,
                  juce::int64& file_size)
{
    data.reset();
    file_size = 0;
    if (max_bytes < 0 || ! is_regular_file (file))
        return false;
    file_size = file.getSize();
    if (whole && file_size > max_bytes)
        return false;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    in.readIntoMemoryBlock (data, (ssize_t) (whole ? max_bytes + 1 : std::min (max_bytes, file_size)));
    if (in.getStatus().failed() || (whole && (juce::int64) data.getSize() > max_bytes))
    {
        data.reset();
        return false;
    }
    return true;
}
#endif

// Passes writes on and remembers whether one failed and how far the file
// reaches: a short write (a full disk, a size limit) while the buffer is
// flushed leaves the stream's status untouched, only the size tells.
class CheckedOutput : public juce::OutputStream
{
public:
    explicit CheckedOutput (juce::FileOutputStream& target) : out (target) {}

    void flush() override { out.flush(); }
    bool setPosition (juce::int64 position) override
    {
        const bool ok = out.setPosition (position);
        // A failure sticks: a later call that succeeds does not clear it.
        failed = failed || ! ok;
        return ok;
    }
    juce::int64 getPosition() override { return out.getPosition(); }
    bool write (const void* data, size_t size) override
    {
        const bool ok = out.write (data, size);
        failed = failed || ! ok;
        // The maximum keeps the end when a writer goes back to patch a header: after 100 bytes,
        // seeking to 4 and writing 4 more leaves end at 100, not 8. The position counts bytes
        // still in the stream's buffer.
        end = std::max (end, out.getPosition());
        return ok;
    }

    bool failed = false;
    juce::int64 end = 0;

private:
    juce::FileOutputStream& out;
};

// The file lies in the target's own folder so that the final rename stays within one file system.
// For "Song.wav" the name is ".Song.wav.", a random hex number and ".tmp".
juce::File make_temporary_sibling (const juce::File& file)
{
    // Hidden, so that no listing shows it; short, so that a long target name
    // still leaves room for it.
    const auto folder = file.getParentDirectory();
    const auto stem = "." + file.getFileName().substring (0, 40) + ".";
    juce::Random random;
    for (;;)
    {
        const auto candidate = child_of (folder, stem + juce::String::toHexString (random.nextInt64()) + ".tmp");
        if (! path_exists (candidate))
            return candidate;
    }
}

// Returns false so that a caller can set the message and leave in one statement; error may be
// null.
bool fail_with (juce::String* error, const juce::String& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

bool is_ascii_digit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

juce::String remove_illegal_characters (const juce::String& text)
{
    static const juce::String illegal ("\"#@,;:<>*^|?\\/");
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
        if (! control && ! illegal.containsChar (c))
            out += juce::String::charToString (c);
    }
    return out;
}

// Trims, then drops leading dots and tildes: the name is neither "." nor ".."
// nor hidden, and `File::getChildFile` cannot read it as a home folder.
juce::String trim_name (const juce::String& text)
{
    auto s = text.trim();
    // Trimming again after each dropped character uncovers the next one, so ". ~a" ends as "a".
    while (s.startsWithChar ('.') || s.startsWithChar ('~'))
        s = s.substring (1).trimStart();
    return s;
}

} // namespace

// Joins the two as text because getChildFile takes a name starting with "~" or a separator as an
// absolute path and would leave the folder. The separator test keeps a root folder from getting a
// second one.
juce::File child_of (const juce::File& folder, const juce::String& name)
{
    auto path = folder.getFullPathName();
    if (! path.endsWith (juce::File::getSeparatorString()))
        path += juce::File::getSeparatorString();
    return juce::File (path + name);
}

bool is_regular_file (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;
    std::error_code error;
    // symlink_status does not follow links, so a link to a regular file is not regular here. When
    // the query fails the type is not regular either, and the error needs no look.
    return std::filesystem::symlink_status (fs_path (file), error).type() == std::filesystem::file_type::regular;
}

bool path_exists (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;
    std::error_code error;
    const auto type = std::filesystem::symlink_status (fs_path (file), error).type();
    // A link whose target is gone still counts as existing, since the name is taken. The type none
    // is what a failed query gives.
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

bool read_regular_file (const juce::File& file, juce::int64 max_bytes, juce::MemoryBlock& data)
{
    juce::int64 size = 0;
    return read_capped (file, max_bytes, true, data, size);
}

// A file over the cap is cut, not refused: 5000 bytes with a cap of 64 give 64 bytes of data and a
// file_size of 5000.
bool read_regular_file_start (const juce::File& file, juce::int64 max_bytes, juce::MemoryBlock& data,
                              juce::int64& file_size)
{
    return read_capped (file, max_bytes, false, data, file_size);
}

bool read_regular_text_file (const juce::File& file, juce::int64 max_bytes, juce::String& text)
{
    text = {};
    juce::MemoryBlock data;
    if (! read_regular_file (file, max_bytes, data))
        return false;
    // A byte-order mark at the start selects UTF-16, or is skipped when it marks UTF-8.
    text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    return true;
}

// The target itself is never opened: the new contents go to a sibling that is renamed over it at
// the end, so a failed write leaves the old file as it was. `write` must return true for the
// rename to happen, and error is set only on failure.
bool replace_file_with (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write,
                        juce::String* error)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return fail_with (error, "No file given");
    // A missing target is accepted. A link is refused because the rename would replace the link
    // and not the file it points to.
    if (path_exists (file) && ! is_regular_file (file))
        return fail_with (error, "Not a regular file: " + path);
    if (! file.getParentDirectory().isDirectory())
        return fail_with (error, "The folder does not exist: " + file.getParentDirectory().getFullPathName());

    const auto temp = make_temporary_sibling (file);
    // After a successful rename nothing is left under this name, and the guard then does nothing.
    // It is declared outside the block below, so on a failure the stream is closed before the file
    // is deleted.
    ScopeGuard remove_temp ([temp] { if (is_regular_file (temp)) temp.deleteFile(); });
    {
        juce::FileOutputStream out (temp, 16384);
        if (! out.openedOk())
            return fail_with (error, "Can't create " + temp.getFullPathName() + ": " + out.getStatus().getErrorMessage());
        CheckedOutput checked (out);
        const bool written = write (checked);
        out.flush();   // writes what is buffered and syncs it to the disk
        if (! written || checked.failed || out.getStatus().failed())
            return fail_with (error, "Writing failed: " + path
                                         + (out.getStatus().failed() ? ": " + out.getStatus().getErrorMessage() : ""));
        // The size is compared only after the flush, when every byte should have left the buffer.
        // If the writer got to 20000 and the file holds 16384, the target stays untouched. A
        // writer that returns true without writing gives 0 on both sides and makes an empty file.
        if (temp.getSize() != checked.end)
            return fail_with (error, "Writing failed, the disk may be full: " + path);
    }
    // The end of the block above has closed the stream, which Windows needs before the file can be
    // renamed.
    std::error_code rename_error;
    std::filesystem::rename (fs_path (temp), fs_path (file), rename_error);
    if (rename_error)
        return fail_with (error, "Can't replace " + path + ": " + juce::String (rename_error.message()));
    return true;
}

bool replace_file_with_data (const juce::File& file, const void* data, size_t size, juce::String* error)
{
    // Size 0 skips the write and still succeeds, so data may be null and the file becomes empty.
    return replace_file_with (file, [data, size] (juce::OutputStream& out) { return size == 0 || out.write (data, size); },
                              error);
}

bool replace_file_with_text (const juce::File& file, const juce::String& text, juce::String* error)
{
    // Existing pairs are reduced to "\n" first; otherwise "\r\n" would turn into "\r\r\n".
    const auto crlf = text.replace ("\r\n", "\n").replace ("\n", "\r\n");
    return replace_file_with (file, [&crlf] (juce::OutputStream& out)
    {
        // Writes UTF-8 without a byte-order mark; the null line ending leaves the pairs made above
        // as they are.
        return out.writeText (crlf, false, false, nullptr);
    }, error);
}

// Counts up from the number the name ends in, starting with that number itself: "Take 7" tries
// "Take 7", then "Take 8". A name without one starts at 2, so "Take" tries "Take 2" first, even
// when "Take" is free. Leading zeros are lost: "Take 007" tries "Take 7".
juce::File make_unique_name (const juce::File& file, int max_tries)
{
    if (file.getFullPathName().isEmpty())
        return file;

    const auto folder = file.getParentDirectory();
    const auto name = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    int digits_start = name.length();
    while (digits_start > 0 && is_ascii_digit (name[digits_start - 1]))
        --digits_start;

    juce::String stem = name + " ";
    juce::int64 n = 2;
    if (digits_start < name.length())
    {
        // A number too long for an int counts as text.
        const auto digits = name.substring (digits_start).trimCharactersAtStart ("0");
        // Ten digits always fit an int64, so the conversion cannot overflow. 3000000000 passes the
        // length test but not the int limit, stays part of the stem and gets " 2" after it. A
        // number of zeros only trims to nothing and counts from 0.
        if (digits.length() <= 10 && digits.getLargeIntValue() <= std::numeric_limits<int>::max())
        {
            stem = name.substring (0, digits_start);
            n = digits.getLargeIntValue();
        }
    }

    for (int tries = 0; tries < max_tries; ++tries, ++n)
    {
        const auto candidate = child_of (folder, stem + juce::String (n) + extension);
        if (! candidate.exists())
            return candidate;
    }
    // Every try was taken: the caller gets an empty File and has to test for it.
    return {};
}

// Climbs from the file until the parent is root, then returns the name of the folder it stands on,
// not a whole path: with root /a, /a/b/c/x.wav gives "b". The result is empty both for a file
// directly in root and for one outside it.
juce::String get_relative_path (const juce::File& root, const juce::File& file)
{
    const auto root_path = root.getFullPathName();
    auto current = file;
    for (int step = 0; step < 100; ++step)
    {
        const auto parent = current.getParentDirectory();
        if (same_path (parent.getFullPathName(), root_path))
            return step == 0 ? juce::String() : current.getFileName();
        if (parent == current)
            return {};  // reached the top without meeting root
        current = parent;
    }
    return {};
}

juce::File get_neighbour_file (const juce::File& file, const juce::StringArray& patterns, int step)
{
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        return file;

    const auto list = find_files_with_patterns (folder, false, patterns);
    if (list.isEmpty())
        return file;

    const auto size = list.size();
    // A file that is not in the list, deleted or not matching the patterns, leaves the index at 0,
    // so the first file is returned whatever the step.
    int index = 0;
    for (int i = 0; i < size; ++i)
        if (same_path (list.getReference (i).getFullPathName(), file.getFullPathName()))
        {
            // Adding size before the second remainder wraps negative steps: from index 0 of 5,
            // step -1 gives (-1 + 5) % 5 = 4.
            index = ((i + step) % size + size) % size;
            break;
        }
    return list[index];
}

juce::File get_previous_file (const juce::File& file, const juce::StringArray& patterns)
{
    return get_neighbour_file (file, patterns, -1);
}

juce::File get_next_file (const juce::File& file, const juce::StringArray& patterns)
{
    return get_neighbour_file (file, patterns, 1);
}

juce::File get_previous_audio_file (const juce::File& file, const juce::String& pattern)
{
    return get_neighbour_file (file, juce::StringArray (pattern), -1);
}

juce::File get_next_audio_file (const juce::File& file, const juce::String& pattern)
{
    return get_neighbour_file (file, juce::StringArray (pattern), 1);
}

void find_subfolders (const juce::File& folder, juce::Array<juce::File>& result, bool recursive)
{
    const auto first = result.size();
    result.addArray (folder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false));
    if (! recursive)
        return;

    // The recursion appends to this same array, so the loop is bounded to this folder's direct
    // children; without the fixed end it would visit deeper folders again.
    const auto last = result.size();
    for (int i = first; i < last; ++i)
    {
        // Has to be a copy: the recursive call may grow the array and move its elements.
        const auto sub = result[i];
        if (! sub.isSymbolicLink())  // a link could lead back up the tree
            find_subfolders (sub, result, true);
    }
}

juce::Array<juce::File> find_subfolder_names (const juce::File& folder, bool sort)
{
    juce::Array<juce::File> folders;
    find_subfolders (folder, folders, false);
    if (sort)
        std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b) {
            // Compares character codes, so capitals come first: "Zoo" sorts before "alpha".
            return a.getFullPathName().compare (b.getFullPathName()) < 0;
        });
    return folders;
}

juce::Array<juce::File> find_files (const juce::File& folder, bool recursive, bool sort)
{
    // A linked folder may lead outside the folder the user chose, or back up.
    auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, recursive, "*",
                                        juce::File::FollowSymlinks::no);
    if (sort)
        sort_patch_names (files);
    return files;
}

juce::Array<juce::File> find_files_sorted (const juce::File& folder, bool recursive)
{
    return find_files (folder, recursive, true);
}

juce::Array<juce::File> filter_files_by_wildcards (const juce::Array<juce::File>& files, const juce::StringArray& patterns)
{
    // No patterns means every file is kept, not none.
    const auto effective = patterns.isEmpty() ? juce::StringArray ("*.*") : patterns;
    juce::Array<juce::File> kept;
    for (auto& f : files)
    {
        const auto path = f.getFullPathName();
        for (auto& pattern : effective)
            if (matches_wildcard (path, pattern))
            {
                kept.add (f);
                // Stops at the first match, so a file that fits two patterns is kept once.
                break;
            }
    }
    return kept;
}

juce::Array<juce::File> find_files_with_patterns (const juce::File& folder, bool recursive, const juce::StringArray& patterns)
{
    return filter_files_by_wildcards (find_files (folder, recursive, true), patterns);
}

// Only a leading star is a wildcard; the rest is compared as the path's ending, ignoring case.
// "*.wav" matches "/a/KICK.WAV", and "kick.wav" without a star also matches "/a/bigkick.wav".
// "*.*" needs its own case, as it would otherwise look for paths that end in ".*".
bool matches_wildcard (const juce::String& path, const juce::String& pattern)
{
    if (pattern == "*.*")
        return true;
    const auto ending = pattern.startsWithChar ('*') ? pattern.substring (1) : pattern;
    return path.toLowerCase().endsWith (ending.toLowerCase());
}

bool has_one_of_extensions (const juce::String& path, const juce::StringArray& endings)
{
    const auto lower = path.toLowerCase();
    for (auto& e : endings)
        if (lower.endsWith (e.toLowerCase()))
            return true;
    return false;
}

juce::StringArray get_audio_file_extensions()
{
    return { ".wav", ".aiff", ".aif", ".flac", ".ogg", ".mp3", ".wmf" };
}

bool is_audio_file (const juce::String& path)
{
    return has_one_of_extensions (path, get_audio_file_extensions());
}

bool is_audio_file (const juce::File& file)
{
    return is_audio_file (file.getFullPathName());
}

juce::String make_legal_file_name (const juce::String& text, const juce::String& fallback)
{
    // The cut to 40 characters comes before the trim, so the name can end up shorter: "../A:B"
    // loses "/" and ":" to become "..AB", then "AB". The fallback is cleaned the same way but not
    // cut, and the result is empty if nothing of it remains.
    auto name = trim_name (remove_illegal_characters (text).substring (0, 40));
    if (name.isEmpty())
        name = trim_name (remove_illegal_characters (fallback));
    return name;
}

} // namespace vlmk
