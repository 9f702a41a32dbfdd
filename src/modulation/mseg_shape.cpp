/*
 * Evaluates, edits, hit-tests and stores a curve made of points in the unit square, where a
 * point's curvature bends the segment that starts there. MSEG samples such a shape once into a
 * table and afterwards answers get_value by interpolation. The editing functions leave their input
 * alone and return a changed copy. They rely on points sorted by x, the first at 0 and the last at
 * 1, with two points at one x forming a jump. Evaluation and segment lookup therefore have to
 * choose a side of the jump, and the edits are built on that choice. Loading from a juce::var
 * applies the same order and span rules and falls back to the default shape.
 */
#include "modulation/mseg_shape.h"

#include <algorithm>
#include <cmath>

#include "modulation/unit_range.h"

namespace vlmk {

namespace {

// The tags fill element 0 of the stored arrays, so the payload begins at index 1 for every reader
// below.
constexpr double shape_tag = 8593248.33;
constexpr double point_tag = 2473187.314;
constexpr int max_table_size = 65536;

// A point outside the array counts as (0, 0, 0).
MSEGPoint point_at (const MSEGShape& shape, int i)
{
    return juce::isPositiveAndBelow (i, shape.size()) ? shape.getUnchecked (i) : MSEGPoint {};
}

// Element i of an array var as a finite double; 0 when missing or not finite.
double element (const juce::var& array, int i)
{
    const auto* items = array.getArray();
    if (items == nullptr || ! juce::isPositiveAndBelow (i, items->size()))
        return 0.0;
    const double v = (double) items->getReference (i);
    return std::isfinite (v) ? v : 0.0;
}

// The points are taken in the order given, without sorting, so lists must already ascend in x.
MSEGShape make_shape (std::initializer_list<MSEGPoint> points)
{
    MSEGShape shape;
    for (const auto& p : points)
        shape.add (p);
    return shape;
}

// Distance in shape units: a step of 0.1 in x weighs as much as 0.1 in y, whatever the proportions
// on screen.
float distance (float x0, float y0, float x1, float y1)
{
    return std::hypot (x1 - x0, y1 - y0);
}

} // namespace

//==============================================================================
MSEG::MSEG (const MSEGShape& shape, int table_size)
    : points (shape), table (build_table (shape, table_size)), index_scale ((float) (table.size() - 2))
{
}

std::vector<float> MSEG::build_table (const MSEGShape& shape, int n)
{
    // At least two samples keep the divisor size - 1 above zero.
    const int size = juce::jlimit (2, max_table_size, n);
    std::vector<float> values ((size_t) size + 1);
    for (int i = 0; i < size; ++i)
        values[(size_t) i] = mseg_value_at (shape, clamp01 ((float) i / (float) (size - 1)), false);
    // A guard copy of the last sample. At phase 1 get_value lands on index size - 1 and still
    // reads the element after it.
    values[(size_t) size] = values[(size_t) size - 1];
    return values;
}

float MSEG::get_value (float phase) const noexcept
{
    // The interpolation of juce::dsp::LookupTable, operation for operation.
    const float index = index_scale * clamp01 (phase);
    const auto i = static_cast<unsigned int> (index);
    const float f = index - static_cast<float> (i);
    const float x0 = table[i];
    return x0 + f * (table[i + 1] - x0);
}

//==============================================================================
float mseg_value_at (const MSEGShape& shape, float x, bool last)
{
    x = clamp01 (x);

    // On a jump several segments contain x. Without last the first one wins, giving the value
    // before the jump; with last the final one wins, giving the value after it. For the square
    // preset at 0.5 that is 1 and 0.
    int segment = -1;
    for (int i = 0; i + 1 < shape.size(); ++i)
    {
        if (shape.getReference (i).x <= x && x <= shape.getReference (i + 1).x)
        {
            segment = i;
            if (! last)
                break;
        }
    }

    // With fewer than two points segment stays -1, so a is the zero point and b is the first
    // point, if there is one.
    const auto a = point_at (shape, segment);
    const auto b = point_at (shape, segment + 1);

    // A vertical segment has no width to divide by. It is chosen here when a jump sits at the very
    // start, or at the very end with last set.
    if (a.x == b.x)
        return last ? b.y : a.y;

    // Only an out-of-order shape could put t outside 0..1; powers of a
    // negative base would give NaN.
    const float t = clamp01 ((x - a.x) / (b.x - a.x));
    // The exponent is 2^|c|, and h runs from 0 to 1 for any c, so the curve always meets both
    // points. At t = 0.5, c = 1 gives 0.25 (slow start), c = -1 gives 0.75 (fast start) and c = 0
    // gives 0.5, a straight line.
    const float c = a.curvature;
    const float h = c > 0.0f ? std::pow (t, std::exp2 (c))
                             : 1.0f - std::pow (1.0f - t, std::exp2 (-c));
    return a.y + h * (b.y - a.y);
}

//==============================================================================
juce::var mseg_point_to_var (const MSEGPoint& point)
{
    juce::Array<juce::var> items;
    items.add (point_tag, (double) point.x, (double) point.y, (double) point.curvature);
    return juce::var (items);
}

juce::var mseg_to_var (const MSEGShape& shape)
{
    juce::Array<juce::var> items;
    // The point count goes to element 1 and the points follow from element 2, the layout
    // mseg_from_var expects.
    items.add (shape_tag, shape.size());
    for (const auto& p : shape)
        items.add (mseg_point_to_var (p));
    return juce::var (items);
}

// Lenient, unlike mseg_from_var: missing or non-finite elements become 0 and values out of range
// are limited.
MSEGPoint mseg_point_from_var (const juce::var& value)
{
    MSEGPoint p;
    p.x = clamp01 ((float) element (value, 1));
    p.y = clamp01 ((float) element (value, 2));
    const auto c = (float) element (value, 3);
    // A finite double beyond the range of float can turn infinite in the cast, so it is tested
    // again.
    p.curvature = std::isfinite (c) ? juce::jlimit (-mseg_max_curvature, mseg_max_curvature, c) : 0.0f;
    return p;
}

MSEGShape mseg_from_var (const juce::var& value)
{
    // A stored shape is used whole or not at all: a repaired one would not
    // be the shape anybody drew.
    const auto* items = value.getArray();
    if (items == nullptr || items->size() < 2)
        return mseg_default();

    const auto& count = items->getReference (1);
    // A juce::var holding text would also convert to a double, so the type is checked before the
    // value.
    if (! (count.isInt() || count.isInt64() || count.isDouble()))
        return mseg_default();
    const double stated = (double) count;
    // The range tests come before the cast to int, which therefore cannot overflow. Elements
    // beyond the stated count are tolerated and ignored.
    if (! std::isfinite (stated) || stated < 2.0 || stated > (double) mseg_max_points
        || stated != std::floor (stated) || (int) stated > items->size() - 2)
        return mseg_default();

    const int n = (int) stated;
    MSEGShape shape;
    shape.ensureStorageAllocated (n);
    for (int i = 0; i < n; ++i)
    {
        const auto* point = items->getReference (i + 2).getArray();
        if (point == nullptr || point->size() < 4)
            return mseg_default();
        double xyc[3];
        for (int k = 0; k < 3; ++k)
        {
            const auto& element = point->getReference (k + 1);
            if (! (element.isInt() || element.isInt64() || element.isDouble()))
                return mseg_default();
            xyc[k] = (double) element;
        }
        const double x = xyc[0], y = xyc[1], c = xyc[2];
        const double previous_x = i == 0 ? 0.0 : (double) shape.getReference (i - 1).x;
        // x may equal the previous x, since that is how a jump is stored, but it may not go back.
        // The tests are written as negated conditions so that NaN is refused.
        if (! (x >= previous_x && x <= 1.0 && y >= 0.0 && y <= 1.0)
            || ! (c >= -(double) mseg_max_curvature && c <= (double) mseg_max_curvature))
            return mseg_default();   // NaN fails every comparison
        shape.add ({ (float) x, (float) y, (float) c });
    }

    // Evaluation and editing count on the shape spanning the whole cycle.
    if (shape.getFirst().x != 0.0f || shape.getLast().x != 1.0f)
        return mseg_default();
    return shape;
}

//==============================================================================
MSEGShape mseg_default() { return make_shape ({ { 0, 0, 0 }, { 1, 1, 0 } }); }

MSEGShape mseg_preset_sine()
{
    // Each quarter is one bent segment. Halfway up the first, curvature -1 gives 0.5 + 0.75 * 0.5
    // = 0.875, close to a true sine.
    return make_shape ({ { 0, 0.5f, -1 }, { 0.25f, 1, 1 }, { 0.5f, 0.5f, -1 }, { 0.75f, 0, 1 }, { 1, 0.5f, 0 } });
}

MSEGShape mseg_preset_tri() { return make_shape ({ { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } }); }

MSEGShape mseg_preset_square()
{
    // The two points at 0.5 make the falling edge.
    return make_shape ({ { 0, 1, 0 }, { 0.5f, 1, 0 }, { 0.5f, 0, 0 }, { 1, 0, 0 } });
}

MSEGShape mseg_preset_envelope()
{
    return make_shape ({ { 0, 0, 0 }, { 0.25f, 1, 0 }, { 0.5f, 0.5f, 0 }, { 0.75f, 0.5f, 0 }, { 1, 0, 0 } });
}

MSEGShape mseg_preset_flat() { return make_shape ({ { 0, 0.5f, 0 }, { 1, 0.5f, 0 } }); }

//==============================================================================
MSEGAddResult mseg_add_point (const MSEGShape& shape, float x, float y)
{
    x = clamp01 (x);
    y = clamp01 (y);

    MSEGAddResult result { shape, -1 };
    auto& pts = result.shape;

    // The last segment containing x is taken, so on a jump inside the shape a is the point after
    // the jump.
    const int s = mseg_segment_at (pts, x);
    auto a = point_at (pts, s);
    auto b = point_at (pts, s + 1);
    int k = s;

    // In both branches one end of the jump is removed first, because the new point would otherwise
    // be a third one at the same x. Here (0,0), (0,1), (1,0) with (0,0.5) added becomes (0,0),
    // (0,0.5), (1,0).
    if (x == 0.0f && a.x == 0.0f && s == 1)
    {
        // The shape starts with two points at x = 0.
        pts.remove (1);
        a = point_at (pts, 0);
        b = point_at (pts, 1);
        k = 0;
    }
    else if (a.x == x && s - 1 >= 0 && pts.getReference (s - 1).x == a.x)
    {
        // x lies on a jump that ends at a.
        pts.remove (s - 1);
        // The removal shifted the indices down by one. Adding (0.5,0.3) to the square preset drops
        // (0.5,1), keeps (0.5,0) and puts the new point after it.
        a = point_at (pts, s - 1);
        b = point_at (pts, s);
        k = s - 1;
    }

    if (b.x <= a.x)
    {
        // A vertical segment: the nearer of its two ends takes y.
        const int chosen = std::abs (b.y - y) < std::abs (a.y - y) ? k + 1 : k;
        if (juce::isPositiveAndBelow (chosen, pts.size()))
            pts.getReference (chosen).y = y;
        result.index = chosen;
        return result;
    }

    // A point that already exists is reported by its index instead of being doubled.
    if (x == a.x && y == a.y)
    {
        result.index = k;
    }
    else if (x == b.x && y == b.y)
    {
        result.index = k + 1;
    }
    else
    {
        // The part left of the new point keeps the curvature of a; the part right of it starts out
        // straight.
        pts.insert (k + 1, MSEGPoint { x, y, 0.0f });
        result.index = k + 1;
    }
    return result;
}

MSEGShape mseg_move_point (const MSEGShape& shape, float x, float y, int i, int grid)
{
    x = clamp01 (x);
    y = clamp01 (y);

    // The result can be one or two points shorter than the input when points merge, so i may name
    // a different point afterwards.
    MSEGShape pts (shape);
    const int n = pts.size();
    if (! juce::isPositiveAndBelow (i, n))
        return pts;

    const float prev_x = i > 0 ? pts.getReference (i - 1).x : -1.0f;
    const float next_x = i < n - 1 ? pts.getReference (i + 1).x : 2.0f;

    if (grid > 1)
    {
        // The reach stays below half a cell, so at most one line can attract x: 0.05 for a grid of
        // 4, 0.025 for 8.
        const float tolerance = std::min (0.05f, 0.2f / (float) grid);
        for (int k = 0; k <= grid; ++k)
        {
            const float line = (float) k / (float) grid;
            if (std::abs (x - line) < tolerance)
            {
                x = line;
                break;
            }
        }
    }

    // An end point close to the height of the opposite end takes exactly that height, so the cycle
    // repeats without a step.
    if (i == 0 && std::abs (y - pts.getLast().y) < 0.05f)
        y = pts.getLast().y;
    else if (i == n - 1 && std::abs (y - pts.getFirst().y) < 0.05f)
        y = pts.getFirst().y;

    // End points keep their x, so a shape always spans the whole cycle; they
    // still merge with a partner that shares it.
    if (i == 0)
        x = 0.0f;
    else if (i == n - 1)
        x = 1.0f;

    // Points cannot pass each other. A drag beyond a neighbour stops at its x, which makes the
    // exact comparisons below work.
    x = std::min (next_x, std::max (prev_x, x));

    if (i > 0 && x == prev_x)
    {
        // Landing exactly on the neighbour merges the two points. With a different y they stay and
        // form a jump.
        if (pts.getReference (i - 1).y == y)
        {
            pts.remove (i);
            return pts;
        }
        if (i > 1 && pts.getReference (i - 2).x == pts.getReference (i - 1).x)
        {
            // A jump is already there: the moved point replaces its inner end.
            pts.remove (i - 1);
            // After the removal the moved point sits at i - 1. Moving (0.8,0.4) to (0.5,0.7)
            // beside the jump (0.5,1), (0.5,0) leaves (0.5,1), (0.5,0.7).
            pts.getReference (i - 1).x = x;
            pts.getReference (i - 1).y = y;
            if (pts.getReference (i - 2).y == y)
                pts.remove (i - 1);
            pts.getReference (pts.size() - 1).x = 1.0f;
            return pts;
        }
    }

    if (i + 1 < n && x == next_x)
    {
        if (pts.getReference (i + 1).y == y)
        {
            pts.remove (i);
            return pts;
        }
        if (i + 2 < n && pts.getReference (i + 2).x == pts.getReference (i + 1).x)
        {
            // The mirror case: the moved point becomes the near end of the jump to its right, and
            // the far end stays. If both then have the same y, the jump has closed and one point
            // is enough.
            pts.remove (i + 1);
            pts.getReference (i).x = x;
            pts.getReference (i).y = y;
            if (pts.getReference (i + 1).y == y)
                pts.remove (i + 1);
            return pts;
        }
    }

    pts.getReference (i).x = x;
    pts.getReference (i).y = y;
    pts.getReference (n - 1).x = 1.0f;
    pts.getReference (0).x = 0.0f;
    return pts;
}

MSEGShape mseg_remove_point (const MSEGShape& shape, int i)
{
    MSEGShape pts (shape);
    const int n = pts.size();
    if (! juce::isPositiveAndBelow (i, n))
        return pts;

    // An end point is removed only when a partner shares its x, as the shape would otherwise no
    // longer reach 0 or 1. Without a partner it takes its neighbour's height: in (0,0.2), (0.5,1),
    // (1,0) removing point 0 sets its y to 1.
    if (i == 0)
    {
        if (n > 1 && pts.getReference (1).x == 0.0f)
            pts.remove (0);
        else if (n > 1)
            pts.getReference (0).y = pts.getReference (1).y;
    }
    else if (i == n - 1)
    {
        if (pts.getReference (n - 2).x == 1.0f)
            pts.remove (n - 1);
        else
            pts.getReference (n - 1).y = pts.getReference (n - 2).y;
    }
    else
    {
        // The previous point's curvature now bends the joined segment up to the next point.
        pts.remove (i);
    }
    return pts;
}

MSEGShape mseg_set_curvature (const MSEGShape& shape, int i, float curvature)
{
    MSEGShape pts (shape);
    // A non-finite curvature would turn the whole segment into NaN.
    if (juce::isPositiveAndBelow (i, pts.size()) && std::isfinite (curvature))
        pts.getReference (i).curvature = curvature;
    return pts;
}

MSEGCell mseg_grid_cell (float x, int grid)
{
    if (grid <= 0)
        return {};

    x = clamp01 (x);
    // Start one cell below the arithmetic guess so that a boundary x lands in
    // the lower cell whatever the rounding.
    const int guess = juce::jlimit (0, grid - 1, (int) (x * (float) grid));
    for (int k = juce::jmax (0, guess - 1); k < grid; ++k)
    {
        const float low = (float) k / (float) grid;
        const float high = (float) (k + 1) / (float) grid;
        if (low <= x && x <= high)
            return { low, high };
    }
    return { (float) (grid - 1) / (float) grid, 1.0f };
}

MSEGShape mseg_set_step (const MSEGShape& shape, float x, float y, int grid)
{
    y = clamp01 (y);
    if (grid <= 0)
        return shape;

    const auto cell = mseg_grid_cell (x, grid);
    const float low = cell.low, high = cell.high;

    // The cell is rebuilt from left to right, dropping the old points inside it and on its edges.
    // Setting y = 1 at x = 0.3 on the default ramp with a grid of 4 gives (0,0), (0.25,0.25),
    // (0.25,1), (0.5,1), (0.5,0.5), (1,1).
    MSEGShape pts;
    for (const auto& p : shape)
        if (p.x < low)
            pts.add (p);

    // The height arriving from the left, before any jump at low. A separate point for it is needed
    // only if it differs from y, and not at 0, where nothing precedes the cell.
    const float h = mseg_value_at (shape, low, false);
    if (y != h && low != 0.0f)
        pts.add ({ low, h, 0.0f });

    pts.add ({ low, y, 0.0f });

    // The height leaving to the right, after any jump at high. If it equals y, the single point
    // added below serves as both the end of the step and the start of the rest.
    const float m = mseg_value_at (shape, high, true);
    if (m != y || high == 1.0f)
        pts.add ({ high, y, 0.0f });

    if (high != 1.0f)
    {
        // The last old point up to high owns the segment that continues to the right, so its
        // curvature is carried over.
        float c = 0.0f;
        for (const auto& p : shape)
            if (p.x <= high)
                c = p.curvature;
        pts.add ({ high, m, c });
    }

    for (const auto& p : shape)
        if (p.x > high)
            pts.add (p);

    return pts;
}

MSEGShape mseg_flip (const MSEGShape& shape)
{
    const int n = shape.size();
    MSEGShape pts;
    pts.ensureStorageAllocated (n);
    for (int j = 0; j < n; ++j)
    {
        const auto& old = shape.getReference (n - 1 - j);
        // Curvature belongs to a segment's starting point, and reversal makes the other end the
        // start, so it comes from the old point one further left. The sign changes because a slow
        // start becomes a slow finish. The new last point starts no segment, so its value has no
        // effect.
        const float c = j < n - 1 ? -shape.getReference (n - 2 - j).curvature : old.curvature;
        pts.add ({ 1.0f - old.x, old.y, c });
    }
    return pts;
}

MSEGShape mseg_flop (const MSEGShape& shape)
{
    MSEGShape pts (shape);
    // Curvature stays as it is, because it shapes the fraction of the way between two heights and
    // not the direction.
    for (auto& p : pts)
        p.y = 1.0f - p.y;
    return pts;
}

//==============================================================================
MSEGNearest mseg_nearest_point (const MSEGShape& shape, float x, float y)
{
    MSEGNearest best;
    for (int i = 0; i < shape.size(); ++i)
    {
        const auto& p = shape.getReference (i);
        const float d = distance (x, y, p.x, p.y);
        // The strict comparison lets the lower index win when two points are equally near.
        if (d < best.distance)
        {
            best.distance = d;
            best.index = i;
        }
    }
    return best;
}

int mseg_point_near (const MSEGShape& shape, float x, float y, float radius)
{
    const auto nearest = mseg_nearest_point (shape, x, y);
    return nearest.distance < radius ? nearest.index : -1;
}

juce::Array<MSEGHandle> mseg_curvature_handles (const MSEGShape& shape)
{
    juce::Array<MSEGHandle> handles;
    for (int i = 0; i + 1 < shape.size(); ++i)
    {
        const auto& a = shape.getReference (i);
        const auto& b = shape.getReference (i + 1);
        // Curvature has no effect on a vertical segment, so it gets no handle. Handle positions in
        // the array therefore differ from segment numbers after a jump, and each handle carries
        // its segment.
        if (a.x == b.x)
            continue;
        const float mid = (a.x + b.x) * 0.5f;
        handles.add ({ i, mid, mseg_value_at (shape, mid, false), a.curvature });
    }
    return handles;
}

MSEGHit mseg_find_hit (const MSEGShape& shape, float x, float y, float radius)
{
    MSEGHit hit;
    const auto nearest = mseg_nearest_point (shape, x, y);
    // Points take precedence: with a radius of 0.1, a point 0.08 away is chosen over a handle 0.02
    // away.
    if (nearest.index >= 0 && nearest.distance < radius)
    {
        const auto& p = shape.getReference (nearest.index);
        hit.hit = true;
        hit.x = p.x;
        hit.y = p.y;
        hit.index = nearest.index;
        return hit;
    }

    float best = radius;
    for (const auto& h : mseg_curvature_handles (shape))
    {
        const float d = distance (x, y, h.x, h.y);
        if (d < best)
        {
            best = d;
            hit.hit = true;
            hit.is_handle = true;
            hit.x = h.x;
            hit.y = h.y;
            // For a handle the index is the segment, which is also the point whose curvature it
            // changes.
            hit.index = h.segment;
        }
    }
    return hit;
}

int mseg_segment_at (const MSEGShape& shape, float x)
{
    x = clamp01 (x);
    // Picks the same segment as mseg_value_at with last set: 2 for the square preset at 0.5. It
    // stays -1 for fewer than two points.
    int segment = -1;
    for (int i = 0; i + 1 < shape.size(); ++i)
        if (shape.getReference (i).x <= x && x <= shape.getReference (i + 1).x)
            segment = i;
    return segment;
}

bool mseg_segment_rises (const MSEGShape& shape, int i)
{
    // A segment of -1, as mseg_segment_at may return, counts as not rising, and so does a level
    // one.
    return i >= 0 && i + 1 < shape.size() && shape.getReference (i + 1).y > shape.getReference (i).y;
}

bool mseg_same_y_as_previous (const MSEGShape& shape, int i)
{
    return i > 0 && i < shape.size() && shape.getReference (i).y == shape.getReference (i - 1).y;
}

bool mseg_same_x_as_previous (const MSEGShape& shape, int i)
{
    // Exact equality is enough, since mseg_move_point gives a point stopped by its neighbour that
    // neighbour's own x.
    return i > 0 && i < shape.size() && shape.getReference (i).x == shape.getReference (i - 1).x;
}

bool mseg_same_x_as_next (const MSEGShape& shape, int i)
{
    return i >= 0 && i + 1 < shape.size() && shape.getReference (i).x == shape.getReference (i + 1).x;
}

} // namespace vlmk
