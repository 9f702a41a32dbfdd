/*
 * Turns the text of a layout script into token records in four passes, each working on the lines
 * the one before it produced. The first joins continued lines and strips comments, the next two
 * replace SET macros and expand DEF functions, and the last splits each line into tokens with its
 * depth in front. An error goes to the callback and parsing carries on, usually without the
 * offending line. Limits on line length and record count keep nested expansions from growing
 * without bound.
 */
#include "ui/framework/layout_script.h"

#include "ui/framework/named_colours.h"

namespace vlmk {

namespace {

// Counts characters, so a tab weighs the same as one space.
int leading_white_space (const juce::String& text)
{
    int n = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p); ++p)
        ++n;
    return n;
}

// The number counts physical lines in the first pass but output lines in later ones, so it need
// not match the script text. An empty callback is allowed.
void report_error (const LayoutErrorReport& report, int number, const juce::String& text, const juce::String& message)
{
    if (report)
        report (number, text.substring (0, 200), message);
}

// Replaces every occurrence unless the result would pass the line cap; the
// size is worked out before anything is built.
bool replace_capped (juce::String& text, const juce::String& from, const juce::String& to)
{
    if (from.isEmpty())
        return true;
    // Each occurrence changes the length by the same amount, so a growing text can be refused at
    // the first excess. For "a+a" with a replaced by "bcd" the total goes 3, 5, 7. On refusal the
    // text is unchanged.
    juce::int64 length = text.length();
    for (int at = text.indexOf (from); at >= 0; at = text.indexOf (at + from.length(), from))
    {
        length += to.length() - from.length();
        if (length > max_layout_line_length)
            return false;
    }
    text = text.replace (from, to);
    return true;
}

struct Macro
{
    juce::String name;
    juce::String text;
};

// The word test decides whether the macro applies at all; after that every occurrence is replaced,
// even inside longer words. With BG set to red, "back=BG BG2" becomes "back=red red2". False means
// the result would be too long.
bool apply_macro (juce::String& text, const Macro& macro)
{
    return ! macro_occurs_as_word (text, macro.name) || replace_capped (text, macro.name, macro.text);
}

// Counts the records the function pass makes, bodies included.
struct RecordBudget
{
    const LayoutErrorReport& report;
    int used = 0;
    bool exhausted = false;

    // Takes all n records or none. The first refusal is final: it is reported once, and later
    // requests fail silently even if they would fit.
    bool take (int n, const juce::String& line)
    {
        if (! exhausted && used + n <= max_layout_records)
        {
            used += n;
            return true;
        }
        if (! exhausted)
            report_error (report, used + 1, line, "too many lines");
        exhausted = true;
        return false;
    }
};

struct Function
{
    juce::String name;
    juce::StringArray parameters;
    juce::StringArray body;
};

// Splits call arguments at commas outside '...' and "...".
juce::StringArray split_arguments (const juce::String& text)
{
    // Quotes stay in the arguments, so a, "b,c" gives a and "b,c". The last piece is added even
    // when empty, so empty parentheses give one empty argument.
    juce::StringArray arguments;
    juce::String current;
    juce::juce_wchar quote = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == ',')
        {
            arguments.add (current.trim());
            current.clear();
            continue;
        }
        current += juce::String::charToString (c);
    }
    arguments.add (current.trim());
    return arguments;
}

// The body with the arguments in place, or false when the line calls no
// function of the list.
bool expand_call (const juce::String& line, const juce::Array<Function>& functions, juce::StringArray& out,
                  RecordBudget& budget)
{
    const auto content = line.substring (leading_white_space (line));
    // The first function in definition order whose name is followed by an opening parenthesis
    // takes the line; spaces between the two are allowed.
    for (const auto& function : functions)
    {
        const int at = content.indexOf (function.name);
        if (at < 0)
            continue;
        const auto rest = content.substring (at + function.name.length()).trim();
        if (! rest.startsWithChar ('('))
            continue;

        // The last closing parenthesis ends the call, so arguments may contain parentheses
        // themselves. Without one, the rest of the line is taken as arguments.
        const int close = rest.lastIndexOfChar (')');
        const auto inside = close > 0 ? rest.substring (1, close) : rest.substring (1);
        const auto arguments = split_arguments (inside);
        // Added to the indentation each body line already has: a call indented by 4 with a body
        // line indented by 4 gives 8, which is depth 2.
        const auto indent = juce::String::repeatedString (" ", leading_white_space (line));
        // True with nothing added: the line is a call, and false would make the caller try to keep
        // it as a plain line.
        if (! budget.take (function.body.size(), line))
            return true;
        // Works on a copy, since the stored body serves every later call.
        for (auto body_line : function.body)
        {
            bool fits = true;
            // Parameters are replaced one after another as plain text, so an argument that
            // contains the name of a later parameter is substituted again. Missing arguments
            // become empty text and surplus ones are ignored.
            for (int i = 0; i < function.parameters.size() && fits; ++i)
                fits = replace_capped (body_line, function.parameters[i], i < arguments.size() ? arguments[i] : juce::String());
            if (fits)
                out.add (indent + body_line);
            else
                report_error (budget.report, out.size() + 1, line, "line too long");
        }
        return true;
    }
    return false;
}

bool starts_after_white_space (const juce::String& line, const char* word)
{
    return line.substring (leading_white_space (line)).startsWith (word);
}

} // namespace

//==============================================================================
juce::StringArray split_keeping_quotes (const juce::String& text)
{
    juce::StringArray pieces;
    juce::String current;
    bool in_quote = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '"')
            in_quote = ! in_quote;
        if (! in_quote && (c == ' ' || c == '\t' || c == '\r' || c == '\n'))
        {
            if (current.isNotEmpty())
                pieces.add (current);
            current.clear();
            continue;
        }
        current += juce::String::charToString (c);
    }
    if (current.isNotEmpty())
        pieces.add (current);
    return pieces;
}

bool macro_occurs_as_word (const juce::String& text, const juce::String& name)
{
    // Every form below holds the name itself: one search rules most lines out.
    if (name.isEmpty() || ! text.contains (name))
        return false;
    // Beside an equals sign only that side is checked, so "=BG2" also counts as an occurrence of
    // BG.
    if (text.contains (" " + name + " ") || text.contains ("=" + name) || text.contains (name + "="))
        return true;
    // Trimming keeps indentation and trailing white space from hiding a name at either end of the
    // line.
    const auto trimmed = text.trim();
    return trimmed.endsWith (" " + name) || trimmed == name || trimmed.startsWith (name + " ");
}

juce::StringArray read_layout_lines (const juce::String& script, const LayoutErrorReport& report)
{
    // Physical lines: CR LF, LF and a lone CR each end one.
    juce::StringArray physical;
    auto start = script.getCharPointer();
    for (auto p = start;; ++p)
    {
        const auto c = *p;
        if (c == 0 || c == '\r' || c == '\n')
        {
            // Empty lines are kept so that an index plus one is the line number in the script. A
            // final line without a line break is added, while a break at the very end adds no
            // extra line.
            if (c != 0 || p != start)
                physical.add (juce::String (start, p));
            if (c == 0)
                break;
            if (c == '\r' && *(p + 1) == '\n')
                ++p;
            start = p + 1;
        }
    }

    juce::StringArray logical;
    for (int i = 0; i < physical.size(); ++i)
    {
        const int first = i;
        juce::StringArray parts { physical[i] };
        juce::int64 length = physical[i].length();
        auto last_read = physical[i];
        // Reading goes on after the limit is passed, though nothing more is stored, so that the
        // tail of an overlong line is not mistaken for lines of its own.
        while (last_read.contains ("&&") && i + 1 < physical.size())
        {
            last_read = physical[++i];
            length += last_read.length();
            if (length <= max_layout_line_length)
                parts.add (last_read);
        }
        if (length > max_layout_line_length)
        {
            report_error (report, first + 1, physical[first], "line too long");
            continue;
        }
        // Joined once: every "&" of the joined text goes.
        const auto gathered = parts.size() > 1 ? parts.joinIntoString ({}).removeCharacters ("&") : parts[0];
        const auto line = strip_line_comments (gathered);
        if (line.trim().isNotEmpty())
            logical.add (line);
    }
    return logical;
}

juce::StringArray expand_layout_macros (const juce::StringArray& lines, const LayoutErrorReport& report)
{
    juce::Array<Macro> macros;
    juce::StringArray remaining;

    // All SET lines are collected before any is applied, so a macro also reaches lines above its
    // definition, and the last SET of a name holds for the whole script.
    for (const auto& line : lines)
    {
        if (! starts_after_white_space (line, "SET "))
        {
            remaining.add (line);
            continue;
        }
        const auto rest = line.substring (leading_white_space (line) + 4);
        const auto pieces = split_keeping_quotes (rest);
        if (pieces.isEmpty())
            continue;
        Macro macro { pieces[0], {} };
        // The macro's text is everything after the name, spaces and quotes included: "SET BOX W=2
        // H=1" gives BOX the text "W=2 H=1".
        macro.text = rest.substring (rest.indexOf (macro.name) + macro.name.length()).trim();
        bool fits = true;
        // Macros known so far are resolved into the new text at once. After "SET A 1" and "SET B A
        // x", B holds "1 x" and keeps it if A is set again.
        for (int m = 0; m < macros.size() && fits; ++m)
            fits = apply_macro (macro.text, macros.getReference (m));
        if (! fits)
        {
            report_error (report, remaining.size() + 1, line, "macro too long");
            continue;
        }

        bool replaced = false;
        for (auto& existing : macros)
            if (existing.name == macro.name)
            {
                // Overwriting in place keeps the macro's position, and so the order in which
                // macros are applied.
                existing.text = macro.text;
                replaced = true;
            }
        if (! replaced)
            macros.add (macro);
    }

    juce::StringArray result;
    for (auto line : remaining)
    {
        bool fits = true;
        // Each macro is applied once per line, in list order, so macros that mention each other
        // cannot loop.
        for (int m = 0; m < macros.size() && fits; ++m)
            fits = apply_macro (line, macros.getReference (m));
        if (fits)
            result.add (line);
        else
            report_error (report, result.size() + 1, line, "line too long");
    }
    return result;
}

juce::StringArray expand_layout_functions (const juce::StringArray& lines, const LayoutErrorReport& report)
{
    RecordBudget budget { report };
    juce::Array<Function> functions;
    juce::StringArray outside;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        // Functions are gathered first and calls outside them expanded afterwards, so a call may
        // stand above its DEF.
        if (! starts_after_white_space (line, "DEF "))
        {
            outside.add (line);
            continue;
        }

        const auto header = line.substring (leading_white_space (line) + 4);
        Function function;
        const int open = header.indexOfChar ('(');
        function.name = (open >= 0 ? header.substring (0, open) : header).trim();
        if (open >= 0)
        {
            const int close = header.indexOfChar (open, ')');
            // Commas become spaces, so parameters may be separated by either.
            auto list = (close >= 0 ? header.substring (open + 1, close) : header.substring (open + 1)).replaceCharacter (',', ' ');
            for (auto piece : split_keeping_quotes (list))
                if (piece.trim().isNotEmpty())
                    function.parameters.add (piece.trim());
        }

        // Advances the outer index: it stops on the END line, which the outer loop then steps
        // over. Without an END the body runs to the last line.
        for (++i; i < lines.size() && ! starts_after_white_space (lines[i], "END"); ++i)
        {
            juce::StringArray expanded;
            // A call inside a body is expanded when the body is stored. expand_call has already
            // charged its lines, so only plain lines take one record here.
            if (expand_call (lines[i], functions, expanded, budget))
                function.body.addArray (expanded);
            else if (budget.take (1, lines[i]))
                function.body.add (lines[i]);
        }
        // Added after its body is complete, so a function cannot expand itself. A body can use the
        // functions defined above it.
        functions.add (function);
    }

    juce::StringArray result;
    // Expansion charges the budget again for every call: a plain body of 3 lines called twice uses
    // 3 + 3 + 3 = 9 records.
    for (const auto& line : outside)
        if (! expand_call (line, functions, result, budget) && budget.take (1, line))
            result.add (line);
    return result;
}

juce::Array<LayoutLine> tokenise_layout_lines (const juce::StringArray& lines, const LayoutErrorReport& report)
{
    juce::Array<LayoutLine> records;
    for (const auto& line : lines)
    {
        LayoutLine record;
        record.text = line;
        // Numbers start at 1 and count expanded lines. LayoutReader logs them and builds the ids
        // of unnamed components from them.
        record.line_number = records.size() + 1;

        const int indent = leading_white_space (line);
        // An uneven indent is reported but the record is kept, rounded down: 6 spaces count as
        // depth 1.
        if (indent % 4 != 0 && report)
            report (record.line_number, line, "invalid indentation");

        record.tokens.add (juce::String::repeatedString ("_", indent / 4 + 1));
        for (const auto& piece : split_keeping_quotes (line.substring (indent)))
        {
            // Splits at the first equals sign, so "W=2" and "W = 2" both end up as W, = and 2. The
            // empty checks keep a lone "=" from adding blank tokens.
            const int equals = piece.indexOfChar ('=');
            if (equals < 0)
            {
                record.tokens.add (piece);
                continue;
            }
            const auto key = piece.substring (0, equals);
            const auto value = piece.substring (equals + 1);
            if (key.isNotEmpty())
                record.tokens.add (key);
            record.tokens.add ("=");
            if (value.isNotEmpty())
                record.tokens.add (value);
        }
        records.add (record);
    }
    return records;
}

juce::Array<LayoutLine> parse_layout_script (const juce::String& script, const LayoutErrorReport& report)
{
    // Macros go before functions so that their texts also reach function bodies and call
    // arguments.
    return tokenise_layout_lines (
        expand_layout_functions (expand_layout_macros (read_layout_lines (script, report), report), report), report);
}

} // namespace vlmk
