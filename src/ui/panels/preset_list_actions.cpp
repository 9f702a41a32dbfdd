/*
 * Carries out what the preset list's menus offer: loading, revealing, renaming and deleting one
 * preset, and adding the whole list to a collection or removing it. A rename passes through
 * rename_preset, which asks for the name, apply_new_name, which turns it into a target file and
 * asks again if that is taken, and move_preset, which moves the file and then updates collections
 * and state. The answers may come late, so their callbacks test a weak pointer to alive first.
 * Renaming and deleting are limited to files below the user presets folder, which the methods test
 * themselves besides the menu.
 */
#include "ui/panels/preset_list_actions.h"

#include "core/file_utils.h"
#include "core/printable_text.h"
#include "core/text_case.h"
#include "core/user_folders.h"
#include "model/the_model.h"
#include "params/settings_store.h"
#include "platform/system_info.h"
#include "presets/preset_browser.h"
#include "presets/preset_collection.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/named_colours.h"
#include "ui/panels/preset_name_editor.h"
#include "ui/panels/preset_uix.h"
#include "ui/the_ui.h"
#include "ui/widgets/preset_list.h"

namespace vlmk {

namespace {

juce::Colour colour_of (const char* name)
{
    NamedColour colour { name };
    return colour.get();
}

// The rename window: its own look and feel, closed (as cancelled) when the
// component it belongs to goes.
class RenameWindow final : public OwnedAlertWindow
{
public:
    RenameWindow (const juce::String& current_name, juce::Component* owner_component)
        : OwnedAlertWindow ("CHANGE PATCH NAME", "ENTER NEW NAME:", owner_component, -1)
    {
        TheUi::apply_look_and_feel_colours (look);
        setLookAndFeel (&look);
        setColour (juce::AlertWindow::backgroundColourId, colour_of ("panel_back_clr"));
        setColour (juce::AlertWindow::textColourId, colour_of ("shade6"));
        setColour (juce::AlertWindow::outlineColourId, colour_of ("shade3"));

        addTextEditor ("PATCH_NAME", current_name, {}, false);
        // The true hands the filter over to the text field, which deletes it.
        if (auto* field = getTextEditor ("PATCH_NAME"))
            field->setInputFilter (new UpperCaseFilter (patch_name_max_length, patch_name_chars), true);
        addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        addButton ("CANCEL", -1);
    }

    // The member look is destroyed before the base class, so the window must let go of it first.
    ~RenameWindow() override { setLookAndFeel (nullptr); }

private:
    juce::LookAndFeel_V4 look;
};

class StandardRenamePrompt final : public PatchRenamePrompt
{
public:
    void ask_new_name (const juce::String& current_name, juce::Component* owner,
                       std::function<void (const juce::String&)> renamed) override
    {
        auto* window = new RenameWindow (current_name, owner);
        if (owner != nullptr)
            window->setCentrePosition (owner->getScreenBounds().getCentre());
        // The result callback reaches the window only through this pointer, which turns null if
        // the window is deleted before.
        juce::Component::SafePointer<juce::AlertWindow> safe (window);
        // Only OK or Return apply: Escape ends the window with 0.
        window->show ([safe, renamed = std::move (renamed)] (int result)
        {
            if (result != 1 || safe == nullptr || ! renamed)
                return;
            // The current name entered the field before the filter was attached, so letters the
            // user left alone may still be lower case: Bass arrives as BASS.
            if (auto* field = safe->getTextEditor ("PATCH_NAME"))
                renamed (upper_case (field->getText()));
        }, "PATCH_NAME");
    }
};

} // namespace

// One prompt, made on first use, serves all callers; it keeps nothing between calls.
PatchRenamePrompt& PatchRenamePrompt::standard()
{
    static StandardRenamePrompt prompt;
    return prompt;
}

//==============================================================================
bool PresetUix::is_user_preset_file (const juce::File& file)
{
    // True at any depth below the folder, but not for the folder itself. The empty path of a
    // default File, as a preset without info yields, is refused first.
    return file.getFullPathName().isNotEmpty() && file.isAChildOf (get_user_presets_folder());
}

void PresetUix::show_item_menu (const PresetInfo& preset, int row)
{
    const auto file = preset.info != nullptr ? preset.info->file : juce::File();
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        log_error ("Can't load patch " + make_loggable (file.getFullPathName()) + " as file not exists.");
        return;
    }

    MenuBuilder menu;
    // The actions capture the file by value, so they stay with the preset clicked even if the list
    // changes while the menu is open.
    menu.add_item ("LOAD", true, false, [this, file] {
        load_preset_file (file.getFullPathName(), {});
        if (auto* browser = get_browser())
            browser->reveal_file (file, false, false);
    });
    menu.add_separator();
    menu.add_item ("REVEAL IN DIR", true, false, [this, file] {
        // Tested again here, as the file may have vanished since the menu opened.
        if (file.existsAsFile())
            ui->services.get_shell().reveal (file);
    });
    menu.add_item ("MAKE THIS THE INIT PATCH", true, false, [this, file] {
        // The settings INIT reads.
        auto* settings = model != nullptr && model->get_settings() != nullptr ? model->get_settings() : &ui->get_settings();
        // Keeps the path of the preset, not a copy of its contents.
        if (file.existsAsFile())
            write_setting (*settings, settings_key::INIT_PATCH, file.getFullPathName());
    });
    if (is_user_preset_file (file))
    {
        menu.add_item ("RENAME PATCH", true, false, [this, preset, file] { rename_preset (preset, file); });
        menu.add_separator();
        menu.add_item ("DELETE PATCH", true, false, [this, file] { delete_preset (file); });
    }
    // At the row (its last item deletes without asking); at the list while
    // the row is scrolled out of view.
    auto* list = get<PresetListWidget> ("preset_list");
    auto* row_component = list != nullptr ? list->list.getComponentForRowNumber (row) : nullptr;
    show_menu (menu, row_component != nullptr ? row_component : list, 1);
}

void PresetUix::delete_preset (const juce::File& file)
{
    // Repeats the menu's conditions, because the file may have changed while the menu was open.
    if (! is_user_preset_file (file) || ! file.existsAsFile())
        return;
    if (! move_to_trash (file))
    {
        log_and_show_error ("Could not move the preset " + make_loggable (file.getFileName()) + " to the trash.");
        return;
    }
    // Comes only after the move to the trash worked; on failure the preset keeps its place in the
    // collections.
    if (model != nullptr && model->collection_group != nullptr)
        model->collection_group->remove_preset (file);
    log ("Deleted patch " + make_loggable (file.getFullPathName()));
}

void PresetUix::rename_preset (const PresetInfo& preset, const juce::File& file)
{
    if (preset.info == nullptr || ! is_user_preset_file (file))
        return;
    // A prompt set in rename_prompt takes precedence over the standard window.
    auto& prompt = rename_prompt != nullptr ? *rename_prompt : PatchRenamePrompt::standard();
    std::weak_ptr<bool> weak = alive;
    prompt.ask_new_name (preset.info->name, find_component ("preset_list"),
                         [this, weak, preset, file] (const juce::String& typed) {
                             if (! weak.expired())
                                 apply_new_name (preset, file, typed);
                         });
}

void PresetUix::apply_new_name (const PresetInfo&, const juce::File& file, const juce::String& typed)
{
    // No fallback: a name of illegal characters or dots only renames nothing.
    const auto name = make_legal_file_name (upper_case (typed), {});
    if (name.isEmpty() || ! file.existsAsFile())
        return;
    // Folder and extension stay as they are and only the name changes: typing lead for PAD.abc
    // gives LEAD.abc in the same folder.
    const auto target = child_of (file.getParentDirectory(), name + file.getFileExtension());
    // Its own name in other letter case: nothing changes on disk.
    if (equal_ignoring_case (target.getFullPathName(), file.getFullPathName()))
        return;
    // Must precede the question below, since exists() is true for folders too and the user would
    // be asked about replacing a folder.
    if (target.isDirectory())
    {
        log_and_show_error ("Can't rename the preset: a folder named " + make_loggable (target.getFileName())
                            + " exists.");
        return;
    }
    if (! target.exists())
    {
        move_preset (file, target);
        return;
    }
    // With nobody to ask, the existing file is left alone and the rename ends here.
    if (! file_exists_question)
    {
        uix_log_error ("UixSet failed");
        return;
    }
    std::weak_ptr<bool> weak = alive;
    // The answer may be another file than the target, which is why move_preset checks the
    // destination afresh.
    file_exists_question (target, [this, weak, file] (const juce::File& chosen) {
        if (! weak.expired())
            move_preset (file, chosen);
    });
}

void PresetUix::move_preset (const juce::File& from, const juce::File& to)
{
    const auto folder = get_user_presets_folder();
    // Refuses an empty destination, a folder, a place outside the user presets folder, the
    // preset's own path and a source that has gone meanwhile.
    if (to.getFullPathName().isEmpty() || to.isDirectory() || ! to.isAChildOf (folder)
        || same_path (to.getFullPathName(), from.getFullPathName()) || ! from.existsAsFile())
        return;
    // moveFileTo replaces an existing file at the destination, so the question about it has to be
    // settled before this point.
    if (! from.moveFileTo (to))
    {
        log_and_show_error ("Could not rename the preset " + make_loggable (from.getFileName()) + " to "
                            + make_loggable (to.getFileName()) + ".");
        return;
    }
    // Collections follow only after the file has moved, so they don't point to a name that was
    // never created.
    if (model != nullptr && model->collection_group != nullptr)
        model->collection_group->rename_preset (from, to);

    // The loaded preset moved: the state takes its new file and name, so the
    // next save writes there instead of bringing the old name back.
    auto state = model != nullptr ? model->get_state() : nullptr;
    // The model still holds the old path here, so comparing it with from tells whether the moved
    // preset is the loaded one. Other presets leave the state untouched.
    if (state == nullptr || ! same_path (model->get_patch_file().getFullPathName(), from.getFullPathName()))
        return;
    state->set_patch_name (to.getFileNameWithoutExtension(), true);
    // The last argument is true only if last_preset_file named the old path as well.
    state->set_patch_filename (to, same_path (state->last_preset_file.getFullPathName(), from.getFullPathName()));
}

void PresetUix::show_collections_menu (const juce::String& widget_id)
{
    if (model == nullptr || model->collection_group == nullptr)
        return;
    const auto collections = model->collection_group->collections;
    MenuBuilder menu;
    // The item captures c by value, because the loop variable is gone by the time an item is
    // chosen.
    for (const auto& c : collections)
        menu.add_item ("REMOVE FROM " + c->name, true, false, [this, c] { remove_list_from_collection (*c); });
    menu.add_separator();
    for (const auto& c : collections)
        menu.add_item ("ADD TO " + c->name, true, false, [this, c] { add_list_to_collection (*c); });
    show_menu_at (menu, widget_id, 1);
}

// Works on the list the browser holds when the item is chosen, not on a selection, and serves both
// directions through member.
void PresetUix::set_list_membership (PresetCollection& collection, bool member)
{
    auto* browser = get_browser();
    if (browser == nullptr)
        return;
    juce::StringArray paths;
    // An entry without info adds an empty string, so the logged number is the length of the list:
    // 10 entries with 2 lacking info are logged as 10.
    for (const auto& preset : browser->get_list())
        paths.add (preset.info != nullptr ? preset.info->file.getFullPathName() : juce::String());
    collection.set_all (paths, member);
    log ((member ? "added " : "removed ") + juce::String (paths.size()) + " many presets from collection "
         + make_loggable (collection.name));
}

void PresetUix::add_list_to_collection (PresetCollection& collection) { set_list_membership (collection, true); }
void PresetUix::remove_list_from_collection (PresetCollection& collection) { set_list_membership (collection, false); }

} // namespace vlmk
