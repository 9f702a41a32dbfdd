#pragma once
// PresetUix: the BROWSE tab. Binds the four filter columns, the text search
// with its field switches, the sort switches, the favourites-only switch,
// the preset list with its count and the patch bar's favourite icon to the
// model's PresetBrowser, and owns the tab's menus: the column menu, the init
// menu, a row's item menu (load, reveal, init patch, rename and delete for
// user presets) and the collections menu of the BROWSE button.
//
// All filtering, searching and sorting happen in the browser; the panel
// flips its settings, asks for a rebuild and redraws from the result.
//
// Rename and delete touch only files inside the user presets folder. A
// rename target is one legal file name in the preset's folder; an existing
// file there is handed to the file-exists question, a folder refuses the
// rename. Delete moves the file to the trash and drops its collection
// memberships only when that worked.
//
// Message thread only.

#include "ui/panels/preset_list_actions.h"
#include "ui/panels/uix_base.h"

#include <functional>

namespace vlmk {

class PresetBrowser;
class PresetListWidget;
class TagListWidget;
struct PresetCollection;
struct PresetInfo;

class PresetUix : public TheUixBase
{
public:
    explicit PresetUix (TheUi* ui);
    ~PresetUix() override;

    void connect_model_signals() override;
    void connect_component_signals() override;
    void connect_user_actions() override;
    void update_view() override;

    void connect_column (int column);
    void on_column_row_clicked (int column, int row);
    void show_column_menu (int column);
    void show_init_menu();
    void update_preset_list();
    void update_filter_columns();
    void update_fav_icon();
    void toggle_current_favourite();
    void toggle_list_favourite (const PresetInfo& preset);

    // The preset list's actions and the collections.
    void show_item_menu (const PresetInfo& preset, int row);
    void rename_preset (const PresetInfo& preset, const juce::File& file);
    void apply_new_name (const PresetInfo& preset, const juce::File& file, const juce::String& typed);
    void delete_preset (const juce::File& file);
    void show_collections_menu (const juce::String& widget_id);
    void add_list_to_collection (PresetCollection& collection);
    void remove_list_from_collection (PresetCollection& collection);

    // Files inside the user presets folder may be renamed and deleted.
    static bool is_user_preset_file (const juce::File& file);
    // "N PRESETS SELECTED", empty for none.
    static juce::String preset_count_text (int count);

    // The asked name question; null: PatchRenamePrompt::standard().
    PatchRenamePrompt* rename_prompt = nullptr;
    // Asks what to do with an existing target (the file-exists dialog); the
    // answer is the file to write. Unset: the rename stops with "UixSet failed".
    std::function<void (const juce::File& target, std::function<void (const juce::File&)> chosen)> file_exists_question;
    // Moves a file to the trash; false when that did not work.
    std::function<bool (const juce::File&)> move_to_trash = [] (const juce::File& f) { return f.moveToTrash(); };

private:
    PresetBrowser* get_browser() const;
    std::shared_ptr<PresetCollection> get_favourites() const;
    juce::File current_file() const;
    void move_preset (const juce::File& from, const juce::File& to);
    void set_list_membership (PresetCollection& collection, bool member);

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

} // namespace vlmk
