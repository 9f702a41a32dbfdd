// The block displays: the visualiser's dots on a real visualiser block in an
// expression strip (voice-less dot always, a voice's dot while it sounds,
// unipolar from the bottom, bipolar around the middle) and the looper grid
// lit by its column function.
#include "blocks/block_rig.h"
#include "ui/framework/ui_rig.h"

#include "blocks/mod_sys_blocks.h"
#include "modulation/mod_src.h"
#include "modulation/synth.h"
#include "ui/widgets/block_displays.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vlmk {
namespace {

using test::StripOwner;

// The centres of the dots crossing the widget's middle column, top down.
std::vector<float> dot_centres (const juce::Image& image)
{
    std::vector<std::pair<int, int>> runs;
    const int x = image.getWidth() / 2;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        if (image.getPixelAt (x, y).getAlpha() < 128)
            continue;
        if (runs.empty() || runs.back().second != y - 1)
            runs.emplace_back (y, y);
        else
            runs.back().second = y;
    }
    std::vector<float> centres;
    for (const auto& r : runs)
        centres.push_back ((float) (r.first + r.second + 1) / 2.0f);
    return centres;
}

void expect_dots (const juce::Image& image, const std::vector<float>& expected)
{
    const auto centres = dot_centres (image);
    ASSERT_EQ (centres.size(), expected.size());
    for (size_t i = 0; i < centres.size(); ++i)
        EXPECT_NEAR (centres[i], expected[i], 1.0f) << i;
}

struct Visualiser : ::testing::Test
{
    Visualiser()
    {
        chain->set_sample_rate (48000.0);
        chain->insert_block ("ModVis_1", chain->active_count());
        block = std::dynamic_pointer_cast<ModSysVisBlock> (chain->find_block ("ModVis_1"));
        for (auto& v : rig.voices)
            synth.voices.add (&v);
        chain->attach_mod_src (&owner);
    }
    ~Visualiser() override
    {
        for (auto& v : rig.voices)
            v.active = Voice::free;
    }

    test::BlockRig rig;
    BlockStripState strip { "exp1", rig.lock, &rig.undo, nullptr };
    std::shared_ptr<BlockChain> chain = test::block_defs().get_exp_def (1)->make_chain (&strip, nullptr, &rig);
    std::shared_ptr<ModSysVisBlock> block;
    Synth synth;
    StripOwner owner { synth };
    test::EditorRig editor_rig;
    test::TestEditor editor { editor_rig };
};

TEST_F (Visualiser, DotsOfTheVoicelessValueAndOfSoundingVoices)
{
    ASSERT_NE (block, nullptr);
    ModSysVisWid display (&editor, block);
    display.size = 0.25f;
    display.setSize (40, 200);   // dot 10 px, travel 190 px
    const auto dot = display.clr.get();

    struct Case { bool bipolar; float voiceless; float voice_1; bool voice_1_sounds; std::vector<float> centres; };
    const Case cases[] = {
        { false, 0.0f, 0.5f, false, { 195.0f } },          // bottom, nothing sounds
        { false, 1.0f, 0.5f, false, { 5.0f } },            // top
        { false, 1.0f, 0.5f, true, { 5.0f, 100.0f } },     // and voice 1 halfway
        { true, 0.0f, 0.5f, false, { 100.0f } },           // bipolar 0: the middle
        { true, 0.5f, -0.5f, true, { 5.0f, 195.0f } },     // +-0.5: the edges
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.voiceless) + " " + juce::String (c.voice_1) + (c.bipolar ? " bipolar" : ""));
        chain->set_bipolar (c.bipolar);
        rig.voices[1].active = c.voice_1_sounds ? Voice::playing : Voice::free;
        block->process_mod_value (&rig.voices[1], c.voice_1);
        block->process_mod_value (nullptr, c.voiceless);
        display.update_from_block();
        expect_dots (test::render (display), c.centres);
    }

    // Size 1: as wide as the widget, travelling the height minus the width.
    display.size = 1.0f;
    chain->set_bipolar (false);
    rig.voices[1].active = Voice::free;
    block->process_mod_value (nullptr, 1.0f);
    display.update_from_block();
    const auto image = test::render (display);
    expect_dots (image, { 20.0f });
    EXPECT_EQ (image.getPixelAt (20, 20), dot);

    // A value that is not a number draws nothing.
    block->process_mod_value (nullptr, std::numeric_limits<float>::quiet_NaN());
    display.update_from_block();
    expect_dots (test::render (display), {});
}

TEST (LooperMatrix, TheColumnEachSlotPlaysIsLit)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    std::vector<int> columns;
    int asked_for = 0;
    LooperMatrix matrix (&editor, [&] (int n) { asked_for = n; return columns; });
    matrix.setSize (60, 60);   // cells of 10 px
    matrix.resized();
    const auto on = matrix.on_clr.get();

    struct Case { std::vector<int> columns; std::vector<int> lit; };
    const Case cases[] = {
        { { 0, 1, 2, 3, 4, 5 }, { 0, 1, 2, 3, 4, 5 } },
        { { -1, 6, 5, 0, -1, 2 }, { -1, -1, 5, 0, -1, 2 } },   // p = 1 gives 6: outside the grid
        { { 0, 1, 2, 3, 4 }, { -1, -1, -1, -1, -1, -1 } },     // another slot count
        { {}, { -1, -1, -1, -1, -1, -1 } },
    };
    for (const auto& c : cases)
    {
        columns = c.columns;
        matrix.update_from_looper();
        EXPECT_EQ (asked_for, 6);
        const auto image = test::render (matrix);
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 6; ++column)
                EXPECT_EQ (image.getPixelAt (column * 10 + 5, row * 10 + 5) == on, column == c.lit[(size_t) row])
                    << row << " " << column;
    }
}

} // namespace
} // namespace vlmk
