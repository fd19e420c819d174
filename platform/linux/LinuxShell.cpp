#include "platform/linux/LinuxShell.h"

#include "platform/linux/LinuxProcesses.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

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
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Starts a child whose record nobody keeps; it is collected once it ends.
int startDetached(const std::vector<std::string>& argv, int failureCode)
{
    StartResult started = SpawnProcess(argv, {});
    if (!started.ok)
        return failureCode;
    LinuxProcesses().release(started.process);
    return kSuccess;
}

} // namespace

bool IsAddress(const std::string& target)
{
    const std::size_t colon = target.find(':');
    // One letter before the colon is a drive, not a scheme.
    if (colon == std::string::npos || colon < 2)
        return false;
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
        if (S_ISREG(st.st_mode) && ::access(target.c_str(), X_OK) == 0) {
            std::vector<std::string> argv{target.find('/') == std::string::npos ? "./" + target : target};
            for (std::string& word : SplitParameters(parameters))
                argv.push_back(std::move(word));
            return startDetached(argv, kBadProgram);
        }
        // A file name that starts like an option stays a file name.
        if (argument.front() == '-')
            argument = "./" + argument;
    }
    return startDetached({opener_, argument}, kNoAssociation);
}

} // namespace klom::platform
