/*
 * Drives the one-action and the two-half drop zones by calling JUCE's drag callbacks directly,
 * with files, host texts and internal items. A drag that enters asks the zone's interest callback,
 * hides the children and, for files, raises the editor's drag_over flag; a drop or an exit undoes
 * this. Host texts are turned into file names and then reach the same callbacks as files. Host,
 * mouse position and interest are supplied by lambdas, several of which read fields that a test
 * changes in mid-drag. Logged lines are compared as results too.
 */
#include "ui/framework/file_drop_layout.h"

#include "ui/framework/basic_widgets.h"
#include "ui_rig.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

const DragHost cubase { true, "Steinberg Cubase 12" };
const DragHost other { false, "Some Host" };

// A valid host text naming the file, padded with blanks to a byte length.
juce::String region_text (const juce::String& file, int padded_to = 0)
{
    // Blanks after the closing tag leave the XML valid, so length is the one thing that changes.
    // The names used are ASCII, where characters and bytes count the same. With 0, the default,
    // the difference is negative and max gives no padding.
    auto text = "<vst-xml><region><filename>" + file + "</filename></region></vst-xml>";
    return text + juce::String::repeatedString (" ", std::max (0, padded_to - text.length()));
}

TEST (FileDropLayout, HostTextToFileNames)
{
    struct Case
    {
        const char* what;
        DragHost host;
        juce::String text;
        juce::StringArray files;
    };
    // A file name comes back only for an absolute path in a vst-xml root; "~/b.wav" is refused
    // like a relative path. The size limit is inclusive: exactly max_host_drag_text_bytes passes
    // and one more blank gives nothing, though the XML is the same.
    const Case cases[] = {
        { "region with a file", cubase, region_text ("/a/b.wav"), { "/a/b.wav" } },
        { "no filename", cubase, "<vst-xml><region></region></vst-xml>", {} },
        { "empty filename", cubase, region_text (""), {} },
        { "relative", cubase, region_text ("a/b.wav"), {} },
        { "home", cubase, region_text ("~/b.wav"), {} },
        { "another root", cubase, "<xml><region><filename>/x</filename></region></xml>", {} },
        { "not XML", cubase, "plain", {} },
        { "64 KiB", cubase, region_text ("/a/b.wav", max_host_drag_text_bytes), { "/a/b.wav" } },
        { "one byte over", cubase, region_text ("/a/b.wav", max_host_drag_text_bytes + 1), {} },
        { "another host", other, region_text ("/x"), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (host_text_to_files (c.text, c.host), c.files) << c.what;
}

struct DropRig
{
    // drag_host reads the field at each call, so a test can switch the host between two drags. One
    // child is visible and one hidden before the drag, to tell restoring from simply showing both.
    DropRig() : editor (rig), drop (&editor)
    {
        drop.drag_host = [this] { return host; };
        drop.setBounds (0, 0, 200, 30);
        drop.addAndMakeVisible (shown);
        drop.addChildComponent (hidden);
        drop.is_interested_in_files = [this] (const juce::StringArray& f)
        {
            // Notes the number of names and the names, such as "1:/x.wav"; a question without
            // names is noted as "0:".
            asked.add (juce::String (f.size()) + ":" + f.joinIntoString (","));
            return true;
        };
        drop.on_files_dropped = [this] (const juce::StringArray& f) { dropped.addArray (f); };
    }

    // The rig comes before the editor built on it, and the zone before its two children, so
    // destruction runs the other way round.
    test::EditorRig rig;
    test::TestEditor editor;
    FileDropLayout<V_Layout> drop;
    TextLabel shown { &editor, "a" }, hidden { &editor, "b" };
    DragHost host = cubase;
    juce::StringArray asked, dropped;
};

TEST (FileDropLayout, HoverHidesChildrenAndRestoresThemAsTheyWere)
{
    DropRig r;
    r.drop.hover_text_for_files = [] (const juce::StringArray& f) { return "LOAD " + juce::String (f.size()); };
    r.drop.fileDragEnter ({ "/x.wav" }, 1, 1);
    EXPECT_TRUE (r.drop.drop_hover);
    EXPECT_TRUE (r.editor.drag_over);
    EXPECT_FALSE (r.shown.isVisible());
    EXPECT_EQ (r.drop.hover_text, "LOAD 1");

    r.drop.filesDropped ({ "/x.wav" }, 1, 1);
    EXPECT_EQ (r.dropped, juce::StringArray ({ "/x.wav" }));
    // A drop ends the hover just as an exit does, without an exit call after it.
    EXPECT_FALSE (r.drop.drop_hover);
    EXPECT_FALSE (r.editor.drag_over);
    EXPECT_TRUE (r.shown.isVisible());
    EXPECT_FALSE (r.hidden.isVisible()) << "a child hidden before the drag stays hidden";
    EXPECT_TRUE (r.drop.hover_text.isEmpty());

    r.drop.fileDragEnter ({ "/y.wav" }, 1, 1);
    r.drop.fileDragExit ({ "/y.wav" });
    EXPECT_TRUE (r.shown.isVisible());
    EXPECT_FALSE (r.hidden.isVisible());
}

TEST (FileDropLayout, TextDragsAskWithTheirFileNamesAndLogOncePerDrag)
{
    DropRig r;
    r.drop.textDragEnter ("<vst-xml><region></region></vst-xml>", 1, 1);
    EXPECT_EQ (r.asked[r.asked.size() - 1], "0:") << "no names";
    // The dropped text differs from the one that entered, so the name must come from the text of
    // the drop itself.
    r.drop.textDropped ("<vst-xml><region><filename>/r.wav</filename></region></vst-xml>", 1, 1);
    EXPECT_EQ (r.dropped[r.dropped.size() - 1], "/r.wav");

    r.host = other;
    // Holds a line feed, a control character and more text than the log may take, to check
    // escaping and the cap in one line.
    const juce::String flood = "line one\nline two\x01" + juce::String::repeatedString ("x", 5000);
    r.rig.logs.clear();
    for (int move = 0; move < 50; ++move)
        r.drop.isInterestedInTextDrag (flood);
    // The exit ends the first drag, which lets the next unknown text be logged again.
    r.drop.textDragExit (flood);
    r.drop.isInterestedInTextDrag ("second drag");
    const auto lines = r.rig.logs.lines();
    juce::StringArray unknown;
    for (const auto& line : lines)
        if (line.contains ("Unknown DnD:"))
            unknown.add (line);
    ASSERT_EQ (unknown.size(), 2) << "once per drag, not once per callback";
    EXPECT_FALSE (unknown[0].containsChar ('\n'));
    EXPECT_FALSE (unknown[0].containsChar (1));
    EXPECT_TRUE (unknown[0].contains ("\\x0a")) << "control characters escaped";
    EXPECT_LT (unknown[0].length(), 600) << "capped";
    // The host name follows the text, so it must survive the cap.
    EXPECT_TRUE (unknown[0].endsWith ("Some Host"));
    EXPECT_TRUE (unknown[1].contains ("Unknown DnD: second drag Some Host"));
}

TEST (FileDropLayout, DropZonePainting)
{
    DropRig r;
    const auto fill = r.drop.drop_zone_clr.get().getARGB();
    r.drop.text = "DROP A WAVE FILE HERE TO LOAD IT NOW";

    struct Case
    {
        float sides, text_h;
        int area_width;
        float font_height;
    };
    // At 200 by 30 the font is text_h * 30: 0.8 gives 24, and 0.05 gives 1.5, which is raised to
    // 2. In these rows sides takes away 0.4 of the width per unit: 0.5 leaves 160 and 1 leaves
    // 120, with half of the loss on each side.
    const Case cases[] = {
        { 0.0f, 0.8f, 200, 24.0f }, { 0.5f, 0.8f, 160, 24.0f }, { 1.0f, 0.8f, 120, 24.0f }, { 0.0f, 0.05f, 200, 2.0f }
    };
    for (const auto& c : cases)
    {
        r.drop.sides = c.sides;
        r.drop.text_h = c.text_h;
        // Each pass enters and leaves, as the fill and its text belong to the hover.
        r.drop.fileDragEnter ({ "/x.wav" }, 1, 1);
        const auto image = test::render (r.drop);
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), fill) << "the drop-zone fill";
        EXPECT_FLOAT_EQ (r.drop.font.getHeight(), c.font_height);
        // The text fills the centred area and nothing beside it.
        const int margin = (200 - c.area_width) / 2;
        // Blended glyph edges count as text as well, since a pixel only has to differ from the
        // fill.
        const auto column_has_text = [&image, fill] (int x)
        {
            for (int y = 0; y < 30; ++y)
                if (image.getPixelAt (x, y).getARGB() != fill)
                    return true;
            return false;
        };
        bool near_left_edge = false;
        for (int x = margin; x < margin + 12; ++x)
            near_left_edge = near_left_edge || column_has_text (x);
        if (c.font_height > 2.0f)   // two-pixel glyphs may not reach the edge
        {
            EXPECT_TRUE (near_left_edge) << c.sides;
        }
        // One column next to the area is left out, since a glyph's blended edge may spill into it.
        // With a margin of 0 the loop does not run.
        for (int x = 0; x < margin - 1; ++x)
            EXPECT_FALSE (column_has_text (x)) << c.sides << " column " << x;
        r.drop.fileDragExit ({ "/x.wav" });
    }
}

// The static lines logged since the last clear, without their time stamps.
juce::StringArray static_lines (const test::EditorRig& rig)
{
    // Keeps what follows the first "(-) ". A line without it becomes an empty string and still
    // counts, so an unexpected line makes the comparison fail.
    juce::StringArray result;
    for (const auto& line : rig.logs.lines())
        result.add (line.fromFirstOccurrenceOf ("(-) ", false, false));
    return result;
}

TEST (FileDropLayout, HostDragTextsAsBothZonesReadThem)
{
    // The two-half zone logs the parsed XML as JUCE writes it back, with CR LF shown as \x0d\x0a,
    // so the expected line is not the input text.
    const auto xml_line = [] (const juce::String& body)
    { return "xml->toString()=<?xml version=\"1.0\" encoding=\"UTF-8\"?>\\x0d\\x0a\\x0d\\x0a" + body; };
    const juce::String valid = region_text ("/a/b.wav");
    const juce::String region_xml = "<vst-xml>\\x0d\\x0a  <region>\\x0d\\x0a    <filename>/a/b.wav</filename>\\x0d\\x0a  </region>\\x0d\\x0a</vst-xml>\\x0d\\x0a";
    // 1 << 20 is 1048576 bytes, above the limit, so neither zone reads the XML and no line is
    // logged.
    const juce::String huge = region_text ("/a/b.wav", 1 << 20);

    struct Case
    {
        const char* what;
        DragHost host;
        juce::String text;
        juce::StringArray files;
        juce::StringArray one_zone_lines, two_zone_lines;
    };
    // The lines show how far a text gets. The two-half zone logs the XML and then the file name:
    // without a filename only the first line appears, and "b.wav" is logged and then refused,
    // giving no files. The one-action zone stays silent on these and logs only the text of an
    // unknown host, which the other zone does not.
    const Case cases[] = {
        { "valid", cubase, valid, { "/a/b.wav" }, {}, { xml_line (region_xml), "fn->getAllSubText()=/a/b.wav" } },
        { "no filename", cubase, "<vst-xml><region/></vst-xml>", {}, {},
          { xml_line ("<vst-xml>\\x0d\\x0a  <region/>\\x0d\\x0a</vst-xml>\\x0d\\x0a") } },
        { "not XML", cubase, "just\ntext", {}, {}, {} },
        { "relative", cubase, region_text ("b.wav"), {}, {},
          { xml_line (region_xml.replace ("/a/b.wav", "b.wav")), "fn->getAllSubText()=b.wav" } },
        { "1 MB", cubase, huge, {}, {}, {} },
        { "other host", other, "x\ty", {}, { "Unknown DnD: x\\x09y Some Host" }, {} },
    };

    for (const auto& c : cases)
    {
        DropRig r;
        r.host = c.host;
        File2DropLayout two (&r.editor);
        two.drag_host = [&c] { return c.host; };
        juce::StringArray two_asked;
        two.is_interested_in_files = [&two_asked] (const juce::StringArray& f)
        {
            two_asked = f;
            return true;
        };

        r.rig.logs.clear();
        // A drag as the framework delivers it: asked on each move, then
        // entered, asked again, left.
        for (int move = 0; move < 3; ++move)
            r.drop.isInterestedInTextDrag (c.text);
        r.drop.textDragEnter (c.text, 1, 1);
        r.drop.isInterestedInTextDrag (c.text);
        r.drop.textDragExit (c.text);
        EXPECT_EQ (r.asked[r.asked.size() - 1], juce::String (c.files.size()) + ":" + c.files.joinIntoString (","))
            << c.what;
        EXPECT_EQ (static_lines (r.rig), c.one_zone_lines) << c.what;

        // Cleared so that the lines of the second zone are compared alone. They are expected once,
        // although it is asked three times and then entered.
        r.rig.logs.clear();
        for (int move = 0; move < 3; ++move)
            two.isInterestedInTextDrag (c.text);
        two.textDragEnter (c.text, 1, 1);
        two.textDragExit (c.text);
        EXPECT_EQ (two_asked, c.files) << c.what;
        EXPECT_EQ (static_lines (r.rig), c.two_zone_lines) << c.what;
    }
}

// Changes its answer between the start of a drag and its end, as a panel
// may when its state changes under the drag.
struct Answers
{
    // The lambdas capture the object by reference, so setting entered after the drag has entered
    // switches the answer for the rest of it.
    bool at_enter = true, at_end = true;
    bool entered = false;
    bool operator()() const { return entered ? at_end : at_enter; }
};

TEST (FileDropLayout, HoverEndsWhateverTheCallbacksAnswer)
{
    struct Case
    {
        const char* what;
        bool answer_at_end;
        bool drop;   // else the drag leaves
        bool with_action;
        int actions;
    };
    // The action runs only for a drop that is still welcome and has an action set; the end of the
    // hover depends on neither.
    const Case cases[] = {
        { "leaves, still interested", true, false, true, 0 },
        { "leaves, no longer interested", false, false, true, 0 },
        { "dropped, still interested", true, true, true, 1 },
        { "dropped, no longer interested", false, true, true, 0 },
        { "dropped without an action", true, true, false, 0 },
    };
    const juce::StringArray files { "/x.wav" };

    for (const auto& c : cases)
    {
        // The one-action zone, by files and by an internal drag.
        DropRig r;
        Answers answers;
        answers.at_end = c.answer_at_end;
        int actions = 0;
        r.drop.is_interested_in_files = [&answers] (const juce::StringArray&) { return answers(); };
        // The rig installs its own action, so the case without one has to clear it.
        r.drop.on_files_dropped = nullptr;
        if (c.with_action)
            r.drop.on_files_dropped = [&actions] (const juce::StringArray&) { ++actions; };
        r.drop.fileDragEnter (files, 1, 1);
        answers.entered = true;
        ASSERT_TRUE (r.drop.drop_hover) << c.what;
        c.drop ? r.drop.filesDropped (files, 1, 1) : r.drop.fileDragExit (files);
        EXPECT_FALSE (r.drop.drop_hover) << c.what;
        EXPECT_FALSE (r.editor.drag_over) << c.what;
        EXPECT_TRUE (r.shown.isVisible()) << c.what;
        EXPECT_EQ (actions, c.actions) << c.what;

        // Back to the entering answer, or the internal drag would be refused from the start in the
        // cases that end uninterested.
        answers.entered = false;
        actions = 0;
        juce::DragAndDropTarget::SourceDetails details ("item", nullptr, {});
        r.drop.is_interested_in_source = [&answers] (const juce::DragAndDropTarget::SourceDetails&) { return answers(); };
        r.drop.on_source_dropped = nullptr;
        if (c.with_action)
            r.drop.on_source_dropped = [&actions] (const juce::DragAndDropTarget::SourceDetails&) { ++actions; };
        r.drop.itemDragEnter (details);
        answers.entered = true;
        ASSERT_TRUE (r.drop.drop_hover) << c.what;
        EXPECT_FALSE (r.editor.drag_over) << "an internal drag leaves the editor's flag alone";
        c.drop ? r.drop.itemDropped (details) : r.drop.itemDragExit (details);
        EXPECT_FALSE (r.drop.drop_hover) << c.what;
        EXPECT_TRUE (r.shown.isVisible()) << c.what;
        EXPECT_EQ (actions, c.actions) << c.what;

        // The two-half zone.
        answers.entered = false;
        actions = 0;
        File2DropLayout two (&r.editor);
        TextLabel child { &r.editor, "c" };
        two.addAndMakeVisible (child);
        two.is_interested_in_files = [&answers] (const juce::StringArray&) { return answers(); };
        if (c.with_action)
            two.on_files_dropped = [&actions] (const juce::StringArray&, bool) { ++actions; };
        two.fileDragEnter (files, 1, 1);
        answers.entered = true;
        // Asserts the hover first, as the checks that follow prove nothing if it never began.
        ASSERT_TRUE (two.drop_hover && r.editor.drag_over && ! child.isVisible()) << c.what;
        c.drop ? two.filesDropped (files, 1, 1) : two.fileDragExit (files);
        EXPECT_FALSE (two.drop_hover) << c.what;
        EXPECT_FALSE (r.editor.drag_over) << c.what;
        EXPECT_TRUE (child.isVisible()) << c.what;
        EXPECT_EQ (actions, c.actions) << c.what;
    }
}

TEST (FileDropLayout, DestroyedMidHoverClearsTheEditorFlag)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    const juce::StringArray files { "/x.wav" };
    const auto yes = [] (const juce::StringArray&) { return true; };
    {
        // Destroyed at the end of the block while still hovering, with neither a drop nor an exit
        // to lower the flag.
        FileDropLayout<H_Layout> zone (&editor);
        zone.is_interested_in_files = yes;
        zone.fileDragEnter (files, 1, 1);
        ASSERT_TRUE (editor.drag_over);
    }
    EXPECT_FALSE (editor.drag_over);
    {
        auto two = std::make_unique<File2DropLayout> (&editor);
        two->is_interested_in_files = yes;
        two->fileDragEnter (files, 1, 1);
        ASSERT_TRUE (editor.drag_over);
        two.reset();
    }
    EXPECT_FALSE (editor.drag_over);

    // A drop action that destroys its own zone.
    auto zone = std::make_unique<FileDropLayout<V_Layout>> (&editor);
    zone->is_interested_in_files = yes;
    // Deletes the zone while its own filesDropped is still running, so after the action that call
    // can use no member of the zone.
    zone->on_files_dropped = [&zone] (const juce::StringArray&) { zone.reset(); };
    zone->fileDragEnter (files, 1, 1);
    zone->filesDropped (files, 1, 1);
    EXPECT_EQ (zone, nullptr);
    EXPECT_FALSE (editor.drag_over);
}

TEST (FileDropLayout, PartnerHoversWithAnInternalDrag)
{
    DropRig r;
    FileDropLayout<H_Layout> partner (&r.editor);
    // Linked from one side: drop passes an internal drag on to partner, which asks its own
    // callbacks and makes its own hover text.
    r.drop.partner = &partner;
    juce::StringArray heard;
    const auto accept = [] (const juce::DragAndDropTarget::SourceDetails&) { return true; };
    r.drop.is_interested_in_source = accept;
    partner.is_interested_in_source = accept;
    partner.hover_text_for_source = [] (const juce::DragAndDropTarget::SourceDetails& d)
    { return "TO " + d.description.toString(); };
    r.drop.on_source_dropped = [&heard] (const juce::DragAndDropTarget::SourceDetails& d)
    { heard.add (d.description.toString()); };
    partner.on_source_dropped = [&heard] (const juce::DragAndDropTarget::SourceDetails&) { heard.add ("partner"); };
    const juce::DragAndDropTarget::SourceDetails details ("block", nullptr, {});

    r.drop.itemDragEnter (details);
    EXPECT_TRUE (r.drop.drop_hover);
    EXPECT_TRUE (partner.drop_hover);
    EXPECT_EQ (partner.hover_text, "TO block");
    r.drop.itemDragExit (details);
    EXPECT_FALSE (partner.drop_hover);

    r.drop.itemDragEnter (details);
    r.drop.itemDropped (details);
    EXPECT_EQ (heard, juce::StringArray ({ "block" })) << "only the zone dropped on acts";
    EXPECT_FALSE (r.drop.drop_hover);
    EXPECT_FALSE (partner.drop_hover);

    // A partner that declines keeps its look.
    partner.is_interested_in_source = nullptr;
    r.drop.itemDragEnter (details);
    EXPECT_FALSE (partner.drop_hover);
    r.drop.itemDragExit (details);
}

struct TwoRig
{
    TwoRig() : editor (rig), two (&editor)
    {
        two.setBounds (0, 0, 200, 30);
        // Replaces the real mouse position; the field is read at each call, so moving the mouse
        // needs no event.
        two.mouse_position = [this] { return juce::Point<int> (mouse_x, 5); };
        two.is_interested_in_files = [] (const juce::StringArray&) { return true; };
        two.on_files_dropped = [this] (const juce::StringArray& f, bool right) { drops.add (f[0] + (right ? " right" : " left")); };
    }
    test::EditorRig rig;
    test::TestEditor editor;
    File2DropLayout two;
    int mouse_x = 0;
    juce::StringArray drops;
};

TEST (File2DropLayout, TheHalfUnderTheMouseTakesTheDrop)
{
    struct Case
    {
        int x;
        bool left, right;
        const char* drop;
    };
    // The zone is 200 wide: 0 to 99 is the left half, 101 to 199 the right, and 100 belongs to
    // neither. A drop goes right only if the mouse is over the right half, so the middle and the
    // points outside, -1 and 200, count as left.
    const Case cases[] = {
        { -1, false, false, "/a left" }, { 0, true, false, "/a left" },    { 99, true, false, "/a left" },
        { 100, false, false, "/a left" }, { 101, false, true, "/a right" }, { 199, false, true, "/a right" },
        { 200, false, false, "/a left" },
    };
    for (const auto& c : cases)
    {
        TwoRig r;
        r.mouse_x = c.x;
        EXPECT_EQ (r.two.mouse_over_left_half(), c.left) << c.x;
        EXPECT_EQ (r.two.mouse_over_right_half(), c.right) << c.x;
        r.two.fileDragEnter ({ "/a" }, 150, 5);   // the drop's own position is not used
        r.two.filesDropped ({ "/a" }, 150, 5);
        EXPECT_EQ (r.drops, juce::StringArray (c.drop)) << c.x;
    }
}

TEST (File2DropLayout, DropLookOfTheHalves)
{
    TwoRig r;
    // Four different colours, so that a pixel tells the fill, the two highlights and the plain
    // text apart.
    r.two.drop_zone_clr.name = "green";
    r.two.text_clr_1.name = "yellow";
    r.two.text_clr_2.name = "blue";
    r.two.text_clr.name = "shade9";
    r.two.sides = 0.5f;
    r.two.text_1 = "LEFT SIDE";
    r.two.text_2 = "RIGHT SIDE";
    const auto fill = get_named_colour ("green").getARGB();

    // Which colours a run of columns holds (only fully covered pixels).
    const auto colours_in = [fill] (const juce::Image& image, int from, int to)
    {
        juce::Array<juce::uint32> found;
        // Blended glyph edges add colours of their own, so the checks ask whether one exact colour
        // is among those found.
        for (int x = from; x < to; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (const auto argb = image.getPixelAt (x, y).getARGB(); argb != fill)
                    found.addIfNotAlreadyThere (argb);
        return found;
    };
    const auto yellow = get_named_colour ("yellow").getARGB();
    const auto blue = get_named_colour ("blue").getARGB();
    const auto white = get_named_colour ("shade9").getARGB();

    r.two.fileDragEnter ({ "/a" }, 0, 0);
    // Set after the enter: the half is chosen while painting, from the mouse position at that
    // moment.
    r.mouse_x = 30;   // over the left half
    auto image = test::render (r.two);
    EXPECT_EQ (image.getPixelAt (5, 29).getARGB(), fill);
    EXPECT_TRUE (colours_in (image, 10, 90).contains (yellow)) << "left text in its highlight";
    EXPECT_FALSE (colours_in (image, 10, 90).contains (white));
    EXPECT_TRUE (colours_in (image, 110, 190).contains (white)) << "right text in the plain colour";
    // Each half's text area is 80 % of the half, centred: 10..90 and 110..190.
    EXPECT_TRUE (colours_in (image, 100, 110).isEmpty());
    EXPECT_TRUE (colours_in (image, 190, 200).isEmpty());
    // The highlight square (side 98) has its edges on x = 1 and x = 99.
    EXPECT_EQ (image.getPixelAt (1, 15).getARGB(), yellow);
    EXPECT_EQ (image.getPixelAt (99, 15).getARGB(), yellow);

    // No drag callback follows the move; the next paint alone shifts the highlight to the right
    // half, whose square starts at 100 + 1.
    r.mouse_x = 150;
    image = test::render (r.two);
    EXPECT_TRUE (colours_in (image, 110, 190).contains (blue));
    EXPECT_FALSE (colours_in (image, 0, 100).contains (yellow));
    EXPECT_EQ (image.getPixelAt (101, 15).getARGB(), blue);

    // A hover text replaces both texts; none falls back to them.
    r.two.fileDragExit ({ "/a" });
    r.two.hover_text_for_files = [] (const juce::StringArray&) { return juce::String ("X"); };
    r.two.fileDragEnter ({ "/a" }, 0, 0);
    EXPECT_EQ (r.two.hover_text, "X");
    r.two.fileDragExit ({ "/a" });
    EXPECT_TRUE (r.two.hover_text.isEmpty());
    // Without a hover nothing is filled, so the pixel stays transparent.
    EXPECT_EQ (test::render (r.two).getPixelAt (5, 5).getARGB(), 0u) << "idle: the plain layout";
}

} // namespace
} // namespace vlmk
