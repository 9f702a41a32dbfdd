#pragma once
// A check of an XML text before the framework's parser sees it.
//
// The parser recurses once per element level, trusts the text's size, may
// expand entities and can loop forever on a processing instruction inside
// element content. prescan_xml reads the text once, without building
// anything, and says whether it is fit to parse within the given bounds:
//
//     XmlPrescanLimits limits;   // depth 64, 100000 elements
//     if (prescan_xml (text, limits).accepted)
//         xml = juce::XmlDocument::parse (text);
//
// Comments, CDATA sections and one leading XML declaration are skipped;
// quotes inside tags are honoured. Refused: an unterminated comment, CDATA,
// tag or instruction, any <! declaration (<!DOCTYPE, <!ENTITY: no state has
// one), a processing instruction anywhere but at the very start, a tag or
// attribute name that is no legal XML name, and a text deeper or with more
// elements than the limits. The depth found is never
// below the real nesting (it may be above it for ill-formed text).

#include <juce_core/juce_core.h>

namespace vlmk {

struct XmlPrescanLimits
{
    int max_depth = 64;
    int max_elements = 100000;
};

struct XmlPrescanResult
{
    bool accepted = false;
    // As far as the scan went; meaningful when accepted.
    int depth = 0;
    int elements = 0;
};

XmlPrescanResult prescan_xml (const juce::String& text, const XmlPrescanLimits& limits);

} // namespace vlmk
