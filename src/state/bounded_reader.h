#pragma once
// A reader of binary value-tree streams (juce::ValueTree::writeToStream)
// for outside input: host blobs, preset files, setup files.
//
// Every count in the stream is checked against the bytes left and the limits
// before anything is made, nesting is bounded, and a double that is not
// finite, an unknown value marker, bad UTF-8 or a stream that ends early gives
// an invalid tree. The framework's own reader trusts the counts.
//
//     auto tree = read_bounded_value_tree (data, size, BoundedTreeLimits{});
//     if (! tree.isValid()) ...   // refused

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace vlmk {

// Bounds for reading a binary value-tree stream from outside input.
struct BoundedTreeLimits
{
    int max_depth = 16;              // nesting of nodes
    int max_nodes = 10000;
    int max_properties = 1000;       // per node
    int max_total_properties = 100000;
    int max_var_depth = 8;           // nesting of arrays in a value
    int max_array_elements = 100000; // all arrays together
};

// Reads one tree written by juce::ValueTree::writeToStream. Every count is
// checked against the bytes left and the limits before anything is made; a
// double that is not finite, an unknown value marker, bad UTF-8 or a stream
// that ends early gives an invalid tree. Bytes after the tree are ignored.
juce::ValueTree read_bounded_value_tree (const void* data, size_t size, const BoundedTreeLimits& limits);

} // namespace vlmk
