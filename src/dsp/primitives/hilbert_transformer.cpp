#include "dsp/primitives/hilbert_transformer.h"

namespace vlmk {

// The squares of 0.6923878, 0.9360654, 0.9882295, 0.9987488 (path A) and
// 0.4021921, 0.8561711, 0.9722909, 0.9952885 (path B): the published
// polyphase IIR 90-degree phase-difference network.
const float HilbertTransformer::path_a_coefficients[sections] = { 0.47940090f, 0.87621850f, 0.97659755f, 0.99749923f };
const float HilbertTransformer::path_b_coefficients[sections] = { 0.16175850f, 0.73302889f, 0.94534963f, 0.99059916f };

HilbertTransformer::HilbertTransformer() noexcept
{
    for (int i = 0; i < sections; ++i)
    {
        path_a[i].c = path_a_coefficients[i];
        path_b[i].c = path_b_coefficients[i];
    }
}

void HilbertTransformer::reset() noexcept
{
    for (int i = 0; i < sections; ++i)
    {
        path_a[i] = { path_a_coefficients[i] };
        path_b[i] = { path_b_coefficients[i] };
    }
    delayed_a = 0.0f;
}

} // namespace vlmk
