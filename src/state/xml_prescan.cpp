#include "state/xml_prescan.h"

#include <cstring>

namespace vlmk {

namespace {

// The characters the framework's parser takes into a tag or attribute name.
bool is_name_character (juce::juce_wchar c) noexcept
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

} // namespace

XmlPrescanResult prescan_xml (const juce::String& text, const XmlPrescanLimits& limits)
{
    XmlPrescanResult result;
    auto refuse = [&result] { result.accepted = false; return result; };

    // '<' cannot stand in attribute values or text of well-formed XML, so a
    // "<?" anywhere but at the very start is refused wherever it stands.
    const int first_instruction = text.indexOf ("<?");
    if (first_instruction >= 0
        && (text.substring (0, first_instruction).trim().isNotEmpty() || text.indexOf (first_instruction + 2, "<?") >= 0))
        return refuse();

    auto p = text.getCharPointer();
    int depth = 0;

    auto skip_past = [&p] (const char* terminator) -> bool
    {
        const auto length = (int) std::strlen (terminator);
        while (! p.isEmpty())
        {
            if (p.compareUpTo (juce::CharPointer_ASCII (terminator), length) == 0)
            {
                p += length;
                return true;
            }
            ++p;
        }
        return false;
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        ++p;
        if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
        {
            if (! skip_past ("-->"))
                return refuse();
            continue;
        }
        if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
        {
            if (! skip_past ("]]>"))
                return refuse();
            continue;
        }
        if (*p == '?')
        {
            if (result.elements > 0 || ! skip_past ("?>"))
                return refuse();
            continue;
        }
        if (*p == '!')
            return refuse();   // document type and entity declarations

        const bool closing = (*p == '/');
        if (! closing && ++result.elements > limits.max_elements)
            return refuse();

        // Outside quotes, the runs of name characters of an opening tag are
        // its name and its attribute names: each must be a legal XML name
        // (the framework asserts on others and cannot write them back).
        juce::juce_wchar quote = 0;
        juce::juce_wchar previous = 0;
        bool terminated = false;
        auto token_start = p;
        int token_length = 0;
        auto end_token = [&]
        {
            const bool legal = token_length == 0
                               || juce::XmlElement::isValidXmlName (juce::String (token_start, token_start + token_length));
            token_length = 0;
            return legal;
        };

        while (! p.isEmpty())
        {
            const auto here = p;
            const auto c = *p;
            ++p;
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
                previous = c;
                continue;
            }
            if (! closing && is_name_character (c))
            {
                if (token_length++ == 0)
                    token_start = here;
                previous = c;
                continue;
            }
            if (! end_token())
                return refuse();

            if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                terminated = true;
                if (closing)
                    depth = juce::jmax (0, depth - 1);
                else if (previous != '/')
                    result.depth = juce::jmax (result.depth, ++depth);
                else
                    result.depth = juce::jmax (result.depth, depth + 1);
                break;
            }
            previous = c;
        }
        if (! terminated || result.depth > limits.max_depth)
            return refuse();
    }

    result.accepted = true;
    return result;
}

} // namespace vlmk
