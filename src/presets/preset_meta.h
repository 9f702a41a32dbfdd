#pragma once
// ThePluginState: the state part with what a preset says about itself: the
// author, the notes, the tags, the names of the four macros and the NMF sets
// of the two oscillator slots. It owns the child of PARTS of type
// "SARN_SPECIFIC_STATE", so the metadata travels with every preset and host
// project.
//
//     auto meta = std::make_shared<ThePluginState> (&undo);
//     state.add_part (meta.get());
//     meta->add_tag ("Bass");                       // one undo transaction
//     meta->_on_tag_list_changed.connect (this, [this] { refresh_tags(); });
//
// The static readers take any "SARN_SPECIFIC_STATE" tree (also one read from
// a preset file, which is outside input): absent properties read as their
// defaults, and what they return is the stored text only, without control
// characters and of bounded length and count, whatever the tree holds. The
// author name is not cleaned again: text built from it for a file name goes
// through the legal-name helper there.
//
// Each change of one of the six metadata properties, by a setter, undo, redo
// or a state load, emits its signal once. Message thread; the part takes no
// lock of its own.

#include "core/linkable.h"
#include "core/signal.h"
#include "core/value_tree_signals.h"
#include "state/the_state.h"
#include "state/undo.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vlmk {

class ThePluginState : public TheState::Part,
                       public Receiver
{
public:
    static const juce::Identifier SARN_SPECIFIC_STATE;
    static const juce::Identifier AUTHOR_NAME;
    static const juce::Identifier NMFSET_1;
    static const juce::Identifier NMFSET_2;
    static const juce::Identifier PRESET_INFO;
    static const juce::Identifier TAG_LIST;
    static const juce::Identifier MACRO_NAMES;

    static constexpr const char* default_author_name = "UNKNOWN HEROINE";
    // What an author name that cleans to nothing becomes.
    static constexpr const char* fallback_author_name = "UNKNOWN HERO";

    // Bounds of what the readers return.
    static constexpr int max_author_name_length = 128;
    static constexpr int max_preset_info_length = 16384;
    static constexpr int max_tags = 256;
    static constexpr int max_tag_length = 128;
    static constexpr int max_macro_names = 64;
    static constexpr int max_macro_name_length = 128;

    // The undo manager may be null (writes are then not undoable).
    explicit ThePluginState (VlmkUndoManager* undo_manager);
    ~ThePluginState() override;

    //==============================================================================
    static juce::String read_author_name (const juce::ValueTree& tree);
    static juce::String read_preset_info (const juce::ValueTree& tree);
    static juce::StringArray read_tag_list (const juce::ValueTree& tree);
    static juce::StringArray read_macro_names (const juce::ValueTree& tree);
    // The stored form of a new default NMF set.
    static juce::var default_nmf_set_var();

    juce::String get_author_name() const { return read_author_name (tree); }
    juce::String get_preset_info() const { return read_preset_info (tree); }
    juce::StringArray get_tag_list() const { return read_tag_list (tree); }
    juce::StringArray get_macro_names() const { return read_macro_names (tree); }

    // Slot 1 or 2; the default set's var when the property is absent, void
    // for another slot.
    juce::var get_nmf_set (int slot) const;
    // Joins the open transaction; another slot than 1 or 2 is ignored.
    void set_nmf_set (int slot, const juce::var& nmf_set);

    // Stores normalise_author_name (name): an empty name as "UNKNOWN HERO",
    // one of blanks only as the empty string. undoable opens the transaction
    // "Set author name.".
    void set_author_name (const juce::String& name, bool undoable);
    // Stores what read_preset_info would return of the notes: without
    // control characters but line breaks and tabs, at most
    // max_preset_info_length characters.
    void set_preset_info (const juce::String& notes);
    void add_tag (const juce::String& tag);
    void remove_tag (const juce::String& tag);
    // Joins the open transaction.
    void remove_tags (const juce::StringArray& tags);
    // Joins the open transaction.
    void write_tag_list (const juce::StringArray& tags);
    void set_macro_name (int index, const juce::String& name);

    const juce::ValueTree& get_tree() const noexcept { return tree; }

    //==============================================================================
    juce::ValueTree make_default_tree() override { return tree; }
    // True for a tree of this part's type; repairs nothing (the readers
    // supply defaults and bounds).
    bool sanitize (juce::ValueTree loaded) override;

    Signal<> _on_author_name_changed;
    Signal<> _on_nmf_set_1_changed;
    Signal<> _on_nmf_set_2_changed;
    Signal<> _on_preset_info_changed;
    Signal<> _on_tag_list_changed;
    Signal<> _on_macro_names_changed;

private:
    void write_tags_in_transaction (const juce::String& transaction_name, const juce::StringArray& tags);
    void begin (const juce::String& transaction_name);
    void end();

    juce::ValueTree tree;
    ValueTreeSignals tree_signals;
    VlmkUndoManager* undo_manager;

    JUCE_DECLARE_NON_COPYABLE (ThePluginState)
};

} // namespace vlmk
