/*
 * Draws and edits an LFO shape whose master copy is a property of a ValueTree. A mouse gesture
 * opens an undo transaction, computes a new shape and passes it to write(); the tree's change
 * signal then comes back through on_property_changed and reload_shape, which refresh the cached
 * shape and its paths. The paths are prebuilt in pixels, so paint just fills and strokes them. The
 * writing flag separates the widget's own changes from outside ones, which cut a running gesture
 * short. Independently, a timer moves child dots to the positions the LFO reports.
 */
#include "ui/widgets/mseg_display.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The LFO header before the ids: the property id MSEG hides the class MSEG.
#include "modulation/mod_src_cfo.h"
#include "core/ids.h"
#include "model/model.h"
#include "modulation/mod_src_provider.h"
#include "state/undo.h"
#include "ui/framework/plugin_ui.h"

namespace vlmk {

namespace {

constexpr int no_voice_slot = LFOPhasor::shared_slot;

// Division counts the loops and snapping use: none below 2, at most the cap.
int usable_divisions (int n)
{
    // Zero means no grid and no snapping: 1 gives 0, 12 stays 12 and 100 gives 64.
    return n < 2 ? 0 : std::min (n, MSEGDisplay::max_divisions);
}

} // namespace

// Steps must grow from left to right, because mseg_grid_weight takes a later position as a heavier
// line. Counts without an entry, such as 5 or 7, get a grid of equal lines.
std::vector<int> mseg_grid_steps (int divisions)
{
    switch (divisions)
    {
        case 4: case 6: case 10: case 14: return { 2 };
        case 8: case 12: return { 2, 4 };
        case 9: return { 3 };
        case 15: return { 3, 5 };
        case 16: return { 2, 4, 8 };
        case 18: return { 2, 6 };
        case 20: return { 2, 5, 10 };
        case 22: return { 2, 11 };
        case 24: return { 2, 4, 12 };
        case 25: return { 5 };
        case 27: return { 3, 9 };
        case 28: return { 2, 7, 14 };
        case 30: return { 3, 15 };
        case 32: return { 2, 4, 8, 16 };
        default: return {};
    }
}

int mseg_grid_weight (int divisions, int j)
{
    int weight = 0;
    const auto steps = mseg_grid_steps (divisions);
    for (size_t k = 0; k < steps.size(); ++k)
        if (j % steps[k] == 0)
            weight = (int) k + 1;
    return weight;
}

//==============================================================================
MSEGDisplay::DotComponent::DotComponent (int s, juce::Colour c) : slot (s), colour (c)
{
    // Presses go through to the display below, so a dot passing over a point does not block
    // grabbing it.
    setInterceptsMouseClicks (false, false);
}

void MSEGDisplay::DotComponent::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.fillEllipse (getLocalBounds().toFloat());
}

//==============================================================================
MSEGDisplay::MSEGDisplay (PluginUi* editor, juce::ValueTree source_tree, VlmkUndoManager* undo)
    : Layoutable (editor, this), ShownTimer (static_cast<juce::Component&> (*this)), tree (source_tree), undo_manager (undo),
      signals (source_tree)
{
    // The LFO is looked up once and held weakly. If a link of this chain is missing, lfo stays
    // empty and update_position_dots shows no dots.
    if (editor != nullptr && editor->services.model != nullptr)
        if (auto provider = editor->services.model->get_mod_src_provider())
            lfo = std::dynamic_pointer_cast<ModSrcCFO> (provider->get_mod_src (get_object_id (tree)));

    add_string_param ("line_clr", &line_clr.name);
    add_string_param ("dot_clr", &dot_clr.name);
    add_string_param ("crv_dot_clr", &crv_dot_clr.name);
    add_string_param ("snap_clr", &snap_clr.name);
    add_string_param ("zero_clr", &zero_clr.name);
    add_string_param ("pos_dot_clr", &pos_dot_clr.name);
    add_float_param ("dot_size", &dot_size);
    add_float_param ("thick", &thick);
    add_float_param ("grab_rad", &grab_rad);
    add_float_param ("snap_thick", &snap_thick);
    add_float_param ("zero_thick", &zero_thick);
    add_float_param ("pos_dot_size", &pos_dot_size);

    signals._on_property_changed.connect (this, [this] (juce::ValueTree& node, const juce::Identifier& property) {
        if (node == tree)
            on_property_changed (property);
    });

    rebuild_grid();
    reload_shape();
    startTimer (50);
}

MSEGDisplay::~MSEGDisplay()
{
    stopTimer();
    // This may still end a transaction through the raw undo manager pointer, so the manager has to
    // outlive a widget with an open gesture.
    end_gesture();
    dots.clear();
    disconnect_all();
}

//==============================================================================
float MSEGDisplay::margin() const { return (float) getHeight() * dot_size * 0.5f; }
// The margin is half a dot's diameter, so dots on the border of the unit square stay inside: at
// height 200 and dot_size 0.02 it is 2 pixels, leaving an inner height of 196.
float MSEGDisplay::inner_width() const { return (float) getWidth() - 2.0f * margin(); }
float MSEGDisplay::inner_height() const { return (float) getHeight() - 2.0f * margin(); }

// The pixel conversions divide by the inner size, so they test this first. It also fails for a
// dot_size of 1 or more, where the margins use up the whole height.
bool MSEGDisplay::has_area() const
{
    const float iw = inner_width(), ih = inner_height();
    return std::isfinite (iw) && std::isfinite (ih) && iw > 0.0f && ih > 0.0f;
}

juce::Point<float> MSEGDisplay::to_pixel (float x, float y) const
{
    const float m = margin();
    return { m + x * inner_width(), m + inner_height() - y * inner_height() };
}

float MSEGDisplay::x_to_phase (float x) const
{
    if (! has_area())
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (x - margin()) / inner_width());
}

float MSEGDisplay::y_to_value (float y) const
{
    if (! has_area())
        return 0.0f;
    const float v = juce::jlimit (0.0f, 1.0f, (margin() + inner_height() - y) / inner_height());
    const int n = usable_divisions (v_snap);
    if (n > 1)
    {
        // A grid line attracts values within a fifth of the spacing, at most 0.05, so neighbouring
        // zones do not meet and values between them stay reachable. With 12 divisions the
        // tolerance is about 0.0167: 0.51 becomes 0.5, while 0.53 stays.
        const float tolerance = std::min (0.05f, 0.2f / (float) n);
        for (int k = 0; k <= n; ++k)
            if (std::abs (v - (float) k / (float) n) <= tolerance)
                return (float) k / (float) n;
    }
    return v;
}

//==============================================================================
void MSEGDisplay::set_horizontal_divisions (int n)
{
    h_snap = n;
    rebuild_grid();
    repaint();
}

void MSEGDisplay::set_vertical_divisions (int n)
{
    v_snap = n;
    rebuild_grid();
    repaint();
}

void MSEGDisplay::set_bipolar (bool on)
{
    if (on == bipolar)
        return;
    // The baseline of the filled area depends on this flag, so the paths have to be rebuilt, not
    // just repainted.
    bipolar = on;
    reload_shape();
}

void MSEGDisplay::reload_shape()
{
    shape = mseg_from_var (tree.getProperty (MSEG));
    rebuild_curve_paths (shape);
    repaint();
}

void MSEGDisplay::on_property_changed (const juce::Identifier& property)
{
    if (property != MSEG)
        return;
    // A shape replaced from outside (undo, a preset, the page's menus) ends a
    // running gesture: its indices belong to the old shape.
    if (! writing)
    {
        end_gesture();
        added_index = -1;
    }
    reload_shape();
}

void MSEGDisplay::resized()
{
    rebuild_curve_paths (shape);
    rebuild_grid();
    repaint();
}

//==============================================================================
void MSEGDisplay::rebuild_curve_paths (const MSEGShape& points)
{
    line_path.clear();
    area_path.clear();
    dot_path.clear();
    handle_path.clear();
    if (! has_area())
        return;

    const float d = (float) getHeight() * dot_size;
    const float m = margin();
    const float ih = inner_height();
    // The area is filled between the curve and this line: the middle for a bipolar shape, the
    // bottom otherwise.
    const float baseline = bipolar ? m + ih / 2.0f : m + ih;

    area_path.startNewSubPath (m, baseline);
    bool line_started = false;
    auto add = [&] (juce::Point<float> p) {
        if (line_started)
            line_path.lineTo (p);
        else
            line_path.startNewSubPath (p);
        line_started = true;
        area_path.lineTo (p);
    };

    for (int i = 0; i < points.size(); ++i)
    {
        const auto& point = points.getReference (i);
        const auto pixel = to_pixel (point.x, point.y);
        bool curved = false;

        if (i > 0)
        {
            const auto& previous = points.getReference (i - 1);
            // A vertical jump or a flat segment has nothing to bend, so it gets no handle and is
            // drawn straight.
            if (previous.x != point.x && previous.y != point.y)
            {
                const float mid = (previous.x + point.x) * 0.5f;
                const auto centre = to_pixel (mid, mseg_value_at (points, mid, false));
                handle_path.addEllipse (centre.x - d / 2.0f, centre.y - d / 2.0f, d, d);

                if (previous.curvature != 0.0f)
                {
                    curved = true;
                    const float dx = point.x - previous.x;
                    const float dy = point.y - previous.y;
                    const auto f = (float) curve_step_factor;
                    // The step count grows with both the height and the width of the segment. For
                    // dx = 0.25 and dy = 0.5 it is (0.5 * 20 + 1) * (0.25 * 60 + 1) = 176. The
                    // lower limit of 1 keeps the division by count below valid.
                    const int count = juce::jlimit (1, max_segment_steps,
                                                    (int) ((std::abs (dy) * f + 1.0f) * (dx * f * 3.0f + 1.0f)));
                    // The samples include both ends, so the last one takes the place of the end
                    // point that the straight case adds below.
                    for (int j = 0; j <= count; ++j)
                    {
                        const float x = previous.x + (float) j / (float) count * dx;
                        add (to_pixel (x, mseg_value_at (points, x, j == 0)));
                    }
                }
            }
        }
        if (! curved)
            add (pixel);

        dot_path.addEllipse (pixel.x - d / 2.0f, pixel.y - d / 2.0f, d, d);
    }

    area_path.lineTo (m + inner_width(), baseline);
    area_path.closeSubPath();
}

void MSEGDisplay::rebuild_grid()
{
    grid_path.clear();
    grid_path_2.clear();
    if (! has_area())
        return;

    const float m = margin();
    const float iw = inner_width(), ih = inner_height();

    if (const int n = usable_divisions (h_snap); n >= 2)
    {
        for (int j = 0; j <= n; ++j)
        {
            const float t = (float) (mseg_grid_weight (n, j) + 1) * snap_thick;
            const float x = m + (float) j * iw / (float) n;
            grid_path.addRectangle (x - t / 2.0f, m, t, ih);
        }
    }
    if (const int n = usable_divisions (v_snap); n >= 2)
    {
        for (int j = 0; j <= n; ++j)
        {
            // Horizontal lines are at least 1 pixel thick, unlike the vertical ones above.
            const float t = std::max ((float) (mseg_grid_weight (n, j) + 1) * snap_thick, 1.0f);
            const float y = m + (float) j * ih / (float) n;
            grid_path.addRectangle (m, y - t / 2.0f, iw, t);
        }
    }
}

//==============================================================================
void MSEGDisplay::paint (juce::Graphics& g)
{
    g.setColour (snap_clr.get());
    g.fillPath (grid_path);
    g.fillPath (grid_path_2);

    const float m = margin();
    const float iw = inner_width(), ih = inner_height();
    const auto area = area_clr.get();

    // The fill fades from the area colour at the top to transparent at the bottom; the bipolar
    // version is coloured at both edges and fades toward the zero line.
    juce::ColourGradient gradient (area, 0.0f, m, area.withAlpha (0.0f), 0.0f, m + ih, false);
    if (bipolar)
    {
        g.setColour (zero_clr.get());
        g.drawLine (m, m + ih / 2.0f, m + iw, m + ih / 2.0f, zero_thick);
        gradient = juce::ColourGradient (area, 0.0f, m, area, 0.0f, m + ih, false);
        gradient.addColour (0.5, area.withAlpha (0.0f));
    }
    g.setGradientFill (gradient);
    g.fillPath (area_path);

    g.setColour (line_clr.get());
    g.strokePath (line_path, juce::PathStrokeType ((float) getHeight() * thick, juce::PathStrokeType::mitered,
                                                   juce::PathStrokeType::butt));
    g.setColour (crv_dot_clr.get());
    g.strokePath (handle_path, juce::PathStrokeType (1.0f));
    g.setColour (dot_clr.get());
    g.fillPath (dot_path);
}

//==============================================================================
void MSEGDisplay::begin_gesture (const juce::String& name)
{
    undo_manager->begin_transaction (name);
    transaction_open = true;
}

void MSEGDisplay::end_gesture()
{
    // Also called when no gesture is open; the state is then just reset and no transaction is
    // ended.
    bars = false;
    curvature_gesture = false;
    dragged_index = -1;
    // A press that continued an add began no transaction of its own.
    if (transaction_open && undo_manager != nullptr && ! std::exchange (continues_add, false))
        undo_manager->end_transaction();
    transaction_open = false;
}

bool MSEGDisplay::is_point_just_added (int index) const
{
    return index >= 0 && index == added_index && undo_manager->is_current_transaction (added_transaction);
}

void MSEGDisplay::write (const MSEGShape& new_shape)
{
    // The flag has to be set while the change signal runs, or on_property_changed would take the
    // widget's own write for an outside change and end the gesture at its first step.
    const juce::ScopedValueSetter<bool> own_write (writing, true);
    tree.setProperty (MSEG, mseg_to_var (new_shape), undo_manager);
}

void MSEGDisplay::mouseDown (const juce::MouseEvent& event)
{
    if (undo_manager == nullptr)
        return;
    // A press while a gesture is open (a second button) starts nothing new.
    if (transaction_open || ! has_area())
        return;

    dragged_index = -1;
    const auto& mods = event.mods;
    // With fewer than two horizontal divisions there is no cell to fill, so a modified press falls
    // through to the handle and point gestures.
    bars = (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isRightButtonDown())
           && h_snap > 1;

    const float x = x_to_phase (event.position.x);
    const float y = y_to_value (event.position.y);

    if (bars)
    {
        begin_gesture ("Set MSEG-bars");
        write (mseg_set_step (shape, x, y, usable_divisions (h_snap)));
        return;
    }

    // The search runs in shape coordinates, with y already snapped, so the radius is a fraction of
    // the unit square: 0.02 by default.
    const auto hit = mseg_find_hit (shape, x, y, grab_radius());
    if (hit.hit && hit.is_handle)
    {
        dragged_index = hit.index;
        curvature_gesture = true;
        curvature_at_start = shape[hit.index].curvature;
        rising = mseg_segment_rises (shape, hit.index);
        begin_gesture ("Move MSEG-curvature point");
        return;
    }
    if (hit.hit)
    {
        dragged_index = hit.index;
        // mouseDrag moves the point within this copy, so each move starts from the shape at the
        // press and not from the previous move's result.
        drag_snapshot = shape;
        // The second press of a double click on empty space lands on the
        // point the first press added: it goes on with that add, so the
        // double click can take the add back whole.
        if (event.getNumberOfClicks() > 1 && is_point_just_added (hit.index))
        {
            continues_add = true;
            transaction_open = true;
            return;
        }
        begin_gesture ("Drag MSEG-point in MSEG");
        return;
    }

    const auto added = mseg_add_point (shape, x, y);
    drag_snapshot = added.shape;
    begin_gesture ("Add MSEG-point");
    write (added.shape);
    dragged_index = added.index;
    added_index = added.index;
    // Read after begin_gesture, so that it identifies the add's own transaction, which
    // is_point_just_added asks about later.
    added_transaction = undo_manager->get_transaction_serial();
}

void MSEGDisplay::mouseDrag (const juce::MouseEvent& event)
{
    // An outside change closes the transaction, and the remaining moves of that drag are then
    // ignored.
    if (undo_manager == nullptr || ! transaction_open || ! has_area())
        return;

    if (bars)
    {
        write (mseg_set_step (shape, x_to_phase (event.position.x), y_to_value (event.position.y),
                              usable_divisions (h_snap)));
        return;
    }
    if (dragged_index < 0)
        return;

    if (curvature_gesture)
    {
        // On a rising segment a downward drag raises the curvature; otherwise the sign flips. At
        // height 200, moving 20 pixels down a rising segment adds 20 * 6 / 200 = 0.6.
        float dy = event.position.y - std::round (event.mouseDownPosition.y);
        if (! rising)
            dy = -dy;
        const float c = juce::jlimit (-mseg_max_curvature, mseg_max_curvature,
                                      curvature_at_start + dy * 6.0f / (float) getHeight());
        write (mseg_set_curvature (shape, dragged_index, c));
        return;
    }

    write (mseg_move_point (drag_snapshot, x_to_phase (event.position.x), y_to_value (event.position.y),
                            dragged_index, usable_divisions (h_snap)));
}

void MSEGDisplay::mouseUp (const juce::MouseEvent&)
{
    if (undo_manager == nullptr)
        return;
    end_gesture();
}

void MSEGDisplay::mouseDoubleClick (const juce::MouseEvent& event)
{
    // JUCE sends the double click after the second mouseUp, so the gesture of that press is
    // normally closed by now.
    if (undo_manager == nullptr || transaction_open || ! has_area())
        return;

    dragged_index = -1;
    const float x = x_to_phase (event.position.x);
    const float y = y_to_value (event.position.y);
    const auto nearest = mseg_nearest_point (shape, x, y);
    if (nearest.index < 0 || ! (nearest.distance < grab_radius()))
        return;

    // On the point this double click's first press added: the add is taken
    // back and leaves no undo step, where removing it would leave two.
    if (is_point_just_added (nearest.index) && undo_manager->undoCurrentTransactionOnly())
        return;

    begin_gesture ("Remove MSEG-point");
    write (mseg_remove_point (shape, nearest.index));
    end_gesture();
}

//==============================================================================
void MSEGDisplay::update_position_dots()
{
    const auto source = lfo.lock();
    if (source == nullptr)
    {
        dots.clear();
        return;
    }

    // Runs backwards, so erasing an entry does not shift those still to be checked.
    for (int i = (int) dots.size() - 1; i >= 0; --i)
        if (! source->is_slot_running (dots[(size_t) i]->slot))
            dots.erase (dots.begin() + i);

    const auto colour = pos_dot_clr.get();
    // The range includes the shared slot. A slot that already has a dot keeps it, along with the
    // colour it was created with.
    for (int slot = 0; slot <= no_voice_slot; ++slot)
    {
        if (! source->is_slot_running (slot))
            continue;
        const bool shown = std::any_of (dots.begin(), dots.end(), [slot] (const auto& dot) { return dot->slot == slot; });
        if (! shown)
        {
            dots.push_back (std::make_unique<DotComponent> (slot, colour));
            addAndMakeVisible (*dots.back());
        }
    }

    const float s = (float) getHeight() * pos_dot_size;
    const int size = juce::roundToInt (s);
    const float m = margin();
    for (auto& dot : dots)
    {
        const auto [phase, value] = source->get_display_point (dot->slot);
        // A number that is not finite has no meaningful pixel after rounding, so it counts as 0.
        const float p = std::isfinite (phase) ? phase : 0.0f;
        const float v = std::isfinite (value) ? value : 0.0f;
        // The same mapping as to_pixel, shifted by half a dot to centre it on the reported point:
        // at height 200 with a margin of 2, v = 0.5 puts the centre at 2 + 196 - 98 = 100.
        dot->setBounds (juce::roundToInt (m + p * inner_width() - s / 2.0f),
                        juce::roundToInt (m + inner_height() - v * inner_height() - s / 2.0f), size, size);
        dot->repaint();
    }
}

} // namespace vlmk
