/*
 * Polls a parameter's modulated value, caches it and draws the power curve it gives.
 * timerCallback() is where the cached value changes, and it asks for a repaint after each change;
 * paint() builds the curve from the cache, not from a fresh reading.
 */
#include "ui/widgets/curve_map.h"

#include <cmath>
#include <cstring>

#include "params/plugin_param.h"

namespace vlmk {

namespace {

// The same number, NaN included: a value that stays NaN is no change.
bool same_bits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0 || a == b; }

} // namespace

CurveMapWidget::CurveMapWidget (PluginUi* editor, std::shared_ptr<PluginParam> p)
    : Layoutable (editor, this), ShownTimer (static_cast<juce::Component&> (*this)), param (std::move (p))
{
    line_clr.resolve();
    startTimer (50);
    add_string_param ("line_clr", &line_clr.name);
    add_float_param ("thick", &thick);
    add_float_param ("curvature", &curvature);
}

CurveMapWidget::~CurveMapWidget()
{
    disconnect_all();
    stopTimer();
}

void CurveMapWidget::timerCallback()
{
    if (param == nullptr)
        return;
    const float now = param->get_modulated_value();
    if (same_bits (now, value))
        return;
    value = now;
    repaint();
}

juce::Path CurveMapWidget::make_curve (int w, int h) const
{
    juce::Path path;
    // With base 2, a value of 1 gives exponent 0.5 and a value of -1 gives 2. Double is needed:
    // the initial value of -1000 gives 2^1000, which overflows a float.
    const double exponent = std::pow (static_cast<double> (curvature), -static_cast<double> (value));
    if (! std::isfinite (exponent))
        return path;

    // The minimum of 20 also keeps n - 1 above zero; a width of 300 gives 60 points.
    const int n = std::max (20, w / 5);
    for (int i = 0; i < n; ++i)
    {
        const double x = static_cast<double> (i) / (n - 1);
        const double y = std::pow (x, exponent);
        // A negative exponent makes the point at x = 0 infinite; one such point drops the whole
        // curve.
        if (! std::isfinite (y))
            return {};
        const auto point = juce::Point<float> (static_cast<float> (w * x), static_cast<float> ((1.0 - y) * h));
        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }
    return path;
}

void CurveMapWidget::paint (juce::Graphics& g)
{
    if (param == nullptr)
        return;
    const auto path = make_curve (getWidth(), getHeight());
    if (path.isEmpty())
        return;
    g.setColour (line_clr.get());
    g.strokePath (path, juce::PathStrokeType (thick, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace vlmk
