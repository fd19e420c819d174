// The program killed at chosen system calls while it logs a call at disconnection, while
// its start tidies the logs (an old layout's log, the backup, the compaction) and recovers a
// call left unlogged, and while a start that found the call still up writes its checkpoint;
// then started normally: every call is in the log exactly once, the earlier
// records are intact, the removed one is gone and so is the checkpoint. The kills come
// from strace's fault injection (SIGKILL at the Nth call of one system call); the program is
// this test binary itself, running the child case below.
#include "untLogFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "KlomTestEnv.h"
#include "untRegistry.h"
#include "untText.h"

namespace {

namespace fs = std::filesystem;
using klom::test::KlomTestEnv;

const char* kStart = "10/03/99 22:00:00";

std::string SelfPath()
{
    return fs::read_symlink("/proc/self/exe").string();
}

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// One run of the child: the program's part that logs the call. Gives the wait status.
// The child's own test folders go below root: a killed child never removes them.
int RunChild(const fs::path& root, const char* phase, const std::string& inject)
{
    fs::create_directories(root / "tmp");
    std::string command = "env KLOM_KILL_CHILD=" + std::string(phase) +
                          " TMPDIR=" + Quote((root / "tmp").string()) +
                          " KLOM_KILL_CONFIG=" + Quote((root / "config").string()) +
                          " KLOM_KILL_DATA=" + Quote((root / "data").string()) + " ";
    if (!inject.empty())
        command += "strace -f -qq -o /dev/null -e inject=" + inject + " ";
    command +=
        Quote(SelfPath()) +
        " --gtest_also_run_disabled_tests --gtest_filter=KillPointChild.DISABLED_LogTheCall >/dev/null 2>&1";
    return std::system(command.c_str());
}

// One run of the child with the system calls that name files and flush them written to trace.
int RunTraced(const fs::path& root, const char* phase, const std::string& trace)
{
    const std::string command =
        "env KLOM_KILL_CHILD=" + std::string(phase) +
        " KLOM_KILL_CONFIG=" + Quote((root / "config").string()) +
        " KLOM_KILL_DATA=" + Quote((root / "data").string()) + " strace -f -qq -o " + Quote(trace) +
        " -e trace=openat,fsync,fdatasync,linkat,rename,renameat,renameat2 " + Quote(SelfPath()) +
        " --gtest_also_run_disabled_tests --gtest_filter=KillPointChild.DISABLED_LogTheCall >/dev/null 2>&1";
    return std::system(command.c_str());
}

} // namespace

// The program's side: in a call's end (disconnection) or at a start (recovery).
TEST(KillPointChild, DISABLED_LogTheCall)
{
    const char* phase = std::getenv("KLOM_KILL_CHILD");
    ASSERT_NE(phase, nullptr);
    const std::string config = std::getenv("KLOM_KILL_CONFIG"), data = std::getenv("KLOM_KILL_DATA");
    KlomTestEnv env;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string folder = env.folders.programFolder();
    const std::string log = folder + "Logs/log.bin";
    if (std::string(phase) == "end") {
        LogLastCall(log, false, false, 33600, "isp1");
        return;
    }
    if (std::string(phase) == "resume") {
        // A start that found the call's line still up goes on with the call: its first write
        // is the checkpoint of the same call, now with its connection.
        const double start = StrToDateTime(kStart);
        WriteCallCheckpoint(start, start + 15.0 / 1440.0, 7000, "isp1", 33600,
                            typCheckpointConnection{4242, 100, 50});
        return;
    }
    // The start's steps on the logs, in their order: the old layout's log, the backup, the
    // compaction and the call a previous run left unlogged.
    MergeOldCallLog(folder + "log.bin", log, folder + "Logs/log.bak");
    BackUpCallLog(log, folder + "Logs/log.bak");
    CompactCallLog(folder);
    LogLastCall(log, true, false, 0, "Unknown");
}

class KillPoints : public klom::test::KlomTest {
protected:
    void SetUp() override
    {
        if (std::system("strace -V >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "strace is needed";
        // A traced process that strace cannot follow (no ptrace here) is no kill point.
        if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "strace cannot trace here";
    }

    fs::path root() const { return env.root / "run"; }
    std::string dataFolder() const { return (root() / "data/Tessivane/KLOM/").string(); }
    std::string logFile() const { return dataFolder() + "Logs/log.bin"; }
    std::string iniFile() const { return (root() / "config/Tessivane/KLOM.ini").string(); }

    static typCallLogInformation Call(double start, const char* name, std::uint8_t deleted = 0)
    {
        typCallLogInformation r;
        r.Start = start;
        r.Finish = start + 0.5;
        r.Connectoid_Name = name;
        r.Deleted = deleted;
        return r;
    }

    // The state a call's end leaves: an earlier call and one the user removed in the log, a
    // log of the old layout beside the program, and the checkpoint of the call that ended
    // beside a value of the user's.
    void prepare()
    {
        fs::remove_all(root());
        earlierImage = EncodeCallRecord(Call(36000, "earlier"));
        KlomTestEnv::writeFile(logFile(),
                               earlierImage + EncodeCallRecord(Call(36500, "removed", DeletedMark)));
        KlomTestEnv::writeFile(dataFolder() + "log.bin", EncodeCallRecord(Call(35000, "old layout")));
        KlomTestEnv::writeFile(iniFile(), std::string("Version=0.62 (BETA)\nWindow_Left=77\n") +
                                              "Last_Call_Start=" + kStart +
                                              "\nLast_Call_Finish=10/03/99 22:10:00\n"
                                              "Last_Data_Transfer=5000\nLast_Connectoid_Name=isp1\n"
                                              "Last_Connect_Speed=33600\n");
    }

    // Records in the log with the start.
    int records(double start)
    {
        int found = 0;
        for (const auto& r : ReadCallLog(logFile()))
            found += r.Start == start ? 1 : 0;
        return found;
    }
    int callRecords() { return records(StrToDateTime(kStart)); }

    bool checkpointLeft()
    {
        return KlomTestEnv::readFile(iniFile()).find("Last_Call_Start=") != std::string::npos;
    }

    std::string earlierImage;
};

TEST_F(KillPoints, NoKillLogsACallTwiceOrLosesAnEarlierOne)
{
    SetDateTimeFormats();
    const char* syscalls[] = {"openat", "write", "pwrite64", "fchmod", "fsync", "close", "rename", "unlink"};
    int betweenAppendAndDeletion = 0;
    int kills = 0;
    for (const char* phase : {"end", "start", "resume"}) {
        for (const char* syscall : syscalls) {
            for (int n = 1; n < 400; ++n) {
                SCOPED_TRACE(std::string(phase) + ": SIGKILL at " + syscall + " number " + std::to_string(n));
                prepare();
                const int status =
                    RunChild(root(), phase, std::string(syscall) + ":signal=KILL:when=" + std::to_string(n));
                const bool killed = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 137);
                if (!killed) {
                    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
                    break;
                }
                ++kills;
                ResetRegistryCache();
                if (callRecords() == 1 && checkpointLeft())
                    ++betweenAppendAndDeletion;
                // The next start, without a kill.
                ASSERT_EQ(RunChild(root(), "start", ""), 0);
                EXPECT_EQ(callRecords(), 1);
                EXPECT_FALSE(checkpointLeft());
                EXPECT_EQ(records(36000), 1);
                EXPECT_EQ(records(35000), 1) << "the old layout's call";
                EXPECT_EQ(records(36500), 0) << "the removed call";
                EXPECT_FALSE(fs::exists(dataFolder() + "log.bin"));
                const std::string bytes = KlomTestEnv::readFile(logFile());
                EXPECT_EQ(bytes.substr(0, 88), earlierImage);
                EXPECT_EQ(bytes.size(), 3 * 88u);
                EXPECT_NE(KlomTestEnv::readFile(iniFile()).find("Window_Left=77\n"), std::string::npos);
                if (HasFailure())
                    return;
            }
        }
    }
    EXPECT_GT(kills, 50);
    // The kills that matter: the record written, the checkpoint not yet deleted.
    EXPECT_GT(betweenAppendAndDeletion, 0);
}

TEST_F(KillPoints, EveryNewCopyIsOnDiskBeforeItTakesItsName)
{
    // A copy linked or renamed into place before its bytes reach the disk can be an empty or
    // torn file after a power loss, in place of a whole one. Traced: a call's end and a start
    // that merges the old layout's log, backs up, compacts and recovers the call.
    for (const char* phase : {"end", "start"}) {
        SCOPED_TRACE(phase);
        prepare();
        const std::string trace = (env.root / "trace").string();
        ASSERT_EQ(RunTraced(root(), phase, trace), 0);
        std::ifstream lines(trace);
        const std::regex call(R"(^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+))");
        const std::regex quoted("\"([^\"]*)\"");
        std::map<std::pair<std::string, std::string>, bool> flushedFd; // (pid, fd) -> flushed
        std::map<std::string, bool> flushedName;                       // named copies
        std::map<std::pair<std::string, std::string>, std::string> openedAs;
        int placed = 0;
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, call) || m[4].str().rfind('-', 0) == 0)
                continue;
            const std::string pid = m[1], name = m[2], args = m[3], result = m[4];
            std::vector<std::string> paths;
            for (auto it = std::sregex_iterator(args.begin(), args.end(), quoted);
                 it != std::sregex_iterator(); ++it)
                paths.push_back((*it)[1]);
            if (paths.empty() && name != "fsync" && name != "fdatasync")
                continue;
            if (name == "openat") {
                flushedFd[{pid, result}] = false;
                openedAs[{pid, result}] = paths[0];
            } else if (name == "fsync" || name == "fdatasync") {
                flushedFd[{pid, args}] = true;
                if (const auto it = openedAs.find({pid, args}); it != openedAs.end())
                    flushedName[it->second] = true;
            } else if (name == "linkat" && paths.size() == 2 && paths[0].rfind("/proc/self/fd/", 0) == 0) {
                const bool flushed = flushedFd[std::pair(pid, paths[0].substr(14))];
                EXPECT_TRUE(flushed) << "linked in unflushed: " << line;
                flushedName[paths[1]] = flushed;
                ++placed;
            } else if (name.rfind("rename", 0) == 0 && paths.size() == 2) {
                const bool flushed = flushedName[paths[0]];
                EXPECT_TRUE(flushed) << "renamed into place unflushed: " << line;
                flushedName[paths[1]] = flushed;
                ++placed;
            }
        }
        EXPECT_GT(placed, 0) << "no copy was placed: the trace shows nothing";
        fs::remove(trace);
    }
}
