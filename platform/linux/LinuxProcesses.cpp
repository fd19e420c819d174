/*
 * Starts programs with posix_spawn, signals them and collects them when they have ended.
 * SpawnProcess puts each new pid in the list behind children(), and ReapEndedChildren takes it out
 * once waitpid is done with it. Reaping happens inside the next start, terminate or release, so an
 * ended child can stay a zombie until then. A listed pid has not been collected here, which
 * terminate relies on when there is no pidfd. The list has no lock, so calls must not overlap.
 */
#include "platform/linux/LinuxProcesses.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace klom::platform {

namespace {

// Children started here and not yet collected.
std::vector<pid_t>& children()
{
    static std::vector<pid_t> pids;
    return pids;
}

int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    // A kernel without the system call reports ENOSYS as well, so callers treat both cases alike.
    errno = ENOSYS;
    return -1;
#endif
}

int sendSignal(int pidfd, int signal)
{
#ifdef SYS_pidfd_send_signal
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
#else
    (void)pidfd;
    (void)signal;
    errno = ENOSYS;
    return -1;
#endif
}

// A relative program path is meant from the program's own folder, not the child's.
std::string absoluteProgram(const std::string& filename)
{
    // A bare name such as "tool" is left for the PATH search. With /opt/app as current folder,
    // "bin/tool" becomes "/opt/app/bin/tool", because the child changes folder before it executes
    // the program.
    if (filename.empty() || filename.front() == '/' || filename.find('/') == std::string::npos)
        return filename;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        return filename;
    return std::string(cwd) + "/" + filename;
}

} // namespace

std::vector<std::string> SplitParameters(const std::string& parameters)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : parameters) {
        // A quote opens or closes a group inside a word without ending it: a"b c"d gives the
        // single word "ab cd". A quote left open runs to the end of the text.
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

void ReapEndedChildren()
{
    auto& pids = children();
    std::erase_if(pids, [](pid_t pid) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // A result of 0 means still running and keeps the pid. ECHILD means there is no such child
        // left to collect, so the pid must leave the list too.
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

StartResult SpawnProcess(const std::vector<std::string>& argv, const std::string& workingDirectory)
{
    ReapEndedChildren();
    StartResult result;
    if (argv.empty() || argv[0].empty()) {
        result.errorText = std::strerror(ENOENT);
        return result;
    }
    const std::string program = absoluteProgram(argv[0]);
    // These pointers borrow from argv, which outlives the spawn call. args[0] keeps the name as
    // given; only the path to execute is made absolute.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    if (!workingDirectory.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    // The child starts with every signal at its default and none blocked, whatever this
    // program ignores or blocks.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const bool searchPath = program.find('/') == std::string::npos;
    const int error = searchPath
                          ? ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, args.data(), environ)
                          : ::posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (error != 0) {
        result.errorText = std::strerror(error);
        return result;
    }
    children().push_back(pid);
    result.ok = true;
    result.process.pid = pid;
    // Nothing reaps between the spawn and this call, so the pid still names this child even if it
    // has already ended. A result of -1 does not fail the start; terminate then falls back to the
    // pid.
    result.process.pidfd = openPidfd(pid);
    return result;
}

StartResult LinuxProcesses::start(const std::string& filename, const std::string& parameters,
                                  const std::string& workingDirectory, int)
{
    std::vector<std::string> argv{filename};
    for (std::string& word : SplitParameters(parameters))
        argv.push_back(std::move(word));
    return SpawnProcess(argv, workingDirectory);
}

bool LinuxProcesses::terminate(const ProcessRecord& process)
{
    if (process.empty())
        return false;
    // An ended child is collected first, so that it is not mistaken for a running one.
    ReapEndedChildren();
    const auto& pids = children();
    const bool ours = std::find(pids.begin(), pids.end(), process.pid) != pids.end();
    if (process.pidfd >= 0) {
        if (sendSignal(process.pidfd, SIGTERM) == 0)
            return true;
        // Only ENOSYS leads on to the pid. Another error, such as ESRCH for an ended process, is
        // final.
        if (errno != ENOSYS)
            return false;
    }
    // Without a pidfd only a child not yet collected is certainly the same process.
    return ours && ::kill(process.pid, SIGTERM) == 0;
}

void LinuxProcesses::release(ProcessRecord& process)
{
    if (process.pidfd >= 0)
        ::close(process.pidfd);
    // With -1 stored, a second release does not close a descriptor number that may since have been
    // reused.
    process.pidfd = -1;
    ReapEndedChildren();
}

} // namespace klom::platform
