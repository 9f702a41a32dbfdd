#include "dsp/primitives/circular_buffer.h"

namespace vlmk {

int CircularBuffer::power_of_two_at_least (int n) noexcept
{
    // (n - 1) with every lower bit set, plus one.
    auto bits = (unsigned) juce::jmax (0, n - 1);
    for (unsigned shift = 1; shift < 32; shift <<= 1)
        bits |= bits >> shift;
    return (int) (bits + 1);
}

void CircularBuffer::set_size (int n)
{
    const int old_size = size;
    size = power_of_two_at_least (n);
    mask = size - 1;
    largest_delay = (float) mask;
    write_index = 0;
    // The storage never shrinks, so that a ring sized once for its largest
    // rate changes size again without allocating; samples coming back into
    // use start silent (those never in use are zeros: their pages stay
    // untouched).
    const int used_before = samples.fresh_from();
    samples.grow_to (size);
    if (size > old_size)
        juce::FloatVectorOperations::clear (samples.getRawDataPointer() + old_size, juce::jmin (size, used_before) - old_size);
    samples.mark_used (size);
}

} // namespace vlmk
