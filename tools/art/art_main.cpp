// Draws the editor's images and symbols into resources/images.
//
//     tolvar_art <resources folder>
//
// Symbols (SVG) are white: the widgets recolour them per state. Images (PNG)
// are drawn at four times their largest on-screen size. Run it after
// changing a picture and check the files in; the build embeds the files.
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Builds a set of pictures in code and saves each under a fixed name: SVG as text put together
// from small helpers, PNG by painting on an image in memory. main fills the three variables at the
// top, the output folder and two typefaces, before it calls write_symbols and write_images, which
// rely on them. The SVG helpers return fragments that svg wraps and write_text saves; PNG pictures
// pass a drawing function to write_png, the square ones through icon. main drops the typefaces
// again before JUCE shuts down.
juce::File out_folder;
juce::Typeface::Ptr bold_face, regular_face;

//==============================================================================
// SVG documents, written as text.
juce::String svg (int size, const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String (size) + "\" height=\"" + juce::String (size)
         + "\" viewBox=\"0 0 " + juce::String (size) + " " + juce::String (size) + "\">\n" + body + "</svg>\n";
}

// Prints three decimals, then strips trailing zeros and a bare point: 9.638 stays, 50 goes from
// "50.000" over "50." to "50". The point stops the first trim, so 100 keeps its own zeros.
juce::String num (double v) { return juce::String (v, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); }

juce::String stroke_path (const juce::String& d, double width)
{
    return "  <path d=\"" + d + "\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"" + num (width)
         + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
}

juce::String fill_path (const juce::String& d, const juce::String& rule = "nonzero")
{
    return "  <path d=\"" + d + "\" fill=\"#FFFFFF\" fill-rule=\"" + rule + "\"/>\n";
}

// For an outline, r runs to the middle of the stroke: radius 182 with width 11 reaches out to
// 187.5. An outline needs a width, since the default of 0 draws nothing; a filled disc ignores it.
juce::String circle (double cx, double cy, double r, bool filled, double width = 0)
{
    return "  <circle cx=\"" + num (cx) + "\" cy=\"" + num (cy) + "\" r=\"" + num (r) + "\" "
         + (filled ? juce::String ("fill=\"#FFFFFF\"/>\n")
                   : "fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"" + num (width) + "\"/>\n");
}

// A ring between two radii, as one even-odd path.
juce::String ring (double cx, double cy, double outer, double inner)
{
    // A full circle from two half arcs, starting at its leftmost point, because SVG leaves out an
    // arc that ends where it began. For cx 49.4 and r 46.5 it starts at x 2.9, goes 93 to the
    // right and 93 back.
    const auto arc = [&] (double r)
    {
        return "M" + num (cx - r) + "," + num (cy) + " a" + num (r) + "," + num (r) + " 0 1,0 " + num (2 * r) + ",0 a"
             + num (r) + "," + num (r) + " 0 1,0 " + num (-2 * r) + ",0 Z ";
    };
    // Both circles run the same way round, so the nonzero rule would fill the middle too; even-odd
    // leaves it open.
    return fill_path (arc (outer) + arc (inner), "evenodd");
}

void write_text (const juce::String& name, const juce::String& text)
{
    const auto file = out_folder.getChildFile (name);
    // Writes UTF-8 without a byte order mark and with "\n" line ends, so the platform does not
    // change the bytes.
    file.replaceWithText (text, false, false, "\n");
    std::printf ("%s %d bytes\n", name.toRawUTF8(), static_cast<int> (file.getSize()));
}

void write_symbols()
{
    // Power: a ring (radius 40 to 46.5) around a disc of radius 30.
    const auto power = svg (100, ring (49.4, 50, 46.5, 40) + circle (49.4, 50, 30, true));
    write_text ("power.svg", power);
    write_text ("power2.svg", power);

    // Plus: a circle outline of radius 182 and two bars 19.276 wide.
    const double lo = 104.425, hi = 295.575, half = 19.276 / 2;
    // One bar of the plus, centred on 200 since lo + hi = 400. The upright one gets x 190.362, y
    // 104.425, width 19.276 and height 191.15; its stroke of 11 adds another 5.5 on every side.
    const auto bar = [&] (bool vertical)
    {
        const double x = vertical ? 200 - half : lo, y = vertical ? lo : 200 - half;
        const double w = vertical ? 2 * half : hi - lo, h = vertical ? hi - lo : 2 * half;
        return "  <rect x=\"" + num (x) + "\" y=\"" + num (y) + "\" width=\"" + num (w) + "\" height=\"" + num (h)
             + "\" fill=\"#FFFFFF\" stroke=\"#FFFFFF\" stroke-width=\"11\"/>\n";
    };
    write_text ("plus.svg", svg (400, circle (200, 200, 182, false, 11) + bar (false) + bar (true)));

    write_text ("circle.svg", svg (100, circle (50, 50, 34, true)));
    write_text ("rect.svg", svg (100, "  <rect x=\"18\" y=\"18\" width=\"64\" height=\"64\" rx=\"8\" fill=\"#FFFFFF\"/>\n"));
    write_text ("back.svg", svg (100, stroke_path ("M62,20 L32,50 L62,80", 10)));
    write_text ("next.svg", svg (100, stroke_path ("M38,20 L68,50 L38,80", 10)));
    write_text ("burger_menu.svg", svg (100, stroke_path ("M20,28 H80 M20,50 H80 M20,72 H80", 9)));
    // The dot covers x 72 to 92 and y 8 to 28, so it runs into the right end of the top bar.
    write_text ("burger_menu_2.svg", svg (100, stroke_path ("M20,28 H80 M20,50 H80 M20,72 H80", 9) + circle (82, 18, 10, true)));
    // File n holds n bars stacked upwards, each 14 higher and 8 further in on both sides, which
    // keeps them centred on x 50. The fourth is at x 42, y 16 and 16 wide; a fifth would have
    // width 0.
    for (int n = 1; n <= 4; ++n)
    {
        juce::String body;
        for (int i = 0; i < n; ++i)
            body += "  <rect x=\"" + num (18 + i * 8) + "\" y=\"" + num (58 - i * 14) + "\" width=\"" + num (64 - i * 16)
                  + "\" height=\"10\" rx=\"3\" fill=\"#FFFFFF\"/>\n";
        write_text ("coll_" + juce::String (n) + ".svg", svg (100, body));
    }
    juce::String star;
    for (int i = 0; i < 10; ++i)
    {
        // Ten corners 36 degrees apart, starting at -90 degrees, which is straight up because y
        // grows downwards.
        const double a = juce::MathConstants<double>::pi * (i / 5.0 - 0.5);
        // Even corners are the tips, odd ones the notches between them.
        const double r = i % 2 == 0 ? 42 : 18;
        // The centre is at y 52, not 50, because the star reaches 42 up but only about 34 down; it
        // spans roughly y 10 to 86.
        star += (i == 0 ? "M" : " L") + num (50 + r * std::cos (a)) + "," + num (52 + r * std::sin (a));
    }
    star += " Z";
    write_text ("fav_on.svg", svg (100, fill_path (star)));
    write_text ("fav_off.svg", svg (100, stroke_path (star, 6)));
    write_text ("flip.svg", svg (100, stroke_path ("M22,70 L50,30 L78,70", 9) + stroke_path ("M22,82 H78", 6)));
    write_text ("flop.svg", svg (100, stroke_path ("M22,30 L50,70 L78,30", 9) + stroke_path ("M22,18 H78", 6)));
    write_text ("link.svg", svg (100, stroke_path ("M42,58 L58,42 M36,48 L26,58 A12,12 0 0,0 42,74 L52,64 M64,52 L74,42 A12,12 0 0,0 58,26 L48,36", 7)));
    write_text ("route_1.svg", svg (100, stroke_path ("M15,50 H45 L85,25", 8) + circle (85, 25, 7, true)));
    write_text ("route_2.svg", svg (100, stroke_path ("M15,50 H45 L85,75", 8) + circle (85, 75, 7, true)));
    write_text ("search.svg", svg (100, circle (42, 42, 22, false, 8) + stroke_path ("M58,58 L80,80", 10)));
    // The arc flags 1,1 take the long way round clockwise, from the right side to the upper right.
    // The triangle sits at the arc's end as its arrow head.
    write_text ("update.svg", svg (100, stroke_path ("M78,50 A28,28 0 1,1 68,28", 8) + fill_path ("M60,16 L82,22 L70,40 Z")));
    // One sine period over the 76 units from x 12 to 88, in steps of 2. Subtracting makes it rise
    // first, to about y 24 near x 31, and it ends back at y 50.
    juce::String wave = "M12,50";
    for (int x = 12; x <= 88; x += 2)
        wave += " L" + num (x) + "," + num (50 - 26 * std::sin ((x - 12) / 76.0 * 2 * juce::MathConstants<double>::pi));
    write_text ("wave_drag.svg", svg (100, stroke_path (wave, 7)));
}

//==============================================================================
// PNG images.
void write_png (const juce::String& name, int w, int h, const std::function<void (juce::Graphics&, float, float)>& draw)
{
    // The last argument clears the image, so whatever a drawing leaves untouched stays
    // transparent.
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        // The inner block ends the Graphics before the image is encoded, so that its drawing is
        // complete in the pixels.
        juce::Graphics g (image);
        draw (g, static_cast<float> (w), static_cast<float> (h));
    }
    const auto file = out_folder.getChildFile (name);
    // FileOutputStream opens an existing file at its end; without the delete a second run would
    // append the new PNG to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    out.flush();
    std::printf ("%s %dx%d\n", name.toRawUTF8(), w, h);
}

juce::Font face (bool bold, float height)
{
    auto typeface = bold ? bold_face : regular_face;
    // Without a loaded typeface the text falls back to JUCE's default font, so the logos still get
    // drawn but look different.
    return typeface != nullptr ? juce::Font (typeface).withHeight (height) : juce::Font (height, bold ? juce::Font::bold : 0);
}

// Runs of points given as fractions of the side w, each run one sub-path.
using Run = std::initializer_list<juce::Point<float>>;
// The lists do not own their points, so they must be copied into the path during this call. With
// closed set, every run is closed, not just the last.
juce::Path path_of (float w, std::initializer_list<Run> runs, bool closed)
{
    juce::Path p;
    for (const auto& run : runs)
    {
        bool first = true;
        for (auto point : run)
        {
            // Scales a copy of the point: 0.5 on a side of 128 becomes 64.
            point *= w;
            if (first)
                p.startNewSubPath (point);
            else
                p.lineTo (point);
            first = false;
        }
        if (closed)
            p.closeSubPath();
    }
    return p;
}

// Passes on just the side length, as the image is square; drawings give their measures as
// fractions of it.
void icon (const juce::String& name, const std::function<void (juce::Graphics&, float)>& draw)
{
    write_png (name, 128, 128, [&] (juce::Graphics& g, float w, float) { draw (g, w); });
}

void write_images()
{
    const juce::Colour lilac (0xffb2b7ff), turquoise (0xff18eaf1), white (0xffffffff), grey (0xffb3b3b3);

    write_png ("tolvar_logo.png", 720, 160, [&] (juce::Graphics& g, float w, float h)
    {
        juce::ColourGradient accent (lilac, 0, 0, turquoise, w, h, false);
        // An iris of four petals before the name.
        for (int i = 0; i < 4; ++i)
        {
            juce::Path petal;
            // The petal is centred on the origin so that it turns about its own middle before it
            // is moved into place. An ellipse looks the same after half a turn, so four steps of
            // 45 degrees give eight tips.
            petal.addEllipse (-22, -52, 44, 104);
            g.setGradientFill (accent);
            // Has to follow the gradient, since setting a fill replaces the opacity along with it.
            g.setOpacity (0.75f);
            g.fillPath (petal, juce::AffineTransform::rotation (i * juce::MathConstants<float>::pi / 4).translated (80, h / 2));
        }
        g.setOpacity (1.0f);
        g.setColour (white);
        g.setFont (face (true, 118));
        // The iris ends at x 132 (80 + 52), so text from 150 keeps clear of it.
        g.drawText ("TOLVAR", juce::Rectangle<float> (150, 0, w - 150, h), juce::Justification::centredLeft);
    });

    write_png ("vlmk_logo.png", 480, 120, [&] (juce::Graphics& g, float w, float h)
    {
        juce::Path mark;
        mark.startNewSubPath (14, 22);
        mark.lineTo (50, 98);
        mark.lineTo (86, 22);
        g.setColour (turquoise);
        g.strokePath (mark, juce::PathStrokeType (14, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (grey);
        g.setFont (face (false, 64));
        g.drawText ("VELMAROK", juce::Rectangle<float> (110, 0, w - 110, h), juce::Justification::centredLeft);
    });

    // Round joints and ends, shared by the line icons below. They may capture it by reference
    // because write_png runs the drawing before it returns.
    const auto stroke = [] (juce::Graphics& g, const juce::Path& p, float thickness)
    { g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)); };

    icon ("burger.png", [&] (juce::Graphics& g, float w)
    {
        g.setColour (white);
        for (int i = 0; i < 3; ++i)
            g.fillRoundedRectangle (w * 0.15f, w * (0.22f + 0.25f * i), w * 0.7f, w * 0.1f, w * 0.05f);
    });
    icon ("prev.png", [&] (juce::Graphics& g, float w)
    {
        g.setColour (white);
        g.fillPath (path_of (w, { { { 0.68f, 0.18f }, { 0.68f, 0.82f }, { 0.26f, 0.5f } } }, true).createPathWithRoundedCorners (w * 0.06f));
    });
    // The mirror image of prev.png: each x is 1 minus the one there, such as 0.26 and 0.74. Change
    // the two together.
    icon ("next.png", [&] (juce::Graphics& g, float w)
    {
        g.setColour (white);
        g.fillPath (path_of (w, { { { 0.32f, 0.18f }, { 0.32f, 0.82f }, { 0.74f, 0.5f } } }, true).createPathWithRoundedCorners (w * 0.06f));
    });
    icon ("dice.png", [&] (juce::Graphics& g, float w)
    {
        g.setColour (white);
        g.drawRoundedRectangle (w * 0.14f, w * 0.14f, w * 0.72f, w * 0.72f, w * 0.12f, w * 0.07f);
        // Naming std::pair once gives the list its element type. Each pip is centred by taking off
        // its radius: 0.33 on a side of 128 is 42.24, so the ellipse starts at 34.56.
        for (auto [x, y] : { std::pair { 0.33f, 0.33f }, { 0.67f, 0.33f }, { 0.5f, 0.5f }, { 0.33f, 0.67f }, { 0.67f, 0.67f } })
            g.fillEllipse (w * x - w * 0.06f, w * y - w * 0.06f, w * 0.12f, w * 0.12f);
    });
    icon ("random.png", [&] (juce::Graphics& g, float w)
    {
        juce::Path p;
        p.startNewSubPath (w * 0.15f, w * 0.3f);
        p.cubicTo (w * 0.5f, w * 0.3f, w * 0.5f, w * 0.7f, w * 0.85f, w * 0.7f);
        // A new sub-path keeps the second curve apart from the first; the two cross in the middle
        // of the image.
        p.startNewSubPath (w * 0.15f, w * 0.7f);
        p.cubicTo (w * 0.5f, w * 0.7f, w * 0.5f, w * 0.3f, w * 0.85f, w * 0.3f);
        g.setColour (white);
        stroke (g, p, w * 0.07f);
    });
    icon ("fork.png", [&] (juce::Graphics& g, float w)
    {
        g.setColour (white);
        // The second run starts again at the fork point, so both branches share the stem. The runs
        // stay open, as closing them would draw lines back to their starts.
        stroke (g, path_of (w, { { { 0.5f, 0.88f }, { 0.5f, 0.5f }, { 0.22f, 0.16f } }, { { 0.5f, 0.5f }, { 0.78f, 0.16f } } }, false),
                w * 0.08f);
    });
    icon ("freeze.png", [&] (juce::Graphics& g, float w)
    {
        // Three strokes through the centre, each turned on its own: six arms.
        juce::Path p;
        for (int i = 0; i < 3; ++i)
        {
            juce::Path stroke_path;
            // Adds the outline of a thick line, not the line itself, which is why the result is
            // filled and not stroked.
            stroke_path.addLineSegment ({ w / 2, w * 0.1f, w / 2, w * 0.9f }, w * 0.07f);
            p.addPath (stroke_path, juce::AffineTransform::rotation (i * juce::MathConstants<float>::pi / 3, w / 2, w / 2));
        }
        g.setColour (juce::Colour (0xff8fd3ff));
        g.fillPath (p);
    });
    icon ("gear.png", [&] (juce::Graphics& g, float w)
    {
        juce::Path p;
        p.addStar ({ w / 2, w / 2 }, 8, w * 0.33f, w * 0.44f);
        // Rounds the teeth before the hole is added, so that the hole's ellipse is left as it is.
        p = p.createPathWithRoundedCorners (w * 0.03f);
        p.addEllipse (w * 0.38f, w * 0.38f, w * 0.24f, w * 0.24f);
        // Makes the inner ellipse a hole. It is set last because the rounding above replaces the
        // whole path.
        p.setUsingNonZeroWinding (false);
        g.setColour (white);
        g.fillPath (p);
    });
    icon ("new_name.png", [&] (juce::Graphics& g, float w)
    {
        g.setColour (white);
        stroke (g, path_of (w, { { { 0.2f, 0.8f }, { 0.3f, 0.55f }, { 0.7f, 0.15f }, { 0.85f, 0.3f }, { 0.45f, 0.7f } } }, true),
                w * 0.06f);
    });
    icon ("panic.png", [&] (juce::Graphics& g, float w)
    {
        juce::Path p;
        // The turn of 22.5 degrees, half of one corner step, puts a flat edge at the top instead
        // of a corner.
        p.addPolygon ({ w / 2, w / 2 }, 8, w * 0.42f, juce::MathConstants<float>::pi / 8);
        g.setColour (juce::Colour (0xffc80028));
        g.fillPath (p);
        g.setColour (white);
        g.fillRoundedRectangle (w * 0.44f, w * 0.24f, w * 0.12f, w * 0.34f, w * 0.05f);
        g.fillEllipse (w * 0.44f, w * 0.64f, w * 0.12f, w * 0.12f);
    });
    icon ("breed.png", [&] (juce::Graphics& g, float w)
    {
        g.setColour (lilac);
        g.fillEllipse (w * 0.12f, w * 0.3f, w * 0.42f, w * 0.42f);
        // Slightly see-through, so the lilac shows where the circles overlap, between 0.46 and
        // 0.54 of the width.
        g.setColour (turquoise.withAlpha (0.85f));
        g.fillEllipse (w * 0.46f, w * 0.3f, w * 0.42f, w * 0.42f);
    });
    // The trash cursor: 20 pixels per logical point, so 640 pixels is 32 points.
    write_png ("trash.png", 640, 640, [&] (juce::Graphics& g, float w, float)
    {
        g.setColour (white);
        g.fillRoundedRectangle (w * 0.22f, w * 0.14f, w * 0.56f, w * 0.08f, w * 0.02f);
        g.fillRoundedRectangle (w * 0.4f, w * 0.08f, w * 0.2f, w * 0.08f, w * 0.02f);
        juce::Path body;
        body.addRoundedRectangle (w * 0.27f, w * 0.26f, w * 0.46f, w * 0.62f, w * 0.05f);
        g.fillPath (body);
        // The slits are painted dark over the white body, not cut out of it, so they must come
        // after it.
        g.setColour (juce::Colour (0xff2d2d2d));
        for (int i = 0; i < 3; ++i)
            g.fillRoundedRectangle (w * (0.35f + 0.12f * i), w * 0.34f, w * 0.05f, w * 0.46f, w * 0.02f);
    });
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::printf ("usage: tolvar_art <resources folder>\n");
        return 1;
    }
    // Must live longer than the fonts and images used below.
    juce::ScopedJuceInitialiser_GUI init;
    // getChildFile takes a relative path from the working directory and an absolute path as it
    // stands.
    const juce::File resources (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    out_folder = resources.getChildFile ("images");
    out_folder.createDirectory();

    const auto load_face = [&] (const char* file)
    {
        juce::MemoryBlock data;
        resources.getChildFile ("fonts").getChildFile (file).loadFileAsData (data);
        // A font file that is missing or empty gives a null typeface, which face handles.
        return data.getSize() > 0 ? juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()) : nullptr;
    };
    bold_face = load_face ("Exo2Bold.ttf");
    regular_face = load_face ("Exo2Regular.ttf");

    write_symbols();
    write_images();
    // These variables outlive main, so they let go of the typefaces here, while JUCE is still
    // initialised.
    bold_face = regular_face = nullptr;
    return 0;
}
