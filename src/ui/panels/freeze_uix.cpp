#include "ui/panels/freeze_uix.h"

#include <cmath>
#include <set>

#include "blocks/block_chain.h"
#include "blocks/block_strip_state.h"
#include "core/file_utils.h"
#include "core/ids.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "core/text_case.h"
#include "core/to_string.h"
#include "core/user_folders.h"
#include "core/user_message.h"
#include "model/the_model.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "platform/system_info.h"
#include "presets/preset_browser.h"
#include "presets/preset_info.h"
#include "presets/preset_meta.h"
#include "state/the_state.h"
#include "ui/framework/layoutable.h"
#include "ui/framework/menu_text.h"
#include "ui/panels/preset_name_editor.h"
#include "ui/the_ui.h"

namespace vlmk {

namespace {

const juce::StringArray all_sections { "OSC1", "OSC2", "IRIS1", "IRIS2", "FIL", "FX1", "FX2", "ARP" };

bool is_section_name (const juce::String& section) { return all_sections.contains (section); }
bool is_iris (const juce::String& section) { return section.startsWith ("IRIS"); }

// The text that stored ids and property names carry as "$": "osc1" for the
// first oscillator and its engine, "fx2" for the second effect, none else.
juce::String instance_text (const juce::String& section)
{
    if (section == "OSC1" || section == "IRIS1") return "osc1";
    if (section == "OSC2" || section == "IRIS2") return "osc2";
    if (section == "FX1") return "fx1";
    if (section == "FX2") return "fx2";
    return {};
}

juce::String to_stored_form (const juce::String& text, const juce::String& section)
{
    const auto instance = instance_text (section);
    return instance.isEmpty() ? text : text.replace (instance, instance.dropLastCharacters (1) + "$");
}

// The placeholder "$" back to the section's instance number.
juce::String to_running_form (const juce::String& text, const juce::String& section)
{
    const auto last = section.getLastCharacter();
    return (last == '1' || last == '2') ? text.replace ("$", juce::String::charToString (last)) : text;
}

// The strip the section carries in PARTS ("midi", "osc1", ...); none for IRIS.
juce::String strip_name_of (const juce::String& section)
{
    if (is_iris (section) || ! is_section_name (section))
        return {};
    return section == "ARP" ? juce::String ("midi") : section.toLowerCase();
}

const juce::Identifier& nmf_set_key (const juce::String& section)
{
    return section == "IRIS1" ? ThePluginState::NMFSET_1 : ThePluginState::NMFSET_2;
}

const juce::Identifier stored_nmf_set_key ("NMFSET_$");

// A stored number; nothing for other types and for what is no finite float.
bool read_finite_float (const juce::var& stored, float& result)
{
    if (! (stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool()))
        return false;
    result = static_cast<float> (static_cast<double> (stored));
    return std::isfinite (result);
}

bool is_finite_or_no_number (const juce::var& stored)
{
    return ! stored.isDouble() || std::isfinite (static_cast<double> (stored));
}

} // namespace

//==============================================================================
FreezeUix::FreezeUix (TheUi* ui_, const juce::StringArray& dice_section_names)
    : TheUixBase (ui_), dice_sections (dice_section_names)
{
    dice_draw = [] { return juce::Random::getSystemRandom().nextFloat(); };
}

FreezeUix::~FreezeUix() { disconnect_all(); }

void FreezeUix::connect_user_actions()
{
    on_mouse_down ("random", [this] { load_random_preset(); });
    on_mouse_down ("dice", [this]
    {
        dice_held = true;
        dice_countdown = 0;
    });
    on_mouse_up ("dice", [this] { dice_held = false; });

    const std::pair<const char*, const char*> burgers[] = { { "osc1_burger", "OSC1" }, { "fx1_burger", "FX1" },
                                                            { "fil_burger", "FIL" } };
    for (const auto& [id, section] : burgers)
        on_mouse_down (id, [this, s = juce::String (section)] { show_section_menu (s); });

    const std::pair<const char*, const char*> tabs[] = { { "midi_btn", "ARP" }, { "osc1_btn", "OSC1" },
                                                         { "fx1_btn", "FX1" }, { "fil_btn", "FIL" } };
    for (const auto& [id, section] : tabs)
        on_right_mouse_down (id, [this, s = juce::String (section)] { show_section_menu (s); });
}

void FreezeUix::tick()
{
    static const juce::String dice ("dice");   // made once: a tick allocates nothing
    set_greyed_out (dice, false);
    if (! dice_held)
        return;
    if (--dice_countdown > 0)
        return;
    set_greyed_out (dice, true);
    randomize_parameters();
    dice_countdown = 5;
}

//==============================================================================
bool FreezeUix::is_section (const juce::String& section) { return is_section_name (section); }

juce::String FreezeUix::get_section_tree_type (const juce::String& section)
{
    if (section == "ARP")
        return "midi";
    return section.replace ("1", "$").replace ("2", "$");
}

juce::File FreezeUix::get_section_presets_folder (const juce::File& base, const juce::String& section)
{
    for (const char* family : { "IRIS", "OSC", "FX", "ARP", "FIL" })
    {
        if (! section.startsWith (family))
            continue;
        auto folder = base.getChildFile (family);
        if (! folder.isDirectory())
            folder.createDirectory();
        return folder;
    }
    return {};
}

bool FreezeUix::is_section_param (const juce::String& param_id, const juce::String& section) const
{
    const auto param = find_param (param_id);
    if (param == nullptr || param->get_spec().section != section)
        return false;
    return section != "IRIS2" || ! param_id.contains ("osc_");
}

BlockStripState* FreezeUix::find_strip_state (const juce::String& strip_name) const
{
    if (model == nullptr || strip_name.isEmpty())
        return nullptr;
    for (auto* strip : model->get_strip_states())
        if (strip != nullptr && strip->get_strip_type() == strip_name)
            return strip;
    return nullptr;
}

//==============================================================================
void FreezeUix::show_section_menu (const juce::String& section)
{
    if (! is_section (section))
        return;
    const auto user_folder = get_section_presets_folder (get_user_section_presets_folder(), section);
    const auto shared_folder = get_section_presets_folder (get_shared_section_presets_folder(), section);
    const auto base_name = section.removeCharacters ("12");
    const juce::WeakReference<Receiver> weak (this);
    const auto with_self = [weak] (std::function<void (FreezeUix&)> action)
    {
        return [weak, action]
        {
            if (auto* self = dynamic_cast<FreezeUix*> (weak.get()))
                action (*self);
        };
    };

    MenuBuilder menu;
    menu.add_item ("SAVE " + base_name + " AS PRESET ... ", true, false,
                   with_self ([section] (FreezeUix& self) { self.ask_and_save_section_preset (section); }));
    menu.add_separator();
    if (is_iris (section))
    {
        const int osc = section.endsWith ("1") ? 1 : 2;
        menu.add_item ("RESET TRANSFORMERS", true, false,
                       with_self ([osc] (FreezeUix& self) { self.model->reset_cockpit (osc); }));
    }
    else if (section != "ARP")
    {
        menu.add_item ("REMOVE ALL MODULES", true, false,
                       with_self ([section] (FreezeUix& self) { self.remove_section_modules (section); }));
    }

    // Where both data roots are one folder, its presets are listed once.
    juce::Array<juce::File> folders { user_folder };
    if (! same_path (shared_folder.getFullPathName(), user_folder.getFullPathName()))
        folders.insert (0, shared_folder);
    for (const auto& folder : folders)
    {
        const auto files = find_files (folder, false, false);
        if (files.isEmpty())
            continue;
        menu.add_separator();
        for (const auto& file : files)
        {
            const auto name = file.getFileName();
            menu.add_item (menu_look_alike_text (name), true, false, with_self ([folder, section, name] (FreezeUix& self)
            {
                self.restore_section_preset (folder, section, name);
            }));
        }
    }

    menu.add_separator();
    menu.add_item ("REVEAL DIR", true, false,
                   with_self ([user_folder] (FreezeUix& self) { self.ui->services.get_shell().reveal (user_folder); }));
    show_menu (menu, nullptr, 1);
}

void FreezeUix::ask_and_save_section_preset (const juce::String& section)
{
    auto& prompt = ui->services.name_prompt != nullptr ? *ui->services.name_prompt : PresetNamePrompt::standard();
    const juce::WeakReference<Receiver> weak (this);
    prompt.ask_preset_name (section, "ENTER THE NAME OF THE PRESET:", propose_section_preset_name (section),
                            ui->getScreenBounds(), ui, [weak, section] (const juce::String& name)
    {
        if (auto* self = dynamic_cast<FreezeUix*> (weak.get()))
            self->save_section_preset (section, upper_case (name));
    });
}

juce::String FreezeUix::propose_section_preset_name (const juce::String& section) const
{
    const auto name = make_legal_file_name (upper_case (model->get_state()->get_patch_name()), "PRESET");
    const auto folder = get_section_presets_folder (get_user_section_presets_folder(), section);
    if (folder == juce::File() || ! path_exists (child_of (folder, name)))
        return name;
    return folder.getNonexistentChildFile (name, {}, true).getFileName();
}

bool FreezeUix::save_section_preset (const juce::String& section, const juce::String& name)
{
    const auto folder = get_section_presets_folder (get_user_section_presets_folder(), section);
    const auto legal_name = make_legal_file_name (upper_case (name), {});
    const bool saved = is_section (section) && folder != juce::File() && legal_name.isNotEmpty()
                    && save_tree_file (make_section_tree (section), child_of (folder, legal_name));
    if (saved)
        return true;
    uix_log_error ("Could not save the current state");
    if (auto* message = model->get_user_message())
        message->show_error ("Could not save the section preset " + make_loggable (legal_name.isEmpty() ? name : legal_name));
    return false;
}

juce::ValueTree FreezeUix::make_section_tree (const juce::String& section) const
{
    const auto state = model->get_state()->copy_root();
    const auto parts = state.getChildWithName (PARTS);
    juce::ValueTree tree (get_section_tree_type (section));

    for (const auto& node : state)
    {
        if (! node.hasType (PARAM))
            continue;
        const auto param_id = node[id].toString();
        if (! is_section_param (param_id, section))
            continue;
        juce::ValueTree stored (PARAM);
        stored.setProperty (id, to_stored_form (param_id, section), nullptr);
        stored.setProperty (value, node[value], nullptr);
        tree.appendChild (stored, nullptr);
    }

    if (is_iris (section))
    {
        juce::ValueTree stored (ThePluginState::SARN_SPECIFIC_STATE);
        stored.setProperty (stored_nmf_set_key,
                            parts.getChildWithName (ThePluginState::SARN_SPECIFIC_STATE)[nmf_set_key (section)], nullptr);
        tree.appendChild (stored, nullptr);
    }

    const auto strip_name = strip_name_of (section);
    if (strip_name.isNotEmpty())
    {
        juce::ValueTree stored (get_section_tree_type (section).toLowerCase());
        const auto strip = parts.getChildWithName (strip_name);
        for (int i = 0; i < strip.getNumProperties(); ++i)
        {
            const auto property = strip.getPropertyName (i);
            stored.setProperty (to_stored_form (property.toString(), section), strip[property], nullptr);
        }
        for (const auto& module : strip)
            stored.appendChild (module.createCopy(), nullptr);
        tree.appendChild (stored, nullptr);
    }
    return tree;
}

//==============================================================================
bool FreezeUix::restore_section_preset (const juce::File& folder, const juce::String& section, const juce::String& name)
{
    if (! is_section (section))
        return false;
    const auto legal_name = make_legal_file_name (name, {});
    const auto file = (folder == juce::File() || legal_name.isEmpty()) ? juce::File() : child_of (folder, legal_name);
    if (file == juce::File() || ! file.existsAsFile())
    {
        uix_log_error (to_string ("Cant read section as the file", make_loggable (file.getFullPathName(), 1000),
                                  "does not exist"));
        return false;
    }
    bool ok = false;
    juce::String error;
    const auto loaded = load_tree_file (file, get_section_tree_type (section), ok, error);
    if (! ok)
    {
        uix_log_error (to_string ("Cant read section as reading value tree failed.", make_loggable (error, 1000)));
        return false;
    }

    auto state = model->get_state()->copy_root();
    auto parts = state.getChildWithName (PARTS);

    // Only this section's own parameters, as finite values in their ranges;
    // the first node of an id counts.
    std::map<juce::String, float> recalled;
    for (const auto& node : loaded)
    {
        if (! node.hasType (PARAM))
            continue;
        const auto param_id = to_running_form (node[id].toString(), section);
        float stored = 0.0f;
        if (recalled.count (param_id) > 0 || ! is_section_param (param_id, section) || ! read_finite_float (node[value], stored))
            continue;
        const auto& spec = find_param (param_id)->get_spec();
        recalled[param_id] = juce::jlimit (spec.min, spec.max, stored);
    }
    for (auto node : state)
    {
        if (! node.hasType (PARAM))
            continue;
        const auto it = recalled.find (node[id].toString());
        if (it != recalled.end())
            node.setProperty (value, static_cast<double> (it->second), nullptr);
    }

    if (is_iris (section))
    {
        const auto stored = loaded.getChildWithName (ThePluginState::SARN_SPECIFIC_STATE);
        auto meta = parts.getChildWithName (ThePluginState::SARN_SPECIFIC_STATE);
        if (stored.hasProperty (stored_nmf_set_key) && meta.isValid())
            meta.setProperty (nmf_set_key (section), stored[stored_nmf_set_key], nullptr);
    }

    const auto strip_name = strip_name_of (section);
    const auto stored_strip = loaded.getChildWithName (get_section_tree_type (section).toLowerCase());
    auto strip = parts.getChildWithName (strip_name);
    if (strip_name.isNotEmpty() && stored_strip.isValid() && strip.isValid())
    {
        drop_routes_to_replaced_modules (parts, strip_name, stored_strip);
        for (int i = 0; i < stored_strip.getNumProperties(); ++i)
        {
            const auto stored_name = stored_strip.getPropertyName (i);
            const juce::Identifier property (to_running_form (stored_name.toString(), section));
            const auto& stored_value = stored_strip[stored_name];
            if (property != object_id && strip.hasProperty (property) && is_finite_or_no_number (stored_value))
                strip.setProperty (property, stored_value, nullptr);
        }
        strip.removeAllChildren (nullptr);
        for (const auto& module : stored_strip)
            strip.appendChild (module.createCopy(), nullptr);
    }

    model->_on_before_state_change.emit();
    model->get_state()->set_plugin_state (state, "Restored section " + section + " with " + legal_name, {}, true);
    model->_on_after_state_change.emit();
    return true;
}

void FreezeUix::drop_routes_to_replaced_modules (juce::ValueTree& parts, const juce::String& strip_name,
                                                 const juce::ValueTree& new_strip) const
{
    auto* running = find_strip_state (strip_name);
    auto routes = parts.getChildWithName (MODS);
    if (running == nullptr || running->get_reference_chain() == nullptr || ! routes.isValid())
        return;

    std::set<juce::String> kept;
    for (const auto& module : new_strip)
        kept.insert (BlockKey::from_tree (module).instance_id);
    std::set<juce::String> gone_params;
    for (const auto& module : running->get_tree())
    {
        if (kept.count (BlockKey::from_tree (module).instance_id) > 0)
            continue;
        if (const auto block = running->get_reference_chain()->block_for_module (module))
            for (const auto& param_id : block->get_param_ids())
                gone_params.insert (param_id);
    }
    for (int i = routes.getNumChildren(); --i >= 0;)
        if (gone_params.count (routes.getChild (i)[mod_dest_uuid].toString()) > 0)
            routes.removeChild (i, nullptr);
}

void FreezeUix::remove_section_modules (const juce::String& section)
{
    if (section != "OSC1" && section != "FX1" && section != "ARP" && section != "FIL")
        return;
    auto* strip = find_strip_state (strip_name_of (section));
    if (strip == nullptr)
        return;
    begin_undo_transaction ("Reset section " + section);
    strip->remove_all_modules();
    end_undo_transaction();
}

//==============================================================================
void FreezeUix::load_random_preset()
{
    const auto browser = model->browser;
    const auto list = browser != nullptr ? browser->get_list() : juce::Array<PresetInfo>();
    if (list.isEmpty())
    {
        uix_log_error ("Cant pick random preset - as there is no preset in the selection list!");
        return;
    }
    const auto& picked = list.getReference (juce::Random::getSystemRandom().nextInt (list.size()));
    if (picked.is_empty())
    {
        uix_log_error ("Cant pick random preset - the selected preset_info is invalid");
        return;
    }
    const auto file = picked.info->file;
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        uix_log_error ("Cant pick random preset - the selected preset file does not exist");
        return;
    }
    log ("Load random preset " + make_loggable (file.getFileName()));
    load_preset (file.getFullPathName());
}

void FreezeUix::randomize_parameters()
{
    begin_undo_transaction ("Randomize preset parameters");
    const bool osc1_was_on = is_param_on ("osc1_active");
    const auto registry = model->get_param_registry();
    for (const auto& param_id : registry != nullptr ? registry->get_host_param_ids() : juce::StringArray())
    {
        const auto param = registry->get_param (param_id);
        if (param == nullptr || ! dice_sections.contains (param->get_spec().section))
            continue;
        const float r = juce::jmin (dice_draw(), 0.9999999f);
        if (r >= 0.1f)
            continue;
        const bool level = param_id.startsWith ("osc") && (param_id.endsWith ("_gain") || param_id.endsWith ("_pan"));
        param->randomize (level ? 0.1f : 0.3f);
    }
    if (osc1_was_on && ! is_param_on ("osc1_active"))
        set_param_value01 ("osc1_active", 1.0f);
    end_undo_transaction();
}

} // namespace vlmk
