#pragma once
// MSEGDisplay: the widget in which the user draws an LFO's shape, the "MSEG"
// property of its source tree (points (x, y, curvature) over the unit square).
//
//     auto* mseg = new MSEGDisplay (editor, source_tree, model->get_undo_manager());
//     kit.add ("mseg", mseg, true);
//     mseg->set_horizontal_divisions (8);  mseg->set_vertical_divisions (12);
//     mseg->set_bipolar (true);
//
// It draws the shape as a line over a gradient-filled area, the grid of the
// two edit divisions (lines of emphasised divisors drawn thicker), a dot on
// every point and a circle on every curvature handle, and one moving dot per
// voice slot in which the LFO runs (child components moved every 50 ms).
//
// Gestures, each one named undo transaction from mouse down to mouse up:
// modifier or right click with more than one horizontal division paints a
// flat step over a grid cell ("Set MSEG-bars"); a press on a handle bends its
// segment ("Move MSEG-curvature point"); a press on a point drags it ("Drag
// MSEG-point in MSEG"); a press elsewhere adds a point and drags it ("Add
// MSEG-point"); a double click near a point removes it ("Remove MSEG-point"),
// except on the point the same double click's first press added, which it
// takes back without an undo step.
// Without an undo manager the widget only displays. A gesture that the shape
// changing from outside (undo, a preset) or the widget's destruction cuts
// short is closed; an area without width or height takes no gesture.
//
// Keys: line_clr, dot_clr, crv_dot_clr, snap_clr, zero_clr, pos_dot_clr
// (colour names); dot_size, thick, pos_dot_size (fractions of the height),
// grab_rad (multiple of dot_size), snap_thick, zero_thick (pixels).
// Message thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/value_tree_signals.h"
#include "modulation/mseg_shape.h"
#include "ui/framework/layoutable.h"
#include "ui/framework/shown_timer.h"

namespace vlmk {

class ModSrcCFO;
class VlmkUndoManager;

// The steps whose multiples the grid emphasises for a division count, in
// increasing weight; empty for counts without emphasis.
std::vector<int> mseg_grid_steps (int divisions);
// The weight of grid line j: the 1-based index of the last step dividing j, else 0.
int mseg_grid_weight (int divisions, int j);

class MSEGDisplay : public juce::Component,
                    public Layoutable,
                    private ShownTimer
{
public:
    // Division counts above this draw and snap as this many.
    static constexpr int max_divisions = 64;
    static constexpr int curve_step_factor = 20;
    // Most polyline points of one curved segment.
    static constexpr int max_segment_steps = 4096;

    MSEGDisplay (PluginUi* editor, juce::ValueTree source_tree, VlmkUndoManager* undo_manager);
    ~MSEGDisplay() override;

    void set_horizontal_divisions (int n);
    void set_vertical_divisions (int n);
    void set_bipolar (bool on);
    void reload_shape();
    void rebuild_curve_paths (const MSEGShape& shape);
    void rebuild_grid();

    // Pixel to shape coordinates (clamped to 0..1; the value snaps to the
    // vertical divisions).
    float x_to_phase (float x) const;
    float y_to_value (float y) const;
    float grab_radius() const { return grab_rad * dot_size; }
    // The pixel of a shape point.
    juce::Point<float> to_pixel (float x, float y) const;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // One run of the 50 ms timer.
    void update_position_dots();

    class DotComponent : public juce::Component
    {
    public:
        DotComponent (int slot, juce::Colour colour);
        void paint (juce::Graphics& g) override;

        const int slot;
        const juce::Colour colour;
    };

    NamedColour line_clr { "mseg_line_clr" };
    NamedColour area_clr { "mseg_area_clr" };
    NamedColour dot_clr { "mseg_dot_clr" };
    NamedColour crv_dot_clr { "mseg_crv_dot_clr" };
    NamedColour snap_clr { "mseg_snap_line_clr" };
    NamedColour zero_clr { "mseg_zero_line_clr" };
    NamedColour pos_dot_clr { "mseg_pos_dot_clr" };
    float dot_size = 0.02f;
    float thick = 0.01f;
    float grab_rad = 1.0f;
    float snap_thick = 0.5f;
    float zero_thick = 0.5f;
    float pos_dot_size = 0.02f;

    int h_snap = 8;
    int v_snap = 12;
    bool bipolar = false;

    juce::ValueTree tree;
    VlmkUndoManager* undo_manager;
    MSEGShape shape = mseg_default();
    MSEGShape drag_snapshot = mseg_default();

    juce::Path line_path, area_path, dot_path, handle_path, grid_path, grid_path_2;

    int dragged_index = -1;
    bool bars = false;
    bool curvature_gesture = false;
    float curvature_at_start = -666.0f;
    bool rising = false;

    std::vector<std::unique_ptr<DotComponent>> dots;

    // Whether a gesture's transaction is open.
    bool is_in_gesture() const noexcept { return transaction_open; }

private:
    void timerCallback() override { update_position_dots(); }

    // Margin, inner width and height in pixels.
    float margin() const;
    float inner_width() const;
    float inner_height() const;
    bool has_area() const;

    // The point of that index was added by the last gesture, whose
    // transaction is still the current one.
    bool is_point_just_added (int index) const;
    void begin_gesture (const juce::String& name);
    // Closes the open gesture, if any, and forgets its state.
    void end_gesture();
    void write (const MSEGShape& new_shape);
    void on_property_changed (const juce::Identifier& property);

    ValueTreeSignals signals;
    std::weak_ptr<ModSrcCFO> lfo;
    bool transaction_open = false;
    bool continues_add = false;
    bool writing = false;
    int added_index = -1;
    std::uint64_t added_transaction = 0;

    JUCE_DECLARE_NON_COPYABLE (MSEGDisplay)
};

} // namespace vlmk
