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
    // The next case of a table starts from no log, no line, no sound and a fresh view.
    void freshCase()
    {
        std::filesystem::remove(logFile());
        env.dialUp.dropAll();
        env.sound.played.clear();
        view = RecordingView();
    }
    // The program starts again, as the main window does.
    void restart()
    {
        start();
        monitor->RecoverLastCall();
    }
    int timesPlayed(const std::string& wave)
    {
        return static_cast<int>(std::count(env.sound.played.begin(), env.sound.played.end(), program + wave));
    }
    int wavesOfConnection() { return timesPlayed("whenconnected.wav"); }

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
    EXPECT_EQ(timesPlayed("atminimumcharge.wav"), 1) << "the minimum charge was passed in the first run";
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
        {"the sent counter below the call's start, the received one above it",
         [this] {
             env.dialUp.bytes.received += 900'000;
             env.dialUp.bytes.sent = ReadCallCheckpoint()->Connection->BytesSentAtConnect - 1;
         },
         true},
        {"another entry's line", [this] { env.dialUp.active[0].entryName = "isp2"; }, true},
        {"the process's start unknown", [this] { env.dialUp.startedAtTick.clear(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshCase();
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
        if (c.lineUp) {
            EXPECT_GT(StrToDateTime(stored("Last_Call_Start")), env.clock.now() - 31.0 / 86400)
                << "a new call from its detection";
        }
        kill();
    }
}

// The start found the call's own line up, so the call goes on in this run whenever the line
// drops: on each side of the first cycle it is logged once as an ordinary call. Before that
// cycle has looked, the call ends where the start saw it (its time and its bytes), however
// long the checker's interval.
TEST_F(Restart, ALineThatDropsAroundTheFirstCycleEndsTheCallOnce)
{
    struct Case {
        const char* what;
        int checkerMs;
        std::int64_t dropAfterMs; // after the restart
        bool cycleLooksFirst;     // at the same tick as the first cycle: the cycle looks first
        bool takenOver;           // the first cycle saw the line and took the call over
    } cases[] = {
        {"a second after the restart", 2000, 1000, false, false},
        {"a millisecond before the first cycle", 2000, 1999, false, false},
        {"at the first cycle, before it looks", 2000, 2000, false, false},
        {"at the first cycle, after it looked", 2000, 2000, true, true},
        {"a millisecond after the first cycle", 2000, 2001, false, true},
        {"a second after the restart, with a cycle of 5 s", 5000, 1000, false, false},
        {"a second after the first cycle of 5 s", 5000, 6000, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshCase();
        Settings.Interval_Call_Checker = c.checkerMs;
        callUntilKilled();
        env.dialUp.addTraffic(7000, 700); // while the program is away
        env.clock.advance(8000);

        // The drop as a timer: made before the program's own, it goes first at the same
        // tick; made after them, the cycle looks first.
        std::unique_ptr<platform::ITimer> drop;
        const auto makeDrop = [&] {
            drop = env.clock.createTimer();
            drop->setInterval(static_cast<int>(c.dropAfterMs));
            drop->setOnTimer([&] {
                env.dialUp.addTraffic(1000, 100);
                env.dialUp.dropAll();
                drop->setEnabled(false);
            });
            drop->setEnabled(true);
        };
        if (!c.cycleLooksFirst)
            makeDrop();
        const double restartedAt = env.clock.now();
        restart();
        if (c.cycleLooksFirst)
            makeDrop();
        const int callsBefore = view.callsStarted;
        ASSERT_TRUE(monitor->ResumePending());
        env.clock.advance(c.dropAfterMs + 2 * c.checkerMs);

        EXPECT_FALSE(monitor->Connected);
        EXPECT_FALSE(monitor->ResumePending());
        EXPECT_EQ(view.callsStarted - callsBefore, c.takenOver ? 1 : 0);
        EXPECT_EQ(wavesOfConnection(), 1) << "no new call";
        EXPECT_EQ(view.caption(), " NO CALL");
        const auto calls = LoggedCalls(logFile());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Mode, 0);
        EXPECT_EQ(calls[0].Connectoid_Name, "isp1");
        EXPECT_EQ(calls[0].Connect_Speed, 33600u);
        EXPECT_EQ(calls[0].Start, StrToDateTime(firstStart));
        // The whole call up to the restart's sight of it, or up to the cycle that found the
        // line gone.
        const double seen = c.takenOver
                                ? restartedAt + ((c.dropAfterMs / c.checkerMs) + 1) * c.checkerMs / 86400000.0
                                : restartedAt;
        EXPECT_NEAR((calls[0].Finish - seen) * 86400, 0, 1.0);
        EXPECT_EQ(calls[0].Data_Transferred, 15u * 3500 + 7700 + (c.takenOver ? 1100u : 0u));
        EXPECT_EQ(stored("Last_Call_Start"), "absent");
        kill();
    }
}

// Killed again just after a restart, before its first cycle: what that start saw of the call
// stays for the next start, both when the line is still up then and when it has gone.
TEST_F(Restart, AKillJustAfterARestartKeepsWhatTheRestartSaw)
{
    callUntilKilled();
    env.dialUp.addTraffic(20'000, 2000);
    env.clock.advance(8000);
    const double firstRestart = env.clock.now();
    restart();
    env.clock.advance(27);
    kill();

    env.dialUp.addTraffic(10'000, 1000);
    env.clock.advance(5000);
    const double secondRestart = env.clock.now();
    restart();
    ASSERT_TRUE(monitor->ResumePending()) << "the line is still the call's";
    EXPECT_NEAR((StrToDateTime(stored("Last_Call_Finish")) - secondRestart) * 86400, 0, 1.0);
    env.clock.advance(62);
    kill();

    // The line drops while the program is away: the call is recovered up to the last start.
    env.dialUp.addTraffic(5000, 500);
    env.dialUp.dropAll();
    env.clock.advance(5000);
    restart();
    EXPECT_FALSE(monitor->ResumePending());
    const auto calls = LoggedCalls(logFile());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Mode, 4);
    EXPECT_EQ(calls[0].Start, StrToDateTime(firstStart));
    EXPECT_NEAR((calls[0].Finish - secondRestart) * 86400, 0, 1.0);
    EXPECT_GT(secondRestart, firstRestart);
    EXPECT_EQ(calls[0].Data_Transferred, 15u * 3500 + 22'000 + 11'000);
    EXPECT_EQ(stored("Last_Call_Start"), "absent");
}

// The first cycle looks again: a line that another dial-up process (another pid) has taken
// since the start looked is not the call's. The checkpoint is recovered and the line is a
// new call.
TEST_F(Restart, ALineReplacedBeforeTheFirstCycleIsANewCall)
{
    callUntilKilled();
    env.clock.advance(8000);
    restart();
    ASSERT_TRUE(monitor->ResumePending());
    const int callsBefore = view.callsStarted;
    env.clock.advance(1000);
    env.dialUp.dropAll();
    const auto other = env.dialUp.connect("isp1").handle; // the counters go on from where they were
    ASSERT_NE(other, handle);
    env.clock.advance(Settings.Interval_Call_Checker - 1000); // the first cycle

    ASSERT_TRUE(monitor->Connected);
    EXPECT_EQ(view.callsStarted, callsBefore + 1);
    EXPECT_EQ(wavesOfConnection(), 2);
    const auto calls = LoggedCalls(logFile());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Mode, 4);
    EXPECT_EQ(calls[0].Start, StrToDateTime(firstStart));
    EXPECT_GT(StrToDateTime(stored("Last_Call_Start")), env.clock.now() - 31.0 / 86400)
        << "a new call from its detection";
    EXPECT_EQ(stored("Last_Data_Transfer"), "0");
}

// The zone changed its offset (summer time began or ended) while the program was away during a
// call: the call goes on on the clock it was dialled by, so it keeps its start and is logged
// with its real length and cost, also when its line drops before the restart's first cycle. A
// line that dropped while the program was away is recovered with the checkpoint's own times.
TEST_F(Restart, AChangeOfSummerTimeWhileAwayKeepsTheCallsClock)
{
    enum Line { GoesOn, DropsBeforeTheFirstCycle, DroppedWhileAway };
    struct Case {
        const char* what;
        int offsetBefore, offsetAfter; // seconds east of UTC
        Line line;
    } cases[] = {
        {"summer time ends, the line goes on", 7200, 3600, GoesOn},
        {"summer time begins, the line goes on", 3600, 7200, GoesOn},
        {"summer time ends, the line drops before the first cycle", 7200, 3600, DropsBeforeTheFirstCycle},
        {"summer time begins, the line drops before the first cycle", 3600, 7200, DropsBeforeTheFirstCycle},
        {"summer time begins, the line dropped while away", 3600, 7200, DroppedWhileAway},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshCase();
        env.clock.setUtcOffset(c.offsetBefore);
        callUntilKilled();
        const std::string lastFinish = stored("Last_Call_Finish");
        // 70 minutes away; the zone changes its offset half-way.
        env.clock.advance(35 * 60'000);
        env.clock.setUtcOffset(c.offsetAfter);
        if (c.line == DroppedWhileAway)
            env.dialUp.dropAll();
        env.clock.advance(35 * 60'000);

        const double restartedUtc = env.clock.nowUtc();
        restart();
        const int callsBefore = view.callsStarted;
        double endUtc = restartedUtc;
        if (c.line == DroppedWhileAway) {
            EXPECT_FALSE(monitor->ResumePending());
        } else {
            ASSERT_TRUE(monitor->ResumePending()) << "the call's own line";
            if (c.line == DropsBeforeTheFirstCycle) {
                env.clock.advance(1000);
                env.dialUp.dropAll();
                cycles(2);
            } else {
                cycles(1);
                ASSERT_TRUE(monitor->Connected);
                EXPECT_EQ(view.callsStarted - callsBefore, 1) << "taken over, not dialled anew";
                cycles(15);
                env.dialUp.dropAll();
                cycles(1);
                endUtc = env.clock.nowUtc();
            }
            EXPECT_FALSE(monitor->Connected);
        }
        EXPECT_EQ(wavesOfConnection(), 1) << "no new call";

        const auto calls = LoggedCalls(logFile());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Start, StrToDateTime(firstStart)) << "the dialled start";
        if (c.line == DroppedWhileAway) {
            EXPECT_EQ(calls[0].Mode, 4);
            EXPECT_EQ(calls[0].Finish, StrToDateTime(lastFinish));
        } else {
            EXPECT_EQ(calls[0].Mode, 0);
            // The moment the call was last seen up, on the clock as it read at the start.
            const double length = (endUtc + c.offsetBefore / 86400.0 - calls[0].Start) * 86400;
            EXPECT_GT(length, 70 * 60);
            EXPECT_NEAR((calls[0].Finish - calls[0].Start) * 86400, length, 1.0);
            EXPECT_NEAR(calls[0].Cost_Excluding_Discount, length * 0.001 + 0.01, 0.0015);
        }
        EXPECT_EQ(stored("Last_Call_Start"), "absent");
        kill();
    }
    env.clock.setUtcOffset(0);
}

// The first run died inside the applications delay and before the minimum charge was passed,
// and the restart after both was killed before its first cycle: the next run still starts the
// connection's applications and plays the charge sound, once each, and a kill just after the
// applications started does not start them again.
TEST_F(Restart, TheApplicationsAndTheChargeSoundComeOnceAcrossKills)
{
    Settings.Check_At_Startup = true; // the mail check after the delay as well
    Settings.Sound_Event_AtMinimumCharge = 2;
    start();
    handle = env.dialUp.connect("isp1").handle;
    cycles(3); // detected, then 4 s of the 10 s delay; 34 s of the minimum's 40
    ASSERT_TRUE(processes.starts.empty());
    firstStart = stored("Last_Call_Start");
    kill();
    env.clock.advance(60'000);

    restart();
    ASSERT_TRUE(monitor->ResumePending());
    env.clock.advance(500);
    kill();
    env.clock.advance(5000);

    restart();
    ASSERT_TRUE(monitor->ResumePending());
    cycles(1);
    ASSERT_TRUE(monitor->Connected);
    EXPECT_TRUE(processes.starts.empty()) << "after the delay";
    // The delay from the first cycle: the applications start at a cycle's tick, after it.
    env.clock.advance((Settings.Applications_Delay + 1) * 1000);
    ASSERT_EQ(processes.starts.size(), 1u);
    EXPECT_EQ(processes.starts[0].filename, "/usr/bin/sleep");
    EXPECT_EQ(view.mailChecks, 1);
    kill();

    env.clock.advance(3000);
    restart();
    ASSERT_TRUE(monitor->ResumePending());
    cycles(20);
    ASSERT_TRUE(monitor->Connected);
    EXPECT_EQ(processes.starts.size(), 1u) << "started once for the call";
    EXPECT_EQ(view.mailChecks, 1);
    EXPECT_EQ(timesPlayed("atminimumcharge.wav"), 1)
        << "the minimum charge was passed while the program was away";
    env.dialUp.dropAll();
    cycles(1);
    const auto calls = LoggedCalls(logFile());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Mode, 0);
    EXPECT_EQ(calls[0].Start, StrToDateTime(firstStart));
}

} // namespace
} // namespace klom::test
