// The whole life of calls in one process, on the fake clock: connection, costing across a
// band change, the read-outs in turn, the checkpoint, the line dropping, the call record, the
// applications around the call and what happens after it.
#include "CallFixture.h"

namespace klom::test {
namespace {

class Lifecycle : public CallTest {
protected:
    Lifecycle()
    {
        // Weekdays: 0.06 a minute until 17:59:59, 0.03 from 18:00:00.
        CostingEntries[1] = {"Default", TimeOf(8, 0, 0), TimeOf(17, 59, 59), 62, 0.06, 0};
        CostingEntries[2] = {"Default", TimeOf(18, 0, 0), TimeOf(7, 59, 59), 62, 0.03, 0};
        ApplicationEntries[1] = {"/usr/bin/sleep", "", "600", 0, 1, 1}; // at connection, ended after
        ApplicationEntries[2] = {"/usr/bin/true", "", "", 0, 2, 0};     // at disconnection
        env.clock.setNow(Friday(17, 58, 0));
        env.dialUp.speed = 33600;
        env.dialUp.address = "127.0.0.2";
    }
};

TEST_F(Lifecycle, WholeCallFromConnectionToTheCallRecord)
{
    start();
    EXPECT_EQ(view.caption(), " NO CALL");
    EXPECT_TRUE(view.trayVisible);

    env.dialUp.connect("isp1");
    cycles(1); // detected at 17:58:02
    ASSERT_TRUE(monitor->Connected);
    EXPECT_TRUE(view.displayShown);
    EXPECT_EQ(view.caption(), "  CALL");
    EXPECT_EQ(view.hint(), "KLOM - [Connecting]");
    EXPECT_EQ(view.callsStarted, 1);
    EXPECT_TRUE(view.menu[CallMenuItem::HangUp]);
    EXPECT_TRUE(view.menu[CallMenuItem::IPAddress]);
    EXPECT_TRUE(view.menu[CallMenuItem::CheckForMail]);
    // The first checkpoint already carries the entry's name.
    EXPECT_EQ(stored("Last_Connectoid_Name"), "isp1");
    EXPECT_EQ(stored("Last_Data_Transfer"), "0");
    EXPECT_EQ(stored("Last_Call_Start"), "01/06/01 17:58:02");
    EXPECT_EQ(monitor->ConnectSpeed, 33600u);

    // Read-outs in turn: time, cost, data transferred (the defaults), then the rate.
    std::vector<unsigned> colours;
    std::string lastFinish;
    std::uint32_t traffic = 0;
    for (int second = 0; second < 360; ++second) {
        env.dialUp.addTraffic(3000, 500);
        traffic += 3500;
        const std::size_t before = view.texts.size();
        env.clock.advance(1000);
        for (std::size_t i = before; i < view.texts.size(); ++i)
            colours.push_back(view.texts[i].colour);
        if (second % 2 == 1) {
            // A checkpoint after every cycle.
            const std::string finish = stored("Last_Call_Finish");
            EXPECT_NE(finish, lastFinish);
            lastFinish = finish;
        }
    }
    ASSERT_GE(colours.size(), 8u);
    const std::vector<unsigned> order = {unsigned(Settings.Color_LED_Time),
                                         unsigned(Settings.Color_LED_Costs), unsigned(Settings.Color_LED_DTR),
                                         unsigned(Settings.Color_LED_Transferred)};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(colours[i], order[i % 4]) << "read-out " << i;
    EXPECT_EQ(view.hint(), "KLOM - [Connected - 127.0.0.2]");
    EXPECT_EQ(stored("Last_Data_Transfer"), std::to_string(traffic));

    // The application marked for the connection started once, after the delay of 10 s.
    ASSERT_EQ(processes.starts.size(), 1u);
    EXPECT_EQ(processes.starts[0].filename, "/usr/bin/sleep");
    EXPECT_EQ(processes.starts[0].tick - (10'000'000 + 2000), 10'000);

    // The line drops at 18:04:xx.
    env.dialUp.dropAll();
    cycles(1);
    EXPECT_FALSE(monitor->Connected);
    EXPECT_EQ(view.caption(), " NO CALL");
    EXPECT_EQ(view.hint(), "KLOM - [Not Connected]");
    EXPECT_EQ(view.lights.back(), LightNone);
    EXPECT_EQ(view.callsEnded, 1);
    EXPECT_FALSE(view.menu[CallMenuItem::HangUp]);
    EXPECT_EQ(stored("Last_Call_Start"), "absent"); // the checkpoint became the record

    const auto calls = LoggedCalls(logFile());
    ASSERT_EQ(calls.size(), 1u);
    const auto& c = calls[0];
    EXPECT_EQ(c.Mode, 0);
    EXPECT_EQ(c.Connectoid_Name, "isp1");
    EXPECT_EQ(c.Connect_Speed, 33600u);
    EXPECT_EQ(c.Data_Transferred, traffic);
    EXPECT_NEAR(c.Start, Friday(17, 58, 2), 0.5 / 86400);
    EXPECT_NEAR((c.Finish - c.Start) * 86400, 362, 1.0);
    // 118 s at 0.001 before 18:00, the rest at 0.0005.
    EXPECT_NEAR(c.Cost_Excluding_Discount, 0.118 + 244 * 0.0005, 0.003);
    EXPECT_DOUBLE_EQ(c.Cost_Including_Discount, c.Cost_Excluding_Discount);
    EXPECT_EQ(c.bytes.substr(65, 23), std::string(23, '\0')); // reserved, deleted, fill

    // The connection's application was ended through its record; the one for the
    // disconnection started.
    ASSERT_EQ(processes.terminated.size(), 1u);
    EXPECT_EQ(processes.terminated[0], 4000);
    ASSERT_EQ(processes.starts.size(), 2u);
    EXPECT_EQ(processes.starts[1].filename, "/usr/bin/true");
    EXPECT_TRUE(ApplicationProcesses[1].empty());

    // Idle: the LCD window goes at the next cycle unless it is shown always.
    Settings.Show_Digital_Display = 1;
    cycles(1);
    EXPECT_FALSE(view.displayShown);
    EXPECT_TRUE(power.calls.empty());
}

TEST_F(Lifecycle, CallShorterThanTheApplicationsDelayStartsNothing)
{
    Settings.Check_For_Updates = true;
    Settings.Check_At_Startup = true;
    start();
    env.dialUp.connect("isp1");
    cycles(1);
    EXPECT_FALSE(view.menu[CallMenuItem::CheckForMail]); // left to the start-up mail check
    cycles(3);
    env.dialUp.dropAll();
    cycles(1);
    env.clock.advance(30'000);
    ASSERT_EQ(processes.starts.size(), 1u);
    EXPECT_EQ(processes.starts[0].filename, "/usr/bin/true");
    EXPECT_TRUE(processes.terminated.empty());
    EXPECT_EQ(view.updateChecks, 0);
    EXPECT_EQ(view.mailChecks, 0);
}

TEST_F(Lifecycle, ApplicationsTimerRunsTheChecksOncePerCall)
{
    Settings.Check_For_Updates = true;
    Settings.Check_At_Startup = true;
    Settings.Applications_Delay = 0; // one second
    start();
    env.dialUp.connect("isp1");
    cycles(10);
    EXPECT_EQ(view.updateChecks, 1);
    EXPECT_EQ(view.mailChecks, 1);
    EXPECT_EQ(processes.starts.size(), 1u);
}

TEST_F(Lifecycle, OneCycleFlickerGivesTwoRecords)
{
    start();
    env.dialUp.connect("isp1");
    cycles(3);
    env.dialUp.dropAll();
    cycles(1);
    env.dialUp.connect("isp1");
    cycles(3);
    env.dialUp.dropAll();
    cycles(1);
    const auto calls = LoggedCalls(logFile());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_LT(calls[0].Finish, calls[1].Start);
}

TEST_F(Lifecycle, HandshakingAdjustmentMovesTheStartBack)
{
    FurtherDetailEntries[1] = {"isp1", "Handshaking Adjustment (seconds)", "30"};
    start();
    env.dialUp.connect("isp1");
    cycles(1);
    EXPECT_EQ(stored("Last_Call_Start"), "01/06/01 17:57:32");
}

TEST_F(Lifecycle, DialingIsNoCallAndHangUpEndsTheCall)
{
    start();
    env.dialUp.connect("isp1", "ppp0", platform::ConnectionState::Dialling);
    cycles(2);
    EXPECT_FALSE(monitor->Connected);
    env.dialUp.active[0].state = platform::ConnectionState::Connected;
    cycles(1);
    ASSERT_TRUE(monitor->Connected);
    monitor->HangUpAll(false);
    EXPECT_EQ(env.dialUp.hangUps.size(), 1u);
    cycles(1);
    EXPECT_FALSE(monitor->Connected);
    EXPECT_EQ(LoggedCalls(logFile()).size(), 1u);
}

TEST_F(Lifecycle, AlternativeDetectorFindsTheConnectedWindow)
{
    Settings.Alternative_Detector = true;
    start();
    const auto w = env.windows.add("connected to isp1"); // case as written only
    cycles(1);
    EXPECT_FALSE(monitor->Connected);
    env.windows.setTitle(w, "Connected to isp1");
    cycles(1);
    ASSERT_TRUE(monitor->Connected);
    EXPECT_EQ(ConnectoidName, "Unknown");
    env.windows.remove(w);
    cycles(1);
    const auto calls = LoggedCalls(logFile());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Connectoid_Name, "Unknown");
}

TEST_F(Lifecycle, DisableAutoWindowsItemFollowsTheSetting)
{
    for (bool disabled : {false, true}) {
        Settings.Disable_AutoWindows = disabled;
        view.menu.clear();
        view.disableAutoWindowsChecked = !disabled;
        start();
        env.dialUp.connect("isp1");
        cycles(2);
        EXPECT_EQ(view.menu[CallMenuItem::DisableAutoWindows], !disabled);
        env.dialUp.dropAll();
        cycles(1);
        EXPECT_FALSE(view.menu[CallMenuItem::DisableAutoWindows]);
        EXPECT_EQ(view.disableAutoWindowsChecked, disabled); // the next call starts from the setting
    }
}

TEST_F(Lifecycle, HiddenTrayIconShowsDuringACallOnly)
{
    Settings.Hide_Tray_Icon = true;
    start();
    EXPECT_FALSE(view.trayVisible);
    env.dialUp.connect("isp1");
    cycles(1);
    EXPECT_TRUE(view.trayVisible);
    monitor->ApplySettings(); // the options window closed during the call
    EXPECT_TRUE(view.trayVisible);
    env.dialUp.dropAll();
    cycles(1);
    EXPECT_FALSE(view.trayVisible);
}

TEST_F(Lifecycle, OperationAfterDisconnectingIsStoredAsNothingBeforeItActs)
{
    Settings.Operation_After_Disconnecting = 1;
    {
        TRegIniFile reg(KLOMRegistryKey);
        reg.WriteInteger("", "Operation_After_Disconnecting", 1);
    }
    start();
    env.dialUp.connect("isp1");
    cycles(2);
    env.dialUp.dropAll();
    cycles(1);
    ASSERT_EQ(power.calls, std::vector<std::string>{"PowerOff"});
    EXPECT_EQ(power.storedOperation, std::vector<std::string>{"0"});
    EXPECT_EQ(Settings.Operation_After_Disconnecting, 0);
    // The next call does nothing after it.
    env.dialUp.connect("isp1");
    cycles(2);
    env.dialUp.dropAll();
    cycles(1);
    EXPECT_EQ(power.calls.size(), 1u);
}

TEST_F(Lifecycle, OperationAfterAutoDisconnectingStaysAndActsEveryTime)
{
    Settings.Operation_After_Auto_Disconnecting = 2;
    Settings.Operation_After_Disconnecting = 1;
    start();
    for (int call = 0; call < 2; ++call) {
        env.dialUp.connect("isp1");
        cycles(2);
        monitor->HangUpAll(true);
        cycles(1);
    }
    EXPECT_EQ(power.calls, (std::vector<std::string>{"Reboot", "Reboot"}));
    EXPECT_EQ(Settings.Operation_After_Disconnecting, 1);
    const auto calls = LoggedCalls(logFile());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Mode, 5);
}

TEST_F(Lifecycle, RefusedAutomaticHangUpIsNoAutomaticDisconnection)
{
    start();
    env.dialUp.connect("isp1");
    cycles(2);
    env.dialUp.hangUpSucceeds = false;
    monitor->HangUpAll(true);
    EXPECT_FALSE(monitor->AutoDisconnected);
    env.dialUp.dropAll(); // the line goes by itself later
    cycles(1);
    EXPECT_EQ(LoggedCalls(logFile()).at(0).Mode, 0);
}

// pppd also carries PPPoE and mobile lines: a call moves more than 4 GiB and lasts for days.
// The read-out, the rate, the checkpoint and the record all see the whole count.
TEST_F(Lifecycle, ACallPast4GiBIsShownCheckpointedAndLoggedWhole)
{
    Settings.Data_Log = 0; // received
    Settings.Data_DTR = 0;
    Settings.Show_Time = false;
    Settings.Show_Cost = false;
    Settings.Show_Data_Transferred = true;
    Settings.Decimal_Places_Data_Transferred = 2;
    env.dialUp.bytes = {1000, 0}; // the interface's count before the call
    start();
    env.dialUp.connect("isp1");
    cycles(1);
    ASSERT_TRUE(monitor->Connected);
    // 5 GiB arrive before the first rate sample, which falls 5 s after the connection.
    env.dialUp.bytes.received = 5368710120u;
    const std::size_t shownBefore = view.texts.size();
    env.clock.advance(Settings.Interval_DTR);
    EXPECT_DOUBLE_EQ(monitor->CurrentRate, 5368709120.0 / 1024 / (Settings.Interval_DTR / 1000.0));
    std::vector<std::string> data; // the data read-outs shown since (places 2: one decimal)
    for (std::size_t i = shownBefore; i < view.texts.size(); ++i)
        if (view.texts[i].colour == unsigned(Settings.Color_LED_Transferred))
            data.push_back(view.texts[i].caption);
    EXPECT_EQ(data, (std::vector<std::string>{"  5.0GB"}));
    EXPECT_EQ(stored("Last_Data_Transfer"), "5368709120");

    env.dialUp.dropAll();
    cycles(1);
    const auto calls = LoggedCalls(logFile());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Data_Transferred, 5368709120u);
    // The low 32 bits where they always were, the high ones in the first reserved bytes.
    EXPECT_EQ(calls[0].bytes.substr(36, 4), std::string("\0\0\0\x40", 4));
    EXPECT_EQ(calls[0].bytes.substr(65, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(calls[0].bytes.substr(69, 19), std::string(19, '\0'));
}

// The five-day bound is for a checkpoint that a dead run left: a call this run watched is
// logged whatever its length, and a checkpoint of as long a call found at the next start is
// still reported as lost.
TEST_F(Lifecycle, ACallWatchedForSixDaysIsLoggedAndALeftCheckpointOfSixDaysIsReported)
{
    // An hour between checker cycles keeps six days of call to a few hundred events.
    Settings.Interval_Call_Checker = 3600 * 1000;
    Settings.Interval_Calculate_Cost = 3600 * 1000;
    Settings.Interval_Display_Changer = 3600 * 1000;
    Settings.Interval_DTR = 3600 * 1000;
    Settings.Interval_Transmit_Receive = 3600 * 1000;
    Settings.Auto_Idle_Disconnect = 0;
    start();
    env.dialUp.connect("isp1");
    cycles(1);
    const double callStart = env.clock.now();
    cycles(6 * 24);
    env.dialUp.dropAll();
    cycles(1); // no message: the fake dialogs would fail on one
    auto calls = LoggedCalls(logFile());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Mode, 0);
    EXPECT_NEAR(calls[0].Start, callStart, 1.0 / 86400);
    EXPECT_NEAR(calls[0].Finish, env.clock.now(), 1.0 / 86400); // the hour after six days
    EXPECT_GT(calls[0].Finish - calls[0].Start, 6.0);
    EXPECT_GT(calls[0].Cost_Excluding_Discount, 0.0);
    EXPECT_EQ(stored("Last_Call_Start"), "absent");

    // The same call again, cut off: the run dies six days in, and the next start finds its
    // checkpoint with no line up.
    env.dialUp.connect("isp1");
    cycles(1);
    cycles(6 * 24);
    const std::string startText = stored("Last_Call_Start");
    const std::string finishText = stored("Last_Call_Finish");
    monitor.reset();
    env.dialUp.dropAll();
    env.dialogs.expectMessage(platform::MessageKind::Error,
                              "Due to a problem the last session has not been saved to the log.\n\r\n\r"
                              "KLOM has attempted to recover these costs but it has been unsuccessful "
                              "since the time interval between the two values is too large.\n\r\n\r"
                              "Details of log entry lost :-\n\r\n\r" +
                                  startText + " -> " + finishText);
    start();
    monitor->RecoverLastCall();
    cycles(1);
    EXPECT_EQ(env.dialogs.pending(), 0u);
    EXPECT_EQ(LoggedCalls(logFile()).size(), 1u);
    EXPECT_EQ(stored("Last_Call_Start"), "absent");
}

} // namespace
} // namespace klom::test

namespace klom::test {

// The running call is priced from one start: the engine can then continue its previous
// computation instead of pricing a long call from the beginning at every cycle. A jump of the
// wall clock takes the start anew, so the call's length stays what the tick counted.
TEST_F(Lifecycle, CallStartStaysPutUntilTheWallClockJumps)
{
    start();
    env.dialUp.connect("isp1");
    cycles(1);
    const double first = monitor->GetCallStartTime();
    std::vector<double> later;
    for (int ms : {250, 333, 417, 999, 1501}) {
        env.clock.advance(ms);
        later.push_back(monitor->GetCallStartTime());
    }
    for (double s : later)
        EXPECT_EQ(s, first);

    const double before = env.clock.now();
    env.clock.setNow(before + 1.0 / 24.0); // the clock is put an hour forward
    const double jumped = monitor->GetCallStartTime();
    EXPECT_NEAR(jumped - first, 1.0 / 24.0, 1.5 / 86400.0);
    EXPECT_NEAR(env.clock.now() - jumped, before - first, 1.5 / 86400.0);
}

} // namespace klom::test

namespace klom::test {
namespace {

// Time that the wall clock does not show: the machine asleep during a call, a change of the
// zone's offset (summer time) and a step of the clock itself.
class WallClock : public CallTest {
protected:
    WallClock()
    {
        // Every day: 0.06 a minute until 01:59:59, 0.01 at night from 02:00:00 to 06:59:59,
        // 0.06 again from 07:00:00.
        CostingEntries[1] = {"Default", TimeOf(7, 0, 0), TimeOf(1, 59, 59), 127, 0.06, 0};
        CostingEntries[2] = {"Default", TimeOf(2, 0, 0), TimeOf(6, 59, 59), 127, 0.01, 0};
        Settings.Enable_TransmitReceive = false;
        Settings.Show_DTR = false;
        Settings.Interval_Call_Checker = 5000;
        Settings.Interval_Calculate_Cost = 5000;
    }
    // A call on "isp1" that the checker finds at the local time at.
    void dial(double at)
    {
        std::filesystem::remove(logFile());
        env.dialUp.dropAll();
        view = RecordingView();
        env.clock.setNow(at - Settings.Interval_Call_Checker / 86400000.0);
        start();
        env.dialUp.connect("isp1");
        cycles(1);
        ASSERT_TRUE(monitor->Connected);
    }
    // The line drops and the next cycle finds it gone.
    void hangUp()
    {
        env.dialUp.dropAll();
        cycles(1);
    }
    // The read-outs in the colour shown since the view's text number from.
    std::vector<std::string> shown(int colour, std::size_t from) const
    {
        std::vector<std::string> texts;
        for (std::size_t i = from; i < view.texts.size(); ++i)
            if (view.texts[i].colour == unsigned(colour))
                texts.push_back(view.texts[i].caption.substr(view.texts[i].caption.find_first_not_of(' ')));
        return texts;
    }
    static constexpr std::int64_t kMinute = 60'000;
    static constexpr double kSecond = 1.0 / 86400;
};

// The machine sleeps an hour ten minutes into a call at noon. A line still up after the
// resume has been up the whole time; a line gone at the suspend ended at the last cycle that
// saw it, not in the hour asleep.
TEST_F(WallClock, TimeAsleepCountsWhileTheLineStaysUp)
{
    for (bool lineStaysUp : {true, false}) {
        SCOPED_TRACE(lineStaysUp ? "the line stays up" : "the line drops at the suspend");
        ASSERT_NO_FATAL_FAILURE(dial(Friday(12, 0, 0)));
        env.clock.advance(10 * kMinute);
        if (!lineStaysUp)
            env.dialUp.dropAll();
        env.clock.suspend(60 * kMinute);
        const std::size_t before = view.texts.size();
        cycles(1);
        if (lineStaysUp) {
            ASSERT_TRUE(monitor->Connected);
            const auto times = shown(Settings.Color_LED_Time, before);
            ASSERT_FALSE(times.empty());
            EXPECT_EQ(times[0].substr(0, 6), "01h10m") << times[0];
            env.clock.advance(10 * kMinute - 5000);
            hangUp();
        }
        const auto calls = LoggedCalls(logFile());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Mode, 0);
        EXPECT_NEAR((calls[0].Start - Friday(12, 0, 0)) / kSecond, 0, 1.0);
        const double finish = lineStaysUp ? Friday(13, 20, 5) : Friday(12, 10, 0);
        EXPECT_NEAR((calls[0].Finish - finish) / kSecond, 0, 1.0);
        EXPECT_NEAR(calls[0].Cost_Excluding_Discount, lineStaysUp ? 4.805 : 0.60, 0.005);
    }
}

// A change of the zone's offset is no change of the time: the call keeps the start it was
// dialled at and its real length, and the part after the change is priced by the clock as
// it read before it, so the cost on the LCD goes on from where it stood. A step of the clock
// moves the start with it and keeps the length.
TEST_F(WallClock, ChangesOfSummerTimeAndStepsOfTheClock)
{
    struct Case {
        const char* what;
        int offsetBefore;   // seconds east of UTC
        double dialled;     // local, at the detection
        int changeAfterMin; // real minutes after the detection
        std::function<void()> change;
        double start, finish; // as logged, local
        double costAtChange, cost;
    } cases[] = {
        // 02:30 CEST; at 03:00 CEST the clock reads 02:00 CET; an hour later 02:30 CET. An hour
        // of night at 0.01.
        {"summer time ends", 7200, Friday(2, 30, 0), 30, [this] { env.clock.setUtcOffset(3600); },
         Friday(2, 30, 0), Friday(3, 30, 5), 0.30, 0.60},
        // 01:40 CET; at 02:00 CET the clock reads 03:00 CEST. 20 minutes at 0.06, then 40 of
        // night at 0.01.
        {"summer time begins", 3600, Friday(1, 40, 0), 20, [this] { env.clock.setUtcOffset(7200); },
         Friday(1, 40, 0), Friday(2, 40, 5), 1.20, 1.60},
        {"the clock put an hour forward", 7200, Friday(2, 30, 0), 30,
         [this] { env.clock.setNow(env.clock.now() + 1.0 / 24); }, Friday(3, 30, 0), Friday(4, 30, 5), 0.30,
         0.60},
        {"the clock put ten minutes back", 7200, Friday(2, 30, 0), 30,
         [this] { env.clock.setNow(env.clock.now() - 10.0 / 1440); }, Friday(2, 20, 0), Friday(3, 20, 5),
         0.30, 0.60},
    };
    const auto money = [](double v) { return FormatCurrencyValue(Settings.Decimal_Places_Display, v); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env.clock.setUtcOffset(c.offsetBefore);
        ASSERT_NO_FATAL_FAILURE(dial(c.dialled));
        env.clock.advance(c.changeAfterMin * kMinute);
        EXPECT_NEAR(monitor->CallCost.Cost_Excluding_Discount, c.costAtChange, 0.003);
        c.change();
        const std::size_t before = view.texts.size();
        env.clock.advance(15'000);
        const auto costs = shown(Settings.Color_LED_Costs, before);
        ASSERT_FALSE(costs.empty());
        for (const auto& text : costs)
            EXPECT_EQ(text, money(c.costAtChange)) << "the cost within seconds of the change";

        env.clock.advance((60 - c.changeAfterMin) * kMinute - 15'000);
        hangUp();
        const auto calls = LoggedCalls(logFile());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_NEAR((calls[0].Start - c.start) / kSecond, 0, 1.0);
        EXPECT_NEAR((calls[0].Finish - c.finish) / kSecond, 0, 1.0);
        EXPECT_NEAR(calls[0].Cost_Excluding_Discount, c.cost, 0.005);
        env.clock.setUtcOffset(0);
    }
}

} // namespace
} // namespace klom::test
