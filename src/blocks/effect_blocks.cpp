/*
 * Ties the engine's fields to the block's parameters by index. init_block() calls these on each
 * new engine, before the holder is prepared, and connects Wet and the power switch itself.
 */
#include "blocks/effect_blocks.h"

namespace vlmk {

void FxChorusBlock::connect_engine (Chorus& chorus, ConnectionGroup& connections)
{
    connect (connections, chorus.rate, rate_param);
    connect (connections, chorus.depth, depth_param);
    connect (connections, chorus.thickness, thick_param);
    connect (connections, chorus.feedback, feedback_param);
}

void FxPhaserBlock::connect_engine (Phaser& phaser, ConnectionGroup& connections)
{
    connect (connections, phaser.rate, rate_param);
    connect (connections, phaser.depth, depth_param);
    connect (connections, phaser.centre_hz, freq_param);
    connect (connections, phaser.feedback, feedback_param);
}

void FxReverbBlock::connect_engine (SimpleReverb& reverb, ConnectionGroup& connections)
{
    connect (connections, reverb.room_size, size_param);
    connect (connections, reverb.width, width_param);
    connect (connections, reverb.damping, damp_param);
    // A constant rather than a parameter, so it is written once and needs no connection.
    reverb.output_gain = output_gain;
}

} // namespace vlmk
