/*
 * Looks after the controls around the synth's main panels: preset notes, tooltips, panic, the drag
 * handle for the last recording and the name suggestion menu. Most of the care goes into the
 * notes, which live in a text field and are copied to the plugin state on focus loss, after a
 * pause in typing, before a save and on destruction. tick drives whatever has no signal of its
 * own, namely the pause check, the tooltip button, the MPE display's margins and the look of the
 * drag handle.
 */
#include "ui/panels/other_uix.h"

#include "core/logging.h"
#include "core/product.h"
#include "core/printable_text.h"
#include "core/to_string.h"
#include "core/user_folders.h"
#include "model/the_model.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_provider.h"
#include "params/settings_store.h"
#include "presets/preset_meta.h"
#include "ui/framework/layoutable.h"
#include "ui/panels/name_suggester.h"
#include "ui/the_ui.h"
#include "ui/widgets/mpe_view.h"
#include "ui/widgets/tabbed_layout.h"
#include "ui/widgets/text_toggle_button.h"
#include "ui/widgets/text_widgets.h"

namespace vlmk {

OtherUix::~OtherUix()
{
    // Nothing of this half-gone editor hears the store below.
    disconnect_all();
    // The editor closes: the field goes after this controller and runs no
    // focus loss then.
    store_changed_notes();
}

void OtherUix::connect_model_signals()
{
    bind_greyed_out_to_param ("mono_mode", "legato_layout");
    bind_greyed_out_to_param ("porta_mode", "porta_layout");
    bind_greyed_out_to_param ("porta_mode", "leg_time");
    if (model != nullptr && model->plugin_state != nullptr)
        model->plugin_state->_on_preset_info_changed.connect (this, [this] { update_notes_view(); });
    // Before the host's copy or a preset file is written; the model wrote
    // the file's quick-read copy of the notes already. A host may ask from a
    // thread of its own, where the field cannot be read: the store a second
    // after the last key covers that.
    if (model != nullptr && model->get_state() != nullptr)
        model->get_state()->_on_before_save.connect (this, [this]
        {
            // The thread test has to stay first, since && then keeps the field from being read on
            // a host thread. The metadata is written again only if the notes really changed,
            // because the copy made before this signal holds the old text.
            if (juce::MessageManager::existsAndIsCurrentThread() && store_changed_notes())
                model->write_preset_metadata();
        });
}

void OtherUix::connect_component_signals()
{
    auto* notes = get_text_edit ("preset_notes");
    if (notes == nullptr)
        return;
    notes_field = notes;
    // Limits typing to the length the plugin state allows for the notes.
    notes->setInputRestrictions (ThePluginState::max_preset_info_length);
    // Stores without comparing, unlike store_changed_notes, and also ends a pending pause check
    // through store_notes_of.
    notes->_on_edit_finished.connect (this, [this] (juce::String)
    {
        log_static ("preset notes text editor lost focus");
        store_notes();
    });
    notes->_on_text_changed.connect (this, [this] (juce::String)
    {
        // Typing, not a preset's notes shown.
        if (notes_field != nullptr && notes_field->has_focus)
        {
            notes_typed = true;
            // Every change restarts the wait, so steady typing stores nothing until it pauses.
            notes_typed_ms = juce::Time::getMillisecondCounterHiRes();
        }
    });
}

void OtherUix::update_view()
{
    set_label_text ("version", product_version);
    bind_user_message_widget ("user_message");
    // The tooltips and the messages share the status row, one at a time.
    if (auto* tips = get<ToolTipWidget> ("tooltips"))
        tips->give_way_to (get<UserMessageWidget> ("user_message"));
    // The model's signal reports later changes only, so the notes already present are shown here.
    update_notes_view();
}

void OtherUix::update_notes_view()
{
    if (model == nullptr || model->plugin_state == nullptr)
        return;
    if (auto* notes = get_text_edit ("preset_notes"))
        notes->set_text (model->plugin_state->get_preset_info());
}

void OtherUix::store_notes()
{
    if (auto* notes = get_text_edit ("preset_notes"))
        store_notes_of (*notes);
}

void OtherUix::store_notes_of (TextEdit& notes)
{
    // Cleared before the model check, so that a pending store from tick is dropped even when there
    // is nowhere to store.
    notes_typed = false;
    if (model == nullptr || model->plugin_state == nullptr)
        return;
    const auto text = notes.getText();
    log_static (to_string ("set preset notes", make_loggable (text)));
    model->plugin_state->set_preset_info (text);
}

// Copies the field to the plugin state only if the two differ, and returns true only then; the
// save handler relies on this answer. Typing a letter and deleting it again leaves equal texts and
// returns false.
bool OtherUix::store_changed_notes()
{
    if (notes_field == nullptr || model == nullptr || model->plugin_state == nullptr
        || notes_field->getText() == model->plugin_state->get_preset_info())
        return false;
    store_notes_of (*notes_field);
    return true;
}

void OtherUix::connect_user_actions()
{
    if (auto* tips = get_text_toggle_button ("tooltips_on"))
        tips->on_new_state.connect (this, [this] (bool on)
        {
            // The signal also reports hovers and the tick's re-sync: only a
            // state that differs from the stored one is a toggle.
            if (on != ui->get_settings().getBoolValue (settings_key::SHOW_TOOLTIPS, true))
                toggle_tooltips (on);
        });
    on_mouse_down ("vlmk_logo", [this] { open_maker_site(); });
    on_mouse_down ("panic", [this] { panic(); });
    if (auto* handle = get_layoutable ("wave_drag"))
        handle->observer._on_left_mouse_down.connect (this, [this] { drag_wave(); });
    on_right_mouse_down ("wave_drag", [this] { show_wave_menu(); });
}

void OtherUix::tick()
{
    if (notes_typed && juce::Time::getMillisecondCounterHiRes() - notes_typed_ms >= notes_store_delay_ms)
    {
        // Reset here because store_changed_notes leaves the flag alone when the texts are equal;
        // the comparison would otherwise run again on every tick.
        notes_typed = false;
        store_changed_notes();
    }
    // Counting down from 10 to below zero takes 11 ticks, so the slower checks run on every
    // eleventh. toggle_tooltips sets -1 to have them run on the very next tick.
    if (--refresh_countdown < 0)
    {
        // The stored setting decides, so the button also follows a change made elsewhere.
        if (auto* tips = get_text_toggle_button ("tooltips_on"))
            tips->setToggleState (ui->get_settings().getBoolValue (settings_key::SHOW_TOOLTIPS, true), juce::dontSendNotification);
        refresh_countdown = 10;
        update_mpe_margins();
    }
    static const juce::String send_lo ("fx1_send_lo");   // made once: a tick allocates nothing
    // The send is greyed out while no effect in the chain is active.
    if (model != nullptr && model->get_fx_chain() != nullptr)
        set_greyed_out (send_lo, model->get_fx_chain()->active_count() == 0);
    update_wave_look();
}

// Gives the MPE display its full width for a KEYTRACK source and side margins for other sources.
// It is polled from tick, so a change of modulation tab shows within 11 ticks.
void OtherUix::update_mpe_margins()
{
    auto* tabs = dynamic_cast<TabbedLayout*> (find_component ("mod_tab"));
    if (tabs == nullptr || tabs->getCurrentTabName() == "NOSRC" || model == nullptr)
        return;
    const auto provider = model->get_mod_src_provider();
    const auto name = tabs->getCurrentTabName();
    if (provider == nullptr || ! provider->has_mod_src (name))
        return;
    const auto source = provider->get_mod_src (name);
    auto* display = get_layoutable ("mpe_display");
    if (source == nullptr || display == nullptr)
        return;
    const bool keytrack = source->get_type_name() == "KEYTRACK";
    const float left = keytrack ? 0.0f : 0.04f;
    const float right = keytrack ? 0.0f : 0.15f;
    // Comparing floats exactly works here because L and R were set from these same constants.
    // Leaving early avoids a new layout on each check.
    if (display->L == left && display->R == right)
        return;
    display->L = left;
    display->R = right;
    // New margins take effect only when the parent lays out its children again.
    if (auto* parent = display->get_component()->getParentComponent())
        parent->resized();
}

void OtherUix::drag_wave()
{
    if (model == nullptr || ! model->recorder.can_drag())
        return;
    auto* handle = get_component ("wave_drag");
    if (handle == nullptr)
        return;
    const auto state = model->get_state();
    const auto patch_name = state != nullptr ? state->get_patch_name() : juce::String();
    // The file arrives through a callback, by which time the handle may have been deleted. The
    // SafePointer is then null and no drag is started.
    juce::Component::SafePointer<juce::Component> source (handle);
    model->recorder.drag_last_recording (model->recorder.get_last_recording(), patch_name,
                                         [this, source] (const juce::File& file)
    {
        if (source != nullptr)
            ui->services.get_shell().drag_file_out (file, source.getComponent());
    });
}

void OtherUix::update_wave_look()
{
    const bool available = model != nullptr && model->recorder.can_drag();
    // Runs on every tick, so the properties are written only when availability changes or the
    // stale flag asks for it.
    if (available == recording_shown && ! wave_look_stale)
        return;
    const juce::String colour = available ? "acc_2" : "shade4";
    set_layout_property ("wave_drag", "off_clr", colour);
    set_layout_property ("wave_drag", "on_clr", colour);
    recording_shown = available;
    set_tooltip ("wave_drag", available ? "Drag from here to get the last played note(s) as wav file"
                                        : "After you played a note you can drag from here a wav file of the last played note(s)");
    wave_look_stale = false;
}

void OtherUix::toggle_tooltips (bool on)
{
    log_static (to_string ("toggle tooltips", concat ("tooltips_on", "=", on ? "true" : "false")));
    // Stored first, because the refresh forced below reads the setting back into the button.
    write_setting (ui->get_settings(), settings_key::SHOW_TOOLTIPS, on);
    refresh_countdown = -1;
}

void OtherUix::open_maker_site()
{
    log_static ("vlmk-logo clicked");
    const juce::String site (maker_site);
    if (site.isNotEmpty())
        ui->services.get_shell().open_link (juce::URL (site));
}

void OtherUix::show_wave_menu()
{
    MenuBuilder menu;
    menu.add_item ("REVEAL RENDERS DIR", true, false, [this] { ui->services.get_shell().reveal (get_rendered_wavs_folder()); });
    show_menu (menu, nullptr, 1);
}

void OtherUix::panic()
{
    log_static ("PANIC btn clicked");
    if (model == nullptr)
        return;
    // Resets at once and twice more, 100 and 200 ms after the click, which also catches sound that
    // starts again just after the first reset.
    model->reset_audio();
    if (auto* notes = dynamic_cast<MPEWidget*> (get_component ("mpe_display")))
        notes->clear_notes();
    for (const int delay_ms : { 100, 200 })
        later.call_after (delay_ms, [this] { model->reset_audio(); });
}

// Trains a new suggester for each menu and lists 15 names. Nothing filters out repeats, so a name
// can appear twice. The suggester ends with this function, and the items hold copies of their name
// and callback.
void make_name_suggestion_menu (MenuBuilder& menu, std::function<void (const juce::String&)> on_chosen, juce::Random& random)
{
    NameSuggester names (random);
    names.train (prepare_training_titles (get_training_titles()));
    for (int i = 0; i < 15; ++i)
    {
        // With smoothing 0 only characters that followed the same three in a title are drawn.
        // suggest allows 30 characters, and this cuts at a blank to reach 25, so one longer word
        // stays whole.
        const auto name = cut_at_word_boundary (names.suggest (0.0f), 25);
        menu.add_item (name, true, false, [on_chosen, name] { if (on_chosen) on_chosen (name); });
    }
    menu.add_separator();
    // Closes the menu without calling on_chosen, so the current name stays.
    menu.add_item ("NO, THX, I KEEP THE NAME", true, false, [] {});
}

} // namespace vlmk
