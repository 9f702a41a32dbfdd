#pragma once
// TheUi: the product editor on top of the editor base.
//
// It creates the components the layout script places by id and the factories
// of the script's code-made kinds, builds the script's "plugin_ui"
// definition into the main kit, sizes the window from the settings, binds
// the widgets to the model's parameters, builds and sets up the panel
// controllers, gives the framework's default look and feel the product's
// colours and paints the master layout's background. On every timer tick it
// refreshes the panels, keeps the keyboard focus usable and follows the
// high-contrast setting.
//
//     juce::AudioProcessorEditor* PluginProcessor::createEditor()
//     {
//         return create_plugin_editor (*this, model.get(), &settings, &user_message, instance_number,
//                                      last_editor_height, open_editor_count);
//     }
//
// Message thread only.

#include <map>
#include <memory>

#include "plugin/editor_factory.h"
#include "ui/framework/ogl_layout.h"
#include "ui/framework/plugin_ui.h"

namespace vlmk {

class BlockWidgetFactory;
class FileExistsDialog;
class SavePresetDialog;
class TheModel;

class TheUi : public PluginUi
{
public:
    TheUi (juce::AudioProcessor& processor, const EditorServices& services);
    ~TheUi() override;

    void on_timer() override;
    void rebind() override;

    // The high-contrast painter (opaque black) while high_contrast is on,
    // else the gradient from gradient_top down to the master's background.
    void install_background_painter();
    // The first OGL_Layout of the kit; null for none.
    OGL_Layout* find_ogl_layout (UiKit& kit) const;
    void add_to_main_kit (const juce::String& id, juce::Component* component, bool owned);
    // The settings value as bool; false when missing or not a number.
    bool read_bool_setting (const juce::String& key) const;
    // The look and feel takes the current values of the product's colours
    // for buttons, combo boxes and text editors (their "hcm_" variants while
    // high contrast is on). The editor gives them to the framework's default
    // look and feel.
    static void apply_look_and_feel_colours (juce::LookAndFeel& look);

    // The product model behind the editor; null when the services hold no
    // model or another kind of model (then no block strips are made).
    TheModel* get_the_model() const noexcept { return model; }
    // The block-widget factory of a block strip ("midi_strip", "osc1_strip",
    // "fil_strip", "fx1_strip"); null when the strip was not made.
    std::shared_ptr<BlockWidgetFactory> get_block_widget_factory (const juce::String& strip_id) const;

    // The preset dialogs: the save dialog is made anew for each save, the
    // file-exists question once and reused.
    std::shared_ptr<FileExistsDialog> file_exists_dialog;
    std::shared_ptr<SavePresetDialog> save_preset_dialog;
    // From the start of the destructor: nothing repaints or rebinds.
    bool closing = false;
    // From the end of the constructor: the timer ticks do their work.
    bool ready = false;

private:
    // The widget makers of the script's built-in kinds.
    static void register_widget_kinds();
    void create_named_components();
    void create_block_strips();
    void register_component_factories();
    // Binds every widget of the main kit to the model's parameter of its
    // sync_to id.
    void bind_widgets_to_params();
    // The panel controllers, in the order of every later pass.
    void build_uix_set();
    // Remembers a new owner of the keyboard focus and takes the focus back
    // from a widget without an id; false when the focus moved to a
    // component that is no Layoutable (the tick ends there).
    bool apply_focus_rule();

    TheModel* const model;
    std::map<juce::String, std::shared_ptr<BlockWidgetFactory>> block_widget_factories;
};

juce::AudioProcessorEditor* create_plugin_editor (juce::AudioProcessor& processor, const EditorServices& services);

} // namespace vlmk
