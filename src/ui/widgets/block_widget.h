#pragma once
// BlockWidget: the panel of one block in a block strip. A header with the
// power button "is_on", the menu button "burger" and the name "block_name",
// the rule "line" under it, and the block's controls "p_<i>" (generic
// parameters) and "s_<k>" (switch parameters), all built from the layout
// definition named like the widget's kit. The line turns "block_clip_clr"
// while a playing copy of the block is overloaded; the widget greys out
// while the block's power switch is off. A press on "burger" (or a right
// press on "block_name") opens the module menu: save, reset, remove or
// exchange the module, load its module presets.
//
// BlockWidgetFactory makes the widgets of one strip and binds their controls:
//
//     auto factory = std::make_shared<BlockWidgetFactory> (chain, &undo);
//     std::unique_ptr<BlockWidget> w (factory->make_block_widget (editor, module_tree));
//
// The widget holds its block, the block's copies and the factory weakly; a
// menu action that comes after the widget or its block has gone does
// nothing. Message thread only.

#include <map>
#include <memory>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "blocks/block_ui.h"
#include "presets/block_preset_set.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/menu_builder.h"
#include "ui/framework/named_colours.h"
#include "ui/framework/ui_kit.h"
#include "ui/framework/shown_timer.h"

namespace vlmk {

class BlockChain;
class BlockWidget;
class BlockWidgetFactory;
class LabeledSlider;
class PluginParam;
class PluginUi;
class VlmkUndoManager;
class VoiceBlock;
struct BlockKey;

// The block widget's controller: what a block's editor binding uses, on the
// widget's own kit. Ids the kit lacks log "UixSet failed".
class BlockUix : public BlockUi,
                 public Receiver
{
public:
    BlockUix (PluginUi* editor, UiKit& kit, BlockWidget& widget);
    ~BlockUix() override;

    juce::Component* find (const juce::String& id) const override;
    void add (const juce::String& id, std::shared_ptr<juce::Component> component) override;
    void add_curve_display (const juce::String& id, std::shared_ptr<PluginParam> param) override;
    void add_modulation_display (const juce::String& id, std::weak_ptr<ModSysVisBlock> block) override;
    void add_loop_matrix (const juce::String& id, std::function<std::vector<int> (int)> columns_of) override;
    void add_image_button (const juce::String& id, const juce::String& image_name, float normal, float over,
                           float down) override;
    void on_files_dropped (const juce::String& id, std::function<bool (const juce::StringArray&)> accepts,
                           std::function<void (const juce::StringArray&)> dropped) override;
    Receiver& get_receiver() override { return *this; }
    void set_greyed_out (const juce::String& id, bool greyed_out) override;
    void set_visible (const juce::String& id, bool visible) override;
    void set_label_text (const juce::String& id, const juce::String& text) override;
    void on_param_changed (std::shared_ptr<PluginParam> param, std::function<void()> callback) override;
    void bind_greyed_out_to_param (std::shared_ptr<PluginParam> param, const juce::String& id) override;
    void bind_slider_value_callback (const juce::String& id, std::function<juce::String (float)> text) override;
    void bind_slider_text (const juce::String& id, const juce::String& prefix, const juce::String& suffix) override;
    void bind_sync_rate_text (const juce::String& id) override;
    void set_slider_text (const juce::String& id, const juce::String& text) override;
    void set_tooltip (const juce::String& id, const juce::String& text) override;
    void update_rate_label (const juce::String& slider_id, const juce::String& label_id, float& cached) override;
    void update_bpm_label (double bpm, const juce::String& label_id, float& cached) override;
    void show_sync_rate_menu (const juce::String& label_id, const juce::String& slider_id,
                              const juce::String& undo_name, bool short_form) override;
    void show_bpm_menu (const juce::String& widget_id, std::shared_ptr<PluginParam> sync,
                        std::shared_ptr<PluginParam> bpm, const juce::String& undo_name) override;
    void add_slider_value_menu (const juce::String& id, const juce::StringArray& names,
                                const juce::Array<float>& values) override;
    void on_mouse_down (const juce::String& id, std::function<void()> callback) override;
    void set_on_tick (std::function<void()> callback) override;
    MenuPresenter& get_menus() override;
    FileChooserService& get_chooser() override;
    UixState<juce::File>& get_training_folder() override;

    void on_right_mouse_down (const juce::String& id, std::function<void()> callback);
    // Asynchronously, at the mouse position.
    // At the mouse, with at least that many columns.
    void show_menu (const MenuBuilder& menu, int min_columns = 1);

    PluginUi* const editor;

private:
    Layoutable* find_layoutable (const juce::String& id) const;
    LabeledSlider* find_slider (const juce::String& id) const;
    // The change as one undo step of that name, while the widget lives.
    std::function<void (std::function<void()>)> make_undo_step (const juce::String& name);

    UiKit& kit;
    BlockWidget& widget;
    // Stands in for the model's folder in an editor without the product model.
    UixState<juce::File> own_training_folder;
};

class BlockWidget : public H_Layout,
                    public ShownTimer
{
public:
    static constexpr int tick_ms = 50;

    static constexpr const char* save_item_text = "SAVE MODULE PRESET AS ... ";
    static constexpr const char* name_message = "ENTER THE NAME OF THE PRESET:";

    BlockWidget (PluginUi* editor, const juce::String& layout_name, const juce::String& label_text, bool movable,
                 std::shared_ptr<VoiceBlock> block, BlockWidgetFactory* factory);
    ~BlockWidget() override;

    // Connects the header and the block's own binding; the factory calls it
    // once the controls are bound.
    void bind_controls();
    void set_tooltip (const juce::String& text) override;
    void timerCallback() override;
    // Without a voice: the block's own overload; else whether a copy whose
    // voice plays is overloaded.
    bool is_clipping() const;
    // Only a block of the middle group (order 0..999) moves in its strip.
    bool allows_strip_drag() const override { return movable; }

    // The module menu, shown through the editor's menu presenter.
    void show_module_menu();
    // Its items and actions (what show_module_menu shows).
    MenuBuilder make_module_menu();

    UiKit kit;
    BlockUix uix;
    const juce::String layout_name;
    std::weak_ptr<VoiceBlock> block;
    BlockPresetSet preset_set;
    Layoutable* line = nullptr;
    bool clip_shown = false;
    NamedColour normal_colour { "frame_clr" };
    NamedColour clip_colour { "block_clip_clr" };
    std::function<void()> on_tick;
    std::vector<std::weak_ptr<VoiceBlock>> block_copies;
    std::weak_ptr<BlockWidgetFactory> factory;
    const bool movable;

private:
    // The menu's actions; each finds the widget and its block again first.
    void ask_preset_name();
    void store_user_preset (const juce::String& name, bool replace);
    void reset_module();
    void remove_module();
    void exchange_module (const BlockKey& key);
    void load_preset (bool factory_preset, const juce::String& name);
    juce::ValueTree find_module_tree() const;
};

class BlockWidgetFactory : public std::enable_shared_from_this<BlockWidgetFactory>
{
public:
    BlockWidgetFactory (std::shared_ptr<BlockChain> chain, VlmkUndoManager* undo_manager);

    // Owned by the caller; null when the chain has no block for the tree.
    BlockWidget* make_block_widget (PluginUi* editor, const juce::ValueTree& module);
    // The override for the block's type, else its own widget type, else
    // "GenericBlockWidget_" + its generic parameter count.
    juce::String get_widget_name (const VoiceBlock& block) const;

    std::weak_ptr<BlockChain> chain;
    VlmkUndoManager* undo_manager;
    std::map<juce::String, juce::String> widget_overrides;
};

// Fills the menu with the block types of the factory's chain, each listed
// once under its section: its first instance not in the strip, or greyed out
// when every instance is. A column ends before the section header (or
// separator) met after more than 12 lines. Choosing a type calls `chosen`
// with its key and block (not when the block has gone by then).
void build_module_menu (BlockWidgetFactory& factory, MenuBuilder& menu,
                        std::function<void (const BlockKey&, std::shared_ptr<VoiceBlock>)> chosen);

// Item texts with the look and feel's option markers: "%", "§" and "$" (an
// option with a ticked box), and "%", "§" and, when on, "$".
juce::String make_option_item_text (const juce::String& text);
juce::String make_tick_item_text (const juce::String& text, bool on);

} // namespace vlmk
