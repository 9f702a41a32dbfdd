#include "ui/framework/layout_script.h"

#include "ui/framework/named_colours.h"

namespace vlmk {

namespace {

int leading_white_space (const juce::String& text)
{
    int n = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p); ++p)
        ++n;
    return n;
}

struct Macro
{
    juce::String name;
    juce::String text;
};

juce::String apply_macro (const juce::String& text, const Macro& macro)
{
    return macro_occurs_as_word (text, macro.name) ? text.replace (macro.name, macro.text) : text;
}

struct Function
{
    juce::String name;
    juce::StringArray parameters;
    juce::StringArray body;
};

// Splits call arguments at commas outside '...' and "...".
juce::StringArray split_arguments (const juce::String& text)
{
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
bool expand_call (const juce::String& line, const juce::Array<Function>& functions, juce::StringArray& out)
{
    const auto content = line.substring (leading_white_space (line));
    for (const auto& function : functions)
    {
        const int at = content.indexOf (function.name);
        if (at < 0)
            continue;
        const auto rest = content.substring (at + function.name.length()).trim();
        if (! rest.startsWithChar ('('))
            continue;

        const int close = rest.lastIndexOfChar (')');
        const auto inside = close > 0 ? rest.substring (1, close) : rest.substring (1);
        const auto arguments = split_arguments (inside);
        const auto indent = juce::String::repeatedString (" ", leading_white_space (line));
        for (auto body_line : function.body)
        {
            for (int i = 0; i < function.parameters.size(); ++i)
                body_line = body_line.replace (function.parameters[i], i < arguments.size() ? arguments[i] : juce::String());
            out.add (indent + body_line);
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
    if (name.isEmpty())
        return false;
    if (text.contains (" " + name + " ") || text.contains ("=" + name) || text.contains (name + "="))
        return true;
    const auto trimmed = text.trim();
    return trimmed.endsWith (" " + name) || trimmed == name || trimmed.startsWith (name + " ");
}

juce::StringArray read_layout_lines (const juce::String& script)
{
    // Physical lines: CR LF, LF and a lone CR each end one.
    juce::StringArray physical;
    juce::String current;
    for (auto p = script.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '\r' || c == '\n')
        {
            physical.add (current);
            current.clear();
            if (c == '\r' && *(p + 1) == '\n')
                ++p;
            continue;
        }
        current += juce::String::charToString (c);
    }
    if (current.isNotEmpty())
        physical.add (current);

    juce::StringArray logical;
    for (int i = 0; i < physical.size(); ++i)
    {
        auto gathered = physical[i];
        auto last_read = physical[i];
        while (last_read.contains ("&&") && i + 1 < physical.size())
        {
            last_read = physical[++i];
            gathered = (gathered + last_read).removeCharacters ("&");
        }
        const auto line = strip_line_comments (gathered);
        if (line.trim().isNotEmpty())
            logical.add (line);
    }
    return logical;
}

juce::StringArray expand_layout_macros (const juce::StringArray& lines)
{
    juce::Array<Macro> macros;
    juce::StringArray remaining;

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
        macro.text = rest.substring (rest.indexOf (macro.name) + macro.name.length()).trim();
        for (const auto& above : macros)
            macro.text = apply_macro (macro.text, above);

        bool replaced = false;
        for (auto& existing : macros)
            if (existing.name == macro.name)
            {
                existing.text = macro.text;
                replaced = true;
            }
        if (! replaced)
            macros.add (macro);
    }

    for (auto& line : remaining)
        for (const auto& macro : macros)
            line = apply_macro (line, macro);
    return remaining;
}

juce::StringArray expand_layout_functions (const juce::StringArray& lines)
{
    juce::Array<Function> functions;
    juce::StringArray outside;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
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
            auto list = (close >= 0 ? header.substring (open + 1, close) : header.substring (open + 1)).replaceCharacter (',', ' ');
            for (auto piece : split_keeping_quotes (list))
                if (piece.trim().isNotEmpty())
                    function.parameters.add (piece.trim());
        }

        for (++i; i < lines.size() && ! starts_after_white_space (lines[i], "END"); ++i)
        {
            juce::StringArray expanded;
            if (expand_call (lines[i], functions, expanded))
                function.body.addArray (expanded);
            else
                function.body.add (lines[i]);
        }
        functions.add (function);
    }

    juce::StringArray result;
    for (const auto& line : outside)
        if (! expand_call (line, functions, result))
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
        record.line_number = records.size() + 1;

        const int indent = leading_white_space (line);
        if (indent % 4 != 0 && report)
            report (record.line_number, line, "invalid indentation");

        record.tokens.add (juce::String::repeatedString ("_", indent / 4 + 1));
        for (const auto& piece : split_keeping_quotes (line.substring (indent)))
        {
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
    return tokenise_layout_lines (expand_layout_functions (expand_layout_macros (read_layout_lines (script))), report);
}

} // namespace vlmk
