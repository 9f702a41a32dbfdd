/*
 * Edits a curve held as one property of a ValueTree: a press grabs or adds a point, a drag moves
 * it and a double click removes it. The handlers read the whole curve, derive a changed copy and
 * pass it to write. That copy goes to the tree inside an undo transaction or, with
 * write_without_undo, waits in pending until the gesture ends. grabbed_index and gesture_open
 * carry the state from one mouse event to the next.
 */
#include "ui/widgets/linear_curve_widget.h"

#include <cmath>

#include "state/undo.h"

namespace vlmk {

LinearCurveWidget::LinearCurveWidget (PluginUi* editor, juce::ValueTree t, juce::Identifier id, VlmkUndoManager* undo)
    : Layoutable (editor, this), tree (t), property (id), undo_manager (undo), signals (t)
{
    add_string_param ("line_clr", &line_clr.name);
    add_string_param ("dot_clr", &dot_clr.name);
    add_float_param ("thick", &thick);
    add_float_param ("dot_size", &dot_size);

    // A ValueTree also reports changes in its child nodes, hence the check of the node. On an
    // outside change the pending copy is dropped, not stored, so it cannot overwrite the new
    // curve.
    signals._on_property_changed.connect (this, [this] (juce::ValueTree& node, const juce::Identifier& changed) {
        if (node != tree || changed != property)
            return;
        // A curve replaced from outside ends a running drag: its index
        // belongs to the old curve.
        if (! writing)
            end_gesture (false);
        repaint();
    });
}

LinearCurveWidget::~LinearCurveWidget()
{
    // Commits, so an edit still held in pending is not lost with the widget.
    end_gesture (true);
    disconnect_all();
}

LinearCurveData LinearCurveWidget::read_curve() const
{
    // The unsaved copy comes first, so painting and further dragging see the edits made so far.
    if (pending != nullptr)
        return *pending;
    return LinearCurveData::from_var (tree.getProperty (property));
}

juce::Rectangle<float> LinearCurveWidget::inner_area() const
{
    // A dot's diameter is a share of the height. Taking it off both sides keeps dots at the far
    // edges inside: 300 by 100 with dot_size 0.1 leaves 290 by 90.
    const float d = (float) getHeight() * dot_size;
    return { 0.0f, 0.0f, std::max ((float) getWidth() - d, 0.0f), std::max ((float) getHeight() - d, 0.0f) };
}

bool LinearCurveWidget::has_area() const
{
    // The mouse handlers check this before calling to_curve, which divides by both sides of the
    // area.
    const auto area = inner_area();
    return area.getWidth() > 0.0f && area.getHeight() > 0.0f && std::isfinite (area.getWidth())
           && std::isfinite (area.getHeight());
}

juce::Point<float> LinearCurveWidget::anchor_of (float x, float y) const
{
    const auto area = inner_area();
    // This is the top left corner of the dot, not its centre, and y = 1 lies at the top. In an
    // area of 290 by 90 the point (0.5, 0.25) gives (145, 67.5).
    return { area.getWidth() * x, area.getHeight() * (1.0f - y) };
}

juce::Point<float> LinearCurveWidget::to_curve (juce::Point<float> at) const
{
    const auto area = inner_area();
    return { juce::jlimit (0.0f, 1.0f, at.x / area.getWidth()), juce::jlimit (0.0f, 1.0f, 1.0f - at.y / area.getHeight()) };
}

int LinearCurveWidget::hit_test (const LinearCurveData& curve, juce::Point<float> at) const
{
    const auto mapped = to_curve (at);
    // The nearest point is chosen in curve units, but the grab test below is in pixels and adds
    // the two distances, so offsets of 3 and 4 count as 7.
    const int i = curve.nearest_point (mapped.x, mapped.y);
    if (i < 0)
        return -1;
    const auto anchor = anchor_of (curve.xs[i], curve.ys[i]);
    return std::abs (anchor.x - at.x) + std::abs (anchor.y - at.y) < grab_distance ? i : -1;
}

void LinearCurveWidget::begin_gesture (const juce::String& name)
{
    if (! write_without_undo)
        undo_manager->begin_transaction (name);
    // Set in both modes, as mouseDrag and the guards against a second gesture depend on it.
    gesture_open = true;
}

void LinearCurveWidget::store (const LinearCurveData& curve, juce::UndoManager* undo)
{
    // The tree calls its listeners during setProperty. The flag marks the change as this widget's
    // own; without it the first write would end the drag. It is reset when the scope is left.
    const juce::ScopedValueSetter<bool> own_write (writing, true);
    tree.setProperty (property, curve.to_var(), undo);
}

void LinearCurveWidget::write (const LinearCurveData& curve)
{
    if (write_without_undo)
    {
        pending = std::make_unique<LinearCurveData> (curve);
        repaint();
        return;
    }
    store (curve, undo_manager);
}

void LinearCurveWidget::end_gesture (bool commit)
{
    grabbed_index = -1;
    if (gesture_open && ! write_without_undo && undo_manager != nullptr)
        undo_manager->end_transaction();
    gesture_open = false;
    // Emptied before storing, so that read_curve goes back to the tree. With no gesture open and
    // nothing pending, the whole call just clears the index.
    const auto held = std::move (pending);
    if (held != nullptr && commit)
        store (*held, nullptr);
}

void LinearCurveWidget::mouseDown (const juce::MouseEvent& event)
{
    if (! can_edit() || gesture_open || ! has_area())
        return;

    grabbed_index = -1;
    const auto curve = read_curve();
    const auto mapped = to_curve (event.position);

    if (const int i = hit_test (curve, event.position); i >= 0)
    {
        grabbed_index = i;
        begin_gesture ("Drag map-point");
        return;
    }

    // Only a point inserted strictly between two others starts a gesture.
    const auto added = curve.with_point_added (mapped.x, mapped.y);
    if (added.index < 0 || added.data.num_points() != curve.num_points() + 1)
        return;
    // Opened before the write, so adding the point and dragging it on form one undo step.
    begin_gesture ("Add map-point");
    write (added.data);
    grabbed_index = added.index;
}

void LinearCurveWidget::mouseDrag (const juce::MouseEvent& event)
{
    if (! can_edit() || ! gesture_open || grabbed_index < 0 || ! has_area())
        return;

    const auto curve = read_curve();
    // The index is checked against the curve just read, since a stale one would address a point
    // that no longer exists.
    if (! juce::isPositiveAndBelow (grabbed_index, curve.num_points()))
    {
        end_gesture (true);
        return;
    }
    const auto mapped = to_curve (event.position);
    const auto moved = curve.with_point_dragged (grabbed_index, mapped.x, mapped.y);
    write (moved.data);
    // Takes the index from the result, so the drag stays with its point if the edit has changed
    // its place in the order.
    grabbed_index = moved.index;
}

void LinearCurveWidget::mouseUp (const juce::MouseEvent&)
{
    if (! can_edit())
        return;
    end_gesture (true);
}

void LinearCurveWidget::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (! can_edit() || gesture_open || ! has_area())
        return;

    grabbed_index = -1;
    const auto curve = read_curve();
    const int i = hit_test (curve, event.position);
    if (i < 0)
        return;
    begin_gesture ("Remove map-point");
    write (curve.with_point_removed (i));
    // Closed at once, which makes the removal an undo step of its own or, with write_without_undo,
    // stores the pending copy.
    end_gesture (true);
}

void LinearCurveWidget::paint (juce::Graphics& g)
{
    const auto curve = read_curve();
    const float d = (float) getHeight() * dot_size;
    const auto dot = dot_clr.get();
    const auto line = line_clr.get();
    for (int i = 0; i < curve.num_points(); ++i)
    {
        const auto anchor = anchor_of (curve.xs[i], curve.ys[i]);
        g.setColour (dot);
        g.fillEllipse (anchor.x, anchor.y, d, d);
        if (i > 0)
        {
            const auto previous = anchor_of (curve.xs[i - 1], curve.ys[i - 1]);
            g.setColour (line);
            // Adding half the diameter moves from the dots' corners to their centres. The line's
            // thickness is a share of the height, like the dot size.
            g.drawLine (previous.x + d / 2.0f, previous.y + d / 2.0f, anchor.x + d / 2.0f, anchor.y + d / 2.0f,
                        (float) getHeight() * thick);
        }
    }
}

} // namespace vlmk
