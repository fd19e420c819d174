// One call of the real program: the stand-in pppd brings the line up, traffic through ppp0
// raises the counters, ending the stand-in is the line dropping, and the call record lands in
// "Logs/log.bin".
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "E2eFiles.h"
#include "KlomHarness.h"

namespace {

using namespace std::chrono_literals;
using klom::e2e::Harness;
using klom::e2e::output;
using klom::e2e::readFile;
using klom::e2e::storedValue;
using klom::e2e::writeFile;

// The "xwininfo" report of the LCD window (the program's top-level window named "KLOM" of
// class "klom"); empty when there is none.
std::string lcdWindowInfo()
{
    const std::string tree = output("xwininfo -root -tree");
    const auto at = tree.find("\"KLOM\": (\"klom\"");
    if (at == std::string::npos)
        return {};
    const auto line = tree.rfind('\n', at) + 1;
    const auto id = tree.substr(line, at - line);
    const auto first = id.find("0x");
    if (first == std::string::npos)
        return {};
    return output("xwininfo -id " + id.substr(first, id.find(' ', first) - first));
}

struct Program {
    pid_t pid = -1;
    ~Program()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            klom::e2e::waitFor(pid, 10s);
        }
    }
};

TEST(CallEndToEnd, LineUpTrafficDropAndTheCallRecord)
{
    KLOM_IN_HARNESS(Harness::LineAndX11);
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    const std::string data = std::getenv("XDG_DATA_HOME");
    const std::string root = std::getenv("KLOM_SYSROOT");
    const std::string ini = config + "/Tessivane/KLOM.ini";
    const std::string log = data + "/Tessivane/KLOM/Logs/log.bin";
    // A program that has run before: no reset question.
    writeFile(ini, "Version=0.62 (BETA)\n");

    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    Program klom;
    const char* other = std::getenv("KLOM_E2E_PROGRAM"); // another build of the program
    klom.pid = klom::e2e::spawn({other ? other : KLOM_PROGRAM});
    ASSERT_GT(klom.pid, 0);
    // The LCD window ("Always" by default) appears on the display.
    ASSERT_TRUE(klom::e2e::waitUntil([] { return !lcdWindowInfo().empty(); }, 20s));

    const pid_t pppd = klom::e2e::spawn({"pppd", "call", "isp1"});
    ASSERT_GT(pppd, 0);
    // The speed report the line's ip-up hook writes, once this pppd runs (a report older than
    // the pppd is an earlier call's).
    writeFile(root + "/run/klom/ppp0.speed", "33600\n");
    ASSERT_TRUE(klom::e2e::waitUntil([&] { return !storedValue(ini, "Last_Call_Start").empty(); }, 15s))
        << readFile(ini);
    EXPECT_EQ(storedValue(ini, "Last_Connectoid_Name"), "isp1");
    // Medium characters, 9 of them and the light: 16 x 9 + 16 + 6 by 22 + 6 pixels.
    const std::string lcd = lcdWindowInfo();
    EXPECT_NE(lcd.find("Map State: IsViewable"), std::string::npos) << lcd;
    EXPECT_NE(lcd.find("Width: 166\n"), std::string::npos) << lcd;
    EXPECT_NE(lcd.find("Height: 28\n"), std::string::npos) << lcd;

    // Traffic through the line raises the counters the checkpoint carries.
    ASSERT_EQ(std::system("klom-push-traffic 30000 4000"), 0);
    ASSERT_TRUE(klom::e2e::waitUntil(
        [&] {
            const std::string d = storedValue(ini, "Last_Data_Transfer");
            return !d.empty() && std::stoll(d) >= 34000;
        },
        15s))
        << readFile(ini);
    EXPECT_EQ(storedValue(ini, "Last_Connect_Speed"), "33600");
    if (const char* shot = std::getenv("KLOM_E2E_SCREENSHOT")) // for a look by a person
        std::system(("import -window root " + std::string(shot)).c_str());

    // Ending the stand-in is the line dropping.
    ::kill(pppd, SIGTERM);
    EXPECT_EQ(klom::e2e::waitFor(pppd, 10s), 0);
    ASSERT_TRUE(klom::e2e::waitUntil([&] { return readFile(log).size() >= 88; }, 15s));
    EXPECT_TRUE(klom::e2e::waitUntil([&] { return storedValue(ini, "Last_Call_Start").empty(); }, 5s));

    const std::string r = readFile(log);
    ASSERT_EQ(r.size(), 88u);
    const auto [start, finish, including, excluding, mode, bytes, speed] = klom::e2e::callRecordFields(r);
    EXPECT_EQ(mode, 0);
    EXPECT_GE(bytes, 34000u);
    EXPECT_LT(bytes, 34000u + 20000u); // the line carried little else
    EXPECT_EQ(speed, 33600u);
    EXPECT_EQ(r.substr(44, 21), std::string("\x04isp1") + std::string(16, '\0'));
    EXPECT_EQ(r.substr(65, 23), std::string(23, '\0'));
    EXPECT_GT(finish, start);
    EXPECT_LT((finish - start) * 86400.0, 120.0);
    EXPECT_EQ(including, 0.0); // no charge bands
    EXPECT_EQ(excluding, 0.0);
}

// A PPPoE or mobile line moves more than 4 GiB in a call: the interface's 64-bit counter is
// read whole by the checkpoint and the call record.
TEST(CallEndToEnd, ALinePast4GiBIsCheckpointedAndLoggedWhole)
{
    KLOM_IN_HARNESS(Harness::LineAndX11);
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    const std::string data = std::getenv("XDG_DATA_HOME");
    const std::string ini = config + "/Tessivane/KLOM.ini";
    const std::string log = data + "/Tessivane/KLOM/Logs/log.bin";
    writeFile(ini, "Version=0.62 (BETA)\n");

    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    Program klom;
    const char* other = std::getenv("KLOM_E2E_PROGRAM");
    klom.pid = klom::e2e::spawn({other ? other : KLOM_PROGRAM});
    ASSERT_GT(klom.pid, 0);
    const pid_t pppd = klom::e2e::spawn({"pppd", "call", "isp1"});
    ASSERT_GT(pppd, 0);
    ASSERT_TRUE(klom::e2e::waitUntil([&] { return !storedValue(ini, "Last_Call_Start").empty(); }, 20s))
        << readFile(ini);

    // 5 GiB in, as the counter of the issue moved (from 1,000 to 5,368,710,120).
    constexpr std::uint64_t k5GiB = 5ull << 30;
    ASSERT_EQ(std::system("klom-push-traffic 5368709120 0"), 0);
    ASSERT_TRUE(klom::e2e::waitUntil(
        [&] {
            const std::string d = storedValue(ini, "Last_Data_Transfer");
            return !d.empty() && std::stoull(d) >= k5GiB;
        },
        15s))
        << readFile(ini);

    ::kill(pppd, SIGTERM);
    EXPECT_EQ(klom::e2e::waitFor(pppd, 10s), 0);
    ASSERT_TRUE(klom::e2e::waitUntil([&] { return readFile(log).size() >= 88; }, 15s));
    const std::string r = readFile(log);
    ASSERT_EQ(r.size(), 88u);
    const auto f = klom::e2e::callRecordFields(r);
    EXPECT_GE(f.bytes, k5GiB);
    EXPECT_LT(f.bytes, k5GiB + 20000u); // the line carried little else
    EXPECT_EQ(r.substr(65, 4), std::string("\x01\0\0\0", 4)) << "the high bytes of the count";
    EXPECT_EQ(r.substr(69, 19), std::string(19, '\0'));
}

} // namespace
