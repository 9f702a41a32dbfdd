/*
 * Gives the panel controllers their common tools: widget lookup, parameter access, labels, menus,
 * undo steps and the preset load and save flows. Widgets are found by id through get_kit, so a
 * controller that overrides it works on another kit with the same code. UixSet owns the
 * controllers, connects them before their first update_view and passes ticks and rebuilds on in
 * the order they were added. Menus and file choosers answer later, so their callbacks hold a weak
 * reference to the controller and do nothing once it is gone.
 */
#include "ui/panels/uix_base.h"

#include <cmath>

#include "core/file_utils.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "core/product.h"
#include "core/to_string.h"
#include "core/user_folders.h"
#include "model/the_model.h"
#include "modulation/mod_strip_state.h"
#include "params/param_registry.h"
#include "params/playhead.h"
#include "params/plugin_param.h"
#include "params/settings_store.h"
#include "presets/preset_browser.h"
#include "presets/preset_roots.h"
#include "state/the_state.h"
#include "state/undo.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/layoutable.h"
#include "ui/framework/ui_kit.h"
#include "ui/panels/file_exists_dialog.h"
#include "ui/panels/main_tab_uix.h"
#include "ui/panels/mod_sys_uix.h"
#include "ui/panels/preset_name_editor.h"
#include "ui/panels/save_preset_dialog.h"
#include "ui/the_ui.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/rate_labels.h"
#include "ui/widgets/strip_widget.h"
#include "ui/widgets/tabbed_layout.h"
#include "ui/widgets/text_toggle_button.h"
#include "ui/widgets/text_widgets.h"

namespace vlmk {

// The model is fetched once and stays null without a ui.
TheUixBase::TheUixBase (TheUi* ui_) : ui (ui_), model (ui_ != nullptr ? ui_->get_the_model() : nullptr) {}

// A derived class whose handlers use its own members has to disconnect in its own destructor,
// since those members are gone by the time this one runs.
TheUixBase::~TheUixBase() { disconnect_all(); }

// The default is the editor's main kit. Dialog controllers override this to point the lookups
// below at their own widgets.
UiKit& TheUixBase::get_kit() { return *ui->main_kit; }

//==============================================================================
juce::Component* TheUixBase::find_component (const juce::String& id) { return get_kit().find (id); }

// The lookup for widgets that must exist: it logs a miss, whereas find_component stays silent for
// optional ones. Both return null then.
juce::Component* TheUixBase::get_component (const juce::String& id)
{
    auto* component = find_component (id);
    if (component == nullptr)
        uix_log_error ("UixSet failed");
    return component;
}

LabeledSlider* TheUixBase::get_labeled_slider (const juce::String& id) { return get<LabeledSlider> (id); }
TextLabel* TheUixBase::get_text_label (const juce::String& id) { return get<TextLabel> (id); }
TextToggleButton* TheUixBase::get_text_toggle_button (const juce::String& id) { return get<TextToggleButton> (id); }
TextEdit* TheUixBase::get_text_edit (const juce::String& id) { return get<TextEdit> (id); }
TabbedLayout* TheUixBase::get_tabbed_layout (const juce::String& id) { return get<TabbedLayout> (id); }
StripWidget* TheUixBase::get_strip_widget (const juce::String& id) { return get<StripWidget> (id); }

MainTabUix* TheUixBase::get_main_tab_uix()
{
    // owner_set is filled in by UixSet::add, so this cannot work in a constructor or for a
    // controller kept outside a set.
    if (owner_set == nullptr)
    {
        uix_log_error ("UixSet failed");
        return nullptr;
    }
    return owner_set->find_first<MainTabUix>();
}

//==============================================================================
void TheUixBase::log (const juce::String& text) const { ui->log (text); }
void TheUixBase::log_error (const juce::String& text) const { ui->log_error (text); }
void TheUixBase::log_and_show_message (const juce::String& text) const { ui->show_info (text); }
void TheUixBase::log_and_show_error (const juce::String& text) const { ui->show_error (text); }
void TheUixBase::uix_log_error (const juce::String& text) { log_static_error (text); }

//==============================================================================
std::shared_ptr<PluginParam> TheUixBase::find_param (const juce::String& id) const
{
    if (model == nullptr)
        return {};
    const auto registry = model->get_param_registry();
    return registry != nullptr ? registry->get_param (id) : nullptr;
}

void TheUixBase::set_param_value01 (const juce::String& id, float value01)
{
    // The clamp below would let NaN through, because every comparison with it is false. Infinities
    // are dropped here too, not clamped; a finite 1.2 becomes 1.
    if (! std::isfinite (value01))
        return;
    if (const auto param = find_param (id))
        param->set_value01 (juce::jlimit (0.0f, 1.0f, value01));
}

void TheUixBase::set_param_value (const juce::String& id, double plain)
{
    // Plain values are not clamped here, unlike the 0 to 1 form above; only NaN and infinities are
    // stopped.
    if (! std::isfinite (plain))
        return;
    if (const auto param = find_param (id))
        param->set_value (static_cast<float> (plain));
}

double TheUixBase::get_param_value (const juce::String& id) const
{
    const auto param = find_param (id);
    // An unknown id reads as 0.0, which a caller cannot tell from a parameter that stands at 0.
    return param != nullptr ? static_cast<double> (param->get_value()) : 0.0;
}

bool TheUixBase::is_param_on (const juce::String& id) const
{
    const auto param = find_param (id);
    // On means strictly above the middle of the normalised range: exactly 0.5 is off, and so is an
    // unknown parameter.
    return param != nullptr && param->get_value01() > 0.5f;
}

void TheUixBase::on_param_changed (const juce::String& id, std::function<void (float)> callback)
{
    // Delivery on the message thread lets callbacks touch widgets whatever thread changed the
    // value. The connection belongs to this controller and ends with it. An unknown id connects
    // nothing.
    if (const auto param = find_param (id))
        param->get_float_value()._on_value01_changed.connect_on_message_thread (this, std::move (callback));
}

//==============================================================================
void TheUixBase::set_greyed_out (const juce::String& widget_id, bool grey)
{
    if (auto* widget = get_layoutable (widget_id))
        widget->set_gray_out (grey);
}

void TheUixBase::update_greyed_out_from_param (const juce::String& param_id, const juce::String& widget_id)
{
    set_greyed_out (widget_id, is_param_off (param_id));
}

void TheUixBase::bind_greyed_out_to_param (const juce::String& param_id, const juce::String& widget_id)
{
    // Without the widget there is nothing to grey, so no connection is made.
    if (get_layoutable (widget_id) == nullptr)
        return;
    on_param_changed (param_id, [this, param_id, widget_id] (float) { update_greyed_out_from_param (param_id, widget_id); });
    // The signal reports changes only, so the state at the time of binding is applied by hand.
    update_greyed_out_from_param (param_id, widget_id);
}

//==============================================================================
void TheUixBase::set_label_text (const juce::String& label_id, const juce::String& text)
{
    if (auto* label = get_text_label (label_id))
        label->set_text (text);
}

void TheUixBase::set_label_colour (const juce::String& label_id, const juce::String& colour_name)
{
    if (auto* label = get_text_label (label_id))
    {
        // The colour is held by name: changing the name takes effect only after resolve, and on
        // screen only after the repaint.
        label->text_clr.name = colour_name;
        label->text_clr.resolve();
        label->repaint();
    }
}

void TheUixBase::set_toggle_button_colour (const juce::String& button_id, const juce::String& colour_name)
{
    auto* button = get_text_toggle_button (button_id);
    // An unchanged name returns early, so this can be called often without causing repaints.
    if (button == nullptr || button->off_clr.name == colour_name)
        return;
    button->off_clr.name = colour_name;
    button->off_clr.resolve();
    button->repaint();
}

void TheUixBase::set_visible (const juce::String& widget_id, bool visible)
{
    if (auto* component = get_component (widget_id))
        component->setVisible (visible);
}

void TheUixBase::set_layout_property (const juce::String& widget_id, const juce::String& key, const juce::String& text)
{
    auto* widget = get_layoutable (widget_id);
    if (widget == nullptr)
        return;
    // This points at the widget's own string, which is overwritten in place. The new text has to
    // be stored before params_updated, so that the widget reads it there; the layout and the
    // repaint follow from the updated parameters. An unknown key or an equal text changes nothing.
    auto* stored = widget->find_string_param (key);
    if (stored == nullptr || *stored == text)
        return;
    *stored = text;
    widget->params_updated();
    if (auto* component = widget->get_component())
    {
        component->resized();
        component->repaint();
    }
}

void TheUixBase::set_tooltip (const juce::String& widget_id, const juce::String& text)
{
    set_layout_property (widget_id, "tooltip", text);
}

void TheUixBase::refresh_tooltips()
{
    // Taken from the main kit and not from get_kit, so a controller that works on a dialog's kit
    // still reaches the editor's tooltips.
    if (auto* tips = dynamic_cast<ToolTipWidget*> (ui->main_kit->find ("tooltips")))
        tips->refresh_requested = true;
    else
        log_static_error ("uikit tooltips failed");
}

void TheUixBase::bind_user_message_widget (const juce::String& widget_id)
{
    auto* widget = get<UserMessageWidget> (widget_id);
    auto* message = ui->services.user_message;
    if (widget != nullptr && message != nullptr)
        widget->bind (*message);
}

//==============================================================================
void TheUixBase::set_slider_text (const juce::String& slider_id, const juce::String& text)
{
    if (auto* slider = get_labeled_slider (slider_id))
        slider->set_label_text (text);
    else
        log_static_error (to_string ("cant set slider text", concat ("slider_uid", "=", slider_id), concat ("new_text", "=", text)));
}

void TheUixBase::bind_slider_text (const juce::String& slider_id, const juce::String& prefix, const juce::String& suffix)
{
    if (auto* slider = get_labeled_slider (slider_id))
        connect_slider_prefix_suffix_text (this, slider, prefix, suffix);
}

void TheUixBase::update_rate_label (const juce::String& slider_id, const juce::String& label_id, float& cached)
{
    auto* slider = get_labeled_slider (slider_id);
    if (slider == nullptr || slider->get_synced_param() == nullptr)
        return;
    const float value = slider->get_synced_param()->get_value();
    // cached belongs to the caller and holds the last value shown, which makes repeated calls
    // cheap. A cache that starts as NaN equals nothing, so the first call sets the label.
    if (! std::isfinite (value) || value == cached)
        return;
    cached = value;
    set_label_text (label_id, make_sync_rates().label_for_value (value));
}

void TheUixBase::update_bpm_label (const juce::String& sync_param_id, const juce::String& bpm_param_id,
                                   const juce::String& label_id, float& cached)
{
    double tempo = 0.0;
    if (is_param_on (sync_param_id))
    {
        const auto playhead = model != nullptr ? model->get_playhead() : nullptr;
        // The tempo comes from the playhead while sync is on, with 120 standing in when there is
        // no playhead; otherwise it comes from the tempo parameter.
        tempo = playhead != nullptr ? playhead->bpm.load() : 120.0;
    }
    else
        tempo = get_param_value (bpm_param_id);
    // The comparison uses the unrounded tempo and the label the rounded one: 120.4 is cached as it
    // is and shown as "120".
    const auto shown = static_cast<float> (tempo);
    if (! std::isfinite (shown) || shown == cached)
        return;
    cached = shown;
    set_label_text (label_id, juce::String (juce::roundToInt (tempo)));
}

void TheUixBase::add_slider_value_menu (const juce::String& slider_id, juce::Component* target,
                                        const juce::StringArray& names, const juce::Array<float>& values)
{
    auto* slider = get_labeled_slider (slider_id);
    // Names and values are parallel arrays, item i sets values[i], so unequal lengths add no menu
    // at all.
    if (slider == nullptr || names.size() != values.size() || slider->get_synced_param() == nullptr)
        return;
    const auto param = slider->get_synced_param();
    // The handler outlives this call and the target may be deleted before a right press; the
    // pointer then reads as null and the menu opens without a target. The parameter is held by
    // shared pointer.
    juce::Component::SafePointer<juce::Component> where (target);
    slider->observer._on_right_mouse_down.connect (this, [this, param, where, names, values]
    {
        MenuBuilder menu;
        for (int i = 0; i < names.size(); ++i)
            menu.add_item (names[i], true, false, [this, param, value = values[i]]
            {
                begin_undo_transaction ("Set value for param " + param->get_spec().short_name);
                param->set_value (value);
                end_undo_transaction();
            });
        show_menu (menu, where.getComponent(), 2);
    });
}

void TheUixBase::on_label_text_edited (const juce::String& label_id, std::function<void (const juce::String&)> callback)
{
    if (auto* label = get_text_label (label_id))
        label->_on_text_edited.connect (this, [callback] (juce::String text) { callback (text); });
}

//==============================================================================
void TheUixBase::on_mouse_down (const juce::String& widget_id, Receiver* receiver, std::function<void()> callback)
{
    if (auto* widget = get_layoutable (widget_id))
        widget->observer._on_mouse_down.connect (receiver, std::move (callback));
}

void TheUixBase::on_right_mouse_down (const juce::String& widget_id, Receiver* receiver, std::function<void()> callback)
{
    if (auto* widget = get_layoutable (widget_id))
        widget->observer._on_right_mouse_down.connect (receiver, std::move (callback));
}

void TheUixBase::on_mouse_up (const juce::String& widget_id, Receiver* receiver, std::function<void()> callback)
{
    if (auto* widget = get_layoutable (widget_id))
        widget->observer._on_mouse_up.connect (receiver, std::move (callback));
}

bool TheUixBase::is_modifier_down() const
{
    // Two sources are asked, the mouse and the input service, and either is enough. The right
    // button counts as a modifier, so a right press acts like a press with shift held.
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getCurrentModifiers();
    const auto keys = ui->services.get_input().modifiers();
    return mouse.isRightButtonDown() || mouse.isShiftDown() || mouse.isCtrlDown() || mouse.isAltDown()
        || keys.isShiftDown() || keys.isCtrlDown() || keys.isAltDown();
}

bool TheUixBase::is_audio_file (const juce::String& path)
{
    // A relative path must not reach juce::File, which expects an absolute one and would resolve
    // it against the working directory.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    // The namespace is needed: inside the class the plain name finds this member, not the free
    // function that judges the file.
    return is_regular_file (file) && vlmk::is_audio_file (file);
}

//==============================================================================
void TheUixBase::show_menu (const MenuBuilder& menu, juce::Component* target, int min_columns)
{
    MenuPresenter::Placement placement;
    placement.target = target;
    placement.owner = ui;
    placement.min_columns = min_columns;
    // Items scale with the editor: a height of 900 gives rows of 30.
    placement.item_height = ui->getHeight() / 30;
    // A pick can arrive after the controller went (the framework hands the
    // choice over asynchronously): then it does nothing.
    ui->services.get_menus().show_placed (menu.get_items(), placement,
                                          [menu, alive = juce::WeakReference<Receiver> (this)] (int id)
                                          {
                                              if (alive.get() != nullptr)
                                                  menu.pick (id);
                                          });
}

void TheUixBase::show_menu_at (const MenuBuilder& menu, const juce::String& widget_id, int min_columns)
{
    // An empty id asks for a menu without a target. Any other id that is not found is logged by
    // get_component and ends up without a target as well.
    show_menu (menu, widget_id.isEmpty() ? nullptr : get_component (widget_id), min_columns);
}

void TheUixBase::show_bpm_menu (const juce::String& widget_id, const juce::String& sync_param_id,
                                const juce::String& bpm_param_id, const juce::String& undo_name)
{
    MenuBuilder menu;
    add_bpm_items (menu, [this, sync_param_id, bpm_param_id, undo_name] (int bpm)
    {
        // Sync goes off in the same transaction as the new tempo, so one undo restores both. With
        // sync left on, the picked tempo would not be the one update_bpm_label shows.
        begin_undo_transaction (undo_name);
        if (is_param_on (sync_param_id))
            set_param_value01 (sync_param_id, 0.0f);
        set_param_value (bpm_param_id, bpm);
        end_undo_transaction();
    });
    show_menu_at (menu, widget_id, 18);
}

//==============================================================================
void TheUixBase::begin_undo_transaction (const juce::String& name)
{
    // Without an undo manager this and end_undo_transaction do nothing, and the edits between them
    // still take place. Each call needs its matching end on every path.
    if (model != nullptr && model->get_undo_manager() != nullptr)
        model->get_undo_manager()->begin_transaction (name);
}

void TheUixBase::end_undo_transaction()
{
    if (model != nullptr && model->get_undo_manager() != nullptr)
        model->get_undo_manager()->end_transaction();
}

//==============================================================================
UixSet::~UixSet()
{
    // Destroyed one at a time in the order they were added, which a vector's own destructor does
    // not promise. The vector still has its full length meanwhile.
    for (auto& controller : controllers)
        controller.reset();
}

void UixSet::add (TheUixBase* controller)
{
    // Takes ownership: the controller must come from new and belong to nobody else. Setting the
    // back pointer is what lets it find its neighbours in the set.
    controllers.emplace_back (controller);
    controller->owner_set = this;
}

void UixSet::set_up_all()
{
    // Goes by index and reads the size again on each turn, so a controller added during set-up
    // neither breaks the loop nor is left out. The reference below is to the controller, not to
    // its slot, and survives growth of the vector.
    for (size_t i = 0; i < controllers.size(); ++i)
    {
        auto& controller = *controllers[i];
        // All three connect steps come before update_view. Controllers earlier in the set are
        // already complete at this point, later ones are not, so set-up code should not count on
        // them.
        controller.connect_model_signals();
        controller.connect_component_signals();
        controller.connect_user_actions();
        controller.update_view();
    }
}

void UixSet::tick_all()
{
    for (size_t i = 0; i < controllers.size(); ++i)
        controllers[i]->tick();
}

void UixSet::rebuilt_all()
{
    for (size_t i = 0; i < controllers.size(); ++i)
        controllers[i]->on_ui_rebuilt();
}

//==============================================================================
void TheUixBase::show_sync_rate_menu (const juce::String& widget_id, const juce::String& slider_id,
                                      const juce::String& undo_name, bool short_form)
{
    auto* slider = get_labeled_slider (slider_id);
    // A missing slider still gives a menu, but its picks do nothing. The shared pointer keeps the
    // parameter alive until the pick.
    const auto param = slider != nullptr ? slider->get_synced_param() : nullptr;
    const juce::WeakReference<Receiver> alive (this);
    MenuBuilder menu;
    add_sync_rate_items (menu, short_form, [this, alive, param, undo_name] (double rate)
    {
        if (alive.get() == nullptr || param == nullptr || ! std::isfinite (rate))
            return;
        begin_undo_transaction (undo_name);
        param->set_value (static_cast<float> (rate));
        end_undo_transaction();
    });
    show_menu_at (menu, widget_id, 5);
}

} // namespace vlmk

//==============================================================================
namespace vlmk {

namespace {

juce::File file_of_path (const juce::String& path)
{
    // An empty or relative path becomes the empty juce::File, which the callers below compare
    // against to mean no file.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

} // namespace

void TheUixBase::load_previous_preset()
{
    if (model->browser == nullptr)
        return;
    // At the end of the list the browser may have nothing to offer; load_preset ignores an empty
    // path.
    load_preset (model->browser->get_previous_file (model->get_patch_file()));
}

juce::String TheUixBase::get_next_preset() const
{
    if (model->browser == nullptr)
        return {};
    // Only names the next file and loads nothing, unlike load_previous_preset.
    return model->browser->get_next_file (model->get_patch_file());
}

void TheUixBase::load_preset (const juce::String& path)
{
    if (path.isEmpty())
        return;
    load_preset_file (path, {});
    // Comes after the load and does not depend on its result. A path that names no absolute file
    // is not revealed.
    if (model->browser != nullptr && file_of_path (path) != juce::File())
        model->browser->reveal_file (juce::File (path), false, false);
}

bool TheUixBase::load_preset_file (const juce::String& path, const juce::StringArray& extra_param_ids)
{
    const auto strip = model->get_mod_strip();
    // The selected modulation source is noted before the load, since loading can change the
    // selection, and is put back further down. Without a strip the marker no_source is used and
    // nothing is restored.
    const juce::String noted = strip != nullptr ? strip->_selected_mod_src_uuid.property->value
                                                : juce::String (ModStripState::no_source);
    const auto file = file_of_path (path);
    // The empty file is ruled out first, so a bad path goes straight to the error branch without
    // asking the model.
    const bool loaded = file != juce::File() && model->load_preset_file (file, true, extra_param_ids, {});
    if (loaded)
        log ("Preset " + make_loggable (model->get_state()->get_patch_name()) + " has been imported from "
             + make_loggable (path));
    else
    {
        const auto text = "Can't load file " + make_loggable (path);
        log_error (text);
        ui->show_error (text);
    }
    // The folder is remembered after a failed load too, as long as it exists, so the next chooser
    // opens where the user was last.
    if (file != juce::File() && file.getParentDirectory().isDirectory())
        model->uix_states.preset_folder.set (file.getParentDirectory());

    if (strip != nullptr && noted != ModStripState::no_source)
        if (auto* tabs = dynamic_cast<TabbedLayout*> (find_component ("mod_tab")); tabs != nullptr && tabs->find_tab (noted) >= 0)
            strip->_selected_mod_src_uuid.property->set (noted, false);
    return loaded;
}

juce::File TheUixBase::get_preset_start_folder() const
{
    const auto& folder = model->uix_states.preset_folder.value;
    // The remembered folder may have been deleted or never set; the documents folder then takes
    // its place.
    return folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void TheUixBase::open_load_preset_chooser (const juce::StringArray& extra_param_ids)
{
    juce::StringArray patterns;
    // Extensions carry their dot, so ".a" and ".b" become the chooser pattern "*.a;*.b". With no
    // extensions at all the chooser shows every file.
    for (const auto& extension : preset_extensions())
        patterns.add ("*" + extension);
    const juce::String pattern = patterns.isEmpty() ? juce::String ("*") : patterns.joinIntoString (";");
    ui->services.get_chooser().choose ({ "Load Preset", get_preset_start_folder(), pattern, false },
                                       [weak = juce::WeakReference<Receiver> (this), this, extra_param_ids] (const juce::File& file)
    {
        // The extension is compared as typed: ".TOLVAR" is not a preset.
        if (weak.get() != nullptr && preset_extensions().contains (extension_of (file)))
            load_preset_file (file.getFullPathName(), extra_param_ids);
    });
}

void TheUixBase::start_tutorial (const juce::File& folder)
{
    const auto name = make_loggable (folder.getFileName());
    if (! folder.isDirectory())
    {
        log_error ("The tutorial dir does not exist: " + name);
        return;
    }
    log ("start tutorial: " + name);
    const auto first = model->browser != nullptr ? model->browser->browse_directory (folder) : juce::String();
    // browse_directory answers with a path. An empty one, or one that is itself a directory, means
    // that there is no preset to start with.
    if (first.isEmpty() || file_of_path (first).isDirectory())
    {
        log_error ("The tutorial is empty: " + name);
        return;
    }
    // Skips load_preset on purpose of its result only: the browser was already sent to this folder
    // above, so the file is not revealed again.
    load_preset_file (first, {});
}

void TheUixBase::export_patch()
{
    const auto start = get_preset_start_folder();
    const auto patch_name = model->get_state()->get_patch_name();
    // The proposal never names an existing file: if the name is taken, a number in brackets is
    // added before the extension. The user can still choose another file.
    const auto proposed = start.getNonexistentChildFile (make_legal_file_name (patch_name, "PRESET"), preset_extension, true);
    ui->services.get_chooser().choose ({ "Save Patch " + patch_name, proposed, juce::String ("*") + preset_extension, true },
                                       [weak = juce::WeakReference<Receiver> (this), this] (const juce::File& file)
    {
        if (weak.get() == nullptr)
            return;
        // A failed save has told the user itself.
        if (model->save_user_preset (file, false))
            log_and_show_message ("Current state has been exported as file '" + file.getFullPathName() + "'");
        // Remembered whether or not the save worked, like the folder of a load.
        if (file.getParentDirectory().isDirectory())
            model->uix_states.preset_folder.set (file.getParentDirectory());
    });
}

juce::File TheUixBase::user_preset_target (const juce::String& subdir, const juce::String& name)
{
    auto folder = get_user_presets_folder();
    // A sub-folder name with nothing left after clean-up means the user presets folder itself.
    // Since both parts go through make_legal_file_name, name and folder are each a single path
    // element.
    if (const auto sub = make_legal_file_name (subdir, {}); sub.isNotEmpty())
        folder = child_of (folder, sub);
    // The whole name: a dot in it ("PAD 1.5") starts no extension.
    return child_of (folder, make_legal_file_name (name, "PRESET") + preset_extension);
}

void TheUixBase::save_preset()
{
    // Nothing is written here: the dialog collects the name and folder and calls back with the
    // target, and only then does the model save.
    show_save_preset_dialog (model->get_patch_file().getFullPathName(),
                             [weak = juce::WeakReference<Receiver> (this), this] (const juce::File& target)
    {
        // A failed save has told the user itself.
        if (weak.get() != nullptr)
            model->save_user_preset (target, true);
    });
}

void TheUixBase::show_save_preset_dialog (const juce::String& path, std::function<void (const juce::File&)> on_save)
{
    // The old dialog goes first. Assigning the new one directly would build it while the old one
    // still existed, and both cover the same parent.
    ui->save_preset_dialog.reset();
    ui->save_preset_dialog = std::make_shared<SavePresetDialog> (ui);
    ui->save_preset_dialog->open (file_of_path (path), std::move (on_save));
}

void TheUixBase::show_file_exists_dialog (const juce::String& path, std::function<void (const juce::File&)> on_choice)
{
    // Built on first use and then kept, unlike the save dialog; each open hands it a new file and
    // a new callback.
    if (ui->file_exists_dialog == nullptr)
        ui->file_exists_dialog = std::make_shared<FileExistsDialog> (ui);
    ui->file_exists_dialog->open (file_of_path (path), std::move (on_choice));
}

void TheUixBase::set_patch_name (const juce::String& name) { model->get_state()->set_patch_name (name, true); }

// Defined here, where the full ModSysUix type is included, so users of the set need only its
// declaration.
ModSysUix* UixSet::find_mod_sys_uix() const { return find_first<ModSysUix>(); }

} // namespace vlmk
