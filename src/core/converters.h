#pragma once
// Conversions between the lists the program keeps and the `juce::var` values
// of the state tree, and `FloatBuffer`, a small float array for scratch audio.
//
// A list of texts becomes an array var of strings; an array of floats becomes
// a binary var holding the raw native floats (4 bytes each, no header), which
// the framework writes compactly in binary trees and as base64 in XML.
// Values of the wrong kind convert to empty lists; nothing fails loudly.
//
// Numbers read from outside (a loaded state, a preset or setup file, a host)
// go through checked_number and checked_int: converting such a value with
// (int) is undefined for NaN, infinities and numbers past the int range, and
// the framework's own text-to-number parsing can overflow on long digit runs.
//
//     const int index = checked_int (tree[MOD_SRC_INDEX], 0, 0, 99);   // clamped
//     if (const auto n = checked_int (tree[MOD_SRC_INDEX])) ...        // or refused

#include <juce_core/juce_core.h>

#include <limits>
#include <optional>

namespace vlmk {

juce::var string_array_to_var (const juce::StringArray& texts);
juce::StringArray var_to_string_array (const juce::var& value);

// "{ a, b, c }"; an empty list gives "{  }".
juce::String string_array_to_text (const juce::StringArray& texts);

// The number a value from outside holds: an int, int64, double or bool as its
// number, a string as the decimal number it spells (blanks around it and a
// leading "+" allowed; XML states store every number as text). Nothing for
// any other value, for text that is no number, and for NaN and infinities.
std::optional<double> checked_number (const juce::var& value);

// That number rounded toward zero; nothing when there is none or it lies
// outside the int range.
std::optional<int> checked_int (const juce::var& value);

// The number rounded toward zero and clamped to low..high (1e300 reads as
// high); fallback when the value holds no number.
int checked_int (const juce::var& value, int fallback,
                 int low = std::numeric_limits<int>::min(), int high = std::numeric_limits<int>::max());

// The same for a number already read as a double: fallback when not finite.
int checked_int (double number, int fallback,
                 int low = std::numeric_limits<int>::min(), int high = std::numeric_limits<int>::max()) noexcept;

juce::var float_array_to_var (const juce::Array<float>& values);

// Empty unless the value holds a memory block whose size is a multiple of 4.
juce::Array<float> float_array_from_var (const juce::var& value);

// A float array, zero-filled when the buffer allocates it. An owning buffer
// frees its storage on destruction; a borrowed one (a view into another
// buffer's samples) leaves it alone.
struct FloatBuffer
{
    explicit FloatBuffer (int count);
    FloatBuffer (float* borrowed_samples, int count) noexcept;
    FloatBuffer (FloatBuffer&& other) noexcept;
    FloatBuffer& operator= (FloatBuffer&&) = delete;
    FloatBuffer (const FloatBuffer&) = delete;
    FloatBuffer& operator= (const FloatBuffer&) = delete;
    ~FloatBuffer();

    float& operator[] (int i) noexcept { return data[i]; }
    const float& operator[] (int i) const noexcept { return data[i]; }

    float* data = nullptr;
    int size = 0;
    float* read_ptr = nullptr;  // the start of the samples
    bool owns = false;
};

} // namespace vlmk
