#include "dsp/primitives/circular_buffer.h"

namespace vlmk {

void CircularBuffer::set_size (int n)
{
    // (n - 1) with every lower bit set, plus one.
    auto bits = (unsigned) juce::jmax (0, n - 1);
    for (unsigned shift = 1; shift < 32; shift <<= 1)
        bits |= bits >> shift;
    size = (int) (bits + 1);
    mask = size - 1;
    largest_delay = (float) mask;
    write_index = 0;
    const int old_size = samples.size();
    if (size < old_size)
        samples.removeLast (old_size - size);
    else
        samples.insertMultiple (old_size, 0.0f, size - old_size);
}

} // namespace vlmk
