#pragma once
// The live displays two blocks add to their block widget.
//
// ModSysVisWid ("Visu" of the layout "ModVisBlock"): the modulation value
// that passes the visualiser block, one dot per sounding voice plus the
// voice-less value, rising from the bottom (unipolar) or around the middle
// (bipolar). Keys: clr, clr_inact (kept, unused), size (dot / width).
//
// LooperMatrix ("matrix" of "LoopholeWidget"): 6 x 6 dots, one row per loop
// slot; the column a slot is playing lights in on_clr, the rest show off_clr.
// Keys: on_clr, off_clr, size (dot / smaller cell side).
//
//     kit.add ("Visu", new ModSysVisWid (editor, weak_vis_block), true);
//     kit.add ("matrix", new LooperMatrix (editor, [looper] (int n) { return looper->get_positions (n); }), true);
//
// Both poll every 50 ms what the audio thread publishes (atomics) and
// repaint only when it changed. Message thread only.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layoutable.h"
#include "ui/framework/shown_timer.h"

namespace vlmk {

class ModSysVisBlock;

class ModSysVisWid : public juce::Component,
                     public Layoutable,
                     private ShownTimer
{
public:
    static constexpr int num_values = 25;

    // Shows nothing once the block has gone.
    ModSysVisWid (PluginUi* editor, std::weak_ptr<ModSysVisBlock> block);
    ~ModSysVisWid() override;

    // One poll: what the timer does.
    void update_from_block();
    void paint (juce::Graphics& g) override;

    NamedColour clr { "acc_2" };
    NamedColour clr_inact { "shade2" };
    float size = 0.2f;
    std::weak_ptr<ModSysVisBlock> block;
    std::array<float, num_values> values {};

private:
    void timerCallback() override { update_from_block(); }
};

class LooperMatrix : public juce::Component,
                     public Layoutable,
                     private ShownTimer
{
public:
    using ColumnFunction = std::function<std::vector<int> (int columns)>;

    LooperMatrix (PluginUi* editor, ColumnFunction columns_of);
    ~LooperMatrix() override;

    void update_from_looper();
    void resized() override;
    void paint (juce::Graphics& g) override;

    std::vector<int> active_columns;
    ColumnFunction column_function;
    NamedColour off_clr { "shade4" };
    NamedColour on_clr { "green" };
    int rows = 6;
    int columns = 6;
    float size = 0.5f;
    std::vector<juce::Rectangle<float>> cells;

private:
    void timerCallback() override { update_from_looper(); }
};

} // namespace vlmk
