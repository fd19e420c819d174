// The auto-disconnect conditions: their order and guards, the activity rule, the date-time
// and the speed test, and the countdowns they open.
#include "CallFixture.h"

#include <limits>

namespace klom::test {
namespace {

class AutoDisconnect : public CallTest {
protected:
    AutoDisconnect()
    {
        Settings.Auto_Idle_Disconnect = 0; // each case switches on what it tests
        CostingEntries[1] = {"Default", TimeOf(0, 0, 0), TimeOf(23, 59, 59), 127, 0.06, 0};
    }
    void connect()
    {
        env.dialUp.connect("isp1");
        cycles(1);
        ASSERT_TRUE(monitor->Connected);
    }
    // Seconds of the fake clock until the first countdown opens (at most limit seconds).
    int secondsUntilCountdown(int limit)
    {
        for (int s = 0; s < limit; ++s) {
            if (!reasons.empty())
                return s;
            env.clock.advance(1000);
        }
        return -1;
    }
};

TEST_F(AutoDisconnect, CallLengthCountsFromTheAdjustedStart)
{
    FurtherDetailEntries[1] = {"Default", "Handshaking Adjustment (seconds)", "60"};
    Settings.Auto_Disconnect = 30;
    {
        TRegIniFile reg(KLOMRegistryKey);
        reg.WriteInteger("", "Auto_Disconnect", 30);
    }
    start();
    connect();
    const int s = secondsUntilCountdown(40 * 60);
    EXPECT_NEAR(s, 29 * 60, 2);
    ASSERT_EQ(reasons, std::vector<std::string>{"Call has exceeded 30 minutes in length"});
    // Cancelled (the recorder opens no dialog): spent for this call, no second countdown.
    env.clock.advance(20 * 60 * 1000);
    EXPECT_EQ(reasons.size(), 1u);
    EXPECT_EQ(stored("Auto_Disconnect"), "30");
    env.dialUp.dropAll();
    cycles(1);
    EXPECT_EQ(Settings.Auto_Disconnect, 30);
    EXPECT_EQ(stored("Auto_Disconnect"), "30");
    // The next call has its own limit.
    reasons.clear();
    connect();
    EXPECT_NEAR(secondsUntilCountdown(40 * 60), 29 * 60, 2);
}

TEST_F(AutoDisconnect, CostLimitIsTheCostExcludingDiscountShownAsTheLimit)
{
    env.locale.set(fake::FakeLocale::germany());
    FurtherDetailEntries[1] = {"Default", "Discount (%)", "50"};
    Settings.Auto_Disconnect_Exceed_Cost = 0.05;
    Settings.Decimal_Places_Display = 0;
    Settings.Show_Cost_Including_Discount = true;
    start();
    connect();
    // 0.001 a second excluding the discount: above 0.05 after 50 seconds.
    const int s = secondsUntilCountdown(200);
    EXPECT_NEAR(s, 50, 3);
    EXPECT_EQ(reasons, std::vector<std::string>{"Call cost has reached 0,05 \xE2\x82\xAC"});
    env.clock.advance(100'000);
    EXPECT_EQ(reasons.size(), 1u); // once per call
}

TEST_F(AutoDisconnect, IdleRuleNeedsTransferInConsecutiveCycles)
{
    struct Case {
        int interval;
        std::vector<int> pattern; // cycles with (1) or without (0) transfer, repeated
        bool fires;               // within the idle limit and a little more
    } cases[] = {
        {2000, {1, 1, 1, 0, 0, 0}, false}, // three in a row count as activity
        {2000, {1, 1, 0}, true},           // two then a quiet cycle do not
        {3000, {1, 1, 0}, false},          // above 2500 ms two suffice
        {1000, {1, 1, 1, 0}, true},        // below 1500 ms four are needed
        {1000, {1, 1, 1, 1, 0}, false},    {2000, {0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        Settings.Interval_Call_Checker = c.interval;
        Settings.Auto_Idle_Disconnect = 1;
        reasons.clear();
        env.dialUp.dropAll();
        start();
        connect();
        const int limit = 70'000 / c.interval;
        for (int i = 0; i < limit && reasons.empty(); ++i) {
            if (c.pattern[static_cast<std::size_t>(i) % c.pattern.size()])
                env.dialUp.addTraffic(10, 10);
            cycles(1);
        }
        EXPECT_EQ(!reasons.empty(), c.fires);
        if (c.fires) {
            EXPECT_EQ(reasons[0], "The call has been idle for the past 1 minutes");
        }
    }
    EXPECT_EQ(GetActivityThreshold(2500), 3);
    EXPECT_EQ(GetActivityThreshold(2501), 2);
    EXPECT_EQ(GetActivityThreshold(1500), 3);
    EXPECT_EQ(GetActivityThreshold(1499), 4);
}

TEST_F(AutoDisconnect, IdleFiresOnlyOnceTheLineHasBeenIdleForMoreThanTheLimit)
{
    Settings.Auto_Idle_Disconnect = 1;
    start();
    connect();
    // Exactly one minute since the connection, the last activity: idle for the limit, not more.
    cycles(60'000 / Settings.Interval_Call_Checker);
    EXPECT_TRUE(reasons.empty());
    cycles(1);
    EXPECT_EQ(reasons, std::vector<std::string>{"The call has been idle for the past 1 minutes"});
}

TEST_F(AutoDisconnect, IdleFiresAgainAfterEachIdlePeriod)
{
    Settings.Auto_Idle_Disconnect = 2;
    start();
    connect();
    env.clock.advance(5 * 60 * 1000 + 1000);
    EXPECT_EQ(reasons.size(), 2u);
}

TEST_F(AutoDisconnect, DisconnectTimeInThePastMovesADayOn)
{
    Settings.Auto_At_Disconnect = Friday(9, 0, 0);
    start();
    connect();
    cycles(5);
    EXPECT_TRUE(reasons.empty());
    EXPECT_NEAR(Settings.Auto_At_Disconnect, Friday(12, 0, 2) + 1.0, 1.0 / 86400);
    SetDateTimeFormats();
    EXPECT_EQ(stored("Auto_At_Disconnect"), DateTimeToStr(Settings.Auto_At_Disconnect));

    // Set during the call to a moment a little ahead: fires once, then a day later again.
    Settings.Auto_At_Disconnect = Friday(12, 5, 0);
    const int s = secondsUntilCountdown(600);
    EXPECT_NEAR(s, 5 * 60 - 12, 3);
    EXPECT_EQ(reasons, std::vector<std::string>{"The time is now 01/06/01 12:05:00"});
    EXPECT_NEAR(Settings.Auto_At_Disconnect, Friday(12, 5, 0) + 1.0, 3.0 / 86400);
    cycles(30);
    EXPECT_EQ(reasons.size(), 1u);
}

TEST_F(AutoDisconnect, FreeMinutesNeedABandWithFreeMinutes)
{
    Settings.Auto_Disconnect_Free_Minutes = true;
    // Without free minutes in the band in force: never.
    start();
    connect();
    cycles(100);
    EXPECT_TRUE(reasons.empty());
    env.dialUp.dropAll();
    cycles(1);
    // Two free minutes: at their end.
    CostingEntries[1].FreeMinutes = 2;
    connect();
    EXPECT_NEAR(secondsUntilCountdown(300), 120, 3);
    EXPECT_EQ(reasons, std::vector<std::string>{"Free minutes have expired"});
    cycles(50);
    EXPECT_EQ(reasons.size(), 1u);
}

TEST_F(AutoDisconnect, OneShotConditionsOpenTheirOwnCountdowns)
{
    // The minimum period ends and the cost limit is passed in the same cycle.
    FurtherDetailEntries[1] = {"Default", "Minimum Charge", "0.03"};
    Settings.Auto_Disconnect_Minimum_Period = true;
    Settings.Auto_Disconnect_Exceed_Cost = 0.03;
    start();
    // The first countdown stays open: the one-shot conditions do not wait for it.
    monitor->OpenAutoDisconnectDialog = [this] {
        reasons.push_back(monitor->AutoDisconnectReason);
        monitor->AutoDisconnectDialogOpened();
    };
    connect();
    env.clock.advance(60'000);
    EXPECT_EQ(reasons, (std::vector<std::string>{"Call cost has reached \xC2\xA3"
                                                 "0.03",
                                                 "Minimum charge period has expired"}));
    EXPECT_TRUE(monitor->AutoDisconnectDialogOpen());
}

TEST_F(AutoDisconnect, GuardedConditionsWaitForAnOpenCountdown)
{
    Settings.Auto_Idle_Disconnect = 1;
    Settings.Auto_Disconnect = 1;
    start();
    monitor->OpenAutoDisconnectDialog = [this] {
        reasons.push_back(monitor->AutoDisconnectReason);
        monitor->AutoDisconnectDialogOpened();
    };
    connect();
    env.clock.advance(3 * 60 * 1000);
    // The length fires first; the idle time waits while the countdown stands.
    EXPECT_EQ(reasons, std::vector<std::string>{"Call has exceeded 1 minutes in length"});
    monitor->AutoDisconnectDialogClosed();
    cycles(1);
    EXPECT_EQ(reasons.back(), "The call has been idle for the past 1 minutes");
}

TEST_F(AutoDisconnect, ConnectSpeedAtConnection)
{
    struct Case {
        std::uint32_t speed;
        int minimum;
        std::vector<std::string> reasons;
    } cases[] = {
        {28800, 33600, {"Connect speed has been detected as 28800 (Minimum 33600)"}},
        {33600, 33600, {}},
        {0, 33600, {}}, // no figure
        {9600, 0, {}},  // test off
    };
    for (const auto& c : cases) {
        env.dialUp.dropAll();
        env.dialUp.speed = c.speed;
        Settings.Auto_Disconnect_Connect_Speed = c.minimum;
        reasons.clear();
        start();
        connect();
        cycles(5);
        EXPECT_EQ(reasons, c.reasons) << c.speed;
    }
}

// The ip-up hook reports the speed after the connection was detected: the first figure that
// arrives in the call is the call's, in the checkpoint and the call record, and the minimum
// speed is tested once, against it.
TEST_F(AutoDisconnect, ConnectSpeedThatArrivesDuringTheCall)
{
    struct Case {
        std::uint32_t late; // the figure that arrives after two cycles
        int minimum;
        std::vector<std::string> reasons;
    } cases[] = {
        {28800, 33600, {"Connect speed has been detected as 28800 (Minimum 33600)"}},
        {115200, 33600, {}},
        {9600, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.late);
        std::filesystem::remove(logFile());
        env.dialUp.dropAll();
        env.dialUp.speed = 0;
        Settings.Auto_Disconnect_Connect_Speed = c.minimum;
        reasons.clear();
        start();
        connect();
        cycles(2);
        EXPECT_EQ(stored("Last_Connect_Speed"), "0");
        EXPECT_TRUE(reasons.empty());

        env.dialUp.speed = c.late;
        cycles(1);
        EXPECT_EQ(monitor->ConnectSpeed, c.late);
        EXPECT_EQ(stored("Last_Connect_Speed"), std::to_string(c.late));
        // A later report does not change the call's figure, nor test it again.
        env.dialUp.speed = 1200;
        cycles(3);
        EXPECT_EQ(monitor->ConnectSpeed, c.late);
        EXPECT_EQ(reasons, c.reasons);

        env.dialUp.dropAll();
        cycles(1);
        auto calls = LoggedCalls(logFile());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Connect_Speed, c.late);
    }
}

// A hand-edited handshaking adjustment of any size, or not a number, gives a call start that
// stays in range: the figure is cut to ten days before its conversion to milliseconds.
TEST_F(AutoDisconnect, HugeHandshakingAdjustmentIsCutBeforeTheConversion)
{
    env.clock.setNow(Friday(12, 0, 0));
    struct Case {
        const char* value;
        double start; // of the first checkpoint
    } cases[] = {
        {"30", Friday(11, 59, 32)}, // the checker's first cycle is 2 s after the start
        {"1e20", Friday(12, 0, 2) - 10.0},
        {"-1e20", Friday(12, 0, 2) + 10.0},
        {"1e308", Friday(12, 0, 2) - 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        env.clock.setNow(Friday(12, 0, 0));
        FurtherDetailEntries[1] = {"Default", "Handshaking Adjustment (seconds)", c.value};
        env.dialUp.dropAll();
        start();
        connect();
        EXPECT_EQ(stored("Last_Call_Start"), DateTimeToStr(c.start));
        EXPECT_EQ(HandshakingAdjustmentMs(std::numeric_limits<double>::quiet_NaN()), 0);
        monitor.reset();
    }
}

} // namespace
} // namespace klom::test
