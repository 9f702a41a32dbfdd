#pragma once
// Sub-presets: named snapshots of the values shown by a modulation page's
// widgets (the six ADSR dials), kept per source type in two list files, a
// per-user "user_sub_presets.txt" and a factory "factory_sub_presets.txt".
//
//     ModSrcSubPresets presets (ui, "ADSR", page_kit, { "slider_A", "slider_D", ... },
//                               user_file, factory_file, undo);
//     presets.show_menu (burger);   // "SAVE SUB-PRESET AS ...", then the stored ones
//
// A list file is one JSON array; each element [type, name, id 0, value 0,
// id 1, value 1, ...]. The files are outside input: a file above the size
// cap or nested deeper than the cap is not parsed, non-finite values are
// skipped and applied values are clamped to their parameter's range. A file
// that exists but does not parse is never replaced by a save (logged).
//
// The "SAVE IN FACTORY LIB" item exists only in developer builds that set
// TOLVAR_FACTORY_MARKER_PATH (a marker file's absolute path).
//
// Message thread only; the name question is asynchronous.

#include <memory>

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/menu_builder.h"

namespace vlmk {

class PluginParam;
class TheUi;
class UiKit;
class VlmkUndoManager;

struct SubPreset
{
    juce::String type;
    juce::String name;
    juce::StringArray ids;
    juce::Array<double> values;

    bool is_valid() const;
};

class SubPresetList
{
public:
    // Largest list file read, and deepest nesting parsed.
    static constexpr juce::int64 max_file_bytes = 1 << 20;
    static constexpr int max_nesting = 8;

    explicit SubPresetList (juce::File list_file) : file (std::move (list_file)) {}

    // False when the file exists but is too big, too deep or no JSON; the
    // content is then empty. A missing or empty file reads as no content.
    bool reload();
    juce::Array<SubPreset> read (const juce::String& type);
    // Appends the sub-preset; false (file untouched) for an invalid one, a
    // file that does not parse or a failed write.
    bool write (const SubPreset& preset);

    const juce::File& get_file() const noexcept { return file; }
    const juce::var& get_content() const noexcept { return content; }

private:
    juce::var content;
    juce::File file;
};

// Whether the JSON text's brackets nest at most max_depth deep (strings skipped).
bool json_nesting_within (const juce::String& text, int max_depth);

// The name question's colours on the open editors' shared look and feel
// (named colours resolved now); nothing while no editor is open.
void set_sub_preset_prompt_colours();

class ModSrcSubPresets
{
public:
    ModSrcSubPresets (TheUi* ui, const juce::String& type_name, UiKit& kit, const juce::StringArray& widget_ids,
                      const juce::File& user_file, const juce::File& factory_file, VlmkUndoManager* undo_manager);
    ~ModSrcSubPresets();

    MenuBuilder make_menu (juce::Component* component);
    void show_menu (juce::Component* component);
    void add_list_items (SubPresetList& list, MenuBuilder& menu, bool separator_first);
    void add_save_item (SubPresetList& list, MenuBuilder& menu, const juce::String& text, juce::Component* component);
    void ask_name_and_save (SubPresetList& list, juce::Component* component);
    bool save_current (SubPresetList& list, const juce::String& name);
    void apply (const SubPreset& preset);
    std::shared_ptr<PluginParam> find_param (const juce::String& widget_id) const;

    // The marker file's path of a developer build; empty in shipped builds.
    static juce::String factory_marker_path();

    UiKit& kit;
    const juce::StringArray widget_ids;
    SubPresetList user_list;
    SubPresetList factory_list;
    const juce::String type_name;
    VlmkUndoManager* const undo_manager;
    juce::String id_placeholder;
    TheUi* const ui;

private:
    std::shared_ptr<int> life = std::make_shared<int> (0);
};

} // namespace vlmk
