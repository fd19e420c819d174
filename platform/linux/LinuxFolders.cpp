/*
 * Works out the user's folders from the environment, with the password database and fixed names as
 * fallbacks, and hands file work to the linux_files helpers. The folder methods all build on
 * HomeFolder or XdgFolder and keep no state, so a change of the environment shows at the next
 * call. The program and settings folders end with "/", ready for a file name to be appended; the
 * autostart and favourites folders do not.
 */
#include "platform/linux/LinuxFolders.h"

#include "platform/linux/AtomicFile.h"
#include "platform/linux/RegularFile.h"

#include <cstdlib>
#include <fstream>

#include <pwd.h>

namespace klom::platform {

std::string HomeFolder()
{
    // An empty HOME counts as unset; otherwise paths built on it would start at the root.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

std::string XdgFolder(const char* variable, const char* fallback)
{
    std::string folder;
    // A relative value such as "data" is passed over like an unset one.
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        folder = value;
    else
        folder = HomeFolder() + "/" + fallback;
    // "/data//" becomes "/data", while the size check keeps a lone "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string DesktopFolderFromUserDirs(const std::string& userDirsFile, const std::string& home)
{
    // A file that cannot be opened yields no lines, so the result is empty and desktopFolder falls
    // back.
    std::ifstream in(userDirsFile);
    std::string line;
    static const std::string key = "XDG_DESKTOP_DIR=";
    while (std::getline(in, line)) {
        // The key must start the line, which also skips entries commented out with "#".
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With home "/home/u", "$HOME/Desk" becomes "/home/u/Desk".
        if (value.compare(0, 5, "$HOME") == 0)
            value.replace(0, 5, home);
        // A value that is still not absolute does not end the search: a later line may supply one.
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return {};
}

std::string LinuxFolders::programFolder()
{
    const std::string folder = XdgFolder("XDG_DATA_HOME", ".local/share") + "/Tessivane/KLOM";
    std::string error;
    // Unlike the other folder methods, this one touches the disk at each call.
    linux_files::MakeFolders(folder, error);
    return folder + "/";
}

std::string LinuxFolders::settingsFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/Tessivane/";
}

std::string LinuxFolders::favoritesFolder()
{
    // Also before the user has made it: the favourites are scanned anew at each refresh, so a
    // folder made later is found without being set by hand.
    return HomeFolder() + "/Favorites";
}

std::string LinuxFolders::autostartFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/autostart";
}

std::string LinuxFolders::desktopFolder()
{
    const std::string home = HomeFolder();
    std::string folder =
        DesktopFolderFromUserDirs(XdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs", home);
    return folder.empty() ? home + "/Desktop" : folder;
}

bool LinuxFolders::replaceFile(const std::string& path, const std::string& contents, std::string& error)
{
    return linux_files::ReplaceFile(path, contents, error);
}

bool LinuxFolders::replaceFileIfUnchanged(const std::string& path, const std::string& contents,
                                          const FileStamp& expected, bool& changed, std::string& error)
{
    // Cleared first, so that it stays false if ReplaceFile fails before running the check; true
    // therefore means a differing stamp, not some other error.
    changed = false;
    return linux_files::ReplaceFile(path, contents, error, [&] {
        changed = linux_files::StampOf(path) != expected;
        return !changed;
    });
}

FileStamp LinuxFolders::fileStamp(const std::string& path)
{
    return linux_files::StampOf(path);
}

ReadResult LinuxFolders::readRegularFile(const std::string& path, std::size_t maxBytes, std::string& contents,
                                         std::string& error)
{
    return linux_files::ReadRegularFile(path, maxBytes, contents, error);
}

std::unique_ptr<IFileLock> LinuxFolders::lockFile(const std::string& lockPath, int timeoutMs,
                                                  std::string& error)
{
    return linux_files::LockFile(lockPath, timeoutMs, error);
}

FileRead LinuxFolders::readFilePart(const std::string& path, std::uint64_t offset, std::size_t length,
                                    std::string& bytes, std::uint64_t& size, std::string& error)
{
    return linux_files::ReadFilePart(path, offset, length, bytes, size, error);
}

} // namespace klom::platform
