/*
 * Checks how the text of a script becomes records: lines are joined and cut at comments, macros
 * and functions are expanded, and the result is split into tokens behind a depth marker. The table
 * tests send each script through the full parse and compare one view of the records, either their
 * text or their tokens. Further tests cover record numbers, the report on bad indentation, and the
 * caps on scripts that would grow too large.
 */
#include "ui/framework/layout_script.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// A bar parts the records, so 'VL a|VL b' stands for two of them. Blanks inside a record are kept
// and count in the comparison.
juce::String lines_of (const juce::String& script)
{
    juce::StringArray texts;
    for (const auto& record : parse_layout_script (script))
        texts.add (record.text);
    return texts.joinIntoString ("|");
}

// Blanks join the tokens of one record. The first token is the depth marker, '_' for depth 0 with
// one more underscore per level.
juce::String tokens_of (const juce::String& script)
{
    juce::StringArray all;
    for (const auto& record : parse_layout_script (script))
        all.add (record.tokens.joinIntoString (" "));
    return all.joinIntoString ("|");
}

// A script and what one view of its records shows.
struct Case
{
    const char* what;
    const char* script;
    const char* expected;
};

// The array is taken by reference so that its length is deduced and the loop covers it whole.
template <size_t N>
void expect_each (const Case (&cases)[N], juce::String (*view) (const juce::String&))
{
    for (const auto& c : cases)
        EXPECT_EQ (view (c.script), c.expected) << c.what;
}

TEST (LayoutScript, ReadingLinesJoinsAndCutsComments)
{
    // Joining comes before comment cutting: with 'VL # note &&' the next line is pulled in and
    // then lost with the comment. Cutting takes no notice of quotes, so # or // inside a text ends
    // the line. In a joined line single & characters go too, not just the trailing pair.
    const Case cases[] = {
        { "line ends", "VL a\r\nVL b\nVL c\rVL d", "VL a|VL b|VL c|VL d" },
        { "join keeps the blanks of the next line", "HL x=1 &&\r\n    W=2", "HL x=1     W=2" },
        { "a single & goes in a joined line", "Label a&b &&\r\n    c&d", "Label ab     cd" },
        { "a single & stays in a line not joined", "Label a&b", "Label a&b" },
        { "joins go on while the line read last has &&", "A &&\r\nB &&\r\nC\r\nD", "A B C|D" },
        { "hash comment", "VL W=2 # remark", "VL W=2 " },
        { "double slash cuts inside quotes", "Label tooltip=\"see http://x\"", "Label tooltip=\"see http:" },
        { "hash cuts inside quotes", "Label text=\"no #1\"", "Label text=\"no " },
        { "&& after a comment mark still joins", "VL # note &&\r\n    W=1", "VL " },
        { "blank lines go", "VL\r\n   \r\n\r\nHL", "VL|HL" },
    };
    expect_each (cases, lines_of);
}

TEST (LayoutScript, Macros)
{
    // Names match as whole words, so MW leaves MW2 alone and X leaves aXb alone, yet quotes give
    // no shelter. A SET also works on lines above it. Its text is expanded with macros defined
    // earlier: B, given as 'A H=3', becomes 'W=2 H=3'.
    const Case cases[] = {
        { "a longer name is no word of a shorter one", "SET MW W=0.07\r\nSET MW2 W=0.035\r\nSET SPACER VL\r\nSPACER MW2",
          "VL W=0.035" },
        { "used above its SET line", "SPACER\r\nSET SPACER VL", "VL" },
        { "next to =", "SET VAL 3\r\nVL W=VAL", "VL W=3" },
        { "a word replaces every occurrence, quotes included", "SET X H=1\r\nLabel text=\"X marks\" X",
          "Label text=\"H=1 marks\" H=1" },
        { "no word, no replacement", "SET X H=1\r\nLabel text=\"aXb\"", "Label text=\"aXb\"" },
        { "a macro defined above is expanded in a new one", "SET A W=2\r\nSET B A H=3\r\nVL B", "VL W=2 H=3" },
        { "a second SET replaces the text", "SET A W=1\r\nSET A W=2\r\nVL A", "VL W=2" },
        { "SET inside a DEF is global", "DEF f()\r\n    SET M H=4\r\nVL\r\nEND\r\nHL M", "HL H=4" },
    };
    expect_each (cases, lines_of);
}

TEST (LayoutScript, Functions)
{
    // Parameters are replaced as plain text, so $A_x with 'one' gives one_x. A top-level call may
    // stand above its DEF, but a call inside a body is expanded only if its function is defined
    // further up. Indents add up: a call at 8 blanks and a body line at 4 give 12.
    const Case cases[] = {
        { "call above its DEF", "page()\r\nDEF page()\r\nVL=p\r\nEND", "VL=p" },
        { "parameters by position", "DEF f( $A, $B )\r\nLabel=$A_x text=\"$B\"\r\nEND\r\nf( one, two )",
          "Label=one_x text=\"two\"" },
        { "missing arguments are empty", "DEF f( $A, $B )\r\nVL=$A$B\r\nEND\r\nf( a )", "VL=a" },
        { "comma inside quotes", "DEF f( $A, $B )\r\nLabel text=$A W=$B\r\nEND\r\nf( \"x,y\", 2 )",
          "Label text=\"x,y\" W=2" },
        { "indent of the call is added", "DEF f()\r\n    VL\r\nEND\r\n        f()", "            VL" },
        { "a name that begins another's", "DEF fun_osc( $I )\r\nVL=$I_layout\r\nEND\r\nDEF fun_osc1_dials( $I )\r\n"
                                          "Label=$I_pB\r\nEND\r\nfun_osc1_dials( osc1 )\r\nfun_osc( osc1 )",
          "Label=osc1_pB|VL=osc1_layout" },
        { "a body calling a later function stays", "DEF a()\r\nb()\r\nEND\r\nDEF b()\r\nVL\r\nEND\r\na()", "b()" },
        { "a body calling an earlier one is expanded", "DEF b()\r\nVL=inner\r\nEND\r\nDEF a()\r\nHL\r\nb()\r\nEND\r\na()",
          "HL|VL=inner" },
        { "a body line starting with END ends the body", "DEF f()\r\nVL\r\nENDING\r\nHL\r\nf()", "HL|VL" },
        { "no END: the body runs to the end", "VL\r\nDEF f()\r\nHL", "VL" },
    };
    expect_each (cases, lines_of);
}

TEST (LayoutScript, Tokens)
{
    // A word splits at its first equals sign, so a=b=c keeps 'b=c' as the value. Quoted text keeps
    // its blanks and its quotes.
    const Case cases[] = {
        { "depth markers", "NL=root\r\n    VL\r\n        Label", "_ NL = root|__ VL|___ Label" },
        { "blanks around =", "Label hide_label = 1.0 alpha1 =0.6 W= 0.8", "_ Label hide_label = 1.0 alpha1 = 0.6 W = 0.8" },
        { "quotes keep blanks", "Label text=\"DROP TO LOAD PRESET\"", "_ Label text = \"DROP TO LOAD PRESET\"" },
        { "first = splits", "Label a=b=c", "_ Label a = b=c" },
        { "lone =", "ASPECT_RATIO = 1.25", "_ ASPECT_RATIO = 1.25" },
        { "tabs split", "VL\tW=2", "_ VL W = 2" },
    };
    expect_each (cases, tokens_of);
}

TEST (LayoutScript, RecordsCountAfterExpansionAndIndentationIsReported)
{
    juce::Array<std::tuple<int, juce::String, juce::String>> reports;
    const auto records = parse_layout_script ("# head\r\nSET A W=1\r\nDEF f()\r\nVL\r\nHL\r\nEND\r\nf()\r\n      Label A",
                                              [&] (int n, const juce::String& text, const juce::String& message)
                                              { reports.add ({ n, text, message }); });
    // Comment, SET and DEF lines leave no record. The call gives VL and HL, so the Label line is
    // record 3 although it is the eighth line of the script.
    ASSERT_EQ (records.size(), 3);
    for (int i = 0; i < records.size(); ++i)
        EXPECT_EQ (records[i].line_number, i + 1);
    // The depth is rounded down and the record is kept, so a report does not drop the line.
    EXPECT_EQ (records[2].tokens[0], "__") << "six blanks are depth 1";
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (std::get<0> (reports[0]), 3);
    // The reported text is the expanded one, with A already replaced.
    EXPECT_EQ (std::get<1> (reports[0]), "      Label W=1");
    EXPECT_EQ (std::get<2> (reports[0]), "invalid indentation");
}

// Scripts that would grow without bound: each is cut with an error, and no
// record is longer than the line cap or beyond the record cap.
TEST (LayoutScript, GrowthIsCappedWithAnError)
{
    // Gives ma, mb and so on; k = 23 gives mx.
    const auto name = [] (int k) { return juce::String ("m") + juce::String::charToString ('a' + k); };

    juce::String nested_sets = "SET ma x\n";
    // Each macro holds the one before it twice, so the last would hold 2 to the 23rd copies of x,
    // about 8.4 million.
    for (int k = 1; k < 24; ++k)
        nested_sets << "SET " << name (k) << " " << name (k - 1) << " " << name (k - 1) << "\n";
    nested_sets << "VL=v text=" << name (23) << "\n";

    juce::String nested_defs = "DEF fa()\nVL\nEND\n";
    // The same doubling with function bodies: the call of ft would yield 2 to the 19th, or 524288,
    // VL lines.
    for (int k = 1; k < 20; ++k)
    {
        const auto f = juce::String ("f") + juce::String::charToString ('a' + k);
        const auto g = juce::String ("f") + juce::String::charToString ('a' + k - 1);
        nested_defs << "DEF " << f << "()\n" << g << "()\n" << g << "()\nEND\n";
    }
    nested_defs << "ft()\n";

    juce::String joined;
    // Each piece leaves 9 characters once its && is gone, so the joined line would reach 72000.
    // VL=last is outside the join and must survive.
    for (int k = 0; k < 8000; ++k)
        joined << "VL=a W=1 &&\n";
    joined << "VL=end\nVL=last\n";

    // Macro uses in one line that would pass the cap only once expanded.
    juce::String wide = "SET mq " + juce::String::repeatedString ("q", 1000) + "\nVL";
    // The line has 322 characters before expansion; after it each use takes 1006, over 40000 in
    // all.
    for (int k = 0; k < 40; ++k)
        wide << " text=mq";
    wide << "\nVL=after\n";

    struct Growth
    {
        const char* what;
        juce::String script;
        const char* message;
        const char* survivor;   // a record that must still be there
    };
    const Growth cases[] = {
        { "24 nested SETs", nested_sets, "macro too long", "VL=v" },
        { "20 nested DEFs", nested_defs, "too many lines", nullptr },
        { "8000 joined lines", joined, "line too long", "VL=last" },
        { "a line of many macro uses", wide, "line too long", "VL=after" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray messages;
        const auto records = parse_layout_script (c.script, [&messages] (int, const juce::String&, const juce::String& m)
                                                  { messages.add (m); });
        EXPECT_TRUE (messages.contains (c.message)) << c.what << ": " << messages.joinIntoString (", ");
        // An error message alone is not enough; the records themselves must stay within the caps.
        EXPECT_LE (records.size(), max_layout_records) << c.what;
        // A case without a survivor starts as found. That also keeps its null pointer out of
        // startsWith below, because the or stops early.
        bool survivor_found = c.survivor == nullptr;
        for (const auto& record : records)
        {
            EXPECT_LE (record.text.length(), max_layout_line_length) << c.what;
            survivor_found = survivor_found || record.text.startsWith (c.survivor);
        }
        EXPECT_TRUE (survivor_found) << c.what;
    }
}

TEST (LayoutScript, LongJoinsStayWhole)
{
    // 4000 joined pieces: one line, every "&" gone, nothing lost.
    juce::String script;
    for (int k = 0; k < 4000; ++k)
        script << "a&&\n";
    script << "b\n";
    // Calls the line reading step by itself, without macros or tokens. The 4000 pieces of one
    // character and the closing b make 4001.
    const auto lines = read_layout_lines (script);
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (lines[0], juce::String::repeatedString ("a", 4000) + "b");
}

} // namespace
} // namespace vlmk
