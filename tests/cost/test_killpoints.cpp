// The program killed at chosen system calls while it logs a call, at disconnection and at the
// start that recovers a call left unlogged, and then started normally: every call is in the
// log exactly once, the earlier records are intact and the checkpoint is gone. The kills come
// from strace's fault injection (SIGKILL at the Nth call of one system call); the program is
// this test binary itself, running the child case below.
#include "untLogFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
int RunChild(const fs::path& root, const char* phase, const std::string& inject)
{
    std::string command = "env KLOM_KILL_CHILD=" + std::string(phase) +
                          " KLOM_KILL_CONFIG=" + Quote((root / "config").string()) +
                          " KLOM_KILL_DATA=" + Quote((root / "data").string()) + " ";
    if (!inject.empty())
        command += "strace -f -qq -o /dev/null -e inject=" + inject + " ";
    command +=
        Quote(SelfPath()) +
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
    const std::string log = env.folders.programFolder() + "Logs/log.bin";
    if (std::string(phase) == "end")
        LogLastCall(log, false, false, 33600, "isp1");
    else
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
    std::string logFile() const { return (root() / "data/Tessivane/KLOM/Logs/log.bin").string(); }
    std::string iniFile() const { return (root() / "config/Tessivane/KLOM.ini").string(); }

    // The state a call's end leaves: an earlier call in the log, and the checkpoint of the
    // call that ended beside a value of the user's.
    void prepare()
    {
        fs::remove_all(root());
        typCallLogInformation earlier;
        earlier.Start = 36000;
        earlier.Finish = 36000.5;
        earlier.Connectoid_Name = "earlier";
        earlierImage = EncodeCallRecord(earlier);
        KlomTestEnv::writeFile(logFile(), earlierImage);
        KlomTestEnv::writeFile(iniFile(), std::string("Version=0.62 (BETA)\nWindow_Left=77\n") +
                                              "Last_Call_Start=" + kStart +
                                              "\nLast_Call_Finish=10/03/99 22:10:00\n"
                                              "Last_Data_Transfer=5000\nLast_Connectoid_Name=isp1\n"
                                              "Last_Connect_Speed=33600\n");
    }

    // Records in the log with the call's start.
    int callRecords()
    {
        const double start = StrToDateTime(kStart);
        int found = 0;
        for (const auto& r : ReadCallLog(logFile()))
            found += r.Start == start ? 1 : 0;
        return found;
    }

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
    for (const char* phase : {"end", "start"}) {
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
                const std::string bytes = KlomTestEnv::readFile(logFile());
                EXPECT_EQ(bytes.substr(0, 88), earlierImage);
                EXPECT_EQ(bytes.size(), 176u);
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
