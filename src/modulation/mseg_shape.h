#pragma once
// MSEG: the multi-segment shape of a cyclic function oscillator.
//
// A shape is an array of points over the phase 0..1, ordered by x, joined by
// curved segments; the curvature of a point bends the segment that starts at
// it (0 is a straight line). Two neighbouring points may share an x (a jump).
//
// Every free function here is pure: it takes a shape and returns a new one.
// They allocate and belong to the message thread (the editor). The audio
// thread only reads a built `MSEG`, whose lookup table samples the shape:
//
//     auto mseg = std::make_shared<const MSEG> (mseg_from_var (tree["MSEG"]), 4096);
//     float v = mseg->get_value (phase);       // audio thread, no allocation
//
// Shapes read from a var are untrusted (host state, presets, LFO files): a
// var is read only when it holds 2..mseg_max_points points, every x and y a
// finite number in 0..1, x non-decreasing from 0 to 1, every curvature within
// +/- mseg_max_curvature; anything else reads as the default shape.

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace vlmk {

struct MSEGPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float curvature = 0.0f;   // of the segment that starts here

    bool operator== (const MSEGPoint& other) const noexcept
    {
        return x == other.x && y == other.y && curvature == other.curvature;
    }
    bool operator!= (const MSEGPoint& other) const noexcept { return ! operator== (other); }
};

using MSEGShape = juce::Array<MSEGPoint>;

// Most points a shape read from a var keeps.
constexpr int mseg_max_points = 1024;
// Curvatures stay within +/- this (the editor's limit).
constexpr float mseg_max_curvature = 4.0f;

// An immutable shape with its lookup table.
class MSEG
{
public:
    // Copies the points and samples them at table_size points over 0..1
    // (2..65536; the LFO source uses 4096).
    MSEG (const MSEGShape& shape, int table_size);

    // The table's value at the phase (clamped to 0..1), linearly interpolated.
    // Audio thread: no allocation, no lock.
    float get_value (float phase) const noexcept;

    const MSEGShape points;
    // The shape at table_size evenly spaced phases, then the last entry once
    // more, so that the interpolation at phase 1 reads inside the array. A
    // plain array: a lookup is two loads and a multiply-add, without the
    // range checks of a general lookup table.
    const std::vector<float> table;

private:
    static std::vector<float> build_table (const MSEGShape& shape, int n);

    float index_scale;   // table entries per unit of phase
};

// Curvature handle of one segment, drawn at its middle.
struct MSEGHandle
{
    int segment = -1;
    float x = 0.0f;
    float y = 0.0f;
    float curvature = 0.0f;
};

struct MSEGHit
{
    bool hit = false;
    bool is_handle = false;
    float x = -1.0f;
    float y = -1.0f;
    int index = -1;   // point index, or segment index for a handle
};

struct MSEGAddResult
{
    MSEGShape shape;
    int index = -1;   // the added or chosen point
};

struct MSEGNearest
{
    int index = -1;
    float distance = 10000.0f;
};

struct MSEGCell
{
    float low = -666.0f;
    float high = -666.0f;
};

// Evaluation. With last set, an x shared by two points (a jump) gives the
// start of the leaving segment, otherwise the end of the arriving one.
float mseg_value_at (const MSEGShape& shape, float x, bool last);

// Storage: [8593248.33, n, point...], point = [2473187.314, x, y, curvature].
juce::var mseg_to_var (const MSEGShape& shape);
juce::var mseg_point_to_var (const MSEGPoint& point);
// The validating reader of every stored shape; the default shape for a var
// that breaks any of the rules above.
MSEGShape mseg_from_var (const juce::var& value);
MSEGPoint mseg_point_from_var (const juce::var& value);

// (0, 0, 0), (1, 1, 0): a rising ramp.
MSEGShape mseg_default();

MSEGShape mseg_preset_sine();
MSEGShape mseg_preset_tri();
MSEGShape mseg_preset_square();
MSEGShape mseg_preset_envelope();
MSEGShape mseg_preset_flat();

// Editing.
MSEGAddResult mseg_add_point (const MSEGShape& shape, float x, float y);
MSEGShape mseg_move_point (const MSEGShape& shape, float x, float y, int index, int grid);
MSEGShape mseg_remove_point (const MSEGShape& shape, int index);
MSEGShape mseg_set_curvature (const MSEGShape& shape, int index, float curvature);
// Draws one flat step at level y over the grid cell that holds x.
MSEGShape mseg_set_step (const MSEGShape& shape, float x, float y, int grid);
MSEGShape mseg_flip (const MSEGShape& shape);   // mirrored in time
MSEGShape mseg_flop (const MSEGShape& shape);   // upside down

// Queries.
MSEGNearest mseg_nearest_point (const MSEGShape& shape, float x, float y);
int mseg_point_near (const MSEGShape& shape, float x, float y, float radius);
juce::Array<MSEGHandle> mseg_curvature_handles (const MSEGShape& shape);
MSEGHit mseg_find_hit (const MSEGShape& shape, float x, float y, float radius);
int mseg_segment_at (const MSEGShape& shape, float x);
MSEGCell mseg_grid_cell (float x, int grid);
bool mseg_segment_rises (const MSEGShape& shape, int index);
bool mseg_same_y_as_previous (const MSEGShape& shape, int index);
bool mseg_same_x_as_previous (const MSEGShape& shape, int index);
bool mseg_same_x_as_next (const MSEGShape& shape, int index);

} // namespace vlmk
