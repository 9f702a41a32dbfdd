/*
 * Turns preset files into shared records and reads and writes the tree files behind them.
 * read_preset_info tries the cheap way first, three properties on the tree's root, and falls back
 * to load_tree_file and the metadata child under PARTS. Both ways end in ThePluginState's static
 * readers, so the same cleaning and bounds apply to either. Pack, sub-folder and name come from
 * the file's location, not from its content. Failures come back as an empty record, an empty map
 * or a false flag.
 */
#include "presets/preset_info.h"

#include "core/logging.h"
#include "core/printable_text.h"
#include "core/product.h"
#include "core/text_case.h"
#include "core/to_string.h"
#include "presets/preset_meta.h"
#include "presets/preset_roots.h"
#include "state/bounded_reader.h"
#include "state/the_state.h"

namespace vlmk {

// The key is built from the member file, because the parameter file_ has been moved from by then.
// This relies on file being declared before key in the class, since members are initialised in
// declaration order. An empty path gets an empty key without calling make_preset_key.
PresetInfo::Info::Info (juce::String name_, juce::File file_, juce::String pack_, juce::String subfolder_,
                        juce::String author_, juce::String notes_, juce::StringArray tags_)
    : name (std::move (name_)),
      author (std::move (author_)),
      pack (std::move (pack_)),
      subfolder (std::move (subfolder_)),
      notes (std::move (notes_)),
      file (std::move (file_)),
      key (file.getFullPathName().isEmpty() ? juce::String() : make_preset_key (file)),
      tags (std::move (tags_))
{
}

PresetInfo PresetInfo::make (juce::String name, juce::File file, juce::String pack, juce::String subfolder,
                             juce::String author, juce::String notes, juce::StringArray tags)
{
    // Copies of a PresetInfo share this one const record, so copying lists of presets does not
    // copy their texts.
    return { std::make_shared<const Info> (std::move (name), std::move (file), std::move (pack), std::move (subfolder),
                                           std::move (author), std::move (notes), std::move (tags)) };
}

PresetInfo PresetInfo::make_empty()
{
    // The empty record still has an Info, so callers may read info->name without a null check. A
    // default-constructed PresetInfo has a null info instead.
    return make ({}, {}, {}, {}, {}, {}, {});
}

juce::String PresetInfo::get_description (const PresetInfo& preset)
{
    if (preset.info == nullptr)
        return {};
    const auto& i = *preset.info;
    auto text = i.pack;
    // A preset directly in its pack shows no sub-folder part, as in "USER:   DEEP.ext (by ANN)".
    if (i.subfolder != get_no_subdirs_label())
        text << " - " << i.subfolder;
    text << ":   " << i.name << extension_of (i.file);
    if (i.author.isNotEmpty())
        text << " (by " << i.author << ")";
    return text;
}

//==============================================================================
namespace {

constexpr auto max_preset_bytes = (juce::int64) TheState::max_state_bytes;
// The metadata sits at the start; most files need no more than this.
constexpr juce::int64 quick_read_bytes = 8 * 1024;

juce::ValueTree read_root_only (const void* data, size_t size)
{
    auto limits = state_tree_limits();
    // Leaves the children out, so the start of a file can be enough even when its child trees are
    // cut off.
    limits.root_properties_only = true;
    return read_bounded_value_tree (data, size, limits);
}

} // namespace

std::map<juce::String, juce::var> read_tree_root_properties (const juce::File& file, const juce::StringArray& keys)
{
    std::map<juce::String, juce::var> found;
    juce::MemoryBlock head;
    juce::int64 size = 0;
    if (! read_regular_file_start (file, quick_read_bytes, head, size))
        return found;

    auto root = read_root_only (head.getData(), head.getSize());
    // Decoding may fail only because the root's properties run past the quick read. With 9 KB of
    // properties in a 20 KB file, the first 8 KB fail and the whole file is read. A 5 KB file is
    // already complete in head, so its failure is final.
    if (! root.isValid() && size > (juce::int64) head.getSize())
    {
        juce::MemoryBlock whole;
        if (! read_regular_file (file, max_preset_bytes, whole))
            return found;
        root = read_root_only (whole.getData(), whole.getSize());
    }
    // A root with two properties cannot hold three keys, so the lookup is skipped.
    if (! root.isValid() || root.getNumProperties() < keys.size())
        return found;

    for (const auto& key : keys)
        if (const auto* value = root.getPropertyPointer (juce::Identifier (key)))
            found[key] = *value;
    // A partial find counts as none, which lets the caller test the size alone and then use at().
    // The keys must be distinct, as the map counts a repeated key once.
    if ((int) found.size() != keys.size())
        found.clear();
    return found;
}

PresetInfo read_preset_info (const juce::File& file)
{
    if (! is_regular_file (file))
        return PresetInfo::make_empty();

    juce::StringArray tags;
    juce::String author, notes;
    const auto quick = read_tree_root_properties (file, { "Q_TAGS", "Q_NOTES", "Q_AUTHOR" });
    // All three or nothing: a file lacking one of them takes the slower path below, even if the
    // other two are there.
    if (quick.size() == 3)
    {
        // The same bounds as the state's readers apply to what the quick path returns.
        juce::ValueTree meta (ThePluginState::SARN_SPECIFIC_STATE);
        // The root values are put under the property names that the static readers look up. Tags
        // go in unconverted, so a value that is not an array reads as no tags. Author and notes
        // are made strings first, so the author reader does not fall back to its default name.
        meta.setProperty (ThePluginState::TAG_LIST, quick.at ("Q_TAGS"), nullptr);
        meta.setProperty (ThePluginState::AUTHOR_NAME, quick.at ("Q_AUTHOR").toString(), nullptr);
        meta.setProperty (ThePluginState::PRESET_INFO, quick.at ("Q_NOTES").toString(), nullptr);
        tags = ThePluginState::read_tag_list (meta);
        author = ThePluginState::read_author_name (meta);
        notes = ThePluginState::read_preset_info (meta);
    }
    else
    {
        bool ok = false;
        juce::String error;
        // The full load also checks the root's type. Each later step that finds its child tree
        // missing logs the path and gives the empty record, so one bad file does not stop a scan.
        const auto tree = load_tree_file (file, state_root_type_id(), ok, error);
        const auto path = make_loggable (file.getFullPathName(), 1000);
        if (! ok)
        {
            log_static ("File has invalid format: " + path);
            return PresetInfo::make_empty();
        }
        const auto parts = tree.getChildWithName ("PARTS");
        if (! parts.isValid())
        {
            log_static ("File has invalid data: " + path);
            return PresetInfo::make_empty();
        }
        const auto meta = parts.getChildWithName (ThePluginState::SARN_SPECIFIC_STATE);
        if (! meta.isValid())
        {
            log_static ("File does not contain metadata: " + path);
            return PresetInfo::make_empty();
        }
        tags = ThePluginState::read_tag_list (meta);
        author = ThePluginState::read_author_name (meta);
        notes = ThePluginState::read_preset_info (meta);
    }

    const auto location = parse_preset_location (file);
    // Only the first folder level is kept: a preset in BASS/DEEP is listed under BASS.
    const auto subfolder = location.subfolders.isEmpty() ? get_no_subdirs_label() : location.subfolders[0];
    // Tags keep their case, because the tag filter compares them exactly with the category's
    // words. Notes stay as written too.
    return PresetInfo::make (upper_case (location.name), file, upper_case (location.pack), upper_case (subfolder),
                             upper_case (author), notes, tags);
}

int find_index_by_file (const juce::Array<PresetInfo>& list, const juce::File& file)
{
    // Returns the first match. Entries with a null info are stepped over, so the list may contain
    // them.
    for (int i = 0; i < list.size(); ++i)
        if (list.getReference (i).info != nullptr && list.getReference (i).info->file == file)
            return i;
    return -1;
}

//==============================================================================
bool save_tree_file (juce::ValueTree tree, const juce::File& file)
{
    // The tree is serialised in memory first, so the file is replaced only once all its bytes
    // exist.
    juce::MemoryOutputStream bytes;
    tree.writeToStream (bytes);
    const bool saved = replace_file_with_data (file, bytes.getData(), bytes.getDataSize());
    if (! saved)
    {
        log_static_error ("Can't save current state - failed to open " + make_loggable (file.getFullPathName(), 1000));
        log_static_error (juce::String ("Writing the file failed"));
    }
    return saved;
}

juce::ValueTree load_tree_file (const juce::File& file, const juce::Identifier& type, bool& ok, juce::String& error)
{
    // Set first, so each early return below reports failure; only the last lines set it to true
    // and clear the error.
    ok = false;
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! file.existsAsFile())
    {
        error = "File does not exist: " + path;
        return {};
    }
    // Turns away oversized files before any data is read. The read below gets the same cap, since
    // a file can grow in between.
    if (! is_regular_file (file) || file.getSize() > max_preset_bytes)
    {
        error = "Could not open file: " + path;
        return {};
    }
    juce::MemoryBlock data;
    if (! read_regular_file (file, max_preset_bytes, data))
    {
        error = "Could not read file: " + path;
        return {};
    }
    auto tree = read_bounded_value_tree (data.getData(), data.getSize(), state_tree_limits());
    if (! tree.isValid())
    {
        error = "Corrupt file format: " + path;
        return {};
    }
    // A well-formed tree of another type is refused, so callers can rely on the root type when ok
    // is true.
    if (tree.getType() != type)
    {
        error = "Wrong file format: " + path;
        return {};
    }
    error = {};
    ok = true;
    return tree;
}

//==============================================================================
juce::var named_value_set_to_var (const juce::NamedValueSet& set)
{
    // Names and values alternate in one flat array: a=1, b=2 becomes ["a", 1, "b", 2].
    // named_value_set_from_var reads this layout back.
    juce::Array<juce::var> items;
    for (const auto& entry : set)
    {
        items.add (entry.name.toString());
        items.add (entry.value);
    }
    return items;
}

juce::NamedValueSet named_value_set_from_var (const juce::var& value, bool& ok)
{
    ok = false;
    juce::NamedValueSet set;
    const auto detail = concat ("nvs", "=", to_string (value));
    const auto* items = value.getArray();
    if (items == nullptr)
    {
        log_file_error ("Cant create NamedValueSet from var - is no array", detail);
        return set;
    }
    // An odd count means that a name has lost its value, so nothing is taken from the array.
    if (items->size() % 2 != 0)
    {
        log_file_error ("Cant create NamedValueSet from var - invalid size", detail);
        return set;
    }
    for (int i = 0; i < items->size(); i += 2)
    {
        const auto& name = items->getReference (i);
        // A bad name costs only its own pair: ["a", 1, 7, 2, "b", 3] gives a=1 and b=3, and ok is
        // still true. Empty names are skipped because a juce::Identifier must not be empty.
        if (! name.isString() || name.toString().isEmpty())
        {
            log_static_error (to_string ("Invalid entry while creating NamedValueSet from var - not a string",
                                         concat ("name", "=", to_string (name)), detail));
            continue;
        }
        // When a name occurs twice, the later value wins.
        set.set (juce::Identifier (name.toString()), items->getReference (i + 1));
    }
    ok = true;
    return set;
}

void log_file_error (const juce::String& text, const juce::String& path_or_detail)
{
    // The detail can hold text from a file, so it goes through make_loggable before it reaches the
    // log.
    log_static_error (text + " " + make_loggable (path_or_detail, 1000));
}

} // namespace vlmk
