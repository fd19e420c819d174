#pragma once
// Whole-file replacement for the settings store, shared by the real folders service and its
// test double so that both save exactly alike.
#include "platform/Desktop.h"
#include "platform/linux/RegularFile.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klom::platform::linux_files {

// Creates every missing folder of path with mode 0700.
inline bool MakeFolders(const std::string& path, std::string& error)
{
    std::string partial;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        partial = path.substr(0, next);
        pos = next + 1;
        if (partial.empty())
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error = std::strerror(errno);
            return false;
        }
    }
    return true;
}

// stillCurrent, when given, is asked once the new contents are on disk, just before the rename:
// false leaves the old file as it is (the new copy is removed) and the call gives false with
// error empty. Its new file's modification time is then set BackdateMs in the past, so that
// any later write by another program, even within the same tick of the file system's clock,
// gives the file another one.
inline constexpr long BackdateMs = 100;
inline bool ReplaceFile(const std::string& linkOrPath, const std::string& contents, std::string& error,
                        const std::function<bool()>& stillCurrent = {})
{
    // A file the user keeps elsewhere behind a symbolic link is replaced where it lies: a
    // rename over the link would put a separate copy in its place and leave the kept file old.
    std::string path = linkOrPath;
    struct stat link {};
    if (::lstat(linkOrPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(linkOrPath.c_str(), nullptr)) {
            path = resolved;
            std::free(resolved);
        }
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (!MakeFolders(folder, error))
        return false;
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    auto fail = [&](int code) {
        error = std::strerror(code);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (stillCurrent) {
        struct timespec times[2]{};
        ::clock_gettime(CLOCK_REALTIME, &times[1]);
        times[0].tv_nsec = UTIME_OMIT;
        const long long ns =
            static_cast<long long>(times[1].tv_sec) * 1000000000 + times[1].tv_nsec - BackdateMs * 1000000;
        times[1].tv_sec = static_cast<time_t>(ns / 1000000000);
        times[1].tv_nsec = static_cast<long>(ns % 1000000000);
        if (::futimens(fd, times) != 0)
            return fail(errno);
    }
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (stillCurrent && !stillCurrent()) {
        error.clear();
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

inline FileStamp StampOf(const std::string& path)
{
    FileStamp stamp;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

// The whole of a regular file of at most maxBytes; a FIFO or a device put in the file's place is
// refused without waiting on it.
inline ReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& contents,
                                  std::string& error)
{
    std::uint64_t size = 0;
    switch (ReadFilePart(path, 0, maxBytes + 1, contents, size, error)) {
    case FileRead::Absent:
        return ReadResult::Missing;
    case FileRead::NotRegular:
    case FileRead::Failed:
        return ReadResult::Failed;
    case FileRead::Read:
        break;
    }
    if (size > maxBytes || contents.size() > maxBytes) {
        contents.clear();
        error = "it is larger than " + std::to_string(maxBytes) + " bytes";
        return ReadResult::Failed;
    }
    return ReadResult::Read;
}

class FlockFile : public IFileLock {
public:
    explicit FlockFile(int fd) : fd_(fd) {}
    ~FlockFile() override
    {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    FlockFile(const FlockFile&) = delete;
    FlockFile& operator=(const FlockFile&) = delete;

private:
    int fd_;
};

// An exclusive flock on lockPath (created with mode 0600 in a 0700 folder). Another holder
// keeps it only for the length of one save; one that holds it longer than timeoutMs makes the
// call fail rather than freeze the program.
inline std::unique_ptr<IFileLock> LockFile(const std::string& lockPath, int timeoutMs, std::string& error)
{
    const std::size_t slash = lockPath.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(lockPath.substr(0, slash), error))
        return nullptr;
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return std::make_unique<FlockFile>(fd);
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = std::strerror(errno);
            ::close(fd);
            return nullptr;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error = "another program keeps " + lockPath + " locked";
            ::close(fd);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace klom::platform::linux_files
