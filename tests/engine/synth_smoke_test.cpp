/*
 * Plays one note through a sine block, then checks the left channel's peak and the voice count.
 */
#include "synth_rig.h"
#include "test_tone_block.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

TEST (SynthSmoke, NoteSounds)
{
    test::SynthRig rig;
    rig.open_envelope();
    rig.add_osc_block ([] (Voice*) { return std::make_shared<test::TestToneBlock>(); }, "TestTone");
    rig.play ({ test::note_on (1, 69) }, 4800);
    float peak = 0;
    for (float v : rig.left) peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.01f);
    // No note-off was sent, so the voice still sounds after 4800 samples.
    EXPECT_EQ (rig.synth->get_sounding_count(), 1);
}

} // namespace
} // namespace vlmk
