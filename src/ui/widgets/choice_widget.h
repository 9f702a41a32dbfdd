#pragma once
// ChoiceWidget (layout kind "Choice"): shows and edits a choice parameter.
// It draws the current choice's name and below it one dot per choice, the
// current one in the "on" colour; with as_switch a two-choice parameter is
// a switch whose text colour shows the state. A left press steps to the next
// choice (wrapping), each step one undo transaction; a right press only
// opens a menu of all choices.
//
//     Choice=osc1_i2_mode sync_to="osc1_i2_mode" dot_area_h=0.25
//
// Keys: dot_on_clr, dot_off_clr, text_clr, text_off_clr, text_h,
// dot_area_h, dot_size, zero_is_off (accepted, no effect), as_switch.
// Unbound it shows "???" and ignores presses; so does a parameter without
// choice names. Message thread only.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layoutable.h"
#include "ui/widgets/syncers.h"

namespace vlmk {

class PluginParam;
class VlmkUndoManager;

class ChoiceWidget : public juce::Component,
                     public Layoutable,
                     public Syncable
{
public:
    explicit ChoiceWidget (PluginUi* editor);
    ~ChoiceWidget() override;

    void paint (juce::Graphics& g) override;
    void sync (std::shared_ptr<PluginParam> param, VlmkUndoManager* undo_manager) override;
    std::shared_ptr<PluginParam> get_synced_param() const override { return param; }

    // One edit of the value (its own undo transaction), then _on_choice.
    void set_choice (int index);
    // The press of a mouse button on the widget or inside it.
    void on_mouse_down (const juce::MouseEvent& event);
    // The menu a right press opens: one item per choice, in index order.
    juce::PopupMenu make_menu();
    // The current choice: the plain value truncated; 0 when not finite.
    int current_index() const;

    NamedColour dot_on_clr { "dot_on_clr" };
    NamedColour dot_off_clr { "dot_off_clr" };
    NamedColour text_clr { "text_normal" };
    NamedColour text_off_clr { "text_off" };
    float text_h = 1.0f;
    float dot_area_h = 0.2f;
    float dot_size = 0.5f;
    float zero_is_off = 0.0f;
    float as_switch = 0.0f;

    std::shared_ptr<PluginParam> param;
    std::shared_ptr<FloatValueSyncer> syncer;
    Signal<> _on_choice;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ChoiceWidget)
};

} // namespace vlmk
