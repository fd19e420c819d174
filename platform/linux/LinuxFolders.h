#pragma once
// The program's folders on Linux, after the XDG base directories.
#include "platform/Desktop.h"

namespace klom::platform {

class LinuxFolders : public IFolders {
public:
    // $XDG_DATA_HOME/Tessivane/KLOM/ (default ~/.local/share), created with mode 0700.
    std::string programFolder() override;
    // $XDG_CONFIG_HOME/Tessivane/ (default ~/.config).
    std::string settingsFolder() override;
    // ~/Favorites when it exists, else empty.
    std::string favoritesFolder() override;
    // $XDG_CONFIG_HOME/autostart
    std::string autostartFolder() override;
    // XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Desktop.
    std::string desktopFolder() override;
    bool replaceFile(const std::string& path, const std::string& contents, std::string& error) override;
    bool replaceFileIfUnchanged(const std::string& path, const std::string& contents,
                                const FileStamp& expected, bool& changed, std::string& error) override;
    FileStamp fileStamp(const std::string& path) override;
    ReadResult readRegularFile(const std::string& path, std::size_t maxBytes, std::string& contents,
                               std::string& error) override;
    std::unique_ptr<IFileLock> lockFile(const std::string& lockPath, int timeoutMs,
                                        std::string& error) override;
    FileRead readFilePart(const std::string& path, std::uint64_t offset, std::size_t length,
                          std::string& bytes, std::uint64_t& size, std::string& error) override;
};

// The folder an XDG variable names, or home followed by fallback when it is unset, empty or
// not absolute (as the XDG rules say). Never ends with "/".
std::string XdgFolder(const char* variable, const char* fallback);
std::string HomeFolder();
// XDG_DESKTOP_DIR from a user-dirs.dirs file ("$HOME" expanded); empty when it names none.
std::string DesktopFolderFromUserDirs(const std::string& userDirsFile, const std::string& home);

} // namespace klom::platform
