/*
 * Keeps a preset's metadata as properties of one value tree. Setters write to that tree, and a
 * single property listener turns the tree's changes into the matching signals, so undo and redo
 * notify in the same way as a setter. Getters go through the static readers, which clean and bound
 * the stored values on every call. Some setters open their own undo transaction, while others
 * write into the one the caller has open.
 */
#include "presets/preset_meta.h"

#include "core/converters.h"
#include "core/printable_text.h"
#include "samples/nmf_set.h"
#include "core/ids.h"
#include "state/instance_values.h"

namespace vlmk {

// These texts are looked up in preset files, so renaming one makes the value in existing files
// read as absent.
const juce::Identifier ThePluginState::SARN_SPECIFIC_STATE { "SARN_SPECIFIC_STATE" };
const juce::Identifier ThePluginState::AUTHOR_NAME { "AUTHOR_NAME" };
const juce::Identifier ThePluginState::NMFSET_1 { "NMFSET_1" };
const juce::Identifier ThePluginState::NMFSET_2 { "NMFSET_2" };
const juce::Identifier ThePluginState::PRESET_INFO { "PRESET_INFO" };
const juce::Identifier ThePluginState::TAG_LIST { "TAG_LIST" };
const juce::Identifier ThePluginState::MACRO_NAMES { "MACRO_NAMES" };

namespace {

// The array's elements as texts (non-texts as empty ones, so positions
// stay), at most max_count of at most max_length characters.
juce::StringArray bounded_texts (const juce::var& v, int max_count, int max_length, bool drop_empty)
{
    juce::StringArray texts;
    const auto* elements = v.getArray();
    if (elements == nullptr)
        return texts;

    for (const auto& element : *elements)
    {
        // Counts the texts kept, not the elements seen, so dropped ones do not use up the limit.
        if (texts.size() >= max_count)
            break;
        const auto text = element.isString() ? filter_control_chars (element.toString(), ControlChars::drop, max_length)
                                             : juce::String();
        // Tested after filtering, so a text of control characters only is dropped as well. With
        // drop_empty, ["A", 5, "B"] gives A and B; without it, A, an empty text and B.
        if (drop_empty && text.isEmpty())
            continue;
        texts.add (text);
    }
    return texts;
}

} // namespace

//==============================================================================
ThePluginState::ThePluginState (VlmkUndoManager* undo_manager_)
    : TheState::Part (SARN_SPECIFIC_STATE),
      tree (make_tree_with_object_id (SARN_SPECIFIC_STATE)),
      tree_signals (tree),
      undo_manager (undo_manager_)
{
    // The defaults are written before the listener is connected and without the undo manager, so
    // creating the part emits no signal and leaves nothing to undo.
    tree.setProperty (AUTHOR_NAME, default_author_name, nullptr);
    tree.setProperty (NMFSET_1, default_nmf_set_var(), nullptr);
    tree.setProperty (NMFSET_2, default_nmf_set_var(), nullptr);
    tree.setProperty (PRESET_INFO, juce::String(), nullptr);
    tree.setProperty (TAG_LIST, juce::Array<juce::var>(), nullptr);
    tree.setProperty (MACRO_NAMES, string_array_to_var ({ "MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4" }), nullptr);

    // A ValueTree reports a property only when its value really changes, so writing an equal value
    // emits nothing.
    tree_signals._on_same_type_property_changed.connect (this, [this] (juce::ValueTree&, const juce::Identifier& property)
    {
        if (property == AUTHOR_NAME)        _on_author_name_changed.emit();
        else if (property == NMFSET_1)      _on_nmf_set_1_changed.emit();
        else if (property == NMFSET_2)      _on_nmf_set_2_changed.emit();
        else if (property == PRESET_INFO)   _on_preset_info_changed.emit();
        else if (property == TAG_LIST)      _on_tag_list_changed.emit();
        else if (property == MACRO_NAMES)   _on_macro_names_changed.emit();
    });
}

ThePluginState::~ThePluginState()
{
    // The handler captures this and emits the member signals, so it is disconnected before they
    // are destroyed.
    disconnect_all();
}

//==============================================================================
juce::String ThePluginState::read_author_name (const juce::ValueTree& tree)
{
    const auto v = tree.getProperty (AUTHOR_NAME);
    // An absent property is a void var and lands here too. A stored empty string is a string and
    // stays empty.
    if (! v.isString())
        return default_author_name;
    return filter_control_chars (v.toString(), ControlChars::drop, max_author_name_length);
}

juce::String ThePluginState::read_preset_info (const juce::ValueTree& tree)
{
    const auto v = tree.getProperty (PRESET_INFO);
    return v.isString() ? filter_control_chars (v.toString(), ControlChars::keep_line_breaks, max_preset_info_length)
                        : juce::String();
}

juce::StringArray ThePluginState::read_tag_list (const juce::ValueTree& tree)
{
    // Tags have no fixed positions, so empty ones can be dropped.
    return bounded_texts (tree.getProperty (TAG_LIST), max_tags, max_tag_length, true);
}

juce::StringArray ThePluginState::read_macro_names (const juce::ValueTree& tree)
{
    // Empty names are kept, because a macro is found by its position: if the second name is
    // unusable, the third must stay at index 2.
    return bounded_texts (tree.getProperty (MACRO_NAMES), max_macro_names, max_macro_name_length, false);
}

juce::var ThePluginState::default_nmf_set_var()
{
    return NMFSet (true).to_var();
}

//==============================================================================
juce::var ThePluginState::get_nmf_set (int slot) const
{
    // Tested before the key is chosen, since the choice below would treat any slot but 1 as slot
    // 2.
    if (slot != 1 && slot != 2)
        return {};
    const auto& key = slot == 1 ? NMFSET_1 : NMFSET_2;
    return tree.hasProperty (key) ? tree.getProperty (key) : default_nmf_set_var();
}

void ThePluginState::set_nmf_set (int slot, const juce::var& nmf_set)
{
    if (slot != 1 && slot != 2)
        return;
    tree.setProperty (slot == 1 ? NMFSET_1 : NMFSET_2, nmf_set, undo_manager);
}

void ThePluginState::set_author_name (const juce::String& name, bool undoable)
{
    const auto cleaned = normalise_author_name (name);

    if (undoable)
        begin ("Set author name.");

    // The write goes to the undo manager in either case; undoable decides only whether it gets a
    // transaction of its own.
    tree.setProperty (AUTHOR_NAME, cleaned, undo_manager);

    if (undoable)
        end();
}

void ThePluginState::set_preset_info (const juce::String& notes)
{
    // Stored as the reader gives it back, so a load shows all that was kept.
    const auto kept = filter_control_chars (notes, ControlChars::keep_line_breaks, max_preset_info_length);
    // Compared in cleaned form, so notes that differ only in dropped characters open no empty
    // transaction. The hasProperty test matters for empty notes: a missing property also reads as
    // empty text, but must still be written.
    if (tree.getProperty (PRESET_INFO).toString() == kept && tree.hasProperty (PRESET_INFO))
        return;

    begin ("Set Preset-Notes");
    tree.setProperty (PRESET_INFO, kept, undo_manager);
    end();
}

void ThePluginState::add_tag (const juce::String& tag)
{
    auto tags = get_tag_list();
    // The comparison is exact, so "Bass" and "bass" are two tags. A tag already present returns
    // before a transaction is opened.
    if (tags.contains (tag))
        return;

    tags.add (tag);
    write_tags_in_transaction ("Add tag " + tag + " to tags", tags);
}

void ThePluginState::remove_tag (const juce::String& tag)
{
    auto tags = get_tag_list();
    if (! tags.contains (tag))
        return;

    tags.removeString (tag);
    write_tags_in_transaction ("Remove tag " + tag + " from tags", tags);
}

void ThePluginState::write_tags_in_transaction (const juce::String& transaction_name, const juce::StringArray& tags)
{
    begin (transaction_name);
    write_tag_list (tags);
    end();
}

void ThePluginState::remove_tags (const juce::StringArray& to_remove)
{
    // The original list is kept for comparison, so the tree is written at most once, and not at
    // all when none of the tags was present.
    const auto stored = get_tag_list();
    auto tags = stored;
    for (const auto& tag : to_remove)
        tags.removeString (tag);

    if (tags != stored)
        tree.setProperty (TAG_LIST, string_array_to_var (tags), undo_manager);
}

void ThePluginState::write_tag_list (const juce::StringArray& tags)
{
    tree.setProperty (TAG_LIST, string_array_to_var (tags), undo_manager);
}

void ThePluginState::set_macro_name (int index, const juce::String& name)
{
    const auto trimmed = name.trim();
    // Blank names are ignored before the transaction begins, so the old name stays and no undo
    // step appears.
    if (trimmed.isEmpty())
        return;

    // The index counts from 0 but the undo text from 1: index 0 is shown as M1.
    begin ("Change macro-name for M" + juce::String (index + 1) + " to " + trimmed);

    auto names = get_macro_names();
    if (index >= 0)
    {
        if (index < names.size())
            names.set (index, trimmed);
        else
            names.add (trimmed);
    }

    // All names form one property, so renaming one macro replaces the whole array and emits one
    // signal.
    tree.setProperty (MACRO_NAMES, string_array_to_var (names), undo_manager);
    end();
}

//==============================================================================
bool ThePluginState::sanitize (juce::ValueTree loaded)
{
    // Only the type decides. Bad property values are let in, because the readers bound them on
    // each read.
    return loaded.getType() == SARN_SPECIFIC_STATE;
}

void ThePluginState::begin (const juce::String& transaction_name)
{
    // Without an undo manager both begin and end do nothing, so setters can call them
    // unconditionally. Each begin needs its end on the same path.
    if (undo_manager != nullptr)
        undo_manager->begin_transaction (transaction_name);
}

void ThePluginState::end()
{
    if (undo_manager != nullptr)
        undo_manager->end_transaction();
}

} // namespace vlmk
