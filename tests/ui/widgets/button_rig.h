#pragma once
// What the button tests share: test colours in the registry, the brighter
// colour computed by its own rule, and pixel questions about a rendering.
#include <cstdlib>
#include <map>
#include <set>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/named_colours.h"
#include "ui/framework/ui_rig.h"

namespace vlmk::test {

struct ButtonColours
{
    ButtonColours()
    {
        load_default_named_colours();
        set_named_colour ("invisible", juce::Colour (0x00000000));
        for (const auto& [name, argb] : table)
            set_named_colour (name, juce::Colour (argb));
    }

    static constexpr juce::uint32 on = 0xFF2060A0, off = 0xFF806040, disabled = 0xFF303030, fixed = 0xFF10C010,
                                  back = 0xFF400040;
    static constexpr std::pair<const char*, juce::uint32> table[] = {
        { "t_on", on }, { "t_off", off }, { "t_disabled", disabled }, { "t_fixed", fixed }, { "t_back", back },
    };
};

// Each of red, green and blue becomes trunc (255 - (255 - c) / 1.4).
inline juce::uint32 brighter (juce::uint32 argb)
{
    const auto up = [] (juce::uint32 c) { return static_cast<juce::uint32> (255.0 - (255.0 - c) / 1.4); };
    return (argb & 0xFF000000u) | (up ((argb >> 16) & 0xFF) << 16) | (up ((argb >> 8) & 0xFF) << 8) | up (argb & 0xFF);
}

inline juce::uint32 argb_at (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }
inline int alpha_at (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

// The colours of the fully opaque pixels.
inline std::set<juce::uint32> opaque_colours (const juce::Image& image, juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = image.getBounds();
    std::set<juce::uint32> colours;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255)
                colours.insert (argb_at (image, x, y));
    return colours;
}

// The most frequent opaque colour outside the excluded one, and how often.
inline std::pair<juce::uint32, int> dominant_colour (const juce::Image& image, juce::uint32 excluded = 0)
{
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto argb = argb_at (image, x, y); (argb >> 24) == 255 && argb != excluded)
                ++counts[argb];
    std::pair<juce::uint32, int> best { 0, 0 };
    for (const auto& [argb, n] : counts)
        if (n > best.second)
            best = { argb, n };
    return best;
}

// Whether every opaque pixel is within the tolerance of the colour in red,
// green and blue (overlapping edges round a little).
inline bool opaque_near (const juce::Image& image, juce::uint32 argb, int tolerance = 2)
{
    const auto close = [tolerance] (juce::uint32 a, juce::uint32 b, int shift)
    { return std::abs (static_cast<int> ((a >> shift) & 0xFF) - static_cast<int> ((b >> shift) & 0xFF)) <= tolerance; };
    for (const auto c : opaque_colours (image))
        if (! close (c, argb, 16) || ! close (c, argb, 8) || ! close (c, argb, 0))
            return false;
    return true;
}

// Whether any pixel of the area is painted at all.
inline bool any_painted (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}

// A left press and a release at a point, delivered as the peer does.
inline void press (juce::Component& c, juce::Point<float> at) { c.mouseDown (mouse_event (c, at)); }
inline void release (juce::Component& c, juce::Point<float> at) { c.mouseUp (mouse_event (c, at, juce::ModifierKeys())); }

inline std::shared_ptr<juce::Drawable> svg_symbol (const juce::String& body)
{
    const juce::String text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
                            + body + "</svg>";
    auto xml = juce::parseXML (text);
    return xml != nullptr ? std::shared_ptr<juce::Drawable> (juce::Drawable::createFromSVG (*xml).release()) : nullptr;
}

} // namespace vlmk::test
