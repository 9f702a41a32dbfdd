#include "ui/framework/file_drop_layout.h"

#include "ui/framework/basic_widgets.h"
#include "ui_rig.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

const DragHost cubase { true, "Steinberg Cubase 12" };
const DragHost other { false, "Some Host" };

TEST (FileDropLayout, HostTextToFileNames)
{
    struct Case
    {
        const char* what;
        DragHost host;
        const char* text;
        juce::StringArray files;
    };
    const Case cases[] = {
        { "region with a file", cubase, "<vst-xml><region><filename>/a/b.wav</filename></region></vst-xml>", { "/a/b.wav" } },
        { "no filename", cubase, "<vst-xml><region></region></vst-xml>", { "" } },
        { "another root", cubase, "<xml><region><filename>x</filename></region></xml>", { "" } },
        { "not XML", cubase, "plain", { "" } },
        { "another host", other, "<vst-xml><region><filename>x</filename></region></vst-xml>", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (host_text_to_files (c.text, c.host), c.files) << c.what;
}

struct DropRig
{
    DropRig() : editor (rig), drop (&editor)
    {
        drop.drag_host = [this] { return host; };
        drop.setBounds (0, 0, 200, 30);
        drop.addAndMakeVisible (shown);
        drop.addChildComponent (hidden);
        drop.is_interested_in_files = [this] (const juce::StringArray& f)
        {
            asked.add (f.joinIntoString (","));
            return true;
        };
        drop.on_files_dropped = [this] (const juce::StringArray& f) { dropped.addArray (f); };
    }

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
    EXPECT_EQ (r.asked[r.asked.size() - 1], "") << "one empty name";
    r.drop.textDropped ("<vst-xml><region><filename>/r.wav</filename></region></vst-xml>", 1, 1);
    EXPECT_EQ (r.dropped[r.dropped.size() - 1], "/r.wav");

    r.host = other;
    const juce::String flood = "line one\nline two\x01" + juce::String::repeatedString ("x", 5000);
    r.rig.logs.clear();
    for (int move = 0; move < 50; ++move)
        r.drop.isInterestedInTextDrag (flood);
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
    const Case cases[] = { { 0.0f, 0.8f, 200, 24.0f }, { 1.0f, 0.8f, 120, 24.0f }, { 0.0f, 0.05f, 200, 2.0f } };
    for (const auto& c : cases)
    {
        r.drop.sides = c.sides;
        r.drop.text_h = c.text_h;
        r.drop.fileDragEnter ({ "/x.wav" }, 1, 1);
        const auto image = test::render (r.drop);
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), fill) << "the drop-zone fill";
        EXPECT_FLOAT_EQ (r.drop.font.getHeight(), c.font_height);
        // The text fills the centred area and nothing beside it.
        const int margin = (200 - c.area_width) / 2;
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
        for (int x = 0; x < margin - 1; ++x)
            EXPECT_FALSE (column_has_text (x)) << c.sides << " column " << x;
        r.drop.fileDragExit ({ "/x.wav" });
    }
}

} // namespace
} // namespace vlmk
