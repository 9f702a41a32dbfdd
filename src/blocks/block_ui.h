#pragma once
// BlockUi: what a block's editor binding reaches of the widget that shows it.
// The editor implements it for each block widget and calls the block's
// VoiceBlock::add_extra_widgets (before the widget's layout is read) and
// VoiceBlock::bind_ui (once its controls are bound) with it; blocks never see
// the editor's classes.
//
//     void bind_ui (BlockUi& ui) override
//     {
//         ui.set_on_tick (hold_weakly (*this, [&ui] (MyBlock& self) { ui.set_greyed_out ("led", ! self.lit()); }));
//         ui.on_mouse_down ("src_label", hold_weakly (*this, [] (MyBlock& self) { self.step_sample (true); }));
//     }
//
// Ids are those of the widget's kit; an id the kit does not have logs
// "UixSet failed" and the call does nothing. Message thread only; the
// callbacks a block hands over live as long as the widget, which may outlive
// the block: they hold the block weakly (hold_weakly).

#include "core/linkable.h"
#include "core/property.h"
#include "platform/ui_services.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace juce { class Component; }

namespace vlmk {

class ModSysVisBlock;
class PluginParam;

class BlockUi
{
public:
    virtual ~BlockUi() = default;

    // The kit's component of that id, or null (no log).
    virtual juce::Component* find (const juce::String& id) const = 0;
    // Registers a component made in code; it wins over one of the same id
    // that the layout would build. Only from add_extra_widgets.
    virtual void add (const juce::String& id, std::shared_ptr<juce::Component> component) = 0;
    // Registers the editor's curve-map display of the parameter under the id
    // (only from add_extra_widgets).
    virtual void add_curve_display (const juce::String& id, std::shared_ptr<PluginParam> param) = 0;
    // Registers the editor's display of the visualiser's values (only from
    // add_extra_widgets).
    virtual void add_modulation_display (const juce::String& id, std::weak_ptr<ModSysVisBlock> block) = 0;
    // Registers the editor's loop matrix; the function gives the active
    // column of each loop for a number of columns (only from add_extra_widgets).
    virtual void add_loop_matrix (const juce::String& id, std::function<std::vector<int> (int columns)> columns_of) = 0;
    // Registers a button drawn from the embedded image at these opacities
    // (normal, over, down); only from add_extra_widgets.
    virtual void add_image_button (const juce::String& id, const juce::String& image_name, float normal, float over,
                                   float down) = 0;
    // The file-drop layout of that id takes the files `accepts` answers
    // true for and hands them to `dropped`.
    virtual void on_files_dropped (const juce::String& id, std::function<bool (const juce::StringArray&)> accepts,
                                   std::function<void (const juce::StringArray&)> dropped) = 0;
    // The receiver of the widget's connections: they end with the widget.
    virtual Receiver& get_receiver() = 0;
    virtual void set_greyed_out (const juce::String& id, bool greyed_out) = 0;
    virtual void set_visible (const juce::String& id, bool visible) = 0;
    virtual void set_label_text (const juce::String& id, const juce::String& text) = 0;
    // The callback runs on the message thread after each change of the
    // parameter's value.
    virtual void on_param_changed (std::shared_ptr<PluginParam> param, std::function<void()> callback) = 0;
    // The component is greyed out while the parameter's normalised value is
    // not above 0.5, following its changes.
    virtual void bind_greyed_out_to_param (std::shared_ptr<PluginParam> param, const juce::String& id) = 0;
    // The label of the labeled slider of that id shows its value through
    // the function.
    virtual void bind_slider_value_callback (const juce::String& id, std::function<juce::String (float)> text) = 0;
    // The label shows prefix + the parameter's value + suffix.
    virtual void bind_slider_text (const juce::String& id, const juce::String& prefix, const juce::String& suffix) = 0;
    // While dragged the label shows the value as the parameter formats it;
    // once released, the parameter's short name ("unsynced" when unbound).
    virtual void bind_sync_rate_text (const juce::String& id) = 0;
    virtual void set_slider_text (const juce::String& id, const juce::String& text) = 0;
    virtual void set_tooltip (const juce::String& id, const juce::String& text) = 0;
    // Writes the slider's tempo-sync rate name into the label when its value
    // differs from the cached one, and caches it.
    virtual void update_rate_label (const juce::String& slider_id, const juce::String& label_id, float& cached) = 0;
    // Writes the tempo, rounded, into the label when it differs from the
    // cached one, and caches it.
    virtual void update_bpm_label (double bpm, const juce::String& label_id, float& cached) = 0;
    // Menus at the mouse position. The rate menu sets the slider's parameter
    // to the chosen rate (cycles per bar), the short one offers no bar counts
    // above 4; the tempo menu (20 .. 199) switches sync off and sets the
    // tempo. Each choice is one undo step of that name.
    virtual void show_sync_rate_menu (const juce::String& label_id, const juce::String& slider_id,
                                      const juce::String& undo_name, bool short_form) = 0;
    virtual void show_bpm_menu (const juce::String& widget_id, std::shared_ptr<PluginParam> sync,
                                std::shared_ptr<PluginParam> bpm, const juce::String& undo_name) = 0;
    // A right press on the bound control of that id offers the names; the
    // chosen one sets the value beside it (equal counts, else nothing).
    virtual void add_slider_value_menu (const juce::String& id, const juce::StringArray& names,
                                        const juce::Array<float>& values) = 0;
    // A press on the component (either button) calls the callback.
    virtual void on_mouse_down (const juce::String& id, std::function<void()> callback) = 0;
    // Called on every tick of the widget's 50 ms timer; empty for none.
    virtual void set_on_tick (std::function<void()> callback) = 0;
    virtual MenuPresenter& get_menus() = 0;
    // The editor's file chooser, and the folder it last took training audio
    // from (the model's, remembered across editors).
    virtual FileChooserService& get_chooser() = 0;
    virtual UixState<juce::File>& get_training_folder() = 0;
};

// A callback for a block's editor hook that holds the block weakly: it calls
// fn (block, arguments...) while the block lives and does nothing after.
template <typename Block, typename Fn>
auto hold_weakly (Block& block, Fn fn)
{
    return [weak = block.weak_from_this(), fn = std::move (fn)] (auto&&... args)
    {
        if (const auto self = std::static_pointer_cast<Block> (weak.lock()))
            fn (*self, std::forward<decltype (args)> (args)...);
    };
}

} // namespace vlmk
