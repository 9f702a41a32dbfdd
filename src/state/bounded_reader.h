#pragma once
// A reader of binary value-tree streams (juce::ValueTree::writeToStream)
// for outside input: host blobs, preset files, setup files.
//
// Every count in the stream is checked against the bytes left and the limits
// before anything is made, nesting is bounded, and an unknown value marker,
// bad UTF-8 or a stream that ends early gives an invalid tree. A double that
// is not finite refuses the tree too, or, where the limits say so, only the
// property that holds it. The framework's own reader trusts the counts and
// recurses without bound.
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
    // A double that is not finite, as the value of a property or anywhere in
    // an array it holds: false refuses the tree; true leaves that property
    // out of its node (its reader then takes the default) and reads on.
    bool drop_non_finite = false;
    // Stops after the root's properties: a tree without children.
    bool root_properties_only = false;
};

// The bounds of a host state or preset file: it holds sample sets as binary
// values and a few hundred nodes, and a non-finite number drops only its
// property, so that one bad value does not lose the whole sound.
BoundedTreeLimits state_tree_limits();

// True for a text whose reading as a number would run the framework's
// parser out of its exponent's range (a number, then an exponent of ten
// digits or more): outside input treats it as a number that is not finite.
bool overruns_number_reading (const juce::String& text) noexcept;

// Reads one tree written by juce::ValueTree::writeToStream (see above).
// Bytes after the tree are ignored. With drop_non_finite, dropped_properties
// (when given) receives the number of properties left out.
juce::ValueTree read_bounded_value_tree (const void* data, size_t size, const BoundedTreeLimits& limits,
                                         int* dropped_properties = nullptr);

} // namespace vlmk
