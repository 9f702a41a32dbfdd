#include "ui/panels/patch_bar_uix.h"

#include "core/user_message.h"
#include "model/the_model.h"
#include "presets/preset_pack.h"
#include "presets/preset_roots.h"
#include "state/the_state.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/ui_kit.h"
#include "ui/the_ui.h"
#include "ui/widgets/action_buttons.h"

namespace vlmk {

SaveUix::~SaveUix() { disconnect_all(); }

void SaveUix::tick()
{
    auto* button = get<TextActionButton> ("save_patch");
    if (button == nullptr)
        return;
    const bool dirty = model->get_state()->is_dirty();
    const juce::String wanted = dirty ? "save_alert" : "shade5";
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
}

void SaveUix::connect_user_actions()
{
    on_mouse_down ("save_patch", [this] { save_preset(); });
    on_label_text_edited ("patch_name", [this] (const juce::String& text) { model->get_state()->set_patch_name (text, true); });
    on_mouse_down ("patch_burger", [this] { show_patch_menu(); });
    on_mouse_down ("presets_burger", [this] { show_presets_menu(); });
    if (auto* init = get_layoutable ("init"))
        init->observer._on_left_mouse_down.connect (this, [this] { load_init(); });
    on_mouse_down ("patch_prev", [this] { load_previous_preset(); });
    on_mouse_down ("patch_next", [this] { load_next_preset(); });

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
    drop->on_files_dropped = [this] (const juce::StringArray& files)
    {
        if (first_is_preset_file (files))
            model->load_preset_file (juce::File (files[0]), true, {}, {});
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
    juce::MessageManager::callAsync ([weak = juce::WeakReference<Receiver> (this), state = model->get_state()]
    {
        if (weak.get() != nullptr)
            state->set_dirty (false);
    });
}

void SaveUix::install_pack_file (const juce::File& file)
{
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

} // namespace vlmk
