// The real program killed during a call and started again while the stand-in pppd still runs:
// the call goes on from its start and is logged once, whole, when the line drops.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "E2eFiles.h"
#include "KlomHarness.h"

namespace {

using namespace std::chrono_literals;
using klom::e2e::Child;
using klom::e2e::Harness;
using klom::e2e::readFile;
using klom::e2e::storedValue;
using klom::e2e::writeFile;

// "dd/mm/yy hh:mm:ss" as days since 30 December 1899; -1 when it does not read.
double CheckpointTime(const std::string& text)
{
    int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &d, &mo, &y, &h, &mi, &s) != 6)
        return -1;
    y += y < 50 ? 2000 : 1900;
    // Days from the civil date (proleptic Gregorian), then from 30 December 1899.
    const int a = (14 - mo) / 12, yy = y + 4800 - a, mm = mo + 12 * a - 3;
    const long jdn = d + (153 * mm + 2) / 5 + 365L * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
    return static_cast<double>(jdn - 2415019) + (h * 3600 + mi * 60 + s) / 86400.0;
}

TEST(RestartEndToEnd, KilledDuringACallAndStartedAgainLogsOneWholeCall)
{
    KLOM_IN_HARNESS(Harness::LineAndX11);
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    const std::string data = std::getenv("XDG_DATA_HOME");
    const std::string root = std::getenv("KLOM_SYSROOT");
    const std::string ini = config + "/Tessivane/KLOM.ini";
    const std::string log = data + "/Tessivane/KLOM/Logs/log.bin";
    // 0.10 a second and a connection charge of 1.00 for "isp1", whose handshake takes 20 s
    // before the call is seen.
    writeFile(ini, "Version=0.62 (BETA)\nAuto_Idle_Disconnect=0\nNumber_Of_Costings=1\n"
                   "Number_Of_Costing_Further_Details=2\n"
                   "[Costing1]\nConnectoid_Name=isp1\nStartTime=00:00:00\nFinishTime=23:59:59\nDays=127\n"
                   "FreeMinutes=0\nChargePerMin=6\n"
                   "[Costing_Further_Details1]\nConnectoid_Name=isp1\nOption=Connection Charge\nValue=1\n"
                   "[Costing_Further_Details2]\nConnectoid_Name=isp1\n"
                   "Option=Handshaking Adjustment (seconds)\nValue=20\n");
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const char* other = std::getenv("KLOM_E2E_PROGRAM"); // another build of the program
    const std::string program = other ? other : KLOM_PROGRAM;

    Child pppd;
    pppd.pid = klom::e2e::spawn({"pppd", "call", "isp1"});
    ASSERT_GT(pppd.pid, 0);
    writeFile(root + "/run/klom/ppp0.speed", "33600\n");
    Child klom;
    klom.pid = klom::e2e::spawn({program});
    ASSERT_GT(klom.pid, 0);
    ASSERT_TRUE(klom::e2e::waitUntil([&] { return !storedValue(ini, "Last_Call_Start").empty(); }, 20s))
        << readFile(ini);
    const auto detected = std::chrono::steady_clock::now();
    const std::string start = storedValue(ini, "Last_Call_Start");
    ASSERT_EQ(std::system("klom-push-traffic 30000 4000"), 0);
    ASSERT_TRUE(klom::e2e::waitUntil(
        [&] {
            const std::string d = storedValue(ini, "Last_Data_Transfer");
            return !d.empty() && std::stoll(d) >= 34000 && storedValue(ini, "Last_Connect_Speed") == "33600";
        },
        15s))
        << readFile(ini);

    // Killed in the middle of the call; the line stays up.
    ::kill(klom.pid, SIGKILL);
    klom::e2e::waitFor(klom.pid, 10s);
    const std::string finishAtKill = storedValue(ini, "Last_Call_Finish");

    klom.pid = klom::e2e::spawn({program});
    ASSERT_GT(klom.pid, 0);
    // The started program's first cycle takes the call over: the same start, and no record.
    ASSERT_TRUE(klom::e2e::waitUntil(
        [&] {
            const std::string f = storedValue(ini, "Last_Call_Finish");
            return !f.empty() && f != finishAtKill;
        },
        20s))
        << readFile(ini);
    EXPECT_EQ(storedValue(ini, "Last_Call_Start"), start);
    EXPECT_TRUE(readFile(log).empty()) << "the first part was logged as recovered";
    const std::string d = storedValue(ini, "Last_Data_Transfer");
    EXPECT_GE(std::stoll(d.empty() ? "0" : d), 34000) << "the traffic since the call's start";

    ASSERT_EQ(std::system("klom-push-traffic 20000 2000"), 0);
    ASSERT_TRUE(klom::e2e::waitUntil(
        [&] {
            const std::string t = storedValue(ini, "Last_Data_Transfer");
            return !t.empty() && std::stoll(t) >= 56000;
        },
        15s))
        << readFile(ini);

    // The line drops.
    ::kill(pppd.pid, SIGTERM);
    EXPECT_EQ(klom::e2e::waitFor(pppd.pid, 10s), 0);
    pppd.pid = -1;
    const double seen = std::chrono::duration<double>(std::chrono::steady_clock::now() - detected).count();
    ASSERT_TRUE(klom::e2e::waitUntil([&] { return readFile(log).size() >= 88; }, 15s));
    EXPECT_TRUE(klom::e2e::waitUntil([&] { return storedValue(ini, "Last_Call_Start").empty(); }, 5s));

    const std::string r = readFile(log);
    ASSERT_EQ(r.size(), 88u) << "one call record";
    const auto [recordStart, finish, including, excluding, mode, bytes, speed] =
        klom::e2e::callRecordFields(r);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(r.substr(44, 5), "\x04isp1");
    EXPECT_EQ(speed, 33600u);
    EXPECT_GE(bytes, 56000u);
    EXPECT_LT(bytes, 56000u + 20000u);
    EXPECT_NEAR(recordStart, CheckpointTime(start), 0.5 / 86400) << start;
    // From 20 s before the detection to the line's end, the time without the program
    // included.
    const double length = (finish - recordStart) * 86400.0;
    EXPECT_GE(length, 20.0 + seen - 3.0);
    EXPECT_LE(length, 20.0 + seen + 3.0);
    // Priced as one call: the connection charge once.
    EXPECT_NEAR(excluding, 1.0 + 0.1 * length, 0.11);
}

} // namespace
