// The pppd dial-up service on fixture trees under KLOM_SYSROOT, with live processes standing
// in for pppd.
#include "platform/linux/LinuxDialUp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "TempFolder.h"

namespace fs = std::filesystem;
using namespace klom::platform;

namespace {

// A process that lives until it is signalled, named "pppd" unless told otherwise.
struct Child {
    // Set to -1 once the process has been reaped, so the destructor then leaves it alone.
    pid_t pid = -1;
    explicit Child(const char* name = "pppd")
    {
        pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_NAME, name);
            // pause() returns after a handled signal, hence the loop. The child never gets back
            // into the test code.
            for (;;)
                ::pause();
        }
        // The name is set once /proc shows it.
        std::string comm;
        // fork() returns before the child has renamed itself, and until then comm shows the test
        // program's name. Starting early would make a pppd look like a stranger. The kernel keeps
        // 15 characters of a name, so a longer one would never match and would use up the 10
        // seconds.
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             comm != std::string(name) + "\n" && std::chrono::steady_clock::now() < deadline;
             std::this_thread::yield())
            comm = readAll("/proc/" + std::to_string(pid) + "/comm");
    }
    // A file that can't be opened reads as an empty string, which simply fails the comparison in
    // the waiting loop.
    static std::string readAll(const std::string& file)
    {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Waits (at most 10 s) for the end and tells the signal that ended it; 0 when it did not end.
    int endedBy()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs, so the loop polls instead of
        // hanging on a process that was never signalled.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return 0;
            std::this_thread::yield();
        }
        // The process is reaped and its pid may be reused, so the destructor must not kill that
        // number.
        pid = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
};

// Gives the pid of a process that has exited and been reaped. Without the waitpid it would stay a
// zombie and still have an entry in /proc.
pid_t deadPid()
{
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

class SysrootTest : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override
    {
        root = klom::test::MakeTempFolder("sysroot");
        fs::create_directories(root / "run/pppd");
        fs::create_directories(root / "etc/ppp/peers");
        fs::create_directories(root / "sys/class/net");
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const fs::path& rel, const std::string& text)
    {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << text;
    }
    void addInterface(const std::string& name, const std::string& flags, std::uint64_t rx = 0,
                      std::uint64_t tx = 0)
    {
        write("sys/class/net/" + name + "/flags", flags + "\n");
        write("sys/class/net/" + name + "/operstate", "unknown\n");
        write("sys/class/net/" + name + "/statistics/rx_bytes", std::to_string(rx) + "\n");
        write("sys/class/net/" + name + "/statistics/tx_bytes", std::to_string(tx) + "\n");
    }
};

} // namespace

TEST_F(SysrootTest, ConnectionsFromThePidFilesThatPppdWrites)
{
    // Two live processes that differ in name, so the cases can tell a running pppd from a pid that
    // now belongs to another program.
    Child a, other("firefox");
    std::string pid = std::to_string(a.pid);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // path, text ("PID" replaced)
        // An empty string means that the interface is not created at all, which differs from an
        // interface that is down.
        std::string flagsPpp0, flagsPpp1;
        // With 0 the fields after it are not compared.
        size_t count;
        std::string entry, interfaceName;
        ConnectionState state;
    };
    // A pppN.pid file names the interface but not the phone book entry, hence "Unknown". A
    // ppp-NAME.pid file names the entry, and its optional second line the interface. Files with
    // the same pid merge: ppp0.pid and ppp-isp2.pid give one connection, isp2 on ppp0. The state
    // is Connected when the interface is known and up; 0x1091 and 0x1090 differ in the lowest bit,
    // the up flag. Otherwise it is Dialling with no interface name.
    const std::vector<Case> cases = {
        {"unit file, interface up",
         {{"run/ppp0.pid", "PID\n"}},
         "0x1091",
         "",
         1,
         "Unknown",
         "ppp0",
         ConnectionState::Connected},
        {"unit file, interface down",
         {{"run/ppp0.pid", "PID\n"}},
         "0x1090",
         "",
         1,
         "Unknown",
         "",
         ConnectionState::Dialling},
        {"unit file, no interface yet",
         {{"run/ppp0.pid", "PID\n"}},
         "",
         "",
         1,
         "Unknown",
         "",
         ConnectionState::Dialling},
        {"link file before the interface is known",
         {{"run/ppp-isp2.pid", "PID\n"}},
         "0x1091",
         "",
         1,
         "isp2",
         "",
         ConnectionState::Dialling},
        {"link file under /run/pppd with its interface",
         {{"run/pppd/ppp-isp2.pid", "PID\nppp1\n"}},
         "",
         "0x1091",
         1,
         "isp2",
         "ppp1",
         ConnectionState::Connected},
        {"both files of one pppd",
         {{"run/ppp0.pid", "PID\n"}, {"run/ppp-isp2.pid", "PID\nppp0\n"}},
         "0x1091",
         "",
         1,
         "isp2",
         "ppp0",
         ConnectionState::Connected},
        {"second line naming a path",
         {{"run/ppp-isp2.pid", "PID\n../../../etc\n"}},
         "",
         "",
         1,
         "isp2",
         "",
         ConnectionState::Dialling},
        {"stale pid",
         {{"run/ppp0.pid", std::to_string(deadPid()) + "\n"}},
         "0x1091",
         "",
         0,
         "",
         "",
         ConnectionState::Dialling},
        {"pid given to another program since",
         {{"run/ppp0.pid", std::to_string(other.pid) + "\n"},
          {"run/ppp-isp2.pid", std::to_string(other.pid) + "\n"}},
         "0x1091",
         "",
         0,
         "",
         "",
         ConnectionState::Dialling},
        {"not a pid",
         {{"run/ppp0.pid", "PID junk\n"}, {"run/ppp-isp2.pid", "\n"}},
         "0x1091",
         "",
         0,
         "",
         "",
         ConnectionState::Dialling},
        {"other files in /run",
         {{"run/pppx.pid", "PID\n"}, {"run/ppp-.pid", "PID\n"}, {"run/ppp0.pidx", "PID\n"}},
         "0x1091",
         "",
         0,
         "",
         "",
         ConnectionState::Dialling},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The tree is rebuilt for every case, so a pid file or interface of the previous one can't
        // count in this one.
        fs::remove_all(root / "run");
        fs::remove_all(root / "sys/class/net");
        fs::create_directories(root / "run/pppd");
        fs::create_directories(root / "sys/class/net");
        // Taken by copy because the text is changed below while the table is const.
        for (auto [path, text] : c.files) {
            if (auto at = text.find("PID"); at != std::string::npos)
                text.replace(at, 3, pid);
            write(path, text);
        }
        if (!c.flagsPpp0.empty())
            addInterface("ppp0", c.flagsPpp0);
        if (!c.flagsPpp1.empty())
            addInterface("ppp1", c.flagsPpp1);
        // A new object per case, since the service remembers counters between calls.
        LinuxDialUp dialUp(root.string());
        auto list = dialUp.connections();
        // Has to be an ASSERT: the checks below index list[0], which a wrong count could leave out
        // of bounds.
        ASSERT_EQ(list.size(), c.count);
        if (c.count) {
            // The handle of a connection is the pid of its pppd, which is also what hangUp()
            // takes.
            EXPECT_EQ(list[0].handle, static_cast<std::uint64_t>(a.pid));
            EXPECT_EQ(list[0].entryName, c.entry);
            EXPECT_EQ(list[0].interfaceName, c.interfaceName);
            EXPECT_EQ(list[0].state, c.state);
        }
    }
}

TEST_F(SysrootTest, HangUpSignalsOnlyAPppdOfAPidFile)
{
    // Each of the two refused processes lacks one condition: other is called pppd but no pid file
    // names it, stranger has a pid file but the wrong name. Only pppd meets both.
    Child pppd, other, stranger("firefox");
    write("run/ppp0.pid", std::to_string(pppd.pid) + "\n");
    write("run/ppp-isp2.pid", std::to_string(stranger.pid) + "\n"); // left behind, pid reused
    LinuxDialUp dialUp(root.string());
    EXPECT_FALSE(dialUp.hangUp(static_cast<std::uint64_t>(other.pid)));
    EXPECT_FALSE(dialUp.hangUp(static_cast<std::uint64_t>(stranger.pid)));
    EXPECT_TRUE(dialUp.hangUp(static_cast<std::uint64_t>(pppd.pid)));
    // endedBy() also reaps the process, so the next hangUp() meets a pid file whose process no
    // longer exists.
    EXPECT_EQ(pppd.endedBy(), SIGTERM);
    EXPECT_FALSE(dialUp.hangUp(static_cast<std::uint64_t>(pppd.pid))); // gone
    ::kill(other.pid, SIGCONT);
    EXPECT_EQ(::kill(other.pid, 0), 0); // the other processes were left alone
    EXPECT_EQ(::kill(stranger.pid, 0), 0);
}

TEST_F(SysrootTest, PhoneBookIsTheRegularFilesOfPeers)
{
    // Hidden files, editor backups ending in ~ and dpkg leftovers must not show up as entries.
    for (const char* name : {"isp1", "my isp", ".hidden", "isp1~", "isp1.dpkg-old", "isp1.dpkg-dist"})
        write(std::string("etc/ppp/peers/") + name, "noauth\n");
    fs::create_directories(root / "etc/ppp/peers/folder");
    // A link counts when it leads to a regular file, so alias is listed. The dangling link and the
    // folder are not.
    fs::create_symlink(root / "etc/ppp/peers/isp1", root / "etc/ppp/peers/alias");
    fs::create_symlink(root / "missing", root / "etc/ppp/peers/dangling");
    LinuxDialUp dialUp(root.string());
    auto entries = dialUp.phoneBookEntries();
    ASSERT_TRUE(entries);
    // The order of directory iteration is unspecified, so the names are sorted before comparing.
    std::sort(entries->begin(), entries->end());
    EXPECT_EQ(*entries, (std::vector<std::string>{"alias", "isp1", "my isp"}));

    // A missing peers folder gives no value, as opposed to an empty list.
    fs::remove_all(root / "etc/ppp/peers");
    EXPECT_FALSE(dialUp.phoneBookEntries());
}

TEST_F(SysrootTest, CountersReadWholeAndOutliveTheInterface)
{
    Child pppd;
    write("run/ppp0.pid", std::to_string(pppd.pid) + "\n");
    // The kernel's counters are 64-bit: a line past 4 GiB reads whole.
    addInterface("ppp0", "0x1091", 5368710120ull, 1234);
    LinuxDialUp dialUp(root.string());
    EXPECT_TRUE(dialUp.hasStatistics());
    auto c = dialUp.counters();
    EXPECT_EQ(c.received, 5368710120ull);
    EXPECT_EQ(c.sent, 1234u);
    addInterface("ppp0", "0x1091", 18446744073709551615ull, (1ull << 32) + 10);
    c = dialUp.counters();
    EXPECT_EQ(c.received, 18446744073709551615ull);
    EXPECT_EQ(c.sent, (1ull << 32) + 10);

    // Hang-up: pppd removes its pid file and the kernel the interface.
    fs::remove(root / "run/ppp0.pid");
    fs::remove_all(root / "sys/class/net/ppp0");
    c = dialUp.counters();
    EXPECT_EQ(c.received, 18446744073709551615ull);
    EXPECT_EQ(c.sent, (1ull << 32) + 10);

    fs::remove_all(root / "sys/class/net");
    EXPECT_FALSE(dialUp.hasStatistics());
}

TEST_F(SysrootTest, ConnectSpeedFromTheSpeedReport)
{
    LinuxDialUp dialUp(root.string());
    DialUpConnection c;
    c.interfaceName = "ppp0";
    EXPECT_EQ(dialUp.speedReportPath("ppp0"), (root / "run/klom/ppp0.speed").string());
    struct Case {
        const char* text;
        std::uint32_t speed;
    };
    // Blanks and line ends around the number are accepted. Text, a negative number, an empty file
    // and 4294967296, one more than 32 bits hold, give 0.
    for (auto [text, speed] : {Case{"115200\n", 115200}, Case{" 33600 \r\n", 33600}, Case{"fast\n", 0},
                               Case{"-1\n", 0}, Case{"4294967296\n", 0}, Case{"", 0}}) {
        SCOPED_TRACE(text);
        write("run/klom/ppp0.speed", text);
        EXPECT_EQ(dialUp.connectSpeed(c), speed);
    }
    fs::remove(root / "run/klom/ppp0.speed");
    EXPECT_EQ(dialUp.connectSpeed(c), 0u);
    // Without an interface name there is no report to look up, so the speed is 0.
    c.interfaceName = "";
    EXPECT_EQ(dialUp.connectSpeed(c), 0u);
}

// Every file the service reads may be something else than a file: a FIFO (which open() and
// read() would wait on for ever), a folder, a symbolic link. Each case puts one at one path
// and checks that the read returns at once with no figure from it.
TEST_F(SysrootTest, OutsideFilesThatAreNoRegularFilesNeverBlock)
{
    Child pppd;
    const std::string pid = std::to_string(pppd.pid);
    struct Case {
        const char* what;
        // Relative to root, like the paths given to write().
        std::string fifo; // the path (below the root) made a FIFO
        bool connected;   // a connection is still seen (the FIFO is not one it needs)
    };
    // A FIFO in place of the pid file or the flags takes away what proves the connection. One in
    // place of the speed report or the byte count costs that figure alone.
    const Case cases[] = {
        {"speed report", "run/klom/ppp0.speed", true},
        {"pid file", "run/ppp0.pid", false},
        {"interface flags", "sys/class/net/ppp0/flags", false},
        {"received bytes", "sys/class/net/ppp0/statistics/rx_bytes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "run");
        fs::remove_all(root / "sys");
        write("run/ppp0.pid", pid + "\n");
        addInterface("ppp0", "0x1091", 10, 20);
        // A sound tree is built first and then one file is swapped, so a difference in the result
        // comes from that path.
        fs::remove(root / c.fifo);
        // Needed for the speed report, whose run/klom folder does not exist yet in this tree.
        fs::create_directories((root / c.fifo).parent_path());
        ASSERT_EQ(::mkfifo((root / c.fifo).c_str(), 0600), 0);

        LinuxDialUp dialUp(root.string());
        // The calls run on another thread so that a read that blocks is seen as a timeout here and
        // not as a hung test.
        auto run = std::async(std::launch::async, [&dialUp] {
            auto list = dialUp.connections();
            // The pid file case may leave the list empty; a default connection then stands in so
            // that connectSpeed() is still called.
            DialUpConnection first = list.empty() ? DialUpConnection{} : list.front();
            std::uint32_t speed = dialUp.connectSpeed(first);
            ByteCounters counters = dialUp.counters();
            return std::make_tuple(list.size(), first.state, speed, counters.received);
        });
        if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the blocked reader go before failing, so that the test ends.
            int unblock = ::open((root / c.fifo).c_str(), O_WRONLY | O_NONBLOCK);
            ADD_FAILURE() << "the read waited on the FIFO";
            run.wait();
            ::close(unblock);
            continue;
        }
        auto [count, state, speed, received] = run.get();
        // Holds for every case, as none of them writes a regular speed report.
        EXPECT_EQ(speed, 0u);
        if (c.connected) {
            EXPECT_EQ(count, 1u);
            EXPECT_EQ(state, ConnectionState::Connected);
        } else {
            // Without its pid file the connection disappears; without readable flags it may
            // remain, but not as Connected.
            EXPECT_TRUE(count == 0 || state == ConnectionState::Dialling);
        }
        // The other cases keep rx_bytes as a regular file holding 10, so 0 is expected here alone.
        if (std::string(c.what) == "received bytes") {
            EXPECT_EQ(received, 0u);
        }
    }

    // A folder and a symbolic link at the speed report's path give no figure either.
    fs::remove_all(root / "run/klom");
    fs::create_directories(root / "run/klom/ppp0.speed");
    LinuxDialUp dialUp(root.string());
    DialUpConnection c;
    c.interfaceName = "ppp0";
    EXPECT_EQ(dialUp.connectSpeed(c), 0u);
    fs::remove_all(root / "run/klom");
    write("elsewhere", "115200\n");
    fs::create_directories(root / "run/klom");
    // The target holds a valid 115200, so a result of 0 shows that the link was not followed,
    // unlike links in the peers folder.
    fs::create_symlink(root / "elsewhere", root / "run/klom/ppp0.speed");
    EXPECT_EQ(dialUp.connectSpeed(c), 0u);
}

// A speed report left from an earlier call (written before this call's pppd started) is no
// figure for this call; one written after the pppd started is, also when the connection was
// detected before it was written.
TEST_F(SysrootTest, ConnectSpeedOfAnEarlierCallIsIgnored)
{
    Child pppd;
    write("run/ppp0.pid", std::to_string(pppd.pid) + "\n");
    addInterface("ppp0", "0x1091");
    LinuxDialUp dialUp(root.string());
    // Taken before any report exists; the same connection is used for both reads below.
    auto list = dialUp.connections();
    ASSERT_EQ(list.size(), 1u);
    const fs::path report = root / "run/klom/ppp0.speed";

    write("run/klom/ppp0.speed", "28800\n");
    // Must come after the write, which sets the time to now. One minute back puts the report
    // before the start of pppd, so 28800 is ignored.
    fs::last_write_time(report, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    EXPECT_EQ(dialUp.connectSpeed(list.front()), 0u);

    // Rewriting the file renews its time, and the figure now counts without another call to
    // connections().
    write("run/klom/ppp0.speed", "115200\n");
    EXPECT_EQ(dialUp.connectSpeed(list.front()), 115200u);
}

// The age of a connection's pppd, from its start in /proc; nothing for a pid that is no pppd.
TEST(LinuxDialUp, AgeOfTheConnectionsPppd)
{
    auto bootMs = [] {
        timespec t{};
        ::clock_gettime(CLOCK_BOOTTIME, &t);
        return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    const std::int64_t before = bootMs();
    Child pppd, other("firefox");
    LinuxDialUp dialUp("");
    DialUpConnection c;
    c.handle = static_cast<std::uint64_t>(pppd.pid);
    const auto age = dialUp.connectionAgeMs(c);
    const std::int64_t after = bootMs();
    ASSERT_TRUE(age.has_value());
    // /proc counts in clock ticks (10 ms).
    EXPECT_GE(*age, 0);
    EXPECT_LE(*age, after - before + 20);
    for (std::uint64_t handle : {static_cast<std::uint64_t>(other.pid), static_cast<std::uint64_t>(deadPid()),
                                 std::uint64_t{0}, std::uint64_t{1} << 40}) {
        c.handle = handle;
        EXPECT_FALSE(dialUp.connectionAgeMs(c).has_value()) << handle;
    }
}

// Uses the machine's own interfaces, not a fixture tree: the loopback has a known address, and an
// interface that does not exist gives an empty string.
TEST(LinuxDialUp, AddressOfTheCallsInterface)
{
    LinuxDialUp dialUp("");
    DialUpConnection c;
    c.interfaceName = "lo";
    EXPECT_EQ(dialUp.ipv4Address(c), "127.0.0.1");
    c.interfaceName = "klomnone0";
    EXPECT_EQ(dialUp.ipv4Address(c), "");
}
