/*
 * Holds an exclusive flock on a lock file; the open descriptor in fd_ is the whole state. acquire
 * drops any earlier lock before it takes a new one, and release closes the descriptor. The file
 * stays on disk, but a leftover file without a lock on it blocks nobody.
 */
#include "platform/linux/LinuxInstance.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace klom::platform {

std::string LinuxInstance::lockFileName(const std::string& name)
{
    std::string safe = name;
    // A slash would turn the name into a path, so "a/b" becomes "a_b".
    for (char& c : safe)
        if (c == '/')
            c = '_';
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return std::string(runtime) + "/" + safe + ".lock";
    const char* temp = std::getenv("TMPDIR");
    const std::string folder = temp && temp[0] == '/' ? temp : "/tmp";
    // The temporary folder is shared: one lock per user.
    return folder + "/" + safe + "-" + std::to_string(::getuid()) + ".lock";
}

InstanceGuard LinuxInstance::acquire(const std::string& name)
{
    release();
    const std::string file = lockFileName(name);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return InstanceGuard::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may overwrite errno, so the reason flock failed is saved first.
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? InstanceGuard::AlreadyRunning : InstanceGuard::Unavailable;
    }
    fd_ = fd;
    return InstanceGuard::Acquired;
}

void LinuxInstance::release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace klom::platform
