#pragma once
// Runs a test case inside the end-to-end harness: a case that is not yet inside starts the
// harness script with its own program and filter, and passes when the run inside passes.
//
//   TEST(Line, CallIsDetected) {
//       KLOM_IN_HARNESS(klom::e2e::Harness::Line);   // or X11, or LineAndX11
//       ... runs with ppp0, KLOM_SYSROOT, the stand-in pppd and (X11) a display ...
//   }
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace klom::e2e {

// Line: the stand-in line; X11: a display with openbox; X11Bare: a display without a window
// manager; LineAndX11: both.
enum class Harness { Line, X11, X11Bare, LineAndX11 };

inline std::string supportDir()
{
    const char* source = std::getenv("KLOM_SOURCE_DIR");
    return std::string(source ? source : KLOM_SOURCE_DIR) + "/tests/e2e_support";
}

inline bool inside(Harness h)
{
    bool line = std::getenv("KLOM_E2E_INNER") != nullptr;
    bool x11 = std::getenv("KLOM_X11_INNER") != nullptr;
    switch (h) {
    case Harness::Line:
        return line;
    case Harness::X11:
    case Harness::X11Bare:
        return x11;
    case Harness::LineAndX11:
        return line && x11;
    }
    return false;
}

// Starts argv with the environment plus extra "NAME=value" texts; the pid or -1. With
// ownGroup the child leads a process group of its own, which waitFor can end as a whole.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
                   bool ownGroup = false)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawnattr_t attr;
    ::posix_spawnattr_init(&attr);
    if (ownGroup) {
        ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup(&attr, 0);
    }
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), envp.data());
    ::posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

// The exit status of a child, or -1 when it did not end within the timeout (it is then
// killed, with its whole process group when wholeGroup is set) or ended by a signal.
inline int waitFor(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(120),
                   bool wholeGroup = false)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(wholeGroup ? -pid : pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A process a case started; ended at scope end should the case stop early.
struct Child {
    pid_t pid = -1;
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            waitFor(pid, std::chrono::seconds(10));
        }
    }
};

// Waits until cond() holds, at most timeout; true when it did.
inline bool waitUntil(const std::function<bool()>& cond,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// What a shell command prints on its standard output.
inline std::string output(const std::string& command)
{
    std::string text;
    if (FILE* f = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        ::pclose(f);
    }
    return text;
}

// Single-quotes a text for the shell.
inline std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Another program's window: "xmessage -title TITLE", killed when the object goes.
struct XMessage {
    pid_t pid = -1;
    explicit XMessage(const std::string& title, const std::string& geometry = "")
    {
        std::vector<std::string> argv = {"xmessage", "-title", title};
        if (!geometry.empty()) {
            argv.push_back("-geometry");
            argv.push_back(geometry);
        }
        argv.push_back("KLOM test window");
        pid = spawn(argv);
    }
    ~XMessage()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    XMessage(const XMessage&) = delete;
    XMessage& operator=(const XMessage&) = delete;
    // Whether the program ended (by itself, e.g. after a close request) within the timeout.
    bool ended(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        bool gone = waitUntil([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, timeout);
        if (gone)
            pid = -1;
        return gone;
    }
};

// The id of the window titled title (xwininfo -name), once it carries WM_STATE when
// managed is set (the window manager has taken it on); 0 when that does not happen in time.
inline std::uint32_t waitForWindow(const std::string& title, bool managed = true,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    std::uint32_t id = 0;
    bool found = waitUntil(
        [&] {
            std::string info = output("xwininfo -name " + quoted(title) + " 2>/dev/null");
            auto at = info.find("Window id: ");
            if (at == std::string::npos)
                return false;
            id = static_cast<std::uint32_t>(std::stoul(info.substr(at + 11), nullptr, 16));
            if (!managed)
                return true;
            return output("xprop -id " + std::to_string(id) + " WM_STATE").find("window state: Normal") !=
                   std::string::npos;
        },
        timeout);
    return found ? id : 0;
}

// Runs the current test case again inside the harness; the status of that run.
inline int rerunInside(Harness h)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::vector<std::string> argv;
    if (h == Harness::X11 || h == Harness::X11Bare) {
        argv = {supportDir() + "/klom-x11.sh"};
    } else {
        argv = {supportDir() + "/klom-e2e.sh"};
        if (h == Harness::LineAndX11)
            argv.push_back("--x11");
    }
    argv.push_back("/proc/self/exe");
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return -1;
    argv.back() = std::string(self, static_cast<std::size_t>(n));
    argv.push_back(filter);
    // The run inside leads its own process group: should it hang, the group is ended as a
    // whole, so that no Xvfb, openbox or stand-in pppd outlives it (a killed script runs no
    // clean-up of its own).
    pid_t pid = spawn(argv,
                      h == Harness::X11Bare ? std::vector<std::string>{"KLOM_X11_WM=none"}
                                            : std::vector<std::string>{"KLOM_X11_WM=openbox"},
                      true);
    return pid < 0 ? -1 : waitFor(pid, std::chrono::seconds(240), true);
}

} // namespace klom::e2e

#define KLOM_IN_HARNESS(kind)                                                                                \
    do {                                                                                                     \
        if (!::klom::e2e::inside(kind)) {                                                                    \
            EXPECT_EQ(::klom::e2e::rerunInside(kind), 0)                                                     \
                << "the run inside the harness failed (output above)";                                       \
            return;                                                                                          \
        }                                                                                                    \
    } while (0)
