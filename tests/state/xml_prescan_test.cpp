/*
 * Checks prescan_xml, which looks over XML text before the real parser does and reports whether it
 * is acceptable, how deep it nests and how many elements it has. Tables of small texts cover
 * acceptance and refusal, and a further test pins down the element limit. The last test runs the
 * parser on the same text and compares the nesting it built with the depth that was reported.
 */
#include <gtest/gtest.h>

#include "state/xml_prescan.h"

namespace vlmk {
namespace {

// Depth and element count both equal levels: nested (2) gives "<a><a></a></a>".
juce::String nested (int levels)
{
    juce::String text;
    for (int i = 0; i < levels; ++i)
        text << "<a>";
    for (int i = 0; i < levels; ++i)
        text << "</a>";
    return text;
}

TEST (XmlPrescan, AcceptsWhatTheParserHandlesAndCountsDepthAndElements)
{
    struct Case { const char* name; juce::String text; int depth; int elements; };
    // Depth is the deepest level reached, elements the total. In "<a><b><c/></b><b/></a>" c lies
    // on level 3 and the last b is back on level 2, which gives depth 3 and 4 elements. Tags
    // inside comments, CDATA and quoted values count for neither.
    const Case cases[] = {
        { "empty", "", 0, 0 },
        { "one element", "<a/>", 1, 1 },
        { "leading declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a><b/></a>", 2, 2 },
        { "siblings", "<a><b/><b></b><b x='1'/></a>", 2, 4 },
        { "closing tags lower the depth", "<a><b><c/></b><b/></a>", 3, 4 },
        { "comment skipped", "<a><!-- <b><c><d> --></a>", 1, 1 },
        { "cdata skipped", "<a><![CDATA[<b><c>]]></a>", 1, 1 },
        { "quoted > and < in attributes", "<a v=\"x>y\" w='<b>'><c/></a>", 2, 2 },
        { "slash in a quoted value is no self-close", "<a v=\"/\"><b/></a>", 2, 2 },
        { "nesting to the limit", nested (64), 64, 64 },
        { "legal names", "<a b:c=\"1\" d-e='2' _f.g=\"3\" base64:h=\"\"><_x.y-z/></a>", 2, 2 },
    };

    for (const auto& c : cases)
    {
        const auto result = prescan_xml (c.text, XmlPrescanLimits{});
        EXPECT_TRUE (result.accepted) << c.name;
        EXPECT_EQ (result.depth, c.depth) << c.name;
        EXPECT_EQ (result.elements, c.elements) << c.name;
    }
}

TEST (XmlPrescan, RefusesWhatTheParserMustNotSee)
{
    struct Case { const char* name; juce::String text; };
    // A doctype is refused as such, which also shuts out entity declarations. The 65 levels are
    // one more than the 64 accepted above, so together the two rows fix the default limit.
    const Case cases[] = {
        { "doctype", "<!DOCTYPE a><a/>" },
        { "entity declaration", "<!DOCTYPE x [<!ENTITY e \"v\">]><a>&e;</a>" },
        { "instruction in content", "<a>x<?xml v?>y</a>" },
        { "instruction after the first element", "<a/><?pi?>" },
        { "second leading instruction", "<?xml version=\"1.0\"?><?other?><a/>" },
        { "text before the declaration", "x<?xml version=\"1.0\"?><a/>" },
        { "unterminated comment", "<a><!-- </a>" },
        { "unterminated cdata", "<a><![CDATA[ </a>" },
        { "unterminated tag", "<a><b" },
        { "unterminated quote", "<a v=\"></a>" },
        { "unterminated declaration", "<?xml version=\"1.0\"" },
        { "one level too deep", nested (65) },
        { "tag name with a leading digit", "<a><1b/></a>" },
        { "tag name with a leading dash", "<-a/>" },
        { "attribute name with a leading digit", "<a 1b=\"x\"/>" },
        { "attribute name with a leading dot", "<a .b='x'/>" },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (prescan_xml (c.text, XmlPrescanLimits{}).accepted) << c.name;
}

TEST (XmlPrescan, ElementCountIsBounded)
{
    juce::String many ("<a>");
    for (int i = 0; i < 10; ++i)
        many << "<b/>";
    many << "</a>";

    // The outer a and ten b make 11 elements. The limit is inclusive: 11 passes and 10 refuses the
    // same text.
    XmlPrescanLimits limits;
    limits.max_elements = 11;
    EXPECT_TRUE (prescan_xml (many, limits).accepted);
    limits.max_elements = 10;
    EXPECT_FALSE (prescan_xml (many, limits).accepted);
}

// The depth found never falls below the depth the parser builds, whatever
// the text: ill-formed closing tags cannot hide levels.
TEST (XmlPrescan, DepthNeverUnderestimatesTheParsedNesting)
{
    // A lambda cannot call itself by name, so it is handed in as self. A leaf counts 1 and each
    // parent adds 1, so "<a><b><c/></b></a>" gives 3; text nodes are left out because they are no
    // level of nesting.
    auto parsed_depth = [] (const juce::XmlElement& e, auto& self) -> int
    {
        int deepest = 0;
        for (auto* child : e.getChildIterator())
            if (! child->isTextElement())
                deepest = juce::jmax (deepest, self (*child, self));
        return deepest + 1;
    };

    // In the second text the stray closing tags come before the deep part. If they lowered the
    // depth below its true level, the b, c and d after them would be reported as too shallow.
    const juce::String texts[] = {
        "<a><b><c/></b></a>",
        "<a></x></y><b><c><d/></c></b></a>",
        "<a><b/><b><c><d><e/></d></c></b></a>",
        "<a x='&gt;'><b y=\"/\"><c/></b></a>",
    };
    for (const auto& text : texts)
    {
        const auto result = prescan_xml (text, XmlPrescanLimits{});
        ASSERT_TRUE (result.accepted) << text;
        // The parser may return null for ill-formed text; then there is no nesting to compare
        // with.
        if (auto xml = juce::XmlDocument::parse (text))
        {
            // At least, not equal: reporting too much depth is harmless here, while too little
            // would let deep text past the limit.
            EXPECT_GE (result.depth, parsed_depth (*xml, parsed_depth)) << text;
        }
    }
}

} // namespace
} // namespace vlmk
