/*
 * Drives timers by hand through env.clock, where time passes only when a test calls advance, so
 * handlers run inside that call.
 */
#include "KlomTestEnv.h"

using klom::test::KlomTest;

namespace {

class FakeClockTest : public KlomTest {};

TEST_F(FakeClockTest, FiresDueTimersInTimeOrderAndSkipsZeroIntervals)
{
    // Within 1000 ms fast is due at 250, 500, 750 and 1000 and slow at 600, which gives the order
    // expected below. The zero-interval timer is enabled but does not count as active.
    std::vector<std::string> fired;
    auto fast = env.clock.createTimer();
    auto slow = env.clock.createTimer();
    auto never = env.clock.createTimer();
    fast->setOnTimer([&] { fired.push_back("fast"); });
    slow->setOnTimer([&] { fired.push_back("slow"); });
    never->setOnTimer([&] { fired.push_back("never"); });
    fast->setInterval(250);
    slow->setInterval(600);
    never->setInterval(0);
    fast->setEnabled(true);
    slow->setEnabled(true);
    never->setEnabled(true);
    env.clock.advance(1000);
    EXPECT_EQ(fired, (std::vector<std::string>{"fast", "fast", "slow", "fast", "fast"}));
    EXPECT_EQ(env.clock.activeTimers(), 2);
}

TEST_F(FakeClockTest, NestedAdvanceDoesNotReenterTheRunningTimer)
{
    int outer = 0, inner = 0;
    auto a = env.clock.createTimer();
    auto b = env.clock.createTimer();
    a->setInterval(100);
    b->setInterval(100);
    a->setOnTimer([&] {
        ++outer;
        env.clock.advance(1000); // a modal loop inside the handler
    });
    b->setOnTimer([&] { ++inner; });
    a->setEnabled(true);
    b->setEnabled(true);
    env.clock.advance(100);
    // The nested 1000 ms would make a due again, but its handler is still running; b must keep
    // firing meanwhile.
    EXPECT_EQ(outer, 1);
    EXPECT_GE(inner, 10);
}

TEST_F(FakeClockTest, TimerMayDestroyItselfInItsHandler)
{
    auto t = env.clock.createTimer();
    t->setInterval(10);
    // The handler frees its own timer with 90 ms still to advance, so the clock must not use it
    // afterwards.
    t->setOnTimer([&] { t.reset(); });
    t->setEnabled(true);
    env.clock.advance(100);
    EXPECT_EQ(t, nullptr);
}

TEST_F(FakeClockTest, NowFollowsTheTick)
{
    env.clock.setNow(36229.0); // 10 March 1999
    env.clock.advance(12 * 3600 * 1000);
    EXPECT_DOUBLE_EQ(env.clock.now(), 36229.5);
}

} // namespace
