#pragma once
// TheUi: the product editor on top of the editor base.
//
// It creates the components the layout script places by id, builds the
// script's "plugin_ui" definition into the main kit, sizes the window from
// the settings, paints the master layout's background, and on every timer
// tick keeps the keyboard focus usable and follows the high-contrast
// setting. Panels, widgets and controllers join it as they are built.
//
//     juce::AudioProcessorEditor* PluginProcessor::createEditor()
//     {
//         return create_plugin_editor (*this, model.get(), &settings, &user_message, instance_number,
//                                      last_editor_height, open_editor_count);
//     }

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

    void install_background_painter();
    OGL_Layout* find_ogl_layout (UiKit& kit) const;
    void add_to_main_kit (const juce::String& id, juce::Component* component, bool owned);
    bool read_bool_setting (const juce::String& key) const;

    // The product model behind the editor; null when the services hold no
    // model or another kind of model (then no block strips are made).
    TheModel* get_the_model() const noexcept { return the_model; }
    // The block-widget factory of a block strip ("midi_strip", "osc1_strip",
    // "fil_strip", "fx1_strip"); null when the strip was not made.
    std::shared_ptr<BlockWidgetFactory> get_block_widget_factory (const juce::String& strip_id) const;

    bool closing = false;
    bool ready = false;

    // The preset dialogs: the save dialog is made anew for each save, the
    // file-exists question once and reused.
    std::shared_ptr<FileExistsDialog> file_exists_dialog;
    std::shared_ptr<SavePresetDialog> save_preset_dialog;

private:
    void create_named_components();
    void create_block_strips();
    // The expression-source items "exp1".."exp3" and the matrix "mod_matrix".
    void add_modulation_components();
    void add_display_components (TheModel* model);
    void register_component_factories();
    // The panel set: built in its fixed order, then set up controller by
    // controller.
    void set_up_panels();
    void apply_focus_rule();

    TheModel* const the_model;
    std::map<juce::String, std::shared_ptr<BlockWidgetFactory>> block_widget_factories;
};

juce::AudioProcessorEditor* create_plugin_editor (juce::AudioProcessor& processor, const EditorServices& services);


} // namespace vlmk
