/*
 * Turns six normalised parameter values into a curve with three handles, and turns presses and
 * drags back into parameter changes. A press picks a mode from 1 to 6, which indexes a table
 * giving the undo name, the parameter the drag starts from and the gestures to open. mouseDrag
 * writes only to parameters whose gesture is open, and end_drag closes what the press opened.
 * Dragging does not move a handle directly: the written value returns through the change relay to
 * update_from_params, and the repaint recomputes the positions from the parameters.
 */
#include "ui/widgets/envelope_display.h"

#include <algorithm>
#include <cmath>

#include "model/model.h"
#include "params/float_value.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "state/undo.h"
#include "ui/framework/plugin_ui.h"

namespace vlmk {

namespace {

// Indexed by Param, so the order must match that enum: index 3 is release, "_R".
const char* const suffixes[] = { "_A", "_D", "_S", "_R", "_ratio_a", "_ratio_dr" };

enum Handle { attack_peak = 1, decay_end = 2, release_start = 3 };

struct ModeInfo
{
    const char* undo_name;
    // The parameter whose value the drag starts from, then the gestures in order.
    int start_param;
    // Param indices; -1 marks an unused slot, which mouseDown skips.
    int gestures[2];
};

using P = AnalogADSRWidget;
// Indexed by drag_mode, so the rows must keep the numbering used in mouseDown and mouseDrag. Row 0
// stands for no drag. The last row has no start parameter because sustain follows the pointer's
// absolute height, not an offset from its old value.
const ModeInfo modes[] = {
    { "", -1, { -1, -1 } },
    { "Change ADSR attack", P::attack, { P::attack, -1 } },
    { "Change ADSR decay and sustain level", P::decay, { P::decay, P::sustain } },
    { "Change ADSR release and sustain level", P::release, { P::release, P::sustain } },
    { "Change ADSR slew of attack", P::attack_slew, { P::attack_slew, -1 } },
    { "Change ADSR slew of decay and release", P::decay_release_slew, { P::decay_release_slew, -1 } },
    { "Change ADSR sustain level", -1, { P::sustain, -1 } },
};

float clamp01 (float v) { return juce::jlimit (0.0f, 1.0f, v); }

} // namespace

//==============================================================================
AnalogADSRWidget::AnalogADSRWidget (PluginUi* root, std::shared_ptr<ParamRegistry> registry, const juce::String& prefix)
    : Layoutable (root, this)
{
    // Without a registry the entries stay null: value01 then reads 0 and mouseDown takes no drag.
    if (registry != nullptr)
        for (int i = 0; i < num_params; ++i)
            params[(size_t) i] = registry->get_param (prefix + suffixes[i]);
    if (root != nullptr && root->services.model != nullptr)
        undo_manager = root->services.model->get_undo_manager();

    add_string_param ("line_clr", &line_clr.name);
    add_string_param ("dot_clr", &dot_clr.name);
    add_float_param ("thick", &thick);
    add_float_param ("dot_size", &dot_size);
    add_float_param ("skew", &skew);
    add_float_param ("gap_fact", &gap_fact);

    // A burst of changes (a sub-preset sets all six) is one update.
    changes._on_value.connect (this, [this] (int) { update_from_params(); });
    // The number posted is only a running count; the receiving lambda ignores it and reads the
    // current values afresh.
    for (auto& p : params)
        if (p != nullptr)
            p->get_float_value()._on_value01_changed.connect (this, [this] (float) { changes.post (++change_count); });
}

AnalogADSRWidget::~AnalogADSRWidget()
{
    // Runs while the parameters and the undo manager pointer are still usable, since a drag may be
    // open when the widget goes away.
    end_drag();
    if (unbounded)
        juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement (false);
    // The parameters are shared and may outlive the widget, while the lambdas connected to them
    // capture this.
    disconnect_all();
}

void AnalogADSRWidget::draw_handle (juce::Graphics&, juce::Rectangle<float>, int) {}
void AnalogADSRWidget::update_from_params() {}
juce::Rectangle<float> AnalogADSRWidget::get_handle_rect (juce::Rectangle<float> area, int)
{
    return { area.getX(), area.getY(), 0.0f, 0.0f };
}

FloatValue* AnalogADSRWidget::value_of (Param p) const
{
    const auto& param = params[(size_t) p];
    return param != nullptr ? &param->get_float_value() : nullptr;
}

// A value that is not finite counts as 0 and others are clamped, so the geometry and the drag
// start work with 0 to 1.
float AnalogADSRWidget::value01 (Param p) const
{
    const auto* v = value_of (p);
    const float x = v != nullptr ? v->get_value01() : 0.0f;
    return std::isfinite (x) ? clamp01 (x) : 0.0f;
}

bool AnalogADSRWidget::has_all_params() const
{
    return std::all_of (params.begin(), params.end(), [] (const auto& p) { return p != nullptr; });
}

// One handle diameter plus one line width, enough for a handle centred on the area's edge. Both
// terms scale with the height, also for the left and right margins: at height 200 with the default
// keys it is 6 + 2 = 8.
float AnalogADSRWidget::margin() const
{
    const auto h = (float) getHeight();
    return h * dot_size + h * thick;
}

juce::Rectangle<float> AnalogADSRWidget::drawing_area() const
{
    const float m = margin();
    const auto w = (float) getWidth(), h = (float) getHeight();
    return { m, m, std::max (0.0f, std::max (0.0f, w - m) - m), std::max (0.0f, std::max (0.0f, h - m) - m) };
}

//==============================================================================
void AnalogADSRWidget::mouseDown (const juce::MouseEvent& event)
{
    const auto area = drawing_area();
    // A press during a running drag is ignored, so its gestures and transaction are not opened
    // twice. The negated comparisons also reject a NaN size.
    if (drag_mode != 0 || undo_manager == nullptr || ! has_all_params() || ! (area.getWidth() > 0.0f)
        || ! (area.getHeight() > 0.0f))
        return;

    juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement (true);
    unbounded = true;

    // The hit square is centred on the handle but larger than the drawn circle: 18 pixels wide at
    // height 200 with the default dot_size.
    const float s = 3.0f * (float) getHeight() * dot_size;
    auto square_of = [&] (int id) {
        const auto r = get_handle_rect (area, id);
        return juce::Rectangle<float> (r.getX() + (r.getWidth() - s) / 2.0f, r.getY() + (r.getHeight() - s) / 2.0f, s, s);
    };
    const auto at = event.position;
    auto inside = [&] (const juce::Rectangle<float>& q) {
        return q.getX() <= at.x && at.x < q.getX() + s && q.getY() <= at.y && at.y < q.getY() + s;
    };

    const auto decay_square = square_of (handle_ids[1]);
    const auto release_square = square_of (handle_ids[2]);
    const auto attack_square = square_of (handle_ids[0]);

    // Where squares overlap, decay wins over release and release over attack. Outside them only x
    // counts: left of the attack square edits the attack slew, from there to the decay square or
    // right of the release square the shared slew, and the stretch between decay and release the
    // sustain.
    int mode = 0;
    if (inside (decay_square))
        mode = 2;
    else if (inside (release_square))
        mode = 3;
    else if (inside (attack_square))
        mode = 1;
    else
    {
        const auto x = (float) event.x;
        if (x < attack_square.getX())
            mode = 4;
        else if (x < decay_square.getX() || x > release_square.getRight())
            mode = 5;
        else
            mode = 6;
    }

    const auto& info = modes[mode];
    drag_mode = mode;
    undo_manager->begin_transaction (info.undo_name);
    transaction_open = true;
    if (info.start_param >= 0)
        drag_start_value = value01 ((Param) info.start_param);
    for (int g : info.gestures)
    {
        if (g < 0)
            continue;
        // Not null here, as has_all_params was checked before anything was opened.
        value_of ((Param) g)->begin_gesture();
        gesture_open[(size_t) g] = true;
    }
}

void AnalogADSRWidget::mouseDrag (const juce::MouseEvent& event)
{
    const auto area = drawing_area();
    if (drag_mode == 0 || ! (area.getWidth() > 0.0f) || ! (area.getHeight() > 0.0f))
        return;

    // Offsets are measured from the press, not from the previous event, so after overshooting a
    // limit the pointer must come back before the value moves again.
    const float dx = event.position.x - event.mouseDownPosition.x;
    const float dy = event.position.y - event.mouseDownPosition.y;
    auto set = [this] (Param p, float v) {
        if (gesture_open[(size_t) p])
            value_of (p)->set_value01 (clamp01 (v));
    };

    // Inverse of the handle height in handle_centre: with margin 8 and area height 184, y = 54
    // gives 1 - 46 / 184 = 0.75.
    if (drag_mode == 2 || drag_mode == 3 || drag_mode == 6)
        set (sustain, 1.0f - (event.position.y - margin()) / area.getHeight());
    switch (drag_mode)
    {
        // The full range takes 80% of the area's width: at width 384, 153.6 pixels change the
        // value by 0.5. Release is subtracted because its handle moves left as the value grows.
        case 1: set (attack, drag_start_value + dx / (0.8f * area.getWidth())); break;
        case 2: set (decay, drag_start_value + dx / (0.8f * area.getWidth())); break;
        case 3: set (release, drag_start_value - dx / (0.8f * area.getWidth())); break;
        case 4: set (attack_slew, drag_start_value + dy / (0.8f * area.getHeight())); break;
        case 5: set (decay_release_slew, drag_start_value - dy / (0.8f * area.getHeight())); break;
        default: break;
    }
}

void AnalogADSRWidget::mouseUp (const juce::MouseEvent&)
{
    if (unbounded)
        juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement (false);
    unbounded = false;
    end_drag();
}

// Does nothing when no drag is running, so mouseUp and the destructor can both call it.
void AnalogADSRWidget::end_drag()
{
    if (drag_mode == 0)
        return;
    // Sustain first, as a press began it last.
    const Param order[] = { sustain, attack, decay, release, attack_slew, decay_release_slew };
    for (auto p : order)
    {
        if (! gesture_open[(size_t) p])
            continue;
        // Cleared before the call, so a nested end_drag cannot end the same gesture twice.
        gesture_open[(size_t) p] = false;
        if (auto* v = value_of (p))
            v->end_gesture();
    }
    // Closed after the gestures, so that they lie inside the transaction.
    if (transaction_open && undo_manager != nullptr)
        undo_manager->end_transaction();
    transaction_open = false;
    drag_mode = 0;
}

//==============================================================================
AnalogADSRWidget2::AnalogADSRWidget2 (PluginUi* root, std::shared_ptr<ParamRegistry> registry, const juce::String& prefix)
    : AnalogADSRWidget (root, std::move (registry), prefix)
{
    handle_ids = { attack_peak, decay_end, release_start };
    _on_adsr_changed.emit();
    repaint();
}

void AnalogADSRWidget2::update_from_params()
{
    _on_adsr_changed.emit();
    repaint();
}

juce::Point<float> AnalogADSRWidget2::handle_centre (juce::Rectangle<float> area, int id) const
{
    const float a = value01 (attack), d = value01 (decay), s = value01 (sustain), r = value01 (release);
    // Scales the three times by their sum, so changing one moves the other handles too. With the
    // default skew, all at 1 gives k = 1 and 0.3 of the width each, leaving 0.1 for the sustain
    // line. The 0.01 keeps the divisor above zero when all three are 0.
    const float k = (skew + 3.0f + 0.01f) / (d + a + r + skew + 0.01f);
    const float w = area.getWidth();
    switch (id)
    {
        case attack_peak: return { area.getX() + 0.3f * w * a * k, area.getY() };
        case decay_end: return { area.getX() + 0.3f * w * a * k + 0.3f * w * d * k, area.getY() + (1.0f - s) * area.getHeight() };
        case release_start: return { area.getX() + (1.0f - 0.3f * r * k) * w, area.getY() + (1.0f - s) * area.getHeight() };
        default: return area.getTopLeft();
    }
}

juce::Rectangle<float> AnalogADSRWidget2::get_handle_rect (juce::Rectangle<float> area, int id)
{
    const float side = area.getHeight() * dot_size;
    const auto c = handle_centre (area, id);
    return { c.x - side / 2.0f, c.y - side / 2.0f, side, side };
}

void AnalogADSRWidget2::draw_handle (juce::Graphics& g, juce::Rectangle<float> area, int id)
{
    const auto r = get_handle_rect (area, id);
    g.setColour (back_clr.get());
    // Covers the curve inside the ring; a gap_fact below 1 leaves part of it showing.
    g.fillEllipse (r.withSizeKeepingCentre (gap_fact * r.getWidth(), gap_fact * r.getHeight()));
    g.setColour (dot_clr.get());
    g.drawEllipse (r, (float) getHeight() * thick);
}

void AnalogADSRWidget2::paint (juce::Graphics& g)
{
    const auto area = drawing_area();
    const float m = margin();
    const float x1 = handle_centre (area, attack_peak).x;
    const auto p2 = handle_centre (area, decay_end);
    const float x2 = p2.x, y2 = p2.y;
    const float x3 = handle_centre (area, release_start).x;
    const float right = m + area.getWidth(), bottom = m + area.getHeight();
    const float a = value01 (attack_slew), f = value01 (decay_release_slew);

    juce::Path path;
    path.startNewSubPath (m, bottom);
    // At slew 1 the control point is the midpoint of the segment, giving a straight line; smaller
    // values pull it up and left, so the curve rises early and then flattens. The max keeps it
    // from going left of the segment's start.
    path.quadraticTo (std::max ((m + x1) / 2.0f * a, m), a * (m + area.getHeight() / 2.0f), x1, m);
    // At f = 1 this is straight too; at f = 0 the control point is (x1, y2), a steep drop that
    // levels out at the sustain height. The release curve below works the same way towards the
    // bottom.
    path.quadraticTo (std::max ((x1 + x2) / 2.0f * f, x1), m / 2.0f * f + y2 / 2.0f * (2.0f - f), x2, y2);
    path.lineTo (x3, y2);
    path.quadraticTo (std::max ((right + x3) / 2.0f * f, x3), bottom / 2.0f * (2.0f - f) + y2 / 2.0f * f, right, bottom);

    g.setColour (line_clr.get());
    g.strokePath (path, juce::PathStrokeType ((float) getHeight() * thick, juce::PathStrokeType::mitered,
                                              juce::PathStrokeType::butt));
    // Drawn after the path so that the handles lie on top of it.
    for (int id : handle_ids)
        draw_handle (g, area, id);
}

} // namespace vlmk
