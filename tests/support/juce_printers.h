#pragma once
// Printers for the framework's value types, so that a failing comparison in a
// test reads as text instead of bytes. Every unit test sees them (the build
// includes this header first in each test source).
#include <juce_core/juce_core.h>

#include <ostream>

namespace juce {

inline void PrintTo (const String& text, std::ostream* os)
{
    *os << "\"" << text.toStdString() << "\"";
}

inline void PrintTo (const StringArray& array, std::ostream* os)
{
    *os << "{";
    for (int i = 0; i < array.size(); ++i)
        *os << (i == 0 ? " \"" : ", \"") << array[i].toStdString() << "\"";
    *os << (array.isEmpty() ? "}" : " }");
}

inline void PrintTo (const File& file, std::ostream* os)
{
    *os << "File (\"" << file.getFullPathName().toStdString() << "\")";
}

} // namespace juce
