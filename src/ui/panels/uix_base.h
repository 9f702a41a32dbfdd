#pragma once
// Panel controllers: the interface `Uix`, the base `TheUixBase` and the
// editor's ordered panel set `UixSet`.
//
// A controller owns no widgets. It finds them by their layout-script ids in
// its kit (the editor's main kit unless it says otherwise), connects widget
// signals to model actions and model signals to widget updates, fills the
// widgets once and may refresh them on the editor's 50 ms timer.
//
//     class MyUix : public TheUixBase
//     {
//     public:
//         using TheUixBase::TheUixBase;
//         void connect_user_actions() override { on_mouse_down ("panic", [this] { model->reset_audio(); }); }
//     };
//     editor.uix_set->add (new MyUix (&editor));
//     editor.uix_set->set_up_all();
//
// Every lookup that misses (no such id, or a widget of another type) writes
// the static error line "UixSet failed" and gives null; the action that
// needed the widget does nothing further.
//
// Message thread only. A controller keeps plain pointers to the editor, the
// model and its set; its connections belong to its Receiver and end with it.

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/signal.h"
#include "platform/ui_services.h"
#include "ui/framework/menu_builder.h"

namespace vlmk {

class LabeledSlider;
class Layoutable;
class PluginParam;
class StripWidget;
class TabbedLayout;
class TextEdit;
class TextLabel;
class TextToggleButton;
class TheModel;
class TheUi;
class UiKit;
class UixSet;
class MainTabUix;
class ModSysUix;

// The eight operations of every panel controller, in slot order.
class Uix
{
public:
    virtual ~Uix() = default;
    virtual void tick() = 0;
    virtual void connect_model_signals() = 0;
    virtual void connect_component_signals() = 0;
    virtual void connect_user_actions() = 0;
    virtual void update_view() = 0;
    virtual void on_ui_rebuilt() = 0;
    virtual UiKit& get_kit() = 0;
};

class TheUixBase : public Uix,
                   public Receiver
{
public:
    explicit TheUixBase (TheUi* ui);
    ~TheUixBase() override;

    void tick() override {}
    void connect_model_signals() override {}
    void connect_component_signals() override {}
    void connect_user_actions() override {}
    void update_view() override {}
    void on_ui_rebuilt() override {}
    // The editor's main kit "plugin_ui".
    UiKit& get_kit() override;

    //==============================================================================
    // Lookups in get_kit(). find_component logs nothing; the typed ones log
    // "UixSet failed" for a missing id or a widget of another type.
    juce::Component* find_component (const juce::String& id);
    juce::Component* get_component (const juce::String& id);
    Layoutable* get_layoutable (const juce::String& id) { return get<Layoutable> (id); }
    LabeledSlider* get_labeled_slider (const juce::String& id);
    TextLabel* get_text_label (const juce::String& id);
    TextToggleButton* get_text_toggle_button (const juce::String& id);
    juce::Button* get_button (const juce::String& id) { return get<juce::Button> (id); }
    TextEdit* get_text_edit (const juce::String& id);
    TabbedLayout* get_tabbed_layout (const juce::String& id);
    StripWidget* get_strip_widget (const juce::String& id);

    template <typename Type>
    Type* get (const juce::String& id)
    {
        auto* typed = dynamic_cast<Type*> (find_component (id));
        if (typed == nullptr)
            uix_log_error ("UixSet failed");
        return typed;
    }

    // The panel set's first MainTabUix; "UixSet failed" and null without one.
    MainTabUix* get_main_tab_uix();

    //==============================================================================
    // Logging and messages for the user.
    void log (const juce::String& text) const;
    void log_error (const juce::String& text) const;
    void log_and_show_message (const juce::String& text) const;
    void log_and_show_error (const juce::String& text) const;
    static void uix_log_error (const juce::String& text);

    //==============================================================================
    // Parameters by id; an unknown id does nothing and reads as off.
    std::shared_ptr<PluginParam> find_param (const juce::String& id) const;
    void set_param_value01 (const juce::String& id, float value01);
    void set_param_value (const juce::String& id, double plain);
    double get_param_value (const juce::String& id) const;
    bool is_param_on (const juce::String& id) const;
    bool is_param_off (const juce::String& id) const { return ! is_param_on (id); }
    // The callback gets the new normalised value, on the message thread.
    void on_param_changed (const juce::String& id, std::function<void (float)> callback);

    //==============================================================================
    // Greying after parameters.
    void set_greyed_out (const juce::String& widget_id, bool grey);
    void update_greyed_out_from_param (const juce::String& param_id, const juce::String& widget_id);
    void bind_greyed_out_to_param (const juce::String& param_id, const juce::String& widget_id);

    //==============================================================================
    // Texts, colours and layout of widgets.
    void set_label_text (const juce::String& label_id, const juce::String& text);
    void set_label_colour (const juce::String& label_id, const juce::String& colour_name);
    void set_toggle_button_colour (const juce::String& button_id, const juce::String& colour_name);
    void set_visible (const juce::String& widget_id, bool visible);
    // Writes the text under a registered text key; when it changed: the
    // widget's params_updated, resized and a repaint.
    void set_layout_property (const juce::String& widget_id, const juce::String& key, const juce::String& text);
    void set_tooltip (const juce::String& widget_id, const juce::String& text);
    void refresh_tooltips();
    // The message bar shows the instance's user messages.
    void bind_user_message_widget (const juce::String& widget_id);

    //==============================================================================
    // Slider texts. The label updaters write only when the value differs
    // from the caller's cached one, then cache it.
    void set_slider_text (const juce::String& slider_id, const juce::String& text);
    void bind_slider_text (const juce::String& slider_id, const juce::String& prefix, const juce::String& suffix);
    void update_rate_label (const juce::String& slider_id, const juce::String& label_id, float& cached);
    // The host tempo while synced, else the BPM parameter, rounded.
    void update_bpm_label (const juce::String& sync_param_id, const juce::String& bpm_param_id,
                           const juce::String& label_id, float& cached);
    // A right press on the slider offers the names; item i sets the i-th value.
    // Lists of different lengths (or an unbound slider) connect nothing.
    void add_slider_value_menu (const juce::String& slider_id, juce::Component* target, const juce::StringArray& names,
                                const juce::Array<float>& values);
    void on_label_text_edited (const juce::String& label_id, std::function<void (const juce::String&)> callback);

    //==============================================================================
    // Mouse hook-ups: the callback runs while the receiver lives.
    void on_mouse_down (const juce::String& widget_id, std::function<void()> callback) { on_mouse_down (widget_id, this, std::move (callback)); }
    void on_mouse_down (const juce::String& widget_id, Receiver* receiver, std::function<void()> callback);
    void on_right_mouse_down (const juce::String& widget_id, std::function<void()> callback) { on_right_mouse_down (widget_id, this, std::move (callback)); }
    void on_right_mouse_down (const juce::String& widget_id, Receiver* receiver, std::function<void()> callback);
    void on_mouse_up (const juce::String& widget_id, std::function<void()> callback) { on_mouse_up (widget_id, this, std::move (callback)); }
    void on_mouse_up (const juce::String& widget_id, Receiver* receiver, std::function<void()> callback);

    // Right button, or shift, ctrl or alt held.
    bool is_modifier_down() const;
    // A regular file (not a folder, link, pipe or device) with an audio extension.
    static bool is_audio_file (const juce::String& path);

    //==============================================================================
    // Menus, shown asynchronously through the editor's menu presenter with
    // items of the editor's height / 30; null target: at the mouse.
    void show_menu (const MenuBuilder& menu, juce::Component* target, int min_columns);
    void show_menu_at (const MenuBuilder& menu, const juce::String& widget_id, int min_columns);
    // 20 .. 199; a pick switches sync off and sets the tempo in one step.
    void show_bpm_menu (const juce::String& widget_id, const juce::String& sync_param_id,
                        const juce::String& bpm_param_id, const juce::String& undo_name);

    //==============================================================================
    // Opens a named transaction; the caller closes it in the same call.
    void begin_undo_transaction (const juce::String& name);
    void end_undo_transaction();

    //==============================================================================
    // The sync-rate menu at the widget (at the mouse for an empty id): a pick
    // sets the rate of the slider's parameter as one undo step; a slider
    // without one changes nothing. The short form leaves out the bar counts
    // above 4.
    void show_sync_rate_menu (const juce::String& widget_id, const juce::String& slider_id,
                              const juce::String& undo_name, bool short_form);

    UixSet* owner_set = nullptr;
    TheUi* const ui;
    TheModel* const model;

    //==============================================================================
    // Preset actions: stepping through the browser's list, loading with a
    // report, the load and export choosers, tutorials, saving and renaming.
    // Choosers and prompts answer later; an answer that comes after the
    // controller went does nothing.

    // The entry before (after) the current preset in the browser's list,
    // wrapping; an unlisted preset gives the last (first) entry.
    void load_previous_preset();
    juce::String get_next_preset() const;
    // Nothing for an empty path; else loads and shows the file's pack in the browser.
    void load_preset (const juce::String& path);
    // Loads and reports: a log line on success, an error message on failure.
    // Either way the file's existing folder becomes the remembered preset
    // folder and the modulation page shown before stays shown.
    bool load_preset_file (const juce::String& path, const juce::StringArray& extra_param_ids);
    void open_load_preset_chooser (const juce::StringArray& extra_param_ids);
    void start_tutorial (const juce::File& folder);
    // Chooser, then the save; the exported message only when it was written.
    void export_patch();
    // The save dialog for the current preset file; the file it hands over
    // is saved with the state.
    void save_preset();
    void set_patch_name (const juce::String& name);
    // The remembered preset folder when it exists, else the documents folder.
    juce::File get_preset_start_folder() const;
    // The file a save of the name into the user presets sub-folder writes:
    // the legal form of the whole name with the preset extension added.
    static juce::File user_preset_target (const juce::String& subdir, const juce::String& name);

    // A new save dialog in the editor (the previous one is released), opened
    // for the file with the callback.
    void show_save_preset_dialog (const juce::String& path, std::function<void (const juce::File&)> on_save);
    // The editor's file-exists question (made on first use) for the file.
    void show_file_exists_dialog (const juce::String& path, std::function<void (const juce::File&)> on_choice);
};

// The editor's panel controllers, in the order they were added; every pass
// (set-up, ticks, rebuilds, release) goes in that order.
class UixSet
{
public:
    UixSet() = default;
    // Releases the controllers first-added first.
    ~UixSet();

    // Takes the new controller over and tells it its set.
    void add (TheUixBase* controller);

    // Set-up steps 2 to 5 of each controller, all four before the next one.
    void set_up_all();
    void tick_all();
    void rebuilt_all();

    // The first controller of the class; "UixSet failed" and null for none.
    template <typename Type>
    Type* find_first() const
    {
        for (const auto& controller : controllers)
            if (auto* typed = dynamic_cast<Type*> (controller.get()))
                return typed;
        TheUixBase::uix_log_error ("UixSet failed");
        return nullptr;
    }

    int size() const noexcept { return static_cast<int> (controllers.size()); }
    Uix* get (int index) const { return controllers[static_cast<size_t> (index)].get(); }

    // The modulation tab's controller; "UixSet failed" and null for none.
    ModSysUix* find_mod_sys_uix() const;

private:
    std::vector<std::shared_ptr<Uix>> controllers;

    JUCE_DECLARE_NON_COPYABLE (UixSet)
};

} // namespace vlmk
