/*
 * Wires the patch bar's widgets to the model: signals from the state refresh the name label and
 * the current file, while clicks and dropped files lead to loading, saving and installing. The
 * unsaved-changes look is polled in the tick instead, from the state's dirty flag. The chooser
 * menu collects the presets folder by folder and hands the picked file to a callback given by its
 * caller. Its items and the posted message after INIT run later, so they first test a weak
 * reference to the controller.
 */
#include "ui/panels/patch_bar_uix.h"

#include "core/text_case.h"
#include "core/user_folders.h"
#include "core/user_message.h"
#include "model/the_model.h"
#include "platform/system_info.h"
#include "presets/preset_browser.h"
#include "presets/preset_pack.h"
#include "presets/preset_roots.h"
#include "state/the_state.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/menu_text.h"
#include "ui/framework/ui_kit.h"
#include "ui/the_ui.h"
#include "ui/widgets/action_buttons.h"

namespace vlmk {

// The connected lambdas capture this, so they are cut off before the object goes.
SaveUix::~SaveUix() { disconnect_all(); }

void SaveUix::tick()
{
    static const juce::String id ("save_patch");   // ids made once: a tick allocates nothing
    auto* button = get<TextActionButton> (id);
    if (button == nullptr)
        return;
    const bool dirty = model->get_state()->is_dirty();
    const char* const wanted = dirty ? "save_alert" : "shade5";
    // The colour name doubles as the memory of what is shown, so border and repaint follow only a
    // change: save_alert with a border of 2 when dirty, shade5 with 1 when not.
    if (button->text_clr.name == wanted)
        return;
    button->text_clr.name = wanted;
    button->border_strength = dirty ? 2.0f : 1.0f;
    button->repaint();
}

void SaveUix::connect_model_signals()
{
    const auto state = model->get_state();
    state->_on_patch_name_change.connect (this, [this]
    {
        if (auto* label = get_text_label ("patch_name"))
            label->set_text (model->get_state()->get_patch_name());
    });
    state->_on_patch_filename_change.connect (this, [this] { model->get_state()->current_preset_file = model->get_patch_file(); });
    // Copied once at connection as well, since the signal reports only later changes; the chooser
    // menu ticks its current preset by this value.
    state->current_preset_file = model->get_patch_file();
}

void SaveUix::connect_user_actions()
{
    on_mouse_down ("save_patch", [this] { save_preset(); });
    on_label_text_edited ("patch_name", [this] (const juce::String& text) { set_patch_name (text); });
    on_mouse_down ("patch_burger", [this] { show_patch_menu(); });
    on_mouse_down ("presets_burger", [this]
    {
        show_presets_menu ([this] (const juce::File& file)
        {
            load_preset_file (file.getFullPathName(), {});
            if (model->browser != nullptr)
                model->browser->reveal_file (file, true, true);
        });
    });
    if (auto* init = get_layoutable ("init"))
        init->observer._on_left_mouse_down.connect (this, [this] { load_init(); });
    on_mouse_down ("patch_prev", [this] { load_previous_preset(); });
    on_mouse_down ("patch_next", [this] { load_preset (get_next_preset()); });

    auto* drop = get<FileDropLayout<V_Layout>> ("main_rows");
    if (drop == nullptr)
        return;
    drop->is_interested_in_files = [] (const juce::StringArray& files)
    { return first_is_preset_file (files) || first_is_pack_file (files); };
    drop->hover_text_for_files = [] (const juce::StringArray& files) -> juce::String
    {
        if (first_is_preset_file (files))
            return "DROP TO LOAD PRESET";
        return first_is_pack_file (files) ? "DROP TO INSTALL PACK" : "INVALID FILE";
    };
    // Only files[0] is used; further files in the same drop are ignored, and a first file of
    // neither kind does nothing.
    drop->on_files_dropped = [this] (const juce::StringArray& files)
    {
        if (first_is_preset_file (files))
            load_preset_file (files[0], {});
        if (first_is_pack_file (files))
            install_pack_file (juce::File (files[0]));
    };
}

void SaveUix::update_view()
{
    auto* label = get_text_label ("patch_name");
    if (label == nullptr)
        return;
    label->set_text (model->get_state()->get_patch_name());
    label->allowed_chars = allowed_name_chars;
    label->max_len = static_cast<float> (max_name_length);
}

void SaveUix::load_init()
{
    if (! model->load_init_patch ({}))
        return;
    // Clearing the flag in a later message also covers whatever marks the state dirty between the
    // load and that message.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<Receiver> (this), state = model->get_state()]
    {
        if (weak.get() != nullptr)
            state->set_dirty (false);
    });
}

void SaveUix::install_pack_file (const juce::File& file)
{
    // An empty error text means success.
    const auto error = install_pack (file);
    if (error.isEmpty())
    {
        const juce::String text ("Installed pack - access via main patch menu.");
        log (text);
        model->get_user_message()->show_info (text);
        return;
    }
    log_error (error);
    model->get_user_message()->show_error (error);
}

void SaveUix::show_presets_menu (std::function<void (const juce::File&)> chosen)
{
    const auto current = model->get_state()->current_preset_file;
    const auto roots = list_preset_root_dirs (true);
    const auto packs = get_packs_folder();
    const auto user = get_user_presets_folder();
    const auto factory = get_factory_folder();
    // The callback must outlive this method, and every item shares this one copy of it.
    auto shared_chosen = std::make_shared<std::function<void (const juce::File&)>> (std::move (chosen));

    MenuBuilder menu;
    juce::String header;
    // Writes the group's header only when it differs from the last one, so folders of a group that
    // follow each other share it. The label LEADS in group USER becomes USER/LEADS.
    const auto enter_group = [&] (const juce::String& group, juce::String& label)
    {
        if (header != group)
        {
            menu.add_section_header (menu_look_alike_text (group));
            header = group;
        }
        label = group + "/" + label;
    };
    for (const auto& folder : list_preset_folders())
    {
        auto label = strip_order_prefix (upper_case (folder.getFileName()));
        const auto files = list_preset_files (folder, ! roots.contains (folder));
        // Tested before any header is added, so a folder without presets leaves no trace in the
        // menu.
        if (files.isEmpty())
            continue;
        // The parent must lie below the packs folder: packs/A/B gets group A and label A/B, while
        // packs/A itself stays ungrouped.
        if (folder.getParentDirectory().isAChildOf (packs))
            enter_group (upper_case (folder.getParentDirectory().getFileName()), label);
        if (folder.isAChildOf (user))
            enter_group ("USER", label);
        if (folder.isAChildOf (factory))
            enter_group ("FACTORY", label);
        menu.add_section_header (menu_look_alike_text (label));
        // An ungrouped label counts as the current header too: after a folder labelled USER,
        // folders of the group USER get no second USER header.
        if (! label.containsChar ('/'))
            header = label;
        for (const auto& file : files)
            menu.add_item (menu_look_alike_text (upper_case (file.getFileNameWithoutExtension())), true,
                           same_path (file.getFullPathName(), current.getFullPathName()),
                           [weak = juce::WeakReference<Receiver> (this), shared_chosen, file]
            {
                if (weak.get() != nullptr && *shared_chosen)
                    (*shared_chosen) (file);
            });
    }
    show_menu_at (menu, "presets_burger", 2);
}

} // namespace vlmk
