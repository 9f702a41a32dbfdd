#pragma once
// BlockWidget: the panel of one block in a block strip. A header with the
// power button "is_on", the menu button "burger" and the name "block_name",
// the rule "line" under it, and the block's controls "p_<i>" (generic
// parameters) and "s_<k>" (switch parameters), all built from the layout
// definition named like the widget's kit. The line turns "block_clip_clr"
// while the block is overloaded; the widget greys out while the block's
// power switch is off.
//
// BlockWidgetFactory makes the widgets of one strip and binds their controls:
//
//     auto factory = std::make_shared<BlockWidgetFactory> (chain, &undo);
//     std::unique_ptr<BlockWidget> w (factory->make_block_widget (editor, module_tree));
//
// Message thread only.

#include <map>
#include <memory>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layout_containers.h"
#include "ui/framework/named_colours.h"
#include "ui/framework/ui_kit.h"

namespace vlmk {

class BlockChain;
class BlockWidgetFactory;
class PluginUi;
class VlmkUndoManager;
class VoiceBlock;

class BlockWidget : public H_Layout,
                    public juce::Timer
{
public:
    static constexpr int tick_ms = 50;

    BlockWidget (PluginUi* editor, const juce::String& layout_name, const juce::String& label_text, bool movable,
                 std::shared_ptr<VoiceBlock> block, BlockWidgetFactory* factory);
    ~BlockWidget() override;

    // Connects the header; the factory calls it once the controls are bound.
    void bind_controls();
    void set_tooltip (const juce::String& text) override;
    void timerCallback() override;
    // Whether the block (or, once it has gone, nothing) is overloaded.
    bool is_clipping() const;
    // Only a block of the middle group (order 0..999) moves in its strip.
    bool allows_strip_drag() const override { return movable; }

    UiKit kit;
    const juce::String layout_name;
    std::weak_ptr<VoiceBlock> block;
    Layoutable* line = nullptr;
    bool clip_shown = false;
    NamedColour normal_colour { "frame_clr" };
    NamedColour clip_colour { "block_clip_clr" };
    std::function<void()> on_tick;
    BlockWidgetFactory* factory;
    const bool movable;
};

class BlockWidgetFactory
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

} // namespace vlmk
