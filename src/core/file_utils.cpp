#include "core/file_utils.h"

#include "platform/system_info.h"
#include "core/patch_name_order.h"

#include <algorithm>
#include <limits>

namespace vlmk {

namespace {

// The folder's child of that leaf name. Unlike `File::getChildFile` a leaf
// starting with "~" or holding ".." is taken literally.
juce::File child_of (const juce::File& folder, const juce::String& leaf)
{
    auto path = folder.getFullPathName();
    if (! path.endsWith (juce::File::getSeparatorString()))
        path += juce::File::getSeparatorString();
    return juce::File (path + leaf);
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
    while (s.startsWithChar ('.') || s.startsWithChar ('~'))
        s = s.substring (1).trimStart();
    return s;
}

} // namespace

juce::File make_unique_name (const juce::File& file)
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
        if (digits.length() <= 10 && digits.getLargeIntValue() <= std::numeric_limits<int>::max())
        {
            stem = name.substring (0, digits_start);
            n = digits.getLargeIntValue();
        }
    }

    for (;; ++n)
    {
        const auto candidate = child_of (folder, stem + juce::String (n) + extension);
        if (! candidate.exists())
            return candidate;
    }
}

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
    int index = 0;
    for (int i = 0; i < size; ++i)
        if (same_path (list.getReference (i).getFullPathName(), file.getFullPathName()))
        {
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

    const auto last = result.size();
    for (int i = first; i < last; ++i)
    {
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
    const auto effective = patterns.isEmpty() ? juce::StringArray ("*.*") : patterns;
    juce::Array<juce::File> kept;
    for (auto& f : files)
    {
        const auto path = f.getFullPathName();
        for (auto& pattern : effective)
            if (matches_wildcard (path, pattern))
            {
                kept.add (f);
                break;
            }
    }
    return kept;
}

juce::Array<juce::File> find_files_with_patterns (const juce::File& folder, bool recursive, const juce::StringArray& patterns)
{
    return filter_files_by_wildcards (find_files (folder, recursive, true), patterns);
}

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
    auto name = trim_name (remove_illegal_characters (text).substring (0, 40));
    if (name.isEmpty())
        name = trim_name (remove_illegal_characters (fallback));
    return name;
}

} // namespace vlmk
