// The automatic disconnection of the real program: each condition set in "KLOM.ini" opens the
// countdown, which hangs up the stand-in line by itself after its 10 seconds, and the call
// record lands in "Logs/log.bin" with the mode "Discon".
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "E2eFiles.h"
#include "KlomHarness.h"

namespace {

using namespace std::chrono_literals;
using klom::e2e::Child;
using klom::e2e::Harness;
using klom::e2e::readFile;
using klom::e2e::storedValue;
using klom::e2e::writeFile;

// A charge band of 1.00 a second, all day on every day, for the entry "isp1".
std::string chargeBand(int freeMinutes)
{
    return "[Costing1]\nConnectoid_Name=isp1\nStartTime=00:00:00\nFinishTime=23:59:59\nDays=127\n"
           "FreeMinutes=" +
           std::to_string(freeMinutes) + "\nChargePerMin=60\n";
}

// Further details for "isp1", in table order: each "Option=Value".
std::string furtherDetails(const std::vector<std::pair<std::string, std::string>>& details)
{
    std::string text;
    for (std::size_t i = 0; i < details.size(); ++i)
        text += "[Costing_Further_Details" + std::to_string(i + 1) +
                "]\nConnectoid_Name=isp1\nOption=" + details[i].first + "\nValue=" + details[i].second + "\n";
    return text;
}

// The call starts this many seconds before its detection, so that a condition of whole
// minutes is met within seconds of real time.
constexpr const char* kHandshaking = "55";

// Runs one call under the settings: root values, then sections, and the line's speed report.
// The condition must end the call through the countdown, not at once, and the call record
// must carry the mode "Discon". Returns the seconds from detection to the hang-up.
double expectAutoDisconnect(const std::string& rootValues, const std::string& sections,
                            const std::string& speed, std::chrono::seconds conditionWithin)
{
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    const std::string data = std::getenv("XDG_DATA_HOME");
    const std::string root = std::getenv("KLOM_SYSROOT");
    const std::string ini = config + "/Tessivane/KLOM.ini";
    const std::string log = data + "/Tessivane/KLOM/Logs/log.bin";
    // A program that has run before (no reset question), with no idle limit unless the case
    // sets one.
    writeFile(ini,
              "Version=0.62 (BETA)\n" + rootValues +
                  (rootValues.find("Auto_Idle_Disconnect=") == std::string::npos ? "Auto_Idle_Disconnect=0\n"
                                                                                 : "") +
                  sections);

    Child pppd;
    pppd.pid = klom::e2e::spawn({"pppd", "call", "isp1"});
    EXPECT_GT(pppd.pid, 0);
    // The line's ip-up hook reports the speed once this pppd runs.
    writeFile(root + "/run/klom/ppp0.speed", speed + "\n");
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    Child klom;
    const char* other = std::getenv("KLOM_E2E_PROGRAM"); // another build of the program
    klom.pid = klom::e2e::spawn({other ? other : KLOM_PROGRAM});
    EXPECT_GT(klom.pid, 0);
    if (pppd.pid <= 0 || klom.pid <= 0)
        return -1;

    if (!klom::e2e::waitUntil([&] { return !storedValue(ini, "Last_Call_Start").empty(); }, 20s)) {
        ADD_FAILURE() << "no call detected\n" << readFile(ini);
        return -1;
    }
    const auto detected = std::chrono::steady_clock::now();
    // The countdown of 10 seconds follows the condition, and the checker sees the line go; the
    // rest is room for a loaded machine (a sanitizer build beside a full suite lags by tens of
    // seconds), which only a program that never hangs up uses up.
    const int status = klom::e2e::waitFor(pppd.pid, conditionWithin + 45s);
    pppd.pid = -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - detected).count();
    EXPECT_EQ(status, 0) << "the stand-in pppd was not hung up (SIGTERM) in time\n" << readFile(ini);
    EXPECT_GE(seconds, 9.0) << "hung up without the countdown";

    EXPECT_TRUE(klom::e2e::waitUntil([&] { return readFile(log).size() >= 88; }, 15s));
    EXPECT_TRUE(klom::e2e::waitUntil([&] { return storedValue(ini, "Last_Call_Start").empty(); }, 5s));
    const std::string r = readFile(log);
    EXPECT_EQ(r.size(), 88u) << "one call record";
    if (r.size() >= 88) {
        EXPECT_EQ(klom::e2e::callRecordFields(r).mode, 5) << "the record's mode is \"Discon\"";
        EXPECT_EQ(r.substr(44, 5), "\x04isp1");
    }
    return seconds;
}

TEST(AutoDisconnectEndToEnd, CallLength)
{
    KLOM_IN_HARNESS(Harness::LineAndX11);
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    expectAutoDisconnect("Auto_Disconnect=1\nNumber_Of_Costing_Further_Details=1\n",
                         furtherDetails({{"Handshaking Adjustment (seconds)", kHandshaking}}), "33600", 15s);
    // The limit spent during the call is back for the next one.
    EXPECT_EQ(storedValue(config + "/Tessivane/KLOM.ini", "Auto_Disconnect"), "1");
}

TEST(AutoDisconnectEndToEnd, CostLimit)
{
    KLOM_IN_HARNESS(Harness::LineAndX11);
    expectAutoDisconnect("Auto_Disconnect_Exceed_Cost=3\nNumber_Of_Costings=1\n", chargeBand(0), "33600",
                         15s);
}

TEST(AutoDisconnectEndToEnd, MinimumChargePeriod)
{
    KLOM_IN_HARNESS(Harness::LineAndX11);
    expectAutoDisconnect("Auto_Disconnect_Minimum_Period=1\nNumber_Of_Costings=1\n"
                         "Number_Of_Costing_Further_Details=1\n",
                         chargeBand(0) + furtherDetails({{"Minimum Charge", "3"}}), "33600", 15s);
}

TEST(AutoDisconnectEndToEnd, FreeMinutes)
{
    KLOM_IN_HARNESS(Harness::LineAndX11);
    expectAutoDisconnect("Auto_Disconnect_Free_Minutes=1\nNumber_Of_Costings=1\n"
                         "Number_Of_Costing_Further_Details=1\n",
                         chargeBand(1) + furtherDetails({{"Handshaking Adjustment (seconds)", kHandshaking}}),
                         "33600", 15s);
}

TEST(AutoDisconnectEndToEnd, ConnectSpeed)
{
    KLOM_IN_HARNESS(Harness::LineAndX11);
    expectAutoDisconnect("Auto_Disconnect_Connect_Speed=28800\n", "", "9600", 5s);
}

// The idle time counts from the detection, so this case takes a whole minute of real time.
TEST(AutoDisconnectEndToEnd, IdleTime)
{
    KLOM_IN_HARNESS(Harness::LineAndX11);
    const double seconds = expectAutoDisconnect("Auto_Idle_Disconnect=1\n", "", "33600", 70s);
    EXPECT_GE(seconds, 60.0 + 9.0);
}

} // namespace
