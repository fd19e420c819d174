// The program stopped (quit or killed) during a call and started again: when the line it finds
// is the one the checkpoint names (the same dial-up process, running since before the call was
// detected), the call goes on as the same call and is logged once, whole; any other
// checkpoint is logged as recovered and a call on the line is a new one.
#include "CallFixture.h"
#include "untCost.h"
#include "untRegistry.h"
#include "untText.h"

namespace klom::test {
namespace {

class Restart : public CallTest {
protected:
    Restart()
    {
        // 0.06 a minute (0.001 a second) all day, a minimum of 0.05 and a connection charge of
        // 0.01; the line's handshake takes 30 s before the call is seen.
        CostingEntries[1] = {"Default", TimeOf(0, 0, 0), TimeOf(23, 59, 59), 127, 0.06, 0};
        FurtherDetailEntries[1] = {"isp1", std::string(OptionMinimumCharge), "0.05"};
        FurtherDetailEntries[2] = {"isp1", std::string(OptionConnectionCharge), "0.01"};
        FurtherDetailEntries[3] = {"isp1", std::string(OptionHandshakingAdjustment), "30"};
        ApplicationEntries[1] = {"/usr/bin/sleep", "", "600", 0, 1, 1}; // 10 s after the connection
        Settings.Sound_Event_WhenConnected = 2;                         // its wave
        Settings.Data_Log = 2;                                          // both directions
        env.clock.setNow(Friday(17, 58, 0));
        env.dialUp.speed = 33600;
        env.dialUp.bytes = {5000, 1000}; // the interface has counted the handshake
    }

    // A call that has run 30 s since it was detected when the program dies; the line stays up.
    void callUntilKilled()
    {
        start();
        handle = env.dialUp.connect("isp1").handle;
        cycles(1); // detected at 17:58:02, its start 30 s earlier
        for (int i = 0; i < 15; ++i) {
            env.dialUp.addTraffic(3000, 500);
            cycles(1);
        }
        firstStart = stored("Last_Call_Start");
        kill();
    }
    // The program dies: nothing of it is left but the files; the line stays up meanwhile.
    void kill()
    {
        monitor.reset();
        ResetRegistryCache();
        BytesReceivedAtConnect = BytesSentAtConnect = 0;
        ConnectoidName.clear();
    }
    // The program starts again, as the main window does.
    void restart()
    {
        start();
        monitor->RecoverLastCall();
    }
    int wavesOfConnection()
    {
        return static_cast<int>(
            std::count(env.sound.played.begin(), env.sound.played.end(), program + "whenconnected.wav"));
    }

    std::uint64_t handle = 0;
    std::string firstStart;
};

TEST_F(Restart, TheSameLineGoesOnAsTheSameCallAndIsLoggedOnce)
{
    Settings.Sound_Event_AtMinimumCharge = 2;
    Settings.Check_At_Startup = true; // the mail check after the applications delay
    callUntilKilled();
    ASSERT_EQ(view.mailChecks, 1);
    ASSERT_FALSE(view.menu[CallMenuItem::CheckForMail]) << "the mail check enables it when it ends";
    ASSERT_EQ(firstStart, "01/06/01 17:57:32");
    const std::string disconnectTime = stored("Auto_At_Disconnect");
    ASSERT_EQ(processes.starts.size(), 1u);
    env.clock.advance(10'000); // ten seconds without the program

    // Started again, and killed again before its first cycle: nothing changes.
    restart();
    EXPECT_TRUE(monitor->ResumePending());
    kill();
    env.clock.advance(1000);

    restart();
    EXPECT_TRUE(LoggedCalls(logFile()).empty()) << "the call is not logged as recovered";
    EXPECT_TRUE(monitor->ResumePending());
    const std::size_t shownBefore = view.texts.size();
    cycles(1);
    ASSERT_TRUE(monitor->Connected);
    EXPECT_FALSE(monitor->ResumePending());
    EXPECT_EQ(stored("Last_Call_Start"), firstStart);
    EXPECT_EQ(stored("Last_Data_Transfer"), "52500") << "the traffic since the call's start";
    EXPECT_EQ(stored("Auto_At_Disconnect"), disconnectTime) << "no new connection moves it";
    EXPECT_EQ(wavesOfConnection(), 1) << "the connection sound of the first run only";
    EXPECT_EQ(monitor->ConnectSpeed, 33600u);
    EXPECT_TRUE(view.displayShown);
    EXPECT_TRUE(view.menu[CallMenuItem::HangUp]);
    EXPECT_TRUE(view.menu[CallMenuItem::CheckForMail]);

    // The time read-out goes on from the call's start (30 + 32 + 11 + 2 s), not from 0.
    for (int i = 0; i < 4; ++i)
        cycles(1);
    std::string firstTime;
    for (std::size_t i = shownBefore; i < view.texts.size() && firstTime.empty(); ++i)
        if (view.texts[i].colour == unsigned(Settings.Color_LED_Time))
            firstTime = view.texts[i].caption;
    EXPECT_NE(firstTime.find("00h01m1"), std::string::npos) << firstTime;

    for (int i = 0; i < 10; ++i) {
        env.dialUp.addTraffic(1000, 100);
        cycles(1);
    }
    EXPECT_EQ(processes.starts.size(), 1u) << "the connection's applications ran in the first run";
    EXPECT_EQ(view.mailChecks, 1);
    EXPECT_EQ(std::count(env.sound.played.begin(), env.sound.played.end(), program + "atminimumcharge.wav"),
              1)
        << "the minimum charge was passed in the first run";
    env.dialUp.dropAll();
    cycles(1);

    const auto calls = LoggedCalls(logFile());
    ASSERT_EQ(calls.size(), 1u);
    const auto& c = calls[0];
    EXPECT_EQ(c.Mode, 0);
    EXPECT_EQ(c.Connectoid_Name, "isp1");
    EXPECT_EQ(c.Connect_Speed, 33600u);
    EXPECT_EQ(c.Data_Transferred, 15u * 3500 + 10 * 1100);
    EXPECT_NEAR(c.Start, Friday(17, 57, 32), 0.5 / 86400);
    // 30 s of handshake, 32 s of the first run, 11 s away, 30 s after: one call of 103 s,
    // charged once with the connection charge.
    EXPECT_NEAR((c.Finish - c.Start) * 86400, 103, 1.0);
    EXPECT_NEAR(c.Cost_Excluding_Discount, 0.103 + 0.01, 0.0015);
    EXPECT_EQ(stored("Last_Call_Start"), "absent");
}

// A line whose call ended while the program was away, or a line that is not the checkpoint's
// call: the checkpoint is logged at the start as recovered, and a call on the line is new.
TEST_F(Restart, AnotherLineOrNoneIsRecoveredAsBefore)
{
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        bool lineUp;
    } cases[] = {
        {"the line dropped", [this] { env.dialUp.dropAll(); }, false},
        {"the pid given to a pppd started later",
         [this] { env.dialUp.startedAtTick[handle] = env.clock.tickMs() - 5000; }, true},
        {"a checkpoint of an earlier version",
         [] {
             TRegIniFile reg(KLOMRegistryKey);
             reg.DeleteKey("", "Last_Connection");
         },
         true},
        {"the same pppd with a line dialled again (its counters start anew)",
         [this] {
             env.dialUp.bytes = {200, 100};
         },
         true},
        {"another entry's line", [this] { env.dialUp.active[0].entryName = "isp2"; }, true},
        {"the process's start unknown", [this] { env.dialUp.startedAtTick.clear(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(logFile());
        env.dialUp.dropAll();
        env.sound.played.clear();
        view = RecordingView();
        callUntilKilled();
        if (HasFailure())
            return;
        env.clock.advance(10'000);
        const int callsBefore = view.callsStarted;
        c.meanwhile();
        ResetRegistryCache();

        restart();
        EXPECT_FALSE(monitor->ResumePending());
        auto calls = LoggedCalls(logFile());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Mode, 4);
        EXPECT_EQ(calls[0].Start, StrToDateTime(firstStart));
        EXPECT_NEAR((calls[0].Finish - calls[0].Start) * 86400, 60, 1.0) << "up to the last checkpoint";
        EXPECT_EQ(stored("Last_Call_Start"), "absent");

        cycles(1);
        EXPECT_EQ(monitor->Connected, c.lineUp);
        EXPECT_EQ(view.callsStarted - callsBefore, c.lineUp ? 1 : 0);
        EXPECT_EQ(wavesOfConnection(), c.lineUp ? 2 : 1);
        EXPECT_EQ(LoggedCalls(logFile()).size(), 1u);
        if (c.lineUp)
            EXPECT_GT(StrToDateTime(stored("Last_Call_Start")), env.clock.now() - 31.0 / 86400)
                << "a new call from its detection";
        kill();
    }
}

// The line found at the start drops before the first cycle: the checkpoint is logged then.
TEST_F(Restart, ALineThatDropsBeforeTheFirstCycleIsRecoveredThen)
{
    callUntilKilled();
    env.clock.advance(10'000);
    restart();
    const int callsBefore = view.callsStarted;
    ASSERT_TRUE(monitor->ResumePending());
    env.dialUp.dropAll();
    cycles(1);
    EXPECT_FALSE(monitor->ResumePending());
    const auto calls = LoggedCalls(logFile());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Mode, 4);
    EXPECT_EQ(stored("Last_Call_Start"), "absent");
    EXPECT_EQ(view.callsStarted, callsBefore);
}

} // namespace
} // namespace klom::test
