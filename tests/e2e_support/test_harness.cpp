// The harness gives a line that the real dial-up service sees as a call, that counts real
// bytes and that the service can hang up; and a display with a window manager.
#include "KlomHarness.h"
#include "platform/linux/LinuxDialUp.h"

#include <algorithm>
#include <filesystem>

#include "TempFolder.h"

using namespace klom::platform;
using klom::e2e::Harness;

TEST(Harness, StandInCallIsDetectedCountedAndHungUp)
{
    KLOM_IN_HARNESS(Harness::Line);
    LinuxDialUp dialUp;
    EXPECT_TRUE(dialUp.hasStatistics());
    EXPECT_TRUE(dialUp.connections().empty());
    ASSERT_EQ(dialUp.phoneBookEntries(), std::vector<std::string>{"isp1"});

    pid_t pppd = klom::e2e::spawn({"pppd", "call", "isp1"});
    ASSERT_GT(pppd, 0);
    ASSERT_TRUE(klom::e2e::waitUntil([&] {
        auto list = dialUp.connections();
        return !list.empty() && list[0].state == ConnectionState::Connected;
    }));
    auto call = dialUp.connections().at(0);
    EXPECT_EQ(call.handle, static_cast<std::uint64_t>(pppd));
    EXPECT_EQ(call.entryName, "isp1");
    EXPECT_EQ(call.interfaceName, "ppp0");
    EXPECT_EQ(dialUp.ipv4Address(call), "127.0.0.2");

    auto before = dialUp.counters();
    ASSERT_EQ(klom::e2e::waitFor(klom::e2e::spawn({"klom-push-traffic", "3000", "2000"})), 0);
    auto after = dialUp.counters();
    EXPECT_GE(after.received - before.received, 3000u);
    EXPECT_GE(after.sent - before.sent, 2000u);

    EXPECT_TRUE(dialUp.hangUp(call.handle));
    EXPECT_EQ(klom::e2e::waitFor(pppd, std::chrono::seconds(10)), 0); // the stand-in ends cleanly
    EXPECT_TRUE(dialUp.connections().empty());
    auto last = dialUp.counters();
    EXPECT_EQ(last.received, after.received);
    EXPECT_EQ(last.sent, after.sent);
}

TEST(Harness, StandInRefusesAnUnknownPeer)
{
    KLOM_IN_HARNESS(Harness::Line);
    EXPECT_NE(klom::e2e::waitFor(klom::e2e::spawn({"pppd", "call", "nosuchpeer"})), 0);
    EXPECT_TRUE(LinuxDialUp().connections().empty());
}

TEST(Harness, DisplayWithAWindowManager)
{
    KLOM_IN_HARNESS(Harness::X11);
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    EXPECT_EQ(klom::e2e::waitFor(klom::e2e::spawn(
                  {"sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"})),
              0);
}

TEST(Harness, LineAndDisplayTogether)
{
    KLOM_IN_HARNESS(Harness::LineAndX11);
    EXPECT_TRUE(LinuxDialUp().hasStatistics());
    EXPECT_EQ(klom::e2e::waitFor(klom::e2e::spawn(
                  {"sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"})),
              0);
    klom::e2e::XMessage window("Connected to isp1");
    EXPECT_NE(klom::e2e::waitForWindow("Connected to isp1"), 0u);
}

// Where the machine lacks what the harness needs, the harness says what, and names the device,
// before anything fails with a bare "Permission denied". The cases take the tun device away
// in a mount namespace of their own (a user's in a user namespace), or leave it to another
// user who may not use it (root only). The script runs from a copy in a folder every user can
// reach: the checkout may lie in a home folder that only its owner may enter.
TEST(Harness, SaysWhichPrivilegeOrDeviceIsMissing)
{
    const bool root = ::geteuid() == 0;
    const std::string folder = klom::test::MakeTempFolder("harness");
    ASSERT_FALSE(folder.empty());
    const std::string copy = std::string(folder) + "/klom-e2e.sh";
    std::filesystem::copy_file(klom::e2e::supportDir() + "/klom-e2e.sh", copy);
    namespace fs = std::filesystem;
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(folder, readable);
    fs::permissions(copy, readable);
    struct Case {
        const char* what;
        std::string setUp; // in a private mount namespace, before the harness runs
        const char* user;  // runs the harness ("" for the test's own user)
        const char* told;
        bool rootOnly;
    } cases[] = {
        {"no tun device", "mount -t tmpfs none /dev/net", "", "the tun device /dev/net/tun, which is missing",
         false},
        {"a tun device only root may use",
         "mount -t tmpfs none /dev/net && mknod -m 600 /dev/net/tun c 10 200",
         "setpriv --reuid=nobody --regid=nogroup --clear-groups",
         "read and write access to the tun device /dev/net/tun (crw------- root:root)", true},
    };
    int skipped = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootOnly && !root) {
            ++skipped;
            continue;
        }
        const std::string inner =
            c.setUp + " && cd / && " + c.user + " " + klom::e2e::quoted(copy) + " true; echo status=$?";
        const std::string said =
            klom::e2e::output(std::string("unshare ") + (root ? "" : "-r ") +
                              "-m --propagation private sh -c " + klom::e2e::quoted(inner) + " 2>&1");
        EXPECT_NE(said.find(std::string("klom-e2e: the end-to-end tests need ") + c.told), std::string::npos)
            << said;
        EXPECT_NE(said.find("status=77"), std::string::npos) << said;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (skipped > 0)
        GTEST_SKIP() << "a tun device only root may use needs root to make it";
}
