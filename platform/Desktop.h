#pragma once
// Other programs' top-level windows (X11), the screen, the speaker, sounds, power,
// folders and the single-instance guard.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace klom::platform {

// Windows rule: right = left + width, bottom = top + height.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

class IWindows {
public:
    virtual ~IWindows() = default;
    // Client windows of the desktop (mapped or not), in stacking order.
    virtual std::vector<std::uint32_t> topLevelWindows() = 0;
    virtual std::string title(std::uint32_t window) = 0;
    virtual Rect rect(std::uint32_t window) = 0; // frame included
    virtual bool exists(std::uint32_t window) = 0;
    virtual bool isMinimized(std::uint32_t window) = 0;
    virtual bool isMaximized(std::uint32_t window) = 0;
    virtual std::int32_t processId(std::uint32_t window) = 0; // 0 when unknown
    virtual void close(std::uint32_t window) = 0;
    virtual void minimize(std::uint32_t window) = 0;
    virtual void maximize(std::uint32_t window) = 0;
    virtual int screenWidth() = 0;
    virtual int screenHeight() = 0;
};

class ISpeaker {
public:
    virtual ~ISpeaker() = default;
    virtual bool available() = 0;
    // Starts a tone of hz (20..5000), or silence for any other value; never blocks.
    virtual void setTone(unsigned hz) = 0;
};

class ISound {
public:
    virtual ~ISound() = default;
    // Plays a .wav file without waiting; a missing file or device stays silent.
    virtual void playWave(const std::string& path) = 0;
};

class IPower {
public:
    virtual ~IPower() = default;
    virtual bool powerOff() = 0;
    virtual bool reboot() = 0;
};

// What identifies one version of a file on disk: a save by anyone changes at least one of these.
struct FileStamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t mtimeNs = 0;
    // Also set by a write that puts the modification time back (cp -p, touch -r), which no
    // program can set.
    std::int64_t ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

enum class ReadResult { Read, Missing, Failed };

// Held while it lives.
class IFileLock {
public:
    virtual ~IFileLock() = default;
};
// What reading a file from outside the program gave.
enum class FileRead { Read, Absent, NotRegular, Failed };

class IFolders {
public:
    virtual ~IFolders() = default;
    // The program's folder for data files, ending with "/" ($XDG_DATA_HOME/Tessivane/KLOM/).
    virtual std::string programFolder() = 0;
    // The folder of the settings files ($XDG_CONFIG_HOME/Tessivane/).
    virtual std::string settingsFolder() = 0;
    // Where the favourites live, whether or not the folder exists yet; empty when there is none.
    virtual std::string favoritesFolder() = 0;
    virtual std::string autostartFolder() = 0;
    virtual std::string desktopFolder() = 0;
    // Replaces a file's whole contents in one step (an unnamed temporary file in its folder,
    // flushed to disk, then linked or renamed into its place), so that an interrupted save
    // leaves the old file whole and, as far as the file system allows, no copy behind. The file
    // gets mode 0600; a missing folder is created with mode 0700. False with the system's
    // message in error when it fails; the old file is then untouched. (The settings store.)
    virtual bool replaceFile(const std::string& path, const std::string& contents, std::string& error) = 0;
    // The same, but only while the file at path still has the stamp expected: that is checked
    // again once the new contents are on disk, just before the rename. A file that changed
    // meanwhile is left as it is: false with changed set and error empty. The new file's
    // modification time lies a little in the past, so that a later write by another program
    // always changes it.
    virtual bool replaceFileIfUnchanged(const std::string& path, const std::string& contents,
                                        const FileStamp& expected, bool& changed, std::string& error)
    {
        changed = fileStamp(path) != expected;
        return !changed && replaceFile(path, contents, error);
    }
    // The file's stamp; exists is false when there is nothing at path.
    virtual FileStamp fileStamp(const std::string& path) = 0;
    // The whole contents of a regular file of at most maxBytes, opened without blocking.
    virtual ReadResult readRegularFile(const std::string& path, std::size_t maxBytes, std::string& contents,
                                       std::string& error) = 0;
    // An exclusive lock on lockPath shared with every other process that locks the same file;
    // null with the reason in error when it cannot be had within timeoutMs.
    virtual std::unique_ptr<IFileLock> lockFile(const std::string& lockPath, int timeoutMs,
                                                std::string& error) = 0;
    // Reads up to length bytes from offset of a file that the user or another program may have
    // put in the program's place (the logs, the password keeper's file). It is opened without
    // waiting, so a FIFO or a device there never blocks the program, and read only when it is
    // a regular file. size gets the file's size; bytes what was read (less than length only at
    // the end of the file). Failed with the system's message in error.
    virtual FileRead readFilePart(const std::string& path, std::uint64_t offset, std::size_t length,
                                  std::string& bytes, std::uint64_t& size, std::string& error) = 0;
};

enum class InstanceGuard { Acquired, AlreadyRunning, Unavailable };

class ISingleInstance {
public:
    virtual ~ISingleInstance() = default;
    // Held until the process ends (or release()).
    virtual InstanceGuard acquire(const std::string& name) = 0;
    virtual void release() = 0;
};

} // namespace klom::platform
