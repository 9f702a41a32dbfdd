/*
 * Tests how a status message and an error share one display, with the timer ticks driven by hand.
 * The fixture stops the real timer, records every emitted message and reports the tick on which
 * each one came. An error hides an info message, both count down at the same time, and a separate
 * test without the fixture checks the real timer settings.
 */
#include <gtest/gtest.h>

#include "core/user_message.h"

#include <vector>

using vlmk::UserMessage;
using Msg = UserMessage::Msg;

namespace {

// Drives the ticks by hand and records what the bar would show.
class UserMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The timer starts with the object, so it is stopped first; otherwise real ticks could mix
        // with those made by tick().
        messages.stopTimer();
        messages._on_message.connect (&bar, [this] (Msg m) { seen.push_back (m); });
    }

    // Ticks n times; returns what was emitted at each tick number (1-based)
    // counted from the start of this call.
    std::vector<std::pair<int, Msg>> tick (int n)
    {
        std::vector<std::pair<int, Msg>> out;
        for (int i = 1; i <= n; ++i)
        {
            // One callback may emit several messages or none, so everything beyond the old size is
            // given the current tick number.
            const auto before = seen.size();
            messages.timerCallback();
            for (auto k = before; k < seen.size(); ++k)
                out.emplace_back (i, seen[k]);
        }
        return out;
    }

    UserMessage messages;
    vlmk::Receiver bar;
    std::vector<Msg> seen;
};

using Emitted = std::vector<std::pair<int, Msg>>;

} // namespace

// The count of 10 has to run out first, so the clearing message, an empty text, comes one tick
// later.
TEST_F (UserMessageTest, InfoShowsAndClearsOnEleventhTick)
{
    messages.show_info ("A");
    EXPECT_EQ (seen, std::vector<Msg> { Msg ("A") });
    EXPECT_FALSE (seen[0].is_error);
    EXPECT_EQ (tick (12), (Emitted { { 11, Msg ("") } }));
    EXPECT_TRUE (messages.info_text.isEmpty());
}

TEST_F (UserMessageTest, ErrorClearsOnTwentyFirstTick)
{
    messages.show_error ("E");
    EXPECT_EQ (seen, std::vector<Msg> { Msg ("E", true) });
    EXPECT_EQ (tick (22), (Emitted { { 21, Msg ("") } }));
    EXPECT_TRUE (messages.error_text.isEmpty());
}

TEST_F (UserMessageTest, InfoPostedLateInErrorReappearsWhenErrorExpires)
{
    messages.show_error ("E");
    tick (15);
    // The info is stored and starts counting while hidden. It clears one tick later than the usual
    // 11, because the tick that ends the error doesn't count against it.
    messages.show_info ("A");
    EXPECT_EQ (seen.size(), 1u) << "hidden behind the error";
    // E expires on tick 21 after it was posted (6 from here), A on its 12th.
    EXPECT_EQ (tick (13), (Emitted { { 6, Msg ("A") }, { 12, Msg ("") } }));
}

TEST_F (UserMessageTest, InfoPostedEarlyInErrorExpiresSilently)
{
    messages.show_error ("E");
    tick (3);
    messages.show_info ("A");
    // Posted after 3 ticks, the info ends on its 11th, while the error lasts until the 18th (21 -
    // 3). Nothing is left to show again, so the display just clears.
    EXPECT_EQ (tick (20), (Emitted { { 18, Msg ("") } }));
    EXPECT_EQ (seen.size(), 2u);
}

TEST_F (UserMessageTest, ErrorAfterInfo)
{
    messages.show_info ("A");
    messages.show_error ("E");
    EXPECT_EQ (seen, (std::vector<Msg> { Msg ("A"), Msg ("E", true) }));
    EXPECT_EQ (tick (22), (Emitted { { 21, Msg ("") } }));
}

TEST_F (UserMessageTest, SecondErrorReplacesAndRestarts)
{
    messages.show_error ("E1");
    tick (5);
    messages.show_error ("E2");
    EXPECT_EQ (seen.back(), Msg ("E2", true));
    EXPECT_EQ (messages.error_text, "E2");
    // A full 21 ticks from the second error: the 5 already spent on the first don't shorten it.
    EXPECT_EQ (tick (22), (Emitted { { 21, Msg ("") } }));
}

TEST_F (UserMessageTest, EmptyErrorBlocksInfoUntilItExpires)
{
    // An error without text still occupies the display, so its presence can't be judged by whether
    // the text is empty.
    messages.show_error ("");
    EXPECT_EQ (seen, std::vector<Msg> { Msg ("", true) });
    messages.show_info ("A");
    EXPECT_EQ (seen.size(), 1u);
    EXPECT_EQ (tick (21), (Emitted { { 21, Msg ("") } }));  // A expired meanwhile
}

TEST_F (UserMessageTest, ListenerThatDestroysTheObjectStopsIt)
{
    auto owned = std::make_unique<UserMessage>();
    vlmk::Receiver r;
    // The object dies inside its own emission, so show_error must not touch any member once the
    // signal has returned.
    owned->_on_message.connect (&r, [&] (Msg) { owned.reset(); });
    owned->show_error ("E");
    EXPECT_EQ (owned, nullptr);
}

TEST (UserMessageTimer, TicksOncePerSecond)
{
    UserMessage messages;
    EXPECT_TRUE (messages.isTimerRunning());
    EXPECT_EQ (messages.getTimerInterval(), 1000);
    EXPECT_EQ (messages.error_ticks, 20);
    EXPECT_EQ (messages.info_ticks, 10);
    // A countdown of -1 means that no message is running; 0 would still be a count in progress.
    EXPECT_EQ (messages.info_countdown, -1);
    EXPECT_EQ (messages.error_countdown, -1);
}
