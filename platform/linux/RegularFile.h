#pragma once
// Reading a file that comes from outside the program without ever waiting on it, shared by the
// real folders service and its test double so that both read exactly alike.
#include "platform/Desktop.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klom::platform::linux_files {

inline FileRead ReadFilePart(const std::string& path, std::uint64_t offset, std::size_t length,
                             std::string& bytes, std::uint64_t& size, std::string& error)
{
    bytes.clear();
    size = 0;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return FileRead::Absent;
        error = std::strerror(errno);
        return FileRead::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return FileRead::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return FileRead::NotRegular;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t available = offset < size ? size - offset : 0;
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, available)));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            bytes.clear();
            return FileRead::Failed;
        }
        if (n == 0)
            break; // the file became shorter meanwhile
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    ::close(fd);
    return FileRead::Read;
}

} // namespace klom::platform::linux_files
