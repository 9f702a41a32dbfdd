/*
 * Walks a binary value-tree stream once, front to back, and rebuilds the tree while charging
 * nodes, properties and array elements to shared budgets. One cursor is moved by the small reads
 * (byte, block, packed int, text), and read_tree and read_var recurse on top of them. The first
 * failure sets a flag that stays set, so read_root gives an invalid tree in place of a half-built
 * one. Where the limits allow it, a number that is not finite is read to its end and only its
 * property is left out.
 */
#include "state/bounded_reader.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vlmk {

namespace {

// The value markers of juce::var::writeToStream.
enum VarMarker : juce::uint8
{
    marker_int = 1,
    marker_bool_true = 2,
    marker_bool_false = 3,
    marker_double = 4,
    marker_string = 5,
    marker_int64 = 6,
    marker_array = 7,
    marker_binary = 8,
    marker_undefined = 9
};

// Works directly on the caller's bytes, so they must outlive it. One object reads one tree: the
// failure flag and the running counts are not reset between reads.
class BoundedTreeReader
{
public:
    BoundedTreeReader (const void* data, size_t size, const BoundedTreeLimits& l)
        : next (static_cast<const juce::uint8*> (data)), end (next + size), limits (l) {}

    juce::ValueTree read_root()
    {
        auto tree = read_tree (1);
        return failed ? juce::ValueTree() : tree;
    }

    int get_dropped_properties() const noexcept { return dropped_properties; }

private:
    size_t left() const noexcept { return static_cast<size_t> (end - next); }

    bool fail()
    {
        failed = true;
        return false;
    }

    bool read_byte (juce::uint8& byte)
    {
        if (failed || left() < 1)
            return fail();
        byte = *next++;
        return true;
    }

    bool read_bytes (void* destination, size_t count)
    {
        if (failed || left() < count)
            return fail();
        if (count == 0)
            return true;   // an empty block may come with a null destination
        std::memcpy (destination, next, count);
        next += count;
        return true;
    }

    // A size byte comes first: its low seven bits count the little-endian bytes that follow, its
    // top bit is the sign. In hex, 300 is 02 2c 01, -5 is 81 05 and 0 is the single byte 00.
    bool read_compressed_int (int& result)
    {
        juce::uint8 size_byte = 0;
        if (! read_byte (size_byte))
            return false;

        const int count = size_byte & 0x7f;
        if (count > 4)
            return fail();

        juce::uint8 bytes[4] = {};
        if (! read_bytes (bytes, static_cast<size_t> (count)))
            return false;

        const auto magnitude = juce::ByteOrder::littleEndianInt (bytes);
        // Holding the magnitude to the largest int keeps both the cast and the negation in range;
        // hex 80000000 is refused with either sign.
        if (magnitude > static_cast<juce::uint32> (std::numeric_limits<int>::max()))
            return fail();

        result = (size_byte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    // A zero-terminated UTF-8 text within the next max_bytes bytes.
    bool read_text (juce::String& result, size_t max_bytes)
    {
        if (failed)
            return false;
        // When max_bytes is a value's payload, the search for the terminator cannot run on into
        // the next value. An empty window finds none and fails.
        const auto window = juce::jmin (max_bytes, left());
        const auto* terminator = static_cast<const juce::uint8*> (std::memchr (next, 0, window));
        if (terminator == nullptr)
            return fail();

        const auto length = static_cast<int> (terminator - next);
        const auto* text = reinterpret_cast<const char*> (next);
        if (! juce::CharPointer_UTF8::isValidString (text, length))
            return fail();

        result = juce::String::fromUTF8 (text, length);
        next = terminator + 1;
        return true;
    }

    // A count of items that each take at least min_item_bytes.
    bool check_count (int count, size_t min_item_bytes, int limit)
    {
        // The byte test ties a claimed count to data that is really there, before storage is
        // reserved for it: 1000 properties of at least 3 bytes need 3000 bytes left.
        if (count < 0 || count > limit || static_cast<size_t> (count) * min_item_bytes > left())
            return fail();
        return true;
    }

    // A value is its size as a packed int, a marker byte and the payload, with the marker included
    // in the size. The int 7 is, in hex, 01 05 01 07 00 00 00: size 5, marker 1, four payload
    // bytes.
    bool read_var (juce::var& result, int depth)
    {
        int num_bytes = 0;
        if (! read_compressed_int (num_bytes))
            return false;

        if (num_bytes == 0)
        {
            result = juce::var();
            return true;
        }

        if (num_bytes < 0 || static_cast<size_t> (num_bytes) > left())
            return fail();

        const auto* value_end = next + num_bytes;
        juce::uint8 marker = 0;
        read_byte (marker);
        const auto payload = static_cast<size_t> (num_bytes - 1);

        auto expect_payload = [&] (size_t bytes) { return payload == bytes || fail(); };

        switch (marker)
        {
            case marker_int:
            {
                juce::uint8 bytes[4];
                if (! expect_payload (4) || ! read_bytes (bytes, 4))
                    return false;
                result = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes));
                break;
            }
            case marker_int64:
            {
                juce::uint8 bytes[8];
                if (! expect_payload (8) || ! read_bytes (bytes, 8))
                    return false;
                result = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (bytes));
                break;
            }
            case marker_double:
            {
                juce::uint8 bytes[8];
                if (! expect_payload (8) || ! read_bytes (bytes, 8))
                    return false;
                const auto bits = juce::ByteOrder::littleEndianInt64 (bytes);
                double number = 0.0;
                std::memcpy (&number, &bits, sizeof (number));
                if (! std::isfinite (number))
                {
                    if (! limits.drop_non_finite)
                        return fail();
                    // The number is still stored and reading goes on, so that the cursor ends up
                    // behind the value; read_tree sees the flag and discards the value.
                    non_finite_in_value = true;
                }
                result = number;
                break;
            }
            case marker_bool_true:
            case marker_bool_false:
                if (! expect_payload (0))
                    return false;
                result = (marker == marker_bool_true);
                break;
            case marker_undefined:
                if (! expect_payload (0))
                    return false;
                result = juce::var::undefined();
                break;
            case marker_string:
            {
                juce::String text;
                // A terminator ahead of the payload's end passes here but fails the size test
                // after the switch: five payload bytes "ab", 0, "c", 0 are read for only three.
                if (! read_text (text, payload))
                    return false;
                // Read as a number, it would be no finite one.
                if (overruns_number_reading (text))
                {
                    if (! limits.drop_non_finite)
                        return fail();
                    non_finite_in_value = true;
                }
                result = text;
                break;
            }
            case marker_binary:
            {
                juce::MemoryBlock block (payload);
                if (! read_bytes (block.getData(), payload))
                    return false;
                result = std::move (block);
                break;
            }
            case marker_array:
            {
                // A property's own value has depth 0, so a limit of 8 lets eight arrays nest and
                // refuses the ninth.
                if (depth >= limits.max_var_depth)
                    return fail();

                int count = 0;
                if (! read_compressed_int (count))
                    return false;
                if (! check_count (count, 1, limits.max_array_elements - array_elements))
                    return false;
                // Charged before the elements are read, so that arrays inside this one get only
                // what is left of the limit.
                array_elements += count;

                juce::Array<juce::var> elements;
                elements.ensureStorageAllocated (count);
                for (int i = 0; i < count; ++i)
                {
                    juce::var element;
                    if (! read_var (element, depth + 1))
                        return false;
                    elements.add (std::move (element));
                }
                result = std::move (elements);
                break;
            }
            default:
                return fail();
        }

        // A value must fill exactly the bytes it announced.
        return next == value_end || fail();
    }

    juce::ValueTree read_tree (int depth)
    {
        if (depth > limits.max_depth || ++nodes > limits.max_nodes)
            return fail(), juce::ValueTree();

        juce::String type;
        if (! read_text (type, left()) || type.isEmpty())
            return fail(), juce::ValueTree();

        juce::ValueTree tree { juce::Identifier (type) };

        int num_properties = 0;
        // Three bytes is the least a property takes: a one-letter name, its terminator and a zero
        // size for a void value. The second check holds the same count to the limit for the whole
        // tree.
        if (! read_compressed_int (num_properties) || ! check_count (num_properties, 3, limits.max_properties)
            || ! check_count (num_properties, 3, limits.max_total_properties - properties))
            return {};
        properties += num_properties;

        for (int i = 0; i < num_properties; ++i)
        {
            juce::String name;
            juce::var v;
            if (! read_text (name, left()) || name.isEmpty())
                return fail(), juce::ValueTree();
            // Cleared for each property and set at whatever array depth the number sits, so one
            // such element drops the whole property but not its neighbours.
            non_finite_in_value = false;
            if (! read_var (v, 0))
                return {};
            if (non_finite_in_value)
                ++dropped_properties;
            else
                tree.setProperty (juce::Identifier (name), v, nullptr);
        }

        if (limits.root_properties_only && depth == 1)
            return tree;

        int num_children = 0;
        // Four bytes is the least a child takes: a one-letter type, its terminator, a zero
        // property count and a zero child count. This node is already included in nodes.
        if (! read_compressed_int (num_children) || ! check_count (num_children, 4, limits.max_nodes - nodes))
            return {};

        for (int i = 0; i < num_children; ++i)
        {
            auto child = read_tree (depth + 1);
            if (failed)
                return {};
            tree.appendChild (child, nullptr);
        }

        return tree;
    }

    const juce::uint8* next;
    const juce::uint8* const end;
    const BoundedTreeLimits limits;
    bool failed = false;
    bool non_finite_in_value = false;
    int dropped_properties = 0;
    int nodes = 0;
    int properties = 0;
    int array_elements = 0;
};

} // namespace

// Judges only the start of the text and ignores what follows the number. "1e9999999999" gives
// true; "1e999999999" (nine exponent digits) and "e9999999999" (no digits before the exponent)
// give false.
bool overruns_number_reading (const juce::String& text) noexcept
{
    // The framework's steps: blanks, a sign, digits with at most one point,
    // then an exponent whose digits after its leading zeros it multiplies up
    // in an int.
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '+' || *p == '-')
        ++p;
    bool digits = false, point = false;
    for (;; ++p)
    {
        if (p.isDigit())
            digits = true;
        else if (*p == '.' && ! point)
            point = true;
        else
            break;
    }
    if (! digits || (*p != 'e' && *p != 'E'))
        return false;
    ++p;
    if (*p == '+' || *p == '-')
        ++p;
    // Leading zeros do not count: "1e0000000005" has one exponent digit that matters and gives
    // false.
    while (*p == '0')
        ++p;
    // Nine digits reach at most 999999999, which an int holds, while ten can pass 2147483647.
    // Counting stops at ten, however long the run of digits is.
    int exponent_digits = 0;
    for (; p.isDigit() && exponent_digits < 10; ++p)
        ++exponent_digits;
    return exponent_digits >= 10;
}

BoundedTreeLimits state_tree_limits()
{
    BoundedTreeLimits limits;
    limits.max_depth = 32;
    limits.max_nodes = 100000;
    limits.max_properties = 4096;
    limits.max_total_properties = 1000000;
    limits.max_var_depth = 8;
    limits.max_array_elements = 1 << 20;
    limits.drop_non_finite = true;
    return limits;
}

juce::ValueTree read_bounded_value_tree (const void* data, size_t size, const BoundedTreeLimits& limits,
                                         int* dropped_properties)
{
    if (dropped_properties != nullptr)
        *dropped_properties = 0;
    if (data == nullptr || size == 0)
        return {};
    BoundedTreeReader reader (data, size, limits);
    auto tree = reader.read_root();
    // A tree refused after some properties were dropped reports 0, as the count describes only a
    // tree that is handed out.
    if (dropped_properties != nullptr && tree.isValid())
        *dropped_properties = reader.get_dropped_properties();
    return tree;
}

} // namespace vlmk
