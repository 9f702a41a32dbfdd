// The effect holder's resets of an engine with long lines: cleared a share
// per sub-block with the dry input out meanwhile, skipped for an engine that
// has not run since, and started by a non-finite output sample.
#include "dsp/effects/fx_holder.h"

#include "allocation_guard.h"
#include "dsp/param_ramp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace vlmk;

// Wet = the sum of the line's ends, which each call sets to 1 afterwards; a
// non-finite sample can be injected.
class LineFx : public IFx
{
public:
    // The line starts at 1, not 0, so line_clear() turns true only once something has zeroed it.
    explicit LineFx (std::size_t floats) : line (floats, 1.0f) {}

    void process (StereoBuffer&, StereoBuffer& out, int n) override
    {
        ++process_calls;
        for (int i = 0; i < n; ++i)
            out.left[i] = out.right[i] = line.front() + line.back();
        // Rewriting both ends makes each later call give 1 + 1 = 2, while the first call after a
        // clear gives 0. The two outputs tell a cleared engine from a running one.
        line.front() = line.back() = 1.0f;
        if (emit_bad)
        {
            // The bad value goes into the last right sample alone, so a check that looked at the
            // left channel or at the first samples would miss it.
            out.right[n - 1] = bad;
            emit_bad = false;
        }
    }
    void prepare (double) override {}
    void reset() override
    {
        std::fill (line.begin(), line.end(), 0.0f);
        // A full reset raises small_resets too, so that counter covers both ways of resetting.
        reset_except_lines();
    }
    void collect_lines (std::vector<ClearSpan>& spans) const override
    {
        // The span's size is in bytes, hence the sizeof. The cast is needed because this method is
        // const while the span's memory is to be written.
        spans.push_back ({ const_cast<float*> (line.data()), line.size() * sizeof (float) });
    }
    void reset_except_lines() override { ++small_resets; }

    bool line_clear() const
    {
        return std::all_of (line.begin(), line.end(), [] (float x) { return x == 0.0f; });
    }

    std::vector<float> line;
    int process_calls = 0;
    int small_resets = 0;
    bool emit_bad = false;
    float bad = std::numeric_limits<float>::quiet_NaN();
};

struct Rig
{
    static constexpr std::size_t floats = 4u << 20;   // 16 MB

    // The holder is built from the engine, so engine must stay declared before holder: members are
    // initialised in declaration order.
    explicit Rig (double rate_) : rate (rate_), engine (std::make_shared<LineFx> (floats)), holder (engine), buffer (32)
    {
        holder.prepare (rate);
        // At full mix a settled output is the wet 2.0, easily told from the dry 0.25.
        holder.get_params().mix = 1.0f;
    }

    // One sub-block of a constant 0.25 input; returns the left output.
    float run()
    {
        for (int i = 0; i < 32; ++i)
            buffer.left[i] = buffer.right[i] = 0.25f;
        holder.process_in_place (buffer, 32);
        return buffer.left[31];
    }

    double rate;
    std::shared_ptr<LineFx> engine;
    FxHolder holder;
    StereoBuffer buffer;
};

TEST (FxHolderClear, ARequestedResetClearsTheLinesOverSubBlocksWithTheDryInputOut)
{
    for (const double rate : { 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        Rig rig (rate);
        // 100 sub-blocks are 3200 samples, more than the 10 ms ramps take even at 192 kHz (about
        // 1920), so the next output is settled.
        for (int b = 0; b < 100; ++b)
            rig.run();
        ASSERT_EQ (rig.run(), 2.0f);

        const auto budget = FxHolder::clear_budget (32, rate);
        const auto bytes = Rig::floats * sizeof (float);
        // Division rounded up, as a last partial share still costs a sub-block: 10 bytes at a
        // budget of 4 would give (10 + 3) / 4 = 3.
        const int expected = (int) ((bytes + budget - 1) / budget);
        ASSERT_GT (expected, 4);
        rig.holder.request_reset();
        const int runs = rig.engine->process_calls;
        int clearing = 0;
        {
            test::AllocationGuard guard;
            // A request is served by the next sub-block, so is_clearing() can still be false here;
            // the second condition forces that first run.
            while (rig.holder.is_clearing() || clearing == 0)
            {
                EXPECT_EQ (rig.run(), 0.25f) << clearing;   // dry
                ++clearing;
            }
            guard.disarm();
            EXPECT_EQ (guard.allocations() + guard.frees(), 0u);
        }
        // The request's own sub-block resets the small state, and one more
        // after the lines loads the engine's memory back.
        EXPECT_EQ (clearing, expected + 2);
        // The engine must not run during the clear, or it would write to lines that are being
        // zeroed.
        EXPECT_EQ (rig.engine->process_calls, runs);
        EXPECT_TRUE (rig.engine->line_clear());
        EXPECT_EQ (rig.engine->small_resets, 1);

        // Then the wet part fades in over 10 ms, linearly.
        const int steps = ramp_steps (0.01f, rate);
        std::vector<float> out;
        // Two sub-blocks more than the whole ones in the ramp cover its remainder and leave
        // settled samples at the end: 480 steps would give 17 sub-blocks, 544 samples.
        for (int b = 0; b < steps / 32 + 2; ++b)
        {
            rig.run();
            out.insert (out.end(), rig.buffer.left.data, rig.buffer.left.data + 32);
        }
        // The engine starts from the cleared line: wet 0 on its first call.
        for (int k = 0; k < steps; ++k)
        {
            // The first sample is already one step up the ramp, and g reaches 1 at k = steps - 1.
            // With 480 steps, sample 0 is 479/480 of the dry 0.25.
            const float g = (float) (k + 1) / (float) steps;
            const float wet = k < 32 ? 0.0f : 2.0f;
            ASSERT_NEAR (out[(size_t) k], g * wet + (1.0f - g) * 0.25f, 1e-4f) << k;
        }
        EXPECT_EQ (out.back(), 2.0f);
    }
}

TEST (FxHolderClear, AnEngineThatHasNotRunSinceItsLastClearIsNotClearedAgain)
{
    Rig rig (48000.0);
    // Nothing has run yet, so this request is dropped without a clear and the engine processes in
    // that same call.
    rig.holder.request_reset();
    rig.run();
    EXPECT_FALSE (rig.holder.is_clearing());
    EXPECT_EQ (rig.engine->small_resets, 0);
    EXPECT_EQ (rig.engine->process_calls, 1);

    // The engine has now run once, which is enough to make the same request start a clear.
    rig.holder.request_reset();
    rig.run();
    EXPECT_TRUE (rig.holder.is_clearing());
    while (rig.holder.is_clearing())
        rig.run();
    // The sub-blocks of the clear do not run the engine, so this request finds it unused again and
    // small_resets stays at 1.
    rig.holder.request_reset();
    rig.run();
    EXPECT_EQ (rig.engine->small_resets, 1);
}

TEST (FxHolderClear, ANonFiniteOutputSampleSilencesItsSubBlockAndClearsTheEngine)
{
    struct Case { float bad; };
    for (const auto c : { Case { std::numeric_limits<float>::quiet_NaN() }, Case { std::numeric_limits<float>::infinity() },
                          Case { -std::numeric_limits<float>::infinity() } })
    {
        SCOPED_TRACE (c.bad);
        Rig rig (48000.0);
        for (int b = 0; b < 40; ++b)
            rig.run();
        rig.engine->bad = c.bad;
        rig.engine->emit_bad = true;
        rig.run();
        for (int i = 0; i < 32; ++i)
        {
            ASSERT_EQ (rig.buffer.left[i], 0.0f);
            ASSERT_EQ (rig.buffer.right[i], 0.0f);
        }
        // Unlike a request, a bad sample starts the clear within the call that found it; the dry
        // input is heard from the next sub-block on.
        EXPECT_TRUE (rig.holder.is_clearing());
        while (rig.holder.is_clearing())
            EXPECT_EQ (rig.run(), 0.25f);
        EXPECT_TRUE (rig.engine->line_clear());
        // 40 sub-blocks are 1280 samples, well past the 10 ms fade at 48 kHz, so the wet part is
        // back at full level.
        for (int b = 0; b < 40; ++b)
            rig.run();
        EXPECT_EQ (rig.run(), 2.0f);
    }
}

TEST (FxHolderClear, TheEraserZeroesExactlyItsSpansAtAnyAlignmentAndBudget)
{
    struct Case { std::size_t start, bytes, budget; };
    // The cases mix odd start offsets, lengths that are no multiple of a power of two, and budgets
    // from a single byte to more than both spans together.
    for (const auto c : { Case { 0, 4096, 4096 }, Case { 1, 200, 7 }, Case { 3, 15, 1 }, Case { 5, 1000, 64 },
                          Case { 13, 65, 4096 }, Case { 16, 129, 33 }, Case { 7, 100000, 4095 } })
    {
        SCOPED_TRACE (testing::Message() << c.start << " " << c.bytes << " " << c.budget);
        // The 80 bytes behind the span, and any before it, keep 0xAB unless the eraser writes
        // outside its range.
        std::vector<unsigned char> memory (c.start + c.bytes + 80, 0xAB);
        std::vector<unsigned char> other (300, 0xCD);
        // The eraser needs nothing but collect_lines from an engine, so a plain struct will do.
        struct Engine
        {
            void collect_lines (std::vector<ClearSpan>& spans) const
            {
                spans.push_back ({ first, first_bytes });
                spans.push_back ({ second, second_bytes });
            }
            void* first;
            std::size_t first_bytes;
            void* second;
            std::size_t second_bytes;
        } engine { memory.data() + c.start, c.bytes, other.data() + 1, 250 };
        LineEraser eraser;
        eraser.collect (engine);
        eraser.start();
        int steps = 0;
        // step() returns true from the call that finishes, so steps counts the calls before it.
        // The limit ends the test if the eraser never finishes.
        while (! eraser.step (c.budget))
            ASSERT_LT (++steps, 1000000);
        // One budget runs on across the border of the spans: 65 + 250 bytes at 4096 take one call,
        // where a call per span would take two.
        EXPECT_EQ (steps + 1, (int) ((c.bytes + 250 + c.budget - 1) / c.budget));
        for (std::size_t i = 0; i < memory.size(); ++i)
            ASSERT_EQ (memory[i], i >= c.start && i < c.start + c.bytes ? 0 : 0xAB) << i;
        for (std::size_t i = 0; i < other.size(); ++i)
            ASSERT_EQ (other[i], i >= 1 && i < 251 ? 0 : 0xCD) << i;
    }
}

} // namespace
