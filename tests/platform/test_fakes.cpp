// The doubles behave as the real services do where the program's logic depends on it.
#include "platform/fake/FakeDialUp.h"
#include "platform/fake/FakePower.h"
#include "platform/fake/FakeWindows.h"

#include <gtest/gtest.h>

using namespace klom::platform;

TEST(FakeDialUp, HangUpIsRecordedAndEndsTheCallOnlyWhenDelivered)
{
    FakeDialUp d;
    auto h = d.connect("isp1").handle;
    d.hangUpSucceeds = false;
    EXPECT_FALSE(d.hangUp(h));
    EXPECT_TRUE(d.connected());
    d.hangUpSucceeds = true;
    EXPECT_TRUE(d.hangUp(h));
    EXPECT_FALSE(d.connected());
    EXPECT_EQ(d.hangUps, (std::vector<std::uint64_t>{h, h}));
    EXPECT_FALSE(d.hangUp(h)); // gone: nothing to signal
}

TEST(FakeDialUp, CountersCountWholePast4GiB)
{
    FakeDialUp d;
    d.bytes = {0xFFFFFFF0u, 5};
    d.addTraffic(0x20, 1);
    EXPECT_EQ(d.counters().received, 0x100000010u);
    EXPECT_EQ(d.counters().sent, 6u);
    d.statistics = false;
    EXPECT_EQ(d.counters().received, 0u);
}

TEST(FakeWindows, RequestsAreRecordedAndMaximiseFillsTheScreen)
{
    FakeWindows w;
    auto a = w.add("Welcome - Microsoft Internet Explorer", {10, 10, 200, 100}, 42);
    w.maximize(a);
    w.close(a);
    w.close(a);
    EXPECT_TRUE(w.isMaximized(a));
    EXPECT_EQ(w.rect(a).width(), 800);
    EXPECT_EQ(w.count(WindowAction::Close, a), 2u);
    EXPECT_TRUE(w.exists(a)); // a close is a request: the window goes when the test says so
    w.remove(a);
    EXPECT_FALSE(w.exists(a));
    EXPECT_FALSE(w.isMaximized(a));
    EXPECT_EQ(w.processId(a), 0);
}

TEST(FakePower, RecordsCalls)
{
    FakePower p;
    p.succeeds = false;
    EXPECT_FALSE(p.reboot());
    EXPECT_TRUE(p.calls == std::vector<std::string>{"Reboot"});
}
