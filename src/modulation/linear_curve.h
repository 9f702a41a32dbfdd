#pragma once
// Linear curves: editable response curves of break points joined by straight
// lines, mapping 0..1 to 0..1.
//
// `LinearCurveData` is the value: the break points and a 128-entry table
// sampled from them. Its edits return edited copies. It is stored in a var:
//     ["LINEAR_CURVE_ID", n, x0, y0, x1, y1, ...]
//
// `LinearCurve` follows one property of a juce::ValueTree on the message
// thread and publishes the current data to the audio thread, which reads one
// table entry without waiting, allocating or freeing:
//
//     auto curve = std::make_shared<LinearCurve> (source_tree, juce::Identifier ("LINEAR_CURVE"));
//     float v = curve->map_unipolar (x);   // audio thread
//
// Curves read from a var are untrusted (presets, host state, setups): a var
// is read only when it holds 2..linear_curve_max_points points, every
// coordinate a finite number in 0..1 and x non-decreasing from 0 to 1;
// anything else gives the default curve.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

#include "core/linkable.h"
#include "core/release_pool.h"
#include "core/signal.h"
#include "core/value_tree_signals.h"
#include "modulation/unit_range.h"

namespace vlmk {

constexpr int linear_curve_table_size = 128;
constexpr int linear_curve_max_points = 1024;

struct LinearCurveEdit;

struct LinearCurveData
{
    juce::Array<float> xs;
    juce::Array<float> ys;
    // Entry k is the value at x = k / 127 once built.
    juce::Array<float> table;

    static LinearCurveData from_var (const juce::var& value);
    juce::var to_var() const;

    // Appends (0, 0) and (1, 1) and builds the table; for empty data.
    void reset();
    void rebuild_table();

    // The exact piecewise-linear value at x (clamped to 0..1).
    float value_at (float x) const;
    // The table entry at trunc(clamp(x, 0, 1) * 127); 0 for an unbuilt table.
    float lookup (float x) const noexcept
    {
        const int index = (int) (clamp01 (x) * (float) (linear_curve_table_size - 1));
        return index < table.size() ? table.getUnchecked (index) : 0.0f;
    }

    int num_points() const noexcept { return xs.size(); }
    float prev_x (int i) const;
    float next_x (int i) const;
    // Smallest |dx| + |dy|, lower index on ties; -1 without points.
    int nearest_point (float x, float y) const;

    LinearCurveEdit with_point_added (float x, float y) const;
    LinearCurveEdit with_point_y (int i, float y) const;
    LinearCurveEdit with_point_moved (int i, float x, float y) const;
    // The widget's drag rule: end points keep their x, inner points stay
    // strictly between their neighbours.
    LinearCurveEdit with_point_dragged (int i, float x, float y) const;
    // The end points are never removed.
    LinearCurveData with_point_removed (int i) const;
};

struct LinearCurveEdit
{
    LinearCurveData data;
    int index = -1;   // the point concerned, -1 when none
};

class LinearCurve : public Receiver
{
public:
    // Reads the property (the default curve when absent) and follows its
    // changes on this tree. Message thread; held by a shared pointer.
    LinearCurve (juce::ValueTree tree, juce::Identifier property);
    ~LinearCurve() override;

    // Re-reads the property, publishes it and emits _on_change. Message thread.
    void reload();

    // Audio thread (one reader per curve): the current table's entry for x in
    // 0..1, and 2 * entry - 1 for x in -1..1. The snapshot holds the data
    // while it is read: no reference count per call.
    float map_unipolar (float x)
    {
        const auto* current = data.get_realtime();
        return current != nullptr ? current->lookup (x) : 0.0f;
    }
    float map_bipolar (float x)
    {
        const auto* current = data.get_realtime();
        const float e = current != nullptr ? current->lookup ((x + 1.0f) * 0.5f) : 0.0f;
        return 2.0f * e - 1.0f;
    }
    // Audio thread, likewise: the data the maps read now (published data
    // never changes, so equal pointers map alike).
    const LinearCurveData* get_data_realtime() { return data.get_realtime(); }

    Signal<> _on_change { "LinearCurve::_on_change" };

private:
    LockedSharedRef<const LinearCurveData> data;
    juce::ValueTree tree;
    ValueTreeSignals signals;
    juce::Identifier property;

    JUCE_DECLARE_NON_COPYABLE (LinearCurve)
};

} // namespace vlmk
