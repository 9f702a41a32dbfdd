#pragma once
// CurveMapWidget: draws the response of the modulation curve block, the
// power law y = x^e on 0..1 with e = curvature^(-v), v being the block
// parameter's modulated value. A display only: no mouse input, no binding.
//
//     kit.add ("curve_display", new CurveMapWidget (editor, param), true);
//
// Keys: "line_clr" (colour, "shade6"), "thick" (stroke in pixels, 2),
// "curvature" (the exponent's base, 2). It polls the value every 50 ms and
// repaints only on a change. A value or exponent that is no finite number
// draws nothing. Message thread only.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layoutable.h"
#include "ui/framework/shown_timer.h"

namespace vlmk {

class PluginParam;

class CurveMapWidget : public juce::Component,
                       public Layoutable,
                       public ShownTimer
{
public:
    CurveMapWidget (PluginUi* editor, std::shared_ptr<PluginParam> param);
    ~CurveMapWidget() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // The curve for a widget of w x h pixels and the cached value; empty when
    // there is nothing to draw.
    juce::Path make_curve (int w, int h) const;

    NamedColour line_clr { "shade6" };
    float thick = 2.0f;
    float curvature = 2.0f;
    std::shared_ptr<PluginParam> param;
    float value = -1000.0f;
};

} // namespace vlmk
