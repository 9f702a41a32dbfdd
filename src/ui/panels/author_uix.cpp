/*
 * Moves the author name between the label, the preset state and the settings file. Typed and
 * chosen names go into the state, and the state's change signal brings the label up to date. The
 * model, its state and the settings file may each be absent, and a handler that lacks what it
 * needs does nothing.
 */
#include "ui/panels/author_uix.h"

#include "core/printable_text.h"
#include "model/the_model.h"
#include "params/settings_store.h"
#include "presets/preset_meta.h"
#include "state/instance_values.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/menu_text.h"

namespace vlmk {

AuthorUix::~AuthorUix() { disconnect_all(); }

void AuthorUix::connect_model_signals()
{
    if (model != nullptr && model->plugin_state != nullptr)
        model->plugin_state->_on_author_name_changed.connect (this, [this] { update_author_label(); });
}

void AuthorUix::connect_user_actions()
{
    on_label_text_edited ("author", [this] (const juce::String& name) { on_author_entered (name); });
    on_right_mouse_down ("author", [this] { show_author_menu(); });
}

void AuthorUix::update_view() { update_author_label(); }

void AuthorUix::update_author_label()
{
    if (model != nullptr && model->plugin_state != nullptr)
        set_label_text ("author", model->plugin_state->get_author_name());
}

void AuthorUix::on_author_entered (const juce::String& name)
{
    if (model == nullptr || model->plugin_state == nullptr)
        return;
    // The label is not touched here; that is left to update_author_label() on the state's signal.
    model->plugin_state->set_author_name (name, true);
    // A file that cannot be written keeps its old name; nothing to tell.
    if (model->author_file != nullptr)
        store_author_name_setting (*model->author_file, name);
    log ("Changed author name to " + make_loggable (name));
}

void AuthorUix::show_author_menu()
{
    if (model == nullptr || model->author_file == nullptr)
        return;
    auto* label = get_text_label ("author");
    if (label == nullptr)
        return;
    // Read from the file at each press, so the menu offers the name stored last.
    const auto remembered = read_author_name_setting (*model->author_file);
    MenuBuilder menu;
    // Only the visible text goes through menu_look_alike_text(); the action keeps the name exactly
    // as it was read. If the label shows that name already, the menu is shown without this item.
    if (remembered != label->text)
        menu.add_item ("CHANGE TO: " + menu_look_alike_text (remembered), true, false,
                       [this, remembered] { on_author_chosen (remembered); });
    show_menu (menu, label, 1);
}

void AuthorUix::on_author_chosen (const juce::String& name)
{
    if (model == nullptr || model->plugin_state == nullptr)
        return;
    model->plugin_state->set_author_name (name, true);
    log ("Changed author name via menu to " + make_loggable (name));
}

} // namespace vlmk
