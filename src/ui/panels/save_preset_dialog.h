#pragma once
// SavePresetDialog: the overlay that names, tags and files the current
// state before a save. Name, author, notes and tags go into the live state
// as undoable edits the moment they are entered; the dialog writes no file
// itself but hands the target file (inside USER PRESETS or one sub-folder
// of it) to the callback given to open:
//
//     dialog = std::make_shared<SavePresetDialog> (&editor);
//     dialog->open (current_file, [this] (const juce::File& f) { model->save_user_preset (f, true); });
//
// Shown, it is the top child of the editor's "ogl_master" and covers it.
// Message thread only.

#include <functional>

#include "ui/framework/layout_containers.h"
#include "ui/framework/ui_kit.h"
#include "ui/panels/author_uix.h"
#include "ui/panels/tag_editor.h"

namespace vlmk {

class TheUi;

class SavePresetDialog : public V_Layout
{
public:
    using Callback = std::function<void (const juce::File&)>;

    explicit SavePresetDialog (TheUi* editor);
    ~SavePresetDialog() override;

    void paint (juce::Graphics& g) override;

    // Nothing without a callback.
    void open (const juce::File& current_preset, Callback callback);

    // The file a save of the name into the directory would write; the
    // directory names an existing sub-folder regardless of case when exactly
    // one matches.
    juce::File target_file (const juce::String& name, const juce::String& directory) const;
    juce::File current_target_file() const;
    void update_buttons (const juce::String& name, const juce::String& directory);
    void recheck_target();
    juce::String get_directory() const;
    void set_name (const juce::String& name);
    void set_directory (const juce::String& directory);
    void create_sub_directory();

    void on_save();
    void on_overwrite();
    void on_cancel();

    void show();
    void close();
    bool is_shown() const;

    void show_directory_menu();
    // A right press: the menu of generated names; a left press: one name.
    void show_name_suggestions();
    juce::StringArray list_sub_directories() const;

    // Edits still open in the name, directory, author or notes editor take
    // effect now.
    void commit_open_edits();
    // Notes that differ from the state's go into it; only while the field
    // has the focus when asked (before the state is written, when the
    // dialog goes). True when they did.
    bool commit_notes (bool only_while_typed);

    UiKit kit { "SavePresetDialog" };
    TagsDialogUix tags;
    AuthorDialogUix author;
    NamedColour background_clr { "trans_dark" };
    float center_h = 0.6f;
    float center_w = 0.5f;
    Callback on_save_callback;
    bool reopen_after_rebuild = false;

private:
    void wire_controls();
    void on_notes_finished (const juce::String& text);
    // False, with a message to the user, for a file outside USER PRESETS
    // and its direct sub-folders.
    bool accept_target (const juce::File& file) const;
    void hand_over (const juce::File& file);

    TheUi* const ui;

    JUCE_DECLARE_NON_COPYABLE (SavePresetDialog)
};

} // namespace vlmk
