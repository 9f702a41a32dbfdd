/*
 * Turns a sample's layer envelopes and the live parameter values into a ring of strokes or petals,
 * and draws voice positions as hands in a second view. In the iris, a tick first lets the updater
 * copy modulated values into the shared colour state, then rebuilds stale paths, then recolours if
 * that state is flagged as changed. Painting reads the cached paths and colours and computes no
 * geometry from the envelopes. The position view polls a callback and repaints when the result
 * differs. Its mouse handlers share drag_start, which doubles as the mark of a running drag, and
 * end_drag closes whatever mouseDown opened.
 */
#include "ui/widgets/iris_displays.h"

#include <algorithm>
#include <cmath>

#include "params/float_value.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "samples/nmf_set.h"
#include "samples/wt4_player.h"
#include "state/undo.h"
#include "ui/framework/plugin_ui.h"
#include "ui/widgets/drawn_slider_styles.h"

namespace vlmk {

namespace {

float finite_or_zero (float v) { return std::isfinite (v) ? v : 0.0f; }

// The normalised value plus its modulation, 0..1; 0 without the parameter.
float amount_of (const std::shared_ptr<PluginParam>& p)
{
    return p != nullptr ? juce::jlimit (0.0f, 1.0f, finite_or_zero (p->get_modulated_value01())) : 0.0f;
}

// close to sin (pi x / 2) applied twice, 0..1
float shape (float e)
{
    // The argument is in turns: x = 0 gives the cosine of a quarter turn, 0, and x = 1 gives the
    // cosine of 0, which is 1. Applied twice it lifts middling levels strongly: 0.5 becomes about
    // 0.71 and then about 0.90.
    const auto s = [] (float x) { return fast_cos (0.25f * x - 0.25f); };
    return juce::jlimit (0.0f, 1.0f, s (s (finite_or_zero (e))));
}

// The value at the truncated index; 0 outside the array or when not finite.
float value_at (const juce::Array<float>& values, double index)
{
    // Written as a negation so that a NaN index, for which both comparisons are false, also
    // returns 0 and never reaches the cast to int. An index between -1 and 0 truncates to element
    // 0.
    if (! (index > -1.0 && index < static_cast<double> (values.size())))
        return 0.0f;
    return finite_or_zero (values[static_cast<int> (index)]);
}

// Turn t and radius r (fractions of half the height) around the centre.
juce::Point<float> polar (float cx, float cy, float t, float r)
{
    // Turn 0 points straight up and turns run clockwise: t = 0.25 gives x = cx + r * cy and y =
    // cy. Both axes are scaled by cy, so the ring stays round in a component that is not square.
    return { cx + r * fast_cos (t - 0.25f) * cy, cy - r * fast_cos (t) * cy };
}

// Sets the flag but never clears it, so one flag can collect the result of a whole run of calls.
void set_if_different (float& stored, float value, bool& changed)
{
    if (stored != value)
    {
        stored = value;
        changed = true;
    }
}

} // namespace

juce::Colour iris_hue_toward (juce::Colour a, juce::Colour b, float x)
{
    // The mix is made between the two colours themselves and just its hue is kept, so the hue
    // follows the blended colour and not a walk round the colour wheel.
    const auto d = x <= 0.0f ? a : x >= 1.0f ? b : a.interpolatedWith (b, x);
    return a.withHue (d.getHue());
}

//==============================================================================
IrisColours::IrisColours() = default;

void IrisColours::update_layer_colours()
{
    const auto pure = pure_clr.get();
    for (size_t i = 0; i < 4; ++i)
    {
        // Starts again from the base colour on each call, so repeated updates do not pile up. The
        // steps below work on each other's result, so their order is part of the look: a hue set
        // by a later step is mixed from the one before it.
        auto c = juce::Colour (base_colours[i]);
        c = c.interpolatedWith (pure, 0.2f * purity);
        c = iris_hue_toward (c, pure, 0.5f * purity);
        // Full purity multiplies lightness by 0.7 and, on the next line, saturation by 1.3.
        c = c.withMultipliedLightness (1.0f - 0.3f * purity);
        c = c.withMultipliedSaturation (1.0f + 0.3f * purity);
        c = iris_hue_toward (c, sq_clr.get(), 0.5f * square);
        c = iris_hue_toward (c, saw_clr.get(), 0.7f * saw);
        c = iris_hue_toward (c, string_clr.get(), 0.7f * string);
        c = iris_hue_toward (c, brass_clr.get(), 0.7f * brass);
        c = iris_hue_toward (c, sync_clr.get(), 0.7f * sync);
        c = c.interpolatedWith (dirt_clr.get(), 0.9f * dirt);
        // The lower bound of 1 means the amounts can brighten a layer but not darken it. Saw alone
        // at 1 gives 0.7 and changes nothing; saw and square both at 1 give 1.4.
        c = c.withMultipliedBrightness (std::max (1.0f, (square + saw + string) * 0.7f + dirt * 1.7f + sync * 1.4f));
        // The added 0.05 keeps a silent layer faintly visible: with weight 0 the alpha of 128
        // falls to about 6, not to 0.
        c = c.withAlpha (static_cast<juce::uint8> (128)).withMultipliedAlpha (layer_weights[i] * g + 0.05f);
        layer_colours[i] = c.getARGB();
    }
    changed = false;
}

//==============================================================================
IrisColourUpdater::IrisColourUpdater (const ParamRegistry* registry, IrisColours* colours_) : colours (colours_)
{
    // The lookups happen once, here, so a parameter added to the registry later is not picked up.
    // The shared pointers keep the found parameters alive.
    const auto find = [registry] (const char* id)
    { return registry != nullptr ? registry->get_param (id) : std::shared_ptr<PluginParam>(); };
    p0 = find ("osc1_p0");
    p1 = find ("osc1_p1");
    p8 = find ("osc1_p8");
    p7 = find ("osc1_p7");
    pA = find ("osc1_pA");
    p3 = find ("osc1_p3");
    brass = find ("osc1_brass");
    smooth = find ("osc1_smooth");
    wtf = find ("osc1_wtf");
    gain = find ("osc1_gain");
}

float IrisColourUpdater::read_smooth() const
{
    return smooth != nullptr ? finite_or_zero (smooth->get_modulated_value()) : 0.0f;
}

void IrisColourUpdater::update()
{
    if (colours == nullptr)
        return;
    const auto weights = iris_layer_weights (wtf != nullptr ? finite_or_zero (wtf->get_modulated_value()) : 0.0f);
    // Maps the gain to 0.39..1: a gain of 0 gives 0.3 * 1.3 = 0.39, and the upper limit is reached
    // at a gain of about 0.47.
    const float g = juce::jlimit (0.0f, 1.0f, (amount_of (gain) + 0.3f) * 1.3f);
    auto& c = *colours;
    bool changed = false;
    set_if_different (c.saw, amount_of (p0), changed);
    set_if_different (c.string, amount_of (p8), changed);
    set_if_different (c.square, amount_of (p1), changed);
    set_if_different (c.sync, amount_of (p7), changed);
    set_if_different (c.purity, amount_of (pA), changed);
    set_if_different (c.dirt, amount_of (p3), changed);
    set_if_different (c.brass, amount_of (brass), changed);
    for (size_t i = 0; i < 4; ++i)
        set_if_different (c.layer_weights[i], weights[i] * g, changed);
    set_if_different (c.g, g, changed);
    // The flag is raised but not lowered here. A change whose recolouring was held back on an
    // earlier tick therefore stays pending until update_layer_colours clears it.
    if (changed)
        c.changed = true;
}

//==============================================================================
IrisDisplay::IrisDisplay (PluginUi* editor, std::shared_ptr<ParamRegistry> registry_)
    : Layoutable (editor, this), ShownTimer (static_cast<juce::Component&> (*this)),
      registry (std::move (registry_)), updater (registry.get(), &colours)
{
    // The keys are bound to the addresses of these fields, so a layout can change them at any
    // time; the tick notices by comparing the geometry values with those last built. lightness and
    // alpha are not part of that comparison, as they are applied in paint.
    add_float_param ("lightness", &lightness);
    add_float_param ("alpha", &alpha);
    add_float_param ("ri", &ri);
    add_float_param ("ro", &ro);
    add_float_param ("p_rnd", &p_rnd);
    add_float_param ("r_rnd", &r_rnd);
    add_float_param ("shift", &shift);
    add_float_param ("lines", &lines);
    startTimer (50);
    // The drawn image is cached, so a changed path or colour stays invisible until repaint() is
    // called.
    setBufferedToImage (true);
}

IrisDisplay::~IrisDisplay()
{
    stopTimer();
    disconnect_all();
}

void IrisDisplay::set_source (std::shared_ptr<const IrisInfo> info)
{
    // A null source leaves the old paths, base colours and tooltip in place; paint then draws
    // nothing.
    source = std::move (info);
    if (source != nullptr)
    {
        for (int i = 0; i < 4; ++i)
        {
            // A source with fewer than four layers gives the remaining ones colour 0.
            const auto colour = static_cast<juce::uint32> (i < source->layers.size() ? source->layers[i].colour : 0);
            if (colour != colours.base_colours[static_cast<size_t> (i)])
            {
                colours.base_colours[static_cast<size_t> (i)] = colour;
                colours.changed = true;
            }
        }
        set_tooltip (source->name);
    }
    // Leaves the rebuild to the next tick, so several calls in between cost one build.
    dirty = true;
}

int IrisDisplay::lines_used() const
{
    // The lower bound of 2 matters because build_paths divides by the count minus one. A value
    // that is not finite becomes 0 and so also gives 2; 400.7 gives 400.
    const float n = finite_or_zero (lines);
    return n < 2.0f ? 2 : static_cast<int> (std::min (n, static_cast<float> (max_lines)));
}

IrisDisplay::BuiltValues IrisDisplay::current_values() const
{
    return { ri, ro, p_rnd, r_rnd, shift, lines, smooth };
}

void IrisDisplay::build_paths()
{
    // The old paths and the dirty flag stay as they are, and timerCallback asks for the build
    // again once the display shows.
    if (! is_display_showing())
    {
        deferred = true;
        return;
    }
    deferred = false;
    // dirty stays set without a source, so later ticks come back here until one is given.
    if (source == nullptr)
        return;

    // The fixed seed gives the same jitter on each rebuild, so the strokes do not flicker while a
    // value is being moved. The look depends on the order and number of rand() calls: an added
    // call shifts the jitter of everything drawn after it.
    juce::Random random (jitter_seed);
    const auto rand = [&random] { return random.nextFloat(); };
    const int n_lines = lines_used();
    const float cx = static_cast<float> (getWidth() / 2), cy = static_cast<float> (getHeight() / 2);
    const float inner = finite_or_zero (ri), outer = finite_or_zero (ro);
    const float radial_jitter = finite_or_zero (r_rnd), turn_jitter = finite_or_zero (p_rnd);
    const float smoothing = finite_or_zero (smooth);
    const bool grains = source->kind == 2;
    // Gives the references below something to bind to when a layer is missing. Being empty it
    // reads as 0, so the outer radius falls back to about the inner one.
    static const juce::Array<float> no_values;

    for (int i = 0; i < 4; ++i)
    {
        auto& path = paths[static_cast<size_t> (i)];
        path.clear();
        const auto& raw = i < source->layers.size() ? source->layers.getReference (i).envelope : no_values;
        const auto& smoothed = i < source->layers.size() ? source->layers.getReference (i).smoothed : no_values;
        const double last = static_cast<double> (raw.size() - 1);
        if (grains)
        {
            // Half the petal's width: at height 200 it is 2 pixels with smoothing 0 and 4 pixels
            // with smoothing 1. Grain sets use smoothing here and do not read the smoothed
            // envelope.
            const float w = static_cast<float> (getHeight()) * 0.01f * (smoothing + 1.0f);
            // The step of 3 makes a third as many petals as lines: 400 lines give 134 per layer.
            for (int j = 0; j < n_lines; j += 3)
            {
                // The layer number shifts the petals so that the layers interleave. The extra 3 in
                // the divisor keeps t below 1: with 400 lines the largest value is 402 / 403.
                const float t = static_cast<float> (j + i) / static_cast<float> (n_lines + 3);
                const float e = shape (value_at (raw, last * t));
                const float r1 = (radial_jitter * rand() + 1.0f) * inner;
                // Runs from r1 at e = 0 to the jittered outer radius at e = 1. Without jitter,
                // radii of 0.2 and 0.7 and e = 0.5 give 0.45.
                const float r2 = ((rand() * radial_jitter + 1.0f) * outer - r1) * e + r1;
                juce::Path petal;
                // The petal is built pointing straight up, from radius r1 to r2, and then rotated
                // to its turn, clockwise as in polar.
                petal.addEllipse (cx - w, (1.0f - r2) * cy, 2.0f * w, (r2 - r1) * cy);
                path.addPath (petal, juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * t, cx, cy));
            }
        }
        else
        {
            for (int j = 0; j < n_lines; ++j)
            {
                // Covers 0 to 1 inclusive, so before jitter the first and last strokes of a layer
                // share the same turn, at the top.
                const float v = static_cast<float> (j) / static_cast<float> (n_lines - 1);
                const double k = last * v;
                // Both arrays are read at an index scaled to the raw envelope's length, so a
                // shorter smoothed array reads 0 past its end.
                const float e = shape ((1.0f - smoothing) * value_at (raw, k) + smoothing * value_at (smoothed, k));
                // The jitter moves a stroke forward by up to a tenth of turn_jitter: 0.1 gives at
                // most 0.01 turn, or 3.6 degrees. The last term sets neighbouring layers 0.36
                // degrees apart.
                const float t = rand() * turn_jitter * 0.1f + v + static_cast<float> (i) * 0.001f;
                const float r1 = (rand() * radial_jitter + 1.0f) * inner;
                const float r2 = ((rand() * radial_jitter + 1.0f) * outer - r1) * e + r1;
                path.startNewSubPath (polar (cx, cy, t, r1));
                path.lineTo (polar (cx, cy, t, r2));
            }
        }
    }
    dirty = false;
    // Remembers what this build used, so the next tick reacts just to later changes.
    built = current_values();
    repaint();
}

void IrisDisplay::paint (juce::Graphics& g)
{
    if (source == nullptr)
        return;
    const float cx = static_cast<float> (getWidth() / 2), cy = static_cast<float> (getHeight() / 2);
    const bool grains = source->kind == 2;
    for (size_t i = 0; i < 4; ++i)
    {
        const auto m = juce::Colour (colours.layer_colours[i]);
        const float u = juce::jlimit (0.0f, 1.0f, finite_or_zero (m.getFloatAlpha() * alpha));
        const auto c = m.withMultipliedLightness (lightness).withAlpha (u);
        auto hot = c.withMultipliedSaturation (2.0f).withMultipliedBrightness (2.5f);
        if (grains)
            hot = hot.withMultipliedAlpha (0.7f);
        const auto near = c.withMultipliedAlpha (0.1f);
        // The gradient is radial and ends at the smaller half side. With that at 100 pixels, the
        // colour is faint up to 20, strongest at 40 and gone at 100.
        juce::ColourGradient gradient (near, cx, cy, c.withAlpha (0.0f), cx + std::min (cx, cy), cy, true);
        gradient.addColour (0.2, near);
        gradient.addColour (0.4, hot);
        g.setGradientFill (gradient);

        // A layer of weight 0 is drawn at 0.6 of full size, and full size is reached at weight
        // 0.4.
        const float scale = juce::jlimit (0.6f, 1.0f, finite_or_zero (colours.layer_weights[i]) + 0.6f);
        // Restores the transform at the end of the pass; without it the scales of successive
        // layers would multiply.
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::scale (scale, scale, cx, cy));
        if (grains)
            g.fillPath (paths[i]);
        else
            g.strokePath (paths[i], juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void IrisDisplay::resized()
{
    dirty = true;
    // The paths are in pixels, so they are rebuilt at once instead of waiting for the next tick.
    timerCallback();
}

void IrisDisplay::timerCallback()
{
    updater.update();
    if (deferred && is_display_showing())
        dirty = true;
    // Has to be refreshed before the comparison below, because smooth is one of the compared
    // values.
    smooth = updater.read_smooth();
    if (! (current_values() == built))
        dirty = true;
    if (dirty)
        build_paths();
    if (colours.changed)
    {
        // An active display recolours at once. A grayed-out one waits while the count runs from 25
        // down to -1, which is 27 ticks with a pending change, or about 1.35 seconds.
        const int taken = colour_countdown--;
        if (taken < 0 || ! is_grayed_out())
        {
            colours.update_layer_colours();
            repaint();
            colour_countdown = 25;
        }
    }
}

//==============================================================================
IrisPosDisplay::IrisPosDisplay (PluginUi* editor, PositionsFunction positions_function_,
                                std::shared_ptr<PluginParam> position_param_, VlmkUndoManager* undo_manager_)
    : Layoutable (editor, this),
      ShownTimer (static_cast<juce::Component&> (*this)),
      positions_function (std::move (positions_function_)),
      position_param (std::move (position_param_)),
      undo_manager (undo_manager_)
{
    startTimer (50);
}

IrisPosDisplay::~IrisPosDisplay()
{
    stopTimer();
    // mouseDown starts no drag without a parameter, so end_drag can use it unchecked.
    if (is_dragging())
        end_drag();
    disconnect_all();
}

void IrisPosDisplay::timerCallback()
{
    if (is_grayed_out())
    {
        // Repaints once to remove the hands; later ticks find the array empty and do nothing.
        if (! positions.isEmpty())
        {
            positions.clear();
            repaint();
        }
        return;
    }
    if (positions_function == nullptr)
        return;
    read_positions.clearQuick();
    positions_function (read_positions);
    if (read_positions == positions)
        return;
    // Exchanges the storage instead of copying it. The old hands end up in read_positions, which
    // the next reading clears.
    positions.swapWith (read_positions);
    repaint();
}

void IrisPosDisplay::paint (juce::Graphics& g)
{
    const float cx = static_cast<float> (getWidth() / 2), cy = static_cast<float> (getHeight() / 2);
    g.setColour (mode == 2 ? pos_bar_v2.get() : pos_bar.get());
    // A position is a turn, so 0 points up and 0.5 down. The value -1 draws no hand.
    for (const float p : positions)
        if (p != -1.0f && std::isfinite (p))
            g.drawLine (juce::Line<float> ({ cx, cy }, polar (cx, cy, p, 1.0f)), 2.0f);
}

void IrisPosDisplay::mouseDown (const juce::MouseEvent& e)
{
    // A press during a drag is ignored, so a second transaction and gesture are not opened on top
    // of the first.
    if (position_param == nullptr || is_dragging() || e.mods.isRightButtonDown())
        return;
    if (owner != nullptr)
        owner->bring_up (position_param->get_spec().id);
    juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement (true);
    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Change IRIS-position.");
    // The clamp also keeps is_dragging() true: a start value outside 0..1 would read as no drag,
    // and end_drag would not be called to close the transaction and gesture.
    drag_start = juce::jlimit (0.0f, 1.0f, finite_or_zero (position_param->get_float_value().get_value01()));
    position_param->get_float_value().begin_gesture();
}

void IrisPosDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (position_param == nullptr || ! is_dragging() || getHeight() <= 0)
        return;
    const float moved = static_cast<float> (e.position.y - e.mouseDownPosition.y);
    // Measured from the start of the drag, not from the last event, and upward movement raises the
    // value. At height 200 the full range takes 140 pixels, so moving up 35 from 0.5 gives 0.75.
    const float value = juce::jlimit (0.0f, 1.0f, drag_start - moved / (0.7f * static_cast<float> (getHeight())));
    auto& target = position_param->get_float_value();
    if (target.get_value01() != value)
        target.set_value01 (value);
}

void IrisPosDisplay::mouseUp (const juce::MouseEvent&)
{
    if (position_param != nullptr && is_dragging())
        end_drag();
}

void IrisPosDisplay::end_drag()
{
    // Undoes the steps of mouseDown, closing the gesture before the transaction so that it lies
    // wholly inside the undo step.
    juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement (false);
    position_param->get_float_value().end_gesture();
    if (undo_manager != nullptr)
        undo_manager->end_transaction();
    drag_start = -1.0f;
}

void IrisPosDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    // JUCE calls this after the second press has been released, so the drag from that press is
    // normally closed by now.
    if (position_param == nullptr || is_dragging())
        return;
    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Reset IRIS-position.");
    position_param->get_float_value().reset_to_default();
    if (undo_manager != nullptr)
        undo_manager->end_transaction();
}

} // namespace vlmk
