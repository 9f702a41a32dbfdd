#pragma once
// Conversions between the lists the program keeps and the `juce::var` values
// of the state tree, and `FloatBuffer`, a small float array for scratch audio.
//
// A list of texts becomes an array var of strings; an array of floats becomes
// a binary var holding the raw native floats (4 bytes each, no header), which
// the framework writes compactly in binary trees and as base64 in XML.
// Values of the wrong kind convert to empty lists; nothing fails loudly.

#include <juce_core/juce_core.h>

namespace vlmk {

juce::var string_array_to_var (const juce::StringArray& texts);
juce::StringArray var_to_string_array (const juce::var& value);

// "{ a, b, c }"; an empty list gives "{  }".
juce::String string_array_to_text (const juce::StringArray& texts);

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
