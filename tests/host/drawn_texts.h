#pragma once
// Finds the texts of a component tree that a user cannot read whole. Every
// component is painted on its own through a graphics context that records
// each glyph (with its font, ink, clip and colour) and each area it fills,
// so the check sees exactly what the widgets draw, whatever class draws it.
// A text is reported when it is
//     shortened   drawn with the framework's "..." in place of its end
//     broken      a word of it split over two lines
//     cut         its ink reaches past its own clip or past the part of the
//                 component its parents leave visible
//     covered     its ink lies under a component painted after it
//     crossed     its ink lies under a frame line its own component draws
//     small       its font is lower than the minimum height
//     faint       greyed out, its ink reads at less than the minimum
//                 contrast against the back behind it (WCAG 2 contrast of
//                 relative luminances, with the alpha and desaturation the
//                 grey-out applies)
//     run together  closer to the text of another component on its line
//                 than a space
// and a component is reported as "cut" when it paints past the part of it
// that its parents leave visible, or a shape past its own edges. Content
// that scrolls (below a viewport) is not held to its viewport's edges.
// With the environment variable TOLVAR_TEXT_CHECK_DEBUG set, every text is
// printed, and what the components whose path holds its value paint.
#include <juce_gui_basics/juce_gui_basics.h>

namespace vlmk::test {

struct TextCheckLimits
{
    float min_font_height = 0.0f;   // pixels
    double min_grey_contrast = 3.0;
};

// One line per problem: "KIND PATH: detail". Components are painted from
// `root`; only those inside `focus` (null: all) are reported.
juce::StringArray find_text_problems (juce::Component& root, const juce::Component* focus, const TextCheckLimits& limits);

// Contrast after WCAG 2 of two opaque colours: 1 to 21.
double contrast_ratio (juce::Colour a, juce::Colour b);

} // namespace vlmk::test
