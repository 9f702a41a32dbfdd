#pragma once
// File and name helpers shared by saving, browsing and packing code: a free
// name for saving without overwriting, stepping through a folder's files,
// listing files and sub-folders, audio-file tests, turning a user's text
// into a legal file name, joining a name to a folder literally, reading a
// user's file safely and the one writer of every file saved for the user.
// `ScopeGuard` runs a function when it goes out of scope. Nothing here keeps
// state between calls; missing folders give empty lists and nothing is
// reported.
//
//     juce::MemoryBlock data;
//     if (read_regular_file (file, max_bytes, data)) ...     // never blocks on a pipe
//     replace_file_with (file, [&] (juce::OutputStream& out) { return out.write (p, n); });
//
// Patterns are simple endings: a leading "*" is dropped and the rest must end
// the path, ignoring case ("*.wav" and ".wav" mean the same); "*.*" matches
// everything.

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

namespace vlmk {

// The first file in the same folder, numbered from the name's trailing number
// (or " 2" when it has none), that does not exist yet: Bass.wav gives
// "Bass 2.wav", "Bass 3.wav", ...; Take007.wav gives "Take7.wav", ...
// The empty file when none of the first max_tries numbers is free.
juce::File make_unique_name (const juce::File& file, int max_tries = 10000);

// The name of the folder directly inside root that contains the file; empty
// when the file is not below root or lies directly in it.
juce::String get_relative_path (const juce::File& root, const juce::File& file);

// The next (step +1) or previous (step -1) file of the file's folder that
// matches one of the patterns, in patch-name order, wrapping around. A file
// not in the listing gives the first file; no match gives the file itself.
juce::File get_neighbour_file (const juce::File& file, const juce::StringArray& patterns, int step);
juce::File get_previous_file (const juce::File& file, const juce::StringArray& patterns);
juce::File get_next_file (const juce::File& file, const juce::StringArray& patterns);
juce::File get_previous_audio_file (const juce::File& file, const juce::String& pattern);
juce::File get_next_audio_file (const juce::File& file, const juce::String& pattern);

// Appends the folder's non-hidden sub-folders in file-system order; when
// recursive, then those of each of them in turn (siblings before children).
// Links to folders are listed but not descended into.
void find_subfolders (const juce::File& folder, juce::Array<juce::File>& result, bool recursive = false);

// The folder's direct non-hidden sub-folders, sorted by path when asked.
juce::Array<juce::File> find_subfolder_names (const juce::File& folder, bool sort);

// The folder's non-hidden files (of all sub-folders too when recursive), in
// patch-name order when sort is set. Links to folders are not descended into.
juce::Array<juce::File> find_files (const juce::File& folder, bool recursive, bool sort);
juce::Array<juce::File> find_files_sorted (const juce::File& folder, bool recursive);

// The files whose path matches at least one pattern, in input order; an empty
// pattern list keeps everything.
juce::Array<juce::File> filter_files_by_wildcards (const juce::Array<juce::File>& files, const juce::StringArray& patterns);
juce::Array<juce::File> find_files_with_patterns (const juce::File& folder, bool recursive, const juce::StringArray& patterns);

bool matches_wildcard (const juce::String& path, const juce::String& pattern);
bool has_one_of_extensions (const juce::String& path, const juce::StringArray& endings);

// ".wav", ".aiff", ".aif", ".flac", ".ogg", ".mp3", ".wmf"
juce::StringArray get_audio_file_extensions();

// By the ending alone; whether the file exists is not looked at.
bool is_audio_file (const juce::String& path);
bool is_audio_file (const juce::File& file);

// The text without the characters " # @ , ; : < > * ^ | ? \ / and control
// characters, cut to 40 characters and trimmed, with leading dots and "~"
// removed.
// When nothing is left (or only "." / ".."), the fallback cleaned the same
// way but not cut. The result is one path component or empty.
juce::String make_legal_file_name (const juce::String& text, const juce::String& fallback);

// The folder's child of that one name, taken literally: unlike
// `File::getChildFile` a name starting with "~" or "/" or holding ".." is not
// read as the home folder, an absolute path or a step up.
juce::File child_of (const juce::File& folder, const juce::String& name);

// True when the path itself names a regular file: a link (even to a file),
// folder, named pipe, socket or device is not one.
bool is_regular_file (const juce::File& file);

// True when something (a dangling link too) exists at the path.
bool path_exists (const juce::File& file);

// The bytes of a regular file of at most max_bytes; false (and data empty)
// for anything else or when reading fails. Opening never waits: a pipe or
// device is refused, a link is not followed.
bool read_regular_file (const juce::File& file, juce::int64 max_bytes, juce::MemoryBlock& data);

// The first bytes of a regular file, at most max_bytes of them, and the
// file's size; false as read_regular_file.
bool read_regular_file_start (const juce::File& file, juce::int64 max_bytes, juce::MemoryBlock& data,
                              juce::int64& file_size);

// The text of a regular file of at most max_bytes (a byte-order mark selects
// the encoding, UTF-8 otherwise); false as read_regular_file.
bool read_regular_text_file (const juce::File& file, juce::int64 max_bytes, juce::String& text);

// The one writer of the files saved for the user. The write function fills a
// hidden temporary sibling (16384-byte buffer); only when it returns true,
// every byte reached the disk and the flush succeeded does the temporary file
// take the target's place in one rename. Otherwise the target stays as it
// was, the temporary file is removed and the result is false, with the reason
// in error when given. A target that exists but is not a regular file (a
// link, folder or pipe) is never replaced.
bool replace_file_with (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write,
                        juce::String* error = nullptr);
bool replace_file_with_data (const juce::File& file, const void* data, size_t size, juce::String* error = nullptr);

// Writes the text (UTF-8, no byte-order mark) with every line feed as CR LF
// (a CR LF already there once) through replace_file_with.
bool replace_file_with_text (const juce::File& file, const juce::String& text, juce::String* error = nullptr);

// Runs its function once when destroyed.
class ScopeGuard
{
public:
    ScopeGuard() = default;
    explicit ScopeGuard (std::function<void()> fn) : on_exit (std::move (fn)) {}
    ~ScopeGuard()
    {
        if (auto fn = std::exchange (on_exit, nullptr))
            fn();
    }

private:
    std::function<void()> on_exit;

    JUCE_DECLARE_NON_COPYABLE (ScopeGuard)
};

} // namespace vlmk
