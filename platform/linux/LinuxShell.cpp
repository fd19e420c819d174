/*
 * Opens a target as a desktop would and answers with kSuccess or one of the failure codes. A
 * regular file with execute permission is started with the split parameters; anything else goes to
 * opener_ as one argument, and the parameters are then not used. Children run detached, so a
 * failure inside xdg-open never comes back here. That is why open looks for the opener and a web
 * page handler beforehand, and puts its findings in failureText_, which each call clears first.
 */
#include "platform/linux/LinuxShell.h"

#include "platform/linux/LinuxProcesses.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace klom::platform {

namespace {

constexpr int kSuccess = 42;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kOutOfMemory = 8;
constexpr int kBadProgram = 11;
constexpr int kNoAssociation = 31;

int codeForErrno(int error)
{
    switch (error) {
    case ENOENT:
        return kFileNotFound;
    // ENOTDIR arises when a middle part of the path is a file, as in "notes.txt/a", so the path is
    // at fault.
    case ENOTDIR:
        return kPathNotFound;
    case EACCES:
    case EPERM:
        return kAccessDenied;
    case ENOMEM:
        return kOutOfMemory;
    case ENOEXEC:
        return kBadProgram;
    default:
        return kNoAssociation;
    }
}

std::string parentOf(const std::string& path)
{
    // "docs/a.txt" gives "docs", "a.txt" gives "." and "/a.txt" gives "/". open uses this to tell
    // a missing file from a missing folder.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Starts a child whose record nobody keeps; it is collected once it ends.
int startDetached(const std::vector<std::string>& argv, int failureCode)
{
    // Success means only that the program was started. release closes the pidfd, while the pid
    // stays listed until it is reaped.
    StartResult started = SpawnProcess(argv, {});
    if (!started.ok)
        return failureCode;
    LinuxProcesses().release(started.process);
    return kSuccess;
}

// Whether a program can be started by that name (a path, or a name found in PATH).
bool canRun(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    const std::string_view all = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    // The bound includes the size so that a trailing colon yields a last, empty entry. For "/bin:"
    // the second round starts at 5, the size, and tries the current folder.
    while (from <= all.size()) {
        std::size_t colon = all.find(':', from);
        if (colon == std::string_view::npos)
            colon = all.size();
        std::string candidate(colon > from ? all.substr(from, colon - from) : std::string_view("."));
        candidate += '/';
        candidate += program;
        struct stat st {};
        // Folders can pass the X_OK test as well, so the candidate must also be a regular file.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return true;
        from = colon + 1;
    }
    return false;
}

std::int64_t monotonicMs()
{
    // The monotonic clock does not follow changes of the system time, so a deadline built on it
    // does not jump.
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The standard output of a short query program (at most 4 KB); nullopt when it cannot be
// run or has not ended within the time, when it is ended.
std::optional<std::string> queryOutput(const std::vector<std::string>& argv, int timeoutMs)
{
    int fds[2];
    // O_CLOEXEC keeps both original ends out of the executed program; the copy that dup2 makes on
    // descriptor 1 stays open there.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    std::string out;
    bool ended = false;
    const std::int64_t deadline = monotonicMs() + timeoutMs;
    while (true) {
        const std::int64_t left = deadline - monotonicMs();
        if (left <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        // After a timeout or an interrupting signal the loop works out the time left again and
        // decides there.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // read gives 0 once every write end is closed, which is why the parent closed its own
        // right after the spawn.
        if (n <= 0) {
            ended = true;
            break;
        }
        // Output beyond the limit is still read but dropped, so that the child does not block on a
        // full pipe.
        if (out.size() < 4096)
            out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (!ended)
        ::kill(pid, SIGKILL);
    // This pid is not in the list that ReapEndedChildren works through, so it must be collected
    // here, also after the kill.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended)
        return std::nullopt;
    return out;
}

// Whether xdg-open has a program for web pages of the scheme: the desktop's handler
// (xdg-mime), $BROWSER, or one of the browsers it falls back to. When the desktop cannot be
// asked, xdg-open is left to try.
bool webPageHandlerKnown(const std::string& scheme)
{
    if (const char* browser = std::getenv("BROWSER"); browser && *browser)
        return true;
    for (const char* fallback :
         {"x-www-browser", "www-browser", "firefox", "firefox-esr", "chromium", "chromium-browser",
          "google-chrome", "epiphany", "konqueror", "seamonkey", "links2", "elinks", "links", "lynx", "w3m"})
        if (canRun(fallback))
            return true;
    // Asked last because it starts a process and may take up to two seconds.
    const auto handler = queryOutput({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme}, 2000);
    if (!handler)
        return true;
    // Blank output means that no handler is registered.
    return handler->find_first_not_of(" \t\r\n") != std::string::npos;
}

std::string lowerScheme(const std::string& address)
{
    std::string scheme = address.substr(0, address.find(':'));
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return scheme;
}

} // namespace

bool IsAddress(const std::string& target)
{
    const std::size_t colon = target.find(':');
    // One letter before the colon is a drive, not a scheme.
    if (colon == std::string::npos || colon < 2)
        return false;
    // The first character must be a letter: "mailto:x" and "svn+ssh:x" pass, "1ab:x" does not. A
    // file called "notes:old" counts as an address too; written as "./notes:old" it is a file
    // name.
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = target[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

int LinuxShell::open(const std::string& target, const std::string& parameters)
{
    failureText_.clear();
    if (target.empty())
        return kFileNotFound;
    std::string argument = target;
    if (!IsAddress(target)) {
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                struct stat parent {};
                return ::stat(parentOf(target).c_str(), &parent) == 0 ? kFileNotFound : kPathNotFound;
            }
            return codeForErrno(errno);
        }
        // Folders usually carry execute permission, so only regular files are started. A document
        // marked executable is started as well, not opened.
        if (S_ISREG(st.st_mode) && ::access(target.c_str(), X_OK) == 0) {
            // stat found a bare name in the current folder, but the spawn would search PATH for
            // it; "./" makes both mean the same file.
            std::vector<std::string> argv{target.find('/') == std::string::npos ? "./" + target : target};
            for (std::string& word : SplitParameters(parameters))
                argv.push_back(std::move(word));
            return startDetached(argv, kBadProgram);
        }
        // A file name that starts like an option stays a file name.
        if (argument.front() == '-')
            argument = "./" + argument;
    }
    const bool xdgOpen = opener_ == "xdg-open" || opener_.ends_with("/xdg-open");
    // Checked before the start so that the failure can be explained in words, not just by a code.
    if (!canRun(opener_)) {
        failureText_ =
            xdgOpen ? "KLOM opens documents and web pages with xdg-open, which was not found on the "
                      "PATH. Install the package xdg-utils."
                    : "The program that opens documents and web pages (" + opener_ + ") was not found.";
        return kNoAssociation;
    }
    // The handler check follows the way xdg-open chooses a browser, so another opener is not held
    // to it. Other schemes, such as mailto, are passed on unchecked.
    if (xdgOpen && IsAddress(target)) {
        const std::string scheme = lowerScheme(target);
        if ((scheme == "http" || scheme == "https") && !webPageHandlerKnown(scheme)) {
            failureText_ = "No program is set up to open web pages: xdg-open finds no handler for "
                           "x-scheme-handler/" +
                           scheme +
                           " and no web browser. Install a web browser, or choose one with xdg-settings set "
                           "default-web-browser.";
            return kNoAssociation;
        }
    }
    return startDetached({opener_, argument}, kNoAssociation);
}

} // namespace klom::platform
