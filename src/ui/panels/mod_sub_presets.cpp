/*
 * Saves the current parameter values of a page's widgets as named sub-presets in JSON list files,
 * and puts them back from a menu. SubPresetList loads its file afresh before each read and each
 * write, so its content is not a cache to rely on between calls. ModSrcSubPresets offers a factory
 * and a user list in one menu and finds parameters through the kit by widget id, both when saving
 * and when applying. Menu and prompt callbacks may run late, so they check the life token before
 * touching the object.
 */
#include "ui/panels/mod_sub_presets.h"

#include "core/file_utils.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "params/param_spec.h"
#include "params/plugin_param.h"
#include "state/undo.h"
#include "ui/framework/look_and_feel.h"
#include "ui/framework/menu_text.h"
#include "ui/framework/named_colours.h"
#include "ui/framework/plugin_ui.h"
#include "ui/framework/ui_kit.h"
#include "ui/panels/preset_name_editor.h"
#include "ui/the_ui.h"
#include "ui/widgets/choice_widget.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/syncers.h"

#include <cmath>

namespace vlmk {

namespace {

constexpr int menu_name_max_length = 64;

// Names come from a file, so control characters are dropped and the length is capped for display;
// the preset's own name is not changed.
juce::String menu_text_of (const juce::String& name)
{
    return menu_look_alike_text (filter_control_chars (name, ControlChars::drop, menu_name_max_length));
}

} // namespace

void set_sub_preset_prompt_colours()
{
    // Only the look and feel of the open editors; with none open nothing is set.
    auto* look = PluginUi::get_shared_look_and_feel();
    if (look == nullptr)
        return;
    const std::pair<int, const char*> colours[] = {
        { juce::AlertWindow::backgroundColourId, "panel_back_clr" },
        { juce::AlertWindow::textColourId, "shade6" },
        { juce::AlertWindow::outlineColourId, "shade3" },
    };
    for (const auto& [id, name] : colours)
        look->setColour (id, NamedColour (name).get());
    TheUi::apply_look_and_feel_colours (*look);
}

// Needs at least one value and exactly one id per value. A list element holding just a type and a
// name is read, but fails here and gets no menu line.
bool SubPreset::is_valid() const
{
    if (type.isEmpty() || name.isEmpty() || values.isEmpty() || values.size() != ids.size())
        return false;
    for (const auto& id : ids)
        if (id.isEmpty())
            return false;
    return true;
}

// Scans the text in a loop, without recursion, so that deep nesting is refused before the
// recursive JSON parser sees it. With max_depth 2, "[[1]]" passes and "[[[1]]]" fails at the third
// bracket. Brackets inside strings do not count, and whether brackets match is left to the parser.
bool json_nesting_within (const juce::String& text, int max_depth)
{
    int depth = 0;
    bool in_string = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (in_string)
        {
            if (c == '\\')
            {
                // Steps over the escaped character, so that \" does not end the string. If the
                // text ends after the backslash the scan stops here, as the loop's own step would
                // run past the terminator.
                if ((++p).isEmpty())
                    break;
            }
            else if (c == '"')
                in_string = false;
        }
        else if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > max_depth)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

//==============================================================================
bool SubPresetList::reload()
{
    // Cleared first, so a failed reload leaves an empty list and not the one from an earlier call.
    content = juce::var();
    // A missing or blank file counts as an empty list and returns true, which lets write create
    // it. False means there is a file that could not be used.
    if (! file.existsAsFile())
        return true;
    // Both tests come before loading, so a file above max_file_bytes is not pulled into memory.
    if (! is_regular_file (file) || file.getSize() > max_file_bytes)
    {
        log_static_error ("Sub-preset list not read: " + make_loggable (file.getFullPathName()));
        return false;
    }
    const auto text = file.loadFileAsString();
    if (text.trim().isEmpty())
        return true;
    if (! json_nesting_within (text, max_nesting))
    {
        log_static_error ("Sub-preset list nested too deep: " + make_loggable (file.getFullPathName()));
        return false;
    }
    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
    {
        log_static_error ("Sub-preset list does not parse: " + make_loggable (file.getFullPathName()));
        return false;
    }
    content = parsed;
    return true;
}

juce::Array<SubPreset> SubPresetList::read (const juce::String& type)
{
    // The result can be ignored: after a failure content is void, getArray gives null and the
    // returned list is empty.
    reload();
    juce::Array<SubPreset> presets;
    const auto* elements = content.getArray();
    if (elements == nullptr)
        return presets;
    for (const auto& element : *elements)
    {
        const auto* items = element.getArray();
        // An element is a flat array of type, name, then ids and values in turn. The size test
        // protects the two fixed indices, and elements of other types are passed over because one
        // file can hold several types.
        if (items == nullptr || items->size() < 2 || (*items)[0].toString() != type)
            continue;
        SubPreset preset;
        preset.type = type;
        preset.name = (*items)[1].toString();
        // Pair i sits at 2 + 2i and 3 + 2i. Seven items give (7 - 2) / 2 = 2 pairs, at 2, 3 and 4,
        // 5; the unpaired last item is ignored.
        for (int i = 0; i < (items->size() - 2) / 2; ++i)
        {
            const auto& value = (*items)[3 + 2 * i];
            const double number = static_cast<double> (value);
            // Strings and booleans would convert to a double as well, so the type is tested too. A
            // bad value drops its whole pair, which keeps ids and values the same length; apply
            // then treats that widget as not in the preset.
            if (! (value.isDouble() || value.isInt() || value.isInt64()) || ! std::isfinite (number))
                continue;
            preset.ids.add ((*items)[2 + 2 * i].toString());
            preset.values.add (number);
        }
        presets.add (preset);
    }
    return presets;
}

// Appends without looking for an equal name, so saving twice under one name gives two entries.
bool SubPresetList::write (const SubPreset& preset)
{
    if (! preset.is_valid())
        return false;
    // A list the user has but that does not parse stays as it is.
    if (! reload())
        return false;
    // A file holding a single value that is no array, such as one object, keeps it as the first
    // element of the new list; void content starts an empty one.
    if (! content.isArray())
    {
        juce::Array<juce::var> list;
        if (! content.isVoid())
            list.add (content);
        content = list;
    }
    juce::Array<juce::var> element { preset.type, preset.name };
    for (int i = 0; i < preset.ids.size(); ++i)
    {
        element.add (preset.ids[i]);
        element.add (preset.values[i]);
    }
    content.append (element);
    // Up to 15 decimal places are written, enough for a float such as 0.1f (0.100000001490116) to
    // read back as the same float. replaceWithText goes through a temporary file, so a failed
    // write does not leave a half-written list.
    return file.replaceWithText (juce::JSON::toString (content, false, 15), false, false, "\r\n");
}

//==============================================================================
ModSrcSubPresets::ModSrcSubPresets (TheUi* ui_, const juce::String& type_name_, UiKit& kit_,
                                    const juce::StringArray& widget_ids_, const juce::File& user_file,
                                    const juce::File& factory_file, VlmkUndoManager* undo_manager_)
    : kit (kit_),
      widget_ids (widget_ids_),
      user_list (user_file),
      factory_list (factory_file),
      type_name (type_name_),
      undo_manager (undo_manager_),
      ui (ui_)
{
}

ModSrcSubPresets::~ModSrcSubPresets() = default;

// The path is fixed at build time; without the macro it is empty and make_menu leaves out the
// factory save entry.
juce::String ModSrcSubPresets::factory_marker_path()
{
#ifdef TOLVAR_FACTORY_MARKER_PATH
    return TOLVAR_FACTORY_MARKER_PATH;
#else
    return {};
#endif
}

MenuBuilder ModSrcSubPresets::make_menu (juce::Component* component)
{
    MenuBuilder menu;
    const auto marker = factory_marker_path();
    // The absolute path test comes before the File is built from it, because juce::File asserts on
    // relative paths in debug builds.
    if (marker.isNotEmpty() && juce::File::isAbsolutePath (marker) && juce::File (marker).existsAsFile())
    {
        add_save_item (factory_list, menu, "SAVE IN FACTORY LIB", component);
        menu.add_separator();
    }
    add_save_item (user_list, menu, "SAVE SUB-PRESET AS ...", component);
    menu.add_separator();
    // Both files are read each time the menu is made, so a preset saved a moment ago appears at
    // the next opening.
    add_list_items (factory_list, menu, false);
    add_list_items (user_list, menu, true);
    return menu;
}

void ModSrcSubPresets::show_menu (juce::Component* component)
{
    if (ui == nullptr)
        return;
    MenuPresenter::Placement placement;
    placement.target = nullptr;
    placement.owner = component;
    // One thirtieth of the editor's height in whole pixels: 600 gives 20.
    placement.item_height = ui->getHeight() / 30;
    const auto menu = make_menu (component);
    // The handler holds its own copy of the menu, as the item actions must survive until a pick,
    // after this function has returned.
    ui->services.get_menus().show_placed (menu.get_items(), placement, [menu] (int id) { menu.pick (id); });
}

void ModSrcSubPresets::add_list_items (SubPresetList& list, MenuBuilder& menu, bool separator_first)
{
    const auto presets = list.read (type_name);
    if (separator_first && ! presets.isEmpty())
        menu.add_separator();
    for (const auto& preset : presets)
        if (preset.is_valid())
            menu.add_item (menu_text_of (preset.name), true, false, [alive = std::weak_ptr<int> (life), this, preset]
            {
                if (! alive.expired())
                    apply (preset);
            });
}

void ModSrcSubPresets::add_save_item (SubPresetList& list, MenuBuilder& menu, const juce::String& text,
                                      juce::Component* component)
{
    // The menu may outlive the component; the pointer then turns null and the prompt is placed by
    // the editor's bounds. The captured list is a member of this object, so the life check covers
    // it as well.
    juce::Component::SafePointer<juce::Component> target (component);
    menu.add_item (text, true, false, [alive = std::weak_ptr<int> (life), this, &list, target]
    {
        if (! alive.expired())
            ask_name_and_save (list, target.getComponent());
    });
}

void ModSrcSubPresets::ask_name_and_save (SubPresetList& list, juce::Component* component)
{
    if (ui == nullptr)
        return;
    auto& prompt = ui->services.name_prompt != nullptr ? *ui->services.name_prompt : PresetNamePrompt::standard();
    const auto area = component != nullptr ? component->getScreenBounds() : ui->getScreenBounds();
    set_sub_preset_prompt_colours();
    prompt.ask_preset_name (type_name, "ENTER THE NAME OF THE PRESET:", "NEW PRESET", area, ui,
                            [alive = std::weak_ptr<int> (life), this, &list] (const juce::String& name)
    {
        if (! alive.expired())
            save_current (list, name);
    });
}

// Widgets without a parameter are left out, id and value together. If none has one, or the cleaned
// name is empty, the preset is not valid and write returns false.
bool ModSrcSubPresets::save_current (SubPresetList& list, const juce::String& name)
{
    SubPreset preset;
    preset.type = type_name;
    preset.name = clean_preset_name (name);
    for (const auto& id : widget_ids)
        if (const auto param = find_param (id))
        {
            preset.ids.add (id);
            preset.values.add (static_cast<double> (param->get_value()));
        }
    return list.write (preset);
}

// Wraps all changes in one transaction, so a single undo takes back the whole preset. A return
// added between begin and end would leave the transaction open.
void ModSrcSubPresets::apply (const SubPreset& preset)
{
    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Used Subpreset from " + type_name + "::" + preset.name);
    juce::StringArray seen;
    for (int i = 0; i < preset.ids.size(); ++i)
    {
        const auto& id = preset.ids[i];
        seen.add (id);
        // Ids that do not belong to this page are ignored, so a list file cannot change other
        // parameters.
        if (! widget_ids.contains (id))
            continue;
        if (const auto param = find_param (id))
        {
            const auto& spec = param->get_spec();
            // The file may hold any finite number, so it is limited to the parameter's range: with
            // a range of 0 to 1, 3.5 becomes 1.
            param->set_value (juce::jlimit (spec.min, spec.max, static_cast<float> (preset.values[i])));
        }
    }
    // Widgets the preset does not mention go back to their defaults, so the result does not depend
    // on the settings before it.
    for (const auto& id : widget_ids)
        if (! seen.contains (id))
            if (const auto param = find_param (id))
                param->reset_to_default();
    if (undo_manager != nullptr)
        undo_manager->end_transaction();
}

// Ids in widget_ids and in the saved lists keep their "#"; it is swapped for the placeholder only
// here, to match the kit's id. An unknown id, or a widget of another type, gives null.
std::shared_ptr<PluginParam> ModSrcSubPresets::find_param (const juce::String& widget_id) const
{
    auto* component = kit.find (widget_id.replace ("#", id_placeholder));
    if (auto* slider = dynamic_cast<LabeledSlider*> (component))
        return slider->get_synced_param();
    if (auto* button = dynamic_cast<SyncableButton*> (component))
        return button->get_synced_param();
    if (auto* choice = dynamic_cast<ChoiceWidget*> (component))
        return choice->get_synced_param();
    return nullptr;
}

} // namespace vlmk
