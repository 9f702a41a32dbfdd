/*
 * Derives a target file from the patch name and a sub folder of the user presets, and hands it to
 * the callback given to open; the callback's owner does the saving. The name is kept in the plugin
 * state, while the folder exists only in its label. Open text editors must therefore be committed
 * before the target is worked out. The buttons and both save paths go through target_file, so what
 * the buttons promise matches the file handed over.
 */
#include "ui/panels/save_preset_dialog.h"

#include "core/file_utils.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "core/text_case.h"
#include "core/user_folders.h"
#include "model/the_model.h"
#include "params/settings_store.h"
#include "platform/system_info.h"
#include "presets/preset_meta.h"
#include "state/the_state.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/binary_resources.h"
#include "ui/framework/menu_text.h"
#include "ui/panels/file_exists_dialog.h"
#include "ui/panels/name_suggester.h"
#include "ui/panels/other_uix.h"
#include "ui/the_ui.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/tag_list.h"
#include "ui/widgets/text_widgets.h"

namespace vlmk {
namespace {

constexpr int name_max_length = 36;
constexpr int directory_max_length = 30;
const char* const name_characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _0123456789.+-";
// Unlike the name set this one has no dot, so neither "." nor ".." can be typed as a folder.
const char* const directory_characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _0123456789+-";
constexpr int tag_list_count = 7;

// One legal folder name of at most the directory editor's length.
juce::String clean_directory (const juce::String& text)
{
    // Trimmed last, because the cut can leave a space at the end: if character 30 is a space, 29
    // remain.
    return make_legal_file_name (text, {}).substring (0, directory_max_length).trim();
}

} // namespace

SavePresetDialog::SavePresetDialog (TheUi* editor)
    : V_Layout (editor), tags (editor, kit), author (editor, kit), ui (editor)
{
    add_float_param ("center_h", &center_h);
    add_float_param ("center_w", &center_w);

    kit.add ("SavePresetDialog", this, false);
    kit.add ("new_name", new ImageActionButton (editor, load_binary_image ("new_name_png"), 0.8f, 0.9f, 1.0f), true);
    for (int i = 0; i < tag_list_count; ++i)
        kit.add (TagsUix::list_id_of (i), new TagListWidget (editor), true);

    editor->layout_reader->read (kit);

    // These three buttons are not added above but come from the layout, so they can be connected
    // only after it was read.
    connect_press (kit, "cancel", this, [this] { on_cancel(); });
    connect_press (kit, "overwrite", this, [this] { on_overwrite(); });
    connect_press (kit, "save", this, [this] { on_save(); });
    relayout();
    wire_controls();
}

SavePresetDialog::~SavePresetDialog()
{
    // Notes being typed outlive the dialog (a closing editor takes it along).
    commit_notes (true);
    // No save can be started from a dialog that is going away.
    on_save_callback = nullptr;
    disconnect_all();
}

void SavePresetDialog::paint (juce::Graphics& g) { g.fillAll (background_clr.get()); }

void SavePresetDialog::wire_controls()
{
    kit._on_before_build.connect (this, [this]
    {
        // Has to be read before close(), after which it would be false and the dialog would not
        // come back after the rebuild.
        reopen_after_rebuild = is_shown();
        close();
    });
    kit._on_after_build.connect (this, [this]
    {
        relayout();
        if (reopen_after_rebuild)
            show();
    });

    // The two controllers have different types; the casts give the list one common element type.
    // Signals are connected before the first update_view.
    for (auto* controller : { static_cast<Uix*> (&tags), static_cast<Uix*> (&author) })
    {
        controller->connect_model_signals();
        controller->connect_component_signals();
        controller->connect_user_actions();
        controller->update_view();
    }

    auto* model = ui->get_the_model();
    auto state = model != nullptr ? model->get_state() : nullptr;

    if (auto* name = kit.get_text_label ("preset"))
    {
        if (state != nullptr)
        {
            name->set_text (state->get_patch_name());
            // The handler is stored in a signal the state owns, so it keeps a bare pointer. An
            // owning one would make the state keep itself alive.
            state->_on_patch_name_change.connect (this, [this, shown_state = state.get()]
            {
                if (auto* label = dynamic_cast<TextLabel*> (kit.find ("preset")))
                    label->set_text (shown_state->get_patch_name());
            });
        }
        name->allowed_chars = name_characters;
        name->max_len = static_cast<float> (name_max_length);
        // While typing, only the buttons follow, fed with the typed text because the state still
        // has the old name. The name is stored when the edit ends.
        name->_on_text_changing.connect (this, [this] (juce::String typed) { update_buttons (typed.trim(), get_directory()); });
        name->_on_text_edited.connect (this, [this] (juce::String entered) { set_name (entered.trim()); });
    }

    if (auto* notes = dynamic_cast<TextEdit*> (kit.find ("preset_notes")))
    {
        notes->setInputRestrictions (ThePluginState::max_preset_info_length);
        if (model != nullptr && model->plugin_state != nullptr)
            notes->set_text (model->plugin_state->get_preset_info());
        // Text in a field that still has the focus has not reached the state yet, so it is fetched
        // before the save. The metadata is written again only if commit_notes changed something.
        if (state != nullptr)
            state->_on_before_save.connect (this, [this, model]
            {
                // After the model wrote the file's quick-read copy of the
                // notes; the field is read on the message thread only.
                if (juce::MessageManager::existsAndIsCurrentThread() && commit_notes (true))
                    model->write_preset_metadata();
            });
        // The normal way for notes into the state: the text is stored when the field loses the
        // focus.
        notes->_on_edit_finished.connect (this, [this] (juce::String text)
        {
            log_static ("preset notes text editor lost focus");
            on_notes_finished (text);
        });
    }
    else
        log_static_error ("uikit preset_notes failed");

    if (auto* directory = kit.get_text_label ("directory"))
    {
        directory->allowed_chars = directory_characters;
        directory->max_len = static_cast<float> (directory_max_length);
        directory->_on_text_changing.connect (this, [this] (juce::String typed)
        {
            // The mirror of the name handler: here the folder is the typed text and the name comes
            // from its label, which may itself be newer than the state.
            const auto* name = dynamic_cast<TextLabel*> (kit.find ("preset"));
            update_buttons (name != nullptr ? name->text.trim() : juce::String(), typed.trim());
        });
        directory->_on_text_edited.connect (this, [this] (juce::String) { recheck_target(); });
    }

    if (auto* burger = kit.get<Layoutable> ("dir_burger"))
        burger->observer._on_mouse_down.connect (this, [this] { show_directory_menu(); });
    if (auto* suggest = kit.get<Layoutable> ("new_name"))
        suggest->observer._on_mouse_down.connect (this, [this] { show_name_suggestions(); });
}

void SavePresetDialog::show_name_suggestions()
{
    // A right click offers a menu of suggestions; any other click takes one at once.
    if (juce::ModifierKeys::currentModifiers.isRightButtonDown())
    {
        // The menu answers later, when the dialog may be gone, so its items test `self` first.
        juce::Component::SafePointer<SavePresetDialog> self (this);
        MenuBuilder menu;
        make_name_suggestion_menu (menu, [self] (const juce::String& name) { if (self != nullptr) self->set_name (name); });
        tags.show_menu (menu, kit.find ("new_name"), 1);
        return;
    }
    NameSuggester names;
    names.train (prepare_training_titles (get_training_titles()));
    // Cut to 25 characters at a word boundary, which leaves room below the 36 the name field
    // takes.
    set_name (cut_at_word_boundary (names.suggest (0.0f), 25));
}

void SavePresetDialog::on_notes_finished (const juce::String& text)
{
    log_static ("set preset notes " + make_loggable (text));
    auto* model = ui->get_the_model();
    if (model != nullptr && model->plugin_state != nullptr)
        model->plugin_state->set_preset_info (text);
}

void SavePresetDialog::commit_open_edits()
{
    // `false` keeps the typed text, so closing the editor commits it as if the user had pressed
    // Return. Without this, a click on SAVE during an edit would use the old name or folder.
    for (const char* id : { "preset", "directory", "author" })
        if (auto* label = dynamic_cast<TextLabel*> (kit.find (id)); label != nullptr && label->isBeingEdited())
            label->hideEditor (false);

    // Regardless of focus, since the click on the button may already have taken it from the notes.
    commit_notes (false);
}

bool SavePresetDialog::commit_notes (bool only_while_typed)
{
    auto* model = ui->get_the_model();
    auto* notes = dynamic_cast<TextEdit*> (kit.find ("preset_notes"));
    // True is returned only when the state really changed. With `only_while_typed` a field without
    // focus is skipped, as its text was already delivered when the focus left.
    if (notes == nullptr || model == nullptr || model->plugin_state == nullptr
        || (only_while_typed && ! notes->has_focus) || notes->getText() == model->plugin_state->get_preset_info())
        return false;
    on_notes_finished (notes->getText());
    return true;
}

//==============================================================================
void SavePresetDialog::open (const juce::File& current_preset, Callback callback)
{
    // Without a receiver for the file the dialog does not open.
    if (! callback)
        return;
    auto directory = TheModel::user_preset_subdir_of (current_preset);
    // "<>" means the current preset gives no usable sub folder, so the last one used is taken from
    // the settings. An empty string is a valid answer and means the user presets folder itself.
    if (directory == "<>")
    {
        auto* model = ui->get_the_model();
        auto* settings = model != nullptr ? model->get_settings() : nullptr;
        directory = settings != nullptr ? settings->getValue (settings_key::LAST_USER_PRESET_SUBDIR, {}) : juce::String();
    }
    // Cleaned because a folder name from disk or settings may be longer than the field allows. It
    // must be set before recheck_target, which reads the label.
    if (auto* label = kit.get_text_label ("directory"))
        label->set_text (clean_directory (directory));
    on_save_callback = std::move (callback);
    recheck_target();
    author.update_author_label();
    show();
}

juce::File SavePresetDialog::target_file (const juce::String& name, const juce::String& directory) const
{
    const auto user = get_user_presets_folder();
    auto sub = clean_directory (directory);
    // The folder menu shows names in upper case, so the real spelling is looked up when there is
    // no exact match. "BASS" finds an existing "Bass" and uses that name. If both "Bass" and
    // "bass" exist the choice is unclear, and the typed spelling stays.
    if (sub.isNotEmpty() && ! child_of (user, sub).isDirectory())
    {
        juce::Array<juce::File> matches;
        for (const auto& folder : find_subfolder_names (user, false))
            if (folder.getFileName().equalsIgnoreCase (sub))
                matches.add (folder);
        if (matches.size() == 1)
            sub = matches.getFirst().getFileName();
    }
    return TheUixBase::user_preset_target (sub, name);
}

juce::File SavePresetDialog::current_target_file() const
{
    auto* model = ui->get_the_model();
    // The name comes from the state, not the label, so a name still being edited counts only after
    // commit_open_edits.
    const auto name = model != nullptr ? model->get_state()->get_patch_name() : juce::String();
    return target_file (name, get_directory());
}

void SavePresetDialog::update_buttons (const juce::String& name, const juce::String& directory)
{
    // A free target shows SAVE alone. A taken one shows OVERWRITE, and SAVE turns into VERSIONIZE
    // because on_save will then pick a new file name.
    const bool exists = target_file (name, directory).existsAsFile();
    if (auto* overwrite = kit.find ("overwrite"))
        overwrite->setVisible (exists);
    if (auto* save = kit.get<TextActionButton> ("save"))
    {
        save->text = exists ? "VERSIONIZE" : "SAVE";
        save->setButtonText (save->text);
        save->repaint();
    }
}

void SavePresetDialog::recheck_target()
{
    auto* model = ui->get_the_model();
    update_buttons (model != nullptr ? model->get_state()->get_patch_name() : juce::String(), get_directory());
}

juce::String SavePresetDialog::get_directory() const
{
    const auto* label = dynamic_cast<TextLabel*> (kit.find ("directory"));
    return label != nullptr ? label->text.trim() : juce::String();
}

void SavePresetDialog::set_name (const juce::String& name)
{
    // Stored first, because recheck_target reads the name back from the state.
    tags.set_patch_name (name);
    recheck_target();
}

void SavePresetDialog::set_directory (const juce::String& directory)
{
    if (auto* label = kit.get_text_label ("directory"))
        label->set_text (directory);
    recheck_target();
}

void SavePresetDialog::create_sub_directory()
{
    const auto folder = current_target_file().getParentDirectory();
    if (folder.isDirectory())
        return;
    log_static ("Create subdir in User Presets: " + folder.getFullPathName());
    folder.createDirectory();
}

bool SavePresetDialog::accept_target (const juce::File& file) const
{
    const auto user = get_user_presets_folder().getFullPathName();
    const auto folder = file.getParentDirectory();
    // Accepts files directly in the user folder or one level below: USER/A and USER/BASS/A pass,
    // USER/BASS/DEEP/A is refused with an error message.
    if (same_path (folder.getFullPathName(), user) || same_path (folder.getParentDirectory().getFullPathName(), user))
        return true;
    const auto text = "Can't save the preset outside USER PRESETS: " + make_loggable (file.getFullPathName());
    ui->show_error (text);
    return false;
}

void SavePresetDialog::hand_over (const juce::File& file)
{
    // Checked before the folder is created, so that a refused target leaves no new folder behind.
    if (! accept_target (file))
        return;
    create_sub_directory();
    // Called through a copy, because the callback may delete the dialog and with it the member
    // that would be running.
    const auto callback = on_save_callback;
    callback (file);
}

void SavePresetDialog::on_save()
{
    // The callback may delete the dialog, so after hand_over members are touched only if `self` is
    // still set.
    juce::Component::SafePointer<SavePresetDialog> self (this);
    if (on_save_callback)
    {
        // The order matters: commit the open editors, then work out the target from what they
        // stored.
        commit_open_edits();
        recheck_target();
        auto file = current_target_file();
        // An existing file is kept, and the preset goes to a unique name beside it.
        if (file.existsAsFile())
            file = make_unique_name (file);
        hand_over (file);
    }
    if (self != nullptr)
        close();
}

void SavePresetDialog::on_overwrite()
{
    juce::Component::SafePointer<SavePresetDialog> self (this);
    if (on_save_callback)
    {
        commit_open_edits();
        recheck_target();
        // Unlike on_save it takes the target as it is, even when the file exists.
        hand_over (current_target_file());
    }
    if (self != nullptr)
        close();
}

void SavePresetDialog::on_cancel() { close(); }

void SavePresetDialog::show() { show_in_ogl_master (*ui, *this); }
// Only takes the dialog off the screen; its texts, connections and callback stay, so show() can
// bring it back.
void SavePresetDialog::close() { remove_from_ogl_master (*ui, *this); }
bool SavePresetDialog::is_shown() const { return is_in_ogl_master (*ui, *this); }

//==============================================================================
juce::StringArray SavePresetDialog::list_sub_directories() const
{
    auto folders = find_subfolder_names (get_user_presets_folder(), false);
    juce::StringArray names;
    for (const auto& folder : folders)
        names.add (folder.getFileName());
    // Sorted without regard to case, then upper-cased and stripped of duplicates: "pads", "Bass"
    // and "BASS" become BASS and PADS. target_file maps a chosen name back to the real folder.
    names.sort (true);
    juce::StringArray shown;
    for (const auto& name : names)
        shown.addIfNotAlreadyThere (upper_case (name));
    return shown;
}

void SavePresetDialog::show_directory_menu()
{
    juce::Component::SafePointer<SavePresetDialog> self (this);
    MenuBuilder menu;
    // The empty directory stands for the user presets folder itself.
    menu.add_item ("USER PRESETS/", true, false, [self] { if (self != nullptr) self->set_directory ({}); });
    // The menu shows a display form of the name, while the handler passes on the plain one.
    for (const auto& name : list_sub_directories())
        if (name.isNotEmpty())
            menu.add_item (menu_look_alike_text (name), true, false, [self, name] { if (self != nullptr) self->set_directory (name); });
    menu.add_separator();
    auto* editor = ui;
    menu.add_item ("REVEAL USER PRESETS DIR", true, false, [self, editor]
    {
        if (self != nullptr)
            editor->services.get_shell().reveal (get_user_presets_folder());
    });
    tags.show_menu (menu, nullptr, 1);
}

} // namespace vlmk
