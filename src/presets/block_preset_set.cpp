/*
 * Converts block presets to and from their stored form and keeps the user and factory presets of
 * one block type in memory. Reading goes from file to JSON to a named value set whose entries stay
 * in stored form; each entry is checked only when it is listed, compared or loaded. Saving runs
 * the other way and writes the whole user set at once. Failures are logged and leave the block, or
 * the set being read, as it was.
 */
#include "presets/block_preset_set.h"

#include "blocks/block_chain_def.h"
#include "blocks/voice_block.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "core/text_case.h"
#include "core/to_string.h"
#include "core/user_folders.h"
#include "platform/system_info.h"
#include "presets/preset_info.h"
#include "presets/usage_stats.h"

namespace vlmk {

namespace {

// Makes one "key=value" part of a log line. Values may come from a file, so they pass through
// make_loggable() first.
juce::String item (const juce::String& key, const juce::var& value)
{
    return concat (key, "=", make_loggable (to_string (value)));
}

// Tests for a flat list of name, value, name, value: ["a", 1, "b", 2] passes because items 0 and 2
// are strings. An odd count fails, and an empty array passes as an empty set.
bool is_named_value_set_var (const juce::var& v)
{
    const auto* items = v.getArray();
    if (items == nullptr || items->size() % 2 != 0)
        return false;
    for (int i = 0; i < items->size(); i += 2)
        if (! items->getReference (i).isString())
            return false;
    return true;
}

} // namespace

// The order of the four items is the file format; block_preset_from_var() reads them by position.
juce::var block_preset_to_var (const BlockPreset& preset)
{
    return juce::Array<juce::var> { BlockPreset::magic_number, preset.name, named_value_set_to_var (preset.parameters),
                                    named_value_set_to_var (preset.properties) };
}

// Checks the shape from the outside in, so each item is touched only once the count is known to be
// four. Each failed check logs its own reason and returns a default preset, which callers detect
// with is_valid().
BlockPreset block_preset_from_var (const juce::var& value)
{
    const auto* items = value.getArray();
    if (items == nullptr)
    {
        log_static_error ("cant create BlockPreset from var - var is not an array", item ("block_preset", value));
        return {};
    }
    if (items->size() != 4)
    {
        log_static_error ("cant create BlockPreset from var - size is not correct", item ("arr->size()", items->size()));
        return {};
    }
    if ((int) items->getReference (0) != BlockPreset::magic_number)
    {
        log_static_error ("cant create BlockPreset from var - wrong magic_id", item ("mid", (int) items->getReference (0)));
        return {};
    }
    if (! items->getReference (1).isString())
    {
        log_static_error ("cant create BlockPreset from var - expected name", item ("preset_name_var", items->getReference (1)));
        return {};
    }
    if (! is_named_value_set_var (items->getReference (2)))
    {
        log_static_error ("cant create BlockPreset from var - not a NamedValeuSet", item ("named_params", items->getReference (2)));
        return {};
    }
    if (! is_named_value_set_var (items->getReference (3)))
    {
        log_static_error ("cant create BlockPreset from var - not a NamedValeuSet", item ("properties", items->getReference (3)));
        return {};
    }
    bool ok = false;
    BlockPreset preset;
    preset.parameters = named_value_set_from_var (items->getReference (2), ok);
    preset.properties = named_value_set_from_var (items->getReference (3), ok);
    preset.name = items->getReference (1).toString();
    return preset;
}

bool same_values (const BlockPreset& a, const BlockPreset& b)
{
    return a.properties == b.properties && a.parameters == b.parameters;
}

// Gives the key each entry is stored under, not the name inside the preset, because the load
// methods look entries up by key.
juce::StringArray list_block_preset_names (const juce::NamedValueSet& set)
{
    juce::StringArray names;
    for (const auto& entry : set)
    {
        if (block_preset_from_var (entry.value).is_valid())
            names.add (entry.name.toString());
        else
            log_static_error ("Ignored preset because its invalid", item ("name", entry.name.toString()),
                              item ("prs", entry.value));
    }
    return names;
}

// Counts valid entries only, so the result is also an index into list_block_preset_names(). With A
// valid, B broken and C matching, B is skipped without counting and C returns 1, where the name
// list holds A, C.
int index_of (const juce::NamedValueSet& set, const BlockPreset& preset)
{
    int position = 0;
    for (const auto& entry : set)
    {
        const auto stored = block_preset_from_var (entry.value);
        if (! stored.is_valid())
            continue;
        if (same_values (stored, preset))
            return position;
        ++position;
    }
    return -1;
}

//==============================================================================
BlockPresetSet::BlockPresetSet (const juce::String& type_id)
    : block_type_id (type_id)
{
    reload();
}

// The empty file returned for an unknown id is what makes save_user_file() refuse to write.
juce::File BlockPresetSet::user_file() const
{
    // A type id reaches a file name only when the catalogue knows it.
    return find_block_type (block_type_id) != nullptr ? get_user_block_preset_file (block_type_id) : juce::File();
}

juce::File BlockPresetSet::factory_file() const
{
    return find_block_type (block_type_id) != nullptr ? get_shared_block_preset_file (block_type_id) : juce::File();
}

// A file that is missing or fails a check leaves its set untouched, so a reload after the user
// file was deleted keeps the presets already in memory.
void BlockPresetSet::reload()
{
    if (block_type_id.isEmpty())
        return;
    read_file (user_file(), user_presets);
    // Where the shared and the user's data root are one folder, the two files
    // are one: its presets are the user's, not factory presets as well.
    if (same_path (factory_file().getFullPathName(), user_file().getFullPathName()))
        factory_presets.clear();
    else
        read_file (factory_file(), factory_presets);
}

// Each check guards the next step, and the target is assigned only after the last one. Entries
// inside the set are not checked here, so one broken preset does not cost the user the others.
void BlockPresetSet::read_file (const juce::File& file, juce::NamedValueSet& target) const
{
    if (! path_exists (file))
        return;
    juce::MemoryBlock data;
    // The cap of 4 * 1024 * 1024 = 4194304 bytes also keeps the size well within the int cast
    // below.
    if (! read_regular_file (file, max_file_bytes, data))
    {
        log_static_error ("Cant read block presets as the file is not a readable file",
                          item ("file", file.getFullPathName()));
        return;
    }
    const auto value = juce::JSON::parse (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
    const auto* items = value.getArray();
    // Text that is not valid JSON parses to a void value and ends here too.
    if (items == nullptr)
    {
        log_static_error ("Cant read block presets as content is not an array", item ("all", value));
        return;
    }
    if (items->size() != 3)
    {
        log_static_error ("Cant read block presets as array has invalid size", item ("all", value),
                          item ("arr->size()", items->size()));
        return;
    }
    if ((int) items->getReference (0) != magic_number)
    {
        log_static_error ("Cant read block presets as magic value is wrong", item ("mid", (int) items->getReference (0)),
                          item ("all", value));
        return;
    }
    // Catches a file that was copied or renamed from another block type, whose parameters would
    // not belong to this block.
    if (items->getReference (1).toString() != block_type_id)
    {
        log_static_error ("Cant read block presets as block_type does not match",
                          item ("file_block_type", items->getReference (1)), item ("_block_tid", block_type_id));
        return;
    }
    bool ok = false;
    auto set = named_value_set_from_var (items->getReference (2), ok);
    if (! ok)
    {
        log_static_error ("Cant read block preset as content is not a NamedValueSet",
                          item ("arr->getUnchecked( 2 )", items->getReference (2)));
        return;
    }
    target = std::move (set);
}

// Writes the whole set held in memory, so anything another instance added to the file since the
// last reload is replaced.
bool BlockPresetSet::save_user_file() const
{
    const juce::var content (juce::Array<juce::var> { magic_number, block_type_id, named_value_set_to_var (user_presets) });
    const auto file = user_file();
    if (file.getFullPathName().isEmpty())
    {
        log_static_error ("Cant save user presets as file is invalid", item ("_block_tid", block_type_id),
                          item ("user.getFullPathName()", file.getFullPathName()));
        return false;
    }
    // Spread over several lines, with at most 15 decimal places for numbers.
    const auto text = juce::JSON::toString (content, false, 15);
    if (! replace_file_with_text (file, text))
    {
        log_static_error ("Cant save user presets", item ("user.getFullPathName()", file.getFullPathName()));
        return false;
    }
    return true;
}

// The set in memory changes before the file does. If the write fails, the preset can still be
// listed and loaded, and the next save that succeeds includes it.
bool BlockPresetSet::add_user_preset (const BlockPreset& preset)
{
    if (! preset.is_valid())
    {
        log_static_error ("Can't add block_preset as it is invalid", item ("block_preset._preset_name", preset.name));
        return false;
    }
    user_presets.set (juce::Identifier (preset.name), block_preset_to_var (preset));
    return save_user_file();
}

// The empty name is ruled out first because a juce::Identifier must not be made from an empty
// string.
bool BlockPresetSet::has_user_preset (const juce::String& name) const
{
    return name.isNotEmpty() && user_presets.contains (juce::Identifier (name));
}

// Takes the name as given and so replaces a user preset that has it; make_unique_name() supplies a
// free one.
void BlockPresetSet::save_from_block (const VoiceBlock& block, const juce::String& name)
{
    add_user_preset (block.create_block_preset (name));
}

namespace {

// An empty or unknown name becomes a void value, which fails the conversion like a broken entry
// would. That logs two lines, the conversion's reason and then the caller's message, and the block
// is not touched.
void load_entry (VoiceBlock& block, const juce::NamedValueSet& set, const juce::String& name, const char* message)
{
    const auto* value = name.isNotEmpty() ? set.getVarPointer (juce::Identifier (name)) : nullptr;
    const auto preset = block_preset_from_var (value != nullptr ? *value : juce::var());
    if (! preset.is_valid())
    {
        log_static_error (juce::String (message), item ("preset_name", name));
        return;
    }
    block.apply_block_preset (preset);
}

} // namespace

void BlockPresetSet::load_factory_preset (VoiceBlock& block, const juce::String& name) const
{
    load_entry (block, factory_presets, name, "cant load factory preset as it is not valid");
}

void BlockPresetSet::load_user_preset (VoiceBlock& block, const juce::String& name) const
{
    load_entry (block, user_presets, name, "cant load user preset as it is not valid");
}

// Looks through user and factory names together, so the result repeats neither. The comparison is
// case-sensitive, and the lowest free number wins: with "WIDE" and "WIDE 3" taken, a block named
// "wide" gets "WIDE 2".
juce::String BlockPresetSet::make_unique_name (const VoiceBlock& block) const
{
    const auto base = upper_case (block.get_key().block_name);
    auto taken = get_user_names();
    taken.addArray (get_factory_names());
    auto candidate = base;
    for (int n = 2; taken.contains (candidate); ++n)
        candidate = base + " " + juce::String (n);
    return candidate;
}

} // namespace vlmk
