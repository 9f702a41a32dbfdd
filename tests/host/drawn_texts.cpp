/*
 * Paints the components of a tree one at a time through a software renderer that notes the ink of
 * glyphs and the bounds of shapes, then finds unreadable texts by comparing those rectangles.
 * collect lists the components in paint order, paint_each fills one Painted record for each of
 * them, and check_shapes, check_text and check_runs read the finished records. Positions are in
 * the root's coordinates, so records of different components compare directly. The list of records
 * must be complete before painting starts and must not grow later, because the recorder and the
 * list of texts keep pointers into it.
 */
#include "drawn_texts.h"

#include "ui/framework/file_drop_layout.h"
#include "ui/framework/layoutable.h"

#include <cmath>
#include <cstdio>
#include <cxxabi.h>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

namespace vlmk::test {

namespace {

struct Glyph
{
    int number = 0;
    juce::Font font;
    juce::Rectangle<float> ink;    // in the root's coordinates
    // The bounds of the clip region when the glyph was drawn. paint_each clips to the component
    // alone, so cuts by parents do not show here but in Painted::visible.
    juce::Rectangle<float> clip;
    juce::Colour colour;
    juce::Point<float> origin;     // on the base line, where the glyph starts
};

// What one component painted, in the root's coordinates.
struct Painted
{
    juce::Component* component = nullptr;
    // Equal to the record's index in the list, so a higher number means painted later and possibly
    // on top.
    int order = 0;                             // paint order in the tree
    juce::Rectangle<float> visible;            // its area its parents leave visible
    juce::Rectangle<float> own;                // its whole area
    std::vector<Glyph> glyphs;
    std::vector<juce::Rectangle<float>> fills; // everything else it drew
    // note_line puts these into fills as well: here they serve the test for a text crossed by its
    // own frame, there the tests for cut shapes and covered texts.
    std::vector<juce::Rectangle<float>> lines; // rectangle outlines and lines
    // Shapes as asked for, before the clip, where the component left the
    // clip at its own edges (a shape it clips itself is meant to be cut).
    std::vector<juce::Rectangle<float>> wanted;
    std::vector<juce::Rectangle<float>> over;  // what it paints over its children
};

// The software renderer, noting every glyph and fill before drawing it.
// Coordinates are those of the image: the root's.
class Recorder final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit Recorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    // The record that receives what is drawn next. Null turns the noting off while the drawing
    // goes on.
    Painted* target = nullptr;

    void drawGlyph (int number, const juce::AffineTransform& t) override
    {
        if (target != nullptr && visible_fill())
        {
            const auto& font = getFont();
            juce::Path outline;
            if (auto face = font.getTypefacePtr())
                face->getOutlineForGlyph (number, outline);
            // The typeface gives outlines for a font of height 1, so the font's height and
            // horizontal scale come first and the position on the page second. An outline 0.7 high
            // in a 10 px font becomes 7 px of ink.
            const auto to_device = juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                                       .followedBy (stack->transform.getTransformWith (t));
            const auto ink = outline.getBoundsTransformed (to_device);
            const auto origin = juce::Point<float>().transformedBy (stack->transform.getTransformWith (t));
            // A space has no outline and is dropped here. characters_of finds word spaces again
            // from the gaps between the glyphs that are left.
            if (! ink.isEmpty())
                target->glyphs.push_back ({ number, font, ink, clip(), stack->fillType.colour, origin });
        }
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (number, t);
    }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        note_fill (r.toFloat());
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        note_fill (r);
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }
    // Graphics::drawRect draws its four sides as one list.
    void fillRectList (const juce::RectangleList<float>& list) override
    {
        for (const auto& r : list)
            note_line (r);
        juce::LowLevelGraphicsSoftwareRenderer::fillRectList (list);
    }
    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        // The path is kept as its bounding box, so a round or hollow shape counts with its whole
        // rectangle in the later tests.
        if (target != nullptr && visible_fill())
            add_clipped (target->fills, path.getBoundsTransformed (stack->transform.getTransformWith (t)));
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        // An image brings its own pixels, so the current fill colour is not asked, unlike for the
        // other shapes.
        if (target != nullptr)
            add_clipped (target->fills, image.getBounds().toFloat().transformedBy (stack->transform.getTransformWith (t)));
        juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
    }
    void drawLine (const juce::Line<float>& line) override
    {
        note_line (juce::Rectangle<float> (line.getStart(), line.getEnd()));
        juce::LowLevelGraphicsSoftwareRenderer::drawLine (line);
    }

private:
    bool visible_fill() const { return ! stack->fillType.isInvisible(); }
    juce::Rectangle<float> clip() const
    {
        // A null clip means that nothing is left to draw on. The empty rectangle returned for it
        // makes add_clipped drop the shape from its list.
        return stack->clip != nullptr ? stack->clip->getClipBounds().toFloat() : juce::Rectangle<float>();
    }
    void add_clipped (std::vector<juce::Rectangle<float>>& list, juce::Rectangle<float> r) const
    {
        // The address tells which list is being filled: note_line comes through here twice for one
        // shape, and this way it enters wanted once. The clip is compared with 1 px of play, and a
        // clip narrower than the component means the component set it itself, so the shape is not
        // noted as wanted.
        if (&list == &target->fills && clip().expanded (1.0f).contains (target->own))
            target->wanted.push_back (r);
        // This cut must follow the push to wanted, which needs the full extent to show a shape
        // running past the edges.
        r = r.getIntersection (clip());
        if (! r.isEmpty())
            list.push_back (r);
    }
    void note_fill (juce::Rectangle<float> r)
    {
        // The null test has to come first, since the call takes a reference into the target.
        if (target != nullptr && visible_fill())
            add_clipped (target->fills, r.transformedBy (stack->transform.getTransform()));
    }
    void note_line (juce::Rectangle<float> r)
    {
        if (target == nullptr || ! visible_fill())
            return;
        r = r.transformedBy (stack->transform.getTransform());
        add_clipped (target->lines, r);
        add_clipped (target->fills, r);
    }
};

// Turns the run-time type name into the bare class name: "vlmk::TextLabel" gives "TextLabel", and
// a name without "::" stays whole.
juce::String class_name (const juce::Component& c)
{
    const char* mangled = typeid (c).name();
    int status = 0;
    // The demangler allocates its result with malloc, so the pointer must release it with
    // std::free and not with delete. On failure it is null and the mangled name is used instead.
    std::unique_ptr<char, decltype (&std::free)> plain (abi::__cxa_demangle (mangled, nullptr, nullptr, &status), &std::free);
    juce::String name (status == 0 && plain != nullptr ? plain.get() : mangled);
    return name.fromLastOccurrenceOf ("::", false, false);
}

// "parent/child" by the ids the layout gives (the class where there is none).
juce::String path_of (const juce::Component& c, const juce::Component& root)
{
    juce::StringArray parts;
    // Walks upwards and inserts at the front, so the outermost name comes first. The root is left
    // out, which makes the root's own path empty.
    for (auto* p = &c; p != nullptr && p != &root; p = p->getParentComponent())
    {
        auto name = p->getName();
        // "layoutable" counts as no name at all, so that the component's id can take its place.
        if (name.isEmpty() || name == "layoutable")
            name = p->getComponentID();
        if (name.isNotEmpty())
            parts.insert (0, name);
        else if (p == &c)
            parts.insert (0, class_name (*p));
    }
    return parts.joinIntoString ("/");
}

// The texts the component paints, where its class tells them.
juce::String own_text (const juce::Component& c)
{
    if (auto* label = dynamic_cast<const juce::Label*> (&c))
        return label->getText();
    if (auto* button = dynamic_cast<const juce::Button*> (&c))
        return button->getButtonText();
    // The line breaks between the texts keep the last letter of one and the first of the next from
    // forming a pair that breaks_a_word would take for a word.
    if (auto* zone = dynamic_cast<const File2DropLayout*> (&c))
        return zone->text_1 + "\n" + zone->text_2 + "\n" + zone->hover_text;
    if (auto* zone = dynamic_cast<const FileDropBehaviour*> (&c))
        return zone->text + "\n" + zone->hover_text;
    // With no text known, breaks_a_word finds no pair and stays silent, while three drawn dots
    // still count as shortened.
    return {};
}

// A line of the painted text ends inside a word of the component's own text
// (the framework breaks a word that does not fit the width).
bool breaks_a_word (const juce::String& shown, const juce::String& text)
{
    // Looks at the "/" marks that characters_of puts between lines; the bounds leave a character
    // on both sides. For "Low/pass" the pair is "wp": the text "Lowpass" holds it, so the word was
    // split, while "Low pass" does not.
    for (int i = 1; i + 1 < shown.length(); ++i)
    {
        if (shown[i] != '/')
            continue;
        const auto before = shown[i - 1], after = shown[i + 1];
        if (! juce::CharacterFunctions::isLetterOrDigit (before) || ! juce::CharacterFunctions::isLetterOrDigit (after))
            continue;
        const auto joined = juce::String::charToString (before) + juce::String::charToString (after);
        // A pair that the text holds both joined and with a space is ambiguous and counts as not
        // broken.
        if (text.contains (joined) && ! text.contains (juce::String::charToString (before) + " " + juce::String::charToString (after)))
            return true;
    }
    return false;
}

// The characters of glyph numbers, for the printable ASCII range.
juce::String characters_of (const std::vector<Glyph>& glyphs)
{
    // Glyph numbers belong to the typeface and style and not to the height, so one table serves
    // all sizes of a font and stays for later calls.
    static std::map<juce::String, std::map<int, juce::juce_wchar>> tables;
    juce::String text;
    // These zeros are not compared with the first glyph, because the tests below need some text
    // before them.
    float last_right = 0.0f, last_base = 0.0f, last_left = 0.0f;
    for (const auto& g : glyphs)
    {
        const auto key = g.font.getTypefaceName() + "/" + g.font.getTypefaceStyle();
        auto& table = tables[key];
        if (table.empty())
        {
            juce::String ascii;
            for (juce::juce_wchar ch = 33; ch < 127; ++ch)
                ascii += juce::String::charToString (ch);
            juce::Array<int> numbers;
            juce::Array<float> xs;
            g.font.withHeight (10.0f).getGlyphPositions (ascii, numbers, xs);
            // Numbers and characters are matched by index. When two characters share a glyph,
            // emplace keeps the first.
            for (int i = 0; i < numbers.size() && i < ascii.length(); ++i)
                table.emplace (numbers[i], ascii[i]);
        }
        // A new line starts on another base line, or back to the left of
        // the glyph before; a wider gap than a narrow space is a word space.
        const bool new_line = ! text.isEmpty()
                           && (std::abs (g.origin.y - last_base) > 1.0f || g.origin.x < last_left - 0.5f);
        // In a font 15 px high the limit for a word space is 3 px: a gap of 4 px gives a space,
        // one of 2 px none. The line test goes first, so a new line gets "/" and not a space.
        if (new_line)
            text << "/";
        else if (! text.isEmpty() && g.ink.getX() > last_right + g.font.getHeight() * 0.2f)
            text << " ";
        const auto found = table.find (g.number);
        // A glyph outside the table, such as an accented letter, shows as "?" and keeps its place
        // in the text.
        text += found != table.end() ? juce::String::charToString (found->second) : juce::String ("?");
        last_right = g.ink.getRight();
        last_base = g.origin.y;
        last_left = g.origin.x;
    }
    return text;
}

// Compares glyph numbers within the glyph's own font, since the number of a dot differs from font
// to font.
bool is_dot (const Glyph& g)
{
    juce::Array<int> numbers;
    juce::Array<float> xs;
    g.font.getGlyphPositions (".", numbers, xs);
    return ! numbers.isEmpty() && numbers.getFirst() == g.number;
}

bool shortened (const std::vector<Glyph>& glyphs)
{
    // Starting at 2 keeps the unsigned index from wrapping below zero, and fewer than three glyphs
    // give false.
    for (size_t i = 2; i < glyphs.size(); ++i)
        if (is_dot (glyphs[i - 2]) && is_dot (glyphs[i - 1]) && is_dot (glyphs[i]))
            return true;
    return false;
}

bool inside (juce::Rectangle<float> ink, juce::Rectangle<float> area)
{
    // An overhang of up to 1 px on a side still counts as inside.
    return area.expanded (1.0f).contains (ink);
}

bool touches (juce::Rectangle<float> ink, juce::Rectangle<float> area)
{
    // The ink is shrunk first so that mere contact is no overlap: ink from 10 to 20 is tested as
    // 10.75 to 19.25, so an area starting at 19.5 does not touch it and one starting at 19 does.
    return ink.reduced (0.75f).intersects (area);
}

bool below_viewport (const juce::Component& c)
{
    // Starts at the parent, so a viewport that lies in no other viewport is itself held to its
    // parents' edges.
    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<const juce::Viewport*> (p) != nullptr)
            return true;
    return false;
}

// Its area in the root, cut by every parent up to the root (or up to a
// viewport, whose content scrolls).
juce::Rectangle<float> visible_area (const juce::Component& c, const juce::Component& root)
{
    auto area = root.getLocalArea (&c, c.getLocalBounds()).toFloat();
    for (auto* p = c.getParentComponent(); p != nullptr && p != &root; p = p->getParentComponent())
    {
        // Returns before cutting by the viewport or anything above it, since scrolling can bring
        // the content into view.
        if (dynamic_cast<const juce::Viewport*> (p) != nullptr)
            return area;
        area = area.getIntersection (root.getLocalArea (p, p->getLocalBounds()).toFloat());
    }
    return area.getIntersection (root.getLocalBounds().toFloat());
}

// From the component's coordinates to the root's, with the components'
// own transforms (drawables carry them).
juce::AffineTransform to_root (const juce::Component& c, const juce::Component& root)
{
    juce::AffineTransform t;
    // The order matters: a component's position applies before its own transform, and both before
    // those of its parent. Without transforms, a child at (5, 5) in a parent at (10, 20) has its
    // corner at (15, 25).
    for (auto* p = &c; p != nullptr && p != &root; p = p->getParentComponent())
        t = t.followedBy (juce::AffineTransform::translation (p->getPosition().toFloat()).followedBy (p->getTransform()));
    return t;
}

// Adds the component before its children, and the children from back to front as JUCE keeps them,
// which is the order they paint in. A hidden or empty component drops out with everything below
// it.
void collect (juce::Component& c, juce::Component& root, std::vector<Painted>& out)
{
    // The root itself may stand on no screen.
    if ((&c != &root && ! c.isVisible()) || c.getWidth() <= 0 || c.getHeight() <= 0)
        return;
    Painted p;
    p.component = &c;
    p.order = (int) out.size();
    p.own = root.getLocalArea (&c, c.getLocalBounds()).toFloat();
    // visible_area walks from the parent up to the root. Started at the root it would begin above
    // it and miss that end, so the root takes its whole area.
    p.visible = &c == &root ? p.own : visible_area (c, root);
    out.push_back (p);
    for (auto* child : c.getChildren())
        collect (*child, root, out);
}

// Undoes the sRGB curve for one 8-bit channel, giving 0 to 1 in terms of light: 128 becomes about
// 0.216, not 0.5.
double channel (juce::uint8 v)
{
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white 1. Alpha is ignored, so colours must be
// blended before they come here.
double luminance (juce::Colour c)
{
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

// The grey-out of a component: its own alpha and its parents', and whether
// any of them draws through an effect (the desaturating one).
struct Grey
{
    bool greyed = false;
    float alpha = 1.0f;
    bool desaturated = false;
};

// Gathers from the component up to and including the root. Alphas multiply: 0.5 inside a parent of
// 0.8 gives 0.4. The greyed flag is what makes check_text measure contrast; the other two fields
// only shape the colour.
Grey grey_of (const juce::Component& c, const juce::Component& root)
{
    Grey g;
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        g.alpha *= p->getAlpha();
        g.desaturated = g.desaturated || p->getComponentEffect() != nullptr;
        if (auto* part = as_layoutable (const_cast<juce::Component*> (p)); part != nullptr && part->is_grayed_out())
            g.greyed = true;
        if (p == &root)
            break;
    }
    return g;
}

// The mean colour of the root's picture in the area, painted without the
// component (what its text is read against).
juce::Colour back_behind (juce::Component& root, juce::Component& c, juce::Rectangle<int> area)
{
    // An alpha of 0 takes the component and its children out of the picture without moving
    // anything. The old value must be put back, because the same live tree is used for the texts
    // checked after this one.
    const float alpha = c.getAlpha();
    c.setAlpha (0.0f);
    const auto picture = root.createComponentSnapshot (area, false);
    c.setAlpha (alpha);
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto p = picture.getPixelAt (x, y);
            r += p.getRed();
            g += p.getGreen();
            b += p.getBlue();
            ++n;
        }
    // An empty area has no pixels, and the division below would be by zero.
    if (n == 0)
        return juce::Colours::black;
    return juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
}

// Estimates the colour on the screen: first the grey of the desaturating effect, then the blend
// with the back.
juce::Colour as_drawn (juce::Colour text, const Grey& grey, juce::Colour back)
{
    auto colour = text;
    if (grey.desaturated)
    {
        // The plain mean of the three channels, so pure red (255, 0, 0) becomes 85.
        const auto v = (juce::uint8) ((colour.getRed() + colour.getGreen() + colour.getBlue()) / 3);
        colour = juce::Colour (v, v, v, colour.getAlpha());
    }
    // The text is made opaque before the blend, so that its own alpha counts once, in the
    // proportion. Opaque white text at a grey alpha of 0.4 on black comes out near 102.
    return back.interpolatedWith (colour.withAlpha (1.0f), colour.getFloatAlpha() * grey.alpha);
}

} // namespace

// The order of the colours does not matter. The 0.05 keeps the divisor above zero: white on black
// gives 1.05 / 0.05 = 21, equal colours give 1.
double contrast_ratio (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

namespace {

// Every visible component painted on its own, in paint order.
std::vector<Painted> paint_each (juce::Component& root)
{
    std::vector<Painted> painted;
    // The list must be complete here, because the loop hands out the addresses of its elements and
    // a later push_back could move them.
    collect (root, root, painted);
    // The size is held to at least 1 by 1, so that a root without a size still gives an image to
    // draw on.
    juce::Image image (juce::Image::ARGB, std::max (1, root.getWidth()), std::max (1, root.getHeight()), true);
    for (auto& p : painted)
    {
        // A new context for each component starts with a clean transform and clip, so nothing set
        // in one paint reaches the next.
        Recorder context (image);
        context.target = &p;
        juce::Graphics g (context);
        // The transform goes first, because the clip after it is given in the component's own
        // coordinates. The parents' clips are left out on purpose of the checks: what goes past
        // them must be recorded to be reported.
        g.addTransform (to_root (*p.component, root));
        g.reduceClipRegion (p.component->getLocalBounds());
        p.component->paint (g);
        Painted over;
        // A second record separates what is painted over the children, as only that can cover
        // their texts. Its fills and glyphs are carried over below; its lines and wanted shapes
        // are not.
        context.target = &over;
        p.component->paintOverChildren (g);
        p.over = over.fills;
        p.glyphs.insert (p.glyphs.end(), over.glyphs.begin(), over.glyphs.end());
    }
    return painted;
}

// With TOLVAR_TEXT_CHECK_DEBUG set: every text, and what the components
// whose path holds its value paint.
void dump (const std::vector<Painted>& painted, const juce::Component& root)
{
    const auto* watched = std::getenv ("TOLVAR_TEXT_CHECK_DEBUG");
    if (watched == nullptr)
        return;
    for (const auto& p : painted)
    {
        const auto path = path_of (*p.component, root);
        if (! p.glyphs.empty())
            std::printf ("   %s: %s\n", path.toRawUTF8(), characters_of (p.glyphs).toRawUTF8());
        // A value shorter than two characters, such as "1", prints the texts alone. A longer one
        // also selects components by a part of their path.
        if (juce::String (watched).length() < 2 || ! path.contains (watched))
            continue;
        std::printf ("      own %s visible %s\n", p.own.toString().toRawUTF8(), p.visible.toString().toRawUTF8());
        for (const auto& f : p.fills)
            std::printf ("      fill %s\n", f.toString().toRawUTF8());
        for (const auto& f : p.lines)
            std::printf ("      line %s\n", f.toString().toRawUTF8());
        for (const auto& g : p.glyphs)
            std::printf ("      glyph %s clip %s h %.1f\n", g.ink.toString().toRawUTF8(), g.clip.toString().toRawUTF8(),
                         static_cast<double> (g.font.getHeight()));
    }
}

using Report = std::function<void (const juce::String& kind, const juce::String& detail)>;

// Shapes cut by the parents' edges or by the component's own.
void check_shapes (const Painted& p, const juce::Component& root, const Report& report)
{
    // The root has no parent within the check that could cut it.
    if (p.component == &root)
        return;
    // Tests the part within the component's own area against what its parents leave. If it spans 0
    // to 100 and shows 0 to 80, a fill reaching 100 is reported. The first such fill is enough, so
    // the loop ends there.
    if (! below_viewport (*p.component))
        for (const auto& fill : p.fills)
            if (! inside (fill.getIntersection (p.own), p.visible))
            {
                report ("cut", "paints " + fill.getIntersection (p.own).toString() + " outside its visible " + p.visible.toString());
                break;
            }
    // A stroke may stand out by half its width.
    for (const auto& fill : p.wanted)
        if (! p.own.expanded (2.0f).contains (fill))
        {
            report ("cut", "draws " + fill.toString() + " past its edges " + p.own.toString());
            break;
        }
}

// What lies over the glyph: what a parent paints over its children, a block
// frame's band along its bottom edge (no place for a text), or a component
// painted later; empty for nothing.
juce::String cover_of (const Glyph& glyph, const Painted& p, const std::vector<Painted>& painted, const juce::Component& root)
{
    auto& c = *p.component;
    // Parents paint before the component, so the search among later components below would miss
    // what they paint over their children.
    for (auto* up = c.getParentComponent(); up != nullptr; up = up->getParentComponent())
    {
        for (const auto& above : painted)
            if (above.component == up)
                for (const auto& fill : above.over)
                    if (touches (glyph.ink, fill))
                        return "what " + path_of (*up, root) + " paints over it";
        if (auto* frame = as_layoutable (up); frame != nullptr && frame->with_header > 0.5f && frame->frame_type == "block")
        {
            // header_h is a share of the frame's height: in a frame 200 px high, 0.1 makes the
            // lowest 20 px the band.
            const auto area = root.getLocalArea (up, up->getLocalBounds()).toFloat();
            if (touches (glyph.ink, area.withTop (area.getBottom() - area.getHeight() * frame->header_h)))
                return "the band of " + path_of (*up, root);
        }
    }
    // The component's own children also come later, so a child that fills over its parent's text
    // is found here.
    for (const auto& later : painted)
    {
        if (later.order <= p.order || later.component->isParentOf (&c))
            continue;
        // Cut to the visible area, because a part that its own parents hide covers nothing.
        for (const auto& fill : later.fills)
            if (touches (glyph.ink, fill.getIntersection (later.visible)))
                return path_of (*later.component, root);
        for (const auto& other : later.glyphs)
            if (touches (glyph.ink, other.ink))
                return "the text of " + path_of (*later.component, root);
    }
    return {};
}

// Needs at least one glyph, which the caller ensures, since the grey check takes the first one.
// Most kinds stop at the first glyph that fails, so a text gives at most one line of a kind.
void check_text (const Painted& p, const std::vector<Painted>& painted, juce::Component& root, const TextCheckLimits& limits,
                 const Report& report)
{
    auto& c = *p.component;
    const auto shown = "\"" + characters_of (p.glyphs) + "\"";
    // Three dots that belong to the component's own text are no sign of shortening.
    if (shortened (p.glyphs) && ! own_text (c).contains ("..."))
        report ("shortened", shown);
    else if (breaks_a_word (characters_of (p.glyphs), own_text (c)))
        report ("broken", shown + " splits a word over two lines");

    // Scrolled content is freed from the visible area but is still held to the clip it was drawn
    // with.
    const bool scrolls = below_viewport (c);
    for (const auto& glyph : p.glyphs)
        if (! inside (glyph.ink, glyph.clip) || (! scrolls && ! inside (glyph.ink, p.visible)))
        {
            report ("cut", shown + " at " + glyph.ink.toString() + " in " + p.visible.toString());
            break;
        }
    // Compares the font's own height, before any component transform. The 0.01 absorbs rounding,
    // so 8.995 passes a limit of 9.
    for (const auto& glyph : p.glyphs)
        if (glyph.font.getHeight() < limits.min_font_height - 0.01f)
        {
            report ("small", shown + " " + juce::String (glyph.font.getHeight(), 1) + " px high (at least "
                                 + juce::String (limits.min_font_height, 1) + ")");
            break;
        }
    // A text touching its own frame line reads as run into it.
    bool crossed = false;
    for (const auto& glyph : p.glyphs)
        for (const auto& line : p.lines)
            crossed = crossed || glyph.ink.expanded (1.5f).intersects (line);
    if (crossed)
        report ("crossed", shown + " by a line of its own frame");
    for (const auto& glyph : p.glyphs)
        if (const auto cover = cover_of (glyph, p, painted, root); cover.isNotEmpty())
        {
            report ("covered", shown + " under " + cover);
            break;
        }

    const auto grey = grey_of (c, root);
    if (! grey.greyed)
        return;
    auto ink = p.glyphs.front().ink;
    for (const auto& glyph : p.glyphs)
        ink = ink.getUnion (glyph.ink);
    // The back is averaged over the box around the whole text, rounded out to full pixels and kept
    // within the root.
    const auto back = back_behind (root, c, ink.getSmallestIntegerContainer().getIntersection (root.getLocalBounds()));
    // The first glyph's colour stands for the whole text.
    const auto text = as_drawn (p.glyphs.front().colour, grey, back);
    const double ratio = contrast_ratio (text, back);
    if (ratio < limits.min_grey_contrast)
        report ("faint", "greyed " + shown + " " + text.toDisplayString (false) + " on " + back.toDisplayString (false)
                             + ": contrast " + juce::String (ratio, 2) + " (at least " + juce::String (limits.min_grey_contrast, 1) + ")");
}

// Texts of two components on one line read as one when the gap between
// them is narrower than a space.
void check_runs (const std::vector<const Painted*>& texts, const juce::Component& root, juce::StringArray& problems)
{
    struct Run
    {
        const Painted* painted;
        juce::Rectangle<float> box;
        float height;
    };
    std::vector<Run> runs;
    for (const auto* p : texts)
    {
        // The box starts from the first glyph and not from an empty rectangle at the origin; this
        // is why the texts must not be empty.
        Run run { p, p->glyphs.front().ink, p->glyphs.front().font.getHeight() };
        for (const auto& glyph : p->glyphs)
        {
            run.box = run.box.getUnion (glyph.ink);
            // The smallest font in the text sets the width of the space it is measured by.
            run.height = std::min (run.height, glyph.font.getHeight());
        }
        runs.push_back (run);
    }
    for (size_t i = 0; i < runs.size(); ++i)
        for (size_t j = i + 1; j < runs.size(); ++j)
        {
            const auto& a = runs[i];
            const auto& b = runs[j];
            // Negative when the boxes lie on separate lines, which the test below then rejects.
            const float overlap = std::min (a.box.getBottom(), b.box.getBottom()) - std::max (a.box.getY(), b.box.getY());
            // The larger difference is the real gap. Boxes from 10 to 50 and from 52 to 90 give
            // -80 and 2, so the gap is 2 px, and with 12 px fonts that is under the limit of 3.
            // Boxes that overlap sideways give a negative gap and are left to the check for
            // covered texts.
            const float gap = std::max (a.box.getX() - b.box.getRight(), b.box.getX() - a.box.getRight());
            if (overlap > 0.5f * std::min (a.box.getHeight(), b.box.getHeight()) && gap >= 0.0f
                && gap < 0.25f * std::min (a.height, b.height))
                problems.addIfNotAlreadyThere ("run together " + path_of (*a.painted->component, root) + ": \""
                                               + characters_of (a.painted->glyphs) + "\" and \""
                                               + characters_of (b.painted->glyphs) + "\" of "
                                               + path_of (*b.painted->component, root) + " " + juce::String (gap, 1)
                                               + " px apart");
        }
}

} // namespace

// Paints the whole tree even when a focus is given, since a component outside the focus can still
// cover a text inside it. The focus limits what is reported and which texts check_runs compares.
juce::StringArray find_text_problems (juce::Component& root, const juce::Component* focus, const TextCheckLimits& limits)
{
    const auto painted = paint_each (root);
    dump (painted, root);
    juce::StringArray problems;
    std::vector<const Painted*> texts;
    for (const auto& p : painted)
    {
        if (focus != nullptr && focus != p.component && ! focus->isParentOf (p.component))
            continue;
        const auto path = path_of (*p.component, root);
        // A line that is already in the list is not added again, so components with the same path
        // and the same fault share one.
        const Report report = [&] (const juce::String& kind, const juce::String& detail)
        { problems.addIfNotAlreadyThere (kind + " " + path + ": " + detail); };
        check_shapes (p, root, report);
        if (p.glyphs.empty())
            continue;
        check_text (p, painted, root, limits, report);
        // Points into painted, which stays unchanged until the function returns.
        texts.push_back (&p);
    }
    // Runs after the loop because it compares pairs and needs the full list of texts.
    check_runs (texts, root, problems);
    return problems;
}

} // namespace vlmk::test
