#pragma once
// BlockStripUix: keeps one block strip widget in step with one strip of the
// state and turns the user's gestures on it into strip edits.
//
// The strip's signals drive the widget: a module inserted makes its block
// widget, a module removed drops it, an order change moves it (not across
// the fixed groups). The user's gestures edit only the strip state:
//   - the plus button offers the strip's block types; the chosen one is
//     appended (a switched-off chain is switched on in the same undo step);
//   - a right press on a block (not on its sliders, choices, name or burger)
//     offers "REMOVE"; blocks of the MIDI strip offer nothing;
//   - a drag moves the module, a drag out of the strip removes it.
// A plain left click on a block changes nothing. When the strip changed
// during a drag in a way the widget refused to show, the release rebuilds the
// row from the strip.
//
//     uix_set->add (new BlockStripUix (this, model->fx1_strip));   // "fx1_strip" in the main kit
//     auto page = std::make_shared<BlockStripUix> (ui, strip, "blockchain", &page_kit);
//
// Message thread only. The strip state takes the model lock for its edits.

#include <memory>

#include <juce_data_structures/juce_data_structures.h>

#include "ui/panels/uix_base.h"

namespace vlmk {

class BlockStripState;
class BlockStripWidget;
class BlockWidgetFactory;
class VoiceBlock;
struct BlockKey;

class BlockStripUix : public TheUixBase
{
public:
    // An empty widget id stands for the strip name + "_strip", a null kit
    // for the editor's main kit.
    BlockStripUix (TheUi* ui, std::shared_ptr<BlockStripState> strip, const juce::String& widget_id = {},
                   UiKit* kit = nullptr);
    ~BlockStripUix() override;

    void connect_model_signals() override;
    void update_view() override;
    UiKit& get_kit() override { return *kit; }

    BlockStripWidget* get_block_strip_widget();
    const juce::String& get_widget_id() const noexcept { return widget_id; }
    juce::String get_strip_name() const;

    // The chain switch of a main strip's widget id ("midi_strip" -> "midi_on",
    // "osc1_strip" -> "osc1_chain_on", ...); empty for any other id.
    static juce::String on_param_of (const juce::String& widget_id);

    void add_block_widget (int index);
    // Every block widget anew, in the strip's order.
    void rebuild_block_widgets();
    void show_module_menu();
    void add_module (const BlockKey& key, std::shared_ptr<VoiceBlock> block);
    void ensure_chain_on();
    // On a press on the block widget of the module.
    void show_remove_menu (const juce::ValueTree& module, const juce::MouseEvent& press);
    void remove_module_at (int index);
    void move_module (int old_index, int new_index);

private:
    std::shared_ptr<BlockWidgetFactory> factory;
    std::shared_ptr<BlockStripState> strip;
    juce::String widget_id;
    UiKit* kit;
};

} // namespace vlmk
