/*
 * Turns dial values into EQ settings and filters the voice's buffer in place. EQBlock sets its
 * band switches and corner frequencies once in prepare and rewrites the three gains before each
 * run. MagicEqBlock gives both channel states the same amounts, so left and right stay matched.
 */
#include "blocks/eq_blocks.h"

namespace vlmk {

void EQBlock::prepare (double sample_rate)
{
    eq.prepare (sample_rate);
    eq.high_pass_on = 0.0f;
    eq.high_pass_hz = 50.0f;
    eq.low_shelf_on = 1.0f;
    eq.low_shelf_hz = 200.0f;
    eq.low_shelf_db = 1.0f;
    eq.peak1_on = 1.0f;
    eq.peak1_hz = 500.0f;
    eq.peak2_on = 0.0f;
    eq.high_shelf_on = 1.0f;
    eq.high_shelf_hz = 2000.0f;
}

void EQBlock::process (StereoBuffer& buffer, int n)
{
    // Dial travel becomes dB here: a low dial at 0.5 asks for 12 dB. This replaces the 1 dB set in
    // prepare.
    eq.low_shelf_db = get_own_modulated_param_value (low) * 24.0f;
    eq.peak1_db = get_own_modulated_param_value (mid) * 12.0f;
    eq.high_shelf_db = get_own_modulated_param_value (high) * 12.0f;
    eq.process (buffer, buffer, n);
    apply_gain (buffer.left, output_gain, n);
    apply_gain (buffer.right, output_gain, n);
}

void MagicEqBlock::reset()
{
    eq_left.reset();
    eq_right.reset();
}

void MagicEqBlock::prepare (double sample_rate)
{
    eq_left.prepare (sample_rate);
    eq_right.prepare (sample_rate);
}

void MagicEqBlock::process (StereoBuffer& buffer, int n)
{
    std::array<float, MagicEqState::num_stages> amounts;
    // The loop index serves as both stage and parameter number.
    for (int i = 0; i < MagicEqState::num_stages; ++i)
        amounts[(size_t) i] = get_own_modulated_param_value (i);
    eq_left.set_params (amounts);
    eq_right.set_params (amounts);
    MagicEqState::process_stereo (eq_left, eq_right, buffer.left.data, buffer.right.data, n);
}

} // namespace vlmk
