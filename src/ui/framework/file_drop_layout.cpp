/*
 * Turns file, host text and internal drags into calls to a zone's callbacks, and covers the zone
 * with a painted picture while an accepted drag hovers. Text drags are first converted into a file
 * list and then take the same path as file drags; text that names no usable file becomes an empty
 * list. An accepted enter starts the hover through DropHover, which hides the children, and sets
 * the flag and text that painting reads; exit and drop undo this. FileDropBehaviour and
 * File2DropLayout each own a DropHover and a DragTextLog. A file drop callback may delete the
 * zone, so members are touched after it only once a safe pointer has been checked.
 */
#include "ui/framework/file_drop_layout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/logging.h"
#include "core/printable_text.h"
#include "ui/framework/plugin_ui.h"

namespace vlmk {

// The flag alone decides whether host text is read at all; the name only ends up in a log line.
DragHost current_drag_host()
{
    const juce::PluginHostType host;
    return { host.isCubase() || host.isNuendo() || host.isCubaseBridged(), host.getHostDescription() };
}

namespace {

bool too_long_for_a_drag_text (const juce::String& text)
{
    // Bytes are counted as well as characters because one character can take several: 40,000
    // two-byte characters pass the first test but make 80,000 bytes, over the limit of 65,536.
    return text.length() > max_host_drag_text_bytes || text.getNumBytesAsUTF8() > static_cast<size_t> (max_host_drag_text_bytes);
}

// A host's file name counts only as an absolute path ("~" would mean home).
juce::StringArray files_from_host_name (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('~') || ! juce::File::isAbsolutePath (name))
        return {};
    return juce::StringArray (name);
}

juce::Colour zone_colour (const Layoutable& zone, NamedColour& c)
{
    return zone.is_high_contrast() ? get_named_colour_high_contrast (c.name) : c.get();
}

// The hover text centred in the area on at most max_lines lines, each line
// squeezed as the framework's fitted text squeezes it. Lines break only
// between words (after a blank or a hyphen): the framework's fitted text
// cuts a word that is long for a narrow zone ("RE-/SYNT/HESIZE V1"). Text
// whose words need more lines is fitted as the framework fits it.
void draw_hover_text (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, int max_lines)
{
    // The same factor is the narrowest scale passed to drawFittedText() below, so a line accepted
    // here can also be drawn whole. An area 70 px wide takes a line that is naturally 100 px wide.
    constexpr float squeeze = 0.7f;
    const auto font = g.getCurrentFont();
    const auto fits = [&] (const juce::String& line) { return font.getStringWidthFloat (line.trim()) * squeeze <= (float) area.getWidth(); };
    juce::StringArray lines;
    juce::String line;
    for (int start = 0; start < text.length();)
    {
        int end = start;
        // A word keeps the blank or hyphen that ends it, so "RE-SYNTHESIZE V1" is read as "RE-",
        // "SYNTHESIZE " and "V1". Blanks are trimmed off when a line is measured or stored.
        while (end < text.length() && text[end] != ' ' && text[end] != '-')
            ++end;
        const auto word = text.substring (start, std::min (end + 1, text.length()));
        // An empty line takes its word however wide it is. Without that, a word too wide for the
        // area would add an empty line in front of itself.
        if (line.isEmpty() || fits (line + word))
            line += word;
        else
        {
            lines.add (line.trim());
            line = word;
        }
        start = end + 1;
    }
    if (line.trim().isNotEmpty())
        lines.add (line.trim());
    if (lines.isEmpty() || lines.size() > std::max (1, max_lines))
    {
        g.drawFittedText (text, area, juce::Justification::centred, max_lines, 0.0f);
        return;
    }
    const int line_h = juce::roundToInt (font.getHeight());
    // Centres the whole block: three lines of 20 px around a centre at y = 50 start at 50 - 30 =
    // 20.
    int y = area.getCentreY() - line_h * lines.size() / 2;
    for (const auto& l : lines)
    {
        g.drawFittedText (l, { area.getX(), y, area.getWidth(), line_h }, juce::Justification::centred, 1, squeeze);
        y += line_h;
    }
}

} // namespace

// The size is checked before parsing, so an oversized text costs no XML work. Malformed XML gives
// a null document and an empty result. The name comes back as the host wrote it, possibly relative
// or empty, and both callers pass it through files_from_host_name().
juce::String parse_host_drag_xml (const juce::String& text, const std::function<void (const juce::String&)>& log)
{
    if (too_long_for_a_drag_text (text))
        return {};
    const auto xml = juce::XmlDocument::parse (text);
    if (xml == nullptr)
        return {};
    if (log)
        log ("xml->toString()=" + make_loggable (xml->toString(), 400));
    // getChildByName() finds the first match, so a text with several regions yields the name from
    // the first one only.
    if (xml->hasTagName ("vst-xml"))
        if (auto* region = xml->getChildByName ("region"))
            if (auto* filename = region->getChildByName ("filename"))
            {
                const auto name = filename->getAllSubText();
                if (log)
                    log ("fn->getAllSubText()=" + make_loggable (name, 400));
                return name;
            }
    return {};
}

// Passes no log function, so this way of reading host text stays silent.
juce::StringArray host_text_to_files (const juce::String& text, const DragHost& host)
{
    if (! host.is_steinberg)
        return {};
    return files_from_host_name (parse_host_drag_xml (text));
}

//==============================================================================
DropHover::DropHover (Layoutable& zone_) : zone (zone_) {}

// Runs while the zone itself is being destroyed, so it leaves the zone and its hidden children
// alone. The editor is reached through a safe pointer because it may already be gone.
DropHover::~DropHover()
{
    // Left set, every strip would ignore drags from now on.
    if (hovering && external_hover)
        if (auto* ui = dynamic_cast<PluginUi*> (editor.getComponent()))
            ui->drag_over = false;
}

// May be called again while a hover is on. The children are collected only the first time: a
// second pass would clear the list, find nobody visible, and end() could not bring them back. The
// external mark also stays set until end(), even if a later call passes false.
void DropHover::begin (bool external)
{
    if (external)
    {
        editor = zone.get_owner();
        if (auto* ui = zone.get_owner())
            ui->drag_over = true;
        external_hover = true;
    }
    auto* c = zone.get_component();
    if (! hovering)
    {
        hidden.clear();
        for (auto* child : c->getChildren())
            if (child->isVisible())
            {
                hidden.add (child);
                child->setVisible (false);
            }
    }
    hovering = true;
    c->repaint();
}

// Does nothing without a hover, so an exit after a declined enter is harmless. Children deleted
// during the hover have become null in the list and are skipped.
void DropHover::end()
{
    if (! hovering)
        return;
    for (auto& child : hidden)
        if (auto* c = child.getComponent())
            c->setVisible (true);
    hidden.clear();
    hovering = false;
    if (external_hover)
        if (auto* ui = dynamic_cast<PluginUi*> (editor.getComponent()))
            ui->drag_over = false;
    external_hover = false;
    zone.get_component()->repaint();
}

// Compares whole lines. Once 16 different lines are held the list starts afresh, so a long drag
// may log an earlier line again.
void DragTextLog::write (const juce::String& line)
{
    if (written.contains (line))
        return;
    // Zones that decline a drag hear no end of it: keep the memory small.
    if (written.size() >= 16)
        written.clear();
    written.add (line);
    log_static (line);
}

//==============================================================================
FileDropBehaviour::FileDropBehaviour (Layoutable& layout_) : layout (layout_), hover (layout_)
{
    // Colours are registered through their name strings. The line count is registered as a float
    // and cut to a whole number when drawn, so 2.9 means two lines.
    layout.add_string_param ("drop_zone_clr", &drop_zone_clr.name);
    layout.add_string_param ("text_clr", &text_clr.name);
    layout.add_string_param ("text", &text);
    layout.add_float_param ("text_h", &text_h);
    layout.add_float_param ("n_lines", &n_lines);
    layout.add_float_param ("sides", &sides);
}

// Without a drag_host function the host counts as unknown and no text yields files. The text is
// cut to 201 characters before it is made loggable, so a huge one is not processed whole.
FileDropBehaviour::Files FileDropBehaviour::text_to_files (const juce::String& dragged_text)
{
    const auto host = drag_host ? drag_host() : DragHost {};
    // Asked on every mouse move: one line a drag, not a flood of host text.
    if (! host.is_steinberg)
        text_log.write ("Unknown DnD: " + make_loggable (dragged_text.substring (0, 201), 200) + " "
                        + make_loggable (host.name, 100));
    return host_text_to_files (dragged_text, host);
}

// Without a callback nothing is accepted. The callback must cope with an empty list, which is what
// unusable host text turns into.
bool FileDropBehaviour::files_interesting (const Files& files) const
{
    return is_interested_in_files ? is_interested_in_files (files) : false;
}

// begin() only requests a repaint, which happens later on the message thread, so the flag and text
// set after it are in place when the zone is painted.
void FileDropBehaviour::start_hover (const juce::String& new_hover_text, bool external)
{
    hover.begin (external);
    drop_hover = true;
    hover_text = new_hover_text;
}

void FileDropBehaviour::end_hover()
{
    hover.end();
    drop_hover = false;
    hover_text = {};
}

void FileDropBehaviour::files_enter (const Files& files)
{
    if (files_interesting (files))
        start_hover (hover_text_for_files ? hover_text_for_files (files) : juce::String(), true);
}

// For a text drag, text_to_files() has just run once more and may have written its line.
// Forgetting comes last so that the next drag starts with an empty log memory.
void FileDropBehaviour::files_exit (const Files&)
{
    end_hover();
    text_log.forget();
}

// Asks for interest again at the drop, and ends the hover even when the answer is now no. This
// object is part of the layout, so if the callback deleted the layout, no member may be used
// afterwards.
void FileDropBehaviour::files_drop (const Files& files)
{
    juce::Component::SafePointer<juce::Component> alive (layout.get_component());
    if (on_files_dropped && files_interesting (files))
        on_files_dropped (files);
    if (alive == nullptr)
        return;
    end_hover();
    text_log.forget();
}

bool FileDropBehaviour::source_interesting (const Details& details) const
{
    return is_interested_in_source ? is_interested_in_source (details) : false;
}

// Not external, so the editor's drag flag stays as it is. A partner zone's enter also arrives
// here, and this zone then applies its own interest test.
void FileDropBehaviour::source_enter (const Details& details)
{
    if (source_interesting (details))
        start_hover (hover_text_for_source ? hover_text_for_source (details) : juce::String(), false);
}

void FileDropBehaviour::source_exit (const Details&)
{
    end_hover();
}

// Leaves the hover on: itemDropped() ends it through itemDragExit(), which informs the partner as
// well, provided the layout survived the callback.
void FileDropBehaviour::source_drop (const Details& details)
{
    if (on_source_dropped && source_interesting (details))
        on_source_dropped (details);
}

bool FileDropBehaviour::paint_drop_zone (juce::Graphics& g)
{
    if (! drop_hover)
        return false;

    auto* c = layout.get_component();
    g.fillAll (zone_colour (layout, drop_zone_clr));
    g.setColour (zone_colour (layout, text_clr));
    if (custom_painter)
    {
        custom_painter (g, layout);
        return true;
    }

    // At sides = 0.5 a zone 200 px wide gives the text 0.8 x 200 = 160 px, with 20 px free on
    // either side.
    const int width = static_cast<int> ((1.0f - 0.4f * sides) * static_cast<float> (c->getWidth()));
    const juce::Rectangle<int> area ((c->getWidth() - width) / 2, 0, width, c->getHeight());
    // text_h sets the height of one line, not of the block: at 0.5 two lines fill the zone. The
    // floor of 2 keeps the font usable in a zone of no height.
    font.setHeight (std::max (static_cast<float> (c->getHeight()) * text_h, 2.0f));
    g.setFont (font);
    draw_hover_text (g, hover_text.isNotEmpty() ? hover_text : text, area, static_cast<int> (n_lines));
    return true;
}

//==============================================================================
File2DropLayout::File2DropLayout (PluginUi* editor, const LayoutGeometry& geometry)
    : H_Layout (editor, geometry), ShownTimer (static_cast<juce::Component&> (*this)), hover (*this)
{
    mouse_position = [this] { return getMouseXYRelative(); };
    add_string_param ("drop_zone_clr", &drop_zone_clr.name);
    add_string_param ("text_clr_1", &text_clr_1.name);
    add_string_param ("text_clr_2", &text_clr_2.name);
    add_string_param ("text_clr", &text_clr.name);
    add_string_param ("text_1", &text_1);
    add_string_param ("text_2", &text_2);
    add_float_param ("text_h", &text_h);
    add_float_param ("n_lines", &n_lines);
    add_float_param ("sides", &sides);
    // Runs outside hovers too; timerCallback() then does nothing.
    startTimer (200);
}

File2DropLayout::~File2DropLayout()
{
    stopTimer();
}

// Without a position function x is -1, which lies in neither half. At width 101 the left half is 0
// to 49 and the right half 51 to 100, so x = 50 highlights neither.
bool File2DropLayout::mouse_over_left_half() const
{
    const int x = mouse_position ? mouse_position().x : -1;
    return x >= 0 && x < getWidth() / 2;
}

bool File2DropLayout::mouse_over_right_half() const
{
    const int x = mouse_position ? mouse_position().x : -1;
    return x > getWidth() / 2 && x < getWidth();
}

void File2DropLayout::paint (juce::Graphics& g)
{
    if (! drop_hover)
    {
        H_Layout::paint (g);
        return;
    }

    g.fillAll (zone_colour (*this, drop_zone_clr));
    const int width = getWidth(), height = getHeight();
    const int half = width / 2;
    // Both text areas get the larger half, so the right one reaches the edge at odd widths: at
    // 101, half is 50 and hw is 51.
    const int hw = std::max (0, width - half);
    const int m = static_cast<int> ((1.0f - sides * 0.4f) * static_cast<float> (hw));
    const int off = (hw - m) / 2;
    font.setHeight (std::max (2.0f, static_cast<float> (height) * text_h));
    g.setFont (font);

    // Sized by width alone. In a zone of 200 x 40 the square is 98 px and runs from y = -29 to 69,
    // so only its vertical sides show.
    const int square = width / 2 - 2;
    const auto draw_half = [&] (int left, bool highlighted, NamedColour& highlight, const juce::String& own_text)
    {
        g.setColour (zone_colour (*this, highlighted ? highlight : text_clr));
        draw_hover_text (g, hover_text.isNotEmpty() ? hover_text : own_text, { left + off, 0, m, height },
                         static_cast<int> (n_lines));
        if (highlighted && square > 0)
        {
            // A 2-unit line centred on the square's edges.
            const juce::Rectangle<float> edges (static_cast<float> (left + (hw - square) / 2),
                                                static_cast<float> ((height - square) / 2),
                                                static_cast<float> (square), static_cast<float> (square));
            g.drawRect (edges.expanded (1.0f), 2.0f);
        }
    };
    draw_half (0, mouse_over_left_half(), text_clr_1, text_1);
    draw_half (half, mouse_over_right_half(), text_clr_2, text_2);
}

// No drag-move callback is handled here, so this repaint is what lets the highlight follow the
// mouse.
void File2DropLayout::timerCallback()
{
    if (drop_hover)
        repaint();
}

// Unlike FileDropBehaviour, this logs the parsed XML of a Steinberg host and nothing for other
// hosts. The log's memory matters because every text callback converts the text again.
File2DropLayout::Files File2DropLayout::text_to_files (const juce::String& dragged_text)
{
    const auto host = drag_host ? drag_host() : DragHost {};
    if (! host.is_steinberg)
        return {};
    return files_from_host_name (parse_host_drag_xml (dragged_text, [this] (const juce::String& line) { text_log.write (line); }));
}

bool File2DropLayout::isInterestedInFileDrag (const Files& files)
{
    return is_interested_in_files ? is_interested_in_files (files) : false;
}

void File2DropLayout::fileDragEnter (const Files& files, int, int)
{
    if (! isInterestedInFileDrag (files))
        return;
    hover.begin (true);
    drop_hover = true;
    hover_text = hover_text_for_files ? hover_text_for_files (files) : juce::String();
}

void File2DropLayout::end_drop_hover()
{
    hover.end();
    drop_hover = false;
    hover_text = {};
    text_log.forget();
}

void File2DropLayout::fileDragExit (const Files&)
{
    end_drop_hover();
}

// The half comes from the current mouse position, not from the x passed in, and is read before the
// action starts. A drop outside the right half reports false.
void File2DropLayout::filesDropped (const Files& files, int, int)
{
    juce::Component::SafePointer<juce::Component> alive (this);
    if (on_files_dropped && isInterestedInFileDrag (files))
        on_files_dropped (files, mouse_over_right_half());
    if (alive != nullptr)
        end_drop_hover();
}

// The four text callbacks convert the text and reuse the file callbacks, so both kinds of drag
// share one set of rules.
bool File2DropLayout::isInterestedInTextDrag (const juce::String& t) { return isInterestedInFileDrag (text_to_files (t)); }
void File2DropLayout::textDragEnter (const juce::String& t, int x, int y) { fileDragEnter (text_to_files (t), x, y); }
void File2DropLayout::textDragExit (const juce::String& t) { fileDragExit (text_to_files (t)); }
void File2DropLayout::textDropped (const juce::String& t, int x, int y) { filesDropped (text_to_files (t), x, y); }

} // namespace vlmk
