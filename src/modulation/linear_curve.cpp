/*
 * Reads, edits and samples piecewise-linear curves. The edits are const: they work on a copy or
 * build a new curve, change xs and ys in step, and rebuild the table before returning, because
 * lookup reads only the table. Dragging an inner point ends in with_point_moved, which removes the
 * point and adds it again. LinearCurve ties this to a tree: a change of its property leads to
 * reload, which stores a newly read curve and then emits _on_change.
 */
#include "modulation/linear_curve.h"

#include <cmath>

#include "modulation/unit_range.h"

namespace vlmk {

namespace {

const char* const curve_tag = "LINEAR_CURVE_ID";

// The curve's value at x by the break-point rule (x already in range).
float evaluate (const juce::Array<float>& xs, const juce::Array<float>& ys, float x)
{
    for (int i = 0; i + 1 < xs.size(); ++i)
    {
        const float x0 = xs.getUnchecked (i), x1 = xs.getUnchecked (i + 1);
        // Half-open, so two points at the same x form an empty segment that is skipped and never
        // divides by zero. With xs 0, 0.5, 0.5, 1, x = 0.5 takes the y of the second 0.5.
        if (x0 <= x && x < x1)
        {
            // t is the weight of the left point. Between (0, 0) and (0.5, 1), x = 0.125 gives t =
            // 0.75 and the value 0.25.
            const float t = (x - x1) / (x0 - x1);
            return (1.0f - t) * ys.getUnchecked (i + 1) + t * ys.getUnchecked (i);
        }
    }
    // x = 1 lies in no half-open segment and gets the last y here.
    return ys.isEmpty() ? 0.0f : ys.getLast();
}

} // namespace

//==============================================================================
LinearCurveData LinearCurveData::from_var (const juce::var& value)
{
    LinearCurveData data;
    const auto* items = value.getArray();

    if (items == nullptr || items->size() < 6 || items->getReference (0).toString() != curve_tag)
    {
        data.reset();
        return data;
    }

    const double count = (double) items->getReference (1);
    // The count is bounded before it is cast. The size must match too: 3 points need 8 items, so
    // the loop below cannot read past the array.
    if (! std::isfinite (count) || count < 2.0 || count > (double) linear_curve_max_points
        || 2 * (int) count + 2 != items->size())
    {
        data.reset();
        return data;
    }

    const int n = (int) count;
    data.xs.ensureStorageAllocated (n);
    data.ys.ensureStorageAllocated (n);
    for (int i = 0; i < n; ++i)
    {
        const double x = (double) items->getReference (2 + 2 * i);
        const double y = (double) items->getReference (3 + 2 * i);
        const double previous_x = i == 0 ? 0.0 : (double) data.xs.getLast();
        // NaN fails every comparison.
        if (! (x >= previous_x && x <= 1.0 && y >= 0.0 && y <= 1.0))
        {
            // data may already hold points, and reset appends, so the default is built in a fresh
            // object.
            LinearCurveData fallback;
            fallback.reset();
            return fallback;
        }
        data.xs.add ((float) x);
        data.ys.add ((float) y);
    }
    if (data.xs.getFirst() != 0.0f || data.xs.getLast() != 1.0f)
    {
        LinearCurveData fallback;
        fallback.reset();
        return fallback;
    }

    data.rebuild_table();
    return data;
}

juce::var LinearCurveData::to_var() const
{
    juce::Array<juce::var> items;
    items.ensureStorageAllocated (2 + 2 * xs.size());
    items.add (juce::String (curve_tag), xs.size());
    // Widening float to double is exact, so from_var gets the same coordinates back.
    for (int i = 0; i < xs.size(); ++i)
        items.add ((double) xs.getUnchecked (i), (double) ys[i]);
    return juce::var (items);
}

void LinearCurveData::reset()
{
    xs.add (0.0f, 1.0f);
    ys.add (0.0f, 1.0f);
    rebuild_table();
}

void LinearCurveData::rebuild_table()
{
    table.clearQuick();
    table.ensureStorageAllocated (linear_curve_table_size);
    for (int k = 0; k < linear_curve_table_size; ++k)
        table.add (evaluate (xs, ys, (float) k / (float) (linear_curve_table_size - 1)));
}

float LinearCurveData::value_at (float x) const
{
    return evaluate (xs, ys, clamp01 (x));
}

float LinearCurveData::prev_x (int i) const
{
    if (i <= 0 || i - 1 >= xs.size())
        return 0.0f;
    return xs.getUnchecked (i - 1);
}

float LinearCurveData::next_x (int i) const
{
    if (i + 1 >= xs.size() || i + 1 < 0)
        return 1.0f;
    return xs.getUnchecked (i + 1);
}

int LinearCurveData::nearest_point (float x, float y) const
{
    // Larger than any distance inside the unit square, which is at most 2, so the first point
    // there always replaces it.
    float best = 314.0f;
    int index = -1;
    for (int i = 0; i < xs.size(); ++i)
    {
        const float d = std::abs (x - xs.getUnchecked (i)) + std::abs (y - ys[i]);
        if (d < best)
        {
            best = d;
            index = i;
        }
    }
    return index;
}

// Copies the points in order and puts the new one between its neighbours: adding x = 0.25 to xs 0,
// 1 gives index 1. A point already at x takes the new y instead; when several share x, all take it
// and the index is the last one's.
LinearCurveEdit LinearCurveData::with_point_added (float x, float y) const
{
    x = clamp01 (x);
    y = clamp01 (y);

    LinearCurveEdit edit;
    auto& out = edit.data;
    const int n = xs.size();

    for (int i = 0; i < n; ++i)
    {
        const float xi = xs.getUnchecked (i);
        // The 0 after the last point makes x < next fail, so nothing is added beyond the end.
        const float next = i + 1 < n ? xs.getUnchecked (i + 1) : 0.0f;

        if (xi == x)
        {
            out.xs.add (xi);
            out.ys.add (y);
            edit.index = out.xs.size() - 1;
        }
        else
        {
            out.xs.add (xi);
            out.ys.add (ys[i]);
            if (xi < x && x < next)
            {
                out.xs.add (x);
                out.ys.add (y);
                edit.index = out.xs.size() - 1;
            }
        }
    }

    out.rebuild_table();
    return edit;
}

LinearCurveEdit LinearCurveData::with_point_y (int i, float y) const
{
    LinearCurveEdit edit { *this, i };
    auto& out = edit.data;
    // An index out of range changes no point but is still returned in the edit.
    if (juce::isPositiveAndBelow (i, out.ys.size()))
        out.ys.set (i, y);
    for (auto& v : out.ys)
        v = clamp01 (v);
    out.rebuild_table();
    return edit;
}

LinearCurveEdit LinearCurveData::with_point_moved (int i, float x, float y) const
{
    // At exactly 0 or 1 the moved point replaces the end point's y, and an inner point disappears
    // from its old place.
    if (x == 0.0f)
    {
        LinearCurveEdit edit { i != 0 ? with_point_removed (i) : *this, 0 };
        auto& out = edit.data;
        if (out.ys.isEmpty())
        {
            out.xs.add (0.0f);
            out.ys.add (y);
        }
        else
        {
            out.ys.set (0, y);
        }
        out.rebuild_table();
        return edit;
    }

    if (x == 1.0f)
    {
        LinearCurveEdit edit { i != num_points() - 1 ? with_point_removed (i) : *this, 0 };
        auto& out = edit.data;
        if (out.ys.isEmpty())
        {
            out.xs.add (1.0f);
            out.ys.add (y);
        }
        else
        {
            out.ys.set (out.ys.size() - 1, y);
        }
        // Set only after the removal: moving point 1 of 4 to x = 1 leaves 3 points and index 2.
        edit.index = out.ys.size() - 1;
        out.rebuild_table();
        return edit;
    }

    // The point may pass others on the way, so its new index is the one in the returned edit, not
    // i.
    return with_point_removed (i).with_point_added (x, y);
}

LinearCurveEdit LinearCurveData::with_point_dragged (int i, float x, float y) const
{
    if (i == 0 || i == num_points() - 1)
        return with_point_y (i, y);

    const float lo = prev_x (i);
    const float hi = next_x (i);
    x = std::min (std::max (x, lo), hi);
    // A point landing on a neighbour's x would merge with it in with_point_added. Between
    // neighbours at 0.2 and 0.6, a drag to 0.1 is first clamped to 0.2, then becomes 0.201.
    if (x == lo)
        x = std::max (lo + 0.001f, 0.0f);
    else if (x == hi)
        x = std::min (hi - 0.001f, 1.0f);

    return with_point_moved (i, x, y);
}

LinearCurveData LinearCurveData::with_point_removed (int i) const
{
    LinearCurveData out (*this);
    // An index out of range also gives an unchanged copy.
    if (i <= 0 || i >= num_points() - 1)
        return out;

    out.xs.remove (i);
    out.ys.remove (i);
    out.rebuild_table();
    return out;
}

//==============================================================================
namespace {

std::shared_ptr<const LinearCurveData> read_curve (const juce::ValueTree& tree, const juce::Identifier& property)
{
    // A missing property reads as void, which gives the default curve.
    return std::make_shared<const LinearCurveData> (LinearCurveData::from_var (tree.getProperty (property)));
}

} // namespace

// data is declared before tree and property, so it is read from the parameters t and p; those
// members are not yet constructed at that point.
LinearCurve::LinearCurve (juce::ValueTree t, juce::Identifier p)
    : data (read_curve (t, p)), tree (t), signals (t), property (p)
{
    signals._on_same_type_property_changed.connect (
        this,
        [this] (juce::ValueTree& node, const juce::Identifier& changed)
        {
            // ValueTree equality means the same underlying node, so the same property on another
            // node is ignored.
            if (changed == property && node == tree)
                reload();
        });
}

LinearCurve::~LinearCurve()
{
    // Done in the body, while the members that the connected lambda uses still exist.
    disconnect_all();
}

void LinearCurve::reload()
{
    // Stored before the signal, so a listener that reads the curve finds the new data.
    data.store (read_curve (tree, property));
    _on_change.emit();
}

} // namespace vlmk
