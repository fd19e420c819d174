#pragma once
// Whole-file replacement for the settings store and the program's files, shared by the real folders service
// and its test double so that both save exactly alike.
#include "platform/Desktop.h"
#include "platform/linux/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// The mark that a temporary copy carries while it has a name of its own, so that a copy left
// by a kill is told from a file of the user's with a name of the same pattern.
inline constexpr const char* kCopyMark = "user.klom.copy";

// What writing a file through an unnamed temporary file gave.
enum class UnnamedWrite { Done, Failed, Unsupported };

// Six letters or digits, as mkstemp makes them.
inline std::string TemporarySuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix(6, 'A');
    for (char& c : suffix)
        c = letters[random() % (sizeof letters - 1)];
    return suffix;
}

// A new copy whose save is checked before it takes the file's place (see ReplaceFile) has its
// modification time set BackdateMs in the past, so that any later write by another program,
// even within the same tick of the file system's clock, gives the file another one.
inline constexpr long BackdateMs = 100;

inline bool WriteWhole(int fd, const std::string& contents, int& code, bool backdate = false)
{
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (backdate) {
        struct timespec times[2]{};
        ::clock_gettime(CLOCK_REALTIME, &times[1]);
        times[0].tv_nsec = UTIME_OMIT;
        const long long ns =
            static_cast<long long>(times[1].tv_sec) * 1000000000 + times[1].tv_nsec - BackdateMs * 1000000;
        times[1].tv_sec = static_cast<time_t>(ns / 1000000000);
        times[1].tv_nsec = static_cast<long>(ns % 1000000000);
        if (::futimens(fd, times) != 0) {
            code = errno;
            return false;
        }
    }
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0) {
        code = errno;
        return false;
    }
    return true;
}

using StillCurrent = std::function<bool()>;

// Gives the unnamed file fd the name to; false with errno set when it cannot have it.
inline bool LinkUnnamed(int fd, const std::string& to)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    // No /proc: the direct way, which needs a privilege.
    return ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0;
}

inline void SyncFolder(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The contents are written into a file without a name in the folder, flushed, and only then
// linked in: a save killed before that leaves nothing behind. A new file gets its name in
// one step; an existing one cannot be replaced by a link, so the file is linked under a
// temporary name beside it (path, a dot and six letters or digits) and renamed over it, and
// only a kill between those two calls leaves that copy. Unsupported when the file system (or
// the system) has no unnamed files, or the file cannot be linked in; nothing is left then.
inline UnnamedWrite ReplaceFileUnnamed(const std::string& path, const std::string& folder,
                                       const std::string& contents, std::string& error,
                                       const StillCurrent& stillCurrent)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return UnnamedWrite::Unsupported;
    int code = 0;
    if (!WriteWhole(fd, contents, code, static_cast<bool>(stillCurrent))) {
        ::close(fd);
        error = std::strerror(code);
        return UnnamedWrite::Failed;
    }
    if (stillCurrent && !stillCurrent()) {
        ::close(fd);
        error.clear();
        return UnnamedWrite::Failed;
    }
    if (!LinkUnnamed(fd, path)) {
        if (errno != EEXIST) {
            ::close(fd);
            return UnnamedWrite::Unsupported;
        }
        ::fsetxattr(fd, kCopyMark, "1", 1, 0);
        std::string temp;
        bool linked = false;
        for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
            temp = path + "." + TemporarySuffix();
            linked = LinkUnnamed(fd, temp);
            if (!linked && errno != EEXIST)
                break;
        }
        if (!linked) {
            ::close(fd);
            return UnnamedWrite::Unsupported;
        }
        if (stillCurrent && !stillCurrent()) {
            error.clear();
            ::unlink(temp.c_str());
            ::close(fd);
            return UnnamedWrite::Failed;
        }
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            error = std::strerror(errno);
            ::unlink(temp.c_str());
            ::close(fd);
            return UnnamedWrite::Failed;
        }
        ::fremovexattr(fd, kCopyMark);
    }
    ::close(fd);
    // The new name reaches the disk with the folder.
    SyncFolder(folder);
    return UnnamedWrite::Done;
}

// The same through a named temporary file (path, a dot and six letters or digits) renamed over
// the file: where unnamed files are not to be had. A kill on the way leaves that copy.
inline bool ReplaceFileNamed(const std::string& path, const std::string& folder, const std::string& contents,
                             std::string& error, const StillCurrent& stillCurrent)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::fsetxattr(fd, kCopyMark, "1", 1, 0);
    int code = 0;
    if (!WriteWhole(fd, contents, code, static_cast<bool>(stillCurrent))) {
        error = std::strerror(code);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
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
    ::removexattr(path.c_str(), kCopyMark);
    SyncFolder(folder);
    return true;
}

// stillCurrent, when given, is asked once the new contents are on disk, just before they take
// the file's place: false leaves the old file as it is (the new copy is removed) and the call
// gives false with error empty.
inline bool ReplaceFile(const std::string& linkOrPath, const std::string& contents, std::string& error,
                        const StillCurrent& stillCurrent = {})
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
    switch (ReplaceFileUnnamed(path, folder, contents, error, stillCurrent)) {
    case UnnamedWrite::Done:
        return true;
    case UnnamedWrite::Failed:
        return false;
    case UnnamedWrite::Unsupported:
        break;
    }
    return ReplaceFileNamed(path, folder, contents, error, stillCurrent);
}

// Removes the copies that an interrupted replacement of path left beside it: path's name, a dot
// and six letters or digits, a regular file of the user's own that carries the copy mark (on
// a file system without such marks nothing is removed). Anything else of such a name stays.
inline void RemoveLeftoverCopies(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            }))
            continue;
        struct stat st {};
        char mark = 0;
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() &&
            ::lgetxattr((folder + "/" + name).c_str(), kCopyMark, &mark, sizeof mark) >= 0)
            leftovers.push_back(name);
    }
    for (const std::string& name : leftovers)
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
    ::closedir(dir);
}

// Takes from the folder or regular file at path every right of the group and of others, and
// the set-id and sticky bits; the owner keeps his, except a file's execute right: a folder of
// 0755 becomes 0700, a file of 0644 0600, a read-only file stays read-only. A symbolic link in
// the place is never followed (the file it names is not changed), and a FIFO or a device is
// never opened, so nothing put there can hold up the caller. True when the folder or file is
// now the owner's alone, or when there is nothing at path.
inline bool RestrictToOwner(std::string path)
{
    // "folder/" would follow a link named folder.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
        ::close(fd);
        return false;
    }
    const mode_t wanted = st.st_mode & (S_ISDIR(st.st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR));
    bool done = (st.st_mode & 07777) == wanted;
    if (!done) {
        // The file the descriptor holds, whatever now stands at path.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        done = ::chmod(self.c_str(), wanted) == 0;
        if (!done && errno == ENOENT) {
            // No /proc: the same file opened, never through a link and without waiting.
            const int opened = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                                                        O_CLOEXEC | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0));
            struct stat again {};
            if (opened >= 0 && ::fstat(opened, &again) == 0 && again.st_dev == st.st_dev &&
                again.st_ino == st.st_ino)
                done = ::fchmod(opened, wanted) == 0;
            if (opened >= 0)
                ::close(opened);
        }
    }
    ::close(fd);
    return done;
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
