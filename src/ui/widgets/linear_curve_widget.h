#pragma once
// LinearCurveWidget: edits a break-point response curve stored as one var
// property of a tree (the LinearCurveData form).
//
//     kit.add ("curve_edit", new LinearCurveWidget (editor, source_tree,
//                                                   juce::Identifier ("LINEAR_CURVE"), undo), true);
//
// A press within 20 pixels (|dx| + |dy|) of a point's anchor (the top-left
// corner of its dot) grabs it ("Drag map-point"); a press strictly between
// two points' x adds one and drags it ("Add map-point"); a double click on an
// inner point removes it ("Remove map-point"). Each gesture is one undo
// transaction from mouse down to mouse up; a press that grabs or adds nothing
// opens none. The curve is read from the tree for every gesture and paint,
// never kept. A gesture that a change of the curve from outside or the
// widget's destruction cuts short is closed; an area without width or height
// takes no gesture. Without an undo manager the widget only displays, unless
// it writes without undo: then it edits as usual but stores the curve once
// per gesture, at mouse up (values of the user setup, whose every change
// rewrites the setup file):
//
//     auto* curve = new LinearCurveWidget (editor, setup_tree, juce::Identifier ("E1Curve"), nullptr);
//     curve->write_without_undo = true;
//
// Keys: line_clr, dot_clr (colour names, "shade6"), dot_size, thick
// (fractions of the height). Message thread only.

#include <memory>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/value_tree_signals.h"
#include "modulation/linear_curve.h"
#include "ui/framework/layoutable.h"

namespace vlmk {

class VlmkUndoManager;

class LinearCurveWidget : public juce::Component,
                          public Layoutable
{
public:
    // Largest |dx| + |dy| in pixels from a point's anchor that grabs it.
    static constexpr float grab_distance = 20.0f;

    LinearCurveWidget (PluginUi* editor, juce::ValueTree tree, juce::Identifier property, VlmkUndoManager* undo_manager);
    ~LinearCurveWidget() override;

    LinearCurveData read_curve() const;
    // (0, 0, IW, IH): where the anchors lie.
    juce::Rectangle<float> inner_area() const;
    // The anchor pixel of a curve point.
    juce::Point<float> anchor_of (float x, float y) const;
    // The point whose anchor lies within grab_distance, else -1.
    int hit_test (const LinearCurveData& curve, juce::Point<float> at) const;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    NamedColour line_clr { "shade6" };
    NamedColour dot_clr { "shade6" };
    float dot_size = 0.05f;
    float thick = 0.01f;

    juce::ValueTree tree;
    juce::Identifier property;
    VlmkUndoManager* undo_manager;
    int grabbed_index = -1;
    // Edits without undo, stored once per gesture.
    bool write_without_undo = false;

    bool is_in_gesture() const noexcept { return gesture_open; }

private:
    bool has_area() const;
    bool can_edit() const { return undo_manager != nullptr || write_without_undo; }
    juce::Point<float> to_curve (juce::Point<float> at) const;
    void begin_gesture (const juce::String& name);
    void write (const LinearCurveData& curve);
    void store (const LinearCurveData& curve, juce::UndoManager* undo);
    // Closes the open gesture; a curve held back for the end is stored
    // when commit is set, else dropped.
    void end_gesture (bool commit);

    // Without undo: the curve of the running gesture, stored at its end.
    std::unique_ptr<LinearCurveData> pending;

    ValueTreeSignals signals;
    bool gesture_open = false;
    bool writing = false;

    JUCE_DECLARE_NON_COPYABLE (LinearCurveWidget)
};

} // namespace vlmk
