/*
 * Builds the panel of one block and ties it to the block's parameters, presets and strip.
 * BlockWidgetFactory finds the block for a module tree and constructs a BlockWidget, whose
 * constructor reads the layout into its kit. The factory then binds the controls by id and calls
 * bind_controls, where the block adds its own bindings through the widget's BlockUix. After that a
 * timer keeps the overload line and the greyed state current, and the module menu acts on the
 * strip. Menu actions can run late, so they hold the widget or block weakly and check it again
 * first.
 */
#include "ui/widgets/block_widget.h"

#include "blocks/block_chain.h"
#include "blocks/block_strip_state.h"
#include "blocks/voice_block.h"
#include "core/logging.h"
#include "core/to_string.h"
#include "model/the_model.h"
#include "params/plugin_param.h"
#include "params/voice.h"
#include "state/undo.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/binary_resources.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/framework/layout_reader.h"
#include "ui/framework/menu_text.h"
#include "ui/framework/plugin_ui.h"
#include "ui/panels/preset_name_editor.h"
#include "ui/widgets/block_displays.h"
#include "ui/widgets/curve_map.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/rate_labels.h"
#include "ui/widgets/syncers.h"

namespace vlmk {

//==============================================================================
BlockUix::BlockUix (PluginUi* owner, UiKit& widget_kit, BlockWidget& shown_by)
    : editor (owner), kit (widget_kit), widget (shown_by)
{
}

BlockUix::~BlockUix()
{
    // Connected callbacks hold raw pointers to this object and to components of the kit. The
    // widget declares its kit before this controller, so the kit still exists while the
    // connections end here.
    disconnect_all();
}

juce::Component* BlockUix::find (const juce::String& id) const
{
    return kit.find (id);
}

Layoutable* BlockUix::find_layoutable (const juce::String& id) const
{
    // Missing ids are logged here and come back as null, so callers need just a null test and no
    // log of their own.
    auto* found = kit.get_layoutable (id);
    if (found == nullptr)
        log_static_error ("UixSet failed", id);
    return found;
}

void BlockUix::add (const juce::String& id, std::shared_ptr<juce::Component> component)
{
    kit.add (id, std::move (component));
}

void BlockUix::add_curve_display (const juce::String& id, std::shared_ptr<PluginParam> param)
{
    kit.add (id, std::make_shared<CurveMapWidget> (editor, std::move (param)));
}

void BlockUix::add_modulation_display (const juce::String& id, std::weak_ptr<ModSysVisBlock> block)
{
    kit.add (id, std::make_shared<ModSysVisWid> (editor, std::move (block)));
}

void BlockUix::add_loop_matrix (const juce::String& id, std::function<std::vector<int> (int)> columns_of)
{
    kit.add (id, std::make_shared<LooperMatrix> (editor, std::move (columns_of)));
}

void BlockUix::add_image_button (const juce::String& id, const juce::String& image_name, float normal, float over,
                                 float down)
{
    kit.add (id, std::make_shared<ImageActionButton> (editor, load_binary_image (image_name), normal, over, down));
}

void BlockUix::on_files_dropped (const juce::String& id, std::function<bool (const juce::StringArray&)> accepts,
                                 std::function<void (const juce::StringArray&)> dropped)
{
    // The cast gives null both for an unknown id and for a component that takes no files, so both
    // cases end in the same log entry.
    auto* zone = dynamic_cast<FileDropBehaviour*> (kit.find (id));
    if (zone == nullptr)
    {
        log_static_error ("UixSet failed", id);
        return;
    }
    zone->is_interested_in_files = std::move (accepts);
    zone->on_files_dropped = std::move (dropped);
}

void BlockUix::set_greyed_out (const juce::String& id, bool greyed_out)
{
    if (auto* l = find_layoutable (id))
        l->set_gray_out (greyed_out);
}

void BlockUix::set_visible (const juce::String& id, bool visible)
{
    // Asks the kit for the plain component, so this also works for components that are not
    // Layoutable.
    if (auto* c = kit.find (id))
        c->setVisible (visible);
    else
        log_static_error ("UixSet failed", id);
}

void BlockUix::set_label_text (const juce::String& id, const juce::String& text)
{
    if (auto* label = kit.get_text_label (id))
        label->set_text (text);
    else
        log_static_error ("UixSet failed", id);
}

void BlockUix::on_param_changed (std::shared_ptr<PluginParam> param, std::function<void()> callback)
{
    if (param == nullptr || ! callback)
        return;
    // The callback may touch components, so it is connected for the message thread. The new value
    // is dropped: callbacks read what they need from the parameter itself.
    param->get_float_value()._on_value01_changed.connect_on_message_thread (this, [callback = std::move (callback)] (float)
    {
        callback();
    });
}

void BlockUix::bind_greyed_out_to_param (std::shared_ptr<PluginParam> param, const juce::String& id)
{
    // Looked up before the parameter is tested, so a missing id is logged even when there is no
    // parameter to follow.
    auto* target = find_layoutable (id);
    if (param == nullptr || target == nullptr)
        return;
    // A value of exactly 0.5 counts as off and greys the target; 0.51 does not. timerCallback uses
    // the same threshold for the power switch.
    auto follow = [target, param] { target->set_gray_out (param->get_value01() <= 0.5f); };
    // Run once by hand for the starting state, as the connection below reports later changes.
    follow();
    on_param_changed (std::move (param), follow);
}

LabeledSlider* BlockUix::find_slider (const juce::String& id) const
{
    auto* slider = dynamic_cast<LabeledSlider*> (kit.find (id));
    if (slider == nullptr)
        log_static_error ("UixSet failed", id);
    return slider;
}

void BlockUix::bind_slider_value_callback (const juce::String& id, std::function<juce::String (float)> text)
{
    if (auto* slider = find_slider (id))
        connect_slider_text_formatter (this, slider, std::move (text));
}

void BlockUix::bind_slider_text (const juce::String& id, const juce::String& prefix, const juce::String& suffix)
{
    if (auto* slider = find_slider (id))
        connect_slider_prefix_suffix_text (this, slider, prefix, suffix);
}

void BlockUix::bind_sync_rate_text (const juce::String& id)
{
    if (auto* slider = find_slider (id))
        connect_default_drag_text (this, slider);
}

void BlockUix::set_slider_text (const juce::String& id, const juce::String& text)
{
    if (auto* slider = find_slider (id))
        slider->set_label_text (text);
}

void BlockUix::set_tooltip (const juce::String& id, const juce::String& text)
{
    if (auto* l = find_layoutable (id))
        l->set_tooltip (text);
}

void BlockUix::update_rate_label (const juce::String& slider_id, const juce::String& label_id, float& cached)
{
    auto* slider = find_slider (slider_id);
    if (slider == nullptr || slider->param == nullptr)
        return;
    // The caller keeps `cached` between calls, so this can run on every tick and still write the
    // label just when the value changes. The first call writes nothing if `cached` already equals
    // the value; start it outside the parameter's range to force the first text.
    const float value = slider->param->get_value();
    if (value == cached)
        return;
    cached = value;
    set_label_text (label_id, make_sync_rates().label_for_value (value));
}

void BlockUix::update_bpm_label (double bpm, const juce::String& label_id, float& cached)
{
    // The comparison is on the unrounded tempo: a step from 120.2 to 120.4 passes it and writes
    // "120" again, while a repeated 120.2 returns early.
    const auto value = static_cast<float> (bpm);
    if (value == cached)
        return;
    cached = value;
    set_label_text (label_id, juce::String (juce::roundToInt (value)));
}

std::function<void (std::function<void()>)> BlockUix::make_undo_step (const juce::String& name)
{
    // The returned function can sit in an open menu after the widget has gone, so it holds the
    // widget through a SafePointer and then drops the change without running it.
    juce::Component::SafePointer<BlockWidget> self (&widget);
    return [self, name] (std::function<void()> change)
    {
        if (self == nullptr)
            return;
        // The factory is locked at the time of the change. Without a factory or undo manager the
        // change still runs, just outside a transaction.
        const auto made_by = self->factory.lock();
        auto* undo = made_by != nullptr ? made_by->undo_manager : nullptr;
        if (undo != nullptr)
            undo->begin_transaction (name);
        // Runs before this function returns, so callers can pass a lambda that captures their
        // locals by reference.
        change();
        if (undo != nullptr)
            undo->end_transaction();
    };
}

void BlockUix::show_sync_rate_menu (const juce::String&, const juce::String& slider_id,
                                    const juce::String& undo_name, bool short_form)
{
    auto* slider = find_slider (slider_id);
    const auto param = slider != nullptr ? slider->param : nullptr;
    if (param == nullptr)
        return;
    MenuBuilder menu;
    add_sync_rate_items (menu, short_form, [step = make_undo_step (undo_name), param] (double rate)
    {
        step ([&] { param->set_value (static_cast<float> (rate)); });
    });
    show_menu (menu, 5);
}

void BlockUix::show_bpm_menu (const juce::String&, std::shared_ptr<PluginParam> sync,
                              std::shared_ptr<PluginParam> bpm, const juce::String& undo_name)
{
    if (bpm == nullptr)
        return;
    MenuBuilder menu;
    const auto step = make_undo_step (undo_name);
    add_bpm_items (menu, [step, sync, bpm] (int tempo)
    {
        step ([&]
        {
            // Turned off inside the same step as the tempo change, so one undo brings back both
            // the sync switch and the old tempo.
            if (sync != nullptr && sync->get_value01() > 0.5f)
                sync->set_value01 (0.0f);
            bpm->set_value ((float) tempo);
        });
    });
    show_menu (menu, 18);
}

void BlockUix::add_slider_value_menu (const juce::String& id, const juce::StringArray& names,
                                      const juce::Array<float>& values)
{
    auto* control = kit.find (id);
    auto* synced = as_syncable (control);
    const auto param = synced != nullptr ? synced->get_synced_param() : nullptr;
    if (control == nullptr)
        log_static_error ("UixSet failed", id);
    // Names and values are paired by index, so lists of different length give no menu at all. A
    // control that exists but has no bound parameter is passed over without a log entry.
    if (param == nullptr || names.size() != values.size())
        return;
    // The menu is built anew at each press. The lists and the parameter are captured by value
    // because the caller's references are gone by then.
    on_right_mouse_down (id, [this, names, values, param]
    {
        MenuBuilder menu;
        const auto step = make_undo_step ("Set value for param " + param->get_spec().short_name);
        for (int i = 0; i < names.size(); ++i)
            menu.add_item (names[i], true, false, [step, param, value = values[i]]
            {
                step ([&] { param->set_value (value); });
            });
        show_menu (menu);
    });
}

void BlockUix::on_mouse_down (const juce::String& id, std::function<void()> callback)
{
    if (auto* l = find_layoutable (id))
        l->observer._on_mouse_down.connect (this, [callback = std::move (callback)] { if (callback) callback(); });
}

void BlockUix::on_right_mouse_down (const juce::String& id, std::function<void()> callback)
{
    if (auto* l = find_layoutable (id))
        l->observer._on_right_mouse_down.connect (this, [callback = std::move (callback)] { if (callback) callback(); });
}

void BlockUix::set_on_tick (std::function<void()> callback)
{
    // There is one slot for the tick callback: a second call replaces the first.
    widget.on_tick = std::move (callback);
}

FileChooserService& BlockUix::get_chooser()
{
    return editor != nullptr ? editor->services.get_chooser() : FileChooserService::standard();
}

UixState<juce::File>& BlockUix::get_training_folder()
{
    // The cast also gives null for an editor whose model is missing or of another type. The folder
    // then lives in this controller, so it lasts as long as the widget and is not shared with
    // other widgets.
    if (auto* model = editor != nullptr ? dynamic_cast<TheModel*> (editor->services.model) : nullptr)
        return model->uix_states.training_audio_folder;
    return own_training_folder;
}

MenuPresenter& BlockUix::get_menus()
{
    return editor != nullptr ? editor->services.get_menus() : MenuPresenter::standard();
}

void BlockUix::show_menu (const MenuBuilder& menu, int min_columns)
{
    // An empty menu is a normal case: make_module_menu returns one when the block has gone.
    if (menu.is_empty())
        return;
    // At the mouse, rows a thirtieth of the editor.
    MenuPresenter::Placement placement;
    placement.owner = editor;
    placement.min_columns = min_columns;
    // Integer division: an editor 900 high gives rows of 30, one less than 30 high gives 0, the
    // same as no editor.
    placement.item_height = editor != nullptr ? editor->getHeight() / 30 : 0;
    // The menu is captured by copy, since the choice can arrive after the caller's menu has gone;
    // show_module_menu passes a temporary.
    get_menus().show_placed (menu.get_items(), placement, [menu] (int id) { menu.pick (id); });
}

//==============================================================================
BlockWidget::BlockWidget (PluginUi* editor, const juce::String& name, const juce::String& label_text, bool movable_flag,
                          std::shared_ptr<VoiceBlock> shown_block, BlockWidgetFactory* made_by)
    : H_Layout (editor), ShownTimer (static_cast<juce::Component&> (*this)), kit (name), uix (editor, kit, *this), layout_name (name), block (shown_block),
      preset_set (shown_block != nullptr ? shown_block->type_id : juce::String()),
      factory (made_by != nullptr ? made_by->weak_from_this() : std::weak_ptr<BlockWidgetFactory>()),
      movable (movable_flag)
{
    normal_colour.resolve();
    clip_colour.resolve();
    kit.add (layout_name, this, false);
    // Has to come before the layout is read, so that the kit already holds the block's own
    // components when the layout names them.
    if (shown_block != nullptr)
        shown_block->add_extra_widgets (uix);
    if (editor != nullptr && editor->layout_reader != nullptr)
        editor->layout_reader->read (kit);
    // Cuts the number of a second or third instance from the header: "Env 2" shows as "Env", while
    // "Env 4" stays as it is.
    if (auto* label = kit.get_text_label ("block_name"))
        label->set_text (label_text.replace (" 2", "").replace (" 3", ""));
    startTimer (tick_ms);
    line = kit.get_layoutable ("line");
    // The layout's own colour replaces the resolved default, so that timerCallback can restore the
    // line to what the layout gave it after an overload. `line` stays null if the layout has none.
    if (line != nullptr)
        normal_colour = line->frame_clr;
    if (shown_block != nullptr)
        block_copies = shown_block->find_instances();
}

BlockWidget::~BlockWidget()
{
    // The timer and the connections stop first, while the members their callbacks use still exist.
    // The base classes and members are destroyed after this body.
    stopTimer();
    disconnect_all();
    uix.disconnect_all();
    block_copies.clear();
    on_tick = nullptr;
}

void BlockWidget::bind_controls()
{
    auto shown = block.lock();
    auto* power = as_syncable (kit.find ("is_on"));
    if (power == nullptr)
        log_static_error (concat ("uikit ", "is_on", " failed"));
    if (shown == nullptr)
        return;
    // By now the factory has bound the parameters, so the block's binding works on controls that
    // are already connected.
    shown->bind_ui (uix);
    juce::Component::SafePointer<BlockWidget> self (this);
    auto open_menu = [self] { if (self != nullptr) self->show_module_menu(); };
    // The name is optional, so it is looked up first: on_right_mouse_down would log a missing id.
    // A missing "burger" is logged with the block's label instead.
    if (kit.find ("block_name") != nullptr)
        uix.on_right_mouse_down ("block_name", open_menu);
    if (kit.find ("burger") != nullptr)
        uix.on_mouse_down ("burger", open_menu);
    else
        log_static_error ("Found a block widget w/o burger", shown->display_label());
}

void BlockWidget::set_tooltip (const juce::String& text)
{
    if (auto* label = kit.get_text_label ("block_name"))
        label->set_tooltip (text);
    for (auto* child : getChildren())
        set_layout_tooltips_recursive (child, text, true);
}

bool BlockWidget::is_clipping() const
{
    const auto shown = block.lock();
    if (shown == nullptr)
        return false;
    // A block without a voice has no playing state to test, so its own overload decides.
    if (shown->voice == nullptr)
        return shown->recently_overloaded();
    // One overloaded copy is enough. Copies on a free voice are passed over, so an overload left
    // from a finished note does not light the line. The relaxed load orders no other data; a state
    // read late just shows at a later tick.
    for (const auto& weak : block_copies)
        if (const auto copy = weak.lock())
            if (copy->voice != nullptr && copy->voice->active.load (std::memory_order_relaxed) != Voice::free
                && copy->recently_overloaded())
                return true;
    return false;
}

void BlockWidget::timerCallback()
{
    if (on_tick)
        on_tick();
    // Compared with the present state first, so the widget is greyed or restored on a change and
    // not at every tick. A block without a power parameter is left alone here.
    if (const auto shown = block.lock(); shown != nullptr && shown->on_param != nullptr)
        if (const bool off = shown->on_param->get_value01() <= 0.5f; off != is_grayed_out())
            set_gray_out (off);
    // The tick callback and the greying stand above this return because they must also work in a
    // layout without a line.
    if (line == nullptr)
        return;
    const bool clip = is_clipping();
    // Repaints on a change alone. When an overload begins, the colour is set, the line repainted
    // and `clip_shown` becomes true; the following ticks return here until the overload ends.
    if (clip == clip_shown)
        return;
    line->frame_clr = clip ? clip_colour : normal_colour;
    if (auto* c = kit.find ("line"))
        c->repaint();
    clip_shown = clip;
}

//==============================================================================
BlockWidgetFactory::BlockWidgetFactory (std::shared_ptr<BlockChain> strip_chain, VlmkUndoManager* undo)
    : chain (strip_chain), undo_manager (undo)
{
}

juce::String BlockWidgetFactory::get_widget_name (const VoiceBlock& b) const
{
    // An override goes by type id, so it applies to all instances of that type made by this
    // factory.
    if (const auto it = widget_overrides.find (b.type_id); it != widget_overrides.end())
        return it->second;
    if (const auto own = b.get_widget_type(); own.isNotEmpty())
        return own;
    // A block with four generic parameters gets "GenericBlockWidget_4", so types with the same
    // count share one layout.
    return "GenericBlockWidget_" + juce::String (b.get_generic_count());
}

BlockWidget* BlockWidgetFactory::make_block_widget (PluginUi* editor, const juce::ValueTree& module)
{
    const auto strip_chain = chain.lock();
    if (strip_chain == nullptr)
        return nullptr;
    auto b = strip_chain->block_for_module (module);
    if (b == nullptr)
        return nullptr;

    // The cast folds two tests into one: an order of -1 becomes 4294967295 and fails like 1000
    // does, while 0 to 999 pass.
    const bool movable = (unsigned int) b->sort_position <= 999u;
    // The widget takes a weak pointer to this factory through weak_from_this. The factory
    // therefore has to be held by a shared_ptr; otherwise that pointer is empty and the widget's
    // menu and undo steps find no chain or undo manager.
    auto* widget = new BlockWidget (editor, get_widget_name (*b), b->short_label(), movable, b, this);
    widget->set_tooltip (b->description);
    auto& kit = widget->kit;

    if (b->on_param != nullptr)
    {
        if (auto* power = dynamic_cast<SyncableButton*> (kit.find ("is_on")))
            power->bind (b->on_param, undo_manager);
        else
            log_static_error (concat ("uikit ", "is_on", " failed"));
    }
    else if (auto* power = kit.find ("is_on"))
    {
        // A block that cannot be switched off hides the button its shared layout may still
        // contain.
        power->setVisible (false);
    }

    // Parameters are numbered generic first, then specific. With four generic and two specific
    // ones, "p_0" to "p_3" take parameters 0 to 3, and "s_0" and "s_1" take 4 and 5.
    const int generic = b->get_generic_count();
    const int specific = b->get_specific_count();
    const int total = generic + specific;
    auto param_at = [&] (int i) { return i < total ? b->get_param_ptr (i) : nullptr; };
    for (int i = 0; i < generic; ++i)
        if (auto* control = as_syncable (kit.find ("p_" + juce::String (i))))
            control->bind (param_at (i), undo_manager);
    for (int k = 0; k < specific; ++k)
        if (auto* control = as_syncable (kit.find ("s_" + juce::String (k))))
            control->bind (param_at (generic + k), undo_manager);
    // Hides the switches beyond the block's own: with four generic and two specific parameters
    // these are "s_2" and "s_3". The search ends at the generic count.
    for (int k = specific; k < generic; ++k)
        if (auto* control = kit.find ("s_" + juce::String (k)))
            control->setVisible (false);
    // A dial for a parameter the block does not have gives its place to
    // the others of its row (layouts shared by types of fewer parameters).
    bool collapsed = false;
    // Stops at the first id the kit lacks, so a layout has to number its dials without gaps. A
    // block with three generic parameters in a layout of five loses "p_3" and "p_4".
    for (int i = generic; auto* control = kit.find ("p_" + juce::String (i)); ++i)
    {
        control->setVisible (false);
        if (auto* part = as_layoutable (control))
            part->W = part->H = 0.0f;
        collapsed = true;
    }
    // One new layout pass after the loop covers all dials set to zero size.
    if (collapsed)
        widget->relayout();

    widget->bind_controls();

    // Done last, so that components added by the block's binding are reached too. Orders 0 to 999
    // keep the accent the layout gave them.
    if (b->sort_position < 0)
        set_string_param_recursive (widget, "block_acc", "block_left_acc", true);
    else if (b->sort_position >= 1000)
        set_string_param_recursive (widget, "block_acc", "block_right_acc", true);
    return widget;
}

//==============================================================================
// Module menu.

MenuBuilder BlockWidget::make_module_menu()
{
    MenuBuilder menu;
    const auto shown = block.lock();
    if (shown == nullptr)
        return menu;

    juce::Component::SafePointer<BlockWidget> self (this);
    const auto made_by = factory.lock();
    const auto chain = made_by != nullptr ? made_by->chain.lock() : nullptr;
    // Without a factory or chain this is false and the menu offers presets alone. When it is true,
    // `made_by` is known to be set, which the exchange menu below relies on.
    const bool in_sequence = chain != nullptr && chain->active_block_index (shown->instance_id) >= 0;
    if (in_sequence)
    {
        menu.add_item (save_item_text, true, false, [self] { if (self != nullptr) self->ask_preset_name(); });
        menu.add_separator();
        menu.add_item ("RESET TO DEFAULTS", true, false, [self] { if (self != nullptr) self->reset_module(); });
        // Modules whose instance id starts with "Midi" can be saved and reset but neither removed
        // nor exchanged. The test is case sensitive.
        if (! shown->instance_id.startsWith ("Midi"))
        {
            menu.add_item ("REMOVE MODULE", true, false, [self] { if (self != nullptr) self->remove_module(); });
            if ((unsigned int) shown->sort_position <= 999u)
            {
                menu.begin_sub_menu ("EXCHANGE MODULE", true);
                build_module_menu (*made_by, menu, [self] (const BlockKey& key, std::shared_ptr<VoiceBlock>)
                {
                    if (self != nullptr)
                        self->exchange_module (key);
                });
                menu.end_sub_menu();
                menu.add_separator();
            }
        }
    }

    // Read again at each opening, so that presets stored in the meantime appear in the lists.
    preset_set.reload();
    // A snapshot of the block's present settings, looked up in both lists to find the item to
    // tick.
    const auto current = shown->create_block_preset ("current");
    const auto factory_names = preset_set.get_factory_names();
    const int factory_tick = preset_set.index_of_factory (current);
    if (! factory_names.isEmpty())
    {
        menu.add_separator();
        // The item shows the name as changed by menu_look_alike_text, but the action keeps the
        // unchanged name, which load_preset needs to find the preset.
        for (int i = 0; i < factory_names.size(); ++i)
            menu.add_item (menu_look_alike_text (factory_names[i]), true, i == factory_tick,
                           [self, name = factory_names[i]] { if (self != nullptr) self->load_preset (true, name); });
    }
    const auto user_names = preset_set.get_user_names();
    // Searched just when no factory preset matches, so at most one preset in the whole menu is
    // ticked.
    const int user_tick = factory_tick < 0 ? preset_set.index_of_user (current) : -1;
    if (! user_names.isEmpty())
    {
        menu.add_separator();
        for (int i = 0; i < user_names.size(); ++i)
            menu.add_item (menu_look_alike_text (user_names[i]), true, i == user_tick,
                           [self, name = user_names[i]] { if (self != nullptr) self->load_preset (false, name); });
    }
    return menu;
}

void BlockWidget::show_module_menu()
{
    uix.show_menu (make_module_menu());
}

juce::ValueTree BlockWidget::find_module_tree() const
{
    const auto shown = block.lock();
    if (shown == nullptr || shown->strip == nullptr)
        return {};
    // Searched by instance id at each use, since modules move within the strip and a kept index
    // would go stale. An invalid tree means the module is no longer there, and callers test for
    // it.
    for (const auto& module : shown->strip->get_tree())
        if (module.hasType (BlockKey::BLOCK_VT) && BlockKey::from_tree (module).instance_id == shown->instance_id)
            return module;
    return {};
}

void BlockWidget::ask_preset_name()
{
    const auto shown = block.lock();
    auto* editor = get_owner();
    if (shown == nullptr || editor == nullptr)
        return;
    auto& prompt = editor->services.name_prompt != nullptr ? *editor->services.name_prompt : PresetNamePrompt::standard();
    // Loaded again first, so that the suggested name is checked against the presets stored by now.
    preset_set.reload();
    juce::Component::SafePointer<BlockWidget> self (this);
    prompt.ask_preset_name (shown->upper_short_name(), name_message, preset_set.make_unique_name (*shown),
                            editor->getScreenBounds(), editor, [self] (const juce::String& name)
    {
        // Passes false for `replace`, so a name already taken leads to a question before anything
        // is overwritten.
        if (self != nullptr)
            self->store_user_preset (name, false);
    });
}

void BlockWidget::store_user_preset (const juce::String& name, bool replace)
{
    const auto shown = block.lock();
    auto* editor = get_owner();
    if (shown == nullptr || name.isEmpty())
        return;
    preset_set.reload();
    // The first pass stops here to ask; on OK the function calls itself with `replace` true, locks
    // the block and loads the presets again, and then saves. Without an editor there is nobody to
    // ask and the save goes ahead.
    if (! replace && preset_set.has_user_preset (name) && editor != nullptr)
    {
        auto& prompt = editor->services.name_prompt != nullptr ? *editor->services.name_prompt : PresetNamePrompt::standard();
        juce::Component::SafePointer<BlockWidget> self (this);
        prompt.ask_ok_cancel (shown->upper_short_name(), "A module preset named " + name + " exists. Replace it?",
                              editor->getScreenBounds(), editor, [self, name] (bool ok)
        {
            if (ok && self != nullptr)
                self->store_user_preset (name, true);
        });
        return;
    }
    if (! preset_set.add_user_preset (shown->create_block_preset (name)) && editor != nullptr)
        editor->show_error ("Could not save the module preset " + name);
}

void BlockWidget::reset_module()
{
    const auto shown = block.lock();
    const auto made_by = factory.lock();
    if (shown == nullptr)
        return;
    // The undo manager is optional: without it the reset still runs, but not as an undo step.
    auto* undo = made_by != nullptr ? made_by->undo_manager : nullptr;
    if (undo != nullptr)
        undo->begin_transaction ("Reset module " + shown->numbered_id + " " + shown->instance_id);
    shown->store_properties();
    if (undo != nullptr)
        undo->end_transaction();
}

void BlockWidget::remove_module()
{
    // This shared pointer keeps the block alive through the removal, even though the widget that
    // holds it weakly goes during the call.
    const auto shown = block.lock();
    const auto module = find_module_tree();
    if (shown == nullptr || ! module.isValid())
        return;
    // The strip drops this widget while it removes the module.
    shown->strip->remove_module (module, true);
}

void BlockWidget::exchange_module (const BlockKey& key)
{
    const auto shown = block.lock();
    const auto made_by = factory.lock();
    const auto old_module = find_module_tree();
    // Unlike the reset, the exchange requires an undo manager, because a failed add is repaired by
    // undoing the removal.
    if (shown == nullptr || made_by == nullptr || made_by->undo_manager == nullptr || ! old_module.isValid())
        return;

    // The strip drops this widget when the old module goes: only locals from here on.
    auto* strip = shown->strip;
    auto* undo = made_by->undo_manager;
    juce::Component::SafePointer<PluginUi> editor (get_owner());
    // The label and the index are taken before the removal: afterwards the old module has no place
    // in the strip to ask for.
    const auto old_label = shown->display_label();
    const int old_index = strip->get_tree().indexOf (old_module);

    undo->begin_transaction ("Exchange module ");
    strip->remove_module (old_module, false);
    const auto added = strip->add_module (key);
    if (! added.isValid())
    {
        // The removal is part of the transaction begun above, so undoing that transaction alone
        // puts the old module back and leaves earlier steps untouched.
        undo->end_transaction();
        undo->undoCurrentTransactionOnly();
        const auto text = "Could not exchange " + old_label + " for " + key.block_name + " - the module is kept.";
        if (editor != nullptr)
            editor->show_error (text);
        else
            log_static_error (text);
        return;
    }
    // The new module's index is looked up after the add, since add_module chooses the place. It
    // then goes to the index the old one had, still inside the same undo step.
    strip->swap_modules (strip->get_tree().indexOf (added), old_index, false);
    undo->end_transaction();
}

void BlockWidget::load_preset (bool factory_preset, const juce::String& name)
{
    const auto shown = block.lock();
    if (shown == nullptr)
        return;
    if (factory_preset)
        preset_set.load_factory_preset (*shown, name);
    else
        preset_set.load_user_preset (*shown, name);
}

//==============================================================================
void build_module_menu (BlockWidgetFactory& factory, MenuBuilder& menu,
                        std::function<void (const BlockKey&, std::shared_ptr<VoiceBlock>)> chosen)
{
    const auto chain = factory.chain.lock();
    if (chain == nullptr)
        return;
    // The two lists run in parallel: the section at index i belongs to the block at index i.
    const auto& blocks = chain->all_blocks();
    const auto& sections = chain->menu_sections();

    juce::String previous_name, previous_section;
    int lines = 0;
    bool listed = false;
    // Finishes a name once all its instances have been passed: if none was free, the name is added
    // greyed out.
    auto close_name = [&]
    {
        if (previous_name.isNotEmpty() && ! listed)
            menu.add_item (previous_name, false, false, {});
    };
    for (int i = 0; i < blocks.size(); ++i)
    {
        const auto& b = blocks.getReference (i);
        const auto name = b->display_name;
        // Names are compared with the previous one alone, so instances of one type must stand next
        // to each other in the chain, or the type would be listed more than once.
        if (name != previous_name)
        {
            // Comes before the section check, so that a greyed item of the previous type lands
            // under its own section and not under the next header.
            close_name();
            previous_name = name;
            listed = false;
        }
        const auto section = sections[i];
        if (section != previous_section)
        {
            // Tested between sections, so a section is not split. A header counts as 2 and a
            // selectable item as 1; greyed items are not counted. A header with 10 items makes 12
            // and stays, one with 11 makes 13 and breaks before the next section.
            if (lines > 12)
            {
                menu.add_column_break();
                lines = 0;
            }
            // A section name starting with "-" stands for a plain separator, which counts as 2
            // lines like a header.
            if (section.startsWith ("-"))
                menu.add_separator();
            else
                menu.add_section_header (section);
            lines += 2;
            previous_section = section;
        }
        if (! listed && ! b->in_use.load())
        {
            // The key is copied and the block held weakly, so an open menu does not keep a block
            // alive.
            menu.add_item (name, true, false, [chosen, key = b->get_key(), weak = std::weak_ptr<VoiceBlock> (b)]
            {
                if (auto still = weak.lock(); still != nullptr && chosen)
                    chosen (key, still);
            });
            listed = true;
            lines += 1;
        }
    }
    // The last name has no successor in the loop to finish it, so it is closed here. With an empty
    // list the name is empty and nothing is added.
    close_name();
}

juce::String make_option_item_text (const juce::String& text)
{
    return text + "%" + juce::String::charToString (0x00a7) + "$";
}

juce::String make_tick_item_text (const juce::String& text, bool on)
{
    // For the text "Sync" this gives "Sync%§$" when on and "Sync%§" when off; the first equals
    // what make_option_item_text returns.
    return text + "%" + juce::String::charToString (0x00a7) + (on ? "$" : "");
}

} // namespace vlmk
