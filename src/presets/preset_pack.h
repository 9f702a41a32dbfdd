#pragma once
// Preset packs: a zip file (".TolvarPack") of the preset files of one folder,
// stored with at most one folder level, which install_pack unpacks into the
// packs folder under the pack's upper-cased name.
//
//     auto [pack, error] = create_pack (folder);   // pack lands in "RENDERED WAVS"
//     auto error = install_pack (pack);            // empty on success
//
// A pack is outside input. Installing keeps the names creation made (and the
// pack's own name as the folder's), extracts only preset files, refuses the
// whole pack when an entry is a link or could leave the target (an absolute
// path, a drive letter, ".."), caps the number of entries and the bytes of
// each entry and of all together (counting the bytes actually inflated, not
// the sizes the archive claims), and checks every entry's size and checksum
// while it extracts into a hidden staging folder. Only then are the files
// moved into place, the ones they replace kept aside until every move
// succeeded: a failure leaves the installed pack as it was. Creating copies
// into a unique temporary folder (never a folder of the user's) and reports a
// failed copy or write. Every name joins its folder literally. Message
// thread; both block until done.

#include <juce_core/juce_core.h>

#include <utility>

namespace vlmk {

struct PackLimits
{
    int max_entries = 10000;
    juce::int64 max_entry_bytes = 32 * 1024 * 1024;
    juce::int64 max_total_bytes = 512 * 1024 * 1024;
};

// The pack file, empty on failure, and the error text, empty on success.
std::pair<juce::File, juce::String> create_pack (const juce::File& source_folder);

// Empty on success, else the error text (also logged).
juce::String install_pack (const juce::File& pack_file, const PackLimits& limits = {});

// The folder below the packs folder into which the pack installs.
juce::File get_pack_install_folder (const juce::File& pack_file);

} // namespace vlmk
